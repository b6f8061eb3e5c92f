/*
 * Measures whether the game judges a press by the cell its screen showed at that moment.
 * measureFairness plays series 1 repeatedly under four conditions, quiet or with CPU hogs, and
 * judged on arrival or by the press's time. In each run playFairSeries follows the strip, has Hand
 * press Enter and read the runner's cell in one go, then waits for the game's visible answer. The
 * presses gather in a FairCondition, and fairSection counts them into a markdown table beneath the
 * explanation from fairMethod.
 */
#include "fair.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "report.h"

namespace bench {

namespace {

using namespace e2e;
using namespace measure;
using namespace std::chrono_literals;

// The robot's hand: Enter through XTest and a read of the squares' row sent in one go on a
// connection of its own, so that the server handles the read right after it stamped the key,
// before any other client's drawing can come between (its requests are handled in order).
class Hand {
public:
    // Cells are square and 21 of them span the width less two pixels: a window 65 wide gives (65 -
    // 2) / 21 = 3 pixels a cell. The lower bound of 1 keeps the width of the image read above
    // zero.
    explicit Hand(Rect window) : window_(window), scale_(std::max(1, (window.width() - 2) / 21)) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("cannot open the X display");
        enter_ = XKeysymToKeycode(display_, XStringToKeysym("Return"));
    }
    ~Hand() { XCloseDisplay(display_); }
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;

    // Presses and releases Enter, then reads the runner's cell (-1 for none); `spread` is the
    // time the whole took on the robot's clock, within which the key was stamped.
    int pressAndRead(Clock::time_point& before, double& spread) {
        before = Clock::now();
        // Xlib queues both key events and sends them along with the image request, whose reply is
        // then waited for. A sync between them would let other clients draw after the stamp and
        // before the read.
        XTestFakeKeyEvent(display_, enter_, True, CurrentTime);
        XTestFakeKeyEvent(display_, enter_, False, CurrentTime);
        // One pixel row through the squares, read from the root window, so it holds what the
        // screen shows there whichever window drew it.
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), window_.left + 1,
                                  window_.top + 16 + scale_ / 2, static_cast<unsigned>(21 * scale_),
                                  1, AllPlanes, ZPixmap);
        spread = msBetween(before, Clock::now());
        if (!image) throw std::runtime_error("XGetImage failed");
        int runner = -1, runners = 0;
        for (int c = 0; c < 21; ++c) {
            // Samples the middle of the cell: at 3 pixels a cell, cell 10 is read at x = 10 * 3 +
            // 1 = 31.
            const unsigned long value = XGetPixel(image, c * scale_ + scale_ / 2, 0);
            const Rgb p{channel(value, image->red_mask), channel(value, image->green_mask),
                        channel(value, image->blue_mask)};
            if (p == kBlue || p == kLime) ++runners, runner = c;
        }
        XDestroyImage(image);
        // Two coloured cells are as ambiguous as none, so both give -1, which later counts as off
        // target.
        return runners == 1 ? runner : -1;
    }

private:
    // Brings one colour channel to 0..255 whatever the visual's depth: with mask 0xF800 the shift
    // is 11 and the largest value 31, so 31 becomes 255 and 15 becomes 123. A zero mask has to
    // return early, since the shift loop would find no set bit to stop at.
    static unsigned char channel(unsigned long value, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long bits = mask >> shift;
        return static_cast<unsigned char>(((value & mask) >> shift) * 255 / bits);
    }

    Display* display_;
    KeyCode enter_;
    Rect window_;
    int scale_;
};

void focusWindow(e2e::Screen& screen, const Rect& rect) {
    Window x = 0;
    if (!waitUntil([&] { return (x = screen.windowAt(rect)) != 0; }, 10s, 5ms) ||
        !screen.focus(x)) {
        throw std::runtime_error("cannot focus the window at the strip");
    }
}

