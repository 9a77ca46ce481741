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

// What a report's --since and a record's time say, read back to the moment.
TEST(IsoTime, ReadsDatesAndTimesWithAndWithoutTheirZone)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "ACST-9:30", 1);
    ::tzset();
    const auto moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709210096789));
    EXPECT_EQ(isoSeconds(isoLocalTime(moment)), 1709210096);
    const struct {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"2024-02-29T12:34:56Z", 1709210096},
        {"2024-02-29T12:34:56.789+00:00", 1709210096},
        {"2024-02-29T07:34:56-05:00", 1709210096},
        {"2024-02-29T22:04:56", 1709210096}, // the zone's own time
        {"2024-02-29T22:04", 1709210040},
        {"2024-03-01", 1709217000},          // the zone's midnight
        {"2024-02-30x", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-02-29T25:00", std::nullopt},
        {"2024-02-29T12:34:56+0100", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isoSeconds(c.text), c.seconds) << c.text;
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
