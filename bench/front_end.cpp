#include "front_end.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

using namespace e2e;
using namespace measure;
using namespace std::chrono_literals;

// Ticks the robot lets pass before pressing, so that fast intervals give enough periods: the
// first visit of cell 10 after at least one second of ticks, and never before the tenth tick.
int minTicks(int interval) {
    return std::max(10, (1000 + interval - 1) / interval);
}

// CPU of a process (and of its helper) in % of a core over `seconds` while the robot sleeps.
void measureCpu(Side& side, pid_t pid, pid_t helper, double seconds) {
    const double own0 = cpuSeconds(pid), helper0 = helper > 0 ? cpuSeconds(helper) : -1;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = msBetween(start, Clock::now()) / 1000.0;
    side.cpuPercent = 100 * (cpuSeconds(pid) - own0) / elapsed;
    if (helper > 0) side.helperCpuPercent = 100 * (cpuSeconds(helper) - helper0) / elapsed;
}

constexpr double kCpuSeconds = 20;

// Gives the window showing at `rect` the keyboard focus.
void focusAt(e2e::Screen& screen, const Rect& rect) {
    Window x = 0;
    if (!waitUntil([&] { return (x = screen.windowAt(rect)) != 0; }, 10s, 5ms) ||
        !screen.focus(x)) {
        throw std::runtime_error("cannot focus the window at the strip");
    }
}

// Waits until nothing shows where the strip goes, then starts one; true once it is painted.
std::unique_ptr<Process> startShown(e2e::Screen& screen, FrontEnd& frontEnd, bool bare,
                                    double* startMs = nullptr) {
    StripReader strip(screen, frontEnd.strip(screen, bare));
    if (!waitUntil([&] { return !strip.painted(); }, 10s, 5ms)) {
        throw std::runtime_error("a window is still showing where the strip goes");
    }
    auto process = frontEnd.start(bare);
    if (!waitUntil([&] { return strip.painted(); }, 30s, 0ms)) {
        throw std::runtime_error(std::string(bare ? "the bare window" : "the game") +
                                 " did not show its strip");
    }
    if (startMs) *startMs = msBetween(process->started(), Clock::now());
    return process;
}

struct Round {
    int nominal = 0;
    Steps steps;
    bool hitSeen = false;
    double enterToZero = -1;
    double readPeriod = 0;
};

// Plays one round: waits for the countdown, times every step, presses Enter on the first visit
// of cell 10 after enough ticks and times the runner's way back to cell 0. nullopt when the
// game ended (the strip went dark or the runner never came back).
std::optional<Round> playRound(e2e::Screen& screen, StripReader& strip, int nominal,
                               const std::function<void()>& onFirstStep) {
    Round round;
    round.nominal = nominal;
    StepTracker tracker(nominal);
    std::vector<double> reads;
    auto last = Clock::now();
    const auto deadline = last + 60s;
    auto read = [&] {
        const Frame f = strip.read();
        const auto now = Clock::now();
        reads.push_back(msBetween(last, now));
        last = now;
        if (now > deadline) throw std::runtime_error("a round took more than a minute");
        return f;
    };
    // The countdown: the runner waits on cell 0 until the red squares merge on cell 10, which
    // is also when its timer starts. They stay merged from the last round until the
    // countdown's first tick parts them.
    bool parted = false, merged = false;
    for (;;) {
        const Frame f = read();
        if (f.white == 0) return std::nullopt;  // dark: a message box, the game is over
        if (f.reds == std::vector<int>{9, 11}) parted = true;
        if (parted && !merged && f.runner == 0 && f.reds == std::vector<int>{10}) {
            merged = true;
            tracker.startAt(0, last);
        }
        if (f.runner > 0) {
            if (!merged) tracker.startAt(0, last);  // missed the merge: no first period
            tracker.feed(f.runner, last);
            break;
        }
    }
    if (onFirstStep) {
        onFirstStep();
        tracker.resync();
        last = Clock::now();
    }
    for (;;) {
        const Frame f = read();
        if (f.white == 0) return std::nullopt;
        if (!tracker.feed(f.runner, last)) continue;
        if (f.runner == 10 && tracker.ticks() >= minTicks(nominal)) break;
    }
    round.steps = tracker.steps();
    round.readPeriod = median(reads);
    const auto pressed = Clock::now();
    screen.key("Return");
    int before = 10;
    for (;;) {
        const Frame f = strip.read();
        const auto now = Clock::now();
        if (f.runner == 0) {
            round.enterToZero = msBetween(pressed, now);
            round.hitSeen = before == 10;
            return round;
        }
        if (f.runner > 0) before = f.runner;
        if (msBetween(pressed, now) > 5000) return std::nullopt;
    }
}

