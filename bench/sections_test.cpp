// BENCHMARKS.md keeps each command's latest section once: a section written again replaces its
// old text and leaves the others as they were.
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

}  // namespace
