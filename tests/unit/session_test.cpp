// The flows of a run: start-up and placement, the score offer, the settings,
// the close, activation and the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/error.h"
#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// ---------------------------------------------------------------- start-up

TEST(Start, TakesTheStoredScaleAndPlaceLoadsTheTableAndStartsTheCountdown) {
    // The stores are filled before start(), which is what reads them. Numbers are stored as text
    // and may be hexadecimal: "0x40" becomes 64. Cell size 20 gives a window 21 × 20 + 2 = 422
    // wide.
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

// A host that tells its monitors has a strip centred that leaves too little of itself on
// them to take hold of; one that cannot tell, only a strip on no monitor at all.
TEST(Start, CentresAPlaceWhoseStripIsOnNoMonitor) {
    struct Case {
        const char16_t* left;
        const char16_t* top;
        Point at;  // at cell size 10 on a 1024 × 768 screen
        bool tellsMonitors = false;
    };
    for (const Case& c : {
             Case{nullptr, nullptr, {406, 370}},  // nothing stored
             Case{u"-211", u"100", {406, 370}},   // only the frame on the screen
             Case{u"-210", u"100", {-210, 100}},  // one column of the strip
             Case{u"2000", u"100", {406, 370}},
             Case{u"500", u"-26", {406, 370}},  // the frame's bottom row alone
             Case{u"500", u"-25", {500, -25}},
             Case{u"1003", u"766", {406, 370}, true},   // 20 × 1 of the strip in the corner
             Case{u"-210", u"100", {406, 370}, true},   // one column
             Case{u"-163", u"100", {-163, 100}, true},  // 48 columns, the whole height
             Case{u"500", u"754", {500, 754}, true},    // 13 of the strip's 25 rows
             Case{u"500", u"755", {406, 370}, true},    // 12 rows
         }) {
        SessionRig rig;
        rig.host.tellsMonitors = c.tellsMonitors;
        if (c.left) rig.settings->entries[{u"anastav", u"left"}] = c.left;
        if (c.top) rig.settings->entries[{u"anastav", u"top"}] = c.top;
        rig.session->start();
        EXPECT_EQ(rig.host.at, c.at)
            << (c.left ? toUtf8(c.left) : "none") << (c.tellsMonitors ? ", monitors told" : "");
    }
}

TEST(Screens, AScreenMadeSmallerUnderTheStripBringsItBackCentred) {
    SessionRig rig;
    rig.host.tellsMonitors = true;
    rig.settings->entries[{u"anastav", u"left"}] = u"700";
    rig.settings->entries[{u"anastav", u"top"}] = u"500";
    rig.session->start();
    ASSERT_EQ(rig.host.at, (Point{700, 500}));
    rig.host.monitor = {0, 0, 900, 700};  // the strip still has enough on it
    rig.session->screensChanged();
    EXPECT_EQ(rig.host.at, (Point{700, 500}));
    rig.host.monitor = {0, 0, 640, 480};
    rig.session->screensChanged();
    EXPECT_EQ(rig.host.at, (Point{(640 - 212) / 2, (480 - 27) / 2}));
}

// The host's largest window size decides, not a fixed bound on the cell size: the same stored 5000
// falls back to 10 under a limit of 32767 and is kept when the limit is INT32_MAX.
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
        // largestShown affects just the placing. Unlike the limit in host.largest, it doesn't turn
        // the stored cell size back into the default.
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
    // A failure in one row doesn't stop the load: row 2 keeps the default name while row 3 is
    // still read. The error does hold back the first countdown, so the player starts the game with
    // Enter once the box has closed.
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

TEST(Start, ShowsTheWindowBeforeWaitingForTheTablesTurn) {
    SessionRig rig;
    bool shownBeforeTheTurn = false;
    rig.scores->beforeLock = [&] { shownBeforeTheTurn = rig.host.shown; };
    rig.session->start();
    EXPECT_TRUE(shownBeforeTheTurn) << "another copy keeping the turn leaves no window for a while";
    EXPECT_TRUE(rig.countdownTimer.running());
}

TEST(Start, RowsWhoseSaveWasCutOffAreMergedByTheTablesRuleAndSavedInTheStartsTurn) {
    SessionRig rig;
    Table stored;
    stored.insert(u"Eva", 12);
    saveTable(stored, *rig.scores);
    // Rows the store still holds from a save that didn't finish. They pass through the same
    // insertion as a new score: 20 goes above the stored 12, the 14-character name loses its last
    // character, and the score of 0 finds no place.
    rig.scores->left = {{u"Jan", 20}, {u"Nula", 0}, {Text(14, u'z'), 5}};
    // Drops the entries of the saveTable above, so that the first lock and write found below
    // belong to start().
    rig.scores->log.clear();
    rig.session->start();
    const auto& log = rig.scores->log;
    const auto lock = std::find(log.begin(), log.end(), "lock");
    const auto write = std::find(log.begin(), log.end(), "write");
    const auto unlock = std::find(log.begin(), log.end(), "unlock");
    EXPECT_TRUE(lock < write && write < unlock) << "written while the store is held";
    // Read back from the store, since the session's own table could be right even if nothing had
    // been saved.
    Table now;
    loadTable(now, *rig.scores);
    EXPECT_EQ(now.row(1).name, u"Jan");
    EXPECT_EQ(now.row(2).name, u"Eva");
    EXPECT_EQ(now.row(3).name, Text(13, u'z')) << "cut as a name typed is";
    EXPECT_EQ(now.row(4).name, u"Někdo") << "a score that does not beat the tenth row stays out";
    EXPECT_EQ(rig.session->table().row(1).name, u"Jan");
    EXPECT_TRUE(rig.host.errors.empty());
}

TEST(Start, RowsWhoseSaveWasCutOffWaitWhenTheTableDoesNotReadOrCannotBeWritten) {
    // Two different failures must end alike: n2 stands for a table that can't be read, b3 for one
    // that can't be written. Either way the store's values stay as they were and one error is
    // reported.
    for (const char16_t* fail : {u"n2", u"b3"}) {
        SCOPED_TRACE(Text(fail) == u"n2" ? "unreadable" : "refused");
        SessionRig rig;
        Table stored;
        stored.insert(u"Eva", 12);
        saveTable(stored, *rig.scores);
        const auto before = rig.scores->values;
        rig.scores->left = {{u"Jan", 20}};
        rig.scores->failAt = Text(fail);
        rig.session->start();
        EXPECT_EQ(rig.scores->values, before) << "nothing written";
        EXPECT_EQ(rig.host.errors.size(), 1u);
        // The leftover row must not show in memory either, or the player would see a score that
        // the store doesn't hold.
        EXPECT_NE(rig.session->table().row(1).name, u"Jan") << "the table shown is the stored one";
    }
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
    // Each emoji takes two UTF-16 units. Thirteen units would end in the middle of the first one;
    // the limit counts characters, so the twelve letters and one whole emoji stay, 14 units in
    // all.
    rig.host.name = Text(12, u'a') + u"\U0001F600\U0001F600";
    rig.session->start();
    ASSERT_TRUE(rig.loseWith(1));
    EXPECT_EQ(rig.session->table().row(1).name, Text(12, u'a') + u"\U0001F600");
}

// The announced row must carry the name already cut, 13 of the 15 letters, because a later start
// may have to finish the save from that row alone. It must also come before the lock: a run that
// ends while waiting for its turn would otherwise leave no trace of the score.
TEST(Offer, TheStoreHearsOfTheRowBeforeItsTurnSoThatACutOffSaveCanBeFinished) {
    SessionRig rig;
    rig.host.name = Text(15, u'a');
    rig.session->start();
    rig.scores->log.clear();
    ASSERT_TRUE(rig.loseWith(2));
    ASSERT_EQ(rig.scores->announced.size(), 1u);
    EXPECT_EQ(rig.scores->announced[0].name, Text(13, u'a')) << "the name as it is stored";
    EXPECT_EQ(rig.scores->announced[0].score, 2);
    const auto& log = rig.scores->log;
    const auto saving = std::find(log.begin(), log.end(), "saving");
    // The two asserts keep the std::next below from being taken or read at the log's end.
    ASSERT_NE(saving, log.end());
    ASSERT_NE(std::next(saving), log.end());
    EXPECT_EQ(*std::next(saving), "lock") << "announced before the turn is asked for";
    EXPECT_NE(std::find(saving, log.end(), "write"), log.end());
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
    // The other copy's 5 ranks above this one's 2. Had the session saved the table it loaded at
    // the start, the first row would be gone.
    EXPECT_EQ(now.row(1).name, u"Jan");
    EXPECT_EQ(now.row(2).name, u"Eva");
    EXPECT_EQ(now.row(2).score, u"2");
}

// The score of 2 qualifies when the name is asked for, then the store fills up with fifties before
// the save. The second decision, made on the table as read again, leaves the row out, and the
// player is shown that newer table.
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

// The table in memory would still let the 2 in. The offer must go by the store as it is at the end
// of the game, so the flow stops after the message.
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
        // beforeLock runs when this copy asks for its turn but doesn't have it yet, the latest
        // moment at which another save can slip in. Merging with anything read before that would
        // lose the other row.
        rig.scores->beforeLock = [&] {
            Table theirs;
            theirs.insert(u"Jan", 5);
            saveTable(theirs, *rig.scores);
        };
        // Cleared while the name is open, so that the log starts with the save and the earlier
        // reads of the offer don't count.
        rig.scores->log.clear();
    };
    ASSERT_TRUE(rig.loseWith(2));
    // Their save came first; this copy read the table again and wrote its own
    // within one turn, with no read or write of its own outside it.
    const auto& log = rig.scores->log;
    const auto lock = std::find(log.begin(), log.end(), "lock");
    const auto unlock = std::find(lock, log.end(), "unlock");
    ASSERT_NE(unlock, log.end());
    EXPECT_EQ(std::vector<std::string>(log.begin(), lock),
              (std::vector<std::string>{"saving", "write"}))
        << "the row announced, and their save, before the turn";
    EXPECT_EQ(std::count(lock, unlock, "write"), 1);
    EXPECT_LT(std::find(lock, unlock, "read"), std::find(lock, unlock, "write"))
        << "read again before writing";
    // Nothing may follow the unlock: the table shown next comes from what was read and merged
    // while the store was held.
    EXPECT_EQ(std::next(unlock), log.end());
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
    // Taken as a whole, so the comparison at the end also catches a table written in part, not
    // just a wrong first row.
    const auto before = rig.scores->values;
    // Set after start(), so that the loading goes through and the failure falls on the save. The
    // flow then ends with the error box, and no table follows.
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
        // The close comes from inside the name window, with the offer's code still waiting for its
        // answer. When the window returns, the offer must notice that the store has been released
        // and stop there, without a save or a table.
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
    // The cell size is confirmed while the dialog is still open, as its OK button would do it; the
    // session takes no confirmation at another time.
    rig.host.whileModal = [&] { EXPECT_TRUE(rig.session->confirmScale(20)); };
    rig.session->command(Command::Settings);
    EXPECT_EQ(rig.settings->readText(u"nastav", u"lupa"), u"20");
    EXPECT_EQ(rig.state().scale, 20);
    // The two sizes may differ: scale and the window's width already follow the new value while
    // laidOutScale still holds the one from before. Code that reads positions must not take them
    // for equal.
    EXPECT_EQ(rig.state().laidOutScale, 10);
    EXPECT_EQ(rig.host.width, 422);
    EXPECT_EQ(rig.host.stripAtModal, std::vector<StripColour>{StripColour::Black});
    EXPECT_EQ(rig.state().strip, StripColour::White);
}

