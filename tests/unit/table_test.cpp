// The high-score table: who gets in and where, the coded form of names and
// scores, and reading and writing the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// A table with the given scores, rows named "r1" … "r10".
Table tableOf(const std::vector<std::int32_t>& scores) {
    Table t;
    for (int k = 1; k <= kRows; ++k) {
        // Rows count from 1 and the vector from 0. A list shorter than kRows makes at() throw
        // instead of reading past the end.
        t.row(k) = {u"r" + formatInt(k), formatInt(scores.at(static_cast<std::size_t>(k - 1)))};
    }
    return t;
}

// Copies the name column from the first row down, so that one expectation can compare the whole
// table and its order.
std::vector<Text> names(const Table& t) {
    std::vector<Text> out;
    for (int k = 1; k <= kRows; ++k) out.push_back(t.row(k).name);
    return out;
}

std::vector<Text> scores(const Table& t) {
    std::vector<Text> out;
    for (int k = 1; k <= kRows; ++k) out.push_back(t.row(k).score);
    return out;
}

// Falling scores ten apart leave room for a new score to tie with a row, as 70 does, or to fall
// between two, as 65 does.
const std::vector<std::int32_t> kScores = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};

TEST(Table, FreshTableHoldsNobodyWithNoPoints) {
    const Table t;
    EXPECT_EQ(names(t), std::vector<Text>(kRows, u"Někdo"));
    EXPECT_EQ(scores(t), std::vector<Text>(kRows, u"0"));
    // Every row of a fresh table holds 0, and a score has to be above the tenth row's: 0 is
    // refused and 1 gets in.
    EXPECT_FALSE(t.qualifies(0));
    EXPECT_TRUE(t.qualifies(1));
    EXPECT_FALSE(t.qualifies(-5));
}

TEST(Table, OnlyAScoreAboveTheTenthRowQualifies) {
    const Table t = tableOf(kScores);
    EXPECT_FALSE(t.qualifies(9));
    // A tie with the tenth row is not enough, which agrees with insert placing a new score below
    // its equals.
    EXPECT_FALSE(t.qualifies(10));
    EXPECT_TRUE(t.qualifies(11));
    EXPECT_TRUE(t.qualifies(360));
}

struct InsertCase {
    std::int32_t score;
    int row;
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.score << " points";
}

class Insert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(Insert, LandsBelowEveryEqualScoreAndPushesTheRestDown) {
    const InsertCase& c = GetParam();
    Table t = tableOf(kScores);
    // The returned row counts from 1. Every score in the cases is above 10, so each of them has a
    // place in the table.
    EXPECT_EQ(t.insert(u"Eva", c.score), c.row);
    // Expected: the old rows in order with the new one at its place; the
    // old tenth row is gone.
    std::vector<Text> wantNames;
    std::vector<Text> wantScores;
    // The loop stops one short of kRows because the old tenth row drops out. The new row goes in
    // ahead of the old row k: for 95 at row 2 the list becomes r1, Eva, r2 and so on to r9.
    for (int k = 1; k < kRows; ++k) {
        if (k == c.row) {
            wantNames.push_back(u"Eva");
            wantScores.push_back(formatInt(c.score));
        }
        wantNames.push_back(u"r" + formatInt(k));
        wantScores.push_back(formatInt(kScores[static_cast<std::size_t>(k - 1)]));
    }
    // The loop never reaches k == kRows, so a new tenth row is appended here: for 11 the list is
    // r1 to r9, then Eva.
    if (c.row == kRows) {
        wantNames.push_back(u"Eva");
        wantScores.push_back(formatInt(c.score));
    }
    wantNames.resize(kRows);
    wantScores.resize(kRows);
    EXPECT_EQ(names(t), wantNames);
    EXPECT_EQ(scores(t), wantScores);
}

INSTANTIATE_TEST_SUITE_P(Scores, Insert,
                         ::testing::Values(InsertCase{360, 1}, InsertCase{101, 1},
                                           InsertCase{100, 2},  // ties go below
                                           InsertCase{95, 2}, InsertCase{70, 5}, InsertCase{65, 5},
                                           InsertCase{20, 10}, InsertCase{11, 10}));

