#include "LinkSettings.h"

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
                                                     settings.moduleTiming);
        return std::make_unique<SerialBoardLink>(settings.port, bitRateFromText(settings.baud), settings.bootLines,
                                                 settings.modemLines, settings.serialTiming);
    };
}
