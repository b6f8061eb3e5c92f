/*
 * Turns the benchmark's figures into Markdown and keeps a report file whose sections can be
 * rewritten one at a time. robotSection passes one string stream through four writers in reading
 * order: the run, the side-by-side table, the goals, the intervals. It touches no file itself; the
 * string it returns is meant for writeSection, which puts it between the section's markers. Tables
 * walk the front ends in the order of the vector, with a fixed number of cells for each, so a
 * table's heading, rule and rows have to change together. writePlotData stands apart and writes
 * bare numbers for plotting.
 */
#include "report.h"

#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace bench {

namespace fs = std::filesystem;
using namespace measure;

// Works on the whole file in memory: read it, replace or append one block, write it all back. Text
// outside the block is kept, so sections written by other commands survive.
void writeSection(const fs::path& file, const std::string& section, const std::string& body) {
    std::string text;
    // A file that cannot be opened leaves the text empty, and the report then starts from the
    // heading below, as it does for an empty file.
    if (std::ifstream in(file); in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.empty()) {
        text =
            "# Benchmarks\n\nThe latest figures of each benchmark. Each command rewrites its own "
            "sections; what each measures and how to run it is in docs/benchmarks.md.\n";
    }
    // The name is enclosed by the comment opening and the colon, so a section whose name is part
    // of another's, such as fair-qt and fair-qt-old, does not match the other's markers.
    const std::string begin = "<!-- " + section + ":begin -->\n";
    const std::string end = "<!-- " + section + ":end -->\n";
    // The end marker follows the body directly, so the body has to end in a line break for the
    // marker to stand on its own line.
    const std::string block = begin + body + end;
    const auto from = text.find(begin), to = text.find(end);
    // Replaces only when both markers are there and in order; otherwise the length computed below
    // would make no sense.
    if (from != std::string::npos && to != std::string::npos && to > from) {
        // The block brings its own markers, so the old ones go too. For section robot the end
        // marker is 19 characters with its line break: with from at 100 and to at 500, 500 + 19 -
        // 100 = 419 characters are replaced.
        text.replace(from, to + end.size() - from, block);
    } else {
        // The text has at least the heading by now, so back() has a character to look at.
        if (text.back() != '\n') text += '\n';
        text += "\n" + block;
    }
    // Written beside the report so that the rename stays within one folder, and a reader sees the
    // old report or the new one but not a half-written one.
    const fs::path temporary = file.string() + ".new";
    // The stream is a temporary object, so it is flushed and closed at the end of this statement,
    // before the rename. Giving it a name would leave it open across the rename.
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, file);
}

// The text ends in the word UTC, so callers need not add the zone. It takes 20 characters and a
// terminator, within the buffer's 32.
std::string now() {
    std::time_t t = std::time(nullptr);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    return buffer;
}

// The first model name line stands for all cores. Cutting from field 2 onwards keeps any later
// colons in the name, and sed drops the blanks after the first one. Without such a line the
// brackets stay empty.
std::string processor() {
    std::string cpu = output("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'");
    return std::to_string(std::thread::hardware_concurrency()) + " cores (" + cpu + ")";
}

// Only the first word of the file is read, which is the one-minute average. It stays text, as it
// is only printed, and is empty if the file cannot be read.
std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

