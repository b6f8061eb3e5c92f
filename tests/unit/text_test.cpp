// Integer text: what reads as a number, and how numbers are written.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>

#include "core/error.h"

namespace pendlik {
namespace {

// Pins down the text helpers: which strings parse as 32-bit integers, how integers are written,
// and how text is converted, filled in, closed with a full stop and cut to a field's limit. Three
// groups of rows run through one ParseIntTest body, where an empty optional means the text must be
// refused. The remaining tests call the helpers directly, several of them looping over a local
// table of cases. Numbers written by formatInt are also fed to parseInt, which ties the two
// together.
struct ParseCase {
    const char16_t* text;
    std::optional<std::int32_t> want;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << toUtf8(c.text) << '"';
}

class ParseIntTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIntTest, ReadsOrRefuses) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseInt(c.text), c.want) << toUtf8(c.text);
}

constexpr auto kNo = std::nullopt;

// The limit is on the value, not on the number of digits: twenty digits with ten leading zeros
// still read as 2147483647, while 2147483648 is refused. -2147483648 is accepted although its
// digits without the sign would not fit.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseIntTest,
    ::testing::Values(ParseCase{u"0", 0}, ParseCase{u"12", 12}, ParseCase{u"+12", 12},
                      ParseCase{u"-12", -12}, ParseCase{u"-0", 0}, ParseCase{u"007", 7},
                      ParseCase{u"   42", 42}, ParseCase{u" -42", -42},
                      ParseCase{u"2147483647", 2147483647}, ParseCase{u"-2147483648", INT32_MIN},
                      ParseCase{u"00000000002147483647", 2147483647}, ParseCase{u"2147483648", kNo},
                      ParseCase{u"-2147483649", kNo}, ParseCase{u"99999999999999999999999", kNo}));

// Hexadecimal digits give the 32-bit pattern, so $80000000 is INT32_MIN and 0xFFFFFFFF is -1,
// where the same values in decimal would be refused. Up to eight significant digits fit; a ninth
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseIntTest,
    ::testing::Values(ParseCase{u"$10", 16}, ParseCase{u"x10", 16}, ParseCase{u"X10", 16},
                      ParseCase{u"0x10", 16}, ParseCase{u"0X10", 16}, ParseCase{u"$aBcD", 0xABCD},
                      ParseCase{u"  0x1f", 31}, ParseCase{u"$7FFFFFFF", 2147483647},
                      ParseCase{u"$80000000", INT32_MIN}, ParseCase{u"0xFFFFFFFF", -1},
                      ParseCase{u"$FFFFFFFE", -2},
                      // Leading zeros are not significant digits.
                      ParseCase{u"$00000000FFFFFFFF", -1}, ParseCase{u"0x000000001", 1},
                      ParseCase{u"$100000000", kNo}, ParseCase{u"0x123456789", kNo}));

// Blanks may lead but need digits after them, and a sign has to touch its number. The last row is
// a full-width digit one: only the ASCII digits count.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseIntTest,
    ::testing::Values(ParseCase{u"", kNo}, ParseCase{u"   ", kNo}, ParseCase{u"-", kNo},
                      ParseCase{u"+", kNo}, ParseCase{u"$", kNo}, ParseCase{u"x", kNo},
                      ParseCase{u"0x", kNo}, ParseCase{u"0X", kNo},
                      // Nothing may follow the digits, not even a blank.
                      ParseCase{u"12 ", kNo}, ParseCase{u"0x10 ", kNo}, ParseCase{u"12a", kNo},
                      ParseCase{u"1.5", kNo}, ParseCase{u"abc", kNo}, ParseCase{u"- 5", kNo},
                      ParseCase{u"--5", kNo}, ParseCase{u"+-5", kNo},
                      // Hexadecimal takes no sign, and its digits only after a prefix.
                      ParseCase{u"-$10", kNo}, ParseCase{u"-0x10", kNo}, ParseCase{u"$-10", kNo},
                      ParseCase{u"1F", kNo}, ParseCase{u"$1G", kNo}, ParseCase{u"0x0x1", kNo},
                      ParseCase{u"\uFF11", kNo}));

TEST(FormatInt, WritesPlainDecimal) {
    EXPECT_EQ(formatInt(0), u"0");
    EXPECT_EQ(formatInt(7), u"7");
    EXPECT_EQ(formatInt(-15), u"-15");
    EXPECT_EQ(formatInt(4200), u"4200");
    EXPECT_EQ(formatInt(INT32_MIN), u"-2147483648");
    // The writer takes 64-bit values, a wider range than parseInt reads back.
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807");
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
}

