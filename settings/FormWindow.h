#pragma once
#include <functional>
#include <string>

enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// A window as its placement logic sees it; the GUI implements it over its widget, tests over plain values.
class FormWindow {
public:
    virtual ~FormWindow() = default;

    // The window's object name ("Form1"), which names its placement key.
    virtual std::string Name() const = 0;
    // Position and size in the current state (for a maximized window: its maximized ones).
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int v) = 0;
    virtual void SetTop(int v) = 0;
    virtual void SetWidth(int v) = 0;
    virtual void SetHeight(int v) = 0;
    virtual TWindowState WindowState() const = 0;
    virtual void SetWindowState(TWindowState v) = 0;
    // Size of the primary screen, for centring.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;

    // The window's own events; a settings store chains itself in front of them.
    using TNotifyEvent = std::function<void(FormWindow* Sender)>;
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;
};