TEST(Table, InsertKeepsAnEmptyName) {
    Table t;
    // 3 beats the zeros of a fresh table and takes the first row. The empty name must stay empty
    // and not turn into the default name, which moves down to row 2.
    EXPECT_EQ(t.insert(u"", 3), 1);
    EXPECT_EQ(t.row(1).name, u"");
    EXPECT_EQ(t.row(1).score, u"3");
    EXPECT_EQ(t.row(2).name, u"Někdo");
}

TEST(Table, ValueNames) {
    std::vector<Text> n, b;
    for (int k = 1; k <= kRows; ++k) {
        n.push_back(nameValue(k));
        b.push_back(scoreValue(k));
    }
    // The tenth row uses the digit 0, so each value name is one letter and one digit.
    EXPECT_EQ(n, (std::vector<Text>{u"n1", u"n2", u"n3", u"n4", u"n5", u"n6", u"n7", u"n8", u"n9",
                                    u"n0"}));
    EXPECT_EQ(b, (std::vector<Text>{u"b1", u"b2", u"b3", u"b4", u"b5", u"b6", u"b7", u"b8", u"b9",
                                    u"b0"}));
}

// Interleaves the filler before every character given.
Text filled(std::initializer_list<TextView> chars) {
    Text out;
    for (TextView c : chars) {
        // The elements are views and not single char16_t values, so a surrogate pair can be passed
        // as one element and gets one filler.
        out += kFiller;
        out += c;
    }
    return out;
}

TEST(NameCode, PutsTheFillerBeforeEveryCharacter) {
    EXPECT_EQ(encodeName(u"Eva"), filled({u"E", u"v", u"a"}));
    EXPECT_EQ(encodeName(u"Eva").size(), 6u);
    // An empty name is coded as a lone filler, since empty text already decodes to the default
    // name. Without this a player who left the name blank would come back as "Někdo".
    EXPECT_EQ(encodeName(u""), Text(1, kFiller));
    // The filler is coded like any other character when it occurs in a name. Decoding goes by
    // position, so the two are not confused.
    EXPECT_EQ(encodeName(Text(1, kFiller)), Text(2, kFiller));
    EXPECT_EQ(encodeName(u"Čě"), filled({u"Č", u"ě"}));
    // A character beyond the 16-bit range is one character.
    EXPECT_EQ(encodeName(u"a\U0001F600"), filled({u"a", u"\U0001F600"}));
}

TEST(NameCode, ReadsEveryCharacterAtAnEvenPosition) {
    EXPECT_EQ(decodeName(filled({u"E", u"v", u"a"})), u"Eva");
    EXPECT_EQ(decodeName(u""), u"Někdo");
    EXPECT_EQ(decodeName(Text(1, kFiller)), u"");
    EXPECT_EQ(decodeName(u"Q"), u"");          // one character, not the filler
    // Positions count from 1: E, v and a stand at 2, 4 and 6.
    EXPECT_EQ(decodeName(u"QEQvQa"), u"Eva");  // odd positions are not looked at
    EXPECT_EQ(decodeName(u"QEQvQ"), u"Ev");    // a last odd character is dropped
    EXPECT_EQ(decodeName(Text(2, kFiller)), Text(1, kFiller));
    // Positions count whole characters, so the pair is position 1 and "a" is position 2. Counted
    // in 16-bit units, the pair would fill positions 1 and 2 and its second half would be taken
    // for the name.
    EXPECT_EQ(decodeName(u"\U0001F600a\U0001F600b"), u"ab");
    EXPECT_EQ(decodeName(u"q\U0001F600q"), u"\U0001F600");
}

TEST(NameCode, RoundTrips) {
    for (const Text& name : {Text(u"Eva"), Text(u""), Text(u"Jiří Čermák 1"), Text(u"Někdo"),
                             Text(1, kFiller), Text(u" "), Text(u"\U0001F600\U0001F601x")}) {
        EXPECT_EQ(decodeName(encodeName(name)), name) << toUtf8(name);
    }
}