// A strip dragged partly off the left of the screen and then made smaller
// could end up wholly off it, where the player cannot reach it again.
TEST(Settings, AStripShrunkOutOfReachIsCentredOtherwiseItStays) {
    struct Case {
        Point at;  // dragged there at cell size 10 (212 pixels wide)
        std::int32_t scale;
        bool centred;
    };
    // What counts is whether part of the new strip is still on the screen. At -190 and size 5 it
    // ends at -190 + 106 = -84, so the window is centred; at -100 it ends at 6 and a few columns
    // remain, so it stays. A strip that grows stays where it is, and so does one that hangs over
    // the bottom edge.
    for (const Case& c :
         {Case{{-150, 300}, 0, true}, Case{{-190, 300}, 5, true}, Case{{-100, 300}, 5, false},
          Case{{-150, 300}, 20, false}, Case{{900, 300}, 0, false}, Case{{500, 760}, 2, false}}) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y << " to " << c.scale);
        SessionRig rig;
        rig.session->start();
        // Moves the window in the fake host directly; the session must ask the host for the place
        // rather than rely on the one it set at the start.
        rig.host.at = c.at;
        rig.host.whileModal = [&] { (void)rig.session->confirmScale(c.scale); };
        rig.session->command(Command::Settings);
        EXPECT_EQ(rig.host.at, c.centred ? Layout(c.scale).centredOn(1024, 768) : c.at);
    }
}

TEST(Dpi, AStripShrunkOutOfReachByFewerDotsPerInchIsCentred) {
    SessionRig rig;
    rig.session->start();
    rig.host.at = {-190, 300};
    // At 48 dpi the cells shrink from 10 pixels to 5. Before, 21 columns of the strip reached onto
    // the screen from -190; afterwards its right end is well left of 0, so the rule for a smaller
    // cell size applies here too.
    rig.host.dotsPerInch = 48;
    rig.session->dpiChanged();
    EXPECT_EQ(rig.host.at, Layout(10, 48).centredOn(1024, 768));
}

