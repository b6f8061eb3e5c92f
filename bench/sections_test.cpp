// BENCHMARKS.md keeps each command's latest section once: a section written again replaces its
// old text and leaves the others as they were. The robot's table shows each figure beside the
// bare window's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fair.h"
#include "report.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ReportTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Of this process's own, as other builds may run the same test at once.
        folder = fs::temp_directory_path() /
                 ("pendlik-report-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "BENCHMARKS.md";
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder, file;
};

TEST_F(ReportTest, ASectionWrittenAgainReplacesItsOldTextAndKeepsTheOthers) {
    std::ofstream(file) << "# Benchmarks\n\nBy hand, before.\n\n<!-- a:begin -->\nold a\n"
                           "<!-- a:end -->\n\nBy hand, between.\n";
    bench::writeSection(file, "b", "first b\n");
    bench::writeSection(file, "a", "new a\n");
    bench::writeSection(file, "b", "second b\n");
    EXPECT_EQ(read(file),
              "# Benchmarks\n\nBy hand, before.\n\n<!-- a:begin -->\nnew a\n<!-- a:end -->\n\n"
              "By hand, between.\n\n<!-- b:begin -->\nsecond b\n<!-- b:end -->\n");
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST_F(ReportTest, ANewFileGetsAHeadingAndTheSection) {
    bench::writeSection(file, "soak", "figures\n");
    const std::string text = read(file);
    EXPECT_EQ(text.rfind("# Benchmarks\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n<!-- soak:begin -->\nfigures\n<!-- soak:end -->\n"), std::string::npos);
}

TEST_F(ReportTest, TheFairVerdictsSayHowTheyAreMadeOnceForBothProgramsAndEveryRun) {
    bench::FairFigures wine{"Pendlik.exe", "wine-8.0", {}}, qt{"pendlik", "Qt 6.4.2 (xcb)", {}};
    bench::FairCondition quiet;
    quiet.series = quiet.cleared = 2;
    quiet.loadBefore = "1.00";
    quiet.loadAfter = "2.00";
    quiet.presses.push_back({200, false, 10, 0.1, 1, 1.5});
    wine.conditions.push_back(quiet);
    qt.conditions.push_back(quiet);
    for (int run = 0; run < 2; ++run) {
        bench::writeSection(file, "fair-method", bench::fairMethod());
        bench::writeSection(file, "fair-win32", bench::fairSection({wine}, "then", 2, 15));
        bench::writeSection(file, "fair-qt", bench::fairSection({qt}, "then", 2, 15));
    }
    const std::string text = read(file);
    EXPECT_EQ(count(text, "**unfair verdict**"), 1u) << text;
    EXPECT_EQ(count(text, "### Pendlik.exe (`bench/fair`)"), 1u) << text;
    EXPECT_EQ(count(text, "### pendlik (`bench/fair`)"), 1u) << text;
    EXPECT_LT(text.find("**unfair verdict**"), text.find("### Pendlik.exe")) << text;
    EXPECT_NE(
        text.find("| quiet | on arrival | 1.00 → 2.00 | 2 of 2 | 1 | 1 | 0 | 0 | 0 | 0 / 0 |"),
        std::string::npos)
        << text;
}

// The robot's side-by-side table: each figure of every front end beside its bare window's, the
// ratio of the two where the row takes one, and a dash where a figure is missing.
TEST(RobotSectionTest, EachRowShowsBothSidesAndItsRatioWhereItTakesOne) {
    bench::FrontEndFigures f;
    f.name = "Pendlik.exe";
    f.bareName = "bare.exe";
    f.runs = 3;
    f.cleared = 2;
    f.game.startMs = {110, 100, 120};
    f.bare.startMs = {90, 100, 110};
    f.game.helperCpuPercent = 1.5;
    f.bare.helperCpuPercent = 1.25;
    f.game.enterToZero = {2, 4, 3};
    f.game.fileBytes = 4096;
    f.bare.fileBytes = 512;
    bench::RunInfo run{"then", "1.00", "2.00", {}};
    const std::string text = bench::robotSection({f, f}, run);
    const auto has = [&](const std::string& row) {
        EXPECT_NE(text.find("\n" + row + "\n"), std::string::npos) << row << "\n" << text;
    };
    has("| Figure | Pendlik.exe | bare.exe | ratio | Pendlik.exe | bare.exe | ratio |");
    has("| Series 1 cleared (20 rounds of 20 hit) | 2 of 3 | | | 2 of 3 | | |");
    has("| Start -> frame and white strip on screen, median of 5 (ms) | 110.0 | 100.0 | 1.100 x "
        "| 110.0 | 100.0 | 1.100 x |");
    has("| same, min .. max (ms) | 100.0 .. 120.0 | 90.0 .. 110.0 |  | 100.0 .. 120.0 | 90.0 .. "
        "110.0 |  |");
    // Measured on neither side: no ratio either.
    has("| CPU at 10 ms ticks, 20 s while nobody reads (% of a core) | - | - |  | - | - |  |");
    has("| CPU of the wineserver meanwhile (% of a core) | 1.50 | 1.25 |  | 1.50 | 1.25 |  |");
    // The bare window's presses missing: its median a dash, and no ratio.
    has("| Enter on cell 10 -> runner drawn on cell 0, median (ms) | 3.00 | - |  | 3.00 | - |  |");
    has("| same, presses | 3 | 0 |  | 3 | 0 |  |");
    has("| File size (bytes) | 4096 | 512 |  | 4096 | 512 |  |");
}

}  // namespace
