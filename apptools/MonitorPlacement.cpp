#include "MonitorPlacement.h"

#include <algorithm>

FormBounds KeepFormOnMonitor(FormBounds form, const std::vector<TMonitor>& monitors)
{
    if (monitors.empty())
        return form;
    const int x = form.Left + form.Width / 2;
    const int y = form.Top + form.Height / 2;
    for (const auto& monitor : monitors) {
        const TRect& work = monitor.WorkareaRect;
        if (x >= work.Left && x <= work.Right && y >= work.Top && y <= work.Bottom)
            return form;
    }
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
    const TRect& screen = (primary == monitors.end() ? monitors.front() : *primary).BoundsRect;
    form.Left = (screen.Right - screen.Left - form.Width) / 2 + screen.Left;
    form.Top = (screen.Bottom - screen.Top - form.Height) / 2 + screen.Top;
    return form;
}
