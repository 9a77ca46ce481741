// The desktop program: the main window, the hidden module list window, the event loop.
#include "MainWindow.h"
#include "ProgramWindows.h"
#include "QtMainThread.h"
#include "SystemDevices.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
#ifdef _WIN32
    // DirectWrite draws the text: Qt 6.4's default GDI font engine draws none in an edit
    // box under Wine (labels it does), and DirectWrite is what newer Qt uses by default.
    // A platform the user or a test chose is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=directwrite");
#endif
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