TEST(Settings, ARefusedWriteLeavesTheGameAsItWas) {
    SessionRig rig;
    rig.session->start();
    rig.settings->refuseWrites = true;
    rig.host.settingsOk = false;  // the dialog is closed after the error
    rig.host.whileModal = [&] {
        // The hook runs again for the error box that the refused write opens. Without this check
        // it would confirm once more from inside that box.
        if (rig.host.calls.back() == "settings") {
            EXPECT_FALSE(rig.session->confirmScale(20));
        }
    };
    const GameState before = rig.state();
    rig.session->command(Command::Settings);
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "settings", "error"}))
        << "the error box on the dialog";
    EXPECT_EQ(rig.host.errors, std::vector<Text>{u"Unable to write to C:\\game\\Pendlik.dat"});
    // The write comes before any change to the game, so a refusal has nothing to undo: sizes,
    // squares and window are as they were.
    EXPECT_EQ(rig.state().scale, before.scale);
    EXPECT_EQ(rig.state().laidOutScale, before.laidOutScale);
    EXPECT_EQ(rig.state().targetRed, before.targetRed);
    EXPECT_EQ(rig.host.width, 212);
}

// The field is held to 0 to 48, though a larger cell size can be stored: 100 opens the dialog on
// 48.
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

// ------------------------------------------------------------ input errors

TEST(Input, WhatTheHandlingRaisesIsShownInTheErrorBoxAndTheProgramGoesOn) {
    SessionRig rig;
    rig.session->start();
    // Both kinds of exception end in the same box: the program's own Error with its UTF-16 text,
    // and a standard exception with what() converted. Neither leaves showingErrors, so the event
    // loop of a front end goes on.
    showingErrors(*rig.session, [] { throw Error(u"Unable to write to Pendlik.dat"); });
    showingErrors(*rig.session, [] { throw std::runtime_error("std::bad_alloc"); });
    bool ran = false;
    showingErrors(*rig.session, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(rig.host.errors,
              (std::vector<Text>{u"Unable to write to Pendlik.dat", u"std::bad_alloc"}));
    EXPECT_EQ(rig.host.stripAtModal, std::vector<StripColour>(2, StripColour::Black))
        << "the error box is a modal window of the game";
    EXPECT_TRUE(rig.session->takesInput());
}

// ------------------------------------------------------------ the modal rule

// What a front end could let through to the game: every key the game knows,
// every command, the menu key, and each button pressed, moved and released on
// the strip and on the "?" button.
void tryEveryInput(Session& session) {
    for (char16_t key : {kEnter, kEscape, u'p', u' ', kLineFeed}) session.keyPress(key);
    for (Command c : {Command::Pause, Command::NewGame, Command::Settings, Command::Table,
                      Command::Help, Command::Quit}) {
        session.command(c);
    }
    session.menuKey();
    for (PointerButton b : {PointerButton::Left, PointerButton::Right, PointerButton::Middle}) {
        // The first point is on the strip and would start a drag, the second is on the "?" button.
        // The far move and release make a drag that did start show up as a changed window place.
        for (Point at : {Point{200, 10}, Point{3, 3}}) {
            session.pointerPress(b, at);
            session.pointerMove({900, 700});
            session.pointerRelease(b, at, {900, 700});
        }
    }
}

// The fields are listed by hand, so a new field of GameState takes part in the comparisons below
// once it is added here. It has to be declared before Seen, whose defaulted comparison uses it.
bool operator==(const GameState& a, const GameState& b) {
    return a.scale == b.scale && a.step == b.step && a.score == b.score && a.phase == b.phase &&
           a.movingRight == b.movingRight && a.runner == b.runner && a.targetRed == b.targetRed &&
           a.otherRed == b.otherRed && a.paused == b.paused && a.strip == b.strip &&
           a.modalWindows == b.modalWindows;
}

// What the input could have changed.
struct Seen {
    GameState state;
    bool runnerRunning, countdownRunning;
    std::uint32_t interval;
    Point at;
    // Each window the host opens adds an entry, so comparing the list also shows that nothing was
    // opened.
    std::vector<std::string> calls;
    int ends;
    int settingsWrites;
    std::size_t scoreWrites;
    bool operator==(const Seen&) const = default;
};

// Takes copies throughout, so a snapshot stays as it was while the rig goes on. Once the close has
// released the score store its pointer must not be followed; 0 stands in for the count then.
Seen seen(const SessionRig& rig) {
    return {rig.state(),
            rig.runnerTimer.running(),
            rig.countdownTimer.running(),
            rig.runnerTimer.interval(),
            rig.host.at,
            rig.host.calls,
            rig.host.ends,
            rig.settings->writes,
            rig.scoresReleased ? 0 : rig.scores->writes.size()};  // released by the close
}

// Opens one modal window of the game on a started rig; the host's whileModal
// hook runs while it is open.
struct ModalCase {
    // Also becomes the test's name suffix, so it has to be made of letters, digits or underscores.
    const char* window;  // as the fake host logs it
    std::function<void(SessionRig&)> open;
};

void PrintTo(const ModalCase& c, std::ostream* os) {
    *os << c.window;
}

class WhileAModalWindowIsOpen : public ::testing::TestWithParam<ModalCase> {};

TEST_P(WhileAModalWindowIsOpen, NoInputChangesOrOpensAnything) {
    SessionRig rig;
    rig.session->start();
    // Four countdown steps bring the runner to cell 0, and three ticks of 200 ms take it to cell
    // 3. A changed step, direction or timer would then show in the snapshot.
    rig.clock.advance(4 * kCountdownMs + 3 * 200);  // a round running
    int opened = 0;
    rig.host.whileModal = [&] {
        // Some cases pass through other windows on the way, as the name comes after the end
        // message. The checks run for the window under test, and the count below proves that it
        // opened exactly once.
        if (rig.host.calls.back() != GetParam().window) return;
        ++opened;
        EXPECT_FALSE(rig.session->takesInput());
        // Taken after the window has opened, so the black strip and the raised count of modal
        // windows are already part of it.
        const Seen before = seen(rig);
        tryEveryInput(*rig.session);
        // The settings dialog's own OK is the one call it takes.
        if (std::string(GetParam().window) != "settings") {
            EXPECT_FALSE(rig.session->confirmScale(30));
        }
        EXPECT_TRUE(seen(rig) == before) << "changed behind " << GetParam().window;
        EXPECT_EQ(rig.state().strip, StripColour::Black);
        // A tick still reaches the game.
        const std::int64_t runner = rig.state().runner;
        // After a lost round the runner stands still, so a move is expected just where its timer
        // runs. Input is held off behind a window, but time is not.
        const bool running = rig.runnerTimer.running();
        rig.clock.advance(rig.runnerTimer.interval());
        if (running) {
            EXPECT_NE(rig.state().runner, runner);
        }
    };
    GetParam().open(rig);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rig.host.ends, 0);
    EXPECT_TRUE(rig.session->takesInput()) << "input reaches the game again once it closed";
}

