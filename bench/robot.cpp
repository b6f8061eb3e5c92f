// robot: a player made of the end-to-end harness. It watches the game's strip with one-row screen
// reads, timestamps every step of the runner, presses Enter the moment it sees the runner on the
// target, and measures what a player feels: the tick period on screen, the delay from Enter to
// the runner drawn back on cell 0, the start-up time, the memory and the CPU time, against a bare
// Win32 window (bare.exe). "robot soak" plays for a long while with pauses, menus and dialogs in
// between and samples the game's GDI and USER objects and its memory, so that a leak shows.
//
//   robot bench [--runs N] [--startups N] [--report FILE] [--data DIR]
//   robot soak [--minutes N] [--report FILE]
//
// The report goes into FILE between the markers of its own section; DIR receives the tick
// periods as text for plotting. Needs DISPLAY and WINEPREFIX (bench/run and bench/soak set both).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "measure.h"

namespace {

using namespace e2e;
using namespace measure;
namespace fs = std::filesystem;

// The wineserver of $WINEPREFIX: it works in a folder named after the prefix's device and inode.
pid_t wineserverPid() {
    struct stat prefix {};
    const char* dir = std::getenv("WINEPREFIX");
    if (!dir || stat(dir, &prefix) != 0) return -1;
    char name[64];
    std::snprintf(name, sizeof name, "/server-%llx-%llx",
                  static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("wineserver", 0) != 0) continue;
        const std::string cwd = fs::read_symlink(entry.path() / "cwd", error).string();
        if (!error && cwd.size() >= std::strlen(name) &&
            cwd.compare(cwd.size() - std::strlen(name), std::string::npos, name) == 0) {
            return std::stoi(pid);
        }
    }
    return -1;
}

