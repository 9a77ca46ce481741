#pragma once
#include <vector>

// A rectangle by its edges; right and bottom are one past the last pixel, as screens report them.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct TMonitor {
    TRect BoundsRect; // the whole screen
    TRect WorkareaRect; // without panels and docks
    bool Primary = false;
};

// A window's position and size.
struct FormBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Where a window goes so that it can be seen: where it is when its centre lies on some
// monitor's work area (edges included), else centred on the primary monitor (the first one
// when none is marked primary). With no monitor known the window stays.
FormBounds KeepFormOnMonitor(FormBounds form, const std::vector<TMonitor>& monitors);
