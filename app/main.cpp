// The desktop program: the main window, the hidden module list window, the event loop.
#include "LibUdev.h"
#include "MainWindow.h"
#include "ProgramWindows.h"
#include "QtMainThread.h"

#include <QApplication>
#include <QStandardPaths>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The list window may stay open; closing the main window ends the program.
    app.setQuitOnLastWindowClosed(false);
    QtMainThread mainThread;
    LibUdevSource devices;

    ProgramWindows windows(MainWindowServices{mainThread, devices, openMonitor(),
                                              [] { return MakeSystemAdapterSource(); },
                                              QCoreApplication::applicationFilePath().toStdString(),
                                              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)});
    // The event loop ends once the runs the window started have: they may still be waiting for it.
    QObject::connect(
        windows.mainWindow.get(), &MainWindow::Closed, &app, [&] { windows.endWhenWorkersEnd([&app] { app.quit(); }); },
        Qt::QueuedConnection);
    windows.mainWindow->show();
    return app.exec();
}
