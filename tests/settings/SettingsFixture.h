#pragma once
#include "FormWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// A window with plain values, on a 1920x1080 primary screen.
class FakeWindow : public FormWindow {
public:
    std::string name() const override { return formName; }
    int left() const override { return formLeft; }
    int top() const override { return formTop; }
    int width() const override { return formWidth; }
    int height() const override { return formHeight; }
    void setLeft(int v) override { formLeft = v; }
    void setTop(int v) override { formTop = v; }
    void setWidth(int v) override { formWidth = v; }
    void setHeight(int v) override { formHeight = v; }
    TWindowState windowState() const override { return state; }
    void setWindowState(TWindowState v) override { state = v; }
    int screenWidth() const override { return 1920; }
    int screenHeight() const override { return 1080; }

    std::string formName = "Form1";
    int formLeft = 0;
    int formTop = 0;
    int formWidth = 800;
    int formHeight = 600;
    TWindowState state = wsNormal;
};

// Each test gets its own empty $XDG_CONFIG_HOME.
class TempConfigHome : public ::testing::Test {
protected:
    static constexpr const char* program = "/usr/bin/RoZevuvivuzuVEZ32";

    void SetUp() override
    {
        char folder[] = "/tmp/settings-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home = folder;
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            savedHome = old;
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }

    void TearDown() override
    {
        std::filesystem::remove_all(home);
        if (savedHome)
            ::setenv("XDG_CONFIG_HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    std::filesystem::path configFolder() const { return home / "RoZevuvivuzuVEZ32"; }
    std::filesystem::path settingsFile() const { return configFolder() / "settings.json"; }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path home;
    std::optional<std::string> savedHome;
};
