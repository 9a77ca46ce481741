#include "ModuleCommands.h"

#include <gtest/gtest.h>

namespace {
using Via = ModuleCommands::Via;
using Action = ModuleCommands::Action;

ModuleCommands::Identity module(ModuleKind kind)
{
    return {"127.0.0.9", "ACCF23000009", "Bench", "WORD", "CUST7", kind, 5000, 57600};
}

struct Step {
    Via via;
    const char* sent;
    const char* reply;
};

struct DialogueCase {
    const char* name;
    ModuleKind kind;
    std::vector<Step> steps;
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class ModuleDialogue : public testing::TestWithParam<DialogueCase> {};

const DialogueCase dialogueCases[] = {
    {"AtModuleAnswersASearch", ModuleKind::At, {{Via::Broadcast, "WORD", "127.0.0.9,ACCF23000009,Bench"}}},
    {"EspModuleAnswersASearch", ModuleKind::Esp, {{Via::Broadcast, "WORD", "127.0.0.9,ACCF23000009,Bench"}}},
    {"EspModuleDescribesItsDataPortToAUnicast", ModuleKind::Esp,
     {{Via::Unicast, "WORD", "ESP8266:ext#info:5000,UDP,Server,57600,"}}},
    {"AtModuleRunsTheSetupDialogue", ModuleKind::At,
     {{Via::Unicast, "WORD", "127.0.0.9,ACCF23000009,Bench"},
      {Via::Unicast, "+ok", ""},
      {Via::Unicast, "AT+\r", "+ok\r\n\r\n"},
      {Via::Unicast, "AT+CID\r", "+ok=CUST7\r\n\r\n"},
      {Via::Unicast, "AT+NETP=?\r", "+ok=UDP,Server,5000,127.0.0.9\r\n\r\n"},
      {Via::Unicast, "AT+UART\r", "+ok=57600,8,1,None,NFC\r\n\r\n"}}},
    {"AtModuleKeepsQuietBeforeTheAccessWord", ModuleKind::At,
     {{Via::Unicast, "AT+CID\r", ""}, {Via::Unicast, "AT+UART\r", ""}}},
    {"WrongWordsAndUnknownTextsGetNoReply", ModuleKind::At,
     {{Via::Broadcast, "WORDS", ""}, {Via::Unicast, "word", ""}, {Via::Unicast, "AT+WHAT\r", ""}}},
};

TEST_P(ModuleDialogue, RepliesInTurn)
{
    ModuleCommands commands(module(GetParam().kind));
    for (const Step& step : GetParam().steps) {
        const auto effect = commands.handle(step.sent, step.via);
        EXPECT_EQ(effect.reply, step.reply) << "after " << step.sent;
        EXPECT_EQ(effect.action, Action::None);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleDialogue, testing::ValuesIn(dialogueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleCommands, DriveBoot0AndResetSilently)
{
    ModuleCommands commands(module(ModuleKind::At));
    const std::pair<const char*, Action> cases[] = {
        {"AT+BOOT0_HI?\r", Action::Boot0High},
        {"AT+BOOT0_LO?\r", Action::Boot0Low},
        {"AT+RST?\r", Action::Reset},
        {"AT+RST?", Action::None}, // the line end belongs to the command
    };
    for (const auto& [text, action] : cases) {
        const auto effect = commands.handle(text, Via::Unicast);
        EXPECT_EQ(effect.action, action) << text;
        EXPECT_EQ(effect.reply, "") << text;
    }
}

TEST(ModuleCommands, ShowDisplayTexts)
{
    ModuleCommands commands(module(ModuleKind::Esp));
    EXPECT_EQ(commands.handle("AT+PROGBARTITLE=Writing app", Via::Unicast).display, "TITLE Writing app");
    EXPECT_EQ(commands.handle("AT+PROGBARPR=42,0", Via::Unicast).display, "PROGRESS 42");
}

TEST(ModuleCommands, MacComesFromTheAddress)
{
    EXPECT_EQ(moduleMac("127.0.0.9"), "ACCF23000009");
    EXPECT_EQ(moduleMac("127.1.2.255"), "ACCF230102FF");
}
}

namespace {

struct FaultCase {
    const char* name;
    ModuleFault fault;
    Via via;
    std::string reply;
    int copies;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ModuleFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ModuleFaults, ChangeOnlyTheAnswerToTheAccessWord)
{
    auto identity = module(ModuleKind::At);
    identity.fault = GetParam().fault;
    ModuleCommands commands(identity);
    const auto effect = commands.handle("WORD", GetParam().via);
    EXPECT_EQ(effect.reply, GetParam().reply);
    EXPECT_EQ(effect.copies, GetParam().copies);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModuleFaults,
    testing::Values(FaultCase{"FailCheckStillAnswersASearch", ModuleFault::FailCheck, Via::Broadcast,
                              "127.0.0.9,ACCF23000009,Bench", 1},
                    FaultCase{"FailCheckIgnoresTheCheck", ModuleFault::FailCheck, Via::Unicast, "", 1},
                    FaultCase{"ReplyTwice", ModuleFault::ReplyTwice, Via::Broadcast, "127.0.0.9,ACCF23000009,Bench", 2},
                    FaultCase{"ReplyTwiceOnlyForSearches", ModuleFault::ReplyTwice, Via::Unicast,
                              "127.0.0.9,ACCF23000009,Bench", 1},
                    FaultCase{"ShortReply", ModuleFault::ShortReply, Via::Broadcast, "127.0.0.9,ACCF23000009", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
