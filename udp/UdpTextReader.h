#pragma once
#include "UdpSocket.h"

#include <atomic>
#include <string>

// Reads a UdpSocket as text: a datagram, a line, or the bytes up to a terminator.
// What follows a terminator stays here for the next read, so several messages in one
// datagram, or one message over several datagrams, both read right. A read's time-out
// covers the whole call, and every wait ends early once the stop flag is set.
class UdpTextReader {
public:
    UdpTextReader(UdpSocket& socket, const std::atomic<bool>& stop);

    // On: a line, read up to "\r\n", ends at CR, LF or CR LF. Off: the terminator must match exactly.
    void setConvertLineEnd(bool on) { FConvertLineEnd = on; }
    // True when bytes are held here or a datagram arrives within ms.
    bool canReadEx(int ms);
    // The bytes held here, else one datagram that arrives within ms.
    std::string recvPacket(int ms);
    // The bytes before the terminator, which is dropped. On time-out: empty, with an error,
    // and the bytes read so far stay held for the next read.
    std::string recvTerminated(int ms, const std::string& terminator);
    // A message of several pieces: reads up to the terminator, and again while more comes
    // within 10 ms, joining the pieces with joint. A last piece that never gets its
    // terminator is taken as it stands once its read times out, so nothing read is lost.
    std::string recvPieces(int ms, const std::string& terminator, const std::string& joint);

    // Ok after a read that worked; TimedOut on time-out and when a stop cut the wait
    // short, else the socket's.
    const LinkResult& lastResult() const { return FResult; }

private:
    bool waitReadable(int ms);
    std::string takeBuffered();
    void setTimedOut();

    UdpSocket& FSocket;
    const std::atomic<bool>& FStop;
    std::string FBuffer;
    bool FConvertLineEnd = false;
    bool FLastCR = false; // a line ended at a CR that may be the first half of CR LF
    LinkResult FResult;
};
