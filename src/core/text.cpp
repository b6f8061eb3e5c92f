// Integer text and UTF conversions.
#include "core/text.h"

#include <algorithm>
#include <cstdint>

namespace pendlik {

namespace {

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::optional<std::int32_t> parseHex(TextView digits) {
    // A prefix with nothing after it, such as "$" or "0x", is not a number.
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char16_t c : digits) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        // Leading zeros are not counted, so "0000000012" is still accepted, as 18. Eight
        // significant digits fill 32 bits exactly, and a ninth would push the first one out of
        // value.
        if (significant > 0 || d != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);  // 80000000 and up read as negative
}

std::optional<std::int32_t> parseDecimal(TextView text) {
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative range reaches one further: "-2147483648" is accepted while "2147483648" is not.
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        // Testing after every digit keeps value small enough that the next multiplication cannot
        // overflow 64 bits, however long the text is.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> parseInt(TextView text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // The prefix is looked for at the very front, so a signed form such as "-$10" goes on to
    // parseDecimal and is rejected there.
    if (text.front() == u'$' || text.front() == u'x' || text.front() == u'X') {
        return parseHex(text.substr(1));
    }
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        return parseHex(text.substr(2));
    }
    // Only leading blanks were skipped; "12 " with a trailing space is not a number.
    return parseDecimal(text);
}

Text formatInt(std::int64_t value) {
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so the most negative value is fine.
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    Text digits;
    // The body runs once even for zero, which therefore gives "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits.insert(digits.begin(), u'-');
    return digits;
}

Text fromUtf8(std::string_view utf8) {
    Text out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int extra;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else {
            cp = b & 0x07;
            extra = 3;
        }
        ++i;
        // The bound on i ends a sequence cut short by the end of the text. Each following byte
        // adds six bits: C3 A9 starts as 3 and becomes E9.
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) {
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        }
        if (cp >= 0x10000) {
            // UTF-16 splits what lies above 10000 (hexadecimal) into two ten-bit halves: 1F600
            // leaves F600, which gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(TextView text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already in cp, so it is stepped over here; otherwise the next round
            // would encode it a second time.
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // The lead byte takes the bits above the low six: E9 becomes C3 A9, the reverse of the
            // example in fromUtf8.
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {

bool isHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}
// Where the character that ends at `at` begins.
std::size_t previousCharacter(TextView text, std::size_t at) {
    // The position must be at least 1, because at - 1 would wrap around at 0. A pair is stepped
    // over whole, so a cut never falls inside it.
    return at >= 2 && isLow(text[at - 1]) && isHigh(text[at - 2]) ? at - 2 : at - 1;
}
std::size_t nextCharacter(TextView text, std::size_t at) {
    return at + 1 < text.size() && isHigh(text[at]) && isLow(text[at + 1]) ? at + 2 : at + 1;
}

}  // namespace

// Text over the limit loses characters from just before the cursor, where typed or pasted text
// ends. With a limit of 3, "abXYc" and the cursor at 4 become "abc" with the cursor at 2.
FieldText keepWithinLimit(TextView text, std::size_t cursor, std::size_t limit) {
    // A cursor past the end would make the substr below throw.
    cursor = std::min(cursor, text.size());
    std::size_t count = 0;
    // The limit counts characters while cursor and from count UTF-16 units, so the length of the
    // text cannot be used here.
    for (std::size_t i = 0; i < text.size(); i = nextCharacter(text, i)) ++count;
    if (count <= limit) return {Text(text), cursor};
    std::size_t from = cursor;
    for (; count > limit && from > 0; --count) from = previousCharacter(text, from);
    Text kept = Text(text.substr(0, from)) + Text(text.substr(cursor));
    // A cursor too near the start to take enough from before it: the end goes.
    std::size_t end = 0;
    // With a limit of 3, "abcde" and the cursor at 1 lose only the "a" above; "bcde" is still too
    // long and is cut to "bcd", with the cursor at 0.
    for (std::size_t n = 0; n < limit && end < kept.size(); ++n) end = nextCharacter(kept, end);
    kept.resize(std::min(end, kept.size()));
    return {kept, std::min(from, kept.size())};
}

}  // namespace pendlik
