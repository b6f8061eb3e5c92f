// End-to-end tests of a game as the player sees it: the strip, the countdown, judging Enter,
// pausing and leaving with Esc.
#include <sys/wait.h>

#include <algorithm>

#include "fixture.h"

namespace e2e {
namespace {

using GameTest = GameFixture;

const char* const kFirstMiss =
    "Konec.\rTvůj dosažený interval: 210 ms\rBody: 0\rTo znamená, že dokážeš zareagovat na "
    "210 ms přesně.";
const char* const kMissAfterOneHit =
    "Konec.\rTvůj dosažený interval: 200 ms\rBody: 1\rTo znamená, že dokážeš zareagovat na "
    "200 ms přesně.";

// Cells of the runner and of the red squares, as the screen shows them.
struct Squares {
    std::vector<int> blue, red;
};

Squares squares(Strip& s) {
    auto cells = s.cells();
    return {cellsOf(cells, kBlue), cellsOf(cells, kRed)};
}

// Waits until the strip shows the runner on `runner` and the red squares on `reds`.
::testing::AssertionResult waitSquares(Strip& s, int runner, std::vector<int> reds,
                                       std::chrono::milliseconds timeout = 10s) {
    Squares last;
    bool seen = waitUntil(
        [&] {
            last = squares(s);
            return last.blue == std::vector<int>{runner} && last.red == reds;
        },
        timeout);
    if (seen) return ::testing::AssertionSuccess();
    auto out = ::testing::AssertionFailure() << "expected runner on " << runner << " and reds on";
    for (int c : reds) out << " " << c;
    out << "; last seen runner on";
    for (int c : last.blue) out << " " << c;
    out << " and reds on";
    for (int c : last.red) out << " " << c;
    return out;
}

// The runner's cell, or -1 when no single blue square shows.
int runnerCell(Strip& s) {
    auto blue = cellsOf(s.cells(), kBlue);
    return blue.size() == 1 ? blue[0] : -1;
}

// True when `check` holds at every poll for the whole of `period`.
bool holdsFor(const std::function<bool()>& check, std::chrono::milliseconds period) {
    return !waitUntil([&] { return !check(); }, period, 5ms);
}

TEST_F(GameTest, StartsCentredWithFrameWhiteStripAndSquaresOnCells0_7_13) {
    ASSERT_NO_FATAL_FAILURE(start());
    const Rect expected{(screen_->width() - 212) / 2, (screen_->height() - 27) / 2,
                        (screen_->width() - 212) / 2 + 212, (screen_->height() - 27) / 2 + 27};
    EXPECT_EQ(window_.rect, expected);

    auto s = strip();
    ASSERT_TRUE(waitSquares(s, 0, {7, 13}, 5s));
    const Rect& w = window_.rect;
    // The 1-pixel frame on all four edges, the strip inside it.
    auto top = screen_->row(w.left, w.top, w.width());
    auto bottom = screen_->row(w.left, w.bottom - 1, w.width());
    EXPECT_EQ(std::count(top.begin(), top.end(), kBlack), w.width());
    EXPECT_EQ(std::count(bottom.begin(), bottom.end(), kBlack), w.width());
    for (int y : {w.top + 1, w.top + 13, w.bottom - 2}) {
        EXPECT_EQ(screen_->pixel(w.left, y), kBlack) << "left edge, y " << y;
        EXPECT_EQ(screen_->pixel(w.right - 1, y), kBlack) << "right edge, y " << y;
    }
    EXPECT_EQ(s.background(), kWhite);
    EXPECT_EQ(screen_->pixel(w.right - 2, w.top + 1), kWhite);
    // Every cell other than 0, 7 and 13 is white, and the squares fill their whole cell.
    auto row = screen_->row(w.left + 1, w.top + 16, 210);
    auto last = screen_->row(w.left + 1, w.bottom - 2, 210);
    for (int x = 0; x < 210; ++x) {
        Rgb want = x / 10 == 0 ? kBlue : (x / 10 == 7 || x / 10 == 13) ? kRed : kWhite;
        EXPECT_EQ(row[x], want) << "top row of the squares, x " << x;
        EXPECT_EQ(last[x], want) << "bottom row of the squares, x " << x;
    }
    // The "?" button in the top left corner is neither strip nor frame.
    Rgb button = screen_->pixel(w.left + 2, w.top + 2);
    EXPECT_NE(button, kWhite);
    EXPECT_NE(button, kBlack);
}

TEST_F(GameTest, CountdownClosesInOnCell10ThenRunnerBouncesOneCellPerTick) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto s = strip();
    ASSERT_TRUE(waitSquares(s, 0, {7, 13}, 5s));
    ASSERT_TRUE(waitSquares(s, 0, {8, 12}, 5s));
    ASSERT_TRUE(waitSquares(s, 0, {9, 11}, 5s));
    ASSERT_TRUE(waitSquares(s, 0, {10}, 5s));

