// How long pendlik takes with large stores, as a player sees it on an X display: its start-up
// (the program started to its window on the screen), the game's end to the name dialog (the
// table read again), the name to the table (the table read, merged and saved, then shown) and
// Esc to the window gone (the place written), with a table file and a settings file of 1, 4 and
// 16 MiB each. The files hold short lines of a player's own before the game's entries, in the
// same sections, which is what each read and write must pass over.
//   stores [--runs N] [--report BENCHMARKS.md]
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "report.h"
#include "screen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Clock;

// Left, top, right and bottom on the screen. The corner at 20, 20 is the left=20 and top=20 that
// playWithStores writes into the settings, so the two must change together: the game's window is
// found by this place.
constexpr e2e::Rect kWindow{20, 20, 20 + 212, 20 + 27};

// Short lines of a player's notes and entries, about `bytes` of them.
std::string junk(std::size_t bytes) {
    // The number i goes up on every line, so no key comes twice, and the keys k1, k5, ... and
    // Šárka2, Šárka6, ... never match the game's own n and b keys. The loop stops at the first
    // line that reaches `bytes`, so the result can run over by part of a line; the 64 spare bytes
    // hold that without a new allocation.
    std::string out;
    out.reserve(bytes + 64);
    for (unsigned i = 0; out.size() < bytes; ++i) {
        switch (i % 4) {
            case 0:
                out += "; poznámka " + std::to_string(i) + "\n";
                break;
            case 1:
                out += "k" + std::to_string(i) + "=v\n";
                break;
            case 2:
                out += "Šárka" + std::to_string(i) + "=ěščř\n";
                break;
            default:
                out += "\n";
        }
    }
    return out;
}

// The twenty coded values of a fresh table: "Někdo" with 0 points.
std::string tableValues() {
    // Rows are numbered 1 to 9 and then 0, since k % 10 turns the tenth into n0 and b0.
    std::string out;
    for (int k = 1; k <= 10; ++k) {
        const std::string row = std::to_string(k % 10);
        out += "n" + row + "=xNxěxkxdxo\nb" + row + "=473\n";
    }
    return out;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
    double startUp = 0, endToName = 0, nameToTable = 0, escToEnd = 0;
    std::uintmax_t tableBytes = 0, settingsBytes = 0;
};

// Thrown when a step of the game does not happen in time; main catches it, which ends the whole
// bench and not just the run.
class Failed : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

void require(bool ok, const std::string& what) {
    if (!ok) throw Failed(what);
}

