// The random player itself: its main loop, which takes turns at playing the program, ending it
// from outside and checking its promises (moves.h, outside.h, promises.h), and its results.
#pragma once

#include "moves.h"
#include "outside.h"
#include "promises.h"
#include "state.h"

namespace chaos {

// Runs one seeded session against a Program until the time is up or a promise breaks, then turns
// the outcome into an exit code, 0 or 1. State is shared by reference with Promises, Outside and
// Moves, which act on the same copies, dice and counters. A Broken exception thrown in the loop
// ends play; its text is kept in brokenText_, which then decides whether the stores get a last
// check and whether a report is written.
class Player {
public:
    Player(const Options& options, Program& program)
        : state_(options, program),
          promises_(state_),
          outside_(state_, promises_),
          moves_(state_, promises_, outside_) {}

    int run() {
        try {
            loop();
        } catch (const Broken& broken) {
            brokenText_ = broken.what();
        }
        for (auto& copy : state_.copies) promises_.finish(*copy, false);
        // Destroying a Copy kills its process if it still runs and waits for it, so the check
        // below reads the stores after the copies are gone.
        state_.copies.clear();
        // Takes away the folder that may stand where pendlik's table file belongs. A real table
        // file is left as it is.
        state_.program.blockTable(false);
        // Skipped after a break, so the first broken promise stays the one reported.
        if (brokenText_.empty()) {
            try {
                promises_.checkStores();
            } catch (const Broken& broken) {
                brokenText_ = broken.what();
            }
        }
        writeFigures();
        if (!brokenText_.empty()) {
            report();
            return 1;
        }
        std::cout << "chaos " << state_.program.name() << " seed " << state_.options.seed
                  << ": no promise broken in " << measure::fixed(state_.actions.seconds(), 0)
                  << " s (" << state_.actions.count() << " actions, " << state_.restarts
                  << " starts, " << state_.kills << " kills, " << state_.savesChecked
                  << " saves checked)\n";
        return 0;
    }

private:
    void loop() {
        const auto end = Clock::now() + std::chrono::milliseconds(
                                            static_cast<long long>(state_.options.seconds * 1000));
        auto lastTurn = Clock::now();
        while (Clock::now() < end) {
            promises_.reap();
            if (state_.copies.empty()) {
                // Between runs: the stores checked, then perhaps changed from outside.
                promises_.checkStores();
                outside_.changeStores();
                outside_.startCopy();
                // Back to the top, so that the time limit is tested and the new copy reaped if it
                // has ended already.
                continue;
            }
            promises_.watch();
            const double dt = msBetween(lastTurn, Clock::now()) / 1000;
            lastTurn = Clock::now();
            // The chance grows with the time since the last turn, so endings come about once per
            // life seconds however long a move takes. With life 60, a turn of 0.5 s gives 0.5 /
            // 60, under 1 %. The cap covers a turn longer than life.
            if (state_.dice.chance(std::min(1.0, dt / state_.options.life))) {
                outside_.endFromOutside();
            } else {
                moves_.act();
            }
        }
    }

    // ---- results

    void report() {
        fs::create_directories(state_.options.out);
        std::ostringstream text;
        text << "Broken promise on " << state_.program.name() << ", seed " << state_.options.seed
             << ":\n"
             << brokenText_ << "\n\nReplay: bench/chaos/run --program " << state_.options.program
             << " --seed " << state_.options.seed << " --seconds "
             << measure::fixed(state_.options.seconds, 0) << " --life "
             << measure::fixed(state_.options.life, 0) << "\n\nThe last 200 actions:\n"
             << state_.actions.last() << "\nThe stores now:\n";
        // The stores may be what broke, so a failure to read them is written into the report
        // instead of losing it.
        try {
            text << state_.program.stores().dump;
        } catch (const std::exception& e) {
            text << "(unreadable: " << e.what() << ")\n";
        }
        writeFile(state_.options.out / "broken.txt", text.str());
        std::cerr << text.str() << "\n(written to " << (state_.options.out / "broken.txt").string()
                  << ")\n";
    }

    void writeFigures() {
        if (state_.options.figures.empty()) return;
        std::ostringstream out;
        out << "| " << state_.program.name() << " | " << state_.options.seed << " | "
            << measure::fixed(state_.actions.seconds() / 60, 1) << " min | "
            << state_.actions.count() << " | " << state_.restarts << " | " << state_.kills << " | "
            << state_.savesChecked << " | " << measure::fixed(state_.slowestAnswerMs, 0) << " ms, "
            << state_.slowAnswers << " over 2 s | ";
        if (state_.longest)
            out << describe(state_.longest->first) << "; " << describe(state_.longest->second);
        else
            out << "no copy lived past its first minute with two quiet samples";
        // Just the first line of the text, as a line break would split the table row.
        out << " | "
            << (brokenText_.empty() ? "none" : brokenText_.substr(0, brokenText_.find('\n')))
            << " |\n";
        // Appends, so the rows of several runs gather in one file.
        std::ofstream(state_.options.figures, std::ios::app) << out.str();
    }

    // Members are built in this order and destroyed in reverse: those below hold references to the
    // ones above, so state_ must stay first.
    State state_;
    Promises promises_;
    Outside outside_;
    Moves moves_;
    std::string brokenText_;
};

}  // namespace chaos
