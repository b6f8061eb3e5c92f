// robot: a player made of the end-to-end harness. On each front end in turn (Pendlik.exe under
// Wine, pendlik on Qt) it watches the strip with one-row screen reads, timestamps every step of
// the runner, presses Enter the moment it sees the runner on the target, and measures what a
// player feels: the tick period on screen, the delay from Enter to the runner drawn back on cell
// 0, the start-up time, the memory and the CPU time, each against the front end's bare window.
// It writes one section of BENCHMARKS.md with every front end side by side.
//
//   robot [--fair] [--runs N] [--startups N] [--only win32|qt] [--report FILE] [--data DIR]
//
// With --fair it measures instead whether each press is judged by what the screen showed when
// the key was pressed, quiet and busy (fair.h), series 1 played N times under each condition.
// DIR receives the tick periods as text for plotting. Needs DISPLAY, and WINEPREFIX for the
// Windows program (bench/run sets both).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "fair.h"
#include "front_end.h"
#include "harness.h"
#include "report.h"
#include "wine.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Environment = std::vector<std::pair<std::string, std::string>>;

// Pendlik.exe and bench/win32/bare.exe under Wine: both centred on the screen, as a first start
// without a settings file places the game.
class WineFrontEnd : public FrontEnd {
public:
    std::string name() const override { return "Pendlik.exe"; }
    std::string bareName() const override { return "bare Win32 window"; }
    std::string platform() const override { return wineVersion(); }
    std::string bareSource() const override { return "bench/win32/bare.cpp"; }
    std::unique_ptr<Process> start(bool bare) override {
        return startUnderWine(file(bare), bare ? Environment{} : gameEnvironment);
    }
    e2e::Rect strip(e2e::Screen& screen, bool) const override {
        const int left = (screen.width() - 212) / 2, top = (screen.height() - 27) / 2;
        return {left, top, left + 212, top + 27};
    }
    fs::path file(bool bare) const override {
        return e2e::win32BuildDir() / (bare ? "bench/win32/bare.exe" : "Pendlik.exe");
    }
    pid_t helper() const override { return wineserverPid(); }
};

// pendlik and bench/qt/bare_qt on Qt's X11 platform: both at (20, 20), where the settings file
// of the game's fresh XDG home puts it.
class QtFrontEnd : public FrontEnd {
public:
    std::string name() const override { return "pendlik"; }
    std::string bareName() const override { return "bare Qt window"; }
    std::string platform() const override { return "Qt " QT_VERSION_TEXT " (xcb)"; }
    std::string bareSource() const override { return "bench/qt/bare.cpp"; }
    std::unique_ptr<Process> start(bool bare) override {
        fs::path home = makeTempFolder();
        fs::create_directories(home / "config/pendlik");
        std::ofstream(home / "config/pendlik/Pendlik.dat") << "[anastav]\nleft=20\ntop=20\n";
        std::vector<std::string> argv{file(bare).string()};
        if (bare) argv.push_back("10");
        Environment environment{{"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()},
                                {"QT_QPA_PLATFORM", "xcb"}};
        if (!bare)
            environment.insert(environment.end(), gameEnvironment.begin(), gameEnvironment.end());
        return std::make_unique<Process>(argv, home, environment);
    }
    e2e::Rect strip(e2e::Screen&, bool) const override { return {20, 20, 232, 47}; }
    fs::path file(bool bare) const override { return bare ? BARE_QT_BINARY : PENDLIK_BINARY; }
};

int usage() {
    std::cerr << "usage: robot [--fair] [--runs N] [--startups N] [--only win32|qt] "
                 "[--report FILE] [--data DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    fs::path report = "BENCHMARKS.md", data;
    std::string only;
    bool fair = false;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--fair") {
            fair = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[i + 1];
        if (name == "--runs") {
            options.runs = std::atoi(value.c_str());
        } else if (name == "--startups") {
            options.startups = std::atoi(value.c_str());
        } else if (name == "--only" && (value == "win32" || value == "qt")) {
            only = value;
        } else if (name == "--report") {
            report = value;
        } else if (name == "--data") {
            data = value;
        } else {
            return usage();
        }
    }
    if (options.runs < 1 || options.startups < 1) return usage();
    if (!std::getenv("DISPLAY") || (only != "qt" && !std::getenv("WINEPREFIX"))) {
        std::cerr << "robot: DISPLAY and WINEPREFIX must be set (bench/run sets both)\n";
        return 2;
    }
    try {
        RunInfo run{now(), load(), "", options};
        e2e::Screen screen;
        WineFrontEnd wine;
        QtFrontEnd qt;
        std::vector<std::pair<std::string, FrontEnd*>> frontEnds;
        if (only != "qt") frontEnds.emplace_back("win32", &wine);
        if (only != "win32") frontEnds.emplace_back("qt", &qt);
        if (fair) {
            // A section of each front end's, so that one can be measured again alone, after
            // the method they share.
            writeSection(report, "fair-method", fairMethod());
            const int hogs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            for (auto& [key, frontEnd] : frontEnds) {
                const FairFigures figures = measureFairness(screen, *frontEnd, options.runs);
                writeSection(report, "fair-" + key,
                             fairSection({figures}, now(), options.runs, hogs));
            }
            return 0;
        }
        std::vector<FrontEndFigures> figures;
        for (auto& [key, frontEnd] : frontEnds) {
            figures.push_back(measureFrontEnd(screen, *frontEnd, options));
            if (!data.empty()) writePlotData(data, key, figures.back());
        }
        run.loadAfter = load();
        writeSection(report, "robot", robotSection(figures, run));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "robot: " << error.what() << "\n";
        return 1;
    }
}
