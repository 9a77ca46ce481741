// The option table against what the user reads and types: the usage text, the bash
// completion, and the parser's refusal of an option on a command that does not take it.
#include "CliOptions.h"
#include "OptionTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using Words = std::vector<std::string>;

Words splitWords(const std::string& text, char separator = ' ')
{
    Words words;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, separator);)
        if (!word.empty())
            words.push_back(word);
    return words;
}

bool isLong(const std::string& name) { return name.rfind("--", 0) == 0; }

// The bash completion, read as far as these tests need it.
struct Completion {
    Words commands; // the words it completes as commands
    // `case $command in`: each branch's patterns and the options it offers, in order.
    std::vector<std::pair<Words, std::set<std::string>>> optionsAfter;
    std::set<std::string> takingValue; // `case $prev in`: options whose value follows

    // The options offered once command (or, for "", no command yet) is on the line.
    std::set<std::string> offeredAfter(const std::string& command) const
    {
        const std::string pattern = command.empty() ? "\"\"" : command;
        for (const auto& [patterns, options] : optionsAfter)
            for (const std::string& p : patterns)
                if (p == pattern || p == "*")
                    return options;
        return {};
    }

    static Completion read()
    {
        std::ifstream in(BASH_COMPLETION);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Completion c;
        std::smatch m;
        if (std::regex_search(text, m, std::regex(R"(local commands="([^"]*)\")")))
            c.commands = splitWords(m[1]);
        const auto prevCase = text.substr(text.find("case $prev in"));
        const auto prevBlock = prevCase.substr(0, prevCase.find("esac"));
        const std::regex branch(R"(\n\s*([^\s()]+)\))");
        for (auto it = std::sregex_iterator(prevBlock.begin(), prevBlock.end(), branch); it != std::sregex_iterator();
             ++it)
            for (const std::string& p : splitWords((*it)[1], '|'))
                c.takingValue.insert(p);
        const std::regex offered(R"(\n\s*([^\s()]+)\) options="([^"]*)\")");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), offered); it != std::sregex_iterator(); ++it) {
            const Words options = splitWords((*it)[2]);
            c.optionsAfter.emplace_back(splitWords((*it)[1], '|'), std::set<std::string>(options.begin(), options.end()));
        }
        return c;
    }
};

TEST(CliOptionTable, EveryOptionIsInTheUsageTextAsTheTableSpellsIt)
{
    for (const CliOption& option : cliOptionTable())
        for (const std::string& name : option.names) {
            if (!isLong(name))
                continue; // a short spelling (-h) is a convenience the help leaves out
            EXPECT_NE(std::string(cliUsage).find(option.usage(name)), std::string::npos) << option.usage(name);
        }
    for (const CliCommand& command : cliCommands()) {
        EXPECT_NE(std::string(cliUsage).find(std::string("\n  ") + command.name + " "), std::string::npos)
            << command.name;
    }
}

// Each command is completed with exactly the options it takes (before a command: those
// every command takes, and --version, which only stands alone), and an option with a
// value is not followed by more options.
TEST(CliOptionTable, TheBashCompletionOffersWhatTheTableSays)
{
    const Completion completion = Completion::read();
    ASSERT_FALSE(completion.commands.empty()) << BASH_COMPLETION;
    for (const CliCommand& command : cliCommands()) {
        SCOPED_TRACE(command.name);
        EXPECT_NE(std::find(completion.commands.begin(), completion.commands.end(), command.name),
                  completion.commands.end());
        std::set<std::string> taken;
        for (const CliOption& option : cliOptionTable())
            for (const std::string& name : option.names)
                if (isLong(name) && option.takenBy(command.command))
                    taken.insert(name);
        EXPECT_EQ(completion.offeredAfter(command.name), taken);
    }
    std::set<std::string> takenByAll = {"--version"};
    for (const CliOption& option : cliOptionTable())
        for (const std::string& name : option.names) {
            if (isLong(name) && option.commands.empty())
                takenByAll.insert(name);
            if (isLong(name) && name != "--port") { // --port completes the ports its own way
                EXPECT_EQ(completion.takingValue.count(name) == 1, option.takesValue()) << name;
            }
        }
    EXPECT_EQ(completion.offeredAfter(""), takenByAll);
}

struct CommandLine {
    Words args;
    void add(const Words& more) { args.insert(args.end(), more.begin(), more.end()); }
    bool has(const std::string& word) const { return std::find(args.begin(), args.end(), word) != args.end(); }
};

Words given(const CliOption& option, const std::string& name)
{
    // A value each option takes that is right wherever the option is.
    static const std::map<std::string, std::string> values = {
        {"--length", "16"}, {"--address", "0x08000000"}, {"--go-address", "0x08000000"}, {"--pages", "1"},
        {"--sectors", "1"}, {"--record", "r.jsonl"}, {"--serial-at", "0x0807F000"}, {"--serial-from", "c.txt"},
        {"--serial-format", "u32le"}, {"--retries", "2"}, {"--station", "dbname=line"}, {"--station-name", "bench-1"},
        {"--spool", "s.jsonl"}, {"--serial-counter", "boards"}, {"--max-baud", "921600"}};
    if (!option.takesValue())
        return {name};
    return {name, values.at(name)};
}

// A command line on one port giving command what it needs but this option.
CommandLine lineFor(const CliCommand& command)
{
    CommandLine line{{"--port", "/dev/ttyS0", command.name}};
    if (command.command == RunOperation::Upload || command.command == RunOperation::Read)
        line.add({"a.bin"});
    return line;
}

// Then what the option and the command need beside it.
void complete(CommandLine& line, const CliCommand& command)
{
    if (command.command == RunOperation::WriteProtect && !line.has("--sectors") && !line.has("--pages"))
        line.add({"--sectors", "1"});
    if ((command.command == RunOperation::ReadoutUnprotect || line.has("--unprotect-read")) && !line.has("--yes"))
        line.add({"--yes"});
    if (line.has("--serial-counter") && !line.has("--station"))
        line.add({"--station", "dbname=line"});
    if (line.has("--serial-at") && !line.has("--serial-from") && !line.has("--serial-counter"))
        line.add({"--serial-from", "c.txt"});
}

// An option on a command that takes it (with its companion) is read; on any other command,
// or without its companion, it is refused with the option's own reason.
TEST(CliOptionTable, EachOptionIsReadOnlyByTheCommandsThatTakeIt)
{
    for (const CliOption& option : cliOptionTable())
        for (const std::string& name : option.names) {
            if (option.commands.empty())
                continue; // the links and --help: every command takes them
            for (const CliCommand& command : cliCommands()) {
                CommandLine line = lineFor(command);
                line.add(given(option, name));
                const CliOption* companion = option.companion ? findCliOption(option.companion) : nullptr;
                const bool needsCompanion = companion && companion->takenBy(command.command);
                CommandLine withCompanion = line;
                if (needsCompanion)
                    withCompanion.add(given(*companion, option.companion));
                complete(line, command);
                complete(withCompanion, command);
                std::string error;
                SCOPED_TRACE(testing::PrintToString(withCompanion.args));
                const auto read = parseCliOptions(withCompanion.args, error);
                if (option.takenBy(command.command)) {
                    EXPECT_TRUE(read) << error;
                } else {
                    EXPECT_FALSE(read);
                    EXPECT_EQ(error, option.misplaced);
                }
                if (needsCompanion && option.takenBy(command.command)) {
                    SCOPED_TRACE("without " + std::string(option.companion));
                    EXPECT_FALSE(parseCliOptions(line.args, error));
                    EXPECT_EQ(error, option.misplaced);
                }
            }
        }
}

TEST(CliOptionTable, NamesOneRowEach)
{
    std::set<std::string> names;
    for (const CliOption& option : cliOptionTable())
        for (const std::string& name : option.names) {
            EXPECT_TRUE(names.insert(name).second) << name;
            EXPECT_EQ(findCliOption(name), &option) << name;
        }
    EXPECT_EQ(findCliOption("--nothing"), nullptr);
    for (const CliCommand& command : cliCommands())
        EXPECT_EQ(findCliCommand(command.name), &command);
    EXPECT_EQ(findCliCommand("flash"), nullptr);
}

} // namespace
