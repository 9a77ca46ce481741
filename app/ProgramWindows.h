#pragma once
// The program's two windows as it runs them, and their orderly end: shared by the program
// and by the tool that makes the README's pictures.
#include "MainWindowServices.h"

#include <memory>

class MainWindow;
class ModuleListWindow;

class ProgramWindows {
public:
    explicit ProgramWindows(MainWindowServices services);
    // Exiting while a worker still runs is undefined: lets every run and send end (all
    // their waits are bounded), serving their calls to this thread meanwhile.
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ModuleListWindow> moduleList;
};
