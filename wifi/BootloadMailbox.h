#pragma once
#include "MainThread.h"
#include "WifiTypes.h"

#include <functional>
#include <memory>

// The way workers reach the bridge controller: messages posted to the main thread
// and handled there in posting order. The controller detaches itself when it is
// destroyed, so a worker that ends later changes nothing.
class BootloadMailbox : public std::enable_shared_from_this<BootloadMailbox> {
public:
    using Handler = std::function<void(const BootloadMessage&)>;

    BootloadMailbox(MainThread& mainThread, Handler handler) : FMain(mainThread), FHandler(std::move(handler)) {}

    // Any thread.
    void post(BootloadMessage message)
    {
        FMain.post([self = shared_from_this(), message = std::move(message)] {
            if (self->FHandler)
                self->FHandler(message);
        });
    }
    // Main thread only.
    void detach() { FHandler = nullptr; }

private:
    MainThread& FMain;
    Handler FHandler;
};
