// soak: one game of Pendlik.exe played under Wine for a long while (10 minutes by default), with
// a pause, the context menu, the settings dialog, the help window or the table every 15 s in
// between. Every 30 s bench/win32/guiprobe.exe counts the game's GDI handles and windows and
// /proc gives its memory, so that a leak shows as growth in its section of BENCHMARKS.md.
//
//   soak [--minutes N] [--report FILE]
//
// Needs DISPLAY and WINEPREFIX (bench/soak sets both).
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "measure.h"
#include "process.h"
#include "report.h"
#include "wine.h"

namespace {

using namespace e2e;
using namespace measure;
using namespace bench;
namespace fs = std::filesystem;

struct SoakOptions {
    double minutes = 10;
    fs::path report = "BENCHMARKS.md";
};

fs::path pendlikExe() {
    return win32BuildDir() / "Pendlik.exe";
}

std::string machine() {
    return wineVersion() + ", Xvfb, " + processor();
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
    Soak(e2e::Screen& screen, const SoakOptions& options) : screen_(screen), options_(options) {}

    int run() {
        auto game = startUnderWine(pendlikExe());
        auto window = waitForWindow(window_class::kGame, 30s, "Pendlik");
        if (!window) throw std::runtime_error("no game window appeared");
        window_ = *window;
        unixPid_ = game->pid();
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
                    if (auto dialog = waitShown(window_class::kSettings, true, 5s)) {
                        pressIn(*dialog, "Return");
                        ok = !waitShown(window_class::kSettings, false, 5s).has_value();
                    }
                }
                break;
            case 3:  // the help window from the "?" button, closed with its "Zavřít" button
                screen_.click(window_.rect.left + 8, window_.rect.top + 8);
                if (auto help = waitShown(window_class::kHelp, true, 5s)) {
                    for (const auto& child : probe::children(help->hwnd)) {
                        if (child.className == "Button" && child.text == "Zavřít") {
                            screen_.click((child.rect.left + child.rect.right) / 2,
                                          (child.rect.top + child.rect.bottom) / 2);
                        }
                    }
                    ok = !waitShown(window_class::kHelp, false, 5s).has_value();
                }
                break;
            case 4:  // "Tabulka..." shown and closed with Enter
                if (openMenu()) {
                    pickItem(4);
                    if (auto table = waitShown(window_class::kTable, true, 5s)) {
                        pressIn(*table, "Return");
                        ok = !waitShown(window_class::kTable, false, 5s).has_value();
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
            if (w.className == "#32770" || w.className == window_class::kName ||
                w.className == window_class::kTable || w.className == window_class::kSettings) {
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
           << "Run " << now() << " on " << machine() << ": one game process for "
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
    const SoakOptions& options_;
    WinWindow window_;
    Window x_ = 0;
    pid_t unixPid_ = -1;
    Clock::time_point start_;
    std::vector<SoakSample> samples_;
    std::map<std::string, std::pair<int, int>> done_;
    int actions_ = 0, presses_ = 0, backOnZero_ = 0, recoveries_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") || !std::getenv("WINEPREFIX")) {
        std::cerr << "soak: DISPLAY and WINEPREFIX must be set (bench/soak sets both)\n";
        return 2;
    }
    SoakOptions options;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc || (name != "--minutes" && name != "--report")) {
            std::cerr << "usage: soak [--minutes N] [--report FILE]\n";
            return 2;
        }
        if (name == "--minutes") options.minutes = std::atof(argv[i + 1]);
        if (name == "--report") options.report = argv[i + 1];
    }
    try {
        e2e::Screen screen;
        return Soak(screen, options).run();
    } catch (const std::exception& error) {
        std::cerr << "soak: " << error.what() << "\n";
        return 1;
    }
}
