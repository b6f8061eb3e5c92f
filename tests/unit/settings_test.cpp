// The settings store's reading, its integer entries, the names of its
// entries and the cell-size field.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// Checks how a settings store turns stored text into integers and back, and how the cell-size
// field reads what is typed into it. Each store test builds its own FakeSettingsStore, fills the
// entries map by section and key or goes through writeInt, and compares what readText and readInt
// give. The Entries rows share one ReadInt body whose fallback is kDefaultScale, so a wanted 10
// there marks absent or refused text. The field functions work on text alone and need no store.
struct ReadCase {
    const char16_t* stored;  // nullptr: no such entry
    std::int32_t want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. The null pointer is caught before any conversion to UTF-8.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << (c.stored == nullptr ? std::string("absent") : '"' + toUtf8(c.stored) + '"');
}

class ReadInt : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadInt, ReadsANumberOrFallsBack) {
    const ReadCase& c = GetParam();
    FakeSettingsStore store;
    // A null pointer leaves the map without the entry, while an empty string makes an entry with
    // no text. Both have to end in the fallback.
    if (c.stored != nullptr) store.entries[{kScaleSection, kScaleKey}] = c.stored;
    // A lookup that ignored the section could return 77, which no case wants.
    store.entries[{kPlaceSection, kScaleKey}] = u"77";  // same key, other section
    EXPECT_EQ(store.readInt(kScaleSection, kScaleKey, kDefaultScale), c.want);
}

INSTANTIATE_TEST_SUITE_P(Entries, ReadInt,
                         ::testing::Values(ReadCase{nullptr, 10}, ReadCase{u"", 10},
                                           ReadCase{u"12", 12}, ReadCase{u"0x10", 16},
                                           ReadCase{u"0X1f", 31}, ReadCase{u"$10", 16},
                                           ReadCase{u"-3", -3}, ReadCase{u" 7", 7},
                                           ReadCase{u"100", 100}, ReadCase{u"0", 0},
                                           ReadCase{u"abc", 10}, ReadCase{u"0x", 10},
                                           ReadCase{u"12 ", 10}, ReadCase{u"3000000000", 10}));

// Whatever a store holds, only an entry's first 2047 characters are read: a
// number that starts past them is not there.
TEST(ReadText, ReadsAtMostTheFirst2047Characters) {
    struct Case {
        std::size_t spaces;  // before a "7"
        std::int32_t value;
    };
    // After 2046 spaces the 7 is character 2047 and is still read. After 2047 it is cut off, only
    // blanks remain, and the fallback 10 comes back.
    for (const Case& c : {Case{0, 7}, Case{2046, 7}, Case{2047, 10}, Case{100000, 10}}) {
        FakeSettingsStore store;
        const Text stored = Text(c.spaces, u' ') + u"7";
        store.entries[{kScaleSection, kScaleKey}] = stored;
        EXPECT_EQ(store.readText(kScaleSection, kScaleKey), stored.substr(0, 2047))
            << c.spaces << " spaces";
        EXPECT_EQ(store.readInt(kScaleSection, kScaleKey, kDefaultScale), c.value)
            << c.spaces << " spaces";
    }
    FakeSettingsStore empty;
    EXPECT_EQ(empty.readText(kScaleSection, kScaleKey), u"");
}

TEST(WriteInt, WritesDecimalText) {
    FakeSettingsStore store;
    store.writeInt(kPlaceSection, kLeftKey, -40);
    store.writeInt(kPlaceSection, kTopKey, 300);
    store.writeInt(kScaleSection, kScaleKey, INT32_MIN);
    EXPECT_EQ((store.entries[{kPlaceSection, kLeftKey}]), u"-40");
    EXPECT_EQ((store.entries[{kPlaceSection, kTopKey}]), u"300");
    EXPECT_EQ((store.entries[{kScaleSection, kScaleKey}]), u"-2147483648");
    EXPECT_EQ(store.readInt(kScaleSection, kScaleKey, 10), INT32_MIN);
    EXPECT_EQ(store.readInt(kPlaceSection, kLeftKey, 0), -40);
}

TEST(Settings, NamesOfTheFileAndItsEntries) {
    EXPECT_EQ(Text(kSettingsFile), u"Pendlik.dat");
    EXPECT_EQ(Text(kScaleSection), u"nastav");
    EXPECT_EQ(Text(kScaleKey), u"lupa");
    EXPECT_EQ(Text(kPlaceSection), u"anastav");
    EXPECT_EQ(Text(kLeftKey), u"left");
    EXPECT_EQ(Text(kTopKey), u"top");
}

TEST(ScaleField, ReadsStepsAndFiltersByTheValueShown) {
    struct Case {
        const char16_t* text;
        std::int32_t value, up, down;
    };
    // Steps start from the limited value, not from the typed one: "50" counts as 48, so down gives
    // 47 and up stays at 48. Text that is no number counts as 0, where down stays.
    for (const Case& c : {Case{u"10", 10, 11, 9}, Case{u"50", 48, 48, 47}, Case{u"abc", 0, 1, 0},
                          Case{u"", 0, 1, 0}, Case{u"0", 0, 1, 0}, Case{u"48", 48, 48, 47},
                          Case{u"-5", 0, 1, 0}, Case{u"0x10", 16, 17, 15}}) {
        EXPECT_EQ(scaleFieldValue(c.text), c.value) << toUtf8(c.text);
        EXPECT_EQ(stepScaleField(c.text, +1), c.up) << toUtf8(c.text);
        EXPECT_EQ(stepScaleField(c.text, -1), c.down) << toUtf8(c.text);
    }
    // Backspace has to pass or the field could not be edited. The separator comes from the caller:
    // with a comma given, the full stop is refused.
    for (char16_t c : {u'0', u'9', u'+', u'-', u',', u'\b'})
        EXPECT_TRUE(scaleFieldAccepts(c, u','));
    for (char16_t c : {u'a', u'.', u' ', u'x'}) EXPECT_FALSE(scaleFieldAccepts(c, u','));
}

}  // namespace
}  // namespace pendlik::testing
