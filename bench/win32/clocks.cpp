// clocks: the clocks Pendlik.exe judges a press on, as this system keeps them. Run by
// bench/clocks under Wine; prints tab-separated lines on standard output:
//
//   frequency<TAB>counts per second of the performance counter
//   counter<TAB>smallest step between two reads, ns<TAB>reads
//   tick<TAB>step, ms<TAB>how many of the tick count's changes were that step
//   lag<TAB>least<TAB>most: the performance counter less the tick count at each change of the
//       tick count, ms (how far the tick count runs behind the counter, and how unevenly)
//   ready
//   key<TAB>counter at handling, µs<TAB>GetMessageTime<TAB>tick count at handling<TAB>the key
//       put on the counter's milliseconds as the game puts it (KeyStampClock)
//
// The key lines come while its window "clocks probe" (top left of the screen) has the keyboard
// focus, one per WM_KEYDOWN; Esc ends it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>

#include "core/game.h"

namespace {

std::int64_t frequency = 1;

std::int64_t counter() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

std::int64_t counterUs(std::int64_t c) {
    return c / frequency * 1'000'000 + c % frequency * 1'000'000 / frequency;
}

void measureClocks() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart > 0 ? f.QuadPart : 1;
    std::printf("frequency\t%lld\n", static_cast<long long>(frequency));

    constexpr int kReads = 200'000;
    std::int64_t smallest = INT64_MAX, last = counter();
    for (int i = 0; i < kReads; ++i) {
        const std::int64_t now = counter();
        if (now > last && now - last < smallest) smallest = now - last;
        last = now;
    }
    std::printf("counter\t%lld\t%d\n", static_cast<long long>(smallest * 1'000'000'000 / frequency),
                kReads);

    // 400 changes of the tick count, or 20 s.
    std::map<std::uint64_t, int> steps;
    std::int64_t leastLag = INT64_MAX, mostLag = INT64_MIN;
    std::uint64_t tick = GetTickCount64();
    const std::int64_t giveUp = counter() + 20 * frequency;
    for (int changes = 0; changes < 400 && counter() < giveUp;) {
        const std::uint64_t now = GetTickCount64();
        if (now == tick) continue;
        const std::int64_t lag =
            counterUs(counter()) / 1000 - static_cast<std::int64_t>(now);  // ms
        if (lag < leastLag) leastLag = lag;
        if (lag > mostLag) mostLag = lag;
        ++steps[now - tick];
        tick = now;
        ++changes;
    }
    for (const auto& [step, count] : steps) {
        std::printf("tick\t%llu\t%d\n", static_cast<unsigned long long>(step), count);
    }
    std::printf("lag\t%lld\t%lld\n", static_cast<long long>(leastLag),
                static_cast<long long>(mostLag));
    std::fflush(stdout);
}

pendlik::KeyStampClock stamps;

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN: {
            const std::int64_t handled = counter();
            const DWORD stamp = static_cast<DWORD>(GetMessageTime());
            const std::uint64_t tick = GetTickCount64();
            const pendlik::KeyTime placed = stamps.place(counterUs(handled) / 1000, stamp);
            if (wp == VK_ESCAPE) {
                PostQuitMessage(0);
                return 0;
            }
            std::printf("key\t%lld\t%lu\t%llu\t%lld\n", static_cast<long long>(counterUs(handled)),
                        static_cast<unsigned long>(stamp), static_cast<unsigned long long>(tick),
                        placed ? static_cast<long long>(*placed) : -1LL);
            std::fflush(stdout);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int main() {
    measureClocks();
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"ClocksProbe";
    if (!RegisterClassW(&wc)) return 1;
    // A pop-up: no frame for a window manager to take.
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"clocks probe", WS_POPUP | WS_VISIBLE, 0, 0,
                                200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) return 1;
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
