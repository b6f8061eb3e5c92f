// The flows of a run: start-up and placement, the score offer, the settings,
// the close, activation and dragging; and the layout they rely on.
#include <gtest/gtest.h>

#include "core/error.h"
#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// ------------------------------------------------------------------ layout

TEST(Layout, SizesFollowTheCellSize) {
    struct Case {
        std::int32_t scale;
        std::int64_t width, height;
    };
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
    for (const Case& c : {
             Case{10, 144, 317, 40, {196, 24, 211, 39}, {1, 1, 15, 24}},
             Case{1, 144, 44, 27, {27, 24, 29, 26}, {1, 1, 15, 24}},
             Case{10, 192, 424, 54, {262, 32, 282, 52}, {2, 2, 20, 32}},
             Case{0, 144, 2, 25, {1, 24, 1, 24}, {}},
         }) {
        SCOPED_TRACE("cell size " + std::to_string(c.scale) + " at " + std::to_string(c.dpi));
        const Layout l(c.scale, c.dpi);
        EXPECT_EQ(l.width(), c.width);
        EXPECT_EQ(l.height(), c.height);
        EXPECT_EQ(l.square(13 * std::int64_t{c.scale}), c.square13);
        EXPECT_EQ(l.helpButton(), c.help);
    }
}

TEST(Layout, TheHelpButtonLiesInsideTheStrip) {
    EXPECT_EQ(Layout(10).helpButton(), (Rect{1, 1, 10, 16}));
    EXPECT_TRUE(Layout(0).helpButton().empty()) << "a strip with no width has no button";
}

TEST(Layout, APointIsOnTheFrameTheButtonASquareOrTheStrip) {
    GameState s;
    s.scale = 10;
    s.redA = 100;
    s.redB = 100;
    s.runner = 40;
    const Layout l(10);
    struct Case {
        std::int64_t x, y;
        Spot spot;
    };
    for (const Case& c :
         {Case{0, 5, Spot::Frame}, Case{211, 5, Spot::Frame}, Case{50, 26, Spot::Frame},
          Case{1, 1, Spot::HelpButton}, Case{9, 15, Spot::HelpButton}, Case{10, 5, Spot::Strip},
          Case{101, 16, Spot::Square}, Case{110, 25, Spot::Square}, Case{111, 16, Spot::Strip},
          Case{45, 20, Spot::Square}, Case{45, 15, Spot::Strip}}) {
        EXPECT_EQ(l.spotAt(c.x, c.y, s), c.spot) << c.x << "," << c.y;
    }
}

TEST(Layout, APaintCoversWhatChangedAndNothingElse) {
    GameState was;
    was.scale = 10;
    was.runner = 40;
    was.redA = 100;
    was.redB = 100;
    const Layout l(10);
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
    EXPECT_EQ(after([](GameState& s) { s.redB = 90; }), (Rect{41, 16, 111, 26}))
        << "a red square's cells, and the runner it may uncover";
    EXPECT_EQ(after([](GameState& s) { s.strip = StripColour::Black; }), l.window());
    EXPECT_EQ(after([](GameState& s) { s.scale = 20; }), l.window());
}

// ---------------------------------------------------------------- start-up

TEST(Start, TakesTheStoredScaleAndPlaceLoadsTheTableAndStartsTheCountdown) {
    SessionRig rig;
    rig.settings->entries[{u"nastav", u"lupa"}] = u"20";
    rig.settings->entries[{u"anastav", u"left"}] = u"30";
    rig.settings->entries[{u"anastav", u"top"}] = u"0x40";
    Table stored;
    stored.insert(u"Eva", 12);
    saveTable(stored, *rig.scores);
    rig.session->start();
    EXPECT_EQ(rig.state().scale, 20);
    EXPECT_EQ(rig.host.width, 422);
    EXPECT_EQ(rig.host.at, (Point{30, 64}));
    EXPECT_EQ(rig.session->table().row(1).name, u"Eva");
    EXPECT_TRUE(rig.host.shown);
    EXPECT_TRUE(rig.countdownTimer.running());
    EXPECT_TRUE(rig.host.errors.empty());
}

