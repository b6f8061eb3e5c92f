// What the random player does to the program from outside: copies started, beside the first
// too, ended by a close request, a signal, the end of the session or a kill, and the stores
// damaged, blocked, removed or rewritten.
#pragma once

#include "promises.h"

namespace chaos {

// Draws by dice how a running copy is ended and what is altered in the stores the program keeps
// between runs. The platform's part goes through state_.program, while the code here chooses, logs
// the action and marks the copy or the shared State. endFromOutside needs at least one copy,
// changeStores belongs in the gap when none runs, and makeRoom works beside a single living copy,
// so it takes the program's table turn. Table changes are passed on to Promises; settings changes
// are remembered in settingsCut.
class Outside {
public:
    Outside(State& state, Promises& promises) : state_(state), promises_(promises) {}

    // The start number is the count before this start, so the first copy is number 0. Both
    // programs derive the log's name from it: number % 2 gives copy0.log or copy1.log.
    void startCopy() {
        state_.copies.push_back(state_.program.start(state_.restarts));
        ++state_.restarts;
        state_.actions.add("start copy " + std::to_string(state_.copies.back()->pid()));
    }

    void endFromOutside() {
        // The list must not be empty here. Player::loop tests that before it calls, and with two
        // copies either may be drawn.
        Copy& copy = *state_.copies[static_cast<std::size_t>(
            state_.dice.below(static_cast<int>(state_.copies.size())))];
        doOne(
            state_.dice,
            {
                {3,
                 [&] {  // the window manager's close
                     const auto windows = state_.windowsOf(copy.pid());
                     // A copy may have no window yet, or none any more. The turn then passes with
                     // nothing logged or marked.
                     if (windows.empty()) return;
                     const Window w = state_.dice.pick(windows);
                     state_.actions.add("close request to \"" + state_.screen.title(w) + "\" of " +
                                        std::to_string(copy.pid()));
                     // The window picked may be another than the game's, yet the copy is marked as
                     // asked to close whichever one it was.
                     copy.closeAsked = true;
                     state_.screen.requestClose(w);
                 }},
                {2,
                 [&] {
                     state_.actions.add("SIGTERM to " + std::to_string(copy.pid()));
                     copy.closeAsked = true;
                     copy.signal(SIGTERM);
                 }},
                {2, [&] { state_.program.endSession(copy, state_.copies, state_.actions); }},
                {4, [&] { kill(copy); }},
                {1,
                 [&] {
                     // False comes back from pendlik, which has no such call, and from Pendlik.exe
                     // when no game window is found. The copy drawn then gets SIGKILL, so the turn
                     // still ends something.
                     if (!state_.program.terminate(state_.copies, state_.actions)) kill(copy);
                 }},
                {2,
                 [&] {  // a second copy beside the first
                     if (state_.copies.size() < 2) startCopy();
                 }},
                {2,
                 [&] {  // Esc on the game window
                     const auto game = state_.gameWindow(state_.windowsOf(copy.pid()));
                     if (!game) return;
                     state_.actions.add("Esc to the game window of " + std::to_string(copy.pid()));
                     copy.closeAsked = true;
                     state_.screen.focus(*game);
                     state_.screen.key("Escape");
                 }},
            });
    }

    // SIGKILL cannot be caught, so the copy gets no chance to finish a save. The killed mark tells
    // this ending from one that was asked for.
    void kill(Copy& copy) {
        state_.actions.add("SIGKILL to " + std::to_string(copy.pid()));
        copy.killed = true;
        copy.signal(SIGKILL);
        ++state_.kills;
    }

