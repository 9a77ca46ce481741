// Keeping a window on a monitor when its placement is restored.
#include "MonitorPlacement.h"

#include <gtest/gtest.h>

namespace {

const TMonitor primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
// A second monitor to the left of the primary, its taskbar at the top.
const TMonitor left{{-1280, 0, 0, 1024}, {-1280, 40, 0, 1024}, false};

struct MonitorCase {
    const char* name;
    FormBounds form;
    std::vector<TMonitor> monitors;
    FormBounds placed;
    friend void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }
};

class KeepOnMonitor : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(KeepOnMonitor, MovesOnlyAWindowWhoseCentreIsOnNoWorkArea)
{
    const FormBounds placed = keepFormOnMonitor(GetParam().form, GetParam().monitors);
    EXPECT_EQ(placed.left, GetParam().placed.left);
    EXPECT_EQ(placed.top, GetParam().placed.top);
    EXPECT_EQ(placed.width, GetParam().form.width);
    EXPECT_EQ(placed.height, GetParam().form.height);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, KeepOnMonitor,
    ::testing::Values(
        MonitorCase{"OnPrimary", {100, 100, 800, 600}, {primary, left}, {100, 100, 800, 600}},
        MonitorCase{"CentreOnTheRightEdge", {1520, 100, 800, 600}, {primary}, {1520, 100, 800, 600}},
        MonitorCase{"OnTheSecondMonitor", {-1000, 300, 800, 600}, {primary, left}, {-1000, 300, 800, 600}},
        // Centre (-880, 5) lies on the second monitor's screen but above its work area.
        MonitorCase{"OnATaskbar", {-1280, -295, 800, 600}, {left, primary}, {560, 240, 800, 600}},
        MonitorCase{"MonitorGone", {3000, 200, 800, 600}, {left, primary}, {560, 240, 800, 600}},
        // (1920 - 1921) / 2 truncates toward zero.
        MonitorCase{"WiderThanTheScreen", {-5000, 0, 1921, 601}, {primary}, {0, 239, 1921, 601}},
        MonitorCase{"NoneMarkedPrimary", {3000, 200, 800, 600}, {left}, {-1040, 212, 800, 600}},
        MonitorCase{"NoMonitorKnown", {3000, 200, 800, 600}, {}, {3000, 200, 800, 600}}));

} // namespace
