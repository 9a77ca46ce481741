#pragma once
// The program's two windows as it runs them, and their orderly end: shared by the program
// and by the tool that makes the README's pictures.
#include "FormServices.h"

#include <chrono>
#include <functional>
#include <memory>

class TForm1;
class TfrmWiFiList;

// Keeps the event loop turning until done() holds or the limit passes, so that a worker
// waiting for the main thread can finish. False when the limit passed.
bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

class ProgramWindows {
public:
    explicit ProgramWindows(FormServices services);
    // Exiting while a worker still runs is undefined: lets every run and send end (all
    // their waits are bounded), serving their calls to this thread meanwhile.
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TfrmWiFiList> frmWiFiList;
};