// The scores choose how far the offer goes: with 0 it ends after the message, with 1 it goes on to
// the name. The table, the settings and the error box open over the running round.
INSTANTIATE_TEST_SUITE_P(
    Session, WhileAModalWindowIsOpen,
    ::testing::Values(
        ModalCase{"message", [](SessionRig& rig) { ASSERT_TRUE(rig.loseWith(0)); }},
        ModalCase{"name", [](SessionRig& rig) { ASSERT_TRUE(rig.loseWith(1)); }},
        ModalCase{"table", [](SessionRig& rig) { rig.session->command(Command::Table); }},
        ModalCase{"settings", [](SessionRig& rig) { rig.session->command(Command::Settings); }},
        ModalCase{"error",
                  [](SessionRig& rig) { showingErrors(*rig.session, [] { throw Error(u"x"); }); }}),
    [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.window); });

TEST(ModalRule, AnErrorBoxAtTheStartHoldsInputOffUntilItCloses) {
    SessionRig rig;
    rig.scores->failAt = u"n1";
    // Starts as false, so the test also fails if the box never opens and the hook doesn't run.
    bool heldOff = false;
    rig.host.whileModal = [&] {
        heldOff = !rig.session->takesInput();
        // Without the rule this Enter would start a game, as it does after the box has closed when
        // the table could not be read.
        rig.session->keyPress(kEnter);
        rig.session->command(Command::Table);
    };
    rig.session->start();
    EXPECT_TRUE(heldOff);
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "error"}));
    EXPECT_FALSE(rig.countdownTimer.running()) << "the Enter behind the box started nothing";
}

// The input includes Esc and Quit, which would close a second time; the snapshot holds the number
// of ends, so a repeated close would show. The rig's store is already released here, which seen()
// allows for.
TEST(ModalRule, AfterTheCloseNoInputChangesOrOpensAnything) {
    SessionRig rig;
    rig.session->start();
    rig.host.at = {40, 50};
    rig.session->close();
    rig.settings->writes = 0;
    const Seen before = seen(rig);
    tryEveryInput(*rig.session);
    EXPECT_FALSE(rig.session->confirmScale(30));
    EXPECT_TRUE(seen(rig) == before);
    EXPECT_FALSE(rig.session->takesInput());
}

TEST(ModalRule, APressInHandEndsWhenABoxOpensAndItsReleaseOpensNothing) {
    for (PointerButton b : {PointerButton::Left, PointerButton::Right}) {
        SCOPED_TRACE(static_cast<int>(b));
        SessionRig rig;
        rig.session->start();
        rig.host.at = {0, 0};
        // One tick past the start puts the runner on cell 1, off the target, so the Enter below is
        // a miss and ends the round.
        rig.clock.advance(4 * kCountdownMs + 200);
        rig.session->pointerPress(b, {200, 10});
        ASSERT_TRUE(rig.session->dragging());
        // The round is lost with the button still down: the end box opens.
        rig.host.whileModal = [&] { rig.session->pointerMove({500, 500}); };
        rig.session->keyPress(kEnter);
        ASSERT_EQ(rig.host.calls.back(), "message");
        EXPECT_FALSE(rig.session->pointerHeld());
        rig.session->pointerMove({600, 600});
        // For the right button this release would open the menu if the press still counted, so the
        // loop covers both buttons.
        rig.session->pointerRelease(b, {200, 10}, {600, 600});
        EXPECT_EQ(rig.host.at, (Point{0, 0})) << "the strip did not follow the pointer";
        EXPECT_EQ(rig.host.calls.back(), "message") << "no menu from the release";
    }
}

// A store that waits for its turn (the page's does) lets the page's events
// through meanwhile; none reaches the game before the save is done.
TEST(ModalRule, NoInputReachesTheGameWhileTheTablesTurnIsTaken) {
    SessionRig rig;
    rig.session->start();
    int tried = 0;
    rig.host.whileModal = [&] {
        if (rig.host.calls.back() != "name") return;
        // No window is open at this point: the name has been given and the table isn't shown yet.
        // Input must be held off in this gap as well, or a close could release the store in the
        // middle of the save.
        rig.scores->beforeLock = [&] {
            ++tried;
            EXPECT_FALSE(rig.session->takesInput());
            const Seen before = seen(rig);
            tryEveryInput(*rig.session);
            EXPECT_TRUE(seen(rig) == before);
        };
    };
    ASSERT_TRUE(rig.loseWith(2));
    EXPECT_EQ(tried, 1);
    EXPECT_EQ(rig.host.calls.back(), "table") << "the save went on to the table";
    EXPECT_EQ(rig.host.ends, 0);
    EXPECT_TRUE(rig.session->takesInput());
}

TEST(ModalRule, OnlyTheOpenSettingsDialogConfirmsACellSize) {
    SessionRig rig;
    rig.session->start();
    // Tried before, during and after the dialog. The refused calls must not reach the settings
    // either, so the written value is checked along with the result.
    EXPECT_FALSE(rig.session->confirmScale(30));
    EXPECT_EQ(rig.settings->writes, 0);
    rig.host.whileModal = [&] { EXPECT_TRUE(rig.session->confirmScale(30)); };
    rig.session->command(Command::Settings);
    EXPECT_EQ(rig.state().scale, 30);
    rig.host.whileModal = nullptr;
    EXPECT_FALSE(rig.session->confirmScale(40));
    EXPECT_EQ(rig.settings->readText(u"nastav", u"lupa"), u"30") << "not after it closed";
}

// -------------------------------------------------------------- held keys

// What happens between a key's first press and its auto-repeat, and whether
// the repeat still acts. "p" pauses and resumes a running round, so each
// press that reaches the game shows in paused().
struct RepeatCase {
    const char* name;
    std::function<void(SessionRig&)> between;
    bool acts;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << c.name;
}

class AHeldKey : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(AHeldKey, RepeatsOnlyWhereItWasPressedWhileTheWindowsStayAsTheyWere) {
    SessionRig rig;
    rig.session->start();
    rig.session->windowActivated(true);
    rig.clock.advance(4 * kCountdownMs + 200);  // a round running
    ASSERT_TRUE(rig.runnerTimer.running());
    rig.session->keyPress(u'p');
    ASSERT_TRUE(rig.state().paused);
    GetParam().between(rig);
    const bool paused = rig.state().paused;
    rig.session->keyPress(u'p', std::nullopt, true);
    EXPECT_EQ(rig.state().paused != paused, GetParam().acts);
    // A fresh press acts whatever came before.
    const bool before = rig.state().paused;
    rig.session->keyPress(u'p');
    EXPECT_NE(rig.state().paused, before);
}

