#include "Rfc2217BoardLink.h"

namespace {
// RFC 2217 client commands; the server answers each with the code plus 100.
constexpr uint8_t SetBaudRate = 1;
constexpr uint8_t SetDataSize = 2;
constexpr uint8_t SetParity = 3;
constexpr uint8_t SetStopSize = 4;
constexpr uint8_t SetControl = 5;
constexpr uint8_t PurgeData = 12;
constexpr uint8_t ServerAnswerOffset = 100;

constexpr uint8_t ParityEven = 3;
constexpr uint8_t StopOne = 1;
constexpr uint8_t NoFlowControl = 1;
constexpr uint8_t DtrOn = 8, DtrOff = 9, RtsOn = 11, RtsOff = 12;
constexpr uint8_t PurgeBoth = 3;

std::string oneByte(uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string bigEndian32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}
}

Rfc2217BoardLink::Rfc2217BoardLink(std::string name, std::string host, std::string port, unsigned baud,
                                   BootLineWiring wiring, Rfc2217Timing timing)
    : ModemLineBoardLink(wiring, timing), FName(std::move(name)), FHost(std::move(host)), FPort(std::move(port)),
      FBaud(baud), FTiming(timing)
{
}

bool Rfc2217BoardLink::open()
{
    FDecoder = {};
    FInput.clear();
    FAnswers.clear();
    FSent.clear();
    FComPortAccepted = FComPortRefused = false;
    if (!FStream.connect(FName, FHost, FPort, FTiming.connectMs)) {
        setResult(FStream.lastResult());
        return false;
    }
    const bool ready = negotiateComPort() && setOption(SetBaudRate, bigEndian32(FBaud), "the bit rate") &&
                       setOption(SetDataSize, oneByte(8), "8 data bits") &&
                       setOption(SetParity, oneByte(ParityEven), "even parity") &&
                       setOption(SetStopSize, oneByte(StopOne), "one stop bit") &&
                       setOption(SetControl, oneByte(NoFlowControl), "no flow control") &&
                       setOption(PurgeData, oneByte(PurgeBoth), "the purge of its buffers");
    if (!ready) {
        FStream.close();
        return false;
    }
    FInput.clear();
    setResult(LinkResult::success());
    return true;
}

bool Rfc2217BoardLink::negotiateComPort()
{
    // Binary both ways: no end-of-line rules may touch the target's bytes.
    sendNegotiation(telnet::Will, telnet::OptionBinary);
    sendNegotiation(telnet::Do, telnet::OptionBinary);
    sendNegotiation(telnet::Will, telnet::OptionComPort);
    const auto deadline = Clock::now() + std::chrono::milliseconds(FTiming.answerMs);
    waitFor([this] { return FComPortAccepted || FComPortRefused; }, deadline);
    if (FComPortAccepted)
        return true;
    if (FResult.ok())
        setResult(LinkResult::failure(FComPortRefused ? LinkResult::Kind::NotSupported : LinkResult::Kind::TimedOut,
                                 FName + ": the server " + (FComPortRefused ? "refuses" : "did not answer") +
                                     " serial port control (RFC 2217); is it a telnet port with rfc2217 enabled?"));
    return false;
}

bool Rfc2217BoardLink::setLineBitRate(unsigned baud)
{
    if (!setOption(SetBaudRate, bigEndian32(baud), "the bit rate"))
        return false;
    FBaud = baud;
    return true;
}

bool Rfc2217BoardLink::setOption(uint8_t command, const std::string& value, const std::string& what)
{
    const uint8_t answerCode = command + ServerAnswerOffset;
    FAnswers.erase(answerCode);
    if (!FStream.sendAll(telnet::subnegotiation(telnet::OptionComPort, oneByte(command) + value), FTiming.sendMs)) {
        setResult(FStream.lastResult());
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(FTiming.answerMs);
    if (!waitFor([&] { return FAnswers.count(answerCode) != 0; }, deadline)) {
        if (FResult.ok())
            setResult(LinkResult::failure(LinkResult::Kind::TimedOut, FName + ": the server did not confirm " + what +
                                                                     " within " + std::to_string(FTiming.answerMs) +
                                                                     " ms"));
        return false;
    }
    if (FAnswers[answerCode] != value) {
        setResult(LinkResult::failure(LinkResult::Kind::NotSupported, FName + ": the server could not set " + what));
        return false;
    }
    return true;
}

bool Rfc2217BoardLink::waitFor(const std::function<bool()>& done, Clock::time_point deadline)
{
    setResult(LinkResult::success());
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        if (!pump(static_cast<int>(left))) {
            setResult(FStream.lastResult());
            return false;
        }
    }
    return true;
}

