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

Bounds boundsOf(const FakeWindow& w) { return {w.left, w.top, w.width, w.height}; }

void place(FakeWindow& w, Bounds b, TWindowState state = wsNormal)
{
    w.left = b.left;
    w.top = b.top;
    w.width = b.width;
    w.height = b.height;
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
        store.RestorePos();
        return window;
    }

    void saveFrom(const FakeWindow& shown, const std::function<void(SettingsStore&)>& configure = {})
    {
        FakeWindow window;
        SettingsStore store(window, program);
        if (configure)
            configure(store);
        store.RestorePos();
        window.left = shown.left;
        window.top = shown.top;
        window.width = shown.width;
        window.height = shown.height;
        window.state = shown.state;
        store.SavePos();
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
    EXPECT_EQ(boundsOf(restoredWindow([](SettingsStore& s) { s.SetRestoreOnlyPosition(true); })),
              (Bounds{10, 20, 800, 600}));
}

TEST_F(Placement, TheStoreRestoresBeforeTheWindowsOwnShowHandlerAndSavesAtDestroy)
{
    FakeWindow window;
    std::vector<Bounds> seenByShow;
    int destroyed = 0;
    window.OnShow = [&](FormWindow*) { seenByShow.push_back(boundsOf(window)); };
    window.OnDestroy = [&](FormWindow*) { ++destroyed; };
    {
        SettingsStore store(window, program);
        store.Loaded();
        window.OnShow(&window);
        EXPECT_EQ(seenByShow, std::vector<Bounds>{(Bounds{560, 240, 800, 600})});
        place(window, {100, 50, 700, 500});
        window.OnDestroy(&window);
        EXPECT_EQ(destroyed, 1);
    }
    // The window's own handlers are back once the store is gone.
    window.OnShow(&window);
    EXPECT_EQ(seenByShow.size(), 2u);
    EXPECT_EQ(boundsOf(restoredWindow()), (Bounds{100, 50, 700, 500}));
}

TEST_F(Placement, AWindowNeverShownSavesNothing)
{
    FakeWindow window;
    SettingsStore store(window, program);
    store.Loaded();
    window.OnDestroy(&window);
    store.SavePos();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(Placement, ACustomIniNameGivesTheWindowAKeyOfItsOwn)
{
    FakeWindow window;
    SettingsStore store(window, program);
    EXPECT_EQ(store.AppRegKey(), "\\Software\\RoZevuvivuzuVEZ32\\Form1");
    store.SetIniFileName("cfg.ini");
    EXPECT_EQ(store.TypeIniName(), asCustom);
    EXPECT_EQ(store.AppRegKey(), "\\Software\\RoZevuvivuzuVEZ32\\Form1_cfg.ini");
    store.RestorePos();
    store.SavePos();
    const auto stored = nlohmann::json::parse(readFile(settingsFile()));
    EXPECT_EQ(stored["Software\\RoZevuvivuzuVEZ32\\Form1_cfg.ini"]["Left"], "560");
    EXPECT_EQ(stored["Software\\RoZevuvivuzuVEZ32\\Form1_cfg.ini"]["maximized"], "0");

    store.SetTypeIniName(asAppIniName);
    EXPECT_EQ(store.IniFileName(), SettingsStore::AutomaticIniName);
    EXPECT_EQ(store.AppRegKey(), "\\Software\\RoZevuvivuzuVEZ32\\Form1");
}

TEST_F(Placement, TheIniFileKeepsPositionAndSizeBesideOtherSections)
{
    const auto useIni = [](SettingsStore& s) {
        s.SetUseRegistry(false);
        s.SetIniFileName("cfg.ini");
    };
    const auto ini = configFolder() / "cfg.ini";
    writeFile(ini, "; kept\n[Other]\nTop=1\n");
    FakeWindow shown;
    place(shown, {15, 25, 700, 500}, wsMaximized);
    saveFrom(shown, useIni);
    EXPECT_EQ(readFile(ini), "; kept\n[Other]\nTop=1\n[Form1]\nTop=25\nLeft=15\nWidth=700\nHeight=500\n");

    // The INI file keeps no window state.
    const FakeWindow window = restoredWindow(useIni);
    EXPECT_EQ(boundsOf(window), (Bounds{15, 25, 700, 500}));
    EXPECT_EQ(window.state, wsNormal);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

} // namespace
