// What every part of the random player shares: its choices, the record of what it did, the
// broken promise, and reading and writing whole files.
#pragma once

// Needs DISPLAY, and WINEPREFIX with the win32 build for --program wine.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "core/table.h"
#include "core/text.h"
#include "harness.h"
#include "measure.h"
#include "report.h"

namespace chaos {

using namespace e2e;
namespace fs = std::filesystem;
using measure::msBetween;

inline const std::string kNameCaption = "Zadejte jméno";
inline const std::string kTableCaption = "Tabulka  nejlepších hráčů";
inline const std::string kHelpCaptionStart = "Nápověda";
inline const std::string kGameCaption = "Pendlik";

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// ---------------------------------------------------------------------------------------------
// Choices and the record of what was done

class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    // An index drawn by weight.
    int weighted(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights) total += w;
        double at = std::uniform_real_distribution<double>(0, total)(engine_);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if ((at -= weights[i]) < 0) return static_cast<int>(i);
        }
        return static_cast<int>(weights.size()) - 1;
    }

private:
    std::mt19937_64 engine_;
};

class Actions {
public:
    Actions() : start_(Clock::now()) {}
    void add(const std::string& what) {
        std::ostringstream line;
        line << measure::fixed(msBetween(start_, Clock::now()) / 1000, 3) << " s  " << what;
        last_.push_back(line.str());
        if (trace) std::cout << line.str() << std::endl;
        if (last_.size() > 200) last_.pop_front();
        ++count_;
    }
    std::string last() const {
        std::string out;
        for (const auto& line : last_) out += line + "\n";
        return out;
    }
    long long count() const { return count_; }
    bool trace = false;  // every action printed as it is done
    double seconds() const { return msBetween(start_, Clock::now()) / 1000; }

private:
    Clock::time_point start_;
    std::deque<std::string> last_;
    long long count_ = 0;
};

// One of the things the player may do, and how often it is chosen beside the others.
struct Choice {
    double weight;
    std::function<void()> act;
};

// Does one of the choices, drawn by weight.
inline void doOne(Dice& dice, const std::vector<Choice>& choices) {
    std::vector<double> weights;
    for (const Choice& c : choices) weights.push_back(c.weight);
    choices[static_cast<std::size_t>(dice.weighted(weights))].act();
}

struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace chaos