namespace {

// NaN marks a figure that is not there and shows as a dash, so a table cell never reads nan.
std::string ms(double value) {
    return std::isnan(value) ? "-" : fixed(value, 2);
}
// Empty when either figure is NaN or the divisor is not positive, which leaves the cell blank. 11
// over 10 gives "1.100 x".
std::string ratio(double value, double of) {
    return std::isnan(value) || std::isnan(of) || of <= 0 ? "" : fixed(value / of, 3) + " x";
}
// The order late, doubled, skipped is the one the table labels promise.
std::string steps(const Steps& s) {
    return std::to_string(s.late) + " / " + std::to_string(s.doubled) + " / " +
           std::to_string(s.skipped);
}
// The smallest and the largest value; the check comes first because an empty list has neither.
std::string range(const std::vector<double>& values) {
    if (values.empty()) return "-";
    return fixed(quantile(values, 0)) + " .. " + fixed(maxOf(values));
}
// With p1 at 9.80 and p99 at 10.40 this gives 0.60. A NaN quantile carries through the subtraction
// and comes out as a dash.
std::string spread(const std::vector<double>& periods) {
    return ms(quantile(periods, 0.99) - quantile(periods, 0.01));
}

// Merges the program's steps of every interval for the last row of the interval table; the bare
// window's steps are not in it.
Steps allSteps(const FrontEndFigures& f) {
    Steps all;
    for (const auto& [nominal, interval] : f.intervals) all.add(interval.steps);
    return all;
}

// One row of the side-by-side table: for each front end its program's figure and its bare
// window's, as `text` shows them, and with `ratioOf` the program's figure over the bare window's.
struct Row {
    std::string label;
    std::function<std::string(const Side&)> text;
    // Left empty for rows where no ratio is shown; row() tests it before calling and prints a
    // blank cell instead.
    std::function<double(const Side&)> ratioOf = nullptr;
};

// Writes three cells for each front end, matching the three columns of the heading in sideBySide.
void row(std::ostringstream& md, const Row& r, const std::vector<FrontEndFigures>& figures) {
    md << "| " << r.label << " |";
    for (const auto& f : figures) {
        md << " " << r.text(f.game) << " | " << r.text(f.bare) << " | "
           << (r.ratioOf ? ratio(r.ratioOf(f.game), r.ratioOf(f.bare)) : "") << " |";
    }
    md << "\n";
}

struct Goal {
    std::string text;
    bool met;
};

// The verdict follows the measured text, as in "1.100 x: met"; a miss is set in bold.
std::string mark(const Goal& goal) {
    return goal.text + (goal.met ? ": met" : ": **not met**");
}

// The section's opening: when and where it ran, and how the robot plays.
void describeRun(std::ostringstream& md, const std::vector<FrontEndFigures>& figures,
                 const RunInfo& run) {
    md << "## Robot player (`bench/run`)\n\n"
       << "Run " << run.started << " on " << processor() << ", Xvfb; load average (1 min) "
       << run.loadBefore << " at the start, " << run.loadAfter << " at the end.";
    for (const auto& f : figures) md << " " << f.name << " on " << f.platform << ".";
    md << " The robot reads the row through the middle of the squares (one `XGetImage` of 210 x "
          "1 pixels) as fast as it can, times every step of the runner with the steady clock and "
          "presses Enter (XTest) on the first visit of cell 10 after at least max(10, 1 s / "
          "interval) ticks. It plays series 1 "
       << run.options.runs << " times on each program and measures each against a bare window ("
       << "a borderless window of the same size painting the same strip, its square moved one "
          "cell on each tick of a plain 10 ms timer and put back on cell 0 by Enter):";
    for (const auto& f : figures) md << " `" << f.bareSource << "`";
    md << ".\n\n";
}

// The table of every front end beside its bare window.
void sideBySide(std::ostringstream& md, const std::vector<FrontEndFigures>& figures,
                const RunInfo& run) {
    md << "| Figure |";
    for (const auto& f : figures) md << " " << f.name << " | " << f.bareName << " | ratio |";
    md << "\n|---|";
    for (std::size_t i = 0; i < figures.size(); ++i) md << "---:|---:|---:|";
    // Written by hand and not as a Row, because cleared and runs belong to the front end and not
    // to a Side. The bare window's cell and the ratio stay blank.
    md << "\n| Series 1 cleared (20 rounds of 20 hit) |";
    for (const auto& f : figures) {
        md << " " << f.cleared << " of " << f.runs << " | | |";
    }
    md << "\n";
    // Order matters: a label starting with "same" refers to the row above it.
    const Row rows[] = {
        {"Start -> frame and white strip on screen, median of " +
             std::to_string(run.options.startups) + " (ms)",
         [](const Side& s) { return fixed(median(s.startMs)); },
         [](const Side& s) { return median(s.startMs); }},
        {"same, min .. max (ms)", [](const Side& s) { return range(s.startMs); }},
        {"Peak memory 2 s after start (VmHWM), median (kB)",
         [](const Side& s) { return fixed(median(s.startKb), 0); },
         [](const Side& s) { return median(s.startKb); }},
        {"Peak memory after a whole series 1 / after the bare window's watch (kB)",
         [](const Side& s) { return fixed(s.peakKb, 0); }, [](const Side& s) { return s.peakKb; }},
        {"CPU at 10 ms ticks, 20 s while nobody reads (% of a core)",
         [](const Side& s) { return ms(s.cpuPercent); },
         [](const Side& s) { return s.cpuPercent; }},
        {"CPU of the wineserver meanwhile (% of a core)",
         [](const Side& s) { return ms(s.helperCpuPercent); }},
        {"Tick period on screen at 10 ms, median (ms)",
         [](const Side& s) { return ms(median(s.at10.periods)); }},
        {"same, p99 - p1 (ms)", [](const Side& s) { return spread(s.at10.periods); }},
        {"Steps at 10 ms: late / doubled / skipped", [](const Side& s) { return steps(s.at10); }},
        {"Enter on cell 10 -> runner drawn on cell 0, median (ms)",
         [](const Side& s) { return ms(median(s.enterToZero)); },
         [](const Side& s) { return median(s.enterToZero); }},
        {"same, p99 (ms)", [](const Side& s) { return ms(quantile(s.enterToZero, 0.99)); },
         [](const Side& s) { return quantile(s.enterToZero, 0.99); }},
        {"same, presses", [](const Side& s) { return std::to_string(s.enterToZero.size()); }},
        {"File size (bytes)", [](const Side& s) { return std::to_string(s.fileBytes); }},
    };
    for (const Row& r : rows) row(md, r, figures);
    // The durations and limits in this note are plain text, with nothing here tying them to the
    // measuring code, so a change there has to be repeated here.
    md << "\nThe bare windows' ticks are watched for 10 s and their Enter pressed on cell 10 as "
          "many times as the programs' in all their rounds (20 a series), so that both p99 come "
          "from as many presses; the programs' figures are over every round. CPU: utime + stime of "
          "the process "
          "from `/proc/PID/stat` over 20 s of the 10 ms round of the first run (of the bare "
          "window before it is watched), while the robot sleeps; the X server's work for the "
          "paints is not counted. *Late*: a single step after more than 1.5 periods (the runner "
          "stood through a tick); *doubled*: two cells along its path in one change (two ticks "
          "drawn as one); *skipped*: any other change.\n\n";
}

// Each front end against the goals.
void againstTheGoals(std::ostringstream& md, const std::vector<FrontEndFigures>& figures) {
    md << "### Against the goals\n\n| Goal |";
    for (const auto& f : figures) md << " " << f.name << " |";
    md << "\n|---|";
    for (std::size_t i = 0; i < figures.size(); ++i) md << "---|";
    md << "\n";
    // Writes one row of the table, calling the judge once for each front end.
    const auto goal = [&](const std::string& label, const auto& judge) {
        md << "| " << label << " |";
        for (const auto& f : figures) md << " " << mark(judge(f)) << " |";
        md << "\n";
    };
    // The unrounded ratio is compared, so 1.1504 against 1.15 prints as "1.150 x" and is still not
    // met. A NaN ratio fails the comparison and so counts as not met.
    const auto withinRatio = [](double game, double bare, double bound) {
        const double r = game / bare;
        return Goal{fixed(r, 3) + " x", r <= bound};
    };
    goal("Start-up <= 1.15 x the bare window (medians)", [&](const FrontEndFigures& f) {
        return withinRatio(median(f.game.startMs), median(f.bare.startMs), 1.15);
    });
    goal("CPU at 10 ms ticks <= 1.05 x the bare window", [&](const FrontEndFigures& f) {
        return withinRatio(f.game.cpuPercent, f.bare.cpuPercent, 1.05);
    });
    goal("Peak memory <= 1.2 x the bare window (after a series / after its watch)",
         [&](const FrontEndFigures& f) { return withinRatio(f.game.peakKb, f.bare.peakKb, 1.2); });
    // An absolute limit on the program alone, whatever the bare window did. A NaN p99 reads "- ms"
    // and is not met.
    goal("Enter on cell 10 -> runner drawn on cell 0: p99 <= 5 ms", [&](const FrontEndFigures& f) {
        const double p99 = quantile(f.game.enterToZero, 0.99);
        return Goal{ms(p99) + " ms", p99 <= 5};
    });
    goal("same, median <= 1.2 x the bare window", [&](const FrontEndFigures& f) {
        return withinRatio(median(f.game.enterToZero), median(f.bare.enterToZero), 1.2);
    });
}

// Series 1 interval by interval, every run together.
void perInterval(std::ostringstream& md, const std::vector<FrontEndFigures>& figures) {
    md << "\n### Series 1, per interval (all runs together)\n\n| Interval |";
    for (const auto& f : figures) {
        // Nine columns for each front end; the rule, the filled rows, the dash row and the closing
        // row all have to keep that count.
        md << " " << f.name << ": periods | median | p1 | p99 | late / doubled / skipped | "
           << "hits seen | Enter -> cell 0 median | p99 | read period |";
    }
    md << "\n|---:|";
    for (std::size_t i = 0; i < figures.size(); ++i)
        md << "---:|---:|---:|---:|---:|---:|---:|---:|---:|";
    md << "\n";
    // Runs downwards, in the order the series is played, giving 20 rows from 200 ms to 10 ms.
    for (int nominal = 200; nominal >= 10; nominal -= 10) {
        md << "| " << nominal << " ms |";
        for (const auto& f : figures) {
            const auto found = f.intervals.find(nominal);
            // An interval with no figures for this front end still fills its nine cells, so that
            // the next front end's figures stay under their own heading.
            if (found == f.intervals.end()) {
                md << " - | | | | | | | | |";
                continue;
            }
            const IntervalFigures& i = found->second;
            md << " " << i.steps.periods.size() << " | " << ms(median(i.steps.periods)) << " | "
               << ms(quantile(i.steps.periods, 0.01)) << " | "
               << ms(quantile(i.steps.periods, 0.99)) << " | " << steps(i.steps) << " | " << i.hits
               << "/" << i.rounds << " | " << ms(median(i.enterToZero)) << " | "
               << ms(quantile(i.enterToZero, 0.99)) << " | " << fixed(median(i.readPeriods), 3)
               << " |";
        }
        md << "\n";
    }
    md << "| all |";
    for (const auto& f : figures) {
        // Four blank cells put the totals in the fifth column, under late / doubled / skipped.
        md << " | | | | " << steps(allSteps(f)) << " | | | | |";
    }
    md << "\n\nPeriods in ms between two steps seen on the screen. *Hits seen*: the runner was "
          "still drawn on cell 10 when it was drawn back on cell 0. *Read period*: median ms "
          "between two reads of the strip, the resolution of every time here.\n\n"
       << "![Tick periods seen on the screen](bench/tick-periods.png)\n\n";
}

}  // namespace

