#include "BootLineWiring.h"

#include "SplitText.h"
#include "TrimText.h"

#include <algorithm>
#include <cctype>

namespace {

struct Preset {
    const char* name;
    const char* pairs;
};

const Preset presets[] = {
    {"none", ""},
    {"rts-boot0-dtr-reset", "rts=boot0,dtr=reset"},
    {"dtr-boot0-rts-reset", "dtr=boot0,rts=reset"},
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<ModemLine> lineNamed(const std::string& name)
{
    if (name == "rts")
        return ModemLine::Rts;
    if (name == "dtr")
        return ModemLine::Dtr;
    return std::nullopt;
}

std::optional<BootLineWiring> parsePairs(const std::string& pairs, std::string& error)
{
    BootLineWiring wiring;
    if (pairs.empty())
        return wiring;
    std::vector<std::string> list;
    splitText(pairs, ",", list);
    for (const std::string& rawPair : list) {
        const std::string pair = trimText(rawPair);
        const auto equals = pair.find('=');
        const auto line = lineNamed(trimText(pair.substr(0, equals)));
        std::string signal = equals == std::string::npos ? "" : trimText(pair.substr(equals + 1));
        const bool inverted = !signal.empty() && signal[0] == '!';
        if (inverted)
            signal = trimText(signal.substr(1));
        if (!line || (signal != "boot0" && signal != "reset")) {
            error = "'" + pair + "' is not LINE=SIGNAL with LINE rts or dtr and SIGNAL boot0, reset, !boot0 or !reset";
            return std::nullopt;
        }
        auto& slot = signal == "boot0" ? wiring.boot0 : wiring.reset;
        if (slot) {
            error = signal + " is given twice";
            return std::nullopt;
        }
        slot = LineUse{*line, inverted};
    }
    if (wiring.boot0 && wiring.reset && wiring.boot0->line == wiring.reset->line) {
        error = "BOOT0 and reset cannot share one line";
        return std::nullopt;
    }
    return wiring;
}

std::string useText(const char* signal, const LineUse& use)
{
    return std::string(modemLineName(use.line)) + "=" + (use.inverted ? "!" : "") + signal;
}

} // namespace

std::optional<BootLineWiring> parseBootLines(const std::string& text, std::string& error)
{
    const std::string wanted = lower(trimText(text));
    for (const Preset& preset : presets)
        if (wanted == preset.name)
            return parsePairs(preset.pairs, error);
    if (wanted.empty()) {
        error = "no boot lines wiring given";
        return std::nullopt;
    }
    return parsePairs(wanted, error);
}

std::string bootLinesText(const BootLineWiring& wiring)
{
    if (wiring.none())
        return "none";
    std::string text;
    if (wiring.boot0)
        text = useText("boot0", *wiring.boot0);
    if (wiring.reset)
        text += (text.empty() ? "" : ",") + useText("reset", *wiring.reset);
    return text;
}

const std::vector<std::string>& bootLinePresets()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Preset& preset : presets)
            list.emplace_back(preset.name);
        return list;
    }();
    return names;
}

const char* modemLineName(ModemLine line) { return line == ModemLine::Rts ? "rts" : "dtr"; }
