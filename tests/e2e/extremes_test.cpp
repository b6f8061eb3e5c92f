// End-to-end tests of the strip at the ends of its range: a cell size of 0, a cell size far larger
// than the screen, and a stored place that leaves only the frame on the screen.
#include "fixture.h"

namespace e2e {
namespace {

class ExtremesTest : public GameFixture {
protected:
    // Starts the game with these settings: its strip's white, or the runner's blue, fills the
    // middle of the screen, and Esc closes it.
    void showsItsStripAndEscClosesIt(const std::string& settings) {
        game_ = std::make_unique<GameProcess>(settings);
        Window shown = 0;
        ASSERT_TRUE(game_->waitShown(
            [&] { return (shown = screen_->windowTitled("Pendlik")) != 0; }, 30s, 50ms))
            << "the game window was never mapped\n"
            << game_->log();
        EXPECT_TRUE(waitUntil(
            [&] {
                const Rgb middle = screen_->pixel(screen_->width() / 2, screen_->height() / 2);
                return middle == kWhite || middle == kBlue;
            },
            10s))
            << "the middle of the screen is " << screen_->pixel(512, 384);
        ASSERT_TRUE(screen_->focus(shown));
        screen_->key("Escape");
        EXPECT_TRUE(game_->waitExit(10s)) << "Esc did not close the game";
        game_.reset();
        ASSERT_TRUE(waitWindowGone(window_class::kGame, 10s));
    }
};

TEST_F(ExtremesTest, AtCellSizeZeroOnlyTheFrameShows) {
    ASSERT_NO_FATAL_FAILURE(start("[nastav]\r\nlupa=0\r\n[anastav]\r\nleft=20\r\ntop=20\r\n"));
    ASSERT_EQ(window_.rect.width(), 2);
    ASSERT_EQ(window_.rect.height(), 17);
    // Both columns are the black frame, top to bottom; no "?" button is painted over them.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (int y = 0; y < 17; ++y) {
                for (int x = 0; x < 2; ++x) {
                    if (screen_->pixel(20 + x, 20 + y) != kBlack) return false;
                }
            }
            return true;
        },
        5s))
        << "a pixel of the window is not the black frame";
}

TEST_F(ExtremesTest, ACellSizeLargerThanTheScreenStillPaintsWhatCanBeSeen) {
    ASSERT_NO_FATAL_FAILURE(start("[nastav]\r\nlupa=20000\r\n[anastav]\r\nleft=0\r\ntop=0\r\n"));
    // The runner covers cell 0, which fills the screen below the strip's top 15 rows; above it
    // the strip is white right of the "?" button.
    EXPECT_TRUE(waitUntil(
        [&] {
            return screen_->pixel(100, 8) == kWhite && screen_->pixel(100, 200) == kBlue &&
                   screen_->pixel(600, 500) == kBlue && screen_->pixel(0, 100) == kBlack;
        },
        10s))
        << "strip " << screen_->pixel(100, 8) << ", runner " << screen_->pixel(100, 200);
}

// Without a stored place, a window wider or taller than X11's 16-bit sizes is still put where its
// strip shows, and Esc reaches it.
TEST_F(ExtremesTest, AHugeWindowWithoutAStoredPlaceShowsItsStripAndEscClosesIt) {
    for (const std::string lupa : {"5000", "100000"}) {
        SCOPED_TRACE(lupa);
        ASSERT_NO_FATAL_FAILURE(showsItsStripAndEscClosesIt("[nastav]\r\nlupa=" + lupa + "\r\n"));
    }
}

// A window wider than X11's 16-bit sizes stored far to the left: its strip's right end would be
// over the screen, but the part X11 shows is not, so it is centred as any place out of reach,
// and Esc reaches it.
TEST_F(ExtremesTest, AHugeWindowStoredFarLeftIsCentredAndEscClosesIt) {
    for (const std::string stored : {"lupa=2000\r\n[anastav]\r\nleft=-40000\r\ntop=100",
                                     "lupa=1600\r\n[anastav]\r\nleft=-33000\r\ntop=100"}) {
        SCOPED_TRACE(stored);
        ASSERT_NO_FATAL_FAILURE(showsItsStripAndEscClosesIt("[nastav]\r\n" + stored + "\r\n"));
    }
}

// The settings dialog shrinks a window wider than X11's 16-bit sizes: the game window has the
// keyboard again, its strip white, and Esc reaches it with no click on it first.
TEST_F(ExtremesTest, AHugeWindowShrunkByTheSettingsDialogHasTheKeyboardAgain) {
    game_ = std::make_unique<GameProcess>("[nastav]\r\nlupa=2000\r\n");
    Window shown = 0;
    ASSERT_TRUE(game_->waitShown([&] { return (shown = screen_->windowTitled("Pendlik")) != 0; },
                                 30s, 50ms))
        << "the game window was never mapped\n"
        << game_->log();
    const int x = screen_->width() / 2, y = screen_->height() / 2;
    ASSERT_TRUE(waitUntil(
        [&] {
            const Rgb middle = screen_->pixel(x, y);
            return middle == kWhite || middle == kBlue;
        },
        10s))
        << "the strip is not painted";
    ASSERT_TRUE(screen_->focus(shown));
    // The right button's release opens the menu wherever it comes up.
    screen_->click(x, y, 3);
    ASSERT_TRUE(waitForWindow("#32768", 10s)) << "the context menu did not open";
    for (int i = 0; i < 3; ++i) screen_->key("Down");
    screen_->key("Return");
    auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
    ASSERT_TRUE(dialog) << "the settings dialog did not open";
    ASSERT_NO_FATAL_FAILURE(typeIn(*dialog, "10"));
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 10s)) << "OK did not close the dialog";
    std::optional<WinWindow> game;
    ASSERT_TRUE(waitUntil(
        [&] {
            game = waitForWindow(window_class::kGame, 1s, "Pendlik");
            return game && game->rect.width() == 212;
        },
        10s))
        << "the window did not shrink";
    auto s = Strip(*screen_, game->rect, 10);
    EXPECT_TRUE(waitUntil([&] { return s.cell(5) == kWhite || s.cell(15) == kWhite; }, 5s))
        << "the strip stays " << s.cell(5) << ": the game window is not the active one";
    // No click on the strip: the keyboard must be the game window's already.
    screen_->key("Escape");
    EXPECT_TRUE(game_->waitExit(10s)) << "Esc did not reach the game";
}

TEST_F(ExtremesTest, APlaceWithOnlyTheFrameOnTheScreenIsCentred) {
    // At cell size 10 the window is 212 wide: at -211 its right frame column alone is on it.
    ASSERT_NO_FATAL_FAILURE(start("[anastav]\r\nleft=-211\r\ntop=100\r\n"));
    EXPECT_EQ(window_.rect.left, (screen_->width() - 212) / 2);
    EXPECT_EQ(window_.rect.top, (screen_->height() - 27) / 2);
}

}  // namespace
}  // namespace e2e
