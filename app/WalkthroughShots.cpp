// Makes the README's pictures: the program's own windows, driven through the walk-through
// a new user follows (first start, a serial upload, a module search, link and upload), against the
// simulated target and two simulated modules on loopback. Renders off screen.
//
//   walkthrough-shots SIM FIRMWARE.hex OUTPUT_FOLDER
#include "DropDownComboBox.h"
#include "LibUdev.h"
#include "MainWindow.h"
#include "ModuleListWindow.h"
#include "ProgramSettings.h"
#include "ProgramWindows.h"
#include "QtMainThread.h"
#include "SettingsFile.h"
#include "StatusBarPanels.h"
#include "WaitForEvents.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

const char* const ProgramName = "RoZevuvivuzuVEZ32";
const char* const SettingsKey = "\\Software\\RoZevuvivuzuVEZ32";

void waitUntil(const char* what, const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
{
    if (!processEventsUntil(done, limit))
        throw std::runtime_error(std::string("gave up waiting for ") + what);
}

// A simulator process, ended with the tool.
class Simulator {
public:
    Simulator(const QString& program, const QStringList& arguments)
    {
        FProcess.setProgram(program);
        FProcess.setArguments(arguments);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
        if (!FProcess.waitForStarted())
            throw std::runtime_error("cannot start " + program.toStdString());
    }
    ~Simulator()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
    }
    // The first line the simulator prints: where it serves.
    QString firstLine()
    {
        waitUntil("the simulator", [&] {
            FProcess.waitForReadyRead(10);
            return FProcess.canReadLine() || FProcess.state() == QProcess::NotRunning;
        });
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }

private:
    QProcess FProcess;
};

// A loopback address where nothing listens: the update check fails at once, nothing leaves
// the machine.
QString closedLoopbackUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QString("http://127.0.0.1:%1/RoZevuvivuzuVEZ32_UPD.INF").arg(probe.serverPort());
}

// A control of a window, found by its objectName as a user's tools would.
template <class W = QWidget>
W* control(const QObject& window, const char* name)
{
    auto* found = dynamic_cast<W*>(window.findChild<QObject*>(name));
    if (!found)
        throw std::runtime_error(std::string("the window has no control ") + name);
    return found;
}

void save(QWidget& window, const QString& file)
{
    window.repaint();
    if (!window.grab().save(file))
        throw std::runtime_error("cannot write " + file.toStdString());
    std::printf("Wrote %s\n", file.toLocal8Bit().constData());
}

// Chooses the file in the window's own file dialog, under the HEX filter, as a user does.
void chooseFirmware(MainWindow& form, const QString& path)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialog->selectNameFilter(dialog->nameFilters().value(0));
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    control<QPushButton>(form, "AdvGlowButton1")->click();
    if (form.firmwarePath != path.toStdString())
        throw std::runtime_error("the file dialog did not take " + path.toStdString());
}

