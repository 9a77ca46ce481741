// The program's version as the window shows it.
#include "VersionText.h"

#include <gtest/gtest.h>

namespace {
struct VersionCase {
    std::string version;
    std::string text;
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, ShowsTheThirdNumberNot)
{
    EXPECT_EQ(versionText(GetParam().version), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionText,
                         ::testing::Values(VersionCase{"1.0.0.10", "ver: 1.0.10"}, VersionCase{"2.3.4.5", "ver: 2.3.5"},
                                           VersionCase{"1.2", "ver: 1.2.0"}, VersionCase{"", ""},
                                           VersionCase{"1.0.0.10.1", ""}, VersionCase{"1.x.0.1", ""},
                                           VersionCase{"1..0.1", ""}));

TEST(GetVersionText, IsTheProjectVersion)
{
    EXPECT_EQ(getVersionText(), EXPECTED_VERSION_TEXT);
}

} // namespace
