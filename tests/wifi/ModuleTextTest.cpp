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
        splitText(text, ",", pieces);
        EXPECT_EQ(pieces, expected) << text;
    }
    splitText("one\r\ntwo\r\n", "\r\n", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"one", "two", ""}));
}

TEST(ModuleText, RemoveWhiteSpaceCleansEveryKindWherever)
{
    EXPECT_EQ(removeWhiteSpace("+ok\r\n\r\n"), "+ok");
    EXPECT_EQ(removeWhiteSpace(" +o k\t\v\f"), "+ok");
    EXPECT_EQ(removeWhiteSpace("+ok=\xC2\xA0QSMOD\xE2\x80\xA8\xE3\x80\x80"), "+ok=QSMOD");
    EXPECT_EQ(removeWhiteSpace("caf\xC3\xA9"), "caf\xC3\xA9"); // other characters stay whole
    EXPECT_EQ(trimText("  8899,UDP,Server,115200, \r\n"), "8899,UDP,Server,115200,");
}

TEST(ModuleLines, SortAsTextIgnoringCaseWithEqualLinesKept)
{
    std::vector<std::string> lines = {"127.0.0.9,b", "127.0.0.10,a", "Abc", "abd", "127.0.0.9,b"};
    sortModuleLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"127.0.0.10,a", "127.0.0.9,b", "127.0.0.9,b", "Abc", "abd"}));
}

} // namespace

TEST(LinkCheck, AnAtModulesAnswerMustNameItsAddressWhole)
{
    EXPECT_TRUE(replyNamesModule("10.0.0.1,ACCF23000001,MOD", "10.0.0.1"));
    EXPECT_TRUE(replyNamesModule(" 10.0.0.1 ,ACCF23000001,MOD\r\n", "10.0.0.1"));
    EXPECT_FALSE(replyNamesModule("10.0.0.12,ACCF2300000C,MOD", "10.0.0.1"));
    EXPECT_FALSE(replyNamesModule("10.0.0.2,ACCF23000002,10.0.0.1", "10.0.0.1"));
    EXPECT_FALSE(replyNamesModule("10.0.0.1", ""));
}
