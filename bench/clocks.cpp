// clocks: how precisely each desktop program can tell when a key went down. Sends Enter through
// XTest, noting the system's monotonic clock just before the request and once the server has
// handled it (the server stamps the key in between), and compares what the program was told:
//
//   clocks x11 KEYS [--busy]
//       to a window of its own: the X server's time of each key (what pendlik gets from Qt)
//       against the monotonic clock;
//   clocks wine KEYS PROBE-OUTPUT [--busy]
//       to the window "clocks probe" of bench/win32/clocks.exe under Wine: the key's
//       GetMessageTime, and where the game puts it on the performance counter (KeyStampClock),
//       against the raw monotonic clock, which Wine's performance counter and tick count are
//       (checked in the figures: every key is handled within a few ms after it was sent).
//
// --busy runs one CPU hog per core meanwhile. Prints a markdown table of the figures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fair.h"
#include "measure.h"

namespace {

// The clock the X server stamps keys with; Wine's tick count and performance counter run on the
// raw monotonic clock, which NTP does not slew.
clockid_t kernelClock = CLOCK_MONOTONIC;

double monoMs() {
    timespec t{};
    clock_gettime(kernelClock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Sent {
    double before = 0, after = 0;  // the monotonic clock around the key's request, ms
};

// The figures of one difference over all keys: least, median, 99th percentile, most.
std::string row(const std::string& what, std::vector<double> values, int digits = 1) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
    };
    std::ostringstream out;
    out << "| " << what << " | " << values.size();
    for (const double v : {values.front(), at(0.5), at(0.99), values.back()}) {
        out << " | " << measure::fixed(v, digits);
    }
    out << " |\n";
    return out.str();
}

const char* kHeader =
    "| difference, ms | keys | least | median | p99 | most |\n"
    "| --- | --- | --- | --- | --- | --- |\n";

class Keyboard {
public:
    Keyboard() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("cannot open the X display");
        enter_ = XKeysymToKeycode(display_, XStringToKeysym("Return"));
        escape_ = XKeysymToKeycode(display_, XStringToKeysym("Escape"));
    }
    ~Keyboard() { XCloseDisplay(display_); }
    Display* display() const { return display_; }

    Sent press(bool escape = false) {
        const KeyCode key = escape ? escape_ : enter_;
        Sent s;
        s.before = monoMs();
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XSync(display_, False);
        s.after = monoMs();
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        XSync(display_, False);
        return s;
    }

private:
    Display* display_;
    KeyCode enter_, escape_;
};

// Gaps of 20 to 150 ms between keys, so that they fall anywhere in the clocks' steps.
void pause(std::mt19937& random) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(20'000, 150'000)(random)));
}

int x11(int keys) {
    Keyboard keyboard;
    Display* d = keyboard.display();
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0,
                                         WhitePixel(d, DefaultScreen(d)));
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &a);
    XSelectInput(d, w, KeyPressMask | ExposureMask);
    XMapRaised(d, w);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    std::mt19937 random(1);
    std::vector<double> stampLessBefore, afterLessStamp, handledLessStamp, spread;
    int outside = 0;
    for (int i = 0; i < keys; ++i) {
        const Sent s = keyboard.press();
        XEvent e{};
        do XNextEvent(d, &e);
        while (e.type != KeyPress);
        const double handled = monoMs();
        // The server's time is the monotonic clock's low 32 bits in whole milliseconds.
        const auto low = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.before));
        const double stamp = std::floor(s.before) + static_cast<std::int32_t>(e.xkey.time - low);
        stampLessBefore.push_back(stamp - s.before);
        afterLessStamp.push_back(s.after - stamp);
        handledLessStamp.push_back(handled - stamp);
        spread.push_back(s.after - s.before);
        if (stamp < std::floor(s.before) || stamp > s.after) ++outside;
        pause(random);
    }
    std::cout << kHeader
              << row("X server's time less the monotonic clock before the key", stampLessBefore)
              << row("the monotonic clock once the server had the key, less its time",
                     afterLessStamp)
              << row("the key's request, before to after", spread)
              << row("the key handled by the client, less its time", handledLessStamp)
              << "\nKeys whose time is outside the whole milliseconds of their request: " << outside
              << " of " << keys << ".\n";
    return 0;
}

