// The ten best games, the rule that lets a score in, and their coded store.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/text.h"

namespace pendlik {

constexpr int kRows = 10;
// The longest name, in characters: a surrogate pair is one character.
constexpr int kNameLength = 13;

// A name cut to kNameLength characters, never inside a surrogate pair.
Text limitName(TextView name);

struct Row {
    Text name;
    Text score;  // decimal integer text
};

// Rows 1 to 10, best first; a fresh table holds "Někdo" with 0 points.
class Table {
public:
    Table();
    const Row& row(int k) const { return rows_.at(static_cast<std::size_t>(k - 1)); }
    Row& row(int k) { return rows_.at(static_cast<std::size_t>(k - 1)); }

    // A score enters only when it beats the tenth row.
    bool qualifies(std::int32_t score) const;
    // Puts (name, score) in row 10 and lets it rise past every strictly lower
    // score. Returns the row it ends in.
    int insert(TextView name, std::int32_t score);

private:
    std::array<Row, kRows> rows_;
};

// A stored value: its name and its text.
struct StoredValue {
    Text name;
    Text value;
};

// A row a save was cut off from: the name as it would be stored, its score.
struct PendingRow {
    Text name;
    std::int32_t score = 0;
};

// Where the table is kept: text values by name. read gives the empty text for
// an absent value; both throw Error when the store fails.
class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    virtual Text read(TextView name) = 0;
    // Writes the values as one change: when it throws, none of them is in the
    // store, and a process killed meanwhile leaves the store whole, old or new.
    virtual void write(const std::vector<StoredValue>& values) = 0;
    // Runs work with the store to this program alone: every other running copy
    // waits for it to end, so that a read, a merge and a write inside it see
    // no save of theirs in between. Exceptions from work pass through.
    virtual void exclusive(const std::function<void()>& work) { work(); }

    // A row about to be saved. A store whose turn can be cut off before its
    // write lands (a browser tab closed while it waits for its turn) keeps the
    // row at once where a later start finds it; the end of that turn, written
    // or refused, lets it go. Called outside exclusive().
    virtual void saving(TextView name, std::int32_t score) {
        (void)name;
        (void)score;
    }
    // Rows whose save was cut off, for a start to save; called inside
    // exclusive(). A store lets them go once a write of the table has landed.
    virtual std::vector<PendingRow> unsaved() { return {}; }
};

// What a store throws when the value `name` cannot be written.
Error scoreWriteFailed(TextView name);
// What a store throws when the value `name` is there but cannot be read.
Error scoreReadFailed(TextView name);

// Value names of row k: "n1" … "n9", "n0" and "b1" … "b9", "b0".
Text nameValue(int k);
Text scoreValue(int k);

// The stored forms, which every copy of the game reads and writes alike: a
// name has the filler letter before each of its characters ("Eva" is stored as
// "xExvxa", the empty name as "x" alone), and a score is stored as its value
// plus the offset (0 as "473"). They keep the table from being read or
// changed at a glance, and tell an empty name from a missing one.
constexpr char16_t kFiller = u'x';
constexpr std::int32_t kScoreOffset = 473;

Text encodeName(TextView name);
Text decodeName(TextView stored);
Text encodeScore(TextView score);
Text decodeScore(TextView stored);

// Reads every row from the store. A row with a value that cannot be read
// keeps what it had, so one bad value costs one row; the first failure's text
// is returned.
std::optional<Text> loadTable(Table& table, ScoreStore& store);
// Writes every row, all twenty values as one change.
void saveTable(const Table& table, ScoreStore& store);

}  // namespace pendlik