int shoot(const QString& sim, const QString& firmware, const QString& out)
{
    if (!QDir().mkpath(out))
        throw std::runtime_error("cannot make " + out.toStdString());
    QTemporaryDir config;
    if (!config.isValid())
        throw std::runtime_error("no temporary folder");
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    SettingsFile settings(std::filesystem::path(config.path().toStdString()) / ProgramName / "settings.json");
    // A new user whose module searches stay on this machine.
    settings.write(SettingsKey, ProgramSettings::UpdateUrl.name, closedLoopbackUrl().toStdString());
    settings.write(SettingsKey, ProgramSettings::Broadcast.name, std::string("127.255.255.255"));

    Simulator target(sim, {"serial"});
    const QString pty = target.firstLine().section(' ', 1);
    Simulator atModule(sim, {"wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
    Simulator espModule(sim, {"wifi", "--ip", "127.0.0.3", "--data-port", "8899", "--kind", "esp"});
    if (pty.isEmpty() || !atModule.firstLine().startsWith("MODULE") || !espModule.firstLine().startsWith("MODULE"))
        throw std::runtime_error("the simulator did not start");

    QtMainThread mainThread;
    LibUdevSource devices;
    ProgramWindows windows(MainWindowServices{mainThread, devices, nullptr, [] { return makeSystemAdapterSource(); },
                                              std::string("/usr/bin/") + ProgramName, config.path()});
    MainWindow& form = *windows.mainWindow;
    ModuleListWindow& list = *windows.moduleList;
    auto* statusBar = control<StatusBarPanels>(form, "StatusBar1");
    auto* log = control<QPlainTextEdit>(form, "Memo1");
    auto* erasePanel = control(form, "pnlEraseFlash");
    auto* mainPages = control<QTabWidget>(form, "PageControl0");
    auto* uploadButton = control<QPushButton>(form, "btnUpload");
    auto* moduleGroup = control<QGroupBox>(form, "GroupBox1");
    auto* table = control<QTreeWidget>(list, "ListView1");
    form.show();
    waitUntil("the update check", [&] { return statusBar->panelText(1).contains("web check error"); });
    save(form, out + "/main-window.png");

    // RS232: the simulator's port, the sample file, UPLOAD.
    control<QComboBox>(form, "cbComPort")->setEditText(pty);
    chooseFirmware(form, firmware);
    uploadButton->click();
    waitUntil(
        "the upload", [&] { return !form.commandRun; }, 60s);
    if (!log->toPlainText().contains("[ VERIFY OK"))
        throw std::runtime_error("the upload failed:\n" + log->toPlainText().toStdString());
    waitUntil(
        "the erase panel to hide", [&] { return !erasePanel->isVisibleTo(&form); }, 10s);
    save(form, out + "/upload.png");
    mainPages->setCurrentIndex(1);
    save(form, out + "/upload-log.png");
    mainPages->setCurrentIndex(0);

    // WIFI: search from the loopback address, double-click the ESP module.
    control<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    control<QComboBox>(form, "ComboBox6")->setEditText("127.0.0.1");
    control<QPushButton>(form, "AdvGlowButton3")->click();
    waitUntil("the module search", [&] { return statusBar->panelText(0) == "WiFi found: 2"; });
    waitUntil("the search's end", [&] { return form.bridge().canClose(); });
    const auto found = table->findItems("127.0.0.3", Qt::MatchExactly, 1);
    if (found.isEmpty())
        throw std::runtime_error("the module list lacks 127.0.0.3");
    table->setCurrentItem(found.first());
    emit table->itemDoubleClicked(found.first(), 1);
    waitUntil("the module's link", [&] {
        return moduleGroup->title() == " Connected " && form.bridge().remoteIp() == "127.0.0.3" &&
               ModuleListWindow::rowPicture(table, table->indexOfTopLevelItem(found.first())) ==
                   ModuleListWindow::Connected;
    });
    save(list, out + "/module-list.png");

    // The same file again, through the module.
    uploadButton->click();
    waitUntil(
        "the upload over Wi-Fi", [&] { return !form.commandRun; }, 60s);
    if (log->toPlainText().count("[ VERIFY OK") != 2)
        throw std::runtime_error("the upload over Wi-Fi failed:\n" + log->toPlainText().toStdString());
    waitUntil(
        "the erase panel to hide", [&] { return !erasePanel->isVisibleTo(&form); }, 10s);
    save(form, out + "/wifi-link.png");

    control<QPushButton>(form, "btnWiFiStart")->click();
    waitUntil("the link to end", [&] { return moduleGroup->title() == " Disconnected "; });
    form.close();
    // The windows go once what they started has ended, as when the program ends.
    processEventsUntil([&] { return windows.workersEnded(); }, 30s);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The same pictures on every machine, with or without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: walkthrough-shots SIM FIRMWARE.hex OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        return shoot(argv[1], QFileInfo(argv[2]).absoluteFilePath(), argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "walkthrough-shots: %s\n", e.what());
        return 1;
    }
}