// The first window named `name` under `parent`, depth first; 0 for none.
Window windowNamed(Display* d, Window parent, const char* name) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
            if (std::string(title) == name) found = children[i];
            XFree(title);
        }
        if (found == 0) found = windowNamed(d, children[i], name);
    }
    if (children) XFree(children);
    return found;
}

int wine(int keys, const std::string& probeOutput) {
    kernelClock = CLOCK_MONOTONIC_RAW;
    Keyboard keyboard;
    Display* d = keyboard.display();
    const Window window = windowNamed(d, DefaultRootWindow(d), "clocks probe");
    if (window == 0) throw std::runtime_error("no window \"clocks probe\"");
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 random(1);
    std::vector<Sent> sent;
    for (int i = 0; i < keys; ++i) {
        sent.push_back(keyboard.press());
        pause(random);
    }
    // The probe's lines for every key (it may still be catching up on a busy machine).
    struct Seen {
        double handled;
        std::uint32_t stamp;
        std::uint64_t tick;
        std::int64_t placed;
    };
    std::vector<Seen> seen;
    for (int attempt = 0; attempt < 300 && seen.size() < sent.size(); ++attempt) {
        seen.clear();
        std::ifstream in(probeOutput);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            long long us = 0, placed = 0;
            unsigned long long stamp = 0, tick = 0;
            if (fields >> kind >> us >> stamp >> tick >> placed && kind == "key") {
                seen.push_back({static_cast<double>(us) / 1000.0, static_cast<std::uint32_t>(stamp),
                                tick, placed});
            }
        }
        if (seen.size() < sent.size()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    keyboard.press(true);
    if (seen.size() != sent.size()) {
        std::cerr << "the probe saw " << seen.size() << " of " << sent.size() << " keys\n";
        return 1;
    }
    std::vector<double> stampLessBefore, placedLessBefore, handledLessBefore, tickLessBefore,
        placedOutside;
    int placedEarly = 0, placedLate = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Sent& s = sent[i];
        const Seen& k = seen[i];
        const auto low = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.before));
        stampLessBefore.push_back(std::floor(s.before) + static_cast<std::int32_t>(k.stamp - low) -
                                  s.before);
        handledLessBefore.push_back(k.handled - s.before);
        tickLessBefore.push_back(static_cast<double>(k.tick) - s.before);
        if (k.placed >= 0) {
            const double placed = static_cast<double>(k.placed);
            placedLessBefore.push_back(placed - s.before);
            // How far the placement's millisecond lies outside the request: negative before it.
            placedOutside.push_back(placed + 1 < s.before ? placed + 1 - s.before
                                    : placed > s.after    ? placed - s.after
                                                          : 0.0);
            // The key went down within [before, after]; the placement is a whole millisecond.
            if (placed + 1 < s.before) ++placedEarly;
            if (placed > s.after) ++placedLate;
        }
    }
    std::cout << kHeader
              << row("GetMessageTime less the raw monotonic clock before the key", stampLessBefore)
              << row("the key put on the performance counter, less the clock before it",
                     placedLessBefore)
              << row("the key put on the performance counter, outside its request (before it "
                     "< 0 < after it)",
                     placedOutside)
              << row("the performance counter at WM_KEYDOWN, less the clock before the key",
                     handledLessBefore)
              << row("the tick count at WM_KEYDOWN, less the clock before the key", tickLessBefore)
              << "\nKeys whose placed millisecond ends before their request: " << placedEarly
              << "; begins after it: " << placedLate << " (of " << placedLessBefore.size()
              << ").\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        const bool busy = std::erase(args, "--busy") > 0;
        std::optional<bench::CpuHogs> hogs;
        if (busy) hogs.emplace(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
        if (args.size() == 2 && args[0] == "x11") return x11(std::stoi(args[1]));
        if (args.size() == 3 && args[0] == "wine") return wine(std::stoi(args[1]), args[2]);
        std::cerr << "usage: clocks x11 KEYS [--busy] | clocks wine KEYS PROBE-OUTPUT [--busy]\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "clocks: " << e.what() << "\n";
        return 1;
    }
}
