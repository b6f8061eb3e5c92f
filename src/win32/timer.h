// The game's timers on SetTimer.
#pragma once

#include <windows.h>

#include "core/game.h"

namespace pendlik::ui {

// A timer on SetTimer, posting WM_TIMER with its id to its window. Its ticks
// are never coalesced with other timers'. A precise timer also raises the
// system's timer resolution to 1 ms while it runs, since Windows otherwise
// rounds periods up to its clock tick of about 15.6 ms.
class WinTimer : public Timer {
public:
    WinTimer(HWND hwnd, UINT_PTR id, std::uint32_t interval, bool precise = false)
        : hwnd_(hwnd), id_(id), interval_(interval), precise_(precise) {}
    ~WinTimer() override { stop(); }
    WinTimer(const WinTimer&) = delete;
    WinTimer& operator=(const WinTimer&) = delete;
    void start() override;
    void stop() override;
    bool running() const override { return running_; }
    std::uint32_t interval() const override { return interval_; }
    void setInterval(std::uint32_t ms) override;

private:
    void arm();
    HWND hwnd_;
    UINT_PTR id_;
    std::uint32_t interval_;
    bool precise_;
    bool running_ = false;
};

}  // namespace pendlik::ui
