#include "MonitorPlacement.h"

#include <algorithm>

FormBounds keepFormOnMonitor(FormBounds form, const std::vector<TMonitor>& monitors)
{
    if (monitors.empty())
        return form;
    const int x = form.left + form.width / 2;
    const int y = form.top + form.height / 2;
    for (const auto& monitor : monitors) {
        const TRect& work = monitor.workareaRect;
        if (x >= work.left && x <= work.right && y >= work.top && y <= work.bottom)
            return form;
    }
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.primary; });
    const TRect& screen = (primary == monitors.end() ? monitors.front() : *primary).boundsRect;
    form.left = (screen.right - screen.left - form.width) / 2 + screen.left;
    form.top = (screen.bottom - screen.top - form.height) / 2 + screen.top;
    return form;
}