// Plays one whole game in a fresh home folder and times four stretches of it. Each stretch starts
// just before its key is sent and ends as soon as the awaited window state is seen; setting the
// focus and typing the name fall between the stretches and are not counted.
Run playWithStores(e2e::Screen& screen, std::size_t mebibytes) {
    const fs::path home = bench::makeTempFolder();
    // A shift by 20 multiplies by 1048576, so 16 gives 16777216 bytes. At least 1 is needed, or
    // the subtraction of 4096 below would wrap round.
    const std::size_t bytes = mebibytes << 20;
    // An ofstream does not create missing folders, so both must exist before the files are
    // written.
    fs::create_directories(home / "config/pendlik");
    fs::create_directories(home / "data/pendlik");
    // Room left for what a save adds: the files stay within the 16 MiB the program reads whole.
    std::ofstream(home / "data/pendlik/table.ini", std::ios::binary)
        << "[pendlik]\n" + junk(bytes - 4096) + tableValues();
    // The window's place comes after the filler, so the game has to read through all of it to find
    // where to open.
    std::ofstream(home / "config/pendlik/Pendlik.dat", std::ios::binary)
        << "[nastav]\nlupa=10\n[anastav]\n" + junk(bytes - 4096) + "left=20\ntop=20\n";
    Run run;
    // The unnamed streams above were closed at the end of their statements, so the sizes are
    // complete. They are taken before the game starts and can change the files.
    run.tableBytes = fs::file_size(home / "data/pendlik/table.ini");
    run.settingsBytes = fs::file_size(home / "config/pendlik/Pendlik.dat");
    bench::Process game({PENDLIK_BINARY}, home,
                        {{"XDG_CONFIG_HOME", (home / "config").string()},
                         {"XDG_DATA_HOME", (home / "data").string()},
                         {"QT_QPA_PLATFORM", "xcb"}});
    Window window = 0;
    // Waits that end a measured time pass 1ms as the last argument; the others leave it at its
    // default.
    require(e2e::waitUntil([&] { return (window = screen.windowAt(kWindow)) != 0; }, 120s, 1ms),
            "no game window");
    run.startUp = ms(Clock::now() - game.started());
    require(screen.focus(window), "no focus");

    e2e::Strip strip(screen, kWindow);
    // Gives -1 unless exactly one cell is blue, so an unclear read matches no awaited cell and the
    // wait goes on.
    const auto runner = [&] {
        const auto blue = e2e::cellsOf(strip.cells(), e2e::kBlue);
        return blue.size() == 1 ? blue.front() : -1;
    };
    require(e2e::waitUntil([&] { return runner() == 10; }, 30s), "no runner on cell 10");
    screen.key("Return");  // a hit
    require(e2e::waitUntil([&] { return runner() == 3; }, 30s), "no runner on cell 3");
    screen.key("Return");  // a miss: the game ends with 1 point
    Window box = 0;        // titled after the executable
    require(e2e::waitUntil([&] { return (box = screen.windowTitled("pendlik", window)) != 0; },
                           120s, 1ms),
            "no message box");
    require(screen.focus(box), "no focus on the box");
    auto from = Clock::now();
    screen.key("Return");
    Window name = 0;
    require(
        e2e::waitUntil([&] { return (name = screen.windowTitled("Zadejte jméno", window)) != 0; },
                       120s, 1ms),
        "no name dialog");
    run.endToName = ms(Clock::now() - from);
    require(screen.focus(name), "no focus on the name");
    screen.type("Robot");
    // The clock is set again after the name is typed, so only the confirming key and what follows
    // it count.
    from = Clock::now();
    screen.key("Return");
    Window table = 0;
    require(
        e2e::waitUntil(
            [&] { return (table = screen.windowTitled("Tabulka  nejlepších hráčů", window)) != 0; },
            120s, 1ms),
        "no table (the save was refused?)");
    run.nameToTable = ms(Clock::now() - from);
    require(screen.focus(table), "no focus on the table");
    screen.key("Return");
    // The table must be gone before the game gets the focus, or Escape could reach the wrong
    // window.
    require(e2e::waitUntil(
                [&] { return screen.windowTitled("Tabulka  nejlepších hráčů", window) == 0; }, 30s),
            "the table stays");
    require(screen.focus(window), "no focus on the game");
    from = Clock::now();
    screen.key("Escape");
    require(e2e::waitUntil([&] { return screen.windowAt(kWindow) == 0; }, 120s, 1ms),
            "the game window stays");
    run.escToEnd = ms(Clock::now() - from);

    std::ifstream saved(home / "data/pendlik/table.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    // The name is stored with an x before each letter, so Robot becomes xRxoxbxoxt. 0 points are
    // stored as 473, so the 1 point of this game is 474, and it takes the first row because all
    // the others have 0. A file that cannot be read gives an empty text and fails here too.
    require(text.find("n1=xRxoxbxoxt\nb1=474\n") != std::string::npos, "the row was not saved");
    return run;
}

// Sorts its own copy. With an even count it takes the upper of the two middle values: 5 and 7 give
// 7. The list must not be empty, which main ensures with at least one run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median and slowest in whole milliseconds: 118.2, 120.4 and 131.0 become "120 (131)".
std::string figure(const std::vector<double>& values) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(0) << median(values) << " ("
        << *std::max_element(values.begin(), values.end()) << ")";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string report;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // atoi gives 0 for a text that is not a number, so such a value, like a negative one,
            // means one run. A --runs without a value after it ends in the usage message.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--report" && i + 1 < argc) {
            report = argv[++i];
        } else {
            std::cerr << "usage: stores [--runs N] [--report BENCHMARKS.md]\n";
            return 2;
        }
    }
    // Taken before the first game, so that the load does not include the bench's own work.
    const std::string started = bench::now(), loadBefore = bench::load();
    e2e::Screen screen;
    std::ostringstream table;
    table << "| Stores (each file) | start-up | game's end to name dialog | name to table | Esc to "
             "end |\n| --- | --- | --- | --- | --- |\n";
    // A failed run leaves all the loops at once: the lines already printed stay, but neither the
    // table nor the report is written.
    try {
        for (const std::size_t mebibytes : {1u, 4u, 16u}) {
            std::vector<double> startUp, endToName, nameToTable, escToEnd;
            std::uintmax_t tableBytes = 0, settingsBytes = 0;
            for (int r = 0; r < runs; ++r) {
                const Run run = playWithStores(screen, mebibytes);
                startUp.push_back(run.startUp);
                endToName.push_back(run.endToName);
                nameToTable.push_back(run.nameToTable);
                escToEnd.push_back(run.escToEnd);
                // Each run overwrites the sizes, which loses nothing, as the files are built the
                // same way for every run of a size.
                tableBytes = run.tableBytes;
                settingsBytes = run.settingsBytes;
                std::cout << mebibytes << " MiB, run " << r + 1 << ": start-up " << run.startUp
                          << " ms, end to name " << run.endToName << " ms, name to table "
                          << run.nameToTable << " ms, Esc to end " << run.escToEnd << " ms"
                          << std::endl;
            }
            table << "| " << mebibytes << " MiB (table.ini " << tableBytes << " B, Pendlik.dat "
                  << settingsBytes << " B) | " << figure(startUp) << " | " << figure(endToName)
                  << " | " << figure(nameToTable) << " | " << figure(escToEnd) << " |\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "stores: " << e.what() << "\n";
        return 1;
    }
    std::cout << table.str();
    if (!report.empty()) {
        std::ostringstream body;
        body << "## pendlik with large stores (`bench/stores/run --program qt`)\n\n"
             << "Started " << started << " on " << bench::processor() << ", load " << loadBefore
             << " before and " << bench::load() << " after; " << runs
             << " runs per size on Xvfb. Milliseconds, median (slowest). Both files hold short "
                "lines of a player's own (notes, entries, blank lines, some in Czech) before the "
                "game's entries in the same section; the save replaces the table file whole "
                "(written, flushed to the disk, renamed) and Esc the settings file.\n\n"
             << table.str() << "\n";
        bench::writeSection(report, "stores-qt", body.str());
        std::cout << "Wrote the figures to " << report << "\n";
    }
    return 0;
}
