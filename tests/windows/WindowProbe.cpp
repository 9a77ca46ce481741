// window-probe TITLE MILLISECONDS: waits for a top-level window whose caption is TITLE,
// then asks it to close (WM_CLOSE), as a user closing it would. Exit code 0 when it was
// found and asked, 2 when no such window appeared in time, 1 on bad arguments. Run
// under the same Wine server as the program it looks for.
#include "WideText.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window-probe TITLE MILLISECONDS\n");
        return 1;
    }
    const std::wstring title = wideFromUtf8(argv[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoul(argv[2]));
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND window = ::FindWindowW(nullptr, title.c_str())) {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::fprintf(stderr, "no window \"%s\" appeared\n", argv[1]);
    return 2;
}