// Plays series 1 on a fresh game, pressing Enter on the first visit of cell 10 in each round.
// Returns whether no normal round was missed.
bool playFairSeries(e2e::Screen& screen, FrontEnd& frontEnd, FairCondition& into) {
    const Rect rect = frontEnd.strip(screen, false);
    StripReader strip(screen, rect);
    // Checked before the start: a strip left over from an earlier run would otherwise pass for the
    // new game's.
    if (!waitUntil([&] { return !strip.painted(); }, 10s, 5ms)) {
        throw std::runtime_error("a window is still showing where the strip goes");
    }
    auto game = frontEnd.start(false);
    if (!waitUntil([&] { return strip.painted(); }, 60s, 1ms)) {
        throw std::runtime_error("the game did not show its strip");
    }
    focusWindow(screen, rect);
    Hand hand(rect);
    // Twenty rounds, 200 down to 10; those from 40 down are the four bonus rounds.
    for (int nominal = 200; nominal >= 10; nominal -= 10) {
        const auto deadline = Clock::now() + 60s;
        // The countdown, then the runner's first visit of the target.
        bool moving = false;
        for (;;) {
            if (Clock::now() > deadline) throw std::runtime_error("a round took a minute");
            const Frame f = strip.read();
            // A strip gone dark before the press ends the series with no press recorded for this
            // round.
            if (f.white == 0) return false;
            if (f.runner > 0) moving = true;
            if (moving && f.runner == 10) break;
        }
        FairPress press;
        press.nominal = nominal;
        press.bonus = nominal < 50;
        Clock::time_point stamped;
        // The clock value is taken just before the request, so the answer times below may include
        // up to stampSpread too much.
        press.shown = hand.pressAndRead(stamped, press.stampSpread);
        // The answer: the strip dark (the end-of-game box), or the runner back on cell 0 and
        // staying there for the countdown (the runner also passes cell 0 as it bounces).
        std::optional<Clock::time_point> onZero;
        for (;;) {
            const Frame f = strip.read();
            const auto now = Clock::now();
            if (msBetween(stamped, now) > 10000) {
                throw std::runtime_error("no answer to Enter within 10 s");
            }
            if (f.white == 0) {
                press.verdict = 0;
                press.answerMs = msBetween(stamped, now);
                break;
            }
            if (f.runner != 0) {
                // Any frame without the runner on cell 0 restarts the wait, so brief passes over
                // the cell do not add up.
                onZero.reset();
                continue;
            }
            if (!onZero) onZero = now;
            // The hold needed shrinks with the round: over 650 ms at 200, over 80 ms at 10. The
            // answer is timed to the first sight of cell 0, so this wait is not part of it.
            if (msBetween(*onZero, now) > 3 * nominal + 50) {
                press.verdict = press.bonus ? -1 : 1;
                press.answerMs = msBetween(stamped, *onZero);
                break;
            }
        }
        into.presses.push_back(press);
        if (press.verdict == 0) return false;
    }
    return true;
}

// NaN, a figure that does not exist, becomes a dash and the table keeps its columns.
std::string ms(double value) {
    return std::isnan(value) ? "-" : fixed(value, 0);
}

}  // namespace

CpuHogs::CpuHogs(int count) {
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // Volatile keeps the loop from being optimised away. The child stays in it until
            // killed, so it does not go on into the parent's code.
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        pids_.push_back(pid);
    }
}

CpuHogs::~CpuHogs() {
    for (const int pid : pids_) {
        kill(pid, SIGKILL);
        // Reaps the killed child, so no zombie is left and the load is gone before the next
        // measurement.
        waitpid(pid, nullptr, 0);
    }
}

FairFigures measureFairness(e2e::Screen& screen, FrontEnd& frontEnd, int runs) {
    FairFigures figures;
    figures.name = frontEnd.name();
    figures.platform = frontEnd.platform();
    // hardware_concurrency may return 0 when the count is unknown; one hog is then started.
    const int hogs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const bool busy : {false, true}) {
        // Lives for one pass of the outer loop: both ways of judging share the same hogs, and the
        // quiet pass runs before any exist.
        std::optional<CpuHogs> hogging;
        if (busy) hogging.emplace(hogs);
        for (const bool byPressTime : {false, true}) {
            FairCondition condition;
            condition.busy = busy;
            condition.byPressTime = byPressTime;
            condition.loadBefore = load();
            // The environment has to be set before playFairSeries starts the game. Clearing it
            // first keeps the variable of the on-arrival condition out of the one that follows.
            frontEnd.gameEnvironment.clear();
            if (!byPressTime)
                frontEnd.gameEnvironment.emplace_back("PENDLIK_JUDGE_ON_ARRIVAL", "1");
            for (int run = 0; run < runs; ++run) {
                std::cerr << figures.name << (busy ? ", busy" : ", quiet")
                          << (byPressTime ? ", judged by the press's time" : ", judged on arrival")
                          << ": series 1, run " << run + 1 << " of " << runs << "\n";
                // Presses of all runs share one vector; this index marks where the current run's
                // begin.
                const std::size_t before = condition.presses.size();
                const bool cleared = playFairSeries(screen, frontEnd, condition);
                ++condition.series;
                if (cleared) ++condition.cleared;
                int unfair = 0;
                for (std::size_t i = before; i < condition.presses.size(); ++i) {
                    const FairPress& p = condition.presses[i];
                    // Shown 10 with verdict 0, or shown 11 with verdict 1, is unfair; shown 11
                    // with verdict 0 is a fair miss. Bonus presses with verdict -1 are passed
                    // over.
                    if (p.verdict >= 0 && p.verdict != (p.shown == 10 ? 1 : 0)) ++unfair;
                }
                std::cerr << "  " << condition.presses.size() - before << " presses, "
                          << (cleared ? "cleared" : "ended by a miss") << ", " << unfair
                          << " unfair\n";
            }
            condition.loadAfter = load();
            figures.conditions.push_back(condition);
        }
    }
    frontEnd.gameEnvironment.clear();
    return figures;
}

