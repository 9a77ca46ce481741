#pragma once
#include "LocalAddresses.h"
#include "MainThread.h"
#include "UdpPacket.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UdpMessengerCore;
class UdpServerThread;

// Sends short text datagrams on threads of their own and hands the answers to the main
// thread; can run a UDP server thread; knows the computer's name and addresses.
// Every event runs on the main thread; use the component from the main thread only.
class UdpMessenger {
public:
    using TOnGetPacketUDP =
        std::function<void(UdpMessenger* sender, const std::string& packet, const std::string& packetHex,
                           const std::string& peerIp, const std::string& peerPort, std::string& response)>;
    using TOnUDPStatus = std::function<void(UdpMessenger* sender, bool active, int error, const std::string& errorDesc)>;

    // Error code of onUdpStatus when onGetPacketUdp or the server loop threw.
    static constexpr int ExceptionError = -1;

    // adapters: where the addresses come from; null means the running system. mainThread
    // must serve the component's threads until threadsRunning() is false.
    explicit UdpMessenger(MainThread& mainThread, std::shared_ptr<AdapterSource> adapters = nullptr);
    // Asks running threads to end; they do so on their own, and their late events are dropped.
    virtual ~UdpMessenger();
    UdpMessenger(const UdpMessenger&) = delete;
    UdpMessenger& operator=(const UdpMessenger&) = delete;

    // True while the server thread runs; false at once after setUdpActive(false), and
    // onUdpStatus(active false) follows when the thread has ended (within its 10 ms polls).
    bool udpActive() const { return FUDPActive; }
    void setUdpActive(bool v);
    bool utf8() const;
    void setUtf8(bool v);
    bool getDataAsHex() const;
    void setGetDataAsHex(bool v);
    const std::string& udpRxPort() const { return FUDPRxPort; }
    void setUdpRxPort(std::string v) { FUDPRxPort = std::move(v); }
    const std::string& udpTxPort() const { return FUDPTxPort; }
    void setUdpTxPort(std::string v) { FUDPTxPort = std::move(v); }
    const std::string& udpLocalIp() const { return FUDPLocalIP; }
    void setUdpLocalIp(std::string v) { FUDPLocalIP = std::move(v); }
    bool udpBroadcast() const;
    void setUdpBroadcast(bool v);
    std::string udpLineEndTx() const;
    void setUdpLineEndTx(std::string v);
    std::string udpLineEndRx() const;
    void setUdpLineEndRx(std::string v);
    int udpRxTimeout() const;
    void setUdpRxTimeout(int ms);
    // How long a send thread waits for a (further) answer; a test may lengthen it.
    void setAnswerWaitMs(int ms);

    // The computer's addresses and name.
    const std::string& pcIp() const { return FPcIp; }
    void setPcIp(std::string v) { FPcIp = std::move(v); }
    const std::vector<std::string>& pcIps();              // re-filled on every read
    void setPcIps(const std::vector<std::string>& value); // the value is ignored: re-fills
    const std::string& pcName() const { return FPcName; }
    void setPcName(const std::string& value);             // the value is ignored: the host name
    const std::string& pcMac() const { return FPcMac; }
    // The value is ignored: pcMac becomes the hardware address of the first adapter with a
    // gateway, as twelve hex digits, and keeps its value when there is none.
    void setPcMac(const std::string& value);
    // pcIp becomes the first address of the first adapter with a gateway, when there is one.
    void refreshPcIp();
    void getAdaptersList(std::vector<std::string>& lines, bool allAdapters, bool ipOnly, bool macOnly);

    // Sends data (and the transmit line end) to ip:port on a thread of its own, which then
    // hands every answer that comes within the answer wait (1000 ms) of the last to onGetPacketUdp.
    void udpClientSendTo(const std::string& ip, const std::string& port, const std::string& data);
    // Queues data for the running server thread; does nothing when it does not run.
    void udpServerSendTo(const std::string& ip, const std::string& port, const std::string& data);
    static std::string convertWin1250ToUtf8(const std::string& value);
    static std::string convertUtf8ToWin1250(const std::string& value);

    // True while a send or server thread of this component still runs. An owner that is
    // about to end waits (pumping its main thread) until this is false.
    bool threadsRunning() const;

    TOnGetPacketUDP onGetPacketUdp;
    TOnUDPStatus onUdpStatus;

protected:
    virtual void doUdpStatus();
    virtual void doGetPacketUdp(UdpPacket& packet);

private:
    friend class UdpMessengerCore;
    friend class UdpServerThread;
    void serverStatus(bool active, int error, const std::string& errorDesc);
    void serverThreadTerminated(const UdpServerThread* thread, int error, const std::string& errorDesc);

    std::shared_ptr<UdpMessengerCore> FCore;
    std::shared_ptr<AdapterSource> FAdapters;
    std::shared_ptr<UdpServerThread> FServerThread;
    bool FUDPActive = false;
    int FUDPError = 0;
    std::string FUDPErrorDesc;
    std::string FUDPRxPort = "0";
    std::string FUDPTxPort = "0";
    std::string FUDPLocalIP = "127.0.0.1";
    std::string FPcIp;
    std::vector<std::string> FPcIps;
    std::string FPcName;
    std::string FPcMac;
};
