// chaos: a random player for pendlik (native, Qt) and Pendlik.exe (under Wine), seeded and
// replayable. It mashes keys with and without modifiers and in auto-repeat bursts, clicks and
// drags on every window of the program, picks context-menu lines, types and pastes text into
// fields, plays a few rounds to earn a place in the table and names it, closes the program from
// outside (a close request, SIGTERM, the end of the desktop session), kills it at random moments
// (also just after the name is confirmed, while the table is saved), starts a second copy beside
// the first, and between runs damages, blocks, removes or rewrites the stores. Most of its games
// it plays well through to the name dialog, at any cell size and beside the help window, and it
// lowers a stored table full of higher scores from outside so that they earn a place. It starts the
// program again whenever it has ended. The whole time it holds the program to its promises:
//
//   - no crash, abort or sanitizer report, and a clean exit only after a close was asked for;
//   - no hang: every copy answers a ping on its windows within the bound (2 s);
//   - no window left where it cannot be seen;
//   - nothing lost: a row counts as saved once the table has been shown after the name dialog,
//     and it stays until scores above it push it out; a game it played well through to the name
//     is stored (and, where the table window can be read, shown) with the score it made; the
//     table always decodes whole and the settings file is never half-written, and nothing is
//     left beside them;
//   - flat resources: file descriptors, X resources, memory (and GDI handles and windows under
//     Wine) of a copy that lived long enough grow no more after its first minute.
//
// On the first broken promise it stops and writes the seed, the last 200 actions and the state of
// the stores to --out/broken.txt; the same command line replays the same choices.
//
//   chaos --program qt|wine [--seed N] [--seconds S] [--life S] [--hang-ms MS] [--out DIR]
//         [--figures FILE] [--trace]
//
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "player.h"
#include "report.h"

using namespace chaos;

namespace {

int usage() {
    std::cerr << "usage: chaos --program qt|wine [--seed N] [--seconds S] [--life S] "
                 "[--hang-ms MS] [--out DIR] [--figures FILE] [--trace]\n"
                 "       chaos --report BENCHMARKS.md --figures FILE --seed N --seconds S\n";
    return 2;
}

// The random player's section of BENCHMARKS.md: the rows that the runs appended to the
// figures file, under one heading.
void writeReport(const fs::path& benchmarks, const Options& options) {
    std::ifstream in(options.figures);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ostringstream out;
    out << "## The random player (`bench/chaos/run --minutes "
        << static_cast<long>(options.seconds / 60) << "`)\n\n"
        << bench::now() << ", seed " << options.seed << ", " << bench::processor()
        << ". Each program is played at random and restarted whenever it ends; a copy is ended "
           "from outside about every 90 s. Most games are played through to a name, at cell sizes "
           "from 1 to 48 set in the settings dialog and now and then beside the help window; a "
           "stored table full of higher scores is lowered from outside first. \"Saves checked\": "
           "rows named in the name dialog and found in the store once the table showed, with the "
           "score the game made where the player played it (and, for Pendlik.exe, in the table "
           "window too). Resources: the longest-lived copy after its "
           "first minute, sampled with only its game window open. A broken promise stops the run; "
           "its seed, last 200 actions and stores are in build/chaos/<program>/broken.txt.\n\n"
        << "| Program | Seed | Time | Actions | Starts | Kills | Saves checked | Slowest answer to "
           "a ping | Resources, first and last | Broken promise |\n"
        << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n"
        << rows;
    bench::writeSection(benchmarks, "chaos", out.str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    fs::path report;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--program") {
            options.program = value;
        } else if (arg == "--seed") {
            options.seed = std::stoull(value);
        } else if (arg == "--seconds") {
            options.seconds = std::stod(value);
        } else if (arg == "--life") {
            options.life = std::stod(value);
        } else if (arg == "--hang-ms") {
            options.hangMs = std::stoi(value);
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--figures") {
            options.figures = value;
        } else if (arg == "--report") {
            report = value;
        } else {
            return usage();
        }
    }
    if (!report.empty()) {
        if (options.figures.empty()) return usage();
        writeReport(report, options);
        return 0;
    }
    if (options.program != "qt" && options.program != "wine") return usage();
    std::string pattern = (fs::temp_directory_path() / "pendlik-chaos-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    const fs::path work = pattern;
    if (options.out.empty()) options.out = work;
    int status = 0;
    {
        std::unique_ptr<Program> program;
        if (options.program == "qt") {
            program = std::make_unique<QtProgram>(work / "home");
        } else {
            program = std::make_unique<WineProgram>(work / "game");
        }
        status = Player(options, *program).run();
    }
    std::error_code ignored;
    if (status == 0 || options.out != work) fs::remove_all(work, ignored);
    return status;
}
