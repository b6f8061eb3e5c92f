// The game window's pieces for a cell size and dots per inch, hit-testing, and
// what a change of the state must paint again.
#include "core/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace pendlik {
namespace {

// At cell size 10: both red squares on cell 10 (x 100), the runner on cell 4 (x 40).
GameState redsOnTheTargetRunnerOnCell4() {
    GameState s;
    // Square positions are pixels at this cell size, cell times scale, so 100 is cell 10 only
    // while scale is 10; at 20 the same value would mean cell 5.
    s.scale = 10;
    s.targetRed = 100;
    s.otherRed = 100;
    s.runner = 40;
    return s;
}

TEST(Layout, SizesFollowTheCellSize) {
    struct Case {
        std::int32_t scale;
        std::int64_t width, height;
    };
    // The width is 21 cells plus a frame pixel on each side (21 * 10 + 2 = 212); the height is one
    // cell plus 17, so size 0 still leaves a 2 x 17 window.
    for (const Case& c : {Case{10, 212, 27}, Case{1, 23, 18}, Case{0, 2, 17}, Case{16, 338, 33},
                          Case{20000, 420002, 20017}}) {
        EXPECT_EQ(Layout(c.scale).width(), c.width) << c.scale;
        EXPECT_EQ(Layout(c.scale).height(), c.height) << c.scale;
        EXPECT_EQ(Layout(c.scale).strip(), (Rect{1, 1, c.width - 1, c.height - 1})) << c.scale;
    }
}

// Every size scales with the display's dots per inch, the frame in whole pixels; the squares
// stay on whole cells of the scaled size.
TEST(Layout, OtherDotsPerInchScaleEverySize) {
    struct Case {
        std::int32_t scale;
        int dpi;
        std::int64_t width, height;
        Rect square13, help;
    };
    // A cell is scaled and rounded first, then multiplied: at 144 dpi size 10 gives 15, so cell 13
    // starts at 1 + 13 * 15 = 196 and the width is 21 * 15 + 2 = 317. Size 1 gives 1.5, rounded to
    // 2, hence 44. The frame goes the other way, 1.5 down to 1, and becomes 2 only at 192 dpi.
    for (const Case& c : {
             Case{10, 144, 317, 40, {196, 24, 211, 39}, {1, 1, 15, 24}},
             Case{1, 144, 44, 27, {27, 24, 29, 26}, {1, 1, 15, 24}},
             Case{10, 192, 424, 54, {262, 32, 282, 52}, {2, 2, 20, 32}},
             Case{0, 144, 2, 25, {1, 24, 1, 24}, {}},
         }) {
        // Four checks share each row, so the trace names the row that failed.
        SCOPED_TRACE("cell size " + std::to_string(c.scale) + " at " + std::to_string(c.dpi));
        const Layout l(c.scale, c.dpi);
        EXPECT_EQ(l.width(), c.width);
        EXPECT_EQ(l.height(), c.height);
        // The position passed in is in unscaled game pixels, cell times cell size; the rectangle
        // that comes back is in the display's scaled pixels.
        EXPECT_EQ(l.square(13 * std::int64_t{c.scale}), c.square13);
        EXPECT_EQ(l.helpButton(), c.help);
    }
}

TEST(Layout, AWindowMovedInAViewKeepsTheStripsHeightAndAGrabbablePartInIt) {
    // The default cell size: a 212 x 27 window, its strip from 1 to 211 and 1 to 26.
    const Layout l(10);
    // The expected places below are worked out from these edges, so the test stops here if they
    // differ.
    ASSERT_EQ(l.strip(), (Rect{1, 1, 211, 26}));
    struct Case {
        const char* what;
        Point place, kept;
        std::int64_t viewWidth = 800, viewHeight = 600;
    };
    // At least 48 columns of the strip must show: on the left x + 211 = 48 gives -163, on the
    // right x + 1 = 752 gives 751. Vertically the whole strip must fit, so y runs from -1 to 574.
    // When the view is too low for that, the top edge wins and y is -1.
    for (const Case& c : {
             Case{"inside", {300, 200}, {300, 200}},
             Case{"partly out on the left, enough showing", {-150, 200}, {-150, 200}},
             Case{"out on the left", {-5000, 200}, {-1 - 162, 200}},
             Case{"out on the right", {5000, 200}, {800 - 48 - 1, 200}},
             Case{"above", {300, -15}, {300, -1}},
             Case{"below", {300, 9000}, {300, 600 - 26}},
             Case{"a corner", {-9000, -9000}, {-163, -1}},
             Case{"a view lower than the strip", {300, 50}, {300, -1}, 800, 10},
         }) {
        EXPECT_EQ(l.keptInView(c.place, c.viewWidth, c.viewHeight), c.kept) << c.what;
    }
    // A strip narrower than what must show stays whole in the view.
    const Layout narrow(1);
    const Rect s = narrow.strip();
    ASSERT_LT(s.width(), kGrabbable);
    EXPECT_EQ(narrow.keptInView({-500, 0}, 800, 600).x, -s.left);
    EXPECT_EQ(narrow.keptInView({900, 0}, 800, 600).x, 800 - s.right);
}

TEST(Layout, AWindowIsGrabbableWhereAPieceOfItsStripToTakeHoldOfIsOnTheMonitor) {
    // The strip at (1, 1)-(211, 26) of the window at the default cell size.
    const Layout l(10);
    const Rect monitor{0, 0, 800, 600};
    struct Case {
        const char* what;
        Point place;
        bool grabbable;
    };
    // Both directions must pass: 48 columns, and 13 of the 25 rows, which is half rounded up. At y
    // = -13 the strip spans rows -12 to 13, leaving 13 visible; one pixel higher leaves 12 and
    // fails.
    for (const Case& c : {
             Case{"inside", {300, 200}, true},
             Case{"48 columns on the left", {-211 + 48, 200}, true},
             Case{"47 columns on the left", {-211 + 47, 200}, false},
             Case{"48 columns on the right", {800 - 48 - 1, 200}, true},
             Case{"20 columns on the right", {800 - 20 - 1, 200}, false},
             Case{"13 of the 25 rows at the top", {300, -13}, true},
             Case{"12 rows at the top", {300, -14}, false},
             Case{"13 rows at the bottom", {300, 586}, true},
             Case{"12 rows at the bottom", {300, 587}, false},
             Case{"one row at the bottom", {300, 599 - 1}, false},
             Case{"20 by 1 in a corner", {800 - 21, 599 - 1}, false},
             Case{"off the monitor", {900, 200}, false},
         }) {
        EXPECT_EQ(l.grabbableOn(c.place, monitor), c.grabbable) << c.what;
    }
    // A strip narrower than the piece is grabbable only where it is wholly on the monitor's
    // columns; a strip with no area counts by the window.
    const Layout narrow(1);
    const Rect s = narrow.strip();
    ASSERT_LT(s.width(), kGrabbable);
    EXPECT_TRUE(narrow.grabbableOn({-s.left, 0}, monitor));
    // One pixel further left puts the first of the strip's 21 columns off the monitor, which is
    // enough to refuse it.
    EXPECT_FALSE(narrow.grabbableOn({-s.left - 1, 0}, monitor));
    EXPECT_TRUE(Layout(0).grabbableOn({0, 0}, monitor));
}

TEST(Layout, AWindowMadeLargerWidensTheStripAndLowersTheSquaresOnly) {
    const Layout designed(10, 120);  // cells of 13, a frame of 1
    // The two extra columns go to the right of the squares, whose x stays put, while the extra row
    // goes above them and moves them down by one.
    const Layout grown = designed.grownTo(designed.width() + 2, designed.height() + 1);
    EXPECT_EQ(grown.width(), designed.width() + 2);
    EXPECT_EQ(grown.height(), designed.height() + 1);
    EXPECT_EQ(grown.cell(), designed.cell());
    EXPECT_EQ(grown.strip(), (Rect{1, 1, grown.width() - 1, grown.height() - 1})) << "frame even";
    EXPECT_EQ(grown.square(20 * 10), designed.square(20 * 10).offset(0, 1));
    EXPECT_EQ(grown.helpButton(), designed.helpButton());
    // A requested size below the layout's own is ignored.
    EXPECT_EQ(designed.grownTo(10, 10).window(), designed.window()) << "never smaller";
}

TEST(Layout, TheHelpButtonLiesInsideTheStrip) {
    EXPECT_EQ(Layout(10).helpButton(), (Rect{1, 1, 10, 16}));
    EXPECT_TRUE(Layout(0).helpButton().empty()) << "a strip with no width has no button";
}

TEST(Layout, APointIsOnTheFrameTheButtonASquareOrTheStrip) {
    const GameState s = redsOnTheTargetRunnerOnCell4();
    const Layout l(10);
    struct Case {
        std::int64_t x, y;
        Spot spot;
    };
    // Right and bottom edges are exclusive: cell 10 covers x 101 to 110, so 111 is strip again,
    // and x 211 or y 26 is already frame. Squares start at row 16, so (45, 15) above the runner is
    // strip.
    for (const Case& c :
         {Case{0, 5, Spot::Frame}, Case{211, 5, Spot::Frame}, Case{50, 26, Spot::Frame},
          Case{1, 1, Spot::HelpButton}, Case{9, 15, Spot::HelpButton}, Case{10, 5, Spot::Strip},
          Case{101, 16, Spot::Square}, Case{110, 25, Spot::Square}, Case{111, 16, Spot::Strip},
          Case{45, 20, Spot::Square}, Case{45, 15, Spot::Strip}}) {
        EXPECT_EQ(l.spotAt(c.x, c.y, s), c.spot) << c.x << "," << c.y;
    }
}

TEST(Layout, APaintCoversWhatChangedAndNothingElse) {
    const GameState was = redsOnTheTargetRunnerOnCell4();
    const Layout l(10);
    // Each change is made to a fresh copy, so the cases don't build on one another and `was` stays
    // the common starting point.
    auto after = [&](auto change) {
        GameState now = was;
        change(now);
        return repaintArea(l, was, now);
    };
    EXPECT_TRUE(after([](GameState&) {}).empty()) << "a second repaint of one event";
    EXPECT_EQ(after([](GameState& s) { s.runner = 50; }), (Rect{41, 16, 61, 26}))
        << "the runner's old and new cells";
    EXPECT_EQ(after([](GameState& s) { s.runnerColour = RunnerColour::Green; }),
              (Rect{41, 16, 51, 26}));
    // The red square's old and new cells span x 91 to 111; joining the runner's cell, which starts
    // at 41, stretches the area to 41 to 111.
    EXPECT_EQ(after([](GameState& s) { s.otherRed = 90; }), (Rect{41, 16, 111, 26}))
        << "a red square's cells, and the runner it may uncover";
    EXPECT_EQ(after([](GameState& s) { s.strip = StripColour::Black; }), l.window());
    // A new cell size moves everything, so no smaller area would do; the area is that of the
    // layout passed in, here still the one for size 10.
    EXPECT_EQ(after([](GameState& s) { s.scale = 20; }), l.window());
}

}  // namespace
}  // namespace pendlik
