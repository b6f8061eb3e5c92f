#include "qt/tick_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace pendlik {

namespace {

timespec fromMs(std::uint32_t ms) {
    return {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

TickTimer::TickTimer(std::uint32_t interval, std::function<void()> tick)
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      tick_(std::move(tick)),
      interval_(interval) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { expired(); });
}

TickTimer::~TickTimer() {
    notifier_.reset();
    ::close(fd_);
}

void TickTimer::start() {
    if (running_) return;
    running_ = true;
    arm(interval_);
}

void TickTimer::stop() {
    running_ = false;
    arm(0);
}

void TickTimer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    if (running_) arm(ms);
}

int TickTimer::remaining() const {
    if (!running_) return -1;
    itimerspec now{};
    if (timerfd_gettime(fd_, &now) != 0) return -1;
    return static_cast<int>(now.it_value.tv_sec * 1000 + now.it_value.tv_nsec / 1000000);
}

// Arming also drops the expiries not yet read, so a stopped timer never ticks again and a new
// period starts whole. A period of 0 leaves the timer disarmed: it runs but never ticks.
void TickTimer::arm(std::uint32_t ms) {
    const itimerspec period{fromMs(ms), fromMs(ms)};
    timerfd_settime(fd_, 0, &period, nullptr);
}

// One tick however many periods passed meanwhile, as a window's timer message stands for all
// the periods since it was last taken.
void TickTimer::expired() {
    std::uint64_t periods = 0;
    if (read(fd_, &periods, sizeof periods) != sizeof periods) return;
    tick_();
}

}  // namespace pendlik
