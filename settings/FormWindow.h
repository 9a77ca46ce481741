#pragma once
#include <string>

enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// A window as its placement logic sees it; the GUI implements it over its widget, tests over plain values.
class FormWindow {
public:
    virtual ~FormWindow() = default;

    // The window's object name ("Form1"), which names its placement key.
    virtual std::string name() const = 0;
    // Position and size in the current state (for a maximized window: its maximized ones).
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int v) = 0;
    virtual void setTop(int v) = 0;
    virtual void setWidth(int v) = 0;
    virtual void setHeight(int v) = 0;
    virtual TWindowState windowState() const = 0;
    virtual void setWindowState(TWindowState v) = 0;
    // Size of the primary screen, for centring.
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
};
