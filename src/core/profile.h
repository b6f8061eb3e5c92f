// The grammar of an initialisation file as the Windows profile functions read
// and write it: "[section]" header lines and "key=value" lines. Only the first
// section of a name counts, and in it the first line of a key; names match
// whatever their case. Over the file's text in UTF-16: a front end keeps the
// bytes, their encoding and every line's end, and puts the lines together
// again as put() says.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"

namespace pendlik::profile {

// How a platform's profile functions see the characters of a line: which
// units beyond ASCII are blanks (taken off round names and values, as the
// space and the ASCII control blanks are) and how a character is folded to set
// its case aside. A character folds to one of the same UTF-16 length.
struct Syntax {
    bool (*blank)(char16_t unit);
    char32_t (*fold)(char32_t c);
};

// The text's lines are split after "\r\n", "\n" or "\r", and numbered from 0;
// the empty piece after a last line end is no line. A text of bytes splits
// into as many lines, whatever its encoding, as long as only a line end's own
// bytes decode to a line end.
std::size_t countLines(std::u16string_view text);

// A line of the text: its units from begin to end, its end not part of it.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::u16string_view in(std::u16string_view text) const {
        return text.substr(begin, end - begin);
    }
};

// Whether two names are the same, case aside.
bool sameName(std::u16string_view a, std::u16string_view b, const Syntax& syntax);

// Where a section's entries are: the header line of the first section of its
// name (or -1), the section's last line that is not blank (where new keys go),
// and the first line of each key asked for in it (its number, or -1, and where
// it is in the text).
struct Place {
    std::ptrdiff_t section = -1;
    std::ptrdiff_t last = -1;
    std::vector<std::ptrdiff_t> keys;
    std::vector<Line> keyLines;
};
Place find(std::u16string_view text, const Syntax& syntax, std::u16string_view section,
           const std::vector<std::u16string_view>& keys);

// A key line's value as the profile functions give it: what follows the first
// '=', blanks round it taken off, then one pair of quotes (" or ') round the
// whole of it; empty for a line without '='.
Text valueOf(std::u16string_view line, const Syntax& syntax);
// A key line's key as it is spelled there.
std::u16string_view keyOf(std::u16string_view line, const Syntax& syntax);

// What writing entries into a section does to the lines, as the profile
// functions put them: the first line of each key in the first section of the
// name takes the new value (its key spelled as it was), the keys it lacks are
// added after its last line that is not blank, or with the section's header
// in a new section at the end of the text. A key given twice is put once, with
// its last value. Every other line stays as it is.
struct Put {
    // Lines whose text is replaced, in order, each with its new text.
    std::vector<std::pair<std::size_t, Text>> replaced;
    // The lines added, after line `after`; after the last line when it is -1
    // (a new section).
    std::ptrdiff_t after = -1;
    std::vector<Text> added;
};
using Entries = std::vector<std::pair<std::u16string_view, std::u16string_view>>;
Put put(std::u16string_view text, const Syntax& syntax, std::u16string_view section,
        const Entries& entries);

}  // namespace pendlik::profile
