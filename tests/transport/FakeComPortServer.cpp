/*
 * A one-client telnet server for tests. The constructor opens a loopback listener and starts a
 * thread running serve, which waits for a client to accept and then polls that client, feeding
 * each received byte to take. take is a byte-at-a-time state machine: it undoubles 0xFF in data
 * and answers WILL COM-PORT as configured. For each complete COM-PORT subnegotiation it records
 * the request, sends any bytes queued for it, then replies with the policy's value. The mutex
 * guards the client handle and the recorded strings; take and sendAll run with it held, and the
 * accessors lock it to copy. The destructor sets the stop flag, joins the thread and closes both
 * sockets.
 */
#include "FakeComPortServer.h"

#include "LoopbackServerSocket.h"
#include "SocketSystem.h"

namespace {
constexpr char IAC = '\xFF', SB = '\xFA', SE = '\xF0', WILL = '\xFB', DO = '\xFD', DONT = '\xFE';
// Data: plain bytes; Iac: after an IAC in data; Verb: after IAC and a verb, the option byte comes
// next; Sub: inside a subnegotiation; SubIac: after an IAC inside one.
enum State { Data, Iac, Verb, Sub, SubIac };
// How often the server looks at the stop request while nothing comes.
constexpr int stopCheckMs = 20;
}

FakeComPortServer::FakeComPortServer(Policy policy, std::optional<bool> acceptComPort)
    : FPolicy(std::move(policy)), FAcceptComPort(acceptComPort)
{
    // The listener exists before the thread starts, so port() is valid as soon as the constructor
    // returns; if listening throws, no thread is started.
    FListener = listenOnLoopbackPort(FPort);
    FThread = std::thread([this] { serve(); });
}

FakeComPortServer::~FakeComPortServer()
{
    // The flag is set before the join: serve and sendAll check it at least every stopCheckMs, so
    // the join returns soon after.
    FStopping = true;
    FThread.join();
    for (const std::intptr_t handle : {FListener, FClient})
        if (handle != -1)
            sockets::close(sockets::handleOf(handle));
}

void FakeComPortServer::serve()
{
    while (!FStopping) {
        std::intptr_t client;
        {
            std::lock_guard lock(FMutex);
            client = FClient;
        }
        // Before a client, the listener is watched; once one is accepted, only the client is, so a
        // second client is never accepted.
        const sockets::Handle waited = sockets::handleOf(client != -1 ? client : FListener);
        if (sockets::waitFor(waited, POLLIN, stopCheckMs) != 1)
            continue;
        if (client == -1) {
            // Accepting happens outside the lock; -1 (nobody waiting after all) leaves the next
            // round watching the listener again.
            const std::intptr_t accepted = acceptWithoutBlocking(FListener);
            std::lock_guard lock(FMutex);
            FClient = accepted;
            continue;
        }
        char buffer[1024];
        const long n = sockets::receiveBytes(waited, buffer, sizeof buffer, nullptr);
        if (n < 0 && (sockets::wouldBlock(sockets::lastError()) || sockets::interrupted(sockets::lastError())))
            continue;
        // Zero (the client closed) or a hard error ends the thread; FClient stays set, so the
        // destructor still closes it.
        if (n <= 0)
            return;
        std::lock_guard lock(FMutex);
        // FRaw keeps the bytes before decoding, escapes and commands included.
        FRaw.append(buffer, static_cast<size_t>(n));
        for (long i = 0; i < n; ++i)
            take(buffer[i]);
    }
}

// Called with the mutex held.
void FakeComPortServer::take(char c)
{
    switch (FState) {
    case Data:
        if (c == IAC)
            FState = Iac;
        else
            FData.push_back(c);
        return;
    case Iac:
        // IAC IAC gives one 0xFF of data and returns to Data; IAC SB starts a subnegotiation; any
        // other byte is taken as a verb.
        FState = c == IAC ? Data : c == SB ? Sub : Verb;
        if (c == IAC)
            FData.push_back(c);
        // FSub is reused: it holds the verb for Verb, and starts with SB for Sub, so FSub[1] is
        // the option.
        FSub.clear();
        FSub.push_back(c); // the verb, for Verb
        return;
    case Verb:
        FState = Data;
        // Only WILL 44 gets an answer, and only when FAcceptComPort has a value; other
        // negotiations get none.
        if (FSub[0] == WILL && c == 44 && FAcceptComPort) {
            sendAll({IAC, *FAcceptComPort ? DO : DONT, 44});
        }
        return;
    case Sub:
        if (c == IAC)
            FState = SubIac;
        else
            FSub.push_back(c);
        return;
    case SubIac:
        // An IAC followed by anything but SE keeps that byte, so IAC IAC inside leaves one 0xFF,
        // and the subnegotiation goes on.
        if (c != SE) {
            FSub.push_back(c);
            FState = Sub;
            return;
        }
        FState = Data;
        // FSub: SB 44 command value...
        if (FSub.size() < 3 || FSub[1] != 44)
            return;
        // Stored as command byte plus value, already undoubled, which is what requests() returns.
        FRequests.push_back(FSub.substr(2));
        // The queued bytes go out each time the same request arrives; the entry is never removed.
        if (const auto before = FBeforeAnswer.find(FSub.substr(2)); before != FBeforeAnswer.end())
            sendAll(before->second);
        if (const auto value = FPolicy(static_cast<uint8_t>(FSub[2]), FSub.substr(3))) {
            // The reply's command is the request's plus 100, e.g. 1 is answered under 101; each
            // 0xFF in the value is doubled.
            std::string answer{IAC, SB, 44, static_cast<char>(FSub[2] + 100)};
            for (const char v : *value) {
                answer.push_back(v);
                if (v == IAC)
                    answer.push_back(v);
            }
            answer += {IAC, SE};
            sendAll(answer);
        }
        return;
    }
}

void FakeComPortServer::send(const std::string& raw)
{
    std::lock_guard lock(FMutex);
    sendAll(raw);
}

void FakeComPortServer::sendBeforeAnswer(const std::string& request, std::string raw)
{
    std::lock_guard lock(FMutex);
    FBeforeAnswer[request] = std::move(raw);
}

// Called with the mutex held; waits while the client does not take the bytes.
void FakeComPortServer::sendAll(const std::string& raw)
{
    // Runs with the mutex held, so serve and take also wait while the client does not read.
    // Partial sends advance; zero or would-block waits up to stopCheckMs for room; any other error
    // gives up without a word.
    const sockets::Handle client = sockets::handleOf(FClient);
    for (size_t sent = 0; sent < raw.size() && !FStopping;) {
        const long n = sockets::sendBytes(client, raw.data() + sent, raw.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        const int error = sockets::lastError();
        if (n < 0 && !sockets::wouldBlock(error) && !sockets::interrupted(error))
            return;
        sockets::waitFor(client, POLLOUT, stopCheckMs);
    }
}

std::vector<std::string> FakeComPortServer::requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

std::string FakeComPortServer::data() const
{
    std::lock_guard lock(FMutex);
    return FData;
}

std::string FakeComPortServer::raw() const
{
    std::lock_guard lock(FMutex);
    return FRaw;
}

// Polls pred every 5 ms without holding the mutex, since the accessors pred uses lock it
// themselves; pred is checked before the deadline, so a true pred at the limit still counts.
bool FakeComPortServer::waitFor(const std::function<bool()>& pred, int ms) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
