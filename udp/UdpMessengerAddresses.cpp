#include "UdpMessenger.h"

#include "UdpSocket.h"

#include <algorithm>

const std::vector<std::string>& UdpMessenger::pcIPs()
{
    GetAdaptersList(FpcIPs, true, true, false);
    return FpcIPs;
}

void UdpMessenger::SetpcIPs(const std::vector<std::string>&) { pcIPs(); }

void UdpMessenger::SetpcName(const std::string&) { FpcName = UdpSocket::LocalName(); }

void UdpMessenger::SetpcMAC(const std::string&)
{
    std::vector<std::string> list;
    GetAdaptersList(list, false, false, true);
    if (!list.empty())
        FpcMAC = list.front();
    FpcMAC.erase(std::remove(FpcMAC.begin(), FpcMAC.end(), '-'), FpcMAC.end());
}

void UdpMessenger::RefreshPcIP()
{
    std::vector<std::string> list;
    GetAdaptersList(list, false, true, false);
    if (!list.empty())
        FpcIP = list.front();
}

void UdpMessenger::GetAdaptersList(std::vector<std::string>& Strings, bool AllAdapters, bool IPOnly, bool MACOnly)
{
    ::GetAdaptersList(*FAdapters, Strings, AllAdapters, IPOnly, MACOnly);
}
