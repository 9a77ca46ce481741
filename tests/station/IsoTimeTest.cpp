// Record times in ISO 8601 with the offset of the zone the TZ variable names.
#include "IsoTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

struct ZoneCase {
    const char* zone;
    const char* text;
};

// 2024-02-29 12:34:56.789 UTC in zones east and west of it, whole and half hours.
TEST(IsoTime, GivesTheLocalTimeAndItsOffset)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    const auto moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709210096789));
    const ZoneCase cases[] = {{"UTC0", "2024-02-29T12:34:56.789+00:00"},
                              {"ACST-9:30", "2024-02-29T22:04:56.789+09:30"},
                              {"EST5", "2024-02-29T07:34:56.789-05:00"},
                              {"NST3:30", "2024-02-29T09:04:56.789-03:30"}};
    for (const ZoneCase& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(isoLocalTime(moment), c.text) << c.zone;
    }
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