INSTANTIATE_TEST_SUITE_P(
    Session, AHeldKey,
    ::testing::Values(
        RepeatCase{"nothingBetween", [](SessionRig&) {}, true},
        RepeatCase{"aBoxOpenedAndClosed",
                   [](SessionRig& rig) { showingErrors(*rig.session, [] { throw Error(u"x"); }); },
                   false},
        RepeatCase{"theSettingsDialogOpenedAndClosed",
                   [](SessionRig& rig) { rig.session->command(Command::Settings); }, false},
        RepeatCase{"theGameWindowLostTheFocus",
                   [](SessionRig& rig) { rig.session->windowActivated(false); }, false},
        RepeatCase{"theFocusLeftAndCameBack",
                   [](SessionRig& rig) {
                       rig.session->windowActivated(false);
                       rig.session->windowActivated(true);
                   },
                   false},
        RepeatCase{"theGameWindowWasActivatedAgain",
                   [](SessionRig& rig) { rig.session->windowActivated(true); }, true},
        RepeatCase{"aPressInADialogCameLast",
                   [](SessionRig& rig) { EXPECT_TRUE(rig.session->keyActs(3, u'p', false)); },
                   false},
        RepeatCase{"anotherKeyCameLast", [](SessionRig& rig) { rig.session->keyPress(u'x'); },
                   false}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST(HeldKeys, ARepeatWithoutAFirstPressActsNowhere) {
    SessionRig rig;
    rig.session->start();
    rig.clock.advance(4 * kCountdownMs + 200);
    rig.session->keyPress(u'p', std::nullopt, true);
    EXPECT_FALSE(rig.state().paused);
    EXPECT_FALSE(rig.session->keyActs(2, kEnter, true));
}

// Enter held from the round into the boxes: the miss opens the end box, which
// its repeats do not close, and once the box is closed no repeat starts a game.
TEST(HeldKeys, EnterHeldThroughTheEndBoxReachesNeitherTheBoxNorTheGameAfterIt) {
    SessionRig rig;
    rig.session->start();
    constexpr int kBox = 1;
    bool boxTookRepeat = true;
    rig.host.whileModal = [&] {
        boxTookRepeat = rig.session->keyActs(kBox, kEnter, true);
        // The player's own press in the box acts, and so do its repeats.
        EXPECT_TRUE(rig.session->keyActs(kBox, kEnter, false));
        EXPECT_TRUE(rig.session->keyActs(kBox, kEnter, true));
    };
    ASSERT_TRUE(rig.loseWith(0));
    ASSERT_EQ(rig.host.calls.back(), "message");
    EXPECT_FALSE(boxTookRepeat);
    rig.session->keyPress(kEnter, std::nullopt, true);
    EXPECT_FALSE(rig.countdownTimer.running()) << "a repeat from the box started a game";
    rig.session->keyPress(kEnter);
    EXPECT_TRUE(rig.countdownTimer.running()) << "a new press does";
}

// Enter that confirmed the name, held: the table that opens next does not take
// its repeats, a press made in the table does.
TEST(HeldKeys, EnterHeldInTheNameDialogDoesNotCloseTheTable) {
    SessionRig rig;
    rig.session->start();
    constexpr int kName = 3, kTable = 4;
    std::vector<bool> acted;
    rig.host.whileModal = [&] {
        const std::string window = rig.host.calls.back();
        if (window == "name") {
            EXPECT_TRUE(rig.session->keyActs(kName, kEnter, false));
        }
        if (window == "table") {
            acted.push_back(rig.session->keyActs(kTable, kEnter, true));
            acted.push_back(rig.session->keyActs(kTable, kEnter, false));
        }
    };
    ASSERT_TRUE(rig.loseWith(1));
    ASSERT_EQ(rig.host.calls.back(), "table");
    EXPECT_EQ(acted, (std::vector<bool>{false, true}));
}

// ------------------------------------------------------------------- close

TEST(Close, StopsTheTimersWritesThePlaceReleasesTheScoresAndEndsOnce) {
    SessionRig rig;
    rig.session->start();
    rig.clock.advance(4 * kCountdownMs);
    ASSERT_TRUE(rig.runnerTimer.running());
    rig.session->pointerPress(PointerButton::Left, {200, 10});
    // Set past the session, so the place written must be the one the host reports at the close. A
    // negative coordinate has to survive being stored as text.
    rig.host.at = {123, -4};
    // Leaves the start's writes out of the count, so the 1 below is the close's own.
    rig.settings->writes = 0;
    rig.session->close();
    EXPECT_EQ(rig.settings->writes, 1) << "left and top in one write, never one without the other";
    EXPECT_FALSE(rig.runnerTimer.running());
    EXPECT_FALSE(rig.countdownTimer.running());
    EXPECT_FALSE(rig.session->pointerHeld()) << "a drag in hand ends";
    // A second close, as from a window message that arrives late, must neither write again nor end
    // the program twice.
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
    // The place is the last thing to save, so a refusal costs the player just that. The error is
    // shown first, and then the scores are released and the program ends as usual.
    rig.session->command(Command::Quit);
    EXPECT_EQ(rig.host.errors, std::vector<Text>{u"Unable to write to C:\\game\\Pendlik.dat"});
    EXPECT_EQ(rig.host.ends, 1);
    EXPECT_TRUE(rig.scoresReleased);
}

// The X server went away mid-game: no window can show anything, but the place
// the player dragged the strip to is kept, whether the store takes it or not.
TEST(Close, ALostDisplayKeepsTheDraggedPlaceWithoutAWord) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "written");
        SessionRig rig;
        rig.session->start();
        rig.clock.advance(4 * kCountdownMs);
        rig.session->pointerPress(PointerButton::Left, {200, 10});
        // The strip was grabbed at (200, 10) on the window, so this puts the window at 517 - 200 =
        // 317 and 42 - 10 = 32, the place expected in the store below.
        rig.session->pointerMove({517, 42});
        const std::size_t calls = rig.host.calls.size();
        // Even when the store refuses the place, no error box may open, because there is no
        // display left to show it on.
        rig.settings->refuseWrites = refused;
        rig.session->displayLost();
        EXPECT_FALSE(rig.runnerTimer.running());
        EXPECT_FALSE(rig.countdownTimer.running());
        EXPECT_TRUE(rig.scoresReleased);
        EXPECT_EQ(rig.host.calls.size(), calls) << "no window, no end through the host";
        EXPECT_TRUE(rig.host.errors.empty());
        if (!refused) {
            EXPECT_EQ(rig.settings->readText(u"anastav", u"left"), u"317");
            EXPECT_EQ(rig.settings->readText(u"anastav", u"top"), u"32");
        }
        rig.session->close();
        EXPECT_EQ(rig.host.calls.size(), calls) << "the program is already ending";
    }
}

TEST(Close, ALostDisplayAfterACloseWritesNothingMore) {
    SessionRig rig;
    rig.session->start();
    rig.host.at = {5, 6};
    rig.session->close();
    // A place reported after the close must not replace the one already saved.
    rig.host.at = {700, 800};
    rig.session->displayLost();
    EXPECT_EQ(rig.settings->readText(u"anastav", u"left"), u"5");
    EXPECT_EQ(rig.host.ends, 1);
}

