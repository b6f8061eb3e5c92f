// What the random player does as a player: keys, text, pastes, clicks, drags and menu lines on
// the program's windows, and games played through to a name in the table.
#pragma once

#include "clipboard.h"
#include "outside.h"
#include "promises.h"

namespace chaos {

class Moves {
public:
    Moves(State& state, Promises& promises, Outside& outside)
        : state_(state), promises_(promises), outside_(outside) {}

    void act() {
        // A name asked for is named most of the time.
        for (auto& copy : state_.copies) {
            for (Window w : state_.windowsOf(copy->pid())) {
                if (state_.screen.title(w) == kNameCaption && state_.dice.chance(0.6)) {
                    nameRow(*copy, w);
                    return;
                }
            }
        }
        Copy& copy = *state_.copies[static_cast<std::size_t>(
            state_.dice.below(static_cast<int>(state_.copies.size())))];
        const auto windows = state_.windowsOf(copy.pid());
        if (windows.empty()) {
            std::this_thread::sleep_for(50ms);
            return;
        }
        const Window window = state_.dice.pick(windows);
        doOne(state_.dice,
              {
                  {20, [&] { pressKey(copy, window); }},
                  {4, [&] { burst(window); }},
                  {5, [&] { typeText(window); }},
                  {4, [&] { paste(window); }},
                  {14, [&] { click(copy, window); }},
                  {6, [&] { drag(window); }},
                  {8, [&] { menuLine(copy, windows); }},
                  {6, [&] { play(copy, windows, state_.dice.between(1, 2)); }},
                  {saveWeight(), [&] { playToSave(copy, windows); }},
                  {3,
                   [&] {
                       const int ms = state_.dice.between(50, 1500);
                       state_.actions.add("wait " + std::to_string(ms) + " ms");
                       std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                   }},
                  {2,
                   [&] {
                       // Esc on the game window closes the program: one of the ends
                       // from outside.
                       if (state_.screen.title(window) == kGameCaption) return;
                       state_.actions.add("Esc to \"" + state_.screen.title(window) + "\"");
                       state_.screen.focus(window);
                       state_.screen.key("Escape");
                   }},
                  {0.3,
                   [&] {
                       state_.actions.add("Alt+F4 to \"" + state_.screen.title(window) + "\"");
                       copy.closeAsked = true;
                       state_.screen.focus(window);
                       state_.screen.keyWith("Alt_L", "F4");
                   }},
              });
        // A player's pace, and time for the program to take it in.
        std::this_thread::sleep_for(std::chrono::milliseconds(state_.dice.between(0, 60)));
    }

private:
    const char* randomKey() {
        static const std::vector<const char*> keys = {
            "Return", "Return", "space", "p",        "P",      "a",         "z",      "1",
            "0",      "9",      "minus", "plus",     "Tab",    "BackSpace", "Delete", "Left",
            "Right",  "Up",     "Down",  "Home",     "End",    "Prior",     "Next",   "F1",
            "F4",     "F10",    "Menu",  "KP_Enter", "Insert", "ecaron",    "scaron", "period"};
        return state_.dice.pick(keys);
    }

    void pressKey(Copy& copy, Window window) {
        const char* key = randomKey();
        static const std::vector<const char*> held = {"Shift_L", "Control_L", "Alt_L", "Super_L"};
        if (state_.dice.chance(0.4)) state_.screen.focus(window);
        try {
            if (state_.dice.chance(0.3)) {
                const char* with = state_.dice.pick(held);
                // Alt+F4 and Ctrl+F4 close a window.
                if (std::string(key) == "F4") copy.closeAsked = true;
                state_.actions.add(std::string(with) + "+" + key);
                state_.screen.keyWith(with, key);
            } else {
                state_.actions.add(std::string("key ") + key);
                state_.screen.key(key);
            }
        } catch (const std::runtime_error&) {
            // A key this keyboard map lacks.
        }
    }

    void burst(Window window) {
        const char* key = randomKey();
        const int count = state_.dice.between(5, 40);
        state_.actions.add("auto-repeat " + std::to_string(count) + " x " + key);
        state_.screen.focus(window);
        try {
            for (int i = 0; i < count; ++i) {
                state_.screen.keyEvent(key, true);
                std::this_thread::sleep_for(std::chrono::milliseconds(state_.dice.between(0, 30)));
            }
            state_.screen.keyEvent(key, false);
        } catch (const std::runtime_error&) {
        }
    }

