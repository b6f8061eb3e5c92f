// The game's timers on a Linux timerfd, woken by the event loop.
//
// QTimer's precise timers keep their mean period, but on the GLib event loop that Qt uses here
// most periods come out 0.1 to 0.3 ms long, made up for by an occasional short one, so a 10 ms
// runner visibly stutters. A timerfd is armed once per period change and the kernel keeps the
// schedule: its periods centre on the interval.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "core/game.h"

namespace pendlik {

class TickTimer : public Timer {
public:
    // Throws std::system_error when the system gives no timer.
    TickTimer(std::uint32_t interval, std::function<void()> tick);
    ~TickTimer() override;
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    void start() override;  // a running timer keeps its period
    void stop() override;
    bool running() const override { return running_; }
    std::uint32_t interval() const override { return interval_; }
    void setInterval(std::uint32_t ms) override;  // restarts the period of a running timer
    // Milliseconds to the next tick, -1 when stopped.
    int remaining() const;

private:
    void arm(std::uint32_t ms);
    void expired();

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> tick_;
    std::uint32_t interval_;
    bool running_ = false;
};

}  // namespace pendlik