// A front end whose store waits for its turn handles events meanwhile: a close from outside
// then comes in the middle of the turn. The store is not released under its own wait; the turn
// ends as it would have, and the close is carried out then.
TEST(Close, ACloseDuringTheScoreStoresTurnIsCarriedOutAsTheTurnEnds) {
    struct Case {
        const char* what;
        int turn;      // the store's turn the close comes in: 1 at the start, 2 the table read
                       // before the name, 3 the save after it
        bool refused;  // the save is refused
        std::vector<std::string> calls;
        bool saved;
    };
    for (const Case& c : {
             Case{"the start's turn", 1, false, {"show", "end"}, false},
             Case{"the read before the name", 2, false, {"show", "message", "end"}, false},
             Case{"the save", 3, false, {"show", "message", "name", "end"}, true},
             Case{"a refused save", 3, true, {"show", "message", "name", "error", "end"}, false},
         }) {
        SCOPED_TRACE(c.what);
        SessionRig rig;
        int turns = 0;
        std::function<void()> closeInTurn = [&] {
            if (++turns == c.turn) {
                rig.session->close();
                EXPECT_FALSE(rig.scoresReleased);
                EXPECT_EQ(rig.host.ends, 0) << "not under the wait";
            }
            rig.scores->beforeLock = closeInTurn;
        };
        rig.scores->beforeLock = closeInTurn;
        rig.session->start();
        if (c.turn > 1) {
            if (c.refused) rig.scores->failAt = u"b1";
            ASSERT_TRUE(rig.loseWith(2));
        }
        EXPECT_EQ(turns, c.turn) << "no turn after the close";
        EXPECT_EQ(rig.host.calls, c.calls);
        EXPECT_EQ(rig.host.ends, 1);
        ASSERT_TRUE(rig.scoresReleased);
        EXPECT_EQ(rig.releasedLog.back(), "unlock") << "the turn ran to its end";
        EXPECT_FALSE(rig.settings->readText(u"anastav", u"left").empty()) << "the place written";
        EXPECT_EQ(rig.releasedValues.count(u"b1"), c.saved ? 1u : 0u);
        rig.session->close();
        EXPECT_EQ(rig.host.ends, 1) << "a second close does nothing";
    }
}

// The settings dialog's OK writes the cell size, which a real store may wait for: a close that
// comes meanwhile follows the write, and the dialog closes with the program.
TEST(Close, ACloseDuringTheCellSizesWriteIsCarriedOutAsTheWriteEnds) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "written");
        SessionRig rig;
        rig.session->start();
        rig.settings->refuseWrites = refused;
        bool confirmed = true;
        rig.host.whileModal = [&] {
            if (rig.host.calls.back() != "settings") return;
            rig.settings->duringWrite = [&] {
                rig.session->close();
                EXPECT_EQ(rig.host.ends, 0) << "not under the write";
            };
            confirmed = rig.session->confirmScale(20);
        };
        rig.session->command(Command::Settings);
        EXPECT_FALSE(confirmed) << "the program has ended: the dialog's OK changes nothing";
        EXPECT_EQ(rig.host.ends, 1);
        EXPECT_EQ(rig.settings->readText(u"nastav", u"lupa"), refused ? u"" : u"20");
        EXPECT_EQ(rig.host.errors.size(), refused ? 2u : 0u)
            << "the refused write, then the refused place";
        EXPECT_EQ(rig.state().scale, kDefaultScale) << "the game is not laid out again";
    }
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
    rig.session->windowActivated(true);
    EXPECT_EQ(rig.state().strip, StripColour::White);
    rig.session->windowActivated(false);
    EXPECT_EQ(rig.state().strip, StripColour::Black) << "another window of the program";
    rig.session->windowActivated(false);
    rig.session->windowActivated(true);
    EXPECT_EQ(rig.state().strip, StripColour::White);
    // Leaving the program with the strip white, and coming back through the
    // help window: the program's switch comes after the window's.
    rig.session->applicationActivation(false);
    rig.session->afterEvents();
    EXPECT_EQ(rig.state().strip, StripColour::Black);
    rig.session->windowActivated(false);
    rig.session->applicationActivation(true);
    rig.session->afterEvents();
    EXPECT_EQ(rig.state().strip, StripColour::White);
}

// The platforms tell a switch in their own orders (Windows and Qt tell the program's
// activation before the window's): the game takes the program's switch once the events
// being delivered are in, whichever order they came in.
TEST(Activation, TheProgramsSwitchIsTakenAfterTheWindowEventsOfTheSameSwitch) {
    struct Case {
        const char* what;
        // Each switch's events, after which the loop is idle: g and h the game or the help
        // window activated, A and D the program activated and deactivated.
        std::vector<std::string> switches;
        StripColour strip;
    };
    // Each starts with the game window active and the strip white.
    for (const Case& c : {
             // Left from the game window, back through the help window.
             Case{"program first", {"D", "Ah"}, StripColour::White},
             Case{"window first", {"D", "hA"}, StripColour::White},
             // Left from the help window (black), back through the game window, or the help.
             Case{"from help, back on the game", {"hD", "Ag"}, StripColour::White},
             Case{"from help, back on it", {"hD", "Ah"}, StripColour::Black},
             Case{"repeated reports", {"DD", "AAh"}, StripColour::White},
         }) {
        SessionRig rig;
        rig.session->start();
        rig.session->windowActivated(true);
        rig.session->applicationActivation(true);
        rig.session->afterEvents();
        ASSERT_EQ(rig.state().strip, StripColour::White) << c.what;
        for (const std::string& events : c.switches) {
            for (const char e : events) {
                if (e == 'g' || e == 'h') rig.session->windowActivated(e == 'g');
                if (e == 'A' || e == 'D') rig.session->applicationActivation(e == 'A');
            }
            rig.session->afterEvents();
        }
        EXPECT_EQ(rig.state().strip, c.strip) << c.what;
    }
}

TEST(Activation, AfterEventsIsAskedForOncePerBatchAndTakesNothingAfterTheClose) {
    SessionRig rig;
    rig.session->start();
    rig.session->applicationActivation(false);
    rig.session->applicationActivation(true);
    EXPECT_EQ(rig.host.afterEventsAsked, 1);
    rig.session->afterEvents();
    rig.session->applicationActivation(false);
    EXPECT_EQ(rig.host.afterEventsAsked, 2);
    rig.session->close();
    rig.session->afterEvents();  // the game has stopped: nothing is taken, nothing breaks
    EXPECT_EQ(rig.host.ends, 1);
}