    std::string randomText() {
        static const std::vector<std::string> texts = {"12",
                                                       "48",
                                                       "49",
                                                       "0",
                                                       "-5",
                                                       "999999999999",
                                                       "abc",
                                                       "Jana",
                                                       "  ",
                                                       "1e3",
                                                       "0x10",
                                                       "10\n2",
                                                       "",
                                                       "Příliš žluťoučký kůň úpěl",
                                                       "😀😀😀😀😀😀😀",
                                                       std::string(500, '7'),
                                                       std::string(2000, 'W'),
                                                       "a\tb",
                                                       "=[x]=",
                                                       "\xc3\xa9t\xc3\xa9"};
        return state_.dice.pick(texts);
    }

    void typeText(Window window) {
        std::string text;
        const int length = state_.dice.between(1, 20);
        for (int i = 0; i < length; ++i) text += static_cast<char>(state_.dice.between(0x20, 0x7e));
        state_.actions.add("type \"" + text + "\"");
        state_.screen.focus(window);
        state_.screen.type(text);
    }

    void paste(Window window) {
        const std::string text = randomText();
        state_.actions.add("paste \"" + text.substr(0, 30) + "\" (" + std::to_string(text.size()) +
                           " bytes)");
        clipboard_.set(text);
        std::this_thread::sleep_for(20ms);
        state_.screen.focus(window);
        if (state_.dice.chance(0.8)) {
            state_.screen.keyWith("Control_L", "v");
        } else {
            state_.screen.keyWith("Shift_L", "Insert");
        }
    }

    std::pair<int, int> pointIn(Window window) {
        const Rect r = state_.screen.rectOf(window);
        return {r.left + state_.dice.below(std::max(1, r.width())),
                r.top + state_.dice.below(std::max(1, r.height()))};
    }

    void click(Copy& copy, Window window) {
        const auto [x, y] = pointIn(window);
        const int button = state_.dice.pick(std::vector<int>{1, 1, 1, 2, 3, 3, 4, 5});
        const int times = state_.dice.chance(0.2) ? 2 : 1;
        state_.actions.add("click " + std::to_string(button) + (times == 2 ? " twice" : "") +
                           " at " + std::to_string(x) + "," + std::to_string(y) + " on \"" +
                           state_.screen.title(window) + "\"");
        // A click can land on "Konec" of an open menu or a close button.
        copy.closeAsked = true;
        for (int i = 0; i < times; ++i) state_.screen.click(x, y, button);
    }

    void drag(Window window) {
        const auto [x, y] = pointIn(window);
        const int toX = state_.dice.between(-50, state_.screen.width() + 50);
        const int toY = state_.dice.between(-50, state_.screen.height() + 50);
        const int button = state_.dice.pick(std::vector<int>{1, 1, 2, 3});
        const int steps = state_.dice.between(1, 20);
        state_.actions.add("drag with button " + std::to_string(button) + " from " +
                           std::to_string(x) + "," + std::to_string(y) + " to " +
                           std::to_string(toX) + "," + std::to_string(toY));
        state_.screen.moveMouse(x, y);
        state_.screen.button(button, true);
        for (int i = 1; i <= steps; ++i) {
            state_.screen.moveMouse(x + (toX - x) * i / steps, y + (toY - y) * i / steps);
            std::this_thread::sleep_for(std::chrono::milliseconds(state_.dice.between(0, 20)));
        }
        state_.screen.button(button, false);
    }

    // The context menu's lines in order: pause, new game, settings, table, help, quit.
    void menuLine(Copy& copy, const std::vector<Window>& windows) {
        const auto game = state_.gameWindow(windows);
        if (!game) return;
        const int line = state_.dice.between(1, 6);
        const auto [x, y] = pointIn(*game);
        state_.actions.add("menu line " + std::to_string(line) + " (right click at " +
                           std::to_string(x) + "," + std::to_string(y) + ")");
        state_.screen.click(x, y, 3);
        const std::size_t before = windows.size();
        waitUntil([&] { return state_.windowsOf(copy.pid()).size() > before; }, 1s, 10ms);
        if (line == 6) copy.closeAsked = true;
        for (int i = 0; i < line; ++i) state_.screen.key("Down");
        state_.screen.key("Return");
    }

