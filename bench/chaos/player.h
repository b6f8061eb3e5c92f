// The random player itself: what it does, and the promises it holds the program to.
#pragma once

#include "clipboard.h"
#include "programs.h"
#include "stores.h"

namespace chaos {

// ---------------------------------------------------------------------------------------------
// The player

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

class Player {
public:
    Player(const Options& options, Program& program)
        : options_(options), program_(program), dice_(options.seed) {
        actions_.trace = options.trace;
    }

    int run() {
        try {
            loop();
        } catch (const Broken& broken) {
            brokenText_ = broken.what();
        }
        for (auto& copy : copies_) finish(*copy, false);
        copies_.clear();
        program_.blockTable(false);
        if (brokenText_.empty()) {
            try {
                checkStores();
            } catch (const Broken& broken) {
                brokenText_ = broken.what();
            }
        }
        writeFigures();
        if (!brokenText_.empty()) {
            report();
            return 1;
        }
        std::cout << "chaos " << program_.name() << " seed " << options_.seed
                  << ": no promise broken in " << measure::fixed(actions_.seconds(), 0) << " s ("
                  << actions_.count() << " actions, " << restarts_ << " starts, " << kills_
                  << " kills, " << savesChecked_ << " saves checked)\n";
        return 0;
    }

private:
    // ---- the main loop

    void loop() {
        const auto end = Clock::now() +
                         std::chrono::milliseconds(static_cast<long long>(options_.seconds * 1000));
        auto lastTurn = Clock::now();
        while (Clock::now() < end) {
            reap();
            if (copies_.empty()) {
                betweenRuns();
                startCopy();
                continue;
            }
            watch();
            const double dt = msBetween(lastTurn, Clock::now()) / 1000;
            lastTurn = Clock::now();
            if (dice_.chance(std::min(1.0, dt / options_.life))) {
                endFromOutside();
            } else {
                act();
            }
        }
    }

    void startCopy() {
        copies_.push_back(program_.start(restarts_));
        ++restarts_;
        actions_.add("start copy " + std::to_string(copies_.back()->pid()));
    }

    // Copies that ended: judged by how they ended and what they printed.
    void reap() {
        for (auto it = copies_.begin(); it != copies_.end();) {
            if ((*it)->running()) {
                ++it;
                continue;
            }
            finish(**it, true);
            it = copies_.erase(it);
        }
    }

