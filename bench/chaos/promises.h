// The promises the random player holds the program to: no crash, no hang, no window out of
// sight, flat resources, and nothing saved lost or stored half-written.
#pragma once

#include "state.h"

namespace chaos {

class Promises {
public:
    explicit Promises(State& state) : state_(state) {}

    // Copies that ended: judged by how they ended and what they printed.
    void reap() {
        for (auto it = state_.copies.begin(); it != state_.copies.end();) {
            if ((*it)->running()) {
                ++it;
                continue;
            }
            finish(**it, true);
            it = state_.copies.erase(it);
        }
    }

    void finish(Copy& copy, bool ended) {
        std::string why;
        const std::string log = copy.log();
        std::string mark;
        if (state_.program.crashText(log, mark)) {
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
        if (ended) state_.actions.add("copy " + std::to_string(copy.pid()) + " ended");
        checkResources(copy);
        if (!why.empty()) {
            throw Broken("crash: copy " + std::to_string(copy.pid()) + " " + why +
                         "\nits output:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0));
        }
    }

    // No hang, no window out of sight, resources sampled.
    void watch() {
        for (auto& copy : state_.copies) {
            const auto windows = state_.windowsOf(copy->pid());
            if (windows.empty()) {
                const double bound = state_.program.name() == "pendlik" ? 30 : 60;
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
                const Rect r = state_.screen.rectOf(w);
                if (r == Rect{}) continue;  // gone since it was listed
                seen = true;
                away = r;
                if (r.right > 0 && r.bottom > 0 && r.left < state_.screen.width() &&
                    r.top < state_.screen.height())
                    inSight = true;
            }
            if (seen && !inSight && copy->age() > 10) {
                std::ostringstream where;
                where << away;
                throw Broken("out of sight: every window of copy " + std::to_string(copy->pid()) +
                             " is off the screen, e.g. at " + where.str());
            }
            // The game window takes pings; menus and tooltips are not asked.
            const auto game = state_.gameWindow(windows);
            if (!game) continue;
            const auto asked = Clock::now();
            bool answered = false, gone = false;
            // Asked again and again in short turns, so that a copy closing meanwhile is seen.
            waitUntil(
                [&] {
                    answered = state_.screen.ping(*game, 250ms);
                    if (!answered) {
                        const auto now = state_.windowsOf(copy->pid());
                        gone = !copy->running() ||
                               std::find(now.begin(), now.end(), *game) == now.end();
                    }
                    return answered || gone;
                },
                std::chrono::milliseconds(state_.options.hangMs), 0ms);
            if (!answered && !gone && copy->closeAsked) {
                // Closing: it may take its time to end, but it has to end.
                gone = waitUntil([&] { return !copy->running(); }, 10s, 20ms) ||
                       state_.screen.ping(*game, 250ms);
            }
            if (gone) continue;
            const double answerMs = msBetween(asked, Clock::now());
            if (answered && answerMs > 2000) ++state_.slowAnswers;
            if (!answered) {
                throw Broken("hang: copy " + std::to_string(copy->pid()) +
                             " did not answer a ping on its game window in " +
                             std::to_string(state_.options.hangMs) + " ms");
            }
            state_.slowestAnswerMs = std::max(state_.slowestAnswerMs, answerMs);
            maybeSample(*copy, windows);
        }
    }

    // What was saved and may not be lost is what the table still holds now, with the score it
    // holds now: a score changed from outside may let later saves push the row out.
    void tableChangedFromOutside() {
        const Decoded now = decode(state_.program.stores());
        std::vector<Saved> kept;
        for (const auto& row : state_.saved) {
            if (const auto k = now.rowOf(row.name)) kept.push_back({row.name, now.score(*k)});
        }
        state_.saved = kept;
        state_.tableChangedOutside = true;
    }

    void checkStores() {
        const Stores stores = state_.program.stores();
        const Decoded now = decode(stores);
        if (!state_.tableChangedOutside) {
            if (!stores.table.empty() && stores.table.size() != 2 * pendlik::kRows)
                throw Broken("half-written table: " + std::to_string(stores.table.size()) +
                             " of its 20 values\n" + stores.dump);
            if (now.failure)
                throw Broken("the table does not decode: " + *now.failure + "\n" + stores.dump);
        }
        for (const auto& row : state_.saved) {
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
        for (const auto& row : state_.saved)
            if (now.rowOf(row.name)) kept.push_back(row);
        state_.saved = kept;
        if (stores.settings && !state_.settingsCut) {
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

    // The row named `name` once the table was shown after the name dialog: the store holds it,
    // with `earned` points where the player knows them, and the table window shows it so where
    // it can be read; then it counts as saved.
    void checkSaved(const std::string& name, std::optional<int> earned) {
        const Stores stores = state_.program.stores();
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
            if (const auto shown = state_.program.shownTable()) {
                const auto found = std::find_if(shown->begin(), shown->end(),
                                                [&](const auto& r) { return r.first == name; });
                if (found == shown->end() || found->second != std::to_string(now.score(*row))) {
                    throw Broken("the table window after naming " + name + " shows " +
                                 (found == shown->end() ? "no such row"
                                                        : "it with " + found->second + " points") +
                                 ", the store holds it with " + std::to_string(now.score(*row)) +
                                 "\n" + stores.dump);
                }
                state_.actions.add("the table window shows " + name + " with " + found->second);
            }
        } catch (const Broken&) {
            throw;
        } catch (const std::exception&) {
            // The window went meanwhile.
        }
        state_.saved.push_back({name, now.score(*row)});
        ++state_.savesChecked;
        state_.actions.add("saved " + name + " with " + std::to_string(now.score(*row)) +
                           " in row " + std::to_string(*row));
        if (!state_.tableBlocked) state_.tableChangedOutside = false;
    }

private:
    // Resources are read when one copy runs with only its game window open.
    void maybeSample(Copy& copy, const std::vector<Window>& windows) {
        if (state_.copies.size() != 1 || windows.size() != 1 ||
            state_.screen.title(windows[0]) != kGameCaption)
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
        r.xResources = state_.screen.resourcesOf(copy.pid());
        state_.program.sample(copy, r);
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
        if (!state_.longest || last.age > state_.longest->second.age)
            state_.longest = {first, last};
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

    State& state_;
};

}  // namespace chaos
