// The high-score table, its insertion rule and its coded store.
#include "core/table.h"

#include <vector>

#include "core/error.h"

namespace pendlik {

namespace {

// Text that is not an integer ranks as 0, so a damaged score sinks instead of stopping a
// comparison.
std::int32_t scoreOf(const Row& row) {
    return parseInt(row.score).value_or(0);
}

// Adds with 32-bit wrap-around, so that coding and decoding are exact
// inverses for every score, even next to the ends of the range.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    // The sum is taken unsigned because signed overflow is undefined: 2147483647 + 473 becomes
    // -2147483176, and adding -473 wraps back.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A name's characters: a surrogate pair is one character.
std::vector<TextView> characters(TextView text) {
    std::vector<TextView> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the text; an
        // unpaired one counts as a character by itself.
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            n = 2;
        }
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

Text valueName(char16_t kind, int k) {
    // Row 10 takes the digit 0, since 10 % 10 is 0, which keeps each name two characters long.
    return Text{kind, static_cast<char16_t>(u'0' + k % 10)};
}

}  // namespace

Table::Table() {
    for (Row& r : rows_) r = {u"Někdo", u"0"};
}

bool Table::qualifies(std::int32_t score) const {
    return scoreOf(row(kRows)) < score;
}

// Row 10 is overwritten without a check, so call qualifies first. With 40 in row 8 and 20 in row
// 9, a 30 swaps past the 20, stops below the 40 and returns 9; an equal score also stops it, so
// the earlier game stays ahead.
int Table::insert(TextView name, std::int32_t score) {
    row(kRows) = {Text(name), formatInt(score)};
    int at = kRows;
    for (int k = kRows - 1; k >= 1 && scoreOf(row(k)) < score; --k) {
        std::swap(row(k), row(k + 1));
        at = k;
    }
    return at;
}

Text limitName(TextView name) {
    const auto chars = characters(name);
    Text out;
    for (std::size_t i = 0; i < chars.size() && i < std::size_t{kNameLength}; ++i) out += chars[i];
    return out;
}

Text nameValue(int k) {
    return valueName(u'n', k);
}
Text scoreValue(int k) {
    return valueName(u'b', k);
}

Text encodeName(TextView name) {
    if (name.empty()) return Text(1, kFiller);
    Text out;
    for (TextView c : characters(name)) {
        out += kFiller;
        out += c;
    }
    return out;
}

Text decodeName(TextView stored) {
    if (stored.empty()) return u"Někdo";
    if (stored.size() == 1 && stored[0] == kFiller) return Text();
    const auto chars = characters(stored);
    Text out;
    // Fillers sit at even positions and are skipped unchecked; "xExvxa" gives positions 1, 3 and
    // 5, "Eva".
    for (std::size_t i = 1; i < chars.size(); i += 2) out += chars[i];
    return out;
}

Text encodeScore(TextView score) {
    return formatInt(wrapAdd(parseInt(score).value_or(0), kScoreOffset));
}

Text decodeScore(TextView stored) {
    const auto v = parseInt(stored);
    return v ? formatInt(wrapAdd(*v, -kScoreOffset)) : Text(u"0");
}

std::optional<Text> loadTable(Table& table, ScoreStore& store) {
    std::optional<Text> failure;
    for (int k = 1; k <= kRows; ++k) {
        try {
            // Both values are read into a temporary first, so a throw from the second read cannot
            // leave a new name beside an old score.
            Row row{decodeName(store.read(nameValue(k))), decodeScore(store.read(scoreValue(k)))};
            table.row(k) = std::move(row);
        } catch (const Error& e) {
            if (!failure) failure = e.text();
        }
    }
    return failure;
}

void saveTable(const Table& table, ScoreStore& store) {
    std::vector<StoredValue> values;
    for (int k = 1; k <= kRows; ++k) {
        values.push_back({nameValue(k), encodeName(table.row(k).name)});
        values.push_back({scoreValue(k), encodeScore(table.row(k).score)});
    }
    store.write(values);
}

Error scoreWriteFailed(TextView name) {
    return Error(format(u"Failed to set data for '%s'", name));
}

Error scoreReadFailed(TextView name) {
    return Error(format(u"Failed to get data for '%s'", name));
}

}  // namespace pendlik