TEST(Start, CentresAPlaceWhoseStripIsOnNoMonitor) {
    struct Case {
        const char16_t* left;
        const char16_t* top;
        Point at;  // at cell size 10 on a 1024 × 768 screen
    };
    for (const Case& c : {
             Case{nullptr, nullptr, {406, 370}},  // nothing stored
             Case{u"-211", u"100", {406, 370}},   // only the frame on the screen
             Case{u"-210", u"100", {-210, 100}},  // one column of the strip
             Case{u"2000", u"100", {406, 370}},
             Case{u"500", u"-26", {406, 370}},  // the frame's bottom row alone
             Case{u"500", u"-25", {500, -25}},
         }) {
        SessionRig rig;
        if (c.left) rig.settings->entries[{u"anastav", u"left"}] = c.left;
        if (c.top) rig.settings->entries[{u"anastav", u"top"}] = c.top;
        rig.session->start();
        EXPECT_EQ(rig.host.at, c.at) << (c.left ? toUtf8(c.left) : "none");
    }
}

TEST(Start, ACellSizeWhoseWindowTheHostCannotShowReadsAsTheDefault) {
    struct Case {
        const char16_t* stored;
        std::int64_t largest;
        std::int32_t scale;
    };
    // 21 × 1560 + 2 = 32762 fits X11's 16-bit sizes; 1561 does not.
    for (const Case& c : {Case{u"5000", 32767, 10}, Case{u"1560", 32767, 1560},
                          Case{u"1561", 32767, 10}, Case{u"5000", INT32_MAX, 5000}}) {
        SessionRig rig;
        rig.host.largest = c.largest;
        rig.settings->entries[{u"nastav", u"lupa"}] = c.stored;
        rig.session->start();
        EXPECT_EQ(rig.session->game().scale(), c.scale) << toUtf8(c.stored) << " " << c.largest;
        EXPECT_LE(rig.host.width, c.largest);
    }
}

TEST(Start, AWindowLargerThanTheSystemShowsIsPlacedWithItsShownPartCentred) {
    struct Case {
        const char16_t* scale;
        const char16_t* left;  // stored, or none
        Point at;
    };
    // 1024 × 768: the shown 32767 pixels centred are at (1024 - 32767) / 2, and so on.
    for (const Case& c : {Case{u"5000", nullptr, {-15871, (768 - 5017) / 2}},
                          Case{u"100000", nullptr, {-15871, -15999}},
                          Case{u"1500", nullptr, {(1024 - 31502) / 2, (768 - 1517) / 2}},
                          Case{u"20000", u"0", {0, 0}}}) {
        SessionRig rig;
        rig.host.largestShown = 32767;
        rig.settings->entries[{u"nastav", u"lupa"}] = c.scale;
        if (c.left) {
            rig.settings->entries[{u"anastav", u"left"}] = c.left;
            rig.settings->entries[{u"anastav", u"top"}] = c.left;
        }
        rig.session->start();
        EXPECT_EQ(rig.session->game().scale(), parseInt(c.scale).value()) << "kept";
        EXPECT_EQ(rig.host.at, c.at) << toUtf8(c.scale);
    }
}

TEST(Start, AnUnreadableTableIsReportedTheOtherRowsLoadAndTheGameWaits) {
    SessionRig rig;
    Table stored;
    stored.insert(u"Eva", 12);
    stored.insert(u"Jan", 11);
    stored.insert(u"Ota", 10);
    saveTable(stored, *rig.scores);
    rig.scores->failAt = u"n2";
    rig.session->start();
    EXPECT_EQ(rig.host.errors, std::vector<Text>{u"Invalid data type for 'n2'"});
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "error"}))
        << "the window is shown before the error";
    EXPECT_EQ(rig.session->table().row(1).name, u"Eva");
    EXPECT_EQ(rig.session->table().row(2).name, u"Někdo");
    EXPECT_EQ(rig.session->table().row(3).name, u"Ota");
    EXPECT_FALSE(rig.countdownTimer.running());
    rig.session->keyPress(kEnter);
    EXPECT_TRUE(rig.countdownTimer.running()) << "Enter starts a game";
}

