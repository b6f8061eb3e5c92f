// End-to-end test of the program on a display of 144 dots per inch (150 %): every window at its
// size for them. Wine takes the system's dots per inch from the registry when a program starts.
#include "fixture.h"

namespace e2e {
namespace {

const std::string kDesktopKey = "HKCU\\Control Panel\\Desktop";

class DpiTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (IsSkipped()) return;
        probe::regSet(kDesktopKey, "LogPixels", "dword", "144");
    }
    void TearDown() override {
        GameFixture::TearDown();
        probe::regDeleteValue(kDesktopKey, "LogPixels");
    }
};

TEST_F(DpiTest, AtOneHundredFiftyPercentEveryWindowIsOneAndAHalfTimesItsSize) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    // 21 cells of 15 pixels in a frame of 1; 15 + 22.5 + 2 high.
    EXPECT_NEAR(window_.rect.width(), 318, 1);
    EXPECT_NEAR(window_.rect.height(), 40, 1);
    // The strip is drawn at that size: the squares 15 pixels a cell, 23 rows down the strip.
    Strip s(*screen_, window_.rect, 10, 144);
    EXPECT_TRUE(waitUntil([&] { return cellsOf(s.cells(), kRed) == std::vector<int>{10}; }, 10s))
        << "the countdown does not bring the red squares to cell 10 at 15 pixels a cell";

    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(MenuItem::Settings));
    auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
    ASSERT_TRUE(dialog) << "the settings dialog did not open";
    EXPECT_NEAR(dialog->client.width(), 240, 1);
    EXPECT_NEAR(dialog->client.height(), 86, 1);
    // Its controls are placed and sized for 144 dpi too, the label's text not clipped.
    int checked = 0;
    for (const auto& child : probe::children(dialog->hwnd)) {
        if (child.className == "Button") {
            ++checked;
            EXPECT_NEAR(child.rect.width(), 113, 1) << "OK";
            EXPECT_NEAR(child.rect.left - dialog->client.left, 120, 1) << "OK";
        }
        if (child.className == "Static" && child.text == "Měřítko:") {
            ++checked;
            // About 45 pixels at 96 dpi in the font Wine substitutes, half as wide again at 144.
            EXPECT_GT(child.rect.width(), 60) << "the label is as wide as its text at 144 dpi";
        }
    }
    EXPECT_EQ(checked, 2) << "the OK button and the label were not both found";
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Escape"));
}

}  // namespace
}  // namespace e2e
