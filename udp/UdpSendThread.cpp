/*
 * Runs one datagram exchange per call on a thread of its own. start keeps the thread object and a
 * RunningThread alive inside the thread's function. execute sends the payload, then repeatedly
 * waits up to answerWaitMs for an answer, reads it with readAnswer and hands it to the core. It
 * may send a handler's response back. The loop ends when no answer comes in time or the component
 * sets closing.
 */
#include "UdpSendThread.h"

#include "CodePage.h"
#include "SelfFreeingThread.h"
#include "UdpText.h"
#include "UdpTextReader.h"


namespace {

// Limit for reading one answer once canReadEx has already seen data.
constexpr int AnswerReadMs = 5000;   // one read of an answer
constexpr int SocketTimeoutMs = 20000;

} // namespace

bool openSendSocket(UdpSocket& socket, const std::string& ip, const std::string& port)
{
    socket.createSocket();
    if (socket.lastResult().ok())
        socket.bind("0.0.0.0", "0");
    if (socket.lastResult().ok())
        socket.setTimeout(SocketTimeoutMs);
    if (socket.lastResult().ok())
        socket.setMulticastTtl(64);
    if (socket.lastResult().ok())
        socket.enableBroadcast(ip.find("255") != std::string::npos);
    if (socket.lastResult().ok())
        socket.connect(ip, port);
    return socket.lastResult().ok();
}

UdpSendThread::UdpSendThread(std::string ip, std::string port, std::string data)
    : FRemoteIP(std::move(ip)), FRemotePort(std::move(port)), FData(std::move(data))
{
}

void UdpSendThread::start(std::shared_ptr<UdpMessengerCore> core, std::string ip, std::string port, std::string data)
{
    std::shared_ptr<UdpSendThread> thread(new UdpSendThread(std::move(ip), std::move(port), std::move(data)));
    // start runs on the main thread, so the count rises there; RunningThread posts the decrement
    // when the thread function drops its last reference.
    auto running = std::make_shared<RunningThread>(std::move(core));
    SelfFreeingThread::start([thread, running] {
        try {
            thread->execute(running->core());
        } catch (const std::exception&) {
            // The send thread reports nothing; a failure only ends it.
        }
    });
}

void UdpSendThread::execute(UdpMessengerCore& core)
{
    const std::string payload = core.utf8 ? convertWin1250ToUtf8(FData) : FData;
    // Empty data sends nothing and opens no socket.
    if (payload.empty())
        return;
    UdpSocket socket;
    if (!openSendSocket(socket, FRemoteIP, FRemotePort))
        return;
    socket.sendString(payload + txLineEnd(core.udpLineEndTx()));
    if (!socket.lastResult().ok())
        return;
    UdpTextReader reader(socket, core.closing);
    // The reader watches core.closing, so a closing component also ends this wait.
    while (reader.canReadEx(core.answerWaitMs)) {
        const std::string answer = readAnswer(core, reader);
        // A response goes back to the sender of the answer, which the receive made the peer.
        if (!answer.empty())
            core.answerMessage(socket, answer, false, core.udpLineEndTx());
    }
}

std::string UdpSendThread::readAnswer(UdpMessengerCore& core, UdpTextReader& reader)
{
    // On this side "LF" is no name: such a setting waits for the letters L and F.
    const std::string lineEnd = txLineEnd(core.udpLineEndRx());
    // CR or CRLF: with conversion on and "\r\n" as terminator, any of CR, LF or CRLF ends a piece,
    // and pieces are joined with the setting's line end. For example, "A\rB\r" with "\r" gives
    // "A\rB".
    if (lineEnd == "\r" || lineEnd == "\r\n") {
        reader.setConvertLineEnd(true);
        return reader.recvPieces(AnswerReadMs, "\r\n", lineEnd);
    }
    if (!lineEnd.empty()) {
        reader.setConvertLineEnd(false);
        // Any other terminator both cuts and joins the pieces.
        return reader.recvPieces(AnswerReadMs, lineEnd, lineEnd);
    }
    const std::string packet = reader.recvPacket(AnswerReadMs);
    // A timed-out or failed read yields empty text, so nothing is handed over.
    return reader.lastResult().ok() ? packet : std::string();
}
