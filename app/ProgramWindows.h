#pragma once
// The program's two windows as it runs them, and their orderly end: shared by the program
// and by the tool that makes the README's pictures.
#include "MainWindowServices.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

class MainWindow;
class ModuleListWindow;

class ProgramWindows {
public:
    explicit ProgramWindows(MainWindowServices services);
    // The windows go once nothing they started runs: end them through endWhenWorkersEnd,
    // or wait for workersEnded, first.
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Every run and send the windows started has ended (all their waits are bounded).
    bool workersEnded() const;
    // Exiting while a worker still runs is undefined: hides the list and calls end once every
    // run and send has ended, serving their calls to this thread meanwhile (the event loop
    // keeps turning), or once 30 s have passed.
    void endWhenWorkersEnd(std::function<void()> end);

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ModuleListWindow> moduleList;

private:
    QTimer FEndPoll;
    QElapsedTimer FEndClock;
};