// ------------------------------------------------------------- score offer

TEST(Offer, AQualifyingScoreIsNamedInsertedSavedAndShownWithTheStripBlack) {
    SessionRig rig;
    rig.session->start();
    ASSERT_TRUE(rig.loseWith(2));
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "message", "name", "table"}));
    EXPECT_EQ(rig.host.stripAtModal, std::vector<StripColour>(3, StripColour::Black));
    EXPECT_EQ(rig.state().strip, StripColour::White);
    EXPECT_EQ(rig.session->table().row(1).name, u"Eva");
    EXPECT_EQ(rig.scores->values[u"n1"], u"xExvxa");
    EXPECT_EQ(rig.scores->values[u"b1"], u"475");
}

TEST(Offer, ANameIsCutToThirteenCharactersNeverInsideAPair) {
    SessionRig rig;
    rig.host.name = Text(12, u'a') + u"\U0001F600\U0001F600";
    rig.session->start();
    ASSERT_TRUE(rig.loseWith(1));
    EXPECT_EQ(rig.session->table().row(1).name, Text(12, u'a') + u"\U0001F600");
}

TEST(Offer, RowsAnotherCopySavedMeanwhileStay) {
    SessionRig rig;
    rig.session->start();
    // Another copy of the program saves its row while the name is typed.
    rig.host.whileModal = [&] {
        if (rig.host.calls.back() != "name") return;
        FakeScoreStore other;
        other.values = rig.scores->values;
        Table theirs;
        loadTable(theirs, other);
        theirs.insert(u"Jan", 5);
        saveTable(theirs, *rig.scores);
    };
    ASSERT_TRUE(rig.loseWith(2));
    Table now;
    loadTable(now, *rig.scores);
    EXPECT_EQ(now.row(1).name, u"Jan");
    EXPECT_EQ(now.row(2).name, u"Eva");
    EXPECT_EQ(now.row(2).score, u"2");
}

TEST(Offer, AScoreThatNoLongerQualifiesIsNotInsertedButTheTableShows) {
    SessionRig rig;
    rig.session->start();
    rig.host.whileModal = [&] {
        if (rig.host.calls.back() != "name") return;
        Table full;
        for (int k = 0; k < kRows; ++k) full.insert(u"Top", 50);
        saveTable(full, *rig.scores);
    };
    ASSERT_TRUE(rig.loseWith(2));
    EXPECT_EQ(rig.session->table().row(10).score, u"50");
    EXPECT_EQ(rig.host.calls.back(), "table");
}

TEST(Offer, AStoreReadBeforeTheOfferDecidesIt) {
    SessionRig rig;
    rig.session->start();
    Table full;
    for (int k = 0; k < kRows; ++k) full.insert(u"Top", 50);
    saveTable(full, *rig.scores);  // by another copy, after this one started
    ASSERT_TRUE(rig.loseWith(2));
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "message"}))
        << "no name is asked for a score the stored table does not let in";
}

TEST(Offer, TheSavesReadMergeAndWriteHappenWithTheStoreHeld) {
    SessionRig rig;
    rig.session->start();
    // Another copy saves at the instant this one confirms the name.
    rig.host.whileModal = [&] {
        if (rig.host.calls.back() != "name") return;
        rig.scores->beforeLock = [&] {
            Table theirs;
            theirs.insert(u"Jan", 5);
            saveTable(theirs, *rig.scores);
        };
        rig.scores->log.clear();
    };
    ASSERT_TRUE(rig.loseWith(2));
    std::vector<std::string> held{"write", "lock"};  // theirs, then this copy's whole turn
    held.insert(held.end(), 2 * kRows, "read");
    held.insert(held.end(), {"write", "unlock"});
    EXPECT_EQ(rig.scores->log, held);
    Table now;
    loadTable(now, *rig.scores);
    EXPECT_EQ(now.row(1).name, u"Jan");
    EXPECT_EQ(now.row(2).name, u"Eva");
}

