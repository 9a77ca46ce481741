#pragma once
#include "ModemLineBoardLink.h"
#include "TcpStream.h"
#include "Telnet.h"

#include <chrono>
#include <functional>
#include <map>
#include <set>

// Waits of a link to an RFC 2217 server, in milliseconds.
struct Rfc2217Timing : BootLineTiming {
    int connectMs = 5000;
    // For the server's answer to each option: a server that cannot set something
    // (or does not speak RFC 2217) must not keep the run waiting.
    int answerMs = 3000;
    int sendMs = 5000;
};

// A serial port on a network serial server that speaks telnet with the COM-PORT
// option (RFC 2217): the link sets the remote port's bit rate and 8E1, purges it
// on open, and drives DTR and RTS for the boot lines wiring.
class Rfc2217BoardLink : public ModemLineBoardLink {
public:
    // name: what the user gave ("rfc2217://host:port"), for messages.
    Rfc2217BoardLink(std::string name, std::string host, std::string port, unsigned baud, BootLineWiring wiring,
                     Rfc2217Timing timing = {});

    bool open() override;
    void close() override { FStream.close(); }
    std::string name() const override { return FName; }
    unsigned lineBitRate() const override { return FBaud; }
    bool setLineBitRate(unsigned baud) override;
    LinkCapabilities capabilities() const override
    {
        LinkCapabilities capabilities = ModemLineBoardLink::capabilities();
        capabilities.settableRate = true;
        return capabilities;
    }
    void sendString(const std::string& bytes) override;
    std::string recvPacket(int ms) override;
    bool canRead(int ms) override;
    size_t discardInput() override;
    const LinkResult& lastResult() const override { return FResult; }

protected:
    ControlResult setModemLine(ModemLine line, bool asserted) override;

private:
    using Clock = std::chrono::steady_clock;

    bool negotiateComPort();
    // Sends one COM-PORT command and waits for the server to answer it with value.
    bool setOption(uint8_t command, const std::string& value, const std::string& what);
    // Takes in what arrives within ms: data kept, negotiations answered, answers noted.
    // False once the server has closed the connection.
    bool pump(int ms);
    bool waitFor(const std::function<bool()>& done, Clock::time_point deadline);
    void answer(const telnet::Negotiation& n);
    void sendNegotiation(uint8_t verb, uint8_t option);
    void setResult(LinkResult result) { FResult = std::move(result); }

    std::string FName;
    std::string FHost;
    std::string FPort;
    unsigned FBaud;
    Rfc2217Timing FTiming;
    TcpStream FStream;
    telnet::Decoder FDecoder;
    std::string FInput;                        // data from the target not yet taken
    std::map<uint8_t, std::string> FAnswers;   // the server's latest answer to each command
    std::set<std::pair<uint8_t, uint8_t>> FSent; // negotiations sent: none is sent twice
    bool FComPortAccepted = false;
    bool FComPortRefused = false;
    LinkResult FResult;
};