    // Plays `hits` rounds well, then misses: a score that may earn a place in the table. The
    // number of hits made when the miss was pressed, or nothing when the game went elsewhere.
    std::optional<int> play(Copy& copy, const std::vector<Window>& windows, int hits,
                            bool fresh = false) {
        const auto game = state_.gameWindow(windows);
        if (!game) return std::nullopt;
        const Rect rect = state_.screen.rectOf(*game);
        // Plays at any cell size whose cells can be told apart, with the whole strip on the
        // screen, and with no other window of its own open but the help window, which the
        // game window takes the focus from.
        const int scale = (rect.width() - 2) / 21;
        if (scale < 1 || !state_.onScreen(rect) || state_.covered(*game, windows))
            return std::nullopt;
        for (Window w : windows) {
            if (w != *game && !state_.isHelp(w)) return std::nullopt;
        }
        measure::StripReader strip(state_.screen, rect);
        if (!state_.screen.focus(*game)) return std::nullopt;
        state_.actions.add("play " + std::to_string(hits) + " hits, then a miss, at cell size " +
                           std::to_string(scale) + (fresh ? " in a new game" : ""));
        if (strip.read().white == 0) return std::nullopt;  // dark: a window of its own has focus
        if (fresh) {
            // "Nová hra" from the menu: a game from 0 points, whatever went on before.
            if (!menuCommand(copy, *game, 2)) return std::nullopt;
            if (!state_.screen.focus(*game)) return std::nullopt;
        } else {
            // Still for a while: idle or paused, and Enter starts or resumes the game.
            const measure::Frame before = strip.read();
            std::this_thread::sleep_for(600ms);
            const measure::Frame after = strip.read();
            if (before.runner == after.runner && before.reds == after.reds)
                state_.screen.key("Return");
        }
        int made = 0;
        for (int i = 0; i < hits; ++i) {
            if (!waitUntil([&] { return strip.read().runner == 10; }, 8s, 1ms)) {
                state_.actions.add("no runner on the target");
                return std::nullopt;
            }
            state_.screen.key("Return");
            // A hit starts the next round's countdown from the start cell; a miss ends the game
            // with a box, which darkens the strip.
            measure::Frame frame;
            if (!waitUntil(
                    [&] {
                        frame = strip.read();
                        return frame.runner != 10 || frame.white == 0;
                    },
                    5s, 1ms))
                return std::nullopt;
            if (frame.white == 0 || state_.otherThanHelp(copy, *game)) {
                state_.actions.add("the press missed");
                return made;
            }
            ++made;
        }
        if (!waitUntil(
                [&] {
                    // Moving, past the start cell where it waits out the countdown.
                    const measure::Frame frame = strip.read();
                    return frame.runner >= 2 && std::abs(frame.runner - 10) >= 4 &&
                           frame.reds == std::vector<int>{10};
                },
                8s, 1ms)) {
            state_.actions.add("no runner away from the target");
            return std::nullopt;
        }
        state_.actions.add("miss");
        state_.screen.key("Return");
        return made;
    }

    // A line of the context menu opened on the game window (1 pause, 2 new game, 3 settings,
    // 4 table, 5 help, 6 quit); whether the menu opened.
    bool menuCommand(Copy& copy, Window game, int line) {
        const Rect r = state_.screen.rectOf(game);
        // Near the right end, clear of the "?" button even at the smallest cell sizes.
        const int x = std::clamp(r.right - 3, 0, state_.screen.width() - 1);
        const int y = std::clamp(r.top + 4, 0, state_.screen.height() - 1);
        const std::size_t before = state_.windowsOf(copy.pid()).size();
        state_.screen.click(x, y, 3);
        if (!waitUntil([&] { return state_.windowsOf(copy.pid()).size() > before; }, 2s, 10ms))
            return false;
        for (int i = 0; i < line; ++i) state_.screen.key("Down");
        state_.screen.key("Return");
        waitUntil([&] { return state_.windowsOf(copy.pid()).size() <= before; }, 2s, 10ms);
        return true;
    }

    // How often a game is played through to its name: one action in five or so, which takes
    // most of the player's time, each game lasting some ten seconds.
    double saveWeight() const { return 24; }

