#include "ProgramWindows.h"

#include "MainWindow.h"
#include "ModuleListWindow.h"
#include "SelfFreeingThread.h"

namespace {
// Long enough for any run to notice its stop request; its waits are bounded well below this.
constexpr int WorkersEndWithinMs = 30000;
constexpr int WorkersPollMs = 10;
} // namespace

ProgramWindows::ProgramWindows(MainWindowServices services)
{
    const std::string programPath = services.programPath;
    mainWindow = std::make_unique<MainWindow>(std::move(services));
    moduleList = std::make_unique<ModuleListWindow>(programPath, *mainWindow);
    mainWindow->setModuleList(moduleList.get());
}

ProgramWindows::~ProgramWindows()
{
    moduleList->hide();
    mainWindow->setModuleList(nullptr);
    moduleList.reset();
    mainWindow.reset();
}

bool ProgramWindows::workersEnded() const
{
    return mainWindow->workersEnded() && SelfFreeingThread::waitAllEnded(std::chrono::milliseconds(0));
}

void ProgramWindows::endWhenWorkersEnd(std::function<void()> end)
{
    if (FEndPoll.isActive())
        return;
    moduleList->hide();
    FEndClock.start();
    QObject::connect(&FEndPoll, &QTimer::timeout, [this, end = std::move(end)] {
        if (!workersEnded() && FEndClock.elapsed() < WorkersEndWithinMs)
            return;
        FEndPoll.stop();
        end();
    });
    FEndPoll.start(WorkersPollMs);
}
