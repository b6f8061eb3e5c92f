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
                         {10, [&] { play(copy, windows); }},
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

    // Plays a few rounds well, then misses: a score that may earn a place in the table.
    void play(Copy& copy, const std::vector<Window>& windows) {
        const auto game = gameWindow(windows);
        if (!game) return;
        const Rect rect = screen_.rectOf(*game);
        // Plays at any cell size whose cells can be told apart, with the whole strip on the
        // screen, and with no other window of its own open but the help window, which the
        // game window takes the focus from.
        const int scale = (rect.width() - 2) / 21;
        if (scale < 3 || rect.left < 0 || rect.top < 0 || rect.right > screen_.width() ||
            rect.bottom > screen_.height()) {
            return;
        }
        for (Window w : windows) {
            if (w != *game && screen_.title(w).rfind(kHelpCaptionStart, 0) != 0) return;
        }
        measure::StripReader strip(screen_, rect);
        if (!screen_.focus(*game)) return;
        const int hits = dice_.between(1, 2);
        actions_.add("play " + std::to_string(hits) + " hits, then a miss");
        if (strip.read().white == 0) return;  // dark: a window of its own has the focus
        // Still for a while: idle or paused, and Enter starts or resumes the game.
        const measure::Frame before = strip.read();
        std::this_thread::sleep_for(600ms);
        const measure::Frame after = strip.read();
        if (before.runner == after.runner && before.reds == after.reds) screen_.key("Return");
        for (int i = 0; i < hits; ++i) {
            if (!waitUntil([&] { return strip.read().runner == 10; }, 8s, 1ms)) {
                actions_.add("no runner on the target");
                return;
            }
            screen_.key("Return");
            if (!waitUntil([&] { return strip.read().runner != 10; }, 5s, 1ms)) return;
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
            return;
        }
        actions_.add("miss");
        screen_.key("Return");
        (void)copy;
    }

    // Names the row, and perhaps kills the copy while it saves; a table shown counts it saved.
    void nameRow(Copy& copy, Window dialog) {
        std::string name =
            "C" + std::to_string(options_.seed % 1000) + "n" + std::to_string(++names_);
        const bool killWhileSaving = dice_.chance(0.25);
        const int killAfterMs = dice_.between(0, 30);
        actions_.add(
            "name " + name +
            (killWhileSaving ? ", killed " + std::to_string(killAfterMs) + " ms after Enter" : ""));
        if (!screen_.focus(dialog)) return;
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
            return;
        }
        bool shown = waitUntil(
            [&] {
                for (Window w : windowsOf(copy.pid()))
                    if (screen_.title(w) == kTableCaption) return true;
                return false;
            },
            10s, 20ms);
        if (!shown) {
            actions_.add("no table shown after the name");
            return;
        }
        const Stores stores = program_.stores();
        const Decoded now = decode(stores);
        const auto row = now.rowOf(name);
        if (!row) {
            throw Broken("lost: the table was shown after naming " + name +
                         ", but the store does not hold the row\n" + stores.dump);
        }
        saved_.push_back({name, now.score(*row)});
        ++savesChecked_;
        actions_.add("saved " + name + " with " + std::to_string(now.score(*row)) + " in row " +
                     std::to_string(*row));
        if (!tableBlocked_) tableChangedOutside_ = false;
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
