#pragma once
#include "MainThread.h"

// Carries workers' events to the GUI thread through Qt's event loop. Make it after the
// QApplication and keep it until the last worker has ended.
class QtMainThread : public MainThread {
public:
    void post(std::function<void()> fn) override;
    // An exception thrown by fn is rethrown in the invoking thread, as the event loop of the
    // command line does.
    void invoke(std::function<void()> fn) override;
};
