#pragma once
#include <vector>

// A rectangle by its edges; right and bottom are one past the last pixel, as screens report them.
struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct TMonitor {
    TRect boundsRect; // the whole screen
    TRect workareaRect; // without panels and docks
    bool primary = false;
};

// A window's position and size.
struct FormBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where a window goes so that it can be seen: where it is when its centre lies on some
// monitor's work area (edges included), else centred on the primary monitor (the first one
// when none is marked primary). With no monitor known the window stays.
FormBounds keepFormOnMonitor(FormBounds form, const std::vector<TMonitor>& monitors);
