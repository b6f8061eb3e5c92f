// qt_robot: a player made of the X display of the end-to-end tests, playing series 1 on pendlik,
// the native Qt program, and watching a bare Qt window on the same timer. It reads the
// squares' row as fast as it can, times every step of the runner, presses Enter the moment it
// sees the runner on cell 10, and prints a section for BENCHMARKS.md: the tick period on screen
// per interval, the delay from Enter to the runner drawn back on cell 0, start-up times, memory
// and CPU time, against the bare window.
//
//   qt_robot [--runs N] [--startups N]
//
// Needs DISPLAY (bench/run-qt starts Xvfb).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "measure.h"
#include "screen.h"

namespace {

using namespace e2e;
using namespace measure;
namespace fs = std::filesystem;

constexpr Rect kWindow{20, 20, 232, 47};  // both windows, at cell size 10

// A program started on its own XDG home, killed at the end.
class Process {
public:
    Process(const char* binary, const std::vector<std::string>& arguments = {}) {
        std::string pattern = (fs::temp_directory_path() / "pendlik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        home_ = pattern;
        fs::create_directories(home_ / "config/pendlik");
        std::ofstream(home_ / "config/pendlik/Pendlik.dat") << "[anastav]\nleft=20\ntop=20\n";
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (!freopen("/dev/null", "w", stderr)) _exit(127);
            std::vector<char*> argv{const_cast<char*>(binary)};
            for (const auto& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(binary, argv.data());
            _exit(127);
        }
    }
    ~Process() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

private:
    fs::path home_;
    pid_t pid_ = -1;
    Clock::time_point started_;
};

// Steps of the runner seen on the screen: periods between single steps, and steps of two or
// more cells at once (ticks drawn as one).
struct Steps {
    std::vector<double> periods;
    int skipped = 0;
    int count = 0;
    int cell = -1;
    Clock::time_point at;
    void feed(int seen, Clock::time_point now) {
        if (seen < 0 || seen == cell) return;
        if (cell >= 0) {
            if (std::abs(seen - cell) == 1 || (seen == 19 && cell == 20) ||
                (seen == 1 && cell == 0)) {
                periods.push_back(msBetween(at, now));
            } else {
                ++skipped;
            }
            ++count;
        }
        cell = seen;
        at = now;
    }
};

struct Round {
    Steps steps;
    std::vector<double> enterToZero;
};

// Plays series 1 (20 rounds, 200 ms down to 10 ms); false when the game ended early.
bool playSeries(e2e::Screen& screen, std::map<int, Round>& rounds, double& cpuAt10, long& peakKb) {
    Process game(PENDLIK_BINARY);
    if (!waitUntil([&] { return screen.windowAt(kWindow) != 0; }, 20s, 5ms)) return false;
    if (!screen.focus(screen.windowAt(kWindow))) return false;
    for (int interval = 200; interval >= 10; interval -= 10) {
        // The countdown's end: its first tick parts the red squares, its last brings them
        // together on cell 10 again.
        if (interval < 200 &&
            !waitUntil(
                [&] { return StripReader(screen, kWindow).read().reds != std::vector<int>{10}; },
                5s)) {
            return false;
        }
        if (!waitUntil(
                [&] { return StripReader(screen, kWindow).read().reds == std::vector<int>{10}; },
                10s)) {
            return false;
        }
        Round& round = rounds[interval];
        Steps steps;
        // At 10 ms five seconds, for a CPU figure above the clock's 10 ms resolution.
        const int minSteps = interval == 10 ? 500 : std::max(10, 1000 / interval);
        const double cpu0 = cpuSeconds(game.pid());
        const auto watch0 = Clock::now();
        for (;;) {
            const auto now = Clock::now();
            const Frame frame = StripReader(screen, kWindow).read();
            if (frame.white == 0) return false;  // dark: a message box, the game is over
            steps.feed(frame.runner, now);
            if (steps.count >= minSteps && frame.runner == 10) break;
            if (msBetween(watch0, now) > 60000) return false;
        }
        screen.key("Return");
        const auto pressed = Clock::now();
        if (interval == 10) {
            cpuAt10 = (cpuSeconds(game.pid()) - cpu0) / (msBetween(watch0, pressed) / 1000);
        }
        if (!waitUntil([&] { return StripReader(screen, kWindow).read().runner == 0; }, 5s, 0ms))
            return false;
        round.enterToZero.push_back(msBetween(pressed, Clock::now()));
        round.steps.periods.insert(round.steps.periods.end(), steps.periods.begin(),
                                   steps.periods.end());
        round.steps.skipped += steps.skipped;
    }
    peakKb = statusKb(game.pid(), "VmHWM:");
    return true;
}

struct Bare {
    Steps steps;
    double cpu = 0;
    long peakKb = -1;
};

Bare watchBare(e2e::Screen& screen, double seconds, const std::vector<std::string>& arguments) {
    Bare bare;
    Process window(BARE_BINARY, arguments);
    waitUntil([&] { return StripReader(screen, kWindow).painted(); }, 20s, 5ms);
    const double cpu0 = cpuSeconds(window.pid());
    const auto start = Clock::now();
    while (msBetween(start, Clock::now()) < seconds * 1000) {
        bare.steps.feed(StripReader(screen, kWindow).read().runner, Clock::now());
    }
    bare.cpu = (cpuSeconds(window.pid()) - cpu0) / seconds;
    bare.peakKb = statusKb(window.pid(), "VmHWM:");
    return bare;
}

// Milliseconds from the start of the process to its strip painted on the screen.
double startUp(e2e::Screen& screen, const char* binary, const std::vector<std::string>& arguments) {
    Process process(binary, arguments);
    waitUntil([&] { return StripReader(screen, kWindow).painted(); }, 20s, 0ms);
    const double ms = msBetween(process.started(), Clock::now());
    return ms;
}

std::string output(const char* command) {
    std::string text;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 1, startups = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--startups")) startups = std::atoi(argv[i + 1]);
    }
    e2e::Screen screen;
    std::map<int, Round> rounds;
    std::vector<double> cpuAt10;
    long gamePeak = -1;
    int completed = 0;
    for (int run = 0; run < runs; ++run) {
        double cpu = std::nan("");
        if (playSeries(screen, rounds, cpu, gamePeak)) {
            ++completed;
            cpuAt10.push_back(cpu);
        }
        waitUntil([&] { return screen.windowAt(kWindow) == 0; }, 10s, 10ms);
    }
    const Bare bare = watchBare(screen, 5, {"10"});
    const Bare onQTimer = watchBare(screen, 5, {"10", "qtimer"});
    std::vector<double> gameStarts, bareStarts;
    for (int i = 0; i < startups; ++i) {
        gameStarts.push_back(startUp(screen, PENDLIK_BINARY, {}));
        bareStarts.push_back(startUp(screen, BARE_BINARY, {"10"}));
    }

