#pragma once
#include <optional>
#include <string>
#include <vector>

enum class ModemLine { Rts, Dtr };

// One board signal on one modem line of a serial adapter. The signal is active
// (BOOT0 high, the chip held in reset) while the line is asserted, or while it is
// not when inverted.
struct LineUse {
    ModemLine line = ModemLine::Rts;
    bool inverted = false;

    // Whether the line must be asserted for the signal to be active or not.
    bool assertedFor(bool active) const { return active != inverted; }
    bool operator==(const LineUse&) const = default;
};

// Which modem lines drive BOOT0 and reset, if any.
struct BootLineWiring {
    std::optional<LineUse> boot0;
    std::optional<LineUse> reset;

    bool none() const { return !boot0 && !reset; }
    bool operator==(const BootLineWiring&) const = default;
};

// "none", a preset ("rts-boot0-dtr-reset", "dtr-boot0-rts-reset") or pairs such as
// "rts=boot0,dtr=!reset" ('!': the signal is active while the line is not asserted).
// Nothing with error set when the text is none of these.
std::optional<BootLineWiring> parseBootLines(const std::string& text, std::string& error);
// The pair form ("rts=boot0,dtr=!reset"), or "none".
std::string bootLinesText(const BootLineWiring& wiring);
// The names a user picks from, in the order offered.
const std::vector<std::string>& bootLinePresets();
const char* modemLineName(ModemLine line);
