#pragma once
// The commands that run against a target and the options they take, one row each: the
// parser reads by these rows, and the tests hold the usage text and the shell completion
// to them.
#include "CliOptions.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

// A command run against a target, as the command line names it.
struct CliCommand {
    const char* name;
    RunOperation command;
};

const std::vector<CliCommand>& cliCommands();
const CliCommand* findCliCommand(const std::string& name);

// What the arguments have said so far: the options, and beside them what only the
// checks of their combination need.
struct OptionsRead {
    CliOptions options;
    std::optional<ImageKind> kind; // --hex, --bin, --elf or --srec
    std::set<std::string> given; // the options given, as spelt
    std::optional<std::string> command; // the first word that is no option
    std::vector<std::string> operands; // the words after it
    std::vector<std::string> targetsFiles; // each --targets FILE
    bool gave(const std::string& name) const { return given.count(name) != 0; }
};

// Why an argument or a combination is refused; nothing when it is not.
using Refusal = std::optional<std::string>;

struct CliOption {
    // Its spellings: the usage text and the completion show each one that starts "--".
    // Two spellings of one row set one thing two ways and are refused together.
    std::vector<std::string> names = {};
    const char* valueName = nullptr; // its value as the usage calls it ("DEV", "N"); none: a flag
    bool repeatable = false; // may be given again with another value (a link: one target each)
    std::vector<RunOperation> commands = {}; // the commands that take it; none listed: every command
    // An option it needs on a command that takes that one too (--go-address needs
    // --auto-start on upload).
    const char* companion = nullptr;
    const char* misplaced = nullptr; // the refusal on a command that does not take it
    const char* conflict = nullptr; // the refusal of two of its spellings together
    // Reads it as spelt, with its value (empty for a flag), into what is read.
    Refusal (*read)(OptionsRead&, const std::string& name, const std::string& value) = nullptr;
    // What a command needs of this option, checked right after its place (protect-write
    // needs --sectors).
    Refusal (*neededBy)(const OptionsRead&, RunOperation) = nullptr;

    bool takesValue() const { return valueName != nullptr; }
    bool takenBy(RunOperation command) const;
    // Its part of the usage text: "--baud N", "--yes".
    std::string usage(const std::string& name) const { return takesValue() ? name + " " + valueName : name; }
};

// In the order their places are checked, which decides the one refusal a line with
// several mistakes gets.
const std::vector<CliOption>& cliOptionTable();
const CliOption* findCliOption(const std::string& name);
