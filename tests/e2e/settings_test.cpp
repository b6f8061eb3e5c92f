// End-to-end tests of the settings file beside the exe: the cell size and the window position
// read at start.
#include "fixture.h"

namespace e2e {
namespace {

struct StartCase {
    const char* name;
    const char* settings;
    int scale;
    std::optional<int> left, top;  // centred when absent
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsStartTest : public GameFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SettingsStartTest, LaysTheStripOutAtTheStoredScaleAndPosition) {
    const StartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(std::string(c.settings)));
    const int width = 21 * c.scale + 2, height = c.scale + 17;
    const int left = c.left.value_or((screen_->width() - width) / 2);
    const int top = c.top.value_or((screen_->height() - height) / 2);
    EXPECT_EQ(window_.rect, (Rect{left, top, left + width, top + height}));

    auto s = strip(c.scale);
    std::vector<int> blue, red;
    EXPECT_TRUE(waitUntil(
        [&] {
            auto cells = s.cells();
            blue = cellsOf(cells, kBlue);
            red = cellsOf(cells, kRed);
            return blue == std::vector<int>{0} && red == std::vector<int>{7, 13};
        },
        5s))
        << "runner on " << ::testing::PrintToString(blue) << ", reds on "
        << ::testing::PrintToString(red);
    // The squares fill the strip's bottom rows: the row under them is the frame.
    EXPECT_EQ(screen_->pixel(s.cellX(7), top + 16 + c.scale - 1), kRed);
    EXPECT_EQ(screen_->pixel(s.cellX(7), top + 16 + c.scale), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStartTest,
    ::testing::Values(
        StartCase{"ScaleAndPosition",
                  "[nastav]\r\nlupa=20\r\n[anastav]\r\nleft=300\r\n"
                  "top=40\r\n",
                  20, 300, 40},
        StartCase{"SectionsInEitherOrder",
                  "[anastav]\r\nleft=-5\r\ntop=700\r\n[nastav]\r\nlupa=12\r\n", 12, -5, 700},
        StartCase{"HexScale", "[nastav]\r\nlupa=0x10\r\n", 16, {}, {}},
        StartCase{"ScaleNotANumber", "[nastav]\r\nlupa=abc\r\n", 10, {}, {}},
        StartCase{"ScaleOutsideTheDialogsRange", "[nastav]\r\nlupa=30\r\n", 30, {}, {}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
