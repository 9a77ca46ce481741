#pragma once
// Running the command-line program in a test: its stdout lines and exit code.
#include "ChildProcess.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

struct CliResult {
    Lines lines;
    int exitCode = -1;
};

// The program's stdout lines until it closes, and its exit code.
inline CliResult collectLines(ChildProcess& cli)
{
    CliResult result;
    while (auto line = cli.readLine(std::chrono::seconds(30)))
        result.lines.push_back(*line);
    result.exitCode = cli.waitExit(std::chrono::seconds(30)).value_or(-1);
    return result;
}

inline CliResult runCli(std::vector<std::string> args)
{
    args.insert(args.begin(), cliPath());
    ChildProcess cli(args);
    return collectLines(cli);
}

// Runs the command-line program with its stderr joined to stdout (usage errors go there).
inline CliResult runCliWithErrors(const std::vector<std::string>& args)
{
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", cliPath()};
    shell.insert(shell.end(), args.begin(), args.end());
    ChildProcess cli(shell);
    return collectLines(cli);
}

// Starts `stm32-sim serial` with the options; its pseudo-terminal, or "" when it did not start.
inline std::string startSerialSim(std::unique_ptr<ChildProcess>& sim, std::vector<std::string> options = {})
{
    options.insert(options.begin(), {simPath(), "serial"});
    sim = std::make_unique<ChildProcess>(options);
    const auto line = sim->readLine();
    return line && line->rfind("PTY ", 0) == 0 ? line->substr(4) : std::string();
}

// Starts the simulator with --count; the names of its members (the text after prefix in
// the line each prints), sorted. fleets keeps it running.
inline std::vector<std::string> startFleet(std::vector<std::unique_ptr<ChildProcess>>& fleets,
                                           std::vector<std::string> options, unsigned count, const std::string& prefix)
{
    options.insert(options.end(), {"--count", std::to_string(count)});
    fleets.push_back(std::make_unique<ChildProcess>(options));
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i)
        if (const auto line = fleets.back()->waitForLine(prefix))
            names.push_back(line->substr(prefix.size()));
    std::sort(names.begin(), names.end());
    return names;
}

// Random bytes, the same for a seed.
inline std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 32-bit little-endian number at offset in a flash dump (a serial number); 0 when
// the dump is shorter.
inline uint32_t u32leIn(const std::string& dump, uint32_t offset)
{
    const std::string flash = readFile(dump);
    return flash.size() < uint64_t{offset} + 4 ? 0 : littleEndian32(flash.data() + offset);
}
