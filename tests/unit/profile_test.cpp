// The profile files' grammar: which line holds an entry, what it reads as,
// and where a write puts its entries.
#include "core/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace pendlik::profile {
namespace {

// Blanks and case as a platform might have them: beyond ASCII, the no-break
// space is a blank, and the Kelvin sign, the long s, Czech capitals and a
// Deseret capital (beyond the 16-bit range) fold to small letters.
bool testBlank(char16_t c) {
    // Space and tab are not listed here, yet the cases below expect them trimmed: the grammar
    // knows the ASCII blanks itself and asks this only about others.
    return c == 0xA0;
}
// Takes a whole code point, not a 16-bit unit: the Deseret capital U+10400 is a surrogate pair in
// UTF-16 and could not be folded one half at a time.
char32_t testFold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    if (c == 0x212A) return U'k';
    if (c == 0x17F) return U's';
    if (c == 0xCD) return 0xED;                                // Í
    // These small letters directly follow their capitals, 0x10C to 0x10D for instance, while Í
    // above lies 0x20 from its small letter.
    if (c == 0x10C || c == 0x158 || c == 0x160) return c + 1;  // Č, Ř, Š
    // Forty capitals, each 0x28 below its small letter: 0x10400 folds to 0x10428, the key that the
    // case beyond 16 bits looks up.
    if (c >= 0x10400 && c < 0x10428) return c + 0x28;
    return c;
}
constexpr Syntax kTest{testBlank, testFold};

// The entry's value, or nullopt when the section or the key is not there.
std::optional<Text> read(const Text& file, const Text& section, const Text& key) {
    const Place p = find(file, kTest, section, {key});
    // A missing section and a missing key both show as a negative line number. This has to come
    // before keyLines is used, as a key that was not found has no line to take a value from.
    if (p.keys[0] < 0) return std::nullopt;
    return valueOf(p.keyLines[0].in(file), kTest);
}

TEST(ProfileRead, FindsTheEntryAsTheProfileFunctionsDo) {
    struct Case {
        const char* what;
        const char16_t* file;
        const char16_t* section;
        const char16_t* key;
        std::optional<Text> value;
    };
    // Absent must stay distinct from empty: a line "k" with no equals sign reads as an empty text,
    // not as none.
    const std::optional<Text> none;
    // The names asked for are folded as well as those in the file: "SEKCE" has to match a header
    // written with the long s, and "šÍŘka" a key in capitals.
    for (const Case& c : {
             Case{"plain", u"[nastav]\nlupa=12\n", u"nastav", u"lupa", u"12"},
             Case{"names in any case, blanks round them", u"[NASTAV]\n  Lupa =  7  \n", u"nastav",
                  u"lupa", u"7"},
             Case{"quotes round the value", u"[s]\nk=\"9\"", u"s", u"k", u"9"},
             Case{"single quotes", u"[s]\nk= 'a b' ", u"s", u"k", u"a b"},
             Case{"quotes that do not pair stay", u"[s]\nk=\"a'", u"s", u"k", u"\"a'"},
             Case{"an equals sign in the value", u"[s]\nk=a=b", u"s", u"k", u"a=b"},
             Case{"no equals sign: the key, empty", u"[s]\nk\n", u"s", u"k", u""},
             Case{"only the first section of the name", u"[s]\nx=1\n[S]\nk=30\n", u"s", u"k", none},
             Case{"the first key of the name", u"[s]\nk=5\nK=6\n", u"s", u"k", u"5"},
             Case{"a key in another section", u"[t]\nk=5\n[s]\n", u"s", u"k", none},
             Case{"a key before any section", u"k=5\n[s]\n", u"s", u"k", none},
             Case{"blank lines do not end a section", u"[s]\n\n \t\nk=1", u"s", u"k", u"1"},
             Case{"a bracket without its end is no header", u"[s]\n[broken\nk=1", u"s", u"k", u"1"},
             Case{"an empty header ends the section", u"[s]\n[]\nk=1", u"s", u"k", none},
             Case{"the last bracket ends the name", u"[a]b] \nk=1", u"a]b", u"k", u"1"},
             Case{"blanks inside the brackets are the name's", u"[ s ]\nk=1", u"s", u"k", none},
             Case{"CR and CR LF end lines", u"[s]\rx=0\r\nk=1\r\n", u"s", u"k", u"1"},
             Case{"blanks beyond ASCII", u"\u00A0[s]\n\u00A0k\u00A0=\u00A0 8\u00A0", u"s", u"k",
                  u"8"},
             Case{"the Kelvin sign and the long s", u"[\u017Fekce]\n\u212Aey=1", u"SEKCE", u"key",
                  u"1"},
             Case{"Czech capitals", u"[NASTAVENÍ]\nŠÍŘKA=2", u"nastavení", u"šÍŘka", u"2"},
             Case{"a character beyond 16 bits", u"[s]\n\U00010400=3", u"s", u"\U00010428", u"3"},
             Case{"a longer name is another", u"[s]\nkeys=1", u"s", u"key", none},
             Case{"an empty file", u"", u"s", u"k", none},
         }) {
        EXPECT_EQ(read(c.file, c.section, c.key), c.value) << c.what;
    }
}