// The text repeats values fixed in the code, such as cell 10 and the 40 ms bonus limit, so a
// change in playFairSeries has to be made here as well.
std::string fairMethod() {
    return "## Fair verdicts: a press judged by what the screen showed (`bench/fair`)\n\n"
           "Series 1 is played on each program under each condition: quiet (the machine as it "
           "was, shared with other builds: its load average is given), and busy (one CPU hog "
           "beside the game for each core, a busy loop); with the game judging each press as its "
           "key is handled (the rule before, set by `PENDLIK_JUDGE_ON_ARRIVAL`) and by the key's "
           "own time stamp (the rule now: by the screen where the stamp's error cannot change the "
           "verdict, else as the key arrives). The robot presses Enter (XTest) on the runner's "
           "first visit of cell 10 each round; in the same request stream it reads the strip right "
           "after the X server stamped the key, which is the cell the screen showed then. A press "
           "whose runner had already left (the robot's own lateness) is expected to miss. An "
           "**unfair verdict** differs from the cell shown at the stamp: a miss while the runner "
           "showed on cell 10, a hit while it did not. A miss in a normal round ends the series; "
           "in a bonus round (40 ms and faster) a hit and a miss look alike on the screen, so "
           "those presses count only as shown. *Key → answer* is the stamp to the game's answer "
           "seen on the screen (the runner drawn on cell 0, or the strip dark behind the "
           "end-of-game box): how long the key waited to be handled, plus the paint.\n\n";
}

// Derives the counts afresh from the recorded presses. `runs` and `hogs` are just printed, so the
// caller has to pass the numbers the measurement really used.
std::string fairSection(const std::vector<FairFigures>& figures, const std::string& started,
                        int runs, int hogs) {
    std::ostringstream out;
    for (const FairFigures& f : figures) {
        out << "### " << f.name << " (`bench/fair`)\n\n"
            << "Written " << started << ", " << processor() << ", on Xvfb, " << f.name << " on "
            << f.platform << ". Series 1 played " << runs << " times under each condition; " << hogs
            << " CPU hogs when busy.\n\n"
            << "| load | judged | load average | series cleared | presses seen judged | on "
               "target at the stamp | robot late | unfair misses | unfair hits | bonus presses "
               "on target / all | key → answer p50 | p90 | p99 | max |\n"
            << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | "
               "--- |\n";
        for (const FairCondition& c : f.conditions) {
            int seen = 0, onTarget = 0, late = 0, unfairMiss = 0, unfairHit = 0, bonus = 0,
                bonusOn = 0;
            std::vector<double> answers;
            for (const FairPress& p : c.presses) {
                // Taken before bonus presses are skipped, so the answer times cover them too,
                // although the verdict columns do not.
                if (p.answerMs >= 0) answers.push_back(p.answerMs);
                if (p.verdict < 0) {
                    ++bonus;
                    if (p.shown == 10) ++bonusOn;
                    continue;
                }
                // From here on the verdict is known, so seen = onTarget + late; unfair misses are
                // part of onTarget and unfair hits part of late.
                ++seen;
                if (p.shown == 10)
                    ++onTarget;
                else
                    ++late;
                if (p.shown == 10 && p.verdict == 0) ++unfairMiss;
                if (p.shown != 10 && p.verdict == 1) ++unfairHit;
            }
            out << "| " << (c.busy ? "busy" : "quiet") << " | "
                << (c.byPressTime ? "by the press's time" : "on arrival") << " | " << c.loadBefore
                << " → " << c.loadAfter << " | " << c.cleared << " of " << c.series << " | " << seen
                << " | " << onTarget << " | " << late << " | " << unfairMiss << " | " << unfairHit
                << " | " << bonusOn << " / " << bonus << " | " << ms(quantile(answers, 0.5))
                << " | " << ms(quantile(answers, 0.9)) << " | " << ms(quantile(answers, 0.99))
                << " | " << ms(maxOf(answers)) << " |\n";
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace bench
