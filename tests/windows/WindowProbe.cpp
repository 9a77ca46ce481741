// window-probe find|close TITLE MILLISECONDS: waits for a top-level window whose caption
// is TITLE; "find" prints where its inside is on the screen ("X Y WIDTH HEIGHT"), "close" asks it
// to close (WM_CLOSE) as a user closing it would. Exit code 0 when it was found, 2 when no
// such window appeared in time, 1 on bad arguments. Run under the same Wine server as the
// program it looks for.
#include "WideText.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

HWND waitForWindow(const std::wstring& title, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND window = ::FindWindowW(nullptr, title.c_str()))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string action = argc == 4 ? argv[1] : "";
    if (action != "find" && action != "close") {
        std::fprintf(stderr, "usage: window-probe find|close TITLE MILLISECONDS\n");
        return 1;
    }
    HWND window = waitForWindow(wideFromUtf8(argv[2]), std::chrono::milliseconds(std::stoul(argv[3])));
    if (!window) {
        std::fprintf(stderr, "no window \"%s\" appeared\n", argv[2]);
        return 2;
    }
    if (action == "close") {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    RECT client{};
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    return 0;
}
