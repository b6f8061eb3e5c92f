// The game's timers on SetTimer.
#include "win32/timer.h"

#include "win32/app.h"

namespace pendlik::ui {

namespace {

// The system's timer resolution, raised to 1 ms and back, from winmm, which is
// loaded once, when a precise timer first starts.
using ResolutionFn = UINT(WINAPI*)(UINT);

void raiseResolution() {
    static const auto begin = systemFunction<ResolutionFn>(L"winmm.dll", "timeBeginPeriod");
    if (begin) begin(1);
}

void restoreResolution() {
    static const auto end = systemFunction<ResolutionFn>(L"winmm.dll", "timeEndPeriod");
    if (end) end(1);
}

}  // namespace

void WinTimer::arm() {
    setUncoalescedTimer(hwnd_, id_, interval_);
}

void WinTimer::start() {
    if (running_) return;  // a running timer keeps its period
    if (precise_) raiseResolution();
    arm();
    running_ = true;
}

void WinTimer::stop() {
    if (!running_) return;
    KillTimer(hwnd_, id_);
    if (precise_) restoreResolution();
    running_ = false;
}

void WinTimer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    if (running_) arm();  // restarts the period
}

}  // namespace pendlik::ui
