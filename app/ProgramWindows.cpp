#include "ProgramWindows.h"

#include "SelfFreeingThread.h"
#include "Unit1.h"
#include "frmWiFiListU.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= limit.count())
            return false;
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

ProgramWindows::ProgramWindows(FormServices services)
{
    const std::string programPath = services.ProgramPath;
    Form1 = std::make_unique<TForm1>(std::move(services));
    frmWiFiList = std::make_unique<TfrmWiFiList>(programPath, *Form1);
    Form1->frmWiFiList = frmWiFiList.get();
}

ProgramWindows::~ProgramWindows()
{
    frmWiFiList->hide();
    ProcessEventsUntil([&] { return Form1->WorkersEnded() && SelfFreeingThread::waitAllEnded(std::chrono::milliseconds(0)); },
                       std::chrono::seconds(30));
    Form1->frmWiFiList = nullptr;
    frmWiFiList.reset();
    Form1.reset();
}