    void finish(Copy& copy, bool ended) {
        std::string why;
        const std::string log = copy.log();
        std::string mark;
        if (program_.crashText(log, mark)) {
            why = "it printed \"" + mark + "\"";
        } else if (ended) {
            const int status = copy.status();
            if (WIFSIGNALED(status)) {
                const int sig = WTERMSIG(status);
                // A termination signal that came before the program set its handler ends it
                // by the signal's default action: an end that was asked for all the same.
                const bool sent = (sig == SIGKILL && copy.killed) ||
                                  ((sig == SIGTERM || sig == SIGHUP) && copy.closeAsked);
                if (!sent)
                    why = "it died of signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
            } else if (WIFEXITED(status)) {
                const int code = WEXITSTATUS(status);
                if (code == 0 && !copy.closeAsked && !copy.killed && !copy.terminated)
                    why = "it exited although nothing closed it";
                if (code != 0 && !(code == 1 && copy.terminated) && !copy.killed)
                    why = "it exited with code " + std::to_string(code);
            }
        }
        if (ended) actions_.add("copy " + std::to_string(copy.pid()) + " ended");
        checkResources(copy);
        if (!why.empty()) {
            throw Broken("crash: copy " + std::to_string(copy.pid()) + " " + why +
                         "\nits output:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0));
        }
    }

    // No hang, no window out of sight, resources sampled.
    void watch() {
        for (auto& copy : copies_) {
            const auto windows = windowsOf(copy->pid());
            if (windows.empty()) {
                const double bound = program_.name() == "pendlik" ? 30 : 60;
                if (!copy->sawWindow && copy->age() > bound && copy->running()) {
                    throw Broken("hang: copy " + std::to_string(copy->pid()) +
                                 " showed no window in " + measure::fixed(bound, 0) + " s");
                }
                continue;
            }
            copy->sawWindow = true;
            bool inSight = false, seen = false;
            Rect away;
            for (Window w : windows) {
                const Rect r = screen_.rectOf(w);
                if (r == Rect{}) continue;  // gone since it was listed
                seen = true;
                away = r;
                if (r.right > 0 && r.bottom > 0 && r.left < screen_.width() &&
                    r.top < screen_.height())
                    inSight = true;
            }
            if (seen && !inSight && copy->age() > 10) {
                std::ostringstream where;
                where << away;
                throw Broken("out of sight: every window of copy " + std::to_string(copy->pid()) +
                             " is off the screen, e.g. at " + where.str());
            }
            // The game window takes pings; menus and tooltips are not asked.
            const auto game = gameWindow(windows);
            if (!game) continue;
            const auto asked = Clock::now();
            bool answered = false, gone = false;
            // Asked again and again in short turns, so that a copy closing meanwhile is seen.
            waitUntil(
                [&] {
                    answered = screen_.ping(*game, 250ms);
                    if (!answered) {
                        const auto now = windowsOf(copy->pid());
                        gone = !copy->running() ||
                               std::find(now.begin(), now.end(), *game) == now.end();
                    }
                    return answered || gone;
                },
                std::chrono::milliseconds(options_.hangMs), 0ms);
            if (!answered && !gone && copy->closeAsked) {
                // Closing: it may take its time to end, but it has to end.
                gone = waitUntil([&] { return !copy->running(); }, 10s, 20ms) ||
                       screen_.ping(*game, 250ms);
            }
            if (gone) continue;
            const double answerMs = msBetween(asked, Clock::now());
            if (answered && answerMs > 2000) ++slowAnswers_;
            if (!answered) {
                throw Broken("hang: copy " + std::to_string(copy->pid()) +
                             " did not answer a ping on its game window in " +
                             std::to_string(options_.hangMs) + " ms");
            }
            slowestAnswerMs_ = std::max(slowestAnswerMs_, answerMs);
            maybeSample(*copy, windows);
        }
    }

    // Resources are read when one copy runs with only its game window open.
    void maybeSample(Copy& copy, const std::vector<Window>& windows) {
        if (copies_.size() != 1 || windows.size() != 1 || screen_.title(windows[0]) != kGameCaption)
            return;
        if (!copy.samples.empty() && msBetween(copy.lastSample, Clock::now()) < 15000) return;
        copy.lastSample = Clock::now();
        Resources r;
        r.age = copy.age();
        std::error_code error;
        r.fds = 0;
        for ([[maybe_unused]] const auto& fd :
             fs::directory_iterator("/proc/" + std::to_string(copy.pid()) + "/fd", error))
            ++r.fds;
        r.rssKb = measure::statusKb(copy.pid(), "VmRSS:");
        r.xResources = screen_.resourcesOf(copy.pid());
        program_.sample(copy, r);
        if (r.rssKb >= 0) copy.samples.push_back(r);
    }

    // After its first minute a copy's resources stay flat.
    void checkResources(Copy& copy) {
        std::vector<Resources> late;
        for (const auto& s : copy.samples)
            if (s.age >= 60) late.push_back(s);
        if (late.size() < 2) return;
        const Resources& first = late.front();
        const Resources& last = late.back();
        if (!longest_ || last.age > longest_->second.age) longest_ = {first, last};
        if (last.age - first.age < 120) return;
        std::string grew;
        if (last.fds > first.fds + 8) grew += " file descriptors";
        if (last.xResources > first.xResources + 40) grew += " X resources";
        if (last.rssKb > first.rssKb + 20 * 1024) grew += " memory";
        if (last.gdiHandles > first.gdiHandles + 30) grew += " GDI handles";
        if (last.windows > first.windows + 3) grew += " windows";
        if (!grew.empty()) {
            throw Broken("resources grew:" + grew + " of copy " + std::to_string(copy.pid()) +
                         "\n  " + describe(first) + "\n  " + describe(last));
        }
    }

    // ---- between runs: the stores checked, then perhaps changed from outside

    void betweenRuns() {
        checkStores();
        if (!dice_.chance(0.4)) return;
        switch (dice_.below(7)) {
            case 0:
                actions_.add("outside: table removed");
                program_.removeTable();
                tableChangedOutside();
                break;
            case 1: {
                const int k = dice_.between(1, 10);
                const bool name = dice_.chance(0.5);
                const std::string key =
                    pendlik::toUtf8(name ? pendlik::nameValue(k) : pendlik::scoreValue(k));
                const std::vector<std::string> junk = {"",
                                                       "x",
                                                       "-1",
                                                       "zzzz",
                                                       "99999999999",
                                                       "473",
                                                       "Ä\xff\xfe",
                                                       std::string(3000, 'q')};
                const std::string value = dice_.pick(junk);
                actions_.add("outside: table value " + key + " set to \"" + value.substr(0, 20) +
                             "\"");
                program_.setTableValue(key, value);
                tableChangedOutside();
                break;
            }
            case 2: {
                const std::string key =
                    pendlik::toUtf8(dice_.chance(0.5) ? pendlik::nameValue(dice_.between(1, 10))
                                                      : pendlik::scoreValue(dice_.between(1, 10)));
                actions_.add("outside: table value " + key + " removed");
                program_.deleteTableValue(key);
                tableChangedOutside();
                break;
            }
            case 3:
                if (program_.blockTable(!tableBlocked_)) {
                    tableBlocked_ = !tableBlocked_;
                    actions_.add(tableBlocked_ ? "outside: table made unwritable"
                                               : "outside: table writable again");
                    tableChangedOutside();
                }
                break;
            case 4: {
                const fs::path path = program_.settingsPath();
                std::error_code ignored;
                const std::string text = readFile(path);
                const auto cut =
                    text.empty()
                        ? 0
                        : static_cast<std::size_t>(dice_.below(static_cast<int>(text.size())));
                actions_.add("outside: settings cut to " + std::to_string(cut) + " bytes");
                // The program keeps lines it does not write as they are: the cut one stays
                // until the file is removed.
                if (fs::is_regular_file(path, ignored)) {
                    writeFile(path, text.substr(0, cut));
                    settingsCut_ = true;
                }
                break;
            }
            case 5: {
                const std::vector<std::string> lupa = {"0",  "1",  "10",  "48",
                                                       "49", "-3", "abc", "20"};
                const std::string left = std::to_string(dice_.between(-300, screen_.width() + 100));
                const std::string top = std::to_string(dice_.between(-100, screen_.height() + 50));
                const std::string text = "[nastav]\nlupa=" + dice_.pick(lupa) +
                                         "\n[anastav]\nleft=" + left + "\ntop=" + top + "\n";
                actions_.add("outside: settings rewritten: " + text);
                writeFile(program_.settingsPath(), text);
                settingsCut_ = false;
                break;
            }
            default: {
                std::error_code ignored;
                actions_.add("outside: settings removed");
                fs::remove(program_.settingsPath(), ignored);
                settingsCut_ = false;
                break;
            }
        }
    }

    // What was saved and may not be lost is what the table still holds now, with the score it
    // holds now: a score changed from outside may let later saves push the row out.
    void tableChangedOutside() {
        const Decoded now = decode(program_.stores());
        std::vector<Saved> kept;
        for (const auto& row : saved_) {
            if (const auto k = now.rowOf(row.name)) kept.push_back({row.name, now.score(*k)});
        }
        saved_ = kept;
        tableChangedOutside_ = true;
    }

    void checkStores() {
        const Stores stores = program_.stores();
        const Decoded now = decode(stores);
        if (!tableChangedOutside_) {
            if (!stores.table.empty() && stores.table.size() != 2 * pendlik::kRows)
                throw Broken("half-written table: " + std::to_string(stores.table.size()) +
                             " of its 20 values\n" + stores.dump);
            if (now.failure)
                throw Broken("the table does not decode: " + *now.failure + "\n" + stores.dump);
        }
        for (const auto& row : saved_) {
            if (now.rowOf(row.name)) continue;
            if (now.score(pendlik::kRows) < row.score) {
                throw Broken("lost: the saved row " + row.name + " with " +
                             std::to_string(row.score) +
                             " points is gone, though the table's tenth row has " +
                             std::to_string(now.score(pendlik::kRows)) + "\n" + stores.dump);
            }
        }
        // Rows pushed out stay out of the record.
        std::vector<Saved> kept;
        for (const auto& row : saved_)
            if (now.rowOf(row.name)) kept.push_back(row);
        saved_ = kept;
        if (stores.settings && !settingsCut_) {
            const std::string& text = *stores.settings;
            bool whole = !text.empty() && text.back() == '\n';
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty() && line.front() != '[' && line.find('=') == std::string::npos)
                    whole = false;
            }
            if (!whole) throw Broken("half-written settings file\n" + stores.dump);
        }
        if (!stores.strays.empty())
            throw Broken("left beside the stores: " + stores.strays.front() + "\n" + stores.dump);
    }