bool Rfc2217BoardLink::pump(int ms)
{
    if (!FStream.isOpen())
        return false;
    if (!FStream.waitReadable(ms))
        return true;
    telnet::Decoder::Output out;
    FDecoder.feed(FStream.readAvailable(), out);
    FInput += out.data;
    // No bootloader answer is this long: a server that floods the link loses the excess
    // (the exchange that follows sees bytes nobody asked for) instead of filling memory.
    constexpr size_t mostBuffered = 1 << 20;
    if (FInput.size() > mostBuffered)
        FInput.erase(0, FInput.size() - mostBuffered);
    for (const auto& n : out.negotiations)
        answer(n);
    for (const auto& sub : out.subnegotiations)
        if (sub.option == telnet::OptionComPort && !sub.payload.empty())
            FAnswers[static_cast<uint8_t>(sub.payload[0])] = sub.payload.substr(1);
    return !FStream.closed();
}

void Rfc2217BoardLink::sendNegotiation(uint8_t verb, uint8_t option)
{
    if (FSent.insert({verb, option}).second)
        FStream.sendAll(telnet::negotiation(verb, option), FTiming.sendMs);
}

void Rfc2217BoardLink::answer(const telnet::Negotiation& n)
{
    const bool wanted = n.option == telnet::OptionBinary || n.option == telnet::OptionSuppressGoAhead ||
                        (n.option == telnet::OptionComPort && n.verb != telnet::Will && n.verb != telnet::Wont);
    switch (n.verb) {
    case telnet::Will:
        sendNegotiation(wanted ? telnet::Do : telnet::Dont, n.option);
        break;
    case telnet::Do:
        sendNegotiation(wanted ? telnet::Will : telnet::Wont, n.option);
        if (n.option == telnet::OptionComPort)
            FComPortAccepted = true;
        break;
    case telnet::Dont:
        if (n.option == telnet::OptionComPort)
            FComPortRefused = true;
        break;
    default: // WONT: nothing of ours depends on the server's side of an option
        break;
    }
}

void Rfc2217BoardLink::sendString(const std::string& bytes)
{
    if (!FStream.sendAll(telnet::escape(bytes), FTiming.sendMs))
        setResult(FStream.lastResult());
    else
        setResult(LinkResult::success());
}

bool Rfc2217BoardLink::canRead(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    // Readable may mean only telnet commands: wait on until data or the deadline.
    while (FInput.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!pump(static_cast<int>(left < 0 ? 0 : left)) || left <= 0)
            break;
    }
    return !FInput.empty();
}

std::string Rfc2217BoardLink::recvPacket(int ms)
{
    if (!FStream.isOpen()) {
        setResult(LinkResult::failure(LinkResult::Kind::Refused, FName + " is not open"));
        return {};
    }
    if (canRead(ms)) {
        setResult(LinkResult::success());
        std::string taken;
        taken.swap(FInput);
        return taken;
    }
    if (FStream.closed())
        setResult(FStream.lastResult());
    else
        setResult(LinkResult::failure(LinkResult::Kind::TimedOut, "Timeout during operation"));
    return {};
}

size_t Rfc2217BoardLink::discardInput()
{
    pump(0);
    const size_t dropped = FInput.size();
    FInput.clear();
    return dropped;
}

ControlResult Rfc2217BoardLink::setModemLine(ModemLine line, bool asserted)
{
    const bool rts = line == ModemLine::Rts;
    const uint8_t value = rts ? (asserted ? RtsOn : RtsOff) : (asserted ? DtrOn : DtrOff);
    const std::string what = std::string(modemLineName(line)) + (asserted ? " on" : " off");
    if (!FStream.isOpen())
        return ControlResult::failed(FName + " is not open");
    // The line's answer may come among the target's bytes: keep those.
    if (!setOption(SetControl, oneByte(value), what))
        return ControlResult::failed(FResult.text + " (a server can drive only the lines of a real serial port)");
    return ControlResult::done();
}
