// The desktop program: the main window, the hidden module list window, the event loop.
#include "MainWindow.h"
#include "ProgramWindows.h"
#include "QtMainThread.h"
#include "SystemDevices.h"
#include "WindowsTextEngine.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    chooseWindowsTextEngine();
    QApplication app(argc, argv);
    // The list window may stay open; closing the main window ends the program.
    app.setQuitOnLastWindowClosed(false);
    QtMainThread mainThread;
    const auto devices = makeSystemDeviceSource();

    ProgramWindows windows(MainWindowServices{mainThread, *devices, makeSystemDeviceMonitor(*devices),
                                              [] { return makeSystemAdapterSource(); },
                                              QCoreApplication::applicationFilePath().toStdString(),
                                              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)});
    // The event loop ends once the runs the window started have: they may still be waiting for it.
    QObject::connect(
        windows.mainWindow.get(), &MainWindow::closed, &app, [&] { windows.endWhenWorkersEnd([&app] { app.quit(); }); },
        Qt::QueuedConnection);
    windows.mainWindow->show();
    return app.exec();
}
