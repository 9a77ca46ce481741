#pragma once
// Running the command-line program in a test: its stdout lines and exit code.
#include "ChildProcess.h"

#include <fstream>
#include <iterator>
#include <memory>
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

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
