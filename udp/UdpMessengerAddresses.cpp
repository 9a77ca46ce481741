/*
 * Fills the address, name and MAC fields from the adapter source chosen at construction, through
 * the free getAdaptersList. Its three flags select all adapters or not, and addresses or hardware
 * addresses only. Both setters ignore their argument and re-read.
 */
#include "UdpMessenger.h"

#include "UdpSocket.h"

#include <algorithm>

const std::vector<std::string>& UdpMessenger::pcIps()
{
    getAdaptersList(FPcIps, true, true, false);
    return FPcIps;
}

void UdpMessenger::setPcIps(const std::vector<std::string>&) { pcIps(); }

void UdpMessenger::setPcName(const std::string&) { FPcName = UdpSocket::localName(); }

void UdpMessenger::setPcMac(const std::string&)
{
    std::vector<std::string> list;
    getAdaptersList(list, false, false, true);
    if (!list.empty())
        FPcMac = list.front();
    // Dashes are removed even when the list is empty, from the kept value; "00-1A-2B-3C-4D-5E"
    // becomes "001A2B3C4D5E".
    FPcMac.erase(std::remove(FPcMac.begin(), FPcMac.end(), '-'), FPcMac.end());
}

void UdpMessenger::refreshPcIp()
{
    std::vector<std::string> list;
    getAdaptersList(list, false, true, false);
    // An empty list leaves pcIp at its previous value.
    if (!list.empty())
        FPcIp = list.front();
}

void UdpMessenger::getAdaptersList(std::vector<std::string>& lines, bool allAdapters, bool ipOnly, bool macOnly)
{
    ::getAdaptersList(*FAdapters, lines, allAdapters, ipOnly, macOnly);
}
