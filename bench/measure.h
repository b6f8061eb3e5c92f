// What both robot players measure with: times, quantiles, a process's memory and CPU time, and
// the game's strip (or the bare window's) read from the screen at cell size 10.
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

// What one read of the squares' row shows.
struct Frame {
    int runner = -1;  // the cell of the only blue or lime square, -1 for none or several
    bool lime = false;
    std::vector<int> reds;
    int white = 0;  // cells showing the white strip
};

class StripReader {
public:
    StripReader(e2e::Screen& screen, e2e::Rect window) : screen_(screen), window_(window) {}

    Frame read() {
        auto row = screen_.row(window_.left + 1, window_.top + 16 + 5, 210);
        Frame frame;
        int runners = 0;
        for (int c = 0; c < 21; ++c) {
            const e2e::Rgb& p = row[static_cast<std::size_t>(c * 10 + 5)];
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
        auto top = screen_.row(window_.left, window_.top, 212);
        if (std::any_of(top.begin(), top.end(),
                        [](const e2e::Rgb& p) { return p != e2e::kBlack; })) {
            return false;
        }
        auto strip = screen_.row(window_.left, window_.top + 8, 212);
        if (strip[0] != e2e::kBlack || strip[211] != e2e::kBlack) return false;
        return std::all_of(strip.begin() + 30, strip.begin() + 200,
                           [](const e2e::Rgb& p) { return p == e2e::kWhite; });
    }

private:
    e2e::Screen& screen_;
    e2e::Rect window_;
};

}  // namespace measure
