// End-to-end tests of the high-score table: the table window from the context menu, a game that
// enters the table through the name dialog, and the coded rows in the registry across restarts.
#include <map>

#include "fixture.h"

namespace e2e {
namespace {

class ScoresTest : public GameFixture {
protected:
    // Ends the running game with Esc and starts it again from a fresh folder.
    void restart() {
        press("Escape");
        ASSERT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
        game_.reset();
        ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    }
};

// The registry's values, by name.
std::map<std::string, RegValue> storedValues() {
    std::map<std::string, RegValue> out;
    for (auto& value : probe::regList(kScoresKey)) out[value.name] = value;
    return out;
}

TEST_F(ScoresTest, FirstStartWithoutStoredScoresShowsTenDefaultRows) {
    ASSERT_FALSE(probe::regKeyExists(kScoresKey));
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    EXPECT_EQ(tableFromMenu(), defaultRows());
}

// Two rows stored by an earlier run with names outside ASCII are shown, pushed down by a new best
// game, saved again unchanged with all the other rows, and shown again after a restart.
TEST_F(ScoresTest, ScoringGameAsksForTheNameSavesTheCodedTableAndARestartShowsIt) {
    const std::string czech = "Žluťoučký kůň", greek = "Αλφα";
    const std::string codedCzech = "xŽxlxuxťxoxuxčxkxýx xkxůxň", codedGreek = "xΑxλxφxα";
    probe::run({"reg-set", kScoresKey, "n1", "sz", codedCzech, ";",  //
                "reg-set", kScoresKey, "b1", "sz", "473",      ";",  //
                "reg-set", kScoresKey, "n2", "sz", codedGreek, ";",  //
                "reg-set", kScoresKey, "b2", "sz", "473"});
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto expected = defaultRows();
    expected[0] = {czech, "0"};
    expected[1] = {greek, "0"};
    EXPECT_EQ(tableFromMenu(), expected);

    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    auto table = enterName("Eva");
    ASSERT_TRUE(table) << "no table after the name";
    expected.insert(expected.begin(), {"Eva", "1"});
    expected.pop_back();
    EXPECT_EQ(tableRows(*table), expected);
    ASSERT_NO_FATAL_FAILURE(pressIn(*table, "Return"));
    ASSERT_TRUE(waitWindowHidden(window_class::kTable, 10s));

    // All twenty values, coded, the untouched rows included.
    auto values = storedValues();
    EXPECT_EQ(values.size(), 20u);
    for (int k = 0; k <= 9; ++k) {
        SCOPED_TRACE("row value " + std::to_string(k));
        const std::string n = "n" + std::to_string(k), b = "b" + std::to_string(k);
        ASSERT_TRUE(values.count(n) && values.count(b)) << "missing";
        EXPECT_EQ(values[n].type, "sz");
        EXPECT_EQ(values[b].type, "sz");
        const char* name = k == 1   ? "xExvxa"
                           : k == 2 ? codedCzech.c_str()
                           : k == 3 ? codedGreek.c_str()
                                    : "xNxěxkxdxo";
        EXPECT_EQ(values[n].data, name);
        EXPECT_EQ(values[b].data, k == 1 ? "474" : "473");
    }

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(tableFromMenu(), expected);
}

// The key removed while the game runs: the next qualifying game makes it again and saves there.
TEST_F(ScoresTest, AKeyDeletedWhileTheGameRunsIsMadeAgainByTheNextSave) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    ASSERT_TRUE(waitUntil([] { return probe::regKeyExists(kScoresKey); }, 5s))
        << "the game did not make its key at start";
    probe::regDeleteKey(kScoresKey);
    ASSERT_FALSE(probe::regKeyExists(kScoresKey));

    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    auto table = enterName("Eva");
    ASSERT_TRUE(table) << "no table after the name (the save failed?)";
    auto values = storedValues();
    EXPECT_EQ(values.size(), 20u);
    EXPECT_EQ(values["n1"].data, "xExvxa");
    EXPECT_EQ(values["b1"].data, "474");
    EXPECT_EQ(values["n0"].data, "xNxěxkxdxo");
    ASSERT_NO_FATAL_FAILURE(pressIn(*table, "Return"));
    ASSERT_TRUE(waitWindowHidden(window_class::kTable, 10s));
}

// A save's journal left in the registry: one marked complete with the whole table is copied in
// at the next start and goes, even with a subkey put under it from outside; one that holds only
// a row's name, or a score that is not a number, is dropped and the table stays as it was.
TEST_F(ScoresTest, AJournalIsCopiedInOnlyWhenWholeAndGoesEitherWay) {
    const std::string journal = kScoresKey + "\\journal";
    auto commands = [](const std::string& key, const std::vector<std::pair<std::string, int>>& rows,
                       std::vector<std::string>& out) {
        for (int k = 1; k <= 10; ++k) {
            const std::string name = k <= static_cast<int>(rows.size()) ? rows[k - 1].first : "";
            const int score = k <= static_cast<int>(rows.size()) ? rows[k - 1].second : 0;
            std::string coded = "x";
            if (!name.empty()) {
                coded.clear();
                for (char c : name) coded += std::string("x") + c;
            }
            if (name.empty()) coded = "xNxexkxdxo";  // what a fresh table holds: "Nekdo"
            const std::string digit = std::to_string(k % 10);
            out.insert(out.end(), {"reg-set", key, "n" + digit, "sz", coded, ";", "reg-set", key,
                                   "b" + digit, "sz", std::to_string(score + 473), ";"});
        }
    };
    struct Case {
        const char* what;
        std::vector<std::string> journalCommands;
        std::string firstName;  // row 1 after the start
    };
    std::vector<std::string> whole;
    commands(journal, {{"Eve", 50}, {"Fay", 40}}, whole);
    whole.insert(whole.end(), {"reg-set", journal, "complete", "sz", "1", ";", "reg-set",
                               journal + "\\stuck", "x", "sz", "put there from outside"});
    const std::vector<std::string> nameAlone = {"reg-set",        journal, "n1",      "sz",
                                                "xMxaxlxlxoxrxy", ";",     "reg-set", journal,
                                                "complete",       "sz",    "1"};
    std::vector<std::string> junkScore;
    commands(journal, {{"Eve", 50}}, junkScore);
    junkScore.insert(junkScore.end(), {"reg-set", journal, "b2", "sz", "lots", ";", "reg-set",
                                       journal, "complete", "sz", "1"});
    for (const Case& c : {Case{"a whole journal with a subkey", whole, "Eve"},
                          Case{"a row's name alone", nameAlone, "Ada"},
                          Case{"a score that is not a number", junkScore, "Ada"}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> setup = {"reg-delete-key", kScoresKey, ";"};
        commands(kScoresKey, {{"Ada", 30}, {"Bob", 20}}, setup);
        setup.insert(setup.end(), c.journalCommands.begin(), c.journalCommands.end());
        probe::run(setup);
        ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
        const auto rows = tableFromMenu();
        ASSERT_EQ(rows.size(), 10u);
        EXPECT_EQ(rows[0].name, c.firstName);
        EXPECT_EQ(rows[1].name, c.firstName == "Eve" ? "Fay" : "Bob");
        EXPECT_FALSE(probe::regKeyExists(journal)) << "the journal stayed";
        press("Escape");
        ASSERT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
        game_.reset();
        ASSERT_TRUE(waitWindowGone(window_class::kGame, 10s));
    }
}

}  // namespace
}  // namespace e2e
