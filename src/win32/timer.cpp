// The game's timers on SetTimer.
#include "win32/timer.h"

#include "win32/app.h"

namespace pendlik::ui {

namespace {

// The system's timer resolution, from winmm, which is loaded only when a
// precise timer first starts.
void timerResolution(const char* function) {
    using Fn = UINT(WINAPI*)(UINT);
    if (const auto fn = systemFunction<Fn>(L"winmm.dll", function)) fn(1);
}

}  // namespace

void WinTimer::arm() {
    SetCoalescableTimer(hwnd_, id_, interval_, nullptr, TIMERV_NO_COALESCING);
}

void WinTimer::start() {
    if (running_) return;  // a running timer keeps its period
    if (precise_) timerResolution("timeBeginPeriod");
    arm();
    running_ = true;
}

void WinTimer::stop() {
    if (!running_) return;
    KillTimer(hwnd_, id_);
    if (precise_) timerResolution("timeEndPeriod");
    running_ = false;
}

void WinTimer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    if (running_) arm();  // restarts the period
}

}  // namespace pendlik::ui
