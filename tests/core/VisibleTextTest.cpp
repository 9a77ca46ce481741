#include "VisibleText.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleText, ShowsControlAndInvalidBytesAndKeepsLetters)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SIM-10", "SIM-10"},
        {"\x1b[2J\x1b[31mred", "\\x1B[2J\\x1B[31mred"},
        {std::string("cut\0here", 8), "cut\\x00here"},
        {"tab\tnew\r\n", "tab\\x09new\\x0D\\x0A"},
        {"Modu\xC5\x82 \xE2\x82\xAC", "Modu\xC5\x82 \xE2\x82\xAC"},       // UTF-8 letters stay
        {"bad\xff\xfe", "bad\\xFF\\xFE"},                                 // not UTF-8
        {"\xC0\xAF", "\\xC0\\xAF"},                                       // overlong '/'
        {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},                                // C1 control (CSI)
        {"cut \xE2\x82", "cut \\xE2\\x82"},                               // sequence cut short
        {"back\\slash\x7f", "back\\slash\\x7F"},
        {"\\\\.\\COM12", "\\\\.\\COM12"}, // a Windows device name as typed
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(visibleText(raw), shown) << shown;
}

} // namespace
