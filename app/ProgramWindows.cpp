#include "ProgramWindows.h"

#include "MainWindow.h"
#include "ModuleListWindow.h"
#include "SelfFreeingThread.h"
#include "WaitForEvents.h"

ProgramWindows::ProgramWindows(MainWindowServices services)
{
    const std::string programPath = services.ProgramPath;
    mainWindow = std::make_unique<MainWindow>(std::move(services));
    moduleList = std::make_unique<ModuleListWindow>(programPath, *mainWindow);
    mainWindow->setModuleList(moduleList.get());
}

ProgramWindows::~ProgramWindows()
{
    moduleList->hide();
    ProcessEventsUntil(
        [&] { return mainWindow->workersEnded() && SelfFreeingThread::waitAllEnded(std::chrono::milliseconds(0)); },
        std::chrono::seconds(30));
    mainWindow->setModuleList(nullptr);
    moduleList.reset();
    mainWindow.reset();
}