TEST(ScoreCode, AddsTheOffset) {
    EXPECT_EQ(encodeScore(u"15"), formatInt(15 + kScoreOffset));
    EXPECT_EQ(encodeScore(u"0"), formatInt(kScoreOffset));
    EXPECT_EQ(encodeScore(u"-5"), formatInt(kScoreOffset - 5));
    // Scores are read with the hexadecimal prefix too, so "$10" counts as 16 before the offset is
    // added.
    EXPECT_EQ(encodeScore(u"$10"), formatInt(16 + kScoreOffset));
    // Anything that is not a number is coded as 0.
    EXPECT_EQ(encodeScore(u""), formatInt(kScoreOffset));
    EXPECT_EQ(encodeScore(u"abc"), formatInt(kScoreOffset));
    EXPECT_EQ(encodeScore(u"15 "), formatInt(kScoreOffset));
    // One above INT32_MAX is outside the range and therefore counts as no number, not as a wrapped
    // value.
    EXPECT_EQ(encodeScore(u"2147483648"), formatInt(kScoreOffset));
}

TEST(ScoreCode, TakesTheOffsetOff) {
    EXPECT_EQ(decodeScore(formatInt(15 + kScoreOffset)), u"15");
    EXPECT_EQ(decodeScore(formatInt(kScoreOffset)), u"0");
    // The result is not held at zero: a stored "0" gives the offset with a minus sign.
    EXPECT_EQ(decodeScore(u"0"), formatInt(-kScoreOffset));
    // Anything that is not a number reads as "0", an absent value included.
    EXPECT_EQ(decodeScore(u""), u"0");
    EXPECT_EQ(decodeScore(u"abc"), u"0");
    EXPECT_EQ(decodeScore(u"12x"), u"0");
}

TEST(ScoreCode, RoundTripsEveryScore) {
    // INT32_MAX - kScoreOffset is the last score whose plain sum fits in 32 bits, and the next one
    // is the first that does not. The coded text must still parse and decode to the same score
    // there, so coding may neither refuse nor clip at the edge.
    for (std::int32_t v : {INT32_MIN, INT32_MIN + 1, -kScoreOffset, -1, 0, 1, 360,
                           INT32_MAX - kScoreOffset, INT32_MAX - kScoreOffset + 1, INT32_MAX}) {
        const Text coded = encodeScore(formatInt(v));
        EXPECT_TRUE(parseInt(coded).has_value()) << v;
        EXPECT_EQ(decodeScore(coded), formatInt(v)) << v;
    }
}

// The other tests use both constants by name and would pass with other values. This one fixes only
// their form.
TEST(Coding, TheFillerIsOneLetterAndTheOffsetHasThreeDigits) {
    EXPECT_TRUE((kFiller >= u'a' && kFiller <= u'z') || (kFiller >= u'A' && kFiller <= u'Z'));
    EXPECT_GE(kScoreOffset, 100);
    EXPECT_LE(kScoreOffset, 999);
}

// Each changed row covers one case: a known name and score, an empty name, a score that is no
// number, and accented letters in the tenth row. Row 3 with 15 stands above row 4 with 70, so a
// save or load that sorted the rows would be noticed.
Table sampleTable() {
    Table t = tableOf(kScores);
    t.row(3).name = u"Eva";
    t.row(3).score = u"15";
    t.row(5).name = u"";
    t.row(7).score = u"abc";  // not a number: saved as the code of 0
    t.row(10).name = u"Žofie";
    return t;
}

