// The profile files' grammar: lines, sections, keys and where a write puts
// its entries.
#include "core/profile.h"

#include <algorithm>
#include <cstdint>

namespace pendlik::profile {

namespace {

bool isBlank(char16_t c, const Syntax& syntax) {
    return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : syntax.blank(c);
}

std::u16string_view trimmed(std::u16string_view s, const Syntax& syntax) {
    std::size_t first = 0;
    while (first < s.size() && isBlank(s[first], syntax)) ++first;
    std::size_t last = s.size();
    while (last > first && isBlank(s[last - 1], syntax)) --last;
    return s.substr(first, last - first);
}

// The lines of a text one by one.
class Lines {
public:
    explicit Lines(std::u16string_view text) : text_(text) {}
    bool next(Line& line) {
        if (at_ >= text_.size()) return false;
        std::size_t end = at_;
        while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
        line = {at_, end};
        at_ = end;
        if (at_ < text_.size() && text_[at_] == u'\r') ++at_;
        if (at_ < text_.size() && text_[at_] == u'\n') ++at_;
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t at_ = 0;
};

// A trimmed line's section name when it is a section's header: it starts
// with '[' and its last ']' ends the name.
bool headerName(std::u16string_view line, std::u16string_view& name) {
    if (line.empty() || line[0] != u'[') return false;
    const std::size_t close = line.rfind(u']');
    if (close == std::u16string_view::npos || close == 0) return false;
    name = line.substr(1, close - 1);
    return true;
}

std::u16string_view keyOfTrimmed(std::u16string_view line, const Syntax& syntax) {
    return trimmed(line.substr(0, line.find(u'=')), syntax);
}

bool highSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool lowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

std::size_t countLines(std::u16string_view text) {
    Lines lines(text);
    std::size_t n = 0;
    for (Line line; lines.next(line);) ++n;
    return n;
}

bool sameName(std::u16string_view a, std::u16string_view b, const Syntax& syntax) {
    // Each character folds to one of its own length, so names of other
    // lengths differ: most names of a large file are set aside here.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i];
        const char16_t y = b[i];
        if (x < 0x80 && y < 0x80) {
            if (asciiLower(x) != asciiLower(y)) return false;
            continue;
        }
        char32_t cx = x;
        char32_t cy = y;
        if (i + 1 < a.size() && highSurrogate(x) && lowSurrogate(a[i + 1]) && highSurrogate(y) &&
            lowSurrogate(b[i + 1])) {
            cx = 0x10000 + ((char32_t{x} - 0xD800) << 10) + (a[i + 1] - 0xDC00);
            cy = 0x10000 + ((char32_t{y} - 0xD800) << 10) + (b[i + 1] - 0xDC00);
            ++i;
        }
        if (cx != cy && syntax.fold(cx) != syntax.fold(cy)) return false;
    }
    return true;
}

Place find(std::u16string_view text, const Syntax& syntax, std::u16string_view section,
           const std::vector<std::u16string_view>& keys) {
    Place place;
    place.keys.assign(keys.size(), -1);
    place.keyLines.assign(keys.size(), Line{});
    std::size_t missing = keys.size();
    // The lengths of the keys asked for, for the short ones: a line whose key
    // has none of them is passed over at once.
    std::uint64_t shortLengths = 0;
    bool longKeys = false;
    for (const std::u16string_view key : keys) {
        if (key.size() < 64) {
            shortLengths |= std::uint64_t{1} << key.size();
        } else {
            longKeys = true;
        }
    }
    Lines lines(text);
    std::ptrdiff_t n = -1;
    for (Line at; lines.next(at);) {
        ++n;
        const std::u16string_view line = trimmed(at.in(text), syntax);
        // A blank line is neither a key nor the section's end.
        if (line.empty()) continue;
        std::u16string_view header;
        const bool isHeader = headerName(line, header);
        if (place.section < 0) {
            if (isHeader && sameName(header, section, syntax)) place.section = place.last = n;
            continue;
        }
        if (isHeader) break;  // only the first section of the name
        place.last = n;
        const std::u16string_view key = keyOfTrimmed(line, syntax);
        if (key.size() < 64 ? !(shortLengths >> key.size() & 1) : !longKeys) continue;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (place.keys[k] < 0 && sameName(key, keys[k], syntax)) {
                place.keys[k] = n;
                place.keyLines[k] = at;
                --missing;
            }
        }
        // Every key found: where new keys would go is not needed.
        if (missing == 0) break;
    }
    return place;
}

Text valueOf(std::u16string_view line, const Syntax& syntax) {
    const std::u16string_view t = trimmed(line, syntax);
    const std::size_t equals = t.find(u'=');
    if (equals == std::u16string_view::npos) return Text();
    std::u16string_view value = trimmed(t.substr(equals + 1), syntax);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Text(value);
}

std::u16string_view keyOf(std::u16string_view line, const Syntax& syntax) {
    return keyOfTrimmed(trimmed(line, syntax), syntax);
}

Put put(std::u16string_view text, const Syntax& syntax, std::u16string_view section,
        const Entries& entries) {
    // Each key once, where it was first named, with the last value given for it.
    std::vector<std::u16string_view> keys;
    std::vector<std::u16string_view> values;
    for (const auto& [key, value] : entries) {
        std::size_t k = 0;
        while (k < keys.size() && !sameName(keys[k], key, syntax)) ++k;
        if (k == keys.size()) {
            keys.push_back(key);
            values.emplace_back();
        }
        values[k] = value;
    }
    const Place place = find(text, syntax, section, keys);
    Put out;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (place.keys[k] >= 0) {
            out.replaced.emplace_back(
                static_cast<std::size_t>(place.keys[k]),
                Text(keyOf(place.keyLines[k].in(text), syntax)) + u"=" + Text(values[k]));
        } else {
            out.added.push_back(Text(keys[k]) + u"=" + Text(values[k]));
        }
    }
    std::sort(out.replaced.begin(), out.replaced.end());
    if (place.section < 0 && !out.added.empty()) {
        out.added.insert(out.added.begin(), u"[" + Text(section) + u"]");
    }
    out.after = place.section < 0 ? -1 : place.last;
    return out;
}

}  // namespace pendlik::profile
