#include "CodePage.h"
#include "UdpText.h"

#include <gtest/gtest.h>

namespace {

TEST(UdpText, LineEndNames)
{
    struct Case {
        std::string setting, tx, rx;
    };
    const std::vector<Case> cases = {
        {"", "", ""},           {"CRLF", "\r\n", "\r\n"}, {"crlf", "\r\n", "\r\n"}, {"CrLf", "\r\n", "\r\n"},
        {"CR", "\r", "\r"},     {"cr", "\r", "\r"},       {"LF", "LF", "\n"},       {"lf", "lf", "\n"},
        {"#", "#", "#"},        {"end", "end", "end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(txLineEnd(c.setting), c.tx) << c.setting;
        EXPECT_EQ(rxLineEnd(c.setting), c.rx) << c.setting;
    }
}

TEST(UdpText, HexTextCountsEveryByte)
{
    EXPECT_EQ(packetHexText("AB\n"), "HEX(3) 41420A\r\n");
    EXPECT_EQ(packetHexText(std::string("\x00\xff", 2)), "HEX(2) 00FF\r\n");
    EXPECT_EQ(packetHexText(""), "HEX(0) \r\n");
}

TEST(CodePage, PolishTextBothWays)
{
    const std::string win1250 = "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1 \x80 \x8a\x8c\x8f";
    const std::string utf8 = "Zażółć gęślą jaźń € ŠŚŹ";
    EXPECT_EQ(convertWin1250ToUtf8(win1250), utf8);
    EXPECT_EQ(convertUtf8ToWin1250(utf8), win1250);
}

TEST(CodePage, EveryDefinedByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98) // not characters in Windows-1250
            all += static_cast<char>(b);
    const std::string utf8 = convertWin1250ToUtf8(all);
    EXPECT_GT(utf8.size(), all.size());
    EXPECT_EQ(convertUtf8ToWin1250(utf8), all);
}

TEST(CodePage, WhatTheOtherSideCannotHoldBecomesAQuestionMark)
{
    EXPECT_EQ(convertUtf8ToWin1250("a\xe4\xb8\xad" "b"), "a?b");   // a CJK character
    EXPECT_EQ(convertUtf8ToWin1250("a\xc3(b"), "a?(b");            // a broken sequence
    EXPECT_EQ(convertUtf8ToWin1250("ab\xc5"), "ab?");              // cut short at the end
    EXPECT_EQ(convertUtf8ToWin1250(""), "");
    EXPECT_EQ(convertWin1250ToUtf8(std::string(3000, '\xb3')), [] {
        std::string s;
        for (int i = 0; i < 3000; ++i)
            s += "ł";
        return s;
    }());
}

} // namespace
