// The end of a game through the game window: the message, the name dialog,
// the table's insertion, saving and showing, and a close from outside while
// the name is asked.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support.h"
#include "win32/app.h"
#include "win32/ids.h"
#include "win32/name_dialog.h"
#include "win32/program.h"
#include "win32/table_window.h"

namespace pendlik {
namespace {

using test::childAt;
using test::childWithText;
using test::click;
using test::Script;
using test::textOf;
using test::type;

// What happened to a score store, kept beyond the store's life since the
// game window releases its store when it closes.
struct ScoreLog {
    std::map<Text, Text> values;
    std::vector<Text> writes;  // value names, in order
    Text failingWrite;         // a value whose write fails as the registry's does
    bool released = false;
};

class LoggedScores : public ScoreStore {
public:
    explicit LoggedScores(ScoreLog& log) : log_(log) {}
    ~LoggedScores() override { log_.released = true; }
    Text read(TextView name) override {
        const auto it = log_.values.find(Text(name));
        return it == log_.values.end() ? Text() : it->second;
    }
    void write(const std::vector<StoredValue>& values) override {
        for (const StoredValue& v : values) {
            if (v.name == log_.failingWrite) throw scoreWriteFailed(v.name);
        }
        for (const StoredValue& v : values) {
            log_.writes.push_back(v.name);
            log_.values[v.name] = v.value;
        }
    }

private:
    ScoreLog& log_;
};

class GameEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto settings = std::make_unique<testing::FakeSettingsStore>();
        settings_ = settings.get();
        program_ =
            std::make_unique<Program>(std::move(settings), std::make_unique<LoggedScores>(log_));
        table_ = std::make_unique<TableWindow>(program_->gameWindow().hwnd(),
                                               program_->session().table());
        name_ = std::make_unique<NameDialog>(program_->gameWindow().hwnd());
        program_->setOtherWindows({nullptr, nullptr, table_.get(), name_.get()});
    }
    void TearDown() override {
        name_.reset();
        table_.reset();
        program_.reset();
        test::drainQueue();  // the quit message of the destroyed main window
    }

    // Plays a game to a score: Enter on the target as often, then Enter off
    // it in a normal round, the game's ticks sent as the timers send them.
    void missWith(std::int32_t score) {
        const HWND hwnd = program_->gameWindow().hwnd();
        const GameState& s = program_->session().state();
        auto countdown = [&] {
            for (int i = 0; i < 4; ++i) SendMessageW(hwnd, WM_TIMER, ids::kCountdownTimer, 0);
        };
        SendMessageW(hwnd, WM_CHAR, kEnter, 1);  // a new game
        for (std::int32_t i = 0; i < score; ++i) {
            countdown();
            for (int t = 0; t < 2 * kCells && s.runner != s.targetRed; ++t)
                SendMessageW(hwnd, WM_TIMER, ids::kRunnerTimer, 0);
            ASSERT_EQ(s.runner, s.targetRed);
            SendMessageW(hwnd, WM_CHAR, kEnter, 1);
        }
        countdown();
        SendMessageW(hwnd, WM_TIMER, ids::kRunnerTimer, 0);
        ASSERT_NE(s.runner, s.targetRed);
        SendMessageW(hwnd, WM_CHAR, kEnter, 1);
    }
    // After score hits in the first series the interval is 200 - 10 × score.
    static std::wstring endMessage(std::int32_t score) {
        return ui::wide(endOfGameMessage(210 - 10 * score, score));
    }
    HWND okButton() { return childWithText(name_->hwnd(), L"Button", L"OK"); }
    HWND closeTable() { return childWithText(table_->hwnd(), L"Button", L"Zavřít"); }
    std::wstring tableName(int row) { return textOf(childAt(table_->hwnd(), 64, 8 + 16 * row)); }

    ScoreLog log_;  // outlives the window and so its store
    testing::FakeSettingsStore* settings_ = nullptr;
    std::unique_ptr<Program> program_;
    std::unique_ptr<TableWindow> table_;
    std::unique_ptr<NameDialog> name_;
};

