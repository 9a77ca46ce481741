#include "LinkSettings.h"

#include "NetworkPortName.h"
#include "Rfc2217BoardLink.h"
#include "TcpBoardLink.h"

#include <charconv>

namespace {
constexpr unsigned fallbackBitRate = 9600;
}

unsigned bitRateFromText(const std::string& text)
{
    unsigned value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return fallbackBitRate;
    return value;
}

LinkFactory makeLinkFactory(LinkSettings settings)
{
    return [settings = std::move(settings)]() -> std::unique_ptr<BoardLink> {
        if (settings.kind == LinkSettings::Kind::BridgeModule)
            return std::make_unique<ModuleBoardLink>(settings.localIp, settings.remoteIp, settings.remotePort,
                                                     settings.moduleTiming, settings.moduleReplies);
        if (const auto network = parseNetworkPortName(settings.port)) {
            if (network->protocol == NetworkPortName::Protocol::RawTcp)
                return std::make_unique<TcpBoardLink>(settings.port, network->host, network->port);
            return std::make_unique<Rfc2217BoardLink>(settings.port, network->host, network->port,
                                                      bitRateFromText(settings.baud), settings.bootLines,
                                                      settings.rfc2217Timing);
        }
        return std::make_unique<SerialBoardLink>(settings.port, bitRateFromText(settings.baud), settings.bootLines,
                                                 settings.modemLines, settings.serialTiming);
    };
}