    // ---- ends brought from outside

    void endFromOutside() {
        Copy& copy =
            *copies_[static_cast<std::size_t>(dice_.below(static_cast<int>(copies_.size())))];
        doOne(dice_,
              {
                  {3,
                   [&] {  // the window manager's close
                       const auto windows = windowsOf(copy.pid());
                       if (windows.empty()) return;
                       const Window w = dice_.pick(windows);
                       actions_.add("close request to \"" + screen_.title(w) + "\" of " +
                                    std::to_string(copy.pid()));
                       copy.closeAsked = true;
                       screen_.requestClose(w);
                   }},
                  {2,
                   [&] {
                       actions_.add("SIGTERM to " + std::to_string(copy.pid()));
                       copy.closeAsked = true;
                       copy.signal(SIGTERM);
                   }},
                  {2, [&] { program_.endSession(copy, copies_, actions_); }},
                  {4, [&] { kill(copy); }},
                  {1,
                   [&] {
                       if (!program_.terminate(copies_, actions_)) kill(copy);
                   }},
                  {2,
                   [&] {  // a second copy beside the first
                       if (copies_.size() < 2) startCopy();
                   }},
                  {2,
                   [&] {  // Esc on the game window
                       const auto game = gameWindow(windowsOf(copy.pid()));
                       if (!game) return;
                       actions_.add("Esc to the game window of " + std::to_string(copy.pid()));
                       copy.closeAsked = true;
                       screen_.focus(*game);
                       screen_.key("Escape");
                   }},
              });
    }

    void kill(Copy& copy) {
        actions_.add("SIGKILL to " + std::to_string(copy.pid()));
        copy.killed = true;
        copy.signal(SIGKILL);
        ++kills_;
    }

