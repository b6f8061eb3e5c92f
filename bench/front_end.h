// One rule of measuring for every front end: the robot plays series 1 on the program, watches
// a bare window that paints the same strip on a plain 10 ms timer, and times the start-up of
// both. A front end only says how its program and its bare window are started and where they
// show.
#pragma once

#include <sys/types.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "measure.h"
#include "process.h"
#include "screen.h"

namespace bench {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual std::string name() const = 0;      // the program, as the table's heading names it
    virtual std::string bareName() const = 0;  // its bare window, likewise
    virtual std::string platform() const = 0;  // what it runs on, such as "wine-8.0"
    virtual std::string bareSource() const = 0;
    // The program, or its bare window, started and showing at `strip(bare)`.
    virtual std::unique_ptr<Process> start(bool bare) = 0;
    virtual e2e::Rect strip(e2e::Screen& screen, bool bare) const = 0;
    virtual std::filesystem::path file(bool bare) const = 0;
    // Another process that works for the program, such as the wineserver, or -1.
    virtual pid_t helper() const { return -1; }

    // Set in the program's environment (not the bare window's) by start().
    std::vector<std::pair<std::string, std::string>> gameEnvironment;
};

struct Options {
    int runs = 3;      // series 1 played on each program
    int startups = 5;  // start-ups of each program and of each bare window
};

// One interval's rounds over all runs.
struct IntervalFigures {
    int rounds = 0;
    int hits = 0;  // the runner was still drawn on cell 10 when it was drawn back on cell 0
    measure::Steps steps;
    std::vector<double> enterToZero;  // ms from Enter on cell 10 to the runner drawn on cell 0
    std::vector<double> readPeriods;  // median ms between two reads of the strip, per round
};

// A program or its bare window.
struct Side {
    std::vector<double> startMs;             // process start to the frame and white strip on screen
    std::vector<double> startKb;             // peak memory (VmHWM) two seconds after start
    double cpuPercent = std::nan("");        // of a core at 10 ms ticks, while nobody reads
    double helperCpuPercent = std::nan("");  // of the helper process meanwhile
    measure::Steps at10;                     // steps at 10 ms
    double peakKb = std::nan("");  // VmHWM after a whole series, or after the bare window's watch
    std::vector<double> enterToZero;
    long long fileBytes = -1;
};

struct FrontEndFigures {
    std::string name, bareName, platform, bareSource;
    int runs = 0;
    int cleared = 0;  // runs with all 20 rounds of series 1 hit
    std::map<int, IntervalFigures, std::greater<>> intervals;
    Side game, bare;
};

// Measures one front end; progress goes to standard error.
FrontEndFigures measureFrontEnd(e2e::Screen& screen, FrontEnd& frontEnd, const Options& options);

}  // namespace bench