// The lines after a write, each ending in a line feed, as a front end puts them together
// (the files here end their lines in line feeds).
Text written(const Text& file, const Text& section, const Entries& entries) {
    std::vector<Text> lines;
    for (std::size_t at = 0; at < file.size();) {
        // With no further line feed, find gives npos and min turns it into the file's size, so an
        // unfinished last line is kept. A final line feed adds no empty line: after "a\n" the next
        // start is 2, the size, and the loop ends.
        const std::size_t end = std::min(file.find(u'\n', at), file.size());
        lines.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    const Put p = put(file, kTest, section, entries);
    Text out;
    // Walked once alongside the lines, so the replacements must come in ascending line order; one
    // out of order would never be reached and its line would stay as it was.
    auto replaced = p.replaced.begin();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (replaced != p.replaced.end() && replaced->first == i) {
            out += (replaced++)->second;
        } else {
            out += lines[i];
        }
        out += u"\n";
        if (std::ptrdiff_t(i) == p.after) {
            for (const Text& line : p.added) out += line + u"\n";
        }
    }
    // A negative position means there is no line to follow. An empty file never enters the loop
    // above, so without this its new header and entries would be lost.
    if (p.after < 0) {
        for (const Text& line : p.added) out += line + u"\n";
    }
    return out;
}

TEST(ProfilePut, PutsEntriesWhereTheProfileFunctionsDo) {
    struct Case {
        const char* what;
        const char16_t* file;
        Entries entries;
        const char16_t* result;
    };
    // A replaced line keeps the key's spelling but not its blanks: " LEFT = 1" becomes "LEFT=-40".
    // In a section without entries the new line goes right under the header, ahead of the blank
    // line.
    for (const Case& c : {
             Case{"a new file", u"", {{u"k", u"1"}}, u"[s]\nk=1\n"},
             Case{"a new section at the end",
                  u"; mine\n[t]\nk=v",
                  {{u"k", u"1"}, {u"j", u"2"}},
                  u"; mine\n[t]\nk=v\n[s]\nk=1\nj=2\n"},
             Case{"replaced, spelled as it was; added after the last entry",
                  u"; mine\n[S]\n LEFT = 1\n\n[t]\nk=v\n",
                  {{u"left", u"-40"}, {u"top", u"5"}},
                  u"; mine\n[S]\nLEFT=-40\ntop=5\n\n[t]\nk=v\n"},
             Case{"a key given twice: once, its last value, its first spelling",
                  u"",
                  {{u"a", u"1"}, {u"A", u"2"}},
                  u"[s]\na=2\n"},
             Case{"only in the first section of the name",
                  u"[s]\nx=1\n[t]\n[s]\nk=0\n",
                  {{u"k", u"1"}},
                  u"[s]\nx=1\nk=1\n[t]\n[s]\nk=0\n"},
             Case{"a section of no entries", u"[s]\n\n[t]\n", {{u"k", u"1"}}, u"[s]\nk=1\n\n[t]\n"},
             Case{"replaced and added at once, other lines as they were",
                  u"[s]\nb=1\n; note\nc=2\n",
                  {{u"a", u"9"}, {u"B", u"8"}},
                  u"[s]\nb=8\n; note\nc=2\na=9\n"},
             Case{"the first line of a key, not a later one",
                  u"[s]\nk=1\nk=2\n",
                  {{u"k", u"3"}},
                  u"[s]\nk=3\nk=2\n"},
         }) {
        EXPECT_EQ(toUtf8(written(c.file, u"s", c.entries)), toUtf8(c.result)) << c.what;
    }
}

TEST(ProfileLines, EveryKindOfLineEndEndsALine) {
    // CR LF counts as one end, but a CR before it ends a line of its own, so "\r\r\n" is two
    // lines. The last text holds a, b, c, an empty line and d, which counts without an end.
    for (const auto& [text, count] :
         std::vector<std::pair<Text, std::size_t>>{{u"", 0},
                                                   {u"a", 1},
                                                   {u"a\n", 1},
                                                   {u"\n\n", 2},
                                                   {u"\r\r\n", 2},
                                                   {u"a\r\nb\rc\n\nd", 5}}) {
        EXPECT_EQ(countLines(text), count) << toUtf8(text);
    }
    // Lines are numbered as they are counted.
    const Text file = u"[s]\r\nx=1\ry=2\n\nk=3";
    const Place p = find(file, kTest, u"s", {u"y", u"k"});
    EXPECT_EQ(p.keys, (std::vector<std::ptrdiff_t>{2, 4}));
    EXPECT_EQ(p.keyLines[1].in(file), u"k=3");
}

}  // namespace
}  // namespace pendlik::profile