TEST(FormatInt, ReadsBackEveryThirtyTwoBitValue) {
    for (std::int64_t v : {std::int64_t{INT32_MIN}, std::int64_t{-1}, std::int64_t{0},
                           std::int64_t{1}, std::int64_t{INT32_MAX}}) {
        // An empty optional equals no value, so a refusal by parseInt fails here as well as a
        // wrong number.
        EXPECT_EQ(parseInt(formatInt(v)), v);
    }
}

TEST(Utf, CzechAndAstralTextRoundTrip) {
    const Text czech = u"Tvůj dosažený interval: Pokračovat, Nápověda";
    EXPECT_EQ(fromUtf8(toUtf8(czech)), czech);
    EXPECT_EQ(fromUtf8("Někdo"), u"Někdo");
    // This character is a surrogate pair in UTF-16 and four bytes in UTF-8. Converting each half
    // alone would give six bytes that are not valid UTF-8.
    EXPECT_EQ(toUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(fromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Format, ReplacesTheFirstPlaceholder) {
    EXPECT_EQ(format(u"Failed to set data for '%s'", u"n1"), u"Failed to set data for 'n1'");
    // One call fills one placeholder. The second stays in the text as it is.
    EXPECT_EQ(format(u"%s and %s", u"a"), u"a and %s");
    EXPECT_EQ(format(u"no placeholder", u"a"), u"no placeholder");
}

TEST(WithFullStop, AddsAFullStopAfterACharacterCodedAboveIt) {
    struct Case {
        const char16_t* text;
        const char16_t* shown;
    };
    // The last character decides, by its code against that of the full stop, 0x2E. A slash is 0x2F
    // and gets one, a hyphen is 0x2D and gets none, and digits, letters and the backslash lie
    // above. Empty text has no last character and stays empty.
    for (const Case& c :
         {Case{u"Unable to write to C:\\x\\Pendlik.dat", u"Unable to write to C:\\x\\Pendlik.dat."},
          Case{u"Error 42", u"Error 42."}, Case{u"Done.", u"Done."},
          Case{u"Invalid data type for 'n1'", u"Invalid data type for 'n1'"},
          Case{u"(see above)", u"(see above)"}, Case{u"Stop!", u"Stop!"}, Case{u"a-", u"a-"},
          Case{u"C:\\", u"C:\\."}, Case{u"a/", u"a/."}, Case{u"Chyba č", u"Chyba č."},
          Case{u"", u""}}) {
        EXPECT_EQ(withFullStop(c.text), Text(c.shown)) << toUtf8(c.text);
    }
}

// A field of 13 characters after a key or a paste: what is over the limit goes from the end of
// what came in, never half a surrogate pair.
TEST(FieldLimit, WhatIsOverGoesFromWhereItCameIn) {
    const Text smile = u"\U0001F600";
    struct Case {
        const char* what;
        Text text;
        // Marks the end of what came in, counted in 16-bit units, while the limit counts
        // characters. With twelve letters, a pair and an X, the cursor after the X is 15 although
        // only 14 characters precede it.
        std::size_t cursor;
        FieldText kept;
    };
    for (const Case& c : {
             Case{"within the limit", u"ABC", 1, {u"ABC", 1}},
             Case{"Z typed at the start of a full field",
                  u"ZABCDEFGHIJKLM",
                  1,
                  {u"ABCDEFGHIJKLM", 0}},
             Case{"Z typed at its end", u"ABCDEFGHIJKLMZ", 14, {u"ABCDEFGHIJKLM", 13}},
             Case{"a paste in the middle keeps what fits",
                  u"ABXYZCDEFGHIJKL",
                  5,
                  {u"ABXCDEFGHIJKL", 3}},
             Case{"a pair at the end of a paste goes whole",
                  u"ABCDEFGHIJKLX" + smile,
                  15,
                  {u"ABCDEFGHIJKLX", 13}},
             Case{"a pair that fits stays",
                  u"ABCDEFGHIJKL" + smile + u"X",
                  15,
                  {u"ABCDEFGHIJKL" + smile, 14}},
             Case{"pairs count as one", Text(13, u'a') + smile, 13, {Text(12, u'a') + smile, 12}},
             Case{"too much before the cursor: the end goes",
                  u"AB" + Text(14, u'c'),
                  1,
                  {u"B" + Text(12, u'c'), 0}},
         }) {
        // Characters go backwards from the cursor, which moves with them: the paste makes 15
        // characters, so Z and Y go and the cursor moves from 5 to 3. If the cursor reaches 0 with
        // text still over the limit, the rest goes from the end: of 16 characters with the cursor
        // at 1, A goes first and then two of the c's.
        EXPECT_EQ(keepWithinLimit(c.text, c.cursor, 13), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace pendlik
