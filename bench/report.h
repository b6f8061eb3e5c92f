// BENCHMARKS.md: each command writes its own section between markers, and the robot's figures
// for every front end go into one section with their tables side by side.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "front_end.h"

namespace bench {

// Puts `body` into `file` between the markers of `section`, replacing what was there, or at the
// end of the file the first time.
void writeSection(const std::filesystem::path& file, const std::string& section,
                  const std::string& body);

// The time now in UTC, as "2026-12-14 12:40".
std::string now();
// The processor, as "2 cores (AMD EPYC)".
std::string processor();
// The load average over the last minute, from /proc/loadavg.
std::string load();

struct RunInfo {
    std::string started, loadBefore, loadAfter;
    Options options;
};

// The robot's section: one table of every front end beside its bare window, the goals, and
// the tick periods per interval.
std::string robotSection(const std::vector<FrontEndFigures>& figures, const RunInfo& run);

// The tick periods as text for gnuplot: for each front end NAME, NAME-ticks.dat (interval and
// period of each step), NAME-summary.dat (interval, median, p1, p99) and NAME-bare.dat.
void writePlotData(const std::filesystem::path& folder, const std::string& name,
                   const FrontEndFigures& figures);

}  // namespace bench
