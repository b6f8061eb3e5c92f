// The game's timers on SetTimer: ticks while running, none once stopped, and
// a start of a running timer does not put its next tick off.
#include "win32/timer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>

#include "support.h"
#include "win32/app.h"
#include "win32/form.h"

namespace pendlik {
namespace {

// A message-only window that counts the WM_TIMER messages of each timer id.
class TickCounter {
public:
    TickCounter() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TickCounter::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PendlikTickCounter";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    }
    ~TickCounter() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    static int ticks(UINT_PTR id) { return counts()[id]; }

private:
    static std::map<UINT_PTR, int>& counts() {
        static std::map<UINT_PTR, int> c;
        return c;
    }
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_TIMER) {
            ++counts()[wp];
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
    HWND hwnd_;
};

TEST(WinTimerTest, TicksWhileRunningAndNotAfterStop) {
    TickCounter counter;
    ui::WinTimer timer(counter.hwnd(), 31, 10, /*precise=*/true);
    EXPECT_FALSE(timer.running());
    timer.start();
    EXPECT_TRUE(timer.running());
    const int before = TickCounter::ticks(31);
    EXPECT_TRUE(test::pumpUntil([&] { return TickCounter::ticks(31) >= before + 3; }, 5000));
    timer.stop();
    EXPECT_FALSE(timer.running());
    test::drainQueue();
    const int stopped = TickCounter::ticks(31);
    // Twenty periods of a stopped timer bring no tick.
    const DWORD start = GetTickCount();
    test::pumpUntil([&] { return GetTickCount() - start >= 200; }, 1000);
    EXPECT_EQ(TickCounter::ticks(31), stopped);
}

TEST(WinTimerTest, StartingARunningTimerKeepsItsPeriodGoing) {
    TickCounter counter;
    ui::WinTimer timer(counter.hwnd(), 32, 300);
    timer.start();
    const int before = TickCounter::ticks(32);
    // Were each start to begin a new period, starting it every few milliseconds
    // would keep the tick from ever coming.
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            timer.start();
            return TickCounter::ticks(32) > before;
        },
        5000));
    EXPECT_EQ(timer.interval(), 300u);
}

}  // namespace
}  // namespace pendlik
