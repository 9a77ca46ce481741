#include "WindowsDeviceIds.h"

#include <algorithm>
#include <cctype>

namespace WindowsDeviceIds {

std::string idAfter(const std::string& hardwareId, const std::string& key)
{
    std::string upper = hardwareId;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto at = upper.find(key);
    if (at == std::string::npos || at + key.size() + 4 > upper.size())
        return {};
    const std::string id = upper.substr(at + key.size(), 4);
    return id.find_first_not_of("0123456789ABCDEF") == std::string::npos ? id : std::string();
}

std::string serialOf(const std::string& instanceId)
{
    if (instanceId.rfind("USB\\", 0) == 0) {
        const auto last = instanceId.rfind('\\');
        const std::string serial = instanceId.substr(last + 1);
        return last > 3 && serial.find('&') == std::string::npos ? serial : std::string();
    }
    if (instanceId.rfind("FTDIBUS\\", 0) == 0) {
        const auto first = instanceId.find('+');
        const auto second = first == std::string::npos ? first : instanceId.find('+', first + 1);
        const auto end = instanceId.find('\\', 8);
        if (second != std::string::npos && end != std::string::npos && end > second + 2)
            return instanceId.substr(second + 1, end - second - 2);
    }
    return {};
}

std::string modelOf(const std::string& friendlyName, const std::string& port)
{
    const std::string tail = " (" + port + ")";
    if (friendlyName.size() >= tail.size() &&
        friendlyName.compare(friendlyName.size() - tail.size(), tail.size(), tail) == 0)
        return friendlyName.substr(0, friendlyName.size() - tail.size());
    return friendlyName;
}

} // namespace WindowsDeviceIds