TEST(Offer, ARefusedSaveIsShownWithTheStripBlackAndTheStoreKeepsItsRows) {
    SessionRig rig;
    Table stored;
    stored.insert(u"Ota", 1);
    saveTable(stored, *rig.scores);
    rig.session->start();
    const auto before = rig.scores->values;
    rig.scores->failAt = u"b3";
    ASSERT_TRUE(rig.loseWith(2));
    EXPECT_EQ(rig.host.errors, std::vector<Text>{u"Failed to set data for 'b3'"});
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "message", "name", "error"}));
    EXPECT_EQ(rig.host.stripAtModal.back(), StripColour::Black)
        << "the strip is dark behind the box";
    EXPECT_EQ(rig.state().strip, StripColour::White);
    EXPECT_EQ(rig.scores->values, before);
}

TEST(Offer, ACloseWhileTheNameIsAskedSavesNothingMore) {
    SessionRig rig;
    rig.session->start();
    rig.host.whileModal = [&] {
        if (rig.host.calls.back() == "name") rig.session->close();
    };
    ASSERT_TRUE(rig.loseWith(2));  // the released store is not touched (ASan would see it)
    EXPECT_TRUE(rig.scoresReleased);
    EXPECT_EQ(rig.host.ends, 1);
    EXPECT_EQ(rig.host.calls.back(), "end") << "no table after the close";
}

// ---------------------------------------------------------------- settings

TEST(Settings, AConfirmedScaleIsWrittenThenLaidOut) {
    SessionRig rig;
    rig.session->start();
    rig.host.whileModal = [&] { rig.session->confirmScale(20); };
    rig.session->command(Command::Settings);
    EXPECT_EQ(rig.settings->readText(u"nastav", u"lupa"), u"20");
    EXPECT_EQ(rig.state().scale, 20);
    EXPECT_EQ(rig.state().laidOutScale, 10);
    EXPECT_EQ(rig.host.width, 422);
    EXPECT_EQ(rig.host.stripAtModal, std::vector<StripColour>{StripColour::Black});
    EXPECT_EQ(rig.state().strip, StripColour::White);
}

TEST(Settings, ARefusedWriteLeavesTheGameAsItWas) {
    SessionRig rig;
    rig.session->start();
    rig.settings->refuseWrites = true;
    rig.host.settingsOk = false;  // the dialog is closed after the error
    rig.host.whileModal = [&] { EXPECT_THROW(rig.session->confirmScale(20), Error); };
    const GameState before = rig.state();
    rig.session->command(Command::Settings);
    EXPECT_EQ(rig.state().scale, before.scale);
    EXPECT_EQ(rig.state().laidOutScale, before.laidOutScale);
    EXPECT_EQ(rig.state().redA, before.redA);
    EXPECT_EQ(rig.host.width, 212);
}

TEST(Settings, TheFieldOpensOnTheCellSizeWithinItsBounds) {
    struct Case {
        const char16_t* stored;
        std::int32_t field;
    };
    for (const Case& c : {Case{u"10", 10}, Case{u"0", 0}, Case{u"48", 48}, Case{u"100", 48}}) {
        SessionRig rig;
        rig.settings->entries[{u"nastav", u"lupa"}] = c.stored;
        rig.session->start();
        EXPECT_EQ(rig.session->settingsField(), c.field) << toUtf8(c.stored);
    }
}

// ------------------------------------------------------------------- close

TEST(Close, WritesThePlaceReleasesTheScoresAndEndsOnce) {
    SessionRig rig;
    rig.session->start();
    rig.host.at = {123, -4};
    rig.session->close();
    rig.session->close();
    EXPECT_EQ(rig.settings->readText(u"anastav", u"left"), u"123");
    EXPECT_EQ(rig.settings->readText(u"anastav", u"top"), u"-4");
    EXPECT_TRUE(rig.scoresReleased);
    EXPECT_EQ(rig.host.ends, 1);
}

