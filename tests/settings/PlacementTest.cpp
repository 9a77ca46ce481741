// Window position, size and maximized state: restored when shown, saved when destroyed.
#include "SettingsFixture.h"
#include "SettingsStore.h"

#include <nlohmann/json.hpp>

namespace {

struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Bounds& b)
    {
        return os << b.left << "," << b.top << " " << b.width << "x" << b.height;
    }
};

Bounds boundsOf(const FakeWindow& w) { return {w.formLeft, w.formTop, w.formWidth, w.formHeight}; }

void place(FakeWindow& w, Bounds b, TWindowState state = wsNormal)
{
    w.formLeft = b.left;
    w.formTop = b.top;
    w.formWidth = b.width;
    w.formHeight = b.height;
    w.state = state;
}

class Placement : public TempConfigHome {
protected:
    // The placement a fresh window of the designed size gets from what was saved.
    FakeWindow restoredWindow(const std::function<void(SettingsStore&)>& configure = {})
    {
        FakeWindow window;
        SettingsStore store(window, program);
        if (configure)
            configure(store);
        store.restorePos();
        return window;
    }

    void saveFrom(const FakeWindow& shown, const std::function<void(SettingsStore&)>& configure = {})
    {
        FakeWindow window;
        SettingsStore store(window, program);
        if (configure)
            configure(store);
        store.restorePos();
        window.formLeft = shown.formLeft;
        window.formTop = shown.formTop;
        window.formWidth = shown.formWidth;
        window.formHeight = shown.formHeight;
        window.state = shown.state;
        store.savePos();
    }
};

TEST_F(Placement, WithNothingStoredTheWindowIsCentredInItsDesignedSize)
{
    EXPECT_EQ(boundsOf(restoredWindow()), (Bounds{560, 240, 800, 600}));
}

TEST_F(Placement, ANormalWindowComesBackWhereItWas)
{
    FakeWindow shown;
    place(shown, {-1200, 35, 640, 481});
    saveFrom(shown);
    const FakeWindow window = restoredWindow();
    EXPECT_EQ(boundsOf(window), (Bounds{-1200, 35, 640, 481}));
    EXPECT_EQ(window.state, wsNormal);
}

TEST_F(Placement, AWindowClosedMaximizedComesBackMaximizedWithItsBoundsAlone)
{
    FakeWindow shown;
    place(shown, {0, 0, 1920, 1050}, wsMaximized);
    saveFrom(shown);
    const FakeWindow window = restoredWindow();
    EXPECT_EQ(window.state, wsMaximized);
    EXPECT_EQ(boundsOf(window), (Bounds{0, 0, 800, 600}));
}

TEST_F(Placement, OnlyThePositionComesBackWhenSoAsked)
{
    FakeWindow shown;
    place(shown, {10, 20, 640, 480});
    saveFrom(shown);
    EXPECT_EQ(boundsOf(restoredWindow([](SettingsStore& s) { s.setRestoreOnlyPosition(true); })),
              (Bounds{10, 20, 800, 600}));
}

TEST_F(Placement, OnceLoadedTheStoreRestoresAtShowAndSavesAtDestroy)
{
    FakeWindow window;
    {
        SettingsStore store(window, program);
        const Bounds unplaced = boundsOf(window);
        store.windowShown(); // before the settings are loaded: left alone
        EXPECT_EQ(boundsOf(window), unplaced);
        store.loaded();
        store.windowShown();
        EXPECT_EQ(boundsOf(window), (Bounds{560, 240, 800, 600}));
        place(window, {100, 50, 700, 500});
        store.windowDestroyed();
    }
    EXPECT_EQ(boundsOf(restoredWindow()), (Bounds{100, 50, 700, 500}));
}

TEST_F(Placement, AWindowNeverShownSavesNothing)
{
    FakeWindow window;
    SettingsStore store(window, program);
    store.loaded();
    store.windowDestroyed();
    store.savePos();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

} // namespace
