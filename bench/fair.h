// Fair verdicts: the robot plays series 1 on a program, quiet and beside one CPU hog per core,
// with the game judging each press by the runner as it stands when the key is handled (set
// PENDLIK_JUDGE_ON_ARRIVAL) and by the key's own time, and records for every press of Enter
// when the X server stamped the key, which cell the screen showed at that instant and what the
// game answered.
#pragma once

#include <string>
#include <vector>

#include "front_end.h"

namespace bench {

// One press of Enter.
struct FairPress {
    int nominal = 0;         // the round's interval, ms
    bool bonus = false;      // a bonus round: a hit and a miss look alike on the screen
    int shown = -1;          // the runner's cell on the screen right after the key was stamped
    double stampSpread = 0;  // ms between the robot's clock before the key and after the read
    int verdict = -1;        // 1 hit, 0 miss, -1 not seen (a bonus round)
    double answerMs = -1;    // the stamp to the game's answer on the screen (runner on cell 0
                             // or the strip dark), ms
};

// Series played under one load and one rule of judging.
struct FairCondition {
    bool busy = false;
    bool byPressTime = false;
    int series = 0;
    int cleared = 0;  // series with no normal round missed
    std::string loadBefore, loadAfter;
    std::vector<FairPress> presses;
};

struct FairFigures {
    std::string name, platform;
    std::vector<FairCondition> conditions;
};

// Plays `runs` series under each of the four conditions; progress goes to standard error.
FairFigures measureFairness(e2e::Screen& screen, FrontEnd& frontEnd, int runs);

// The section of BENCHMARKS.md that says how the figures are made, once for every front end.
std::string fairMethod();

// A section of BENCHMARKS.md with the figures of each of `figures`.
std::string fairSection(const std::vector<FairFigures>& figures, const std::string& started,
                        int runs, int hogs);

// Starts one busy loop per core as child processes while it lives.
class CpuHogs {
public:
    explicit CpuHogs(int count);
    ~CpuHogs();
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

private:
    std::vector<int> pids_;
};

}  // namespace bench