// Plays the 20 rounds of series 1 (200 ms down to 10 ms) on a fresh game.
void playSeries(e2e::Screen& screen, FrontEnd& frontEnd, FrontEndFigures& figures,
                bool measureCpuAt10) {
    auto game = startShown(screen, frontEnd, false);
    const Rect rect = frontEnd.strip(screen, false);
    focusAt(screen, rect);
    StripReader strip(screen, rect);
    int hits = 0;
    for (int nominal = 200; nominal >= 10; nominal -= 10) {
        std::function<void()> cpu;
        if (measureCpuAt10 && nominal == 10) {
            cpu = [&] { measureCpu(figures.game, game->pid(), frontEnd.helper(), kCpuSeconds); };
        }
        const auto round = playRound(screen, strip, nominal, cpu);
        if (!round) {
            std::cerr << "  the game ended in the " << nominal << " ms round\n";
            break;
        }
        auto& into = figures.intervals[nominal];
        ++into.rounds;
        into.steps.add(round->steps);
        into.enterToZero.push_back(round->enterToZero);
        into.readPeriods.push_back(round->readPeriod);
        if (round->hitSeen) ++into.hits, ++hits;
    }
    const double kb = static_cast<double>(statusKb(game->pid(), "VmHWM:"));
    if (!(kb <= figures.game.peakKb)) figures.game.peakKb = kb;
    if (hits == 20) ++figures.cleared;
    std::cerr << "  " << hits << " of 20 rounds hit, VmHWM " << kb << " kB\n";
}

// The bare window: its CPU time while nobody reads the screen, its ticks on the screen for
// `watchSeconds`, then `presses` presses of Enter on cell 10 and the time to its square on cell 0:
// as many as the program gets in its series, for a p99 taken from as many presses.
void watchBare(e2e::Screen& screen, FrontEnd& frontEnd, Side& bare, double watchSeconds,
               int presses) {
    auto process = startShown(screen, frontEnd, true);
    const Rect rect = frontEnd.strip(screen, true);
    StripReader strip(screen, rect);
    measureCpu(bare, process->pid(), frontEnd.helper(), kCpuSeconds);
    StepTracker tracker(10);
    const auto end = Clock::now() + std::chrono::duration<double>(watchSeconds);
    while (Clock::now() < end) tracker.feed(strip.read().runner, Clock::now());
    bare.at10 = tracker.steps();
    focusAt(screen, rect);
    for (int i = 0; i < presses; ++i) {
        int before = -1;
        waitUntil(
            [&] {
                const int cell = strip.read().runner;
                const bool arrived = cell == 10 && before == 9;
                before = cell;
                return arrived;
            },
            2s, 0ms);
        const auto pressed = Clock::now();
        screen.key("Return");
        if (waitUntil([&] { return strip.read().runner == 0; }, 1s, 0ms)) {
            bare.enterToZero.push_back(msBetween(pressed, Clock::now()));
        }
    }
    bare.peakKb = static_cast<double>(statusKb(process->pid(), "VmHWM:"));
}

}  // namespace

FrontEndFigures measureFrontEnd(e2e::Screen& screen, FrontEnd& frontEnd, const Options& options) {
    FrontEndFigures figures;
    figures.name = frontEnd.name();
    figures.bareName = frontEnd.bareName();
    figures.platform = frontEnd.platform();
    figures.bareSource = frontEnd.bareSource();
    figures.runs = options.runs;
    figures.game.fileBytes =
        static_cast<long long>(std::filesystem::file_size(frontEnd.file(false)));
    figures.bare.fileBytes =
        static_cast<long long>(std::filesystem::file_size(frontEnd.file(true)));

    std::cerr << figures.name << ": start-up, " << options.startups << " of each, alternated\n";
    startShown(screen, frontEnd, false);  // warm-up: the libraries into the page cache
    startShown(screen, frontEnd, true);
    for (int i = 0; i < options.startups; ++i) {
        // Alternate which goes first so that neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            const bool bare = (i + k) % 2 == 1;
            double ms = -1;
            auto process = startShown(screen, frontEnd, bare, &ms);
            std::this_thread::sleep_for(2s);
            const long kb = statusKb(process->pid(), "VmHWM:");
            Side& side = bare ? figures.bare : figures.game;
            side.startMs.push_back(ms);
            side.startKb.push_back(static_cast<double>(kb));
            std::cerr << "  " << (bare ? "bare" : "game") << " " << fixed(ms) << " ms, VmHWM " << kb
                      << " kB\n";
        }
    }

    std::cerr << figures.name << ": the bare window, CPU for " << kCpuSeconds
              << " s, its ticks for 10 s, " << 20 * options.runs << " presses of Enter\n";
    watchBare(screen, frontEnd, figures.bare, 10, 20 * options.runs);

    for (int run = 0; run < options.runs; ++run) {
        std::cerr << figures.name << ": series 1, run " << run + 1 << " of " << options.runs
                  << "\n";
        playSeries(screen, frontEnd, figures, run == 0);
    }
    if (figures.intervals.count(10)) figures.game.at10 = figures.intervals[10].steps;
    for (const auto& [nominal, interval] : figures.intervals) {
        figures.game.enterToZero.insert(figures.game.enterToZero.end(),
                                        interval.enterToZero.begin(), interval.enterToZero.end());
    }
    return figures;
}

}  // namespace bench