TEST(Activation, TheStripStaysBlackWhileAModalWindowIsOpenWhateverIsActivated) {
    SessionRig rig;
    rig.session->start();
    rig.session->windowActivated(true);
    std::vector<StripColour> during;
    rig.host.whileModal = [&] {
        rig.session->windowActivated(false);
        // The focus leaves the dialog for the game window and comes back; the
        // program goes away and comes back through the game window.
        rig.session->windowActivated(true);
        during.push_back(rig.state().strip);
        rig.session->applicationActivation(false);
        rig.session->afterEvents();
        rig.session->applicationActivation(true);
        rig.session->afterEvents();
        during.push_back(rig.state().strip);
        rig.session->windowActivated(false);
    };
    rig.session->command(Command::Table);
    EXPECT_EQ(during, std::vector<StripColour>(2, StripColour::Black));
    rig.session->windowActivated(true);
    EXPECT_EQ(rig.state().strip, StripColour::White);
}

// ---------------------------------------------------------------- the pointer

// With the squares on cells 13, 0 and 7 at cell size 10: (200, 10) is the strip, (0, 5) the frame,
// (3, 3) the "?" button, (135, 20) a red square.
TEST(Pointer, AnyButtonOnTheStripDragsUntilItComesUpTheGrabbedPointStayingUnderThePointer) {
    for (PointerButton button :
         {PointerButton::Left, PointerButton::Right, PointerButton::Middle}) {
        SCOPED_TRACE(static_cast<int>(button));
        SessionRig rig;
        rig.session->start();
        // With the window at the origin, points on the window and on the screen are the same, so
        // the places expected below can be read off directly.
        rig.host.at = {0, 0};
        for (Point elsewhere : {Point{0, 5}, Point{135, 20}}) {
            rig.session->pointerPress(button, elsewhere);
            EXPECT_FALSE(rig.session->pointerHeld()) << "the frame and the squares do not drag";
            rig.session->pointerMove({300, 300});
            rig.session->pointerRelease(button, elsewhere, {300, 300});
        }
        EXPECT_EQ(rig.host.at, (Point{0, 0}));
        rig.session->pointerPress(button, {200, 10});
        EXPECT_TRUE(rig.session->dragging());
        EXPECT_TRUE(rig.session->pointerHeld());
        rig.session->pointerMove({700, 300});
        // The window's place is the pointer less the grabbed point: 700 - 200 = 500 and 300 - 10 =
        // 290.
        EXPECT_EQ(rig.host.at, (Point{500, 290}));
        rig.session->pointerRelease(button, {200, 10}, {700, 300});
        EXPECT_FALSE(rig.session->pointerHeld());
        rig.session->pointerMove({900, 300});
        EXPECT_EQ(rig.host.at, (Point{500, 290})) << "no move after the release";
    }
}

// However a drag ends, the store hears of the place it left at once (a store
// whose write at the close can be lost keeps it so); the place is written at
// the close alone.
TEST(Pointer, TheStoreHearsOfThePlaceADragLeavesHoweverItEnds) {
    const std::vector<std::pair<const char*, std::function<void(SessionRig&)>>> ends = {
        {"release",
         [](SessionRig& rig) {
             rig.session->pointerRelease(PointerButton::Left, {200, 10}, {700, 300});
         }},
        {"pointer lost", [](SessionRig& rig) { rig.session->pointerLost(); }},
        {"a box opens",
         [](SessionRig& rig) { showingErrors(*rig.session, [] { throw Error(u"x"); }); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        SessionRig rig;
        rig.session->start();
        rig.host.at = {0, 0};
        rig.session->pointerPress(PointerButton::Left, {200, 10});
        rig.session->pointerMove({700, 300});
        EXPECT_EQ(rig.settings->foreseen, std::vector<std::string>{}) << "not while it lasts";
        end(rig);
        EXPECT_EQ(rig.settings->foreseen,
                  (std::vector<std::string>{"anastav left=500", "anastav top=290"}));
        EXPECT_EQ(rig.settings->writes, 0);
        rig.session->pointerLost();
        EXPECT_EQ(rig.settings->foreseen.size(), 2u) << "once per drag";
    }
    // A press that drags nothing foresees nothing.
    SessionRig rig;
    rig.session->start();
    rig.session->pointerPress(PointerButton::Left, {0, 5});
    rig.session->pointerRelease(PointerButton::Left, {0, 5}, {300, 300});
    EXPECT_EQ(rig.settings->foreseen, std::vector<std::string>{});
}

TEST(Pointer, TheRightButtonsReleaseOpensTheMenuWhereItCameUpAfterTheDrag) {
    SessionRig rig;
    rig.session->start();
    rig.host.calls.clear();
    rig.session->pointerPress(PointerButton::Right, {200, 10});
    rig.session->pointerMove({650, 310});
    rig.session->pointerRelease(PointerButton::Right, {200, 10}, {650, 310});
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"menu"}));
    EXPECT_EQ(rig.host.menuAt, (Point{650, 310}));
    EXPECT_FALSE(rig.session->dragging());
    // Anywhere on the window: on the "?" button too, which the right button does not press.
    rig.session->pointerPress(PointerButton::Right, {3, 3});
    rig.session->pointerRelease(PointerButton::Left, {3, 3}, {0, 0});  // would open the help
    rig.session->pointerRelease(PointerButton::Right, {3, 3}, {20, 30});
    EXPECT_EQ(rig.host.menuAt, (Point{20, 30}));
    rig.session->pointerRelease(PointerButton::Left, {200, 10}, {1, 1});
    rig.session->pointerRelease(PointerButton::Middle, {200, 10}, {1, 1});
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"menu", "menu"}));
}

