// What the random player's parts share: its options, the program and its running copies, the
// dice, the screen, the log of actions and the record of what was saved; and what the player
// sees of a copy's windows.
#pragma once

#include "programs.h"
#include "stores.h"

namespace chaos {

struct Options {
    std::string program;
    std::uint64_t seed = 1;
    double seconds = 60;
    double life = 20;  // mean seconds between ends brought from outside
    int hangMs = 2000;
    fs::path out;
    fs::path figures;
    bool trace = false;
};

struct Saved {
    std::string name;
    long long score = 0;
};

struct State {
    State(const Options& options, Program& program)
        : options(options), program(program), dice(options.seed) {
        actions.trace = options.trace;
    }

    // The program's windows a player can see: Wine maps the hidden application window as one
    // pixel, which is left out.
    std::vector<Window> windowsOf(pid_t pid) {
        std::vector<Window> out;
        for (Window w : screen.windowsOf(pid)) {
            const Rect r = screen.rectOf(w);
            if (r.width() > 1 || r.height() > 1) out.push_back(w);
        }
        return out;
    }

    std::optional<Window> gameWindow(const std::vector<Window>& windows) {
        for (Window w : windows)
            if (screen.title(w) == kGameCaption) return w;
        return std::nullopt;
    }

    // Whether another window of the copy lies over part of the game window: with no window
    // manager nothing raises the game window again.
    bool covered(Window game, const std::vector<Window>& windows) {
        const Rect g = screen.rectOf(game);
        for (Window w : windows) {
            if (w == game) continue;
            const Rect r = screen.rectOf(w);
            if (r.left < g.right && g.left < r.right && r.top < g.bottom && g.top < r.bottom)
                return true;
        }
        return false;
    }

    bool isHelp(Window w) { return screen.title(w).rfind(kHelpCaptionStart, 0) == 0; }

    bool onScreen(const Rect& r) {
        return r.left >= 0 && r.top >= 0 && r.right <= screen.width() &&
               r.bottom <= screen.height();
    }

    // Whether the copy shows a window other than its game window and help.
    bool otherThanHelp(Copy& copy, Window game) {
        for (Window w : windowsOf(copy.pid()))
            if (w != game && !isHelp(w)) return true;
        return false;
    }

    const Options& options;
    Program& program;
    Dice dice;
    e2e::Screen screen;
    Actions actions;
    std::vector<std::unique_ptr<Copy>> copies;
    std::vector<Saved> saved;
    bool tableChangedOutside = false;
    bool settingsCut = false;  // cut from outside since it was last removed or rewritten whole
    bool tableBlocked = false;
    int restarts = 0, kills = 0, savesChecked = 0;
    double slowestAnswerMs = 0;
    int slowAnswers = 0;  // answers that took more than 2 s
    std::optional<std::pair<Resources, Resources>> longest;
};

}  // namespace chaos