// A Windows program run under Wine from a fresh folder holding a copy of it. The Unix process
// forked here becomes the Wine process running the program.
class Program {
public:
    explicit Program(const fs::path& exe) {
        if (!fs::exists(exe)) throw std::runtime_error("no " + exe.string() + " (build it first)");
        std::string pattern = (fs::temp_directory_path() / "pendlik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        const std::string name = exe.filename().string();
        fs::copy_file(exe, folder_ / name);
        const std::string log = (folder_ / "wine.log").string();
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (chdir(folder_.c_str()) != 0) _exit(127);
            if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(log.c_str(), "w", stdout) ||
                dup2(fileno(stdout), STDERR_FILENO) < 0) {
                _exit(127);
            }
            execlp("wine", "wine", name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        kill();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    Clock::time_point started_;
};

fs::path pendlikExe() {
    return win32BuildDir() / "Pendlik.exe";
}
fs::path bareExe() {
    return win32BuildDir() / "bench/win32/bare.exe";
}

// Runs a command and returns what it printed.
std::string output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The strip on the screen

// The game window, or the bare window, at its default place: centred, 212 x 27.
Rect centredStrip(e2e::Screen& screen) {
    const int left = (screen.width() - 212) / 2, top = (screen.height() - 27) / 2;
    return {left, top, left + 212, top + 27};
}

// The runner's next cell on its way with step 1, bouncing at both ends.
int nextCell(int cell, int& direction) {
    int next = cell + direction;
    if (next > 20) next = 19, direction = -1;
    if (next < 0) next = 1, direction = 1;
    return next;
}

// Ticks of the runner seen on the screen in one run of cell changes.
struct Ticks {
    std::vector<double> periods;  // ms between two single steps seen
    int late = 0;                 // single steps after more than 1.5 periods: a missed tick
    int doubled = 0;              // two cells in one change: two ticks drawn as one
    int odd = 0;                  // any other change
};

// Follows the runner's steps from one read to the next.
class StepTracker {
public:
    explicit StepTracker(double nominal) : nominal_(nominal) {}
    // Forget the last step (after a gap in watching).
    void resync() { cell_ = -1; }
    // Starts timing from a tick that showed no step, such as the countdown's last one.
    void startAt(int cell, Clock::time_point at) {
        cell_ = cell;
        at_ = at;
    }
    // Feeds one read; returns true when the runner changed cell.
    bool feed(int cell, Clock::time_point at, Ticks& ticks) {
        if (cell < 0 || cell == cell_) return false;
        if (cell_ < 0) {
            cell_ = cell;
            at_ = at;
            return true;
        }
        int direction = direction_;
        const int one = nextCell(cell_, direction);
        int twoDirection = direction;
        const int two = nextCell(one, twoDirection);
        const double period = msBetween(at_, at);
        if (cell == one) {
            ticks.periods.push_back(period);
            if (period > 1.5 * nominal_) ++ticks.late;
            direction_ = direction;
            ++steps_;
        } else if (cell == two) {
            ++ticks.doubled;
            direction_ = twoDirection;
            steps_ += 2;
        } else {
            ++ticks.odd;
            direction_ = cell == 0 ? 1 : direction_;
        }
        cell_ = cell;
        at_ = at;
        return true;
    }
    int steps() const { return steps_; }
    void restartPath() {
        direction_ = 1;
        steps_ = 0;
    }

private:
    double nominal_;
    int cell_ = -1;
    int direction_ = 1;
    int steps_ = 0;
    Clock::time_point at_;
};

// ---------------------------------------------------------------------------------------------
// Series 1 played by the robot

struct RoundResult {
    int nominal = 0;
    Ticks ticks;
    bool pressed = false;
    bool hitSeen = false;     // the runner was still on cell 10 when it was drawn back on 0
    double enterToZero = -1;  // ms from Enter to the runner drawn on cell 0
    double readPeriod = 0;    // median ms between two reads of the strip
};

struct CpuFigure {
    double seconds = 0;      // the measured window
    double game = -1;        // CPU seconds of the program's process
    double wineserver = -1;  // and of the wineserver, which delivers the timer messages
};

struct SeriesRun {
    std::vector<RoundResult> rounds;
    int points = -1;  // from the end-of-game message
    std::string message;
    long peakKb = -1;
    std::optional<CpuFigure> cpu;
};

// Ticks the robot lets pass before pressing, so that fast intervals give enough periods: the
// first visit of cell 10 after at least one second of ticks, and never before the tenth tick.
int minTicks(int interval) {
    return std::max(10, (1000 + interval - 1) / interval);
}

CpuFigure measureCpu(pid_t pid, double seconds) {
    const pid_t server = wineserverPid();
    CpuFigure figure;
    const double game0 = cpuSeconds(pid), server0 = server > 0 ? cpuSeconds(server) : -1;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    figure.seconds = msBetween(start, Clock::now()) / 1000.0;
    figure.game = cpuSeconds(pid) - game0;
    if (server > 0) figure.wineserver = cpuSeconds(server) - server0;
    return figure;
}

// The text of the game's message box, once one shows.
std::optional<std::string> messageBoxText(std::chrono::milliseconds timeout) {
    auto box = waitForWindow("#32770", timeout, "Pendlik");
    if (!box) return std::nullopt;
    std::string text;
    for (const auto& child : probe::children(box->hwnd)) {
        if (child.className == "Static" && child.text.size() > text.size()) text = child.text;
    }
    return text;
}

// Opens the game, plays the 20 rounds of series 1, then misses on purpose to read the score.
SeriesRun playSeries(e2e::Screen& screen, bool measureCpuAt10) {
    SeriesRun run;
    Program game(pendlikExe());
    auto window = waitForWindow("TForm1", 30s, "Pendlik");
    if (!window) throw std::runtime_error("no game window appeared");
    Window x = 0;
    if (!waitUntil([&] { return (x = screen.windowAt(window->rect)) != 0; }, 10s, 5ms) ||
        !screen.focus(x)) {
        throw std::runtime_error("cannot focus the game window");
    }
    StripReader strip(screen, window->rect);

    for (int round = 0; round < 20; ++round) {
        RoundResult result;
        result.nominal = 200 - 10 * round;
        StepTracker steps(result.nominal);
        std::vector<double> reads;
        auto last = Clock::now();
        const auto deadline = last + 60s;
        bool closing = false, merged = false;
        bool cpuDone = !measureCpuAt10 || result.nominal != 10;
        // The countdown: the runner waits on cell 0 until the red squares merge on cell 10,
        // which is also when its timer starts.
        for (;;) {
            const Frame f = strip.read();
            const auto now = Clock::now();
            reads.push_back(msBetween(last, now));
            last = now;
            if (now > deadline) throw std::runtime_error("the round did not start");
            // The squares stay merged from the last round until the countdown's first tick.
            if (f.reds == std::vector<int>{9, 11}) closing = true;
            if (closing && !merged && f.runner == 0 && f.reds == std::vector<int>{10}) {
                merged = true;
                steps.startAt(0, now);
            }
            if (f.runner > 0) {
                if (!merged) steps.startAt(0, now);  // missed the merge: no first period
                steps.feed(f.runner, now, result.ticks);
                break;
            }
        }
        // The round: every step timed, Enter on cell 10 once enough ticks went by.
        for (;;) {
            const Frame f = strip.read();
            const auto now = Clock::now();
            reads.push_back(msBetween(last, now));
            last = now;
            if (now > deadline) throw std::runtime_error("the runner never reached cell 10");
            if (!steps.feed(f.runner, now, result.ticks)) continue;
            if (!cpuDone) {
                run.cpu = measureCpu(game.pid(), 20);
                cpuDone = true;
                steps.resync();
                last = Clock::now();
                continue;
            }
            if (f.runner == 10 && steps.steps() >= minTicks(result.nominal)) break;
        }
        const auto pressed = Clock::now();
        screen.key("Return");
        result.pressed = true;
        int before = 10;
        for (;;) {
            const Frame f = strip.read();
            const auto now = Clock::now();
            if (f.runner == 0) {
                result.enterToZero = msBetween(pressed, now);
                result.hitSeen = before == 10;
                break;
            }
            if (f.runner > 0) before = f.runner;
            if (msBetween(pressed, now) > 5000) break;
        }
        result.readPeriod = median(reads);
        run.rounds.push_back(result);
        if (result.enterToZero < 0) break;  // the game ended: a miss in a normal round
    }

    // Series 2 starts at 400 ms with step 2: Enter on cell 2 misses and shows the score.
    if (run.rounds.size() == 20) {
        waitUntil([&] { return strip.read().runner == 2; }, 15s, 0ms);
        screen.key("Return");
    }
    run.peakKb = statusKb(game.pid(), "VmHWM:");
    if (auto text = messageBoxText(10s)) {
        run.message = *text;
        auto at = text->find("Body: ");
        if (at != std::string::npos) run.points = std::atoi(text->c_str() + at + 6);
    }
    return run;
}

// ---------------------------------------------------------------------------------------------
// Start-up, memory, the bare window's ticks

struct StartResult {
    double startMs = -1;  // process start to frame and white strip on screen
    long peakKb = -1;     // VmHWM two seconds later
};

StartResult startOnce(e2e::Screen& screen, const fs::path& exe) {
    StripReader strip(screen, centredStrip(screen));
    // The previous window must be gone before this one is timed.
    if (!waitUntil([&] { return !strip.painted(); }, 10s, 5ms)) {
        throw std::runtime_error("a window is still showing where the strip goes");
    }
    StartResult result;
    Program program(exe);
    if (waitUntil([&] { return strip.painted(); }, 30s, 0ms)) {
        result.startMs = msBetween(program.started(), Clock::now());
    }
    std::this_thread::sleep_for(2s);
    result.peakKb = statusKb(program.pid(), "VmHWM:");
    program.kill();
    return result;
}

struct BareTicks {
    Ticks ticks;
    std::optional<CpuFigure> cpu;
    std::vector<double> enterToZero;  // ms from Enter on cell 10 to its square drawn on cell 0
};

// Runs the bare window: its CPU time while nobody reads the screen, then its ticks on screen.
BareTicks bareTicks(e2e::Screen& screen, double watchSeconds) {
    BareTicks out;
    StripReader strip(screen, centredStrip(screen));
    waitUntil([&] { return !strip.painted(); }, 10s, 5ms);
    Program bare(bareExe());
    if (!waitUntil([&] { return strip.painted(); }, 30s, 1ms)) {
        throw std::runtime_error("the bare window did not show");
    }
    out.cpu = measureCpu(bare.pid(), 20);
    StepTracker steps(10);
    const auto end = Clock::now() + std::chrono::duration<double>(watchSeconds);
    while (Clock::now() < end) {
        const Frame f = strip.read();
        steps.feed(f.runner, Clock::now(), out.ticks);
    }
    // Enter on cell 10, as the robot presses it in the game.
    Window x = screen.windowAt(centredStrip(screen));
    if (!x || !screen.focus(x)) return out;
    for (int i = 0; i < 30; ++i) {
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
        if (waitUntil([&] { return strip.read().runner == 0; }, 80ms, 0ms)) {
            out.enterToZero.push_back(msBetween(pressed, Clock::now()));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The report

// Puts `body` into `file` between the markers of `section`, replacing what was there.
void writeSection(const fs::path& file, const std::string& section, const std::string& body) {
    std::string text;
    if (std::ifstream in(file); in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.empty()) {
        text =
            "# Benchmarks\n\nFigures of `bench/run` (a robot player) and `bench/soak` (a long "
            "game). Each command rewrites its own section; see the README's Benchmarks "
            "section.\n";
    }
    const std::string begin = "<!-- " + section + ":begin -->\n";
    const std::string end = "<!-- " + section + ":end -->\n";
    const std::string block = begin + body + end;
    const auto from = text.find(begin), to = text.find(end);
    if (from != std::string::npos && to != std::string::npos && to > from) {
        text.replace(from, to + end.size() - from, block);
    } else {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "\n" + block;
    }
    std::ofstream(file, std::ios::binary) << text;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", std::localtime(&now));
    return buffer;
}

std::string machine() {
    std::string cpu = output("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'");
    cpu.erase(cpu.find_last_not_of("\n ") + 1);
    std::string wine = output("wine --version 2>/dev/null");
    wine.erase(wine.find_last_not_of("\n ") + 1);
    return wine + ", Xvfb, " + std::to_string(std::thread::hardware_concurrency()) + " cores (" +
           cpu + ")";
}

const char* met(bool ok) {
    return ok ? "met" : "**not met**";
}

// ---------------------------------------------------------------------------------------------
// robot bench

struct Options {
    int runs = 3;
    int startups = 5;
    double minutes = 10;
    fs::path report = "BENCHMARKS.md";
    fs::path data;
};

int bench(const Options& options) {
    e2e::Screen screen;
    std::cerr << "Start-up: " << options.startups << " runs each, alternated\n";
    std::vector<double> gameStart, bareStart, gameKb, bareKb;
    startOnce(screen, pendlikExe());  // warm-up: Wine's own files into the page cache
    startOnce(screen, bareExe());
    for (int i = 0; i < options.startups; ++i) {
        // Alternate which goes first so that neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            const bool game = (i + k) % 2 == 0;
            StartResult r = startOnce(screen, game ? pendlikExe() : bareExe());
            (game ? gameStart : bareStart).push_back(r.startMs);
            (game ? gameKb : bareKb).push_back(static_cast<double>(r.peakKb));
            std::cerr << "  " << (game ? "Pendlik" : "bare   ") << " " << fixed(r.startMs)
                      << " ms, VmHWM " << r.peakKb << " kB\n";
        }
    }

    std::cerr << "Bare window: CPU for 20 s, its ticks for 10 s, then 30 presses of Enter\n";
    BareTicks bare = bareTicks(screen, 10);

    std::vector<SeriesRun> runs;
    for (int i = 0; i < options.runs; ++i) {
        std::cerr << "Series 1, run " << i + 1 << " of " << options.runs << "\n";
        runs.push_back(playSeries(screen, i == 0));
        std::cerr << "  " << runs.back().points << " points: " << runs.back().message << "\n";
    }

    // Figures per interval over all runs.
    struct PerInterval {
        int hits = 0, rounds = 0;
        Ticks ticks;
        std::vector<double> enter, reads;
    };
    std::map<int, PerInterval, std::greater<>> by;
    std::vector<double> allEnter;
    for (const auto& run : runs) {
        for (const auto& round : run.rounds) {
            auto& p = by[round.nominal];
            ++p.rounds;
            p.hits += round.hitSeen ? 1 : 0;
            p.ticks.periods.insert(p.ticks.periods.end(), round.ticks.periods.begin(),
                                   round.ticks.periods.end());
            p.ticks.late += round.ticks.late;
            p.ticks.doubled += round.ticks.doubled;
            p.ticks.odd += round.ticks.odd;
            if (round.enterToZero >= 0) {
                p.enter.push_back(round.enterToZero);
                allEnter.push_back(round.enterToZero);
            }
            p.reads.push_back(round.readPeriod);
        }
    }
    const double bareSpread =
        quantile(bare.ticks.periods, 0.99) - quantile(bare.ticks.periods, 0.01);

    std::ostringstream md;
    md << "## Robot player (`bench/run`)\n\n"
       << "Run " << today() << " on " << machine() << ". The robot reads the row through the "
       << "middle of the squares (one `XGetImage` of 210 x 1 pixels) as fast as it can, times "
       << "every step of the runner with the steady clock and presses Enter (XTest) on the first "
       << "visit of cell 10 after at least max(10, 1 s / interval) ticks. " << options.runs
       << " runs of series 1; the bare window is `bench/bare.cpp`, a WS_POPUP window of the same "
       << "size painted the same way, moving its square on a plain 10 ms `SetTimer`.\n\n";

    // The per-interval table.
    md << "### Series 1, per interval (all runs together)\n\n"
       << "| Interval | Hits seen | Periods | Median | p1 | p99 | p99 - p1 | Late ticks | "
          "Doubled steps | Enter -> cell 0 median | p99 | Read period |\n"
       << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    bool medianOk = true, spreadOk = true;
    std::string medianWorst, spreadWorst;
    for (auto& [nominal, p] : by) {
        const double m = median(p.ticks.periods), lo = quantile(p.ticks.periods, 0.01),
                     hi = quantile(p.ticks.periods, 0.99);
        if (!(std::abs(m - nominal) <= 0.01 * nominal)) {
            medianOk = false;
            medianWorst += " " + std::to_string(nominal) + " ms: " + fixed(m, 2) + ";";
        }
        if (!(hi - lo <= bareSpread)) {
            spreadOk = false;
            spreadWorst += " " + std::to_string(nominal) + " ms: " + fixed(hi - lo, 2) + ";";
        }
        md << "| " << nominal << " ms | " << p.hits << "/" << p.rounds << " | "
           << p.ticks.periods.size() << " | " << fixed(m, 2) << " | " << fixed(lo, 2) << " | "
           << fixed(hi, 2) << " | " << fixed(hi - lo, 2) << " | " << p.ticks.late << " | "
           << p.ticks.doubled << (p.ticks.odd ? " (+" + std::to_string(p.ticks.odd) + " odd)" : "")
           << " | " << fixed(median(p.enter), 2) << " | " << fixed(quantile(p.enter, 0.99), 2)
           << " | " << fixed(median(p.reads), 3) << " |\n";
    }
    md << "| bare 10 ms | - | " << bare.ticks.periods.size() << " | "
       << fixed(median(bare.ticks.periods), 2) << " | "
       << fixed(quantile(bare.ticks.periods, 0.01), 2) << " | "
       << fixed(quantile(bare.ticks.periods, 0.99), 2) << " | " << fixed(bareSpread, 2) << " | "
       << bare.ticks.late << " | " << bare.ticks.doubled << " | "
       << fixed(median(bare.enterToZero), 2) << " | " << fixed(quantile(bare.enterToZero, 0.99), 2)
       << " | - |\n\n"
       << "Periods in ms between two steps seen on the screen. *Late*: a step after more than 1.5 "
          "periods (the runner stood still through a tick); *doubled*: two cells in one step seen "
          "(two ticks drawn as one). *Hits seen*: the runner was still drawn on cell 10 when it "
          "was drawn back on cell 0. *Read period*: median ms between two reads of the strip, "
          "the resolution of every time here.\n\n";

    // Scores.
    md << "### Scores\n\n| Run | Points (of 24) | Rounds played | End message "
          "|\n|---:|---:|---:|---|\n";
    int cleared = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::string message = runs[i].message;
        std::replace(message.begin(), message.end(), '\r', ' ');
        std::replace(message.begin(), message.end(), '\n', ' ');
        md << "| " << i + 1 << " | " << runs[i].points << " | " << runs[i].rounds.size() << " | "
           << message << " |\n";
        if (runs[i].points == 24) ++cleared;
    }
    md << "\nThe robot ends each run by pressing Enter on cell 2 in the first round of series 2 "
          "(a miss), so that the game shows the score.\n\n";

    // Start-up, memory, CPU, size.
    const double startRatio = median(gameStart) / median(bareStart);
    const double kbRatio = median(gameKb) / median(bareKb);
    const auto exeSize = fs::file_size(pendlikExe());
    const auto bareSize = fs::file_size(bareExe());
    md << "### Start-up, memory, CPU, size\n\n"
       << "| Figure | Pendlik.exe | bare window | Ratio |\n|---|---:|---:|---:|\n"
       << "| Start -> frame and white strip on screen, median of " << gameStart.size() << " (ms) | "
       << fixed(median(gameStart)) << " | " << fixed(median(bareStart)) << " | "
       << fixed(startRatio, 3) << " |\n"
       << "| same, min .. max (ms) | "
       << fixed(*std::min_element(gameStart.begin(), gameStart.end())) << " .. "
       << fixed(maxOf(gameStart)) << " | "
       << fixed(*std::min_element(bareStart.begin(), bareStart.end())) << " .. "
       << fixed(maxOf(bareStart)) << " | |\n"
       << "| Peak working set (VmHWM 2 s after start), median (kB) | " << fixed(median(gameKb), 0)
       << " | " << fixed(median(bareKb), 0) << " | " << fixed(kbRatio, 3) << " |\n";
    std::vector<double> seriesKb;
    for (const auto& run : runs) seriesKb.push_back(static_cast<double>(run.peakKb));
    md << "| Peak working set after a whole series 1, max (kB) | " << fixed(maxOf(seriesKb), 0)
       << " | | " << fixed(maxOf(seriesKb) / median(bareKb), 3) << " |\n";
    double cpuPercent = -1, barePercent = -1;
    if (runs.front().cpu && bare.cpu) {
        const auto& c = *runs.front().cpu;
        const auto& b = *bare.cpu;
        cpuPercent = 100 * c.game / c.seconds;
        barePercent = 100 * b.game / b.seconds;
        md << "| CPU of the process at 10 ms ticks (% of a core; s per minute) | "
           << fixed(cpuPercent, 2) << " %; " << fixed(60 * c.game / c.seconds, 2) << " s | "
           << fixed(barePercent, 2) << " %; " << fixed(60 * b.game / b.seconds, 2) << " s | "
           << fixed(cpuPercent / barePercent, 2) << " |\n"
           << "| CPU of the wineserver meanwhile (% of a core) | "
           << fixed(100 * c.wineserver / c.seconds, 2) << " % | "
           << fixed(100 * b.wineserver / b.seconds, 2) << " % | |\n";
    }
    md << "| File size (bytes) | " << exeSize << " | " << bareSize << " | |\n\n"
       << "CPU: utime + stime from `/proc/PID/stat` of the Wine process over "
       << (runs.front().cpu ? fixed(runs.front().cpu->seconds) : std::string("-"))
       << " s of the 10 ms round of run 1 (the robot does not read the screen meanwhile), and "
          "the same for the bare window; the X server's work for the paints is not counted.\n\n";

    // Goals.
    const double enterP99 = quantile(allEnter, 0.99);
    md << "### Against the goals\n\n| Goal | Figure | |\n|---|---|---|\n"
       << "| Robot clears series 1 (24/24) in 3 of 3 runs | " << cleared << " of " << runs.size()
       << " | " << met(cleared == static_cast<int>(runs.size()) && runs.size() >= 3) << " |\n"
       << "| Median tick period within 1 % of nominal at every interval | "
       << (medianOk ? std::string("all within") : "outside:" + medianWorst) << " | "
       << met(medianOk) << " |\n"
       << "| p99 - p1 spread no worse than the bare SetTimer window (" << fixed(bareSpread, 2)
       << " ms) | " << (spreadOk ? std::string("all within") : "wider:" + spreadWorst) << " | "
       << met(spreadOk) << " |\n"
       << "| Enter on target -> runner drawn on cell 0: p99 <= 5 ms | median "
       << fixed(median(allEnter), 2) << " ms, p99 " << fixed(enterP99, 2)
       << " ms (bare window: median " << fixed(median(bare.enterToZero), 2) << ", p99 "
       << fixed(quantile(bare.enterToZero, 0.99), 2) << " ms) | " << met(enterP99 <= 5) << " |\n"
       << "| Start-up <= 1.1 x bare window | " << fixed(startRatio, 3) << " x | "
       << met(startRatio <= 1.1) << " |\n"
       << "| Working set <= 1.2 x bare window | " << fixed(kbRatio, 3) << " x | "
       << met(kbRatio <= 1.2) << " |\n"
       << "| Pendlik.exe <= 1 MB | " << exeSize << " bytes | " << met(exeSize <= 1048576) << " |\n"
       << "| CPU <= 1 % of a core at 10 ms ticks | " << fixed(cpuPercent, 2) << " % | "
       << met(cpuPercent >= 0 && cpuPercent <= 1) << " |\n\n"
       << "![Tick periods seen on the screen](bench/tick-periods.png)\n\n";
    writeSection(options.report, "robot", md.str());

    if (!options.data.empty()) {
        fs::create_directories(options.data);
        std::ofstream ticks(options.data / "ticks.dat"), summary(options.data / "summary.dat");
        for (const auto& run : runs) {
            for (const auto& round : run.rounds) {
                for (double p : round.ticks.periods) ticks << round.nominal << " " << p << "\n";
            }
        }
        std::ofstream bareOut(options.data / "bare.dat");
        for (double p : bare.ticks.periods) bareOut << 10 << " " << p << "\n";
        for (auto& [nominal, p] : by) {
            summary << nominal << " " << median(p.ticks.periods) << " "
                    << quantile(p.ticks.periods, 0.01) << " " << quantile(p.ticks.periods, 0.99)
                    << "\n";
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// robot soak

// The game's objects and memory at one moment.
struct SoakSample {
    double minute = 0;
    long long gdiApi = -1, userApi = -1;  // GetGuiResources; -1 where Wine lacks it
    long long gdiHandles = -1;            // live GDI handles in the game's handle table
    long long windows = -1;               // windows the game owns
    long rssKb = -1, peakKb = -1;
};

SoakSample sampleGame(unsigned windowsPid, pid_t unixPid, Clock::time_point start) {
    SoakSample s;
    s.minute = msBetween(start, Clock::now()) / 60000.0;
    const GuiCounts counts = guiCounts(windowsPid);
    s.gdiApi = counts.gdiApi;
    s.userApi = counts.userApi;
    s.gdiHandles = counts.gdiHandles;
    s.windows = counts.windows;
    s.rssKb = statusKb(unixPid, "VmRSS:");
    s.peakKb = statusKb(unixPid, "VmHWM:");
    return s;
}

// Whether a window of this class shows, waiting up to `timeout` for `wanted`.
std::optional<WinWindow> waitShown(const std::string& className, bool wanted,
                                   std::chrono::milliseconds timeout) {
    std::optional<WinWindow> found;
    waitUntil(
        [&] {
            found.reset();
            for (const auto& w : probe::windows()) {
                if (w.visible && w.className == className) found = w;
            }
            return found.has_value() == wanted;
        },
        timeout, 50ms);
    return found;
}

// A long game: the robot plays round after round while, every so often, it pauses, opens and
// closes the context menu, confirms the settings dialog, opens and closes the help window and
// shows and closes the table.
class Soak {
public:
    Soak(e2e::Screen& screen, const Options& options) : screen_(screen), options_(options) {}

    int run() {
        Program game(pendlikExe());
        auto window = waitForWindow("TForm1", 30s, "Pendlik");
        if (!window) throw std::runtime_error("no game window appeared");
        window_ = *window;
        unixPid_ = game.pid();
        if (!waitUntil([&] { return (x_ = screen_.windowAt(window_.rect)) != 0; }, 10s, 5ms)) {
            throw std::runtime_error("no X window for the game");
        }
        focusGame();
        StripReader strip(screen_, window_.rect);
        start_ = Clock::now();
        const auto end = start_ + std::chrono::duration<double>(options_.minutes * 60);
        auto nextSample = start_;
        auto nextAction = start_ + 15s;
        auto lastChange = Clock::now();
        int lastRunner = -1;
        bool armed = false;  // the runner moved since the last press
        while (Clock::now() < end) {
            const auto now = Clock::now();
            if (now >= nextSample) {
                samples_.push_back(sampleGame(window_.pid, unixPid_, start_));
                const auto& s = samples_.back();
                std::cerr << "  " << fixed(s.minute, 1) << " min: GDI " << s.gdiHandles
                          << ", windows " << s.windows << ", RSS " << s.rssKb << " kB\n";
                nextSample += 30s;
                lastChange = Clock::now();
                continue;
            }
            if (now >= nextAction && lastRunner > 0) {
                act(strip);
                nextAction = Clock::now() + 15s;
                lastChange = Clock::now();
                armed = false;
                continue;
            }
            const Frame f = strip.read();
            if (f.runner != lastRunner) {
                lastChange = Clock::now();
                if (f.runner >= 0 && lastRunner >= 0) armed = true;
                lastRunner = f.runner;
            }
            if (armed && f.runner == 10) {
                screen_.key("Return");
                ++presses_;
                armed = false;
                if (waitUntil([&] { return strip.read().runner == 0; }, 3s, 0ms)) ++backOnZero_;
                lastRunner = 0;
                lastChange = Clock::now();
            }
            if (msBetween(lastChange, Clock::now()) > 8000) {
                recover();
                lastChange = Clock::now();
            }
        }
        samples_.push_back(sampleGame(window_.pid, unixPid_, start_));
        report();
        return 0;
    }

private:
    void focusGame() {
        if (!screen_.focus(x_)) std::cerr << "  could not focus the game window\n";
    }

    // Presses a key in a top-level window of the game other than the game window.
    void pressIn(const WinWindow& w, const char* key) {
        Window x = 0;
        waitUntil(
            [&] {
                x = screen_.windowAt(w.rect);
                if (!x) x = screen_.windowAt(w.client);
                return x != 0;
            },
            5s, 20ms);
        if (x) screen_.focus(x);
        screen_.key(key);
    }

    // Right-clicks the strip and waits for the context menu.
    bool openMenu() {
        screen_.click(window_.rect.left + 100, window_.rect.top + 8, 3);
        return waitShown("#32768", true, 5s).has_value();
    }

    // Picks the menu's item at this position (1 for the first) with the arrow keys.
    void pickItem(int position) {
        for (int i = 0; i < position; ++i) screen_.key("Down");
        screen_.key("Return");
    }

    void act(StripReader& strip) {
        const int kind = actions_ % 5;
        ++actions_;
        bool ok = false;
        const char* names[] = {"pause", "context menu", "settings dialog", "help window", "table"};
        switch (kind) {
            case 0: {  // P pauses the moving runner, P resumes it
                screen_.key("p");
                const int at = strip.read().runner;
                std::this_thread::sleep_for(300ms);
                const bool still =
                    at >= 0 && !waitUntil([&] { return strip.read().runner != at; }, 1500ms, 1ms);
                screen_.key("p");
                ok = still && waitUntil([&] { return strip.read().runner != at; }, 5s, 1ms);
                break;
            }
            case 1:  // the context menu opened and closed with Esc
                if (openMenu()) {
                    screen_.key("Escape");
                    ok = !waitShown("#32768", false, 5s).has_value();
                }
                break;
            case 2:  // "Nastavení..." confirmed with Enter in its field
                if (openMenu()) {
                    pickItem(3);
                    if (auto dialog = waitShown("TForm3", true, 5s)) {
                        pressIn(*dialog, "Return");
                        ok = !waitShown("TForm3", false, 5s).has_value();
                    }
                }
                break;
            case 3:  // the help window from the "?" button, closed with its "Zavřít" button
                screen_.click(window_.rect.left + 8, window_.rect.top + 8);
                if (auto help = waitShown("TForm2", true, 5s)) {
                    for (const auto& child : probe::children(help->hwnd)) {
                        if (child.className == "Button" && child.text == "Zavřít") {
                            screen_.click((child.rect.left + child.rect.right) / 2,
                                          (child.rect.top + child.rect.bottom) / 2);
                        }
                    }
                    ok = !waitShown("TForm2", false, 5s).has_value();
                }
                break;
            case 4:  // "Tabulka..." shown and closed with Enter
                if (openMenu()) {
                    pickItem(4);
                    if (auto table = waitShown("TForm4", true, 5s)) {
                        pressIn(*table, "Return");
                        ok = !waitShown("TForm4", false, 5s).has_value();
                    }
                }
                break;
        }
        focusGame();
        auto& count = done_[names[kind]];
        ++count.first;
        if (ok) ++count.second;
        if (!ok) std::cerr << "  " << names[kind] << " did not go as planned\n";
    }

    // The game stopped moving: a message box, the name dialog or the table may wait for Enter,
    // or a game ended and the next Enter starts a new one.
    void recover() {
        ++recoveries_;
        std::cerr << "  " << fixed(msBetween(start_, Clock::now()) / 60000.0, 1)
                  << " min: nothing moved for 8 s;";
        for (const auto& w : probe::windows()) {
            if (!w.visible || w.pid != window_.pid) continue;
            std::cerr << " " << w.className << " shows;";
            if (w.className == "#32770") {
                if (auto text = messageBoxText(1s)) std::cerr << " \"" << *text << "\";";
            }
            if (w.className == "#32770" || w.className == "TForm5" || w.className == "TForm4" ||
                w.className == "TForm3") {
                pressIn(w, "Return");
                std::this_thread::sleep_for(300ms);
            } else if (w.className == "#32768") {
                focusGame();
                screen_.key("Escape");
            }
        }
        std::cerr << " Enter in the game\n";
        focusGame();
        screen_.key("Return");
    }

    void report() {
        std::ostringstream md;
        const auto& first = samples_.front();
        const auto& last = samples_.back();
        md << "## Soak (`bench/soak`)\n\n"
           << "Run " << today() << " on " << machine() << ": one game process for "
           << fixed(last.minute, 1) << " minutes. The robot played (" << presses_
           << " presses on cell 10, " << backOnZero_
           << " with the runner drawn back on cell 0 at once) and every 15 s did one of:";
        for (const auto& [name, count] : done_) {
            md << " " << name << " " << count.second << "/" << count.first << ",";
        }
        md << " (done as planned / tried); it had to close a window or start a new game "
           << recoveries_ << " times. Every 30 s `bench/win32/guiprobe.exe` counted the game's "
           << "objects and `/proc` gave its memory.\n\n"
           << "Wine does not implement `GetGuiResources` (it answers "
           << (first.gdiApi < 0 ? "ERROR_CALL_NOT_IMPLEMENTED" : std::to_string(first.gdiApi))
           << "), so the GDI count is the live, non-stock entries of the game's GDI handle table "
              "(which the process's PEB points to) and the USER count is the windows the game "
              "owns.\n\n";
        auto row = [&](const char* name, auto get) {
            double top = -1;
            for (const auto& s : samples_) top = std::max(top, static_cast<double>(get(s)));
            md << "| " << name << " | " << get(first) << " | " << get(last) << " | "
               << fixed(top, 0) << " |\n";
        };
        md << "| Figure | Start | End | Max |\n|---|---:|---:|---:|\n";
        row("GDI handles", [](const SoakSample& s) { return s.gdiHandles; });
        row("Windows (USER)", [](const SoakSample& s) { return s.windows; });
        row("GetGuiResources GDI", [](const SoakSample& s) { return s.gdiApi; });
        row("GetGuiResources USER", [](const SoakSample& s) { return s.userApi; });
        row("Working set, VmRSS (kB)", [](const SoakSample& s) { return s.rssKb; });
        row("Peak working set, VmHWM (kB)", [](const SoakSample& s) { return s.peakKb; });
        md << "\n<details><summary>All samples</summary>\n\n"
           << "| Minute | GDI handles | Windows | VmRSS (kB) | VmHWM (kB) |\n"
           << "|---:|---:|---:|---:|---:|\n";
        for (const auto& s : samples_) {
            md << "| " << fixed(s.minute, 1) << " | " << s.gdiHandles << " | " << s.windows << " | "
               << s.rssKb << " | " << s.peakKb << " |\n";
        }
        md << "\n</details>\n\n";
        writeSection(options_.report, "soak", md.str());
    }

    e2e::Screen& screen_;
    const Options& options_;
    WinWindow window_;
    Window x_ = 0;
    pid_t unixPid_ = -1;
    Clock::time_point start_;
    std::vector<SoakSample> samples_;
    std::map<std::string, std::pair<int, int>> done_;
    int actions_ = 0, presses_ = 0, backOnZero_ = 0, recoveries_ = 0;
};

int soak(const Options& options) {
    e2e::Screen screen;
    return Soak(screen, options).run();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") || !std::getenv("WINEPREFIX")) {
        std::cerr << "robot: DISPLAY and WINEPREFIX must be set (bench/run sets both)\n";
        return 2;
    }
    if (argc < 2) {
        std::cerr << "usage: robot bench|soak [--runs N] [--startups N] [--minutes N] "
                     "[--report FILE] [--data DIR]\n";
        return 2;
    }
    Options options;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--runs") {
            options.runs = std::stoi(value);
        } else if (name == "--startups") {
            options.startups = std::stoi(value);
        } else if (name == "--minutes") {
            options.minutes = std::stod(value);
        } else if (name == "--report") {
            options.report = value;
        } else if (name == "--data") {
            options.data = value;
        } else {
            std::cerr << "robot: unknown option " << name << "\n";
            return 2;
        }
    }
    try {
        const std::string mode = argv[1];
        if (mode == "bench") return bench(options);
        if (mode == "soak") return soak(options);
        std::cerr << "robot: unknown mode " << mode << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "robot: " << error.what() << "\n";
        return 1;
    }
}