TEST(Pointer, TheHelpButtonOpensTheHelpWhenTheLeftButtonComesUpOnIt) {
    struct Case {
        const char* what;
        Point release;
        bool lost;  // the pointer was taken away between press and release
        bool help;
    };
    for (const Case& c : {Case{"released on it", {5, 8}, false, true},
                          Case{"released off it", {50, 8}, false, false},
                          Case{"the pointer lost meanwhile", {5, 8}, true, false}}) {
        SessionRig rig;
        rig.session->start();
        rig.host.calls.clear();
        rig.session->pointerPress(PointerButton::Left, {3, 3});
        EXPECT_TRUE(rig.session->pointerHeld()) << c.what;
        EXPECT_FALSE(rig.session->dragging()) << c.what;
        rig.session->pointerMove({400, 400});
        if (c.lost) rig.session->pointerLost();
        rig.session->pointerRelease(PointerButton::Left, c.release, {0, 0});
        EXPECT_FALSE(rig.session->pointerHeld()) << c.what;
        EXPECT_EQ(rig.host.calls,
                  c.help ? std::vector<std::string>{"help"} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(Touch, ATapIsEnterOrTheHelpAMoveNeverIsAndDragsFromTheStripAHoldOpensTheMenu) {
    struct Case {
        const char* what;
        Point down;                // on the window, which is at {0, 0}: on the screen too
        std::vector<Point> moves;  // on the screen
        bool held;                 // still down when the long press comes
        std::vector<std::string> calls;
        Point place;  // where the window ends
    };
    const Point strip{200, 10}, frame{0, 5}, help{3, 3};
    // A touch becomes a swipe once it leaves a small reach around its first point, and stays one:
    // going back to the start is no tap. A swipe from the strip carries the window along, to 60 -
    // 200 = -140 across and 12 - 10 = 2 down in the first one; from the frame it does nothing. A
    // long press opens the menu just while the touch is still within reach.
    for (const Case& c : {
             Case{"a tap on the strip", strip, {}, false, {"message"}, {0, 0}},
             Case{"a tap on the frame", frame, {}, false, {"message"}, {0, 0}},
             Case{
                 "a wobble within reach", strip, {{208, 14}, {195, 5}}, false, {"message"}, {0, 0}},
             Case{"a tap on the question mark", help, {}, false, {"help"}, {0, 0}},
             Case{"a swipe along the strip", strip, {{150, 10}, {60, 12}}, false, {}, {-140, 2}},
             Case{"a swipe there and back", strip, {{260, 10}, {200, 10}}, false, {}, {0, 0}},
             Case{"a swipe from the frame", frame, {{60, 20}}, false, {}, {0, 0}},
             Case{"a long press", strip, {{204, 12}}, true, {"menu"}, {0, 0}},
             Case{"a long press after a swipe", strip, {{120, 10}}, true, {}, {-80, 0}},
         }) {
        SCOPED_TRACE(c.what);
        SessionRig rig;
        rig.session->start();
        rig.host.at = {0, 0};
        // The runner under way, off the target: Enter is a miss that ends the game.
        rig.clock.advance(4 * kCountdownMs + rig.runnerTimer.interval());
        // Should the runner stand on the target, one more tick takes it off. On the target a tap
        // would score, and no message would open.
        if (rig.state().runner == rig.state().targetRed)
            rig.clock.advance(rig.runnerTimer.interval());
        rig.host.calls.clear();
        rig.session->touchDown(c.down, c.down);
        EXPECT_TRUE(rig.session->pointerHeld()) << "the touch's events keep coming";
        Point last = c.down;
        for (Point p : c.moves) {
            rig.session->touchMove(p);
            last = p;
        }
        if (c.held) rig.session->touchHeld();
        // After a long press the finger still comes up; that must not count as a tap, or Enter
        // would follow the menu.
        rig.session->touchUp(last);
        EXPECT_FALSE(rig.session->pointerHeld());
        EXPECT_EQ(rig.host.calls, c.calls);
        EXPECT_EQ(rig.host.at, c.place);
        if (c.held && !c.calls.empty()) {
            // The menu opens where the finger is now, (204, 12), not where it first came down.
            EXPECT_EQ(rig.host.menuAt, last);
        }
    }
}

TEST(Touch, AModalWindowThatOpensEndsATouchInHand) {
    SessionRig rig;
    rig.session->start();
    rig.session->touchDown({200, 10}, {200, 10});
    // The table opens with the finger still down. The late long press and release are tried twice,
    // behind the table and after it, because a touch that was merely held off would take effect
    // once the table closed.
    rig.host.whileModal = [&] {
        rig.session->touchHeld();
        rig.session->touchUp({200, 10});
    };
    rig.session->command(Command::Table);
    rig.host.whileModal = nullptr;
    rig.session->touchHeld();
    rig.session->touchUp({200, 10});
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show", "table"}))
        << "neither the menu nor Enter, during the table or after it";
    EXPECT_FALSE(rig.session->pointerHeld());
}

TEST(Pointer, TheShapeIsTheMoveArrowsOverStripAndFrameTheArrowOverSquaresAndButton) {
    SessionRig rig;
    rig.session->start();
    struct Case {
        Point at;
        PointerShape shape;
    };
    // (5, 20) lies in the squares' row on cell 0, which covers x 1 to 10, so the arrow shows there
    // although the strip is all around it.
    for (const Case& c : {Case{{200, 10}, PointerShape::Move}, Case{{0, 5}, PointerShape::Move},
                          Case{{3, 3}, PointerShape::Arrow}, Case{{135, 20}, PointerShape::Arrow},
                          Case{{5, 20}, PointerShape::Arrow}}) {
        EXPECT_EQ(rig.session->pointerShape(c.at), c.shape) << c.at.x << "," << c.at.y;
    }
}

TEST(Pointer, TheMenuKeyOpensTheMenuAtTheStripsBottomLeft) {
    SessionRig rig;
    rig.session->start();
    rig.host.at = {100, 200};
    rig.session->menuKey();
    // The point is the strip's left edge and its bottom edge, 1 across and 26 down, added to the
    // window's place on the screen.
    EXPECT_EQ(rig.host.menuAt, (Point{101, 226})) << "the strip ends 26 pixels down at size 10";
}

// A move to a monitor of other dots per inch lays the window out again there; the squares and
// the "?" button are found where that layout puts them.
TEST(Pointer, AfterAMoveToAnotherDotsPerInchTheNewLayoutHolds) {
    SessionRig rig;
    rig.session->start();  // squares on cells 13, 0 and 7, runner on 0
    rig.host.dotsPerInch = 144;
    rig.session->dpiChanged();
    EXPECT_EQ(rig.host.width, 317);
    EXPECT_EQ(rig.host.height, 40);
    // Tells strip from other pieces by whether a press there starts a drag. pointerLost() then
    // drops the press without a release, so a probe opens nothing and the next one starts afresh.
    auto drags = [&](Point at) {
        rig.session->pointerPress(PointerButton::Middle, at);
        const bool dragging = rig.session->dragging();
        rig.session->pointerLost();
        return dragging;
    };
    // At 144 dpi the button reaches x 15 and y 24, cell 13 runs from x 196 to 211, and x 150 is on
    // the empty cell 9. By the 96 dpi layout (12, 20) would be strip and y 30 below the window.
    EXPECT_FALSE(drags({12, 20})) << "the \"?\" button, wider at 144 dpi";
    EXPECT_FALSE(drags({200, 30})) << "the red square on cell 13";
    EXPECT_TRUE(drags({150, 30})) << "the strip between the squares";
}

// ------------------------------------------------------------------ menu

TEST(Menu, SevenLinesWithThePauseCaptionAsItStands) {
    SessionRig rig;
    rig.session->start();
    auto items = menuItems(rig.session->game());
    EXPECT_EQ(Text(items[0].caption), u"Pause");
    EXPECT_TRUE(items[5].separator);
    EXPECT_EQ(Text(items[6].caption), u"Konec");
    // The four countdown steps get the round under way, so that there is something to pause.
    rig.clock.advance(4 * kCountdownMs);
    rig.session->command(Command::Pause);
    // The lines have to be asked for again: the first caption is chosen from the game's state at
    // the call, and the list taken earlier doesn't follow it.
    items = menuItems(rig.session->game());
    EXPECT_EQ(Text(items[0].caption), u"Pokračovat");
}

}  // namespace
}  // namespace pendlik::testing
