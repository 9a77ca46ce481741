/*
 * Starts stm32-sim for a single test and reads the first line it prints, so a constructed object
 * is known to be ready. A missing or unexpected first line throws std::runtime_error.
 */
#include "SimProcess.h"

#include <stdexcept>

namespace {
std::vector<std::string> command(std::vector<std::string> front, const std::vector<std::string>& options)
{
    // Builds the argument list as simPath(), then the subcommand words, then the caller's options.
    front.insert(front.begin(), simPath());
    front.insert(front.end(), options.begin(), options.end());
    return front;
}
}

SerialSimProcess::SerialSimProcess(const std::vector<std::string>& options)
    : process(command({"serial"}, options))
{
    const auto line = process.readLine();
    if (!line || line->rfind("PTY /", 0) != 0)
        throw std::runtime_error("stm32-sim serial did not print its PTY line first: " + line.value_or("(nothing)"));
    // Drops the four characters of "PTY " and keeps the path from its leading slash.
    ptyPath = line->substr(4);
}

WifiSimProcess::WifiSimProcess(const std::string& ip, uint16_t dataPort, const std::string& kind,
                               const std::vector<std::string>& options)
    : process(command({"wifi", "--ip", ip, "--data-port", std::to_string(dataPort), "--kind", kind}, options))
{
    const std::string expected = "MODULE " + ip + " " + std::to_string(dataPort) + " " + kind;
    const auto line = process.readLine();
    // An empty optional never equals the expected text, so a process that printed nothing also
    // throws.
    if (line != expected)
        throw std::runtime_error("stm32-sim wifi printed '" + line.value_or("(nothing)") + "', not '" + expected + "'");
}
