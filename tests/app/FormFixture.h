#pragma once
// The main window as the program builds it, on stand-in devices and adapters, with its
// settings file in a temporary $XDG_CONFIG_HOME (%APPDATA% on Windows).
#include "BalloonHint.h"
#include "BusyIndicator.h"
#include "DropDownComboBox.h"
#include "FakeAdapterSource.h"
#include "FakeDevices.h"
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "Picture.h"
#include "PipeMonitor.h"
#include "QtMainThread.h"
#include "QtPrinters.h"
#include "SelfFreeingThread.h"
#include "SettingsFile.h"
#include "StatusBarPanels.h"
#include "WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// A control of a window, found by its objectName as the user's tools would; null (and a
// failure) when the window has no such control of that kind.
template <class W = QWidget>
W* findControl(const QObject& window, const char* name)
{
    W* found = dynamic_cast<W*>(window.findChild<QObject*>(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class FormFixture : public ::testing::Test {
protected:
    static constexpr const char* ProgramPath = "/usr/bin/RoZevuvivuzuVEZ32";
    static constexpr const char* SettingsKey = "\\Software\\RoZevuvivuzuVEZ32";

    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
#ifdef Q_OS_WIN
        qputenv("APPDATA", QDir::toNativeSeparators(FConfig.path()).toLocal8Bit());
#else
        qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
#endif
        // No test reaches the maker's server: unless a test names a server of its own, the
        // check goes to a loopback port where nothing listens.
        store("update_url", closedLoopbackUrl().toStdString());
    }

    void TearDown() override { destroyForm(); }

    static QString closedLoopbackUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QString("http://127.0.0.1:%1/RoZevuvivuzuVEZ32_UPD.INF").arg(port);
    }

    MainWindow& createForm()
    {
        auto pipe = std::make_unique<PipeMonitor>();
        monitor = pipe.get();
        mainWindow = std::make_unique<MainWindow>(MainWindowServices{mainThread, devices, std::move(pipe),
                                                               [records = adapters] {
                                                                   auto source = std::make_unique<FakeAdapterSource>();
                                                                   source->records = records;
                                                                   return source;
                                                               },
                                                               ProgramPath, downloads.path()});
        return *mainWindow;
    }

    // Ends the window as the program does, letting the workers it started run out.
    void destroyForm()
    {
        // As the program does: its runs and sends end before the window goes.
        if (mainWindow) {
            EXPECT_TRUE(waitFor([this] { return mainWindow->workersEnded(); }));
        }
        mainWindow.reset();
        monitor = nullptr;
        EXPECT_TRUE(waitFor([] { return SelfFreeingThread::waitAllEnded(std::chrono::milliseconds(0)); }));
    }

    SettingsFile settings() const
    {
        return SettingsFile(std::filesystem::path(FConfig.path().toStdString()) / "RoZevuvivuzuVEZ32" / "settings.json");
    }
    void store(const std::string& name, const std::string& text) { settings().write(SettingsKey, name, text); }
    void storeInteger(const std::string& name, int32_t value) { store(name, std::to_string(value)); }
    void storeBoolean(const std::string& name, bool value) { settings().write(SettingsKey, name, int32_t{value ? 1 : 0}); }
    std::optional<StoredValue> stored(const std::string& name, const std::string& key = SettingsKey) const
    {
        return settings().read(key, name);
    }

    // A control of the main window.
    template <class W = QWidget>
    W* control(const char* name) const
    {
        return findControl<W>(*mainWindow, name);
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }

    QStringList logLines() const { return control<QPlainTextEdit>("Memo1")->toPlainText().split('\n'); }

    QTemporaryDir FConfig;
    QTemporaryDir downloads;
    QtMainThread mainThread;
    FakeDevices::Source devices;
    std::vector<AdapterRecord> adapters;
    PipeMonitor* monitor = nullptr; // owned by the window
    std::unique_ptr<MainWindow> mainWindow;
};