    // A game played well through to its name in the table, then the row checked in the store
    // with the score the game made. On the way, now and then: a new cell size from the settings
    // dialog, the help window opened, the window dragged into view, and the stored table
    // lowered from outside so that the game's score earns a place.
    void playToSave(Copy& copy, std::vector<Window> windows) {
        auto game = state_.gameWindow(windows);
        if (!game) return;
        for (Window w : windows)
            if (w != *game && !state_.isHelp(w)) return;
        Rect rect = state_.screen.rectOf(*game);
        if (state_.dice.chance(0.2) || (rect.width() - 2) / 21 < 1) {
            if (!setCellSize(copy, *game)) return;
            windows = state_.windowsOf(copy.pid());
            game = state_.gameWindow(windows);
            if (!game) return;
            rect = state_.screen.rectOf(*game);
        }
        if (state_.dice.chance(0.15) && std::none_of(windows.begin(), windows.end(),
                                                     [&](Window w) { return state_.isHelp(w); })) {
            state_.actions.add("help opened to play beside it");
            menuCommand(copy, *game, 5);
        }
        if ((!state_.onScreen(rect) || state_.covered(*game, state_.windowsOf(copy.pid()))) &&
            !dragIntoView(*game, state_.windowsOf(copy.pid()))) {
            // The help window over the whole strip: closed as with its close button.
            for (Window w : state_.windowsOf(copy.pid())) {
                if (!state_.isHelp(w)) continue;
                state_.actions.add("close request to the help window over the strip");
                state_.screen.requestClose(w);
            }
            return;
        }
        // Mostly one hit: each round costs the countdown's three seconds.
        const int hits = 1 + state_.dice.weighted({6, 3, 1});
        outside_.makeRoom(hits);
        const auto made = play(copy, state_.windowsOf(copy.pid()), hits, true);
        if (!made) return;
        // The end box, then the name dialog when the score places, then the table.
        const auto until = Clock::now() + 15s;
        std::vector<Window> pressed;  // boxes Enter was sent to
        while (Clock::now() < until && copy.running()) {
            const auto now = state_.windowsOf(copy.pid());
            std::optional<Window> dialog, table, other;
            for (Window w : now) {
                const std::string title = state_.screen.title(w);
                if (title == kNameCaption)
                    dialog = w;
                else if (title == kTableCaption)
                    table = w;
                else if (w != *game && !state_.isHelp(w))
                    other = w;
            }
            if (dialog) {
                if (nameRow(copy, *dialog, *made, 0.1)) closeTable(copy);
                return;
            }
            if (table) return;
            if (other) {
                if (std::find(pressed.begin(), pressed.end(), *other) != pressed.end()) {
                    // Still going: Wine takes two seconds to hide a window with no window
                    // manager.
                    std::this_thread::sleep_for(50ms);
                    continue;
                }
                state_.actions.add("Enter on the end box");
                pressed.push_back(*other);
                if (state_.screen.focus(*other)) state_.screen.key("Return");
                // No place earned: the game is over once the box closed with no dialog after.
                if (*made == 0 &&
                    waitUntil([&] { return !state_.otherThanHelp(copy, *game); }, 4s, 20ms)) {
                    return;
                }
                continue;
            }
            std::this_thread::sleep_for(30ms);
        }
    }

    // Types a cell size into the settings dialog and confirms it; whether the game window
    // took it.
    bool setCellSize(Copy& copy, Window game) {
        static const std::vector<int> sizes = {1,  2,  3,  4,  5,  7,  10, 10,
                                               12, 16, 20, 24, 32, 40, 48};
        const int size = state_.dice.chance(0.05) ? 0 : state_.dice.pick(sizes);
        state_.actions.add("cell size " + std::to_string(size) + " from the settings dialog");
        if (!menuCommand(copy, game, 3)) return false;
        std::optional<Window> dialog;
        waitUntil(
            [&] {
                for (Window w : state_.windowsOf(copy.pid()))
                    if (state_.screen.title(w) == "Nastavení") dialog = w;
                return dialog.has_value();
            },
            3s, 20ms);
        if (!dialog || !state_.screen.focus(*dialog)) return false;
        state_.screen.key("End");
        for (int i = 0; i < 12; ++i) state_.screen.key("BackSpace");
        state_.screen.type(std::to_string(size));
        state_.screen.key("Return");
        const bool closed = waitUntil(
            [&] {
                for (Window w : state_.windowsOf(copy.pid()))
                    if (w == *dialog) return false;
                return true;
            },
            3s, 20ms);
        std::this_thread::sleep_for(200ms);
        return closed && size > 0;
    }