    // Between runs, now and then: the stores damaged, blocked, removed or rewritten.
    void changeStores() {
        // Player::loop calls this while no copy runs, so the table changes below take no table
        // turn. Code that calls it beside a living copy could meet a save half-way.
        if (!state_.dice.chance(0.4)) return;
        switch (state_.dice.below(7)) {
            case 0:
                state_.actions.add("outside: table removed");
                state_.program.removeTable();
                promises_.tableChangedFromOutside();
                break;
            case 1: {
                const int k = state_.dice.between(1, 10);
                const bool name = state_.dice.chance(0.5);
                const std::string key =
                    pendlik::toUtf8(name ? pendlik::nameValue(k) : pendlik::scoreValue(k));
                // Text that is no number, a negative, a number too large for 32 bits, bytes that
                // are not valid UTF-8 and a very long value. The same list serves names and
                // scores.
                const std::vector<std::string> junk = {"",
                                                       "x",
                                                       "-1",
                                                       "zzzz",
                                                       "99999999999",
                                                       "473",
                                                       "Ä\xff\xfe",
                                                       std::string(3000, 'q')};
                const std::string value = state_.dice.pick(junk);
                // The log takes the first 20 bytes, so the value of 3000 letters does not flood
                // the list of actions.
                state_.actions.add("outside: table value " + key + " set to \"" +
                                   value.substr(0, 20) + "\"");
                // In pendlik's table a key that is not there yet gets a line of its own under
                // [pendlik], so this can also add a value to a table that lacks it.
                state_.program.setTableValue(key, value);
                promises_.tableChangedFromOutside();
                break;
            }
            case 2: {
                const std::string key = pendlik::toUtf8(
                    state_.dice.chance(0.5) ? pendlik::nameValue(state_.dice.between(1, 10))
                                            : pendlik::scoreValue(state_.dice.between(1, 10)));
                state_.actions.add("outside: table value " + key + " removed");
                // One value goes and its partner stays: a full table of 20 values is left with 19,
                // a name without a score or the reverse.
                state_.program.deleteTableValue(key);
                promises_.tableChangedFromOutside();
                break;
            }
            case 3:
                // Asks for the opposite of the present state. The flag flips only after the
                // program reports success; under Wine the answer is false, so nothing is flipped,
                // logged or passed on.
                if (state_.program.blockTable(!state_.tableBlocked)) {
                    state_.tableBlocked = !state_.tableBlocked;
                    state_.actions.add(state_.tableBlocked ? "outside: table made unwritable"
                                                           : "outside: table writable again");
                    promises_.tableChangedFromOutside();
                }
                break;
            case 4: {
                const fs::path path = state_.program.settingsPath();
                std::error_code ignored;
                const std::string text = readFile(path);
                // The cut falls short of the full length: of 120 bytes, 0 to 119 stay. Empty text
                // is handled apart, as the dice need at least one value to draw from.
                const auto cut = text.empty() ? 0
                                              : static_cast<std::size_t>(state_.dice.below(
                                                    static_cast<int>(text.size())));
                state_.actions.add("outside: settings cut to " + std::to_string(cut) + " bytes");
                // The program keeps lines it does not write as they are: the cut one stays
                // until the file is removed.
                if (fs::is_regular_file(path, ignored)) {
                    writeFile(path, text.substr(0, cut));
                    state_.settingsCut = true;
                }
                break;
            }
            case 5: {
                const std::vector<std::string> lupa = {"0",  "1",  "10",  "48",
                                                       "49", "-3", "abc", "20"};
                // Positions outside the screen are meant to occur: on a screen 1920 wide, left
                // runs from -300 to 2020.
                const std::string left =
                    std::to_string(state_.dice.between(-300, state_.screen.width() + 100));
                const std::string top =
                    std::to_string(state_.dice.between(-100, state_.screen.height() + 50));
                const std::string text = "[nastav]\nlupa=" + state_.dice.pick(lupa) +
                                         "\n[anastav]\nleft=" + left + "\ntop=" + top + "\n";
                state_.actions.add("outside: settings rewritten: " + text);
                writeFile(state_.program.settingsPath(), text);
                // The whole file is replaced, so no line cut earlier can remain in it.
                state_.settingsCut = false;
                break;
            }
            default: {
                std::error_code ignored;
                state_.actions.add("outside: settings removed");
                fs::remove(state_.program.settingsPath(), ignored);
                state_.settingsCut = false;
                break;
            }
        }
    }

    // When the stored table's last row would keep a game of `score` points out, the table is
    // emptied or its lower rows set to 0 from outside, as another program or the player may do:
    // only while this copy is the only one, and never during a save (the program's own turn is
    // taken for it where the platform lets the player take it).
    void makeRoom(int score) {
        if (state_.copies.size() != 1) return;
        const Stores stores = state_.program.stores();
        const Decoded now = decode(stores);
        // A table with values missing or one that does not decode has no last row to compare. An
        // empty one is left alone, and a damaged one goes on to be emptied about half the time.
        if (stores.table.size() != 2 * pendlik::kRows || now.failure) {
            // An equal score counts as keeping the game out: for a game of 350, a last row of 349
            // returns here, while 350 or 400 goes on.
            if (stores.table.empty() || !state_.dice.chance(0.5)) return;
        } else if (now.score(pendlik::kRows) < score) {
            return;
        }
        bool changed = false;
        // Damaged tables come this way whatever the dice say, since setting single rows to 0 would
        // not make them whole.
        if (state_.dice.chance(0.3) || stores.table.size() != 2 * pendlik::kRows || now.failure) {
            state_.actions.add("outside: table emptied for room");
            changed = state_.program.inTableTurn([&] { state_.program.removeTable(); });
        } else {
            // Rows from here down to the last become 0 while their names stay. With 7 drawn, rows
            // 7 to 10 are zeroed and 1 to 6 keep their scores, so the falling order holds.
            const int from = state_.dice.between(5, pendlik::kRows);
            state_.actions.add("outside: scores of rows " + std::to_string(from) +
                               " to 10 set to 0");
            // One turn covers the whole loop, so a save cannot fall between two rows. pendlik
            // waits up to 5 s for the lock and, without it, leaves the table untouched and returns
            // false.
            changed = state_.program.inTableTurn([&] {
                for (int k = from; k <= pendlik::kRows; ++k)
                    state_.program.setTableValue(pendlik::toUtf8(pendlik::scoreValue(k)),
                                                 pendlik::toUtf8(pendlik::encodeScore(u"0")));
            });
        }
        if (!changed) state_.actions.add("no turn for the table: left as it was");
        promises_.tableChangedFromOutside();
    }

private:
    State& state_;
    Promises& promises_;
};

}  // namespace chaos
