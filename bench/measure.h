// What the robot measures with, for every program alike: times, quantiles, a process's memory
// and CPU time, the strip read from the screen at cell size 10 and the runner's steps counted
// by one rule.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "screen.h"

namespace measure {

using e2e::Clock;

inline double msBetween(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline std::string fixed(double value, int decimals = 1) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// Statistics

// The q-quantile (0..1) by nearest rank; NaN for no values.
inline double quantile(std::vector<double> values, double q) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}
inline double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}
inline double maxOf(const std::vector<double>& values) {
    return values.empty() ? std::nan("") : *std::max_element(values.begin(), values.end());
}

// ---------------------------------------------------------------------------------------------
// Processes

// One line of /proc/PID/status such as "VmHWM:", in kB; -1 when unreadable.
inline long statusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

// User plus system CPU time of a process so far, in seconds; -1 when unreadable.
inline double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3, utime field 14, stime field 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ---------------------------------------------------------------------------------------------
// The runner's steps

// The runner's steps seen on the screen, counted by one rule for every program and window.
struct Steps {
    std::vector<double> periods;  // ms between two single steps seen
    int late = 0;     // single steps after more than 1.5 periods: the runner stood through a tick
    int doubled = 0;  // two cells along its path in one change: two ticks drawn as one
    int skipped = 0;  // any other change: three or more ticks drawn as one, or off its path

    void add(const Steps& other) {
        periods.insert(periods.end(), other.periods.begin(), other.periods.end());
        late += other.late;
        doubled += other.doubled;
        skipped += other.skipped;
    }
};

// Follows the runner from one read of the strip to the next. It moves one cell per tick and
// turns back at cells 0 and 20.
class StepTracker {
public:
    explicit StepTracker(double nominalMs) : nominal_(nominalMs) {}

    // Starts from a known cell and direction, timed from `at` (a tick that showed no step, such
    // as the countdown's last one).
    void startAt(int cell, Clock::time_point at, int direction = 1) {
        cell_ = cell;
        at_ = at;
        direction_ = direction;
    }
    // Forgets where the runner was (after a gap in watching): the next cell seen starts again,
    // and the next single step tells the direction.
    void resync() {
        cell_ = -1;
        direction_ = 0;
    }

    // Feeds one read (-1: no runner seen); true when the runner changed cell.
    bool feed(int cell, Clock::time_point at) {
        if (cell < 0 || cell == cell_) return false;
        if (cell_ < 0) {
            cell_ = cell;
            at_ = at;
            return true;
        }
        const double period = msBetween(at_, at);
        const int moved = cellsMoved(cell);
        if (moved == 1) {
            steps_.periods.push_back(period);
            if (period > 1.5 * nominal_) ++steps_.late;
        } else if (moved == 2) {
            ++steps_.doubled;
        } else {
            ++steps_.skipped;
            direction_ = cell == 0 ? 1 : cell == 20 ? -1 : 0;
        }
        ticks_ += moved > 0 ? moved : 1;
        cell_ = cell;
        at_ = at;
        return true;
    }

    const Steps& steps() const { return steps_; }
    // Ticks seen since the start: a doubled step counts two.
    int ticks() const { return ticks_; }

private:
    static int along(int cell, int& direction) {
        int next = cell + direction;
        if (next > 20) next = 19, direction = -1;
        if (next < 0) next = 1, direction = 1;
        return next;
    }

    // How many ticks along the runner's path lead from the last cell to `cell` (1 or 2), 0 for
    // none; learns the direction when it was not known.
    int cellsMoved(int cell) {
        if (direction_ == 0) {
            const int distance = std::abs(cell - cell_);
            if (distance != 1 && distance != 2) return 0;
            direction_ = cell > cell_ ? 1 : -1;
            return distance;
        }
        int direction = direction_;
        const int one = along(cell_, direction);
        if (cell == one) {
            direction_ = direction;
            return 1;
        }
        if (along(one, direction) == cell) {
            direction_ = direction;
            return 2;
        }
        return 0;
    }

    double nominal_;
    int cell_ = -1;
    int direction_ = 1;
    int ticks_ = 0;
    Clock::time_point at_;
    Steps steps_;
};

// ---------------------------------------------------------------------------------------------
// The strip on the screen

// What one read of the squares' row shows.
struct Frame {
    int runner = -1;  // the cell of the only blue or lime square, -1 for none or several
    bool lime = false;
    std::vector<int> reds;
    int white = 0;  // cells showing the white strip
};

class StripReader {
public:
    // The window's cell size follows from its width: 21 cells and the frame.
    StripReader(e2e::Screen& screen, e2e::Rect window)
        : screen_(screen), window_(window), scale_(std::max(1, (window.width() - 2) / 21)) {}

    Frame read() {
        auto row = screen_.row(window_.left + 1, window_.top + 16 + scale_ / 2, 21 * scale_);
        Frame frame;
        int runners = 0;
        for (int c = 0; c < 21; ++c) {
            const e2e::Rgb& p = row[static_cast<std::size_t>(c * scale_ + scale_ / 2)];
            if (p == e2e::kBlue || p == e2e::kLime) {
                ++runners;
                frame.runner = c;
                frame.lime = p == e2e::kLime;
            } else if (p == e2e::kRed) {
                frame.reds.push_back(c);
            } else if (p == e2e::kWhite) {
                ++frame.white;
            }
        }
        if (runners != 1) frame.runner = -1;
        return frame;
    }

    // Whether the window's frame and its white strip are on the screen: the whole top edge
    // black, and the row above the squares black at both ends and white between.
    bool painted() {
        const int width = window_.width();
        auto top = screen_.row(window_.left, window_.top, width);
        if (std::any_of(top.begin(), top.end(),
                        [](const e2e::Rgb& p) { return p != e2e::kBlack; })) {
            return false;
        }
        auto strip = screen_.row(window_.left, window_.top + 8, width);
        if (strip[0] != e2e::kBlack || strip[static_cast<std::size_t>(width - 1)] != e2e::kBlack)
            return false;
        // Clear of the "?" button at the left.
        return std::all_of(strip.begin() + 30, strip.end() - 12,
                           [](const e2e::Rgb& p) { return p == e2e::kWhite; });
    }

private:
    e2e::Screen& screen_;
    e2e::Rect window_;
    int scale_;
};

}  // namespace measure
