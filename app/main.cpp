// The desktop program: the main window, the hidden module list window, the event loop.
#include "LibUdev.h"
#include "QtMainThread.h"
#include "SelfFreeingThread.h"
#include "Unit1.h"
#include "frmWiFiListU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

namespace {

std::unique_ptr<DeviceMonitor> openMonitor()
{
    // Without udev's notifications the program still lists ports; it is only not told of new ones.
    try {
        return std::make_unique<LibUdevMonitor>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Keeps the event loop turning until done() holds or the limit passes, so that a worker
// waiting for the main thread can finish.
void ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) {
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The list window may stay open; closing the main window ends the program.
    app.setQuitOnLastWindowClosed(false);
    QtMainThread mainThread;
    LibUdevSource devices;
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();

    auto Form1 = std::make_unique<TForm1>(FormServices{
        mainThread, devices, openMonitor(), [] { return MakeSystemAdapterSource(); }, programPath,
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)});
    QObject::connect(Form1.get(), &TForm1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    auto frmWiFiList = std::make_unique<TfrmWiFiList>(programPath, *Form1);
    Form1->frmWiFiList = frmWiFiList.get();
    Form1->show();
    const int result = app.exec();

    // Exiting while a worker still runs is undefined: let every run and send end (all
    // their waits are bounded), serving their calls to this thread meanwhile.
    frmWiFiList->hide();
    ProcessEventsUntil([&] { return Form1->WorkersEnded() && SelfFreeingThread::waitAllEnded(std::chrono::milliseconds(0)); },
                       std::chrono::seconds(30));
    Form1->frmWiFiList = nullptr;
    frmWiFiList.reset();
    Form1.reset();
    return result;
}