TEST(Store, SaveWritesAllTwentyValuesCoded) {
    FakeScoreStore store;
    saveTable(sampleTable(), store);
    std::vector<Text> order;
    for (int k = 1; k <= kRows; ++k) {
        order.push_back(nameValue(k));
        order.push_back(scoreValue(k));
    }
    // The order of writes is checked as well as the content: the name and then the score of each
    // row, from the first row to the tenth.
    EXPECT_EQ(store.writes, order);
    EXPECT_EQ(store.values.size(), 20u);
    EXPECT_EQ(store.values[u"n3"], filled({u"E", u"v", u"a"}));
    EXPECT_EQ(store.values[u"b3"], formatInt(15 + kScoreOffset));
    EXPECT_EQ(store.values[u"n5"], Text(1, kFiller));
    EXPECT_EQ(store.values[u"b7"], formatInt(kScoreOffset));
    EXPECT_EQ(store.values[u"n0"], encodeName(u"Žofie"));
    EXPECT_EQ(store.values[u"b0"], formatInt(10 + kScoreOffset));
    EXPECT_EQ(store.values[u"n1"], encodeName(u"r1"));
}

TEST(Store, LoadReadsBackWhatWasSaved) {
    FakeScoreStore store;
    saveTable(sampleTable(), store);
    Table t;
    loadTable(t, store);
    Table want = sampleTable();
    // "abc" was saved as the code of 0, so this score is the one thing that does not come back as
    // it was.
    want.row(7).score = u"0";
    EXPECT_EQ(names(t), names(want));
    EXPECT_EQ(scores(t), scores(want));
}

TEST(Store, LoadFromAnEmptyStoreGivesTheFreshTable) {
    FakeScoreStore store;
    // Starting from a filled table shows that absent values overwrite the rows with the defaults
    // and do not leave the old content.
    Table t = tableOf(kScores);
    loadTable(t, store);
    EXPECT_EQ(names(t), std::vector<Text>(kRows, u"Někdo"));
    EXPECT_EQ(scores(t), std::vector<Text>(kRows, u"0"));
    EXPECT_EQ(store.reads.size(), 20u);
}

TEST(Store, AnUnreadableValueCostsItsRowAlone) {
    FakeScoreStore store;
    const Table saved = sampleTable();
    saveTable(saved, store);
    // b4 is the second value of its row. A load that stored the name before reading the score
    // would already have replaced "Před", so the row may change only once both values are read.
    store.failAt = u"b4";
    Table t;
    t.row(4) = {u"Před", u"9"};
    // The failure comes back as a text and not as an exception, which lets the load go on to the
    // rows that follow.
    EXPECT_EQ(loadTable(t, store), Text(u"Invalid data type for 'b4'"));
    EXPECT_EQ(store.reads.size(), 20u) << "every row is read";
    EXPECT_EQ(t.row(4).name, u"Před") << "the row keeps what it had, name and score";
    EXPECT_EQ(t.row(4).score, u"9");
    EXPECT_EQ(t.row(3).name, u"Eva") << "rows before it are read";
    EXPECT_EQ(t.row(3).score, u"15");
    EXPECT_EQ(t.row(10).name, u"Žofie") << "and so are rows after it";
    EXPECT_EQ(t.row(10).score, saved.row(10).score);
}

TEST(Store, ALoadWithoutFailuresReportsNone) {
    FakeScoreStore store;
    saveTable(sampleTable(), store);
    Table t;
    EXPECT_EQ(loadTable(t, store), std::nullopt);
}

TEST(Store, ASaveIsOneWriteAndARefusedOneChangesNothing) {
    FakeScoreStore store;
    saveTable(sampleTable(), store);
    EXPECT_EQ(store.log, std::vector<std::string>{"write"}) << "twenty values, one change";

    // The store refuses a value in the middle: rows before it are not written
    // either, so that no row of the old table is lost to half a save.
    const auto before = store.values;
    Table next = sampleTable();
    // 1000 beats every score, so all rows move down and each differs from the saved one. Even a
    // single row written too early would show.
    next.insert(u"Nový", 1000);
    // The refusal comes at the first value, in the middle, and at the last of the twenty, when
    // nineteen have already been accepted.
    for (const char16_t* at : {u"n1", u"n3", u"b0"}) {
        store.failAt = Text(at);
        try {
            saveTable(next, store);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), u"Failed to set data for '" + Text(at) + u"'");
        }
        EXPECT_EQ(store.values, before);
    }
}

}  // namespace
}  // namespace pendlik::testing