std::string robotSection(const std::vector<FrontEndFigures>& figures, const RunInfo& run) {
    std::ostringstream md;
    describeRun(md, figures, run);
    sideBySide(md, figures, run);
    againstTheGoals(md, figures);
    perInterval(md, figures);
    return md.str();
}

// The files are opened afresh, so an earlier run's data under the same name is replaced. Each
// front end therefore needs a name of its own.
void writePlotData(const fs::path& folder, const std::string& name, const FrontEndFigures& f) {
    fs::create_directories(folder);
    std::ofstream ticks(folder / (name + "-ticks.dat")), summary(folder / (name + "-summary.dat")),
        bare(folder / (name + "-bare.dat"));
    for (const auto& [nominal, interval] : f.intervals) {
        for (double p : interval.steps.periods) ticks << nominal << " " << p << "\n";
        const auto& p = interval.steps.periods;
        // Numbers go out raw, without the dash that the tables use for NaN. An interval without
        // periods adds no line to the ticks file but still gets its summary line.
        summary << nominal << " " << median(p) << " " << quantile(p, 0.01) << " "
                << quantile(p, 0.99) << "\n";
    }
    // The bare window's periods come from its 10 ms ticks, hence the constant in the first column,
    // which keeps the layout of the ticks file.
    for (double p : f.bare.at10.periods) bare << 10 << " " << p << "\n";
}

}  // namespace bench