    std::ostringstream out;
    out << "## Robot player on the native program (`bench/run-qt`)\n\n"
        << "Run " << output("date -u '+%Y-%m-%d %H:%M'") << " on Qt " << QT_VERSION_TEXT
        << " (xcb), Xvfb, " << std::thread::hardware_concurrency() << " cores. The robot reads the "
        << "row through the squares (one `XGetImage` of 210 x 1 pixels) as fast as it can, times "
        << "every step of the runner and presses Enter (XTest) on cell 10 after at least "
        << "max(10, 1 s / interval) steps (500 at 10 ms). " << completed << " of " << runs
        << " series 1 played through; the bare window is `bench/qt/bare.cpp`, a frameless Qt "
           "window painted the same way, moving its square on the game's 10 ms timer (a timerfd); "
           "the last column is the same window on a 10 ms precise `QTimer`.\n\n"
        << "| Interval | Periods | Median | p1 | p99 | Skipped steps | Enter -> cell 0 median | "
           "max |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (int interval = 200; interval >= 10; interval -= 10) {
        const Round& r = rounds[interval];
        out << "| " << interval << " ms | " << r.steps.periods.size() << " | "
            << fixed(quantile(r.steps.periods, 0.5), 2) << " | "
            << fixed(quantile(r.steps.periods, 0.01), 2) << " | "
            << fixed(quantile(r.steps.periods, 0.99), 2) << " | " << r.steps.skipped << " | "
            << fixed(quantile(r.enterToZero, 0.5), 2) << " | "
            << fixed(quantile(r.enterToZero, 1), 2) << " |\n";
    }
    const Round& at10 = rounds[10];
    const auto spread = [](const std::vector<double>& periods) {
        return fixed(quantile(periods, 0.99) - quantile(periods, 0.01), 2);
    };
    out << "\n| At 10 ms | pendlik | bare Qt window | bare, on QTimer |\n|---|---:|---:|---:|\n"
        << "| Tick period on screen, median (ms) | " << fixed(quantile(at10.steps.periods, 0.5), 2)
        << " | " << fixed(quantile(bare.steps.periods, 0.5), 2) << " | "
        << fixed(quantile(onQTimer.steps.periods, 0.5), 2) << " |\n"
        << "| p99 - p1 (ms) | " << spread(at10.steps.periods) << " | " << spread(bare.steps.periods)
        << " | " << spread(onQTimer.steps.periods) << " |\n"
        << "| Skipped steps | " << at10.steps.skipped << " | " << bare.steps.skipped << " | "
        << onQTimer.steps.skipped << " |\n"
        << "| CPU (% of a core) | " << fixed(100 * quantile(cpuAt10, 0.5), 1) << " % | "
        << fixed(100 * bare.cpu, 1) << " % | " << fixed(100 * onQTimer.cpu, 1) << " % |\n"
        << "| Start-up to the strip on screen, median of " << startups << " (ms) | "
        << fixed(quantile(gameStarts, 0.5), 0) << " | " << fixed(quantile(bareStarts, 0.5), 0)
        << " | |\n"
        << "| Peak resident memory, VmHWM (kB) | " << gamePeak << " | " << bare.peakKb << " | "
        << onQTimer.peakKb << " |\n";
    std::cout << out.str();
    return 0;
}
