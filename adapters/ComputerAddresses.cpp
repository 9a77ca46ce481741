#include "ComputerAddresses.h"

#include "UdpSocket.h"

#include <algorithm>

ComputerAddresses::ComputerAddresses(std::shared_ptr<AdapterSource> source)
    : FSource(std::move(source)), FName(UdpSocket::localName())
{
    refreshIp();
    std::vector<std::string> macs;
    if (listAdapters(*FSource, AdapterField::HardwareAddress, false, macs).ok() && !macs.empty()) {
        FMac = macs.front();
        FMac.erase(std::remove(FMac.begin(), FMac.end(), '-'), FMac.end());
    }
}

void ComputerAddresses::refreshIp()
{
    std::vector<std::string> withGateway;
    if (listAdapters(*FSource, AdapterField::FirstIp, false, withGateway).ok() && !withGateway.empty())
        FIp = withGateway.front();
}

AdapterListing ComputerAddresses::ips(std::vector<std::string>& addresses) const
{
    return listAdapters(*FSource, AdapterField::FirstIp, true, addresses);
}