    // Drags the strip by a part of it on the screen so that the whole window is in view.
    bool dragIntoView(Window game, const std::vector<Window>& windows) {
        const Rect r = state_.screen.rectOf(game);
        const int y = r.top + 4;
        if (r.width() < 60 || y < 0 || y >= state_.screen.height()) return false;
        // Clear of the "?" button at the left and of the right end.
        const int low = std::max(r.left + 32, 0),
                  high = std::min(r.right - 12, state_.screen.width() - 1);
        // A point of the strip no other window lies over.
        std::optional<int> free;
        for (int i = 0; i <= 16 && !free; ++i) {
            const int x = low + (high - low) * i / 16;
            bool over = false;
            for (Window w : windows) {
                if (w == game) continue;
                const Rect o = state_.screen.rectOf(w);
                if (x >= o.left && x < o.right && y >= o.top && y < o.bottom) over = true;
            }
            if (!over) free = x;
        }
        if (low > high || !free) return false;
        const int x = *free;
        const int toLeft = (state_.screen.width() - r.width()) / 2;
        // A place clear of the help window, where one can be found.
        int toTop = 0;
        for (int tries = 0; tries < 10; ++tries) {
            toTop = state_.dice.between(0, std::max(0, state_.screen.height() - r.height()));
            bool clear = true;
            for (Window w : windows) {
                if (w == game) continue;
                const Rect o = state_.screen.rectOf(w);
                if (o.top < toTop + r.height() && toTop < o.bottom && o.left < toLeft + r.width() &&
                    toLeft < o.right)
                    clear = false;
            }
            if (clear) break;
        }
        const int toX = x + toLeft - r.left, toY = y + toTop - r.top;
        state_.actions.add("drag the strip into view from " + std::to_string(x) + "," +
                           std::to_string(y) + " to " + std::to_string(toX) + "," +
                           std::to_string(toY));
        state_.screen.moveMouse(x, y);
        state_.screen.button(1, true);
        for (int i = 1; i <= 8; ++i) {
            state_.screen.moveMouse(x + (toX - x) * i / 8, y + (toY - y) * i / 8);
            std::this_thread::sleep_for(10ms);
        }
        state_.screen.button(1, false);
        return waitUntil(
            [&] {
                return state_.onScreen(state_.screen.rectOf(game)) &&
                       !state_.covered(game, windows);
            },
            2s, 20ms);
    }

    // Names the row, and perhaps kills the copy while it saves; a table shown counts it saved.
    // `earned` is the game's score where the player knows it: the row then has to hold it.
    bool nameRow(Copy& copy, Window dialog, std::optional<int> earned = std::nullopt,
                 double killChance = 0.25) {
        std::string name =
            "C" + std::to_string(state_.options.seed % 1000) + "n" + std::to_string(++names_);
        const bool killWhileSaving = state_.dice.chance(killChance);
        const int killAfterMs = state_.dice.between(0, 30);
        state_.actions.add(
            "name " + name +
            (killWhileSaving ? ", killed " + std::to_string(killAfterMs) + " ms after Enter" : ""));
        if (!state_.screen.focus(dialog)) return false;
        state_.screen.keyWith("Control_L", "a");
        state_.screen.type(name);
        try {
            if (const auto field = state_.program.nameField(); field && *field != name) {
                state_.actions.add("the field holds \"" + *field + "\"");
                name = *field;
            }
        } catch (const std::exception&) {
            // The dialog went meanwhile.
        }
        state_.screen.key("Return");
        if (killWhileSaving) {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            outside_.kill(copy);
            return false;
        }
        bool shown = waitUntil(
            [&] {
                for (Window w : state_.windowsOf(copy.pid()))
                    if (state_.screen.title(w) == kTableCaption) return true;
                return false;
            },
            10s, 20ms);
        if (!shown) {
            std::string open;
            for (Window w : state_.windowsOf(copy.pid()))
                open += " \"" + state_.screen.title(w) + "\"";
            state_.actions.add("no table shown after the name; open:" + open);
            return false;
        }
        promises_.checkSaved(name, earned);
        return true;
    }

    // Closes the table window shown after a save with its button.
    void closeTable(Copy& copy) {
        for (Window w : state_.windowsOf(copy.pid())) {
            if (state_.screen.title(w) != kTableCaption) continue;
            state_.actions.add("Enter on the table");
            if (state_.screen.focus(w)) state_.screen.key("Return");
            waitUntil(
                [&] {
                    const auto now = state_.windowsOf(copy.pid());
                    return std::find(now.begin(), now.end(), w) == now.end();
                },
                2s, 20ms);
        }
    }

private:
    State& state_;
    Promises& promises_;
    Outside& outside_;
    Clipboard clipboard_;
    int names_ = 0;
};

}  // namespace chaos