    // ---- what a player does

    void act() {
        // A name asked for is named most of the time.
        for (auto& copy : copies_) {
            for (Window w : windowsOf(copy->pid())) {
                if (screen_.title(w) == kNameCaption && dice_.chance(0.6)) {
                    nameRow(*copy, w);
                    return;
                }
            }
        }
        Copy& copy =
            *copies_[static_cast<std::size_t>(dice_.below(static_cast<int>(copies_.size())))];
        const auto windows = windowsOf(copy.pid());
        if (windows.empty()) {
            std::this_thread::sleep_for(50ms);
            return;
        }
        const Window window = dice_.pick(windows);
        doOne(dice_, {
                         {20, [&] { pressKey(copy, window); }},
                         {4, [&] { burst(window); }},
                         {5, [&] { typeText(window); }},
                         {4, [&] { paste(window); }},
                         {14, [&] { click(copy, window); }},
                         {6, [&] { drag(window); }},
                         {8, [&] { menuLine(copy, windows); }},
                         {6, [&] { play(copy, windows, dice_.between(1, 2)); }},
                         {saveWeight(), [&] { playToSave(copy, windows); }},
                         {3,
                          [&] {
                              const int ms = dice_.between(50, 1500);
                              actions_.add("wait " + std::to_string(ms) + " ms");
                              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                          }},
                         {2,
                          [&] {
                              // Esc on the game window closes the program: one of the ends
                              // from outside.
                              if (screen_.title(window) == kGameCaption) return;
                              actions_.add("Esc to \"" + screen_.title(window) + "\"");
                              screen_.focus(window);
                              screen_.key("Escape");
                          }},
                         {0.3,
                          [&] {
                              actions_.add("Alt+F4 to \"" + screen_.title(window) + "\"");
                              copy.closeAsked = true;
                              screen_.focus(window);
                              screen_.keyWith("Alt_L", "F4");
                          }},
                     });
        // A player's pace, and time for the program to take it in.
        std::this_thread::sleep_for(std::chrono::milliseconds(dice_.between(0, 60)));
    }

    const char* randomKey() {
        static const std::vector<const char*> keys = {
            "Return", "Return", "space", "p",        "P",      "a",         "z",      "1",
            "0",      "9",      "minus", "plus",     "Tab",    "BackSpace", "Delete", "Left",
            "Right",  "Up",     "Down",  "Home",     "End",    "Prior",     "Next",   "F1",
            "F4",     "F10",    "Menu",  "KP_Enter", "Insert", "ecaron",    "scaron", "period"};
        return dice_.pick(keys);
    }

    void pressKey(Copy& copy, Window window) {
        const char* key = randomKey();
        static const std::vector<const char*> held = {"Shift_L", "Control_L", "Alt_L", "Super_L"};
        if (dice_.chance(0.4)) screen_.focus(window);
        try {
            if (dice_.chance(0.3)) {
                const char* with = dice_.pick(held);
                // Alt+F4 and Ctrl+F4 close a window.
                if (std::string(key) == "F4") copy.closeAsked = true;
                actions_.add(std::string(with) + "+" + key);
                screen_.keyWith(with, key);
            } else {
                actions_.add(std::string("key ") + key);
                screen_.key(key);
            }
        } catch (const std::runtime_error&) {
            // A key this keyboard map lacks.
        }
    }

