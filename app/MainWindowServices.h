#pragma once
#include "DeviceRecord.h"
#include "LocalAddresses.h"
#include "MainThread.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

// What the main window is built on: this machine's devices, network and folders when the
// program runs, stand-ins when a test drives the window. The window makes its own
// components of them (MainWindowComponents).
struct MainWindowServices {
    MainThread& mainThread;
    DeviceSource& devices;
    std::unique_ptr<DeviceMonitor> monitor;                   // null: no arrival notifications
    std::function<std::unique_ptr<AdapterSource>()> adapters; // the computer's network adapters
    std::string programPath;                                  // names the settings store
    QString downloadFolder;                                   // where a verified update package goes
};
