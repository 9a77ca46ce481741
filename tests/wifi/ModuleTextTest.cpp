#include "ModuleLinkCheck.h"
#include "ModuleSearch.h"
#include "ModuleText.h"
#include "SplitText.h"
#include "TrimText.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitText, KeepsEmptyPiecesAndTheLastOne)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {""}},
        {"a", {"a"}},
        {"a,b,c", {"a", "b", "c"}},
        {",a,,", {"", "a", "", ""}},
    };
    std::vector<std::string> pieces{"left over"};
    for (const auto& [text, expected] : cases) {
        SplitText(text, ",", pieces);
        EXPECT_EQ(pieces, expected) << text;
    }
    SplitText("one\r\ntwo\r\n", "\r\n", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"one", "two", ""}));
}

TEST(ModuleText, RemoveWhiteSpaceCleansEveryKindWherever)
{
    EXPECT_EQ(RemoveWhiteSpace("+ok\r\n\r\n"), "+ok");
    EXPECT_EQ(RemoveWhiteSpace(" +o k\t\v\f"), "+ok");
    EXPECT_EQ(RemoveWhiteSpace("+ok=\xC2\xA0QSMOD\xE2\x80\xA8\xE3\x80\x80"), "+ok=QSMOD");
    EXPECT_EQ(RemoveWhiteSpace("caf\xC3\xA9"), "caf\xC3\xA9"); // other characters stay whole
    EXPECT_EQ(TrimText("  8899,UDP,Server,115200, \r\n"), "8899,UDP,Server,115200,");
}

TEST(ModuleLines, SortAsTextIgnoringCaseWithEqualLinesKept)
{
    std::vector<std::string> lines = {"127.0.0.9,b", "127.0.0.10,a", "Abc", "abd", "127.0.0.9,b"};
    SortModuleLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"127.0.0.10,a", "127.0.0.9,b", "127.0.0.9,b", "Abc", "abd"}));
}

} // namespace

TEST(LinkCheck, AnAtModulesAnswerMustNameItsAddressWhole)
{
    EXPECT_TRUE(ReplyNamesModule("10.0.0.1,ACCF23000001,MOD", "10.0.0.1"));
    EXPECT_TRUE(ReplyNamesModule(" 10.0.0.1 ,ACCF23000001,MOD\r\n", "10.0.0.1"));
    EXPECT_FALSE(ReplyNamesModule("10.0.0.12,ACCF2300000C,MOD", "10.0.0.1"));
    EXPECT_FALSE(ReplyNamesModule("10.0.0.2,ACCF23000002,10.0.0.1", "10.0.0.1"));
    EXPECT_FALSE(ReplyNamesModule("10.0.0.1", ""));
}
