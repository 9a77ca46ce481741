/*
 * Wraps a UdpSocket with a buffer of received bytes not yet handed out, and a stop flag checked at
 * every 10 ms slice of waiting. recvPacket returns the buffered rest first, or else one datagram.
 * recvTerminated cuts the buffer at a terminator, appending whole datagrams until its deadline.
 * recvPieces chains terminated reads while more data follows within 10 ms. FResult holds the
 * outcome of the last read, and FLastCR carries a trailing CR across datagrams.
 */
#include "UdpTextReader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline)
{
    // Negative once the deadline has passed.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

constexpr int PollSliceMs = 10;   // how soon a wait notices the stop flag
constexpr int MorePiecesMs = 10;  // pieces of one message follow each other this closely

} // namespace

UdpTextReader::UdpTextReader(UdpSocket& socket, const std::atomic<bool>& stop) : FSocket(socket), FStop(stop) {}

bool UdpTextReader::waitReadable(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (FStop)
            return false;
        const int left = msUntil(deadline);
        // For example, 25 ms left waits 10, 3 left waits 3, and a passed deadline polls with 0.
        const int slice = std::clamp(left, 0, PollSliceMs);
        if (FSocket.canRead(slice))
            return true;
        // Ends once the remaining time fitted in the slice just waited.
        if (left <= slice)
            return false;
    }
}

void UdpTextReader::setTimedOut()
{
    // A stop and a real time-out share the TimedOut kind and differ only in text.
    FResult = LinkResult::failure(LinkResult::Kind::TimedOut, FStop ? "Stopped" : "Connection timed out");
}

// Buffered bytes count as readable without touching the socket.
bool UdpTextReader::canReadEx(int ms) { return !FBuffer.empty() || waitReadable(ms); }

std::string UdpTextReader::recvPacket(int ms)
{
    // A packet read forgets a pending CR, so an LF at the start of a later terminated read is not
    // dropped.
    FLastCR = false;
    if (!FBuffer.empty()) {
        FResult = LinkResult::success();
        return takeBuffered();
    }
    if (!waitReadable(ms)) {
        setTimedOut();
        return {};
    }
    // Zero wait, since waitReadable has already seen data.
    std::string packet = FSocket.recvPacket(0);
    FResult = FSocket.lastResult();
    return packet;
}

std::string UdpTextReader::recvTerminated(int ms, const std::string& terminator)
{
    if (terminator.empty()) {
        FResult = LinkResult::failure(LinkResult::Kind::BadArgument, "No terminator to read up to", EINVAL);
        return {};
    }
    // CR, LF and CRLF are treated alike only when conversion is on and the terminator is "\r\n".
    const bool anyLineEnd = FConvertLineEnd && terminator == "\r\n";
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // A CR that ended the previous piece at the buffer's end pairs with a leading LF; "A\r"
        // then "\nB\r" gives "A", then "B".
        if (anyLineEnd && FLastCR && !FBuffer.empty()) {
            if (FBuffer.front() == '\n')
                FBuffer.erase(0, 1);
            FLastCR = false;
        }
        const size_t at = anyLineEnd ? FBuffer.find_first_of("\r\n") : FBuffer.find(terminator);
        if (at != std::string::npos) {
            size_t length = anyLineEnd ? 1 : terminator.size();
            if (anyLineEnd && FBuffer[at] == '\r') {
                if (at + 1 < FBuffer.size() && FBuffer[at + 1] == '\n')
                    length = 2;
                else
                    FLastCR = at + 1 == FBuffer.size();
            }
            std::string piece = FBuffer.substr(0, at);
            FBuffer.erase(0, at + length);
            FResult = LinkResult::success();
            return piece;
        }
        const int left = msUntil(deadline);
        // A deadline already passed times out without a further wait.
        if (left <= 0 || !waitReadable(left)) {
            setTimedOut();
            return {};
        }
        const std::string packet = FSocket.recvPacket(0);
        FResult = FSocket.lastResult();
        // On a socket failure the buffer keeps what it held.
        if (!FResult.ok())
            return {};
        FBuffer += packet;
    }
}

std::string UdpTextReader::recvPieces(int ms, const std::string& terminator, const std::string& joint)
{
    std::string text = recvTerminated(ms, terminator);
    bool whole = FResult.ok();
    // canReadEx is also true while the buffer holds a rest, which keeps the loop reading it.
    while (whole && canReadEx(MorePiecesMs)) {
        const std::string piece = recvTerminated(ms, terminator);
        whole = FResult.ok();
        if (whole)
            text += joint + piece;
    }
    // After a failed read, leftover bytes without a terminator become the tail and the result is
    // success. With ";" and an empty joint, "A;B" gives "A", then the wait for a second ";" times
    // out, and "AB" is returned.
    if (whole || FBuffer.empty())
        return text;
    const std::string rest = takeBuffered();
    FResult = LinkResult::success();
    return text.empty() ? rest : text + joint + rest;
}

std::string UdpTextReader::takeBuffered()
{
    std::string held;
    // The swap leaves the buffer empty.
    held.swap(FBuffer);
    return held;
}