TEST(Close, ARefusedPlaceWriteIsReportedAndTheProgramStillEnds) {
    SessionRig rig;
    rig.session->start();
    rig.settings->refuseWrites = true;
    rig.session->command(Command::Quit);
    EXPECT_EQ(rig.host.errors, std::vector<Text>{u"Unable to write to C:\\game\\Pendlik.dat"});
    EXPECT_EQ(rig.host.ends, 1);
    EXPECT_TRUE(rig.scoresReleased);
}

TEST(Close, EscClosesToo) {
    SessionRig rig;
    rig.session->start();
    rig.session->keyPress(kEscape);
    EXPECT_EQ(rig.host.ends, 1);
}

// -------------------------------------------------------------- activation

TEST(Activation, TheStripFollowsWhichWindowIsActiveAndThePrograms) {
    SessionRig rig;
    rig.session->start();
    const int gameWindow = 0, helpWindow = 0;
    rig.session->windowActivated(&gameWindow, true);
    EXPECT_EQ(rig.state().strip, StripColour::White);
    rig.session->windowActivated(&helpWindow, false);
    EXPECT_EQ(rig.state().strip, StripColour::Black) << "another window of the program";
    rig.session->windowActivated(&helpWindow, false);
    rig.session->windowActivated(&gameWindow, true);
    EXPECT_EQ(rig.state().strip, StripColour::White);
    // Leaving the program with the strip white, and coming back through the
    // help window: the program's switch comes after the window's.
    rig.session->applicationActivation(false);
    EXPECT_EQ(rig.state().strip, StripColour::Black);
    rig.session->windowActivated(&helpWindow, false);
    rig.session->applicationActivation(true);
    EXPECT_EQ(rig.state().strip, StripColour::White);
}

// ---------------------------------------------------------------- dragging

TEST(Drag, OnlyTheStripStartsOneAndTheGrabbedPointStaysUnderThePointer) {
    SessionRig rig;
    rig.session->start();  // squares on cells 13, 0 and 7, runner on 0
    EXPECT_FALSE(rig.session->beginDrag(0, 5)) << "the frame";
    EXPECT_FALSE(rig.session->beginDrag(3, 3)) << "the \"?\" button";
    EXPECT_FALSE(rig.session->beginDrag(135, 20)) << "a red square";
    EXPECT_FALSE(rig.session->dragging());
    ASSERT_TRUE(rig.session->beginDrag(200, 10));
    EXPECT_EQ(rig.session->dragTo({700, 300}), (Point{500, 290}));
    rig.session->endDrag();
    EXPECT_FALSE(rig.session->dragging());
}

// A move to a monitor of other dots per inch lays the window out again there; the squares and
// the "?" button are found where that layout puts them.
TEST(Drag, AfterAMoveToAnotherDotsPerInchTheNewLayoutHolds) {
    SessionRig rig;
    rig.session->start();  // squares on cells 13, 0 and 7, runner on 0
    rig.host.dotsPerInch = 144;
    rig.session->dpiChanged();
    EXPECT_EQ(rig.host.width, 317);
    EXPECT_EQ(rig.host.height, 40);
    EXPECT_FALSE(rig.session->beginDrag(12, 20)) << "the \"?\" button, wider at 144 dpi";
    EXPECT_FALSE(rig.session->beginDrag(200, 30)) << "the red square on cell 13";
    EXPECT_TRUE(rig.session->beginDrag(150, 30)) << "the strip between the squares";
}

// ------------------------------------------------------------------ menu

TEST(Menu, SevenLinesWithThePauseCaptionAsItStands) {
    SessionRig rig;
    rig.session->start();
    auto items = menuItems(rig.session->game());
    EXPECT_EQ(Text(items[0].caption), u"Pause");
    EXPECT_TRUE(items[5].separator);
    EXPECT_EQ(Text(items[6].caption), u"Konec");
    rig.clock.advance(4 * kCountdownMs);
    rig.session->command(Command::Pause);
    items = menuItems(rig.session->game());
    EXPECT_EQ(Text(items[0].caption), u"Pokračovat");
}

}  // namespace
}  // namespace pendlik::testing