    // The runner's path, each cell once: right to cell 20, then back.
    std::vector<int> path{0};
    ASSERT_TRUE(waitUntil(
        [&] {
            int cell = runnerCell(s);
            if (cell == -1 && s.cell(10) == kRed) return false;  // between two paints
            if (cell != path.back()) path.push_back(cell);
            return path.size() >= 26;
        },
        20s));
    std::vector<int> expected;
    for (int c = 0; c <= 20; ++c) expected.push_back(c);
    for (int c = 19; c >= 15; --c) expected.push_back(c);
    EXPECT_EQ(path, expected);
}

TEST_F(GameTest, EnterOffTargetEndsTheGameWithTheSummaryWhileTheStripIsBlack) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    ASSERT_EQ(window_.rect.left, 20);
    ASSERT_EQ(window_.rect.top, 20);
    auto s = strip();
    ASSERT_TRUE(waitRunnerOn(3));
    press("Return");

    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(messageText(*box), kFirstMiss);
    EXPECT_TRUE(waitUntil([&] { return s.background() == kBlack; }, 5s))
        << "the strip is " << s.background() << " while the message box shows";

    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    EXPECT_TRUE(waitUntil([&] { return s.background() == kWhite; }, 5s));
    // The game is over: the runner waits on cell 0 until Enter starts a new game.
    EXPECT_TRUE(waitSquares(s, 0, {10}, 5s));
    EXPECT_TRUE(holdsFor([&] { return runnerCell(s) == 0; }, 1s));
    press("Return");
    EXPECT_TRUE(waitSquares(s, 0, {7, 13}, 5s));
}

TEST_F(GameTest, HitStartsTheNextRoundAndALaterMissScoresOnePointAt200Ms) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto s = strip();
    ASSERT_TRUE(waitSquares(s, 0, {10}, 10s));
    ASSERT_NO_FATAL_FAILURE(pressOnTarget());

    // The next countdown starts from the runner on cell 0 and no message appears.
    EXPECT_TRUE(waitSquares(s, 0, {7, 13}, 5s));
    auto windows = probe::windows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const WinWindow& w) {
        return w.className == "#32770";
    })) << "a message box opened after a hit";
    ASSERT_TRUE(waitSquares(s, 0, {10}, 10s));
    ASSERT_TRUE(waitRunnerOn(3));
    press("Return");

    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(messageText(*box), kMissAfterOneHit);
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
}

TEST_F(GameTest, PAndSpacePauseTheRunnerAndResumeIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto s = strip();
    const char* const keys[][2] = {{"p", "p"}, {"space", "space"}, {"p", "space"}};
    for (const auto& [pauseKey, resumeKey] : keys) {
        SCOPED_TRACE(std::string("pause with ") + pauseKey + ", resume with " + resumeKey);
        ASSERT_TRUE(waitUntil([&] { return runnerCell(s) > 0; }, 10s))
            << "the runner is not moving";
        press(pauseKey);
        // The runner may still take the tick that was due; then it stays put.
        int stopped = -1;
        ASSERT_TRUE(waitUntil(
            [&] {
                stopped = runnerCell(s);
                return stopped != -1 && holdsFor([&] { return runnerCell(s) == stopped; }, 1s);
            },
            5s))
            << "the runner did not stop";
        press(resumeKey);
        EXPECT_TRUE(waitUntil([&] { return runnerCell(s) != stopped; }, 3s))
            << "the runner did not go on";
    }
}

// Only plain characters reach the game: Alt+P is the menu's, and neither Alt+Enter nor Ctrl+Enter
// is judged. A pause would stop the runner, a judged press end the game or start a countdown.
TEST_F(GameTest, AltAndCtrlKeysNeitherPauseNorJudge) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto s = strip();
    ASSERT_TRUE(waitUntil([&] { return runnerCell(s) > 0; }, 10s)) << "the runner is not moving";
    ASSERT_TRUE(screen_->focus(xwindow_));
    screen_->keyWith("Alt_L", "p");
    screen_->keyWith("Alt_L", "Return");
    screen_->keyWith("Control_L", "Return");
    int last = runnerCell(s), steps = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            const int now = runnerCell(s);
            if (now >= 0 && now != last) ++steps, last = now;
            return steps >= 5;
        },
        10s))
        << "the runner stopped";
    EXPECT_FALSE(waitMessageBox(500ms)) << "a press was judged";
}

TEST_F(GameTest, EscEndsTheProgramAndSavesItsPosition) {
    ASSERT_NO_FATAL_FAILURE(start());
    press("Escape");
    ASSERT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
    EXPECT_TRUE(WIFEXITED(game_->exitStatus()));
    EXPECT_EQ(WEXITSTATUS(game_->exitStatus()), 0);
    EXPECT_TRUE(waitWindowGone(window_class::kGame, 10s));

    auto settings = game_->settings();
    ASSERT_TRUE(settings) << "no Pendlik.dat after Esc";
    EXPECT_EQ(iniValue(*settings, "anastav", "left"), std::to_string(window_.rect.left));
    EXPECT_EQ(iniValue(*settings, "anastav", "top"), std::to_string(window_.rect.top));
}

}  // namespace
}  // namespace e2e