TEST_F(GameEndTest, AQualifyingScoreIsNamedInsertedSavedCodedAndShown) {
    bool nameModal = false, tableModal = false;
    std::size_t writesBeforeTable = 0;
    std::wstring firstRowShown;
    Script script({[&] {
                       nameModal = name_->visible() && name_->modal();
                       type(name_->field(), L"Eva");
                   },
                   [&] { click(okButton()); },
                   [&] {
                       tableModal = table_->visible() && table_->modal();
                       writesBeforeTable = log_.writes.size();
                       firstRowShown = tableName(1);
                       click(closeTable());
                   }});
    missWith(5);

    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.boxes(), std::vector<std::wstring>{endMessage(5)});
    EXPECT_TRUE(nameModal);
    EXPECT_TRUE(tableModal);
    EXPECT_EQ(writesBeforeTable, 20u) << "saved before the table is shown";
    EXPECT_EQ(firstRowShown, L"Eva");
    EXPECT_FALSE(name_->visible());
    EXPECT_FALSE(table_->visible());

    const Table& table = program_->session().table();
    EXPECT_EQ(table.row(1).name, u"Eva");
    EXPECT_EQ(table.row(1).score, u"5");
    for (int k = 2; k <= kRows; ++k) {
        EXPECT_EQ(table.row(k).name, u"Někdo");
        EXPECT_EQ(table.row(k).score, u"0");
    }
    // Every row's two values, each once, coded.
    ASSERT_EQ(log_.writes.size(), 20u);
    EXPECT_EQ(std::set<Text>(log_.writes.begin(), log_.writes.end()).size(), 20u);
    for (int k = 1; k <= kRows; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(log_.values[nameValue(k)], encodeName(table.row(k).name));
        EXPECT_EQ(log_.values[scoreValue(k)], encodeScore(table.row(k).score));
    }
    EXPECT_NE(log_.values[u"n1"], u"Eva");

    // The game waits idle for a new one.
    const Game& game = program_->game();
    EXPECT_FALSE(game.runnerTimer().running());
    EXPECT_FALSE(game.countdownTimer().running());
    EXPECT_EQ(game.state().step, 1);
    EXPECT_EQ(game.state().runner, 0);
    EXPECT_EQ(game.state().strip, StripColour::White);
}

TEST_F(GameEndTest, AScoreNotBeatingTheTenthRowShowsOnlyTheMessage) {
    for (int k = 1; k <= kRows; ++k) {
        log_.values[nameValue(k)] = encodeName(u"Ota");
        log_.values[scoreValue(k)] = encodeScore(u"7");
    }
    bool nameShown = true, tableShown = true;
    // Runs once the message is answered; had a window come up, it runs in
    // that window's loop and closes it.
    Script script({[&] {
        nameShown = name_->visible();
        tableShown = table_->visible();
        if (nameShown) SendMessageW(name_->hwnd(), WM_CLOSE, 0, 0);
        if (tableShown) SendMessageW(table_->hwnd(), WM_CLOSE, 0, 0);
    }});
    missWith(7);
    ASSERT_TRUE(test::pumpUntil([&] { return script.finished(); }));

    EXPECT_EQ(script.boxes(), std::vector<std::wstring>{endMessage(7)});
    EXPECT_FALSE(nameShown);
    EXPECT_FALSE(tableShown);
    EXPECT_TRUE(log_.writes.empty());
    EXPECT_EQ(program_->session().table().row(10).name, u"Ota");
    EXPECT_EQ(program_->session().table().row(10).score, u"7");
}

TEST_F(GameEndTest, AFailedSaveIsReportedTheRowsStayChangedAndTheTableIsNotShown) {
    log_.failingWrite = u"n1";
    bool tableShown = true;
    Script script({[&] { type(name_->field(), L"Eva"); },
                   [&] { click(okButton()); },  // the save fails and its error is answered
                   [&] {
                       tableShown = table_->visible();
                       if (tableShown) click(closeTable());
                   }});
    missWith(5);
    ASSERT_TRUE(test::pumpUntil([&] { return script.finished(); }));

    ASSERT_EQ(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[0], endMessage(5));
    // No full stop: the text ends in a character below it.
    EXPECT_EQ(script.boxes()[1], L"Failed to set data for 'n1'");
    EXPECT_FALSE(tableShown);
    EXPECT_TRUE(log_.writes.empty());
    EXPECT_EQ(program_->session().table().row(1).name, u"Eva");
    EXPECT_EQ(program_->session().table().row(1).score, u"5");
    EXPECT_TRUE(IsWindow(program_->gameWindow().hwnd())) << "the program goes on";
}

TEST_F(GameEndTest, ACloseFromOutsideWhileTheNameIsAskedEndsTheProgramCleanly) {
    const HWND hwnd = program_->gameWindow().hwnd();
    SetWindowPos(hwnd, nullptr, 140, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool nameShown = false;
    Script script({[&] {
                       nameShown = name_->visible();
                       type(name_->field(), L"Eva");
                   },
                   [&] { SendMessageW(hwnd, WM_CLOSE, 0, 0); }});
    missWith(5);

    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(nameShown);
    EXPECT_EQ(script.boxes(), std::vector<std::wstring>{endMessage(5)}) << "no error box";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(program_->gameWindow().hwnd(), nullptr);
    EXPECT_FALSE(name_->visible());
    EXPECT_FALSE(table_->visible());
    EXPECT_EQ(settings_->readText(kPlaceSection, kLeftKey), u"140");
    EXPECT_EQ(settings_->readText(kPlaceSection, kTopKey), u"70");
    EXPECT_TRUE(log_.released);
    EXPECT_TRUE(log_.writes.empty()) << "nothing is saved into the released store";
    EXPECT_FALSE(program_->game().runnerTimer().running());
    EXPECT_FALSE(program_->game().countdownTimer().running());
}

}  // namespace
}  // namespace pendlik
