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
        std::function<void(UdpMessenger* Sender, const std::string& PacketUDP, const std::string& PacketUDPHex,
                           const std::string& PeerIP, const std::string& PeerPort, std::string& Response)>;
    using TOnUDPStatus = std::function<void(UdpMessenger* Sender, bool Active, int Error, const std::string& ErrorDesc)>;

    // Error code of OnUDPStatus when OnGetPacketUDP or the server loop threw.
    static constexpr int ExceptionError = -1;

    // adapters: where the addresses come from; null means the running system. mainThread
    // must serve the component's threads until ThreadsRunning() is false.
    explicit UdpMessenger(MainThread& mainThread, std::shared_ptr<AdapterSource> adapters = nullptr);
    // Asks running threads to end; they do so on their own, and their late events are dropped.
    virtual ~UdpMessenger();
    UdpMessenger(const UdpMessenger&) = delete;
    UdpMessenger& operator=(const UdpMessenger&) = delete;

    // True while the server thread runs; false at once after SetUDPActive(false), and
    // OnUDPStatus(Active false) follows when the thread has ended (within its 10 ms polls).
    bool UDPActive() const { return FUDPActive; }
    void SetUDPActive(bool v);
    bool UTF8() const;
    void SetUTF8(bool v);
    bool GetDataAsHex() const;
    void SetGetDataAsHex(bool v);
    const std::string& UDPRxPort() const { return FUDPRxPort; }
    void SetUDPRxPort(std::string v) { FUDPRxPort = std::move(v); }
    const std::string& UDPTxPort() const { return FUDPTxPort; }
    void SetUDPTxPort(std::string v) { FUDPTxPort = std::move(v); }
    const std::string& UDPLocalIP() const { return FUDPLocalIP; }
    void SetUDPLocalIP(std::string v) { FUDPLocalIP = std::move(v); }
    bool UDPBroadcast() const;
    void SetUDPBroadcast(bool v);
    std::string UDPLineEndTx() const;
    void SetUDPLineEndTx(std::string v);
    std::string UDPLineEndRx() const;
    void SetUDPLineEndRx(std::string v);
    int UDPRxTimeout() const;
    void SetUDPRxTimeout(int ms);
    // How long a send thread waits for a (further) answer; a test may lengthen it.
    void SetAnswerWaitMs(int ms);

    // The computer's addresses and name.
    const std::string& pcIP() const { return FpcIP; }
    void SetpcIP(std::string v) { FpcIP = std::move(v); }
    const std::vector<std::string>& pcIPs();              // re-filled on every read
    void SetpcIPs(const std::vector<std::string>& value); // the value is ignored: re-fills
    const std::string& pcName() const { return FpcName; }
    void SetpcName(const std::string& value);             // the value is ignored: the host name
    const std::string& pcMAC() const { return FpcMAC; }
    // The value is ignored: pcMAC becomes the hardware address of the first adapter with a
    // gateway, as twelve hex digits, and keeps its value when there is none.
    void SetpcMAC(const std::string& value);
    // pcIP becomes the first address of the first adapter with a gateway, when there is one.
    void RefreshPcIP();
    void GetAdaptersList(std::vector<std::string>& Strings, bool AllAdapters, bool IPOnly, bool MACOnly);

    // Sends AData (and the transmit line end) to sIP:sPort on a thread of its own, which then
    // hands every answer that comes within the answer wait (1000 ms) of the last to OnGetPacketUDP.
    void UDPClientSendTo(const std::string& sIP, const std::string& sPort, const std::string& AData);
    // Queues data for the running server thread; does nothing when it does not run.
    void UDPServerSendTo(const std::string& ip, const std::string& port, const std::string& data);
    static std::string ConvertWin1250toUTF8(const std::string& value);
    static std::string ConvertUTF8toWin1250(const std::string& value);

    // True while a send or server thread of this component still runs. An owner that is
    // about to end waits (pumping its main thread) until this is false.
    bool ThreadsRunning() const;

    TOnGetPacketUDP OnGetPacketUDP;
    TOnUDPStatus OnUDPStatus;

protected:
    virtual void DoUDPStatus();
    virtual void DoGetPacketUDP(UdpPacket& packet);

private:
    friend class UdpMessengerCore;
    friend class UdpServerThread;
    void ServerStatus(bool active, int error, const std::string& errorDesc);
    void ServerThreadTerminated(const UdpServerThread* thread, int error, const std::string& errorDesc);

    std::shared_ptr<UdpMessengerCore> FCore;
    std::shared_ptr<AdapterSource> FAdapters;
    std::shared_ptr<UdpServerThread> FServerThread;
    bool FUDPActive = false;
    int FUDPError = 0;
    std::string FUDPErrorDesc;
    std::string FUDPRxPort = "0";
    std::string FUDPTxPort = "0";
    std::string FUDPLocalIP = "127.0.0.1";
    std::string FpcIP;
    std::vector<std::string> FpcIPs;
    std::string FpcName;
    std::string FpcMAC;
};