    void burst(Window window) {
        const char* key = randomKey();
        const int count = dice_.between(5, 40);
        actions_.add("auto-repeat " + std::to_string(count) + " x " + key);
        screen_.focus(window);
        try {
            for (int i = 0; i < count; ++i) {
                screen_.keyEvent(key, true);
                std::this_thread::sleep_for(std::chrono::milliseconds(dice_.between(0, 30)));
            }
            screen_.keyEvent(key, false);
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
        return dice_.pick(texts);
    }

    void typeText(Window window) {
        std::string text;
        const int length = dice_.between(1, 20);
        for (int i = 0; i < length; ++i) text += static_cast<char>(dice_.between(0x20, 0x7e));
        actions_.add("type \"" + text + "\"");
        screen_.focus(window);
        screen_.type(text);
    }

    void paste(Window window) {
        const std::string text = randomText();
        actions_.add("paste \"" + text.substr(0, 30) + "\" (" + std::to_string(text.size()) +
                     " bytes)");
        clipboard_.set(text);
        std::this_thread::sleep_for(20ms);
        screen_.focus(window);
        if (dice_.chance(0.8)) {
            screen_.keyWith("Control_L", "v");
        } else {
            screen_.keyWith("Shift_L", "Insert");
        }
    }

    std::pair<int, int> pointIn(Window window) {
        const Rect r = screen_.rectOf(window);
        return {r.left + dice_.below(std::max(1, r.width())),
                r.top + dice_.below(std::max(1, r.height()))};
    }

    void click(Copy& copy, Window window) {
        const auto [x, y] = pointIn(window);
        const int button = dice_.pick(std::vector<int>{1, 1, 1, 2, 3, 3, 4, 5});
        const int times = dice_.chance(0.2) ? 2 : 1;
        actions_.add("click " + std::to_string(button) + (times == 2 ? " twice" : "") + " at " +
                     std::to_string(x) + "," + std::to_string(y) + " on \"" +
                     screen_.title(window) + "\"");
        // A click can land on "Konec" of an open menu or a close button.
        copy.closeAsked = true;
        for (int i = 0; i < times; ++i) screen_.click(x, y, button);
    }

    void drag(Window window) {
        const auto [x, y] = pointIn(window);
        const int toX = dice_.between(-50, screen_.width() + 50);
        const int toY = dice_.between(-50, screen_.height() + 50);
        const int button = dice_.pick(std::vector<int>{1, 1, 2, 3});
        const int steps = dice_.between(1, 20);
        actions_.add("drag with button " + std::to_string(button) + " from " + std::to_string(x) +
                     "," + std::to_string(y) + " to " + std::to_string(toX) + "," +
                     std::to_string(toY));
        screen_.moveMouse(x, y);
        screen_.button(button, true);
        for (int i = 1; i <= steps; ++i) {
            screen_.moveMouse(x + (toX - x) * i / steps, y + (toY - y) * i / steps);
            std::this_thread::sleep_for(std::chrono::milliseconds(dice_.between(0, 20)));
        }
        screen_.button(button, false);
    }

    // The program's windows a player can see: Wine maps the hidden application window as one
    // pixel, which is left out.
    std::vector<Window> windowsOf(pid_t pid) {
        std::vector<Window> out;
        for (Window w : screen_.windowsOf(pid)) {
            const Rect r = screen_.rectOf(w);
            if (r.width() > 1 || r.height() > 1) out.push_back(w);
        }
        return out;
    }

    std::optional<Window> gameWindow(const std::vector<Window>& windows) {
        for (Window w : windows)
            if (screen_.title(w) == kGameCaption) return w;
        return std::nullopt;
    }

    // The context menu's lines in order: pause, new game, settings, table, help, quit.
    void menuLine(Copy& copy, const std::vector<Window>& windows) {
        const auto game = gameWindow(windows);
        if (!game) return;
        const int line = dice_.between(1, 6);
        const auto [x, y] = pointIn(*game);
        actions_.add("menu line " + std::to_string(line) + " (right click at " + std::to_string(x) +
                     "," + std::to_string(y) + ")");
        screen_.click(x, y, 3);
        const std::size_t before = windows.size();
        waitUntil([&] { return windowsOf(copy.pid()).size() > before; }, 1s, 10ms);
        if (line == 6) copy.closeAsked = true;
        for (int i = 0; i < line; ++i) screen_.key("Down");
        screen_.key("Return");
    }

    // Plays `hits` rounds well, then misses: a score that may earn a place in the table. The
    // number of hits made when the miss was pressed, or nothing when the game went elsewhere.
    std::optional<int> play(Copy& copy, const std::vector<Window>& windows, int hits,
                            bool fresh = false) {
        const auto game = gameWindow(windows);
        if (!game) return std::nullopt;
        const Rect rect = screen_.rectOf(*game);
        // Plays at any cell size whose cells can be told apart, with the whole strip on the
        // screen, and with no other window of its own open but the help window, which the
        // game window takes the focus from.
        const int scale = (rect.width() - 2) / 21;
        if (scale < 1 || !onScreen(rect) || covered(*game, windows)) return std::nullopt;
        for (Window w : windows) {
            if (w != *game && !isHelp(w)) return std::nullopt;
        }
        measure::StripReader strip(screen_, rect);
        if (!screen_.focus(*game)) return std::nullopt;
        actions_.add("play " + std::to_string(hits) + " hits, then a miss, at cell size " +
                     std::to_string(scale) + (fresh ? " in a new game" : ""));
        if (strip.read().white == 0) return std::nullopt;  // dark: a window of its own has focus
        if (fresh) {
            // "Nová hra" from the menu: a game from 0 points, whatever went on before.
            if (!menuCommand(copy, *game, 2)) return std::nullopt;
            if (!screen_.focus(*game)) return std::nullopt;
        } else {
            // Still for a while: idle or paused, and Enter starts or resumes the game.
            const measure::Frame before = strip.read();
            std::this_thread::sleep_for(600ms);
            const measure::Frame after = strip.read();
            if (before.runner == after.runner && before.reds == after.reds) screen_.key("Return");
        }
        int made = 0;
        for (int i = 0; i < hits; ++i) {
            if (!waitUntil([&] { return strip.read().runner == 10; }, 8s, 1ms)) {
                actions_.add("no runner on the target");
                return std::nullopt;
            }
            screen_.key("Return");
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
            if (frame.white == 0 || otherThanHelp(copy, *game)) {
                actions_.add("the press missed");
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
            actions_.add("no runner away from the target");
            return std::nullopt;
        }
        actions_.add("miss");
        screen_.key("Return");
        return made;
    }

    // Whether another window of the copy lies over part of the game window: with no window
    // manager nothing raises the game window again.
    bool covered(Window game, const std::vector<Window>& windows) {
        const Rect g = screen_.rectOf(game);
        for (Window w : windows) {
            if (w == game) continue;
            const Rect r = screen_.rectOf(w);
            if (r.left < g.right && g.left < r.right && r.top < g.bottom && g.top < r.bottom)
                return true;
        }
        return false;
    }

    bool isHelp(Window w) { return screen_.title(w).rfind(kHelpCaptionStart, 0) == 0; }

    bool onScreen(const Rect& r) {
        return r.left >= 0 && r.top >= 0 && r.right <= screen_.width() &&
               r.bottom <= screen_.height();
    }

    // Whether the copy shows a window other than its game window and help.
    bool otherThanHelp(Copy& copy, Window game) {
        for (Window w : windowsOf(copy.pid()))
            if (w != game && !isHelp(w)) return true;
        return false;
    }

    // A line of the context menu opened on the game window (1 pause, 2 new game, 3 settings,
    // 4 table, 5 help, 6 quit); whether the menu opened.
    bool menuCommand(Copy& copy, Window game, int line) {
        const Rect r = screen_.rectOf(game);
        // Near the right end, clear of the "?" button even at the smallest cell sizes.
        const int x = std::clamp(r.right - 3, 0, screen_.width() - 1);
        const int y = std::clamp(r.top + 4, 0, screen_.height() - 1);
        const std::size_t before = windowsOf(copy.pid()).size();
        screen_.click(x, y, 3);
        if (!waitUntil([&] { return windowsOf(copy.pid()).size() > before; }, 2s, 10ms))
            return false;
        for (int i = 0; i < line; ++i) screen_.key("Down");
        screen_.key("Return");
        waitUntil([&] { return windowsOf(copy.pid()).size() <= before; }, 2s, 10ms);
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
        auto game = gameWindow(windows);
        if (!game) return;
        for (Window w : windows)
            if (w != *game && !isHelp(w)) return;
        Rect rect = screen_.rectOf(*game);
        if (dice_.chance(0.2) || (rect.width() - 2) / 21 < 1) {
            if (!setCellSize(copy, *game)) return;
            windows = windowsOf(copy.pid());
            game = gameWindow(windows);
            if (!game) return;
            rect = screen_.rectOf(*game);
        }
        if (dice_.chance(0.15) &&
            std::none_of(windows.begin(), windows.end(), [&](Window w) { return isHelp(w); })) {
            actions_.add("help opened to play beside it");
            menuCommand(copy, *game, 5);
        }
        if ((!onScreen(rect) || covered(*game, windowsOf(copy.pid()))) &&
            !dragIntoView(*game, windowsOf(copy.pid()))) {
            // The help window over the whole strip: closed as with its close button.
            for (Window w : windowsOf(copy.pid())) {
                if (!isHelp(w)) continue;
                actions_.add("close request to the help window over the strip");
                screen_.requestClose(w);
            }
            return;
        }
        // Mostly one hit: each round costs the countdown's three seconds.
        const int hits = 1 + dice_.weighted({6, 3, 1});
        makeRoom(hits);
        const auto made = play(copy, windowsOf(copy.pid()), hits, true);
        if (!made) return;
        // The end box, then the name dialog when the score places, then the table.
        const auto until = Clock::now() + 15s;
        std::vector<Window> pressed;  // boxes Enter was sent to
        while (Clock::now() < until && copy.running()) {
            const auto now = windowsOf(copy.pid());
            std::optional<Window> dialog, table, other;
            for (Window w : now) {
                const std::string title = screen_.title(w);
                if (title == kNameCaption)
                    dialog = w;
                else if (title == kTableCaption)
                    table = w;
                else if (w != *game && !isHelp(w))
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
                actions_.add("Enter on the end box");
                pressed.push_back(*other);
                if (screen_.focus(*other)) screen_.key("Return");
                // No place earned: the game is over once the box closed with no dialog after.
                if (*made == 0 &&
                    waitUntil([&] { return !otherThanHelp(copy, *game); }, 4s, 20ms)) {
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
        const int size = dice_.chance(0.05) ? 0 : dice_.pick(sizes);
        actions_.add("cell size " + std::to_string(size) + " from the settings dialog");
        if (!menuCommand(copy, game, 3)) return false;
        std::optional<Window> dialog;
        waitUntil(
            [&] {
                for (Window w : windowsOf(copy.pid()))
                    if (screen_.title(w) == "Nastavení") dialog = w;
                return dialog.has_value();
            },
            3s, 20ms);
        if (!dialog || !screen_.focus(*dialog)) return false;
        screen_.key("End");
        for (int i = 0; i < 12; ++i) screen_.key("BackSpace");
        screen_.type(std::to_string(size));
        screen_.key("Return");
        const bool closed = waitUntil(
            [&] {
                for (Window w : windowsOf(copy.pid()))
                    if (w == *dialog) return false;
                return true;
            },
            3s, 20ms);
        std::this_thread::sleep_for(200ms);
        return closed && size > 0;
    }

    // Drags the strip by a part of it on the screen so that the whole window is in view.
    bool dragIntoView(Window game, const std::vector<Window>& windows) {
        const Rect r = screen_.rectOf(game);
        const int y = r.top + 4;
        if (r.width() < 60 || y < 0 || y >= screen_.height()) return false;
        // Clear of the "?" button at the left and of the right end.
        const int low = std::max(r.left + 32, 0),
                  high = std::min(r.right - 12, screen_.width() - 1);
        // A point of the strip no other window lies over.
        std::optional<int> free;
        for (int i = 0; i <= 16 && !free; ++i) {
            const int x = low + (high - low) * i / 16;
            bool over = false;
            for (Window w : windows) {
                if (w == game) continue;
                const Rect o = screen_.rectOf(w);
                if (x >= o.left && x < o.right && y >= o.top && y < o.bottom) over = true;
            }
            if (!over) free = x;
        }
        if (low > high || !free) return false;
        const int x = *free;
        const int toLeft = (screen_.width() - r.width()) / 2;
        // A place clear of the help window, where one can be found.
        int toTop = 0;
        for (int tries = 0; tries < 10; ++tries) {
            toTop = dice_.between(0, std::max(0, screen_.height() - r.height()));
            bool clear = true;
            for (Window w : windows) {
                if (w == game) continue;
                const Rect o = screen_.rectOf(w);
                if (o.top < toTop + r.height() && toTop < o.bottom && o.left < toLeft + r.width() &&
                    toLeft < o.right)
                    clear = false;
            }
            if (clear) break;
        }
        const int toX = x + toLeft - r.left, toY = y + toTop - r.top;
        actions_.add("drag the strip into view from " + std::to_string(x) + "," +
                     std::to_string(y) + " to " + std::to_string(toX) + "," + std::to_string(toY));
        screen_.moveMouse(x, y);
        screen_.button(1, true);
        for (int i = 1; i <= 8; ++i) {
            screen_.moveMouse(x + (toX - x) * i / 8, y + (toY - y) * i / 8);
            std::this_thread::sleep_for(10ms);
        }
        screen_.button(1, false);
        return waitUntil([&] { return onScreen(screen_.rectOf(game)) && !covered(game, windows); },
                         2s, 20ms);
    }

    // When the stored table's last row would keep a game of `score` points out, the table is
    // emptied or its lower rows set to 0 from outside, as another program or the player may do:
    // only while this copy is the only one, and never during a save (the program's own turn is
    // taken for it where the platform lets the player take it).
    void makeRoom(int score) {
        if (copies_.size() != 1) return;
        const Stores stores = program_.stores();
        const Decoded now = decode(stores);
        if (stores.table.size() != 2 * pendlik::kRows || now.failure) {
            if (stores.table.empty() || !dice_.chance(0.5)) return;
        } else if (now.score(pendlik::kRows) < score) {
            return;
        }
        bool changed = false;
        if (dice_.chance(0.3) || stores.table.size() != 2 * pendlik::kRows || now.failure) {
            actions_.add("outside: table emptied for room");
            changed = program_.inTableTurn([&] { program_.removeTable(); });
        } else {
            const int from = dice_.between(5, pendlik::kRows);
            actions_.add("outside: scores of rows " + std::to_string(from) + " to 10 set to 0");
            changed = program_.inTableTurn([&] {
                for (int k = from; k <= pendlik::kRows; ++k)
                    program_.setTableValue(pendlik::toUtf8(pendlik::scoreValue(k)),
                                           pendlik::toUtf8(pendlik::encodeScore(u"0")));
            });
        }
        if (!changed) actions_.add("no turn for the table: left as it was");
        tableChangedOutside();
    }

    // Names the row, and perhaps kills the copy while it saves; a table shown counts it saved.
    // `earned` is the game's score where the player knows it: the row then has to hold it.
    bool nameRow(Copy& copy, Window dialog, std::optional<int> earned = std::nullopt,
                 double killChance = 0.25) {
        std::string name =
            "C" + std::to_string(options_.seed % 1000) + "n" + std::to_string(++names_);
        const bool killWhileSaving = dice_.chance(killChance);
        const int killAfterMs = dice_.between(0, 30);
        actions_.add(
            "name " + name +
            (killWhileSaving ? ", killed " + std::to_string(killAfterMs) + " ms after Enter" : ""));
        if (!screen_.focus(dialog)) return false;
        screen_.keyWith("Control_L", "a");
        screen_.type(name);
        try {
            if (const auto field = program_.nameField(); field && *field != name) {
                actions_.add("the field holds \"" + *field + "\"");
                name = *field;
            }
        } catch (const std::exception&) {
            // The dialog went meanwhile.
        }
        screen_.key("Return");
        if (killWhileSaving) {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            kill(copy);
            return false;
        }
        bool shown = waitUntil(
            [&] {
                for (Window w : windowsOf(copy.pid()))
                    if (screen_.title(w) == kTableCaption) return true;
                return false;
            },
            10s, 20ms);
        if (!shown) {
            std::string open;
            for (Window w : windowsOf(copy.pid())) open += " \"" + screen_.title(w) + "\"";
            actions_.add("no table shown after the name; open:" + open);
            return false;
        }
        const Stores stores = program_.stores();
        const Decoded now = decode(stores);
        const auto row = now.rowOf(name);
        if (!row) {
            throw Broken("lost: the table was shown after naming " + name +
                         ", but the store does not hold the row\n" + stores.dump);
        }
        if (earned && now.score(*row) != *earned) {
            throw Broken("wrong score: " + name + " earned " + std::to_string(*earned) +
                         " points, but the store holds " + std::to_string(now.score(*row)) + "\n" +
                         stores.dump);
        }
        // The table window shows the row as stored, where it can be read.
        try {
            if (const auto shown = program_.shownTable()) {
                const auto found = std::find_if(shown->begin(), shown->end(),
                                                [&](const auto& r) { return r.first == name; });
                if (found == shown->end() || found->second != std::to_string(now.score(*row))) {
                    throw Broken("the table window after naming " + name + " shows " +
                                 (found == shown->end() ? "no such row"
                                                        : "it with " + found->second + " points") +
                                 ", the store holds it with " + std::to_string(now.score(*row)) +
                                 "\n" + stores.dump);
                }
                actions_.add("the table window shows " + name + " with " + found->second);
            }
        } catch (const Broken&) {
            throw;
        } catch (const std::exception&) {
            // The window went meanwhile.
        }
        saved_.push_back({name, now.score(*row)});
        ++savesChecked_;
        actions_.add("saved " + name + " with " + std::to_string(now.score(*row)) + " in row " +
                     std::to_string(*row));
        if (!tableBlocked_) tableChangedOutside_ = false;
        return true;
    }

    // Closes the table window shown after a save with its button.
    void closeTable(Copy& copy) {
        for (Window w : windowsOf(copy.pid())) {
            if (screen_.title(w) != kTableCaption) continue;
            actions_.add("Enter on the table");
            if (screen_.focus(w)) screen_.key("Return");
            waitUntil(
                [&] {
                    const auto now = windowsOf(copy.pid());
                    return std::find(now.begin(), now.end(), w) == now.end();
                },
                2s, 20ms);
        }
    }

    // ---- results

    void report() {
        fs::create_directories(options_.out);
        std::ostringstream text;
        text << "Broken promise on " << program_.name() << ", seed " << options_.seed << ":\n"
             << brokenText_ << "\n\nReplay: bench/chaos/run --program " << options_.program
             << " --seed " << options_.seed << " --seconds " << measure::fixed(options_.seconds, 0)
             << " --life " << measure::fixed(options_.life, 0) << "\n\nThe last 200 actions:\n"
             << actions_.last() << "\nThe stores now:\n";
        try {
            text << program_.stores().dump;
        } catch (const std::exception& e) {
            text << "(unreadable: " << e.what() << ")\n";
        }
        writeFile(options_.out / "broken.txt", text.str());
        std::cerr << text.str() << "\n(written to " << (options_.out / "broken.txt").string()
                  << ")\n";
    }

    void writeFigures() {
        if (options_.figures.empty()) return;
        std::ostringstream out;
        out << "| " << program_.name() << " | " << options_.seed << " | "
            << measure::fixed(actions_.seconds() / 60, 1) << " min | " << actions_.count() << " | "
            << restarts_ << " | " << kills_ << " | " << savesChecked_ << " | "
            << measure::fixed(slowestAnswerMs_, 0) << " ms, " << slowAnswers_ << " over 2 s | ";
        if (longest_)
            out << describe(longest_->first) << "; " << describe(longest_->second);
        else
            out << "no copy lived past its first minute with two quiet samples";
        out << " | "
            << (brokenText_.empty() ? "none" : brokenText_.substr(0, brokenText_.find('\n')))
            << " |\n";
        std::ofstream(options_.figures, std::ios::app) << out.str();
    }

    const Options& options_;
    Program& program_;
    Dice dice_;
    e2e::Screen screen_;
    Clipboard clipboard_;
    Actions actions_;
    std::vector<std::unique_ptr<Copy>> copies_;
    std::vector<Saved> saved_;
    bool tableChangedOutside_ = false;
    bool settingsCut_ = false;  // cut from outside since it was last removed or rewritten whole
    bool tableBlocked_ = false;
    int restarts_ = 0, kills_ = 0, savesChecked_ = 0, names_ = 0;
    double slowestAnswerMs_ = 0;
    int slowAnswers_ = 0;  // answers that took more than 2 s
    std::optional<std::pair<Resources, Resources>> longest_;
    std::string brokenText_;
};

}  // namespace chaos
