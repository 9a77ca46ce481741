#include "ProgressBar.h"

#include <algorithm>
#include <string>

void ProgressBar::show(int64_t percent, DayCount elapsed)
{
    constexpr int width = 40;
    const int64_t clamped = std::clamp<int64_t>(percent, 0, 100);
    const int filled = static_cast<int>(clamped * width / 100);
    const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.');
    std::fprintf(FOut, "\r[%s] %3lld%%  %s", bar.c_str(), static_cast<long long>(clamped),
                 formatHhNnSsZzz(elapsed).c_str());
    std::fflush(FOut);
    FShown = true;
}

void ProgressBar::finish()
{
    if (!FShown)
        return;
    std::fputc('\n', FOut);
    std::fflush(FOut);
    FShown = false;
}
