// The game's timers on QTimer, precise to the millisecond.
#pragma once

#include <QTimer>
#include <functional>

#include "core/game.h"

namespace pendlik {

class QtTimer : public Timer {
public:
    QtTimer(std::uint32_t interval, std::function<void()> tick) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(static_cast<int>(interval));
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    }
    void start() override {
        if (!timer_.isActive()) timer_.start();  // a running timer keeps its period
    }
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.isActive(); }
    std::uint32_t interval() const override {
        return static_cast<std::uint32_t>(timer_.interval());
    }
    // QTimer restarts the period of a running timer whose interval changes.
    void setInterval(std::uint32_t ms) override { timer_.setInterval(static_cast<int>(ms)); }
    // Milliseconds to the next tick, -1 when stopped.
    int remaining() const { return timer_.remainingTime(); }

private:
    QTimer timer_;
};

}  // namespace pendlik
