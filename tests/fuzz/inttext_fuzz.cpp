// Integer text against a plain reference reading of the same rules, and
// formatting read back.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/text.h"

namespace {

using pendlik::Text;

// Mirrors the rules in plain steps: leading blanks and tabs are skipped, then "$", "x" or "0x"
// starts a hexadecimal number and the rest must be decimal with at most one sign. A sign before a
// prefix, as in "-$10", lands in the decimal branch and is refused.
std::optional<std::int32_t> reference(const Text& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    std::string rest;
    for (std::size_t k = i; k < text.size(); ++k) {
        // Checked before the cast to char, which would cut U+0131 down to 0x31 and let it pass as
        // the digit '1'.
        if (text[k] > 0x7F) return std::nullopt;  // no digit is outside ASCII
        rest.push_back(static_cast<char>(text[k]));
    }
    std::string digits;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        digits = rest.substr(1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        digits = rest.substr(2);
    } else {
        const bool negative = !rest.empty() && rest[0] == '-';
        const std::string body =
            !rest.empty() && (rest[0] == '-' || rest[0] == '+') ? rest.substr(1) : rest;
        if (body.empty() || body.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const auto nonzero = body.find_first_not_of('0');
        // Leading zeros do not count. At most ten digits reach from_chars, so v cannot overflow;
        // "4294967296" passes here and falls to the range check below.
        if (nonzero != std::string::npos && body.size() - nonzero > 10) return std::nullopt;
        long long v = 0;
        std::from_chars(body.data(), body.data() + body.size(), v);
        if (negative) v = -v;
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    const auto nonzero = digits.find_first_not_of('0');
    // Eight hexadecimal digits fill 32 bits exactly and wrap into the sign: "$FFFFFFFF" gives -1,
    // while the same value in decimal is refused.
    if (nonzero != std::string::npos && digits.size() - nonzero > 8) return std::nullopt;
    unsigned long long v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes as UTF-16 code units, low byte first; a lone last byte as itself.
    Text text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    if (size % 2) text.push_back(data[size - 1]);
    // Also read the bytes as narrow characters, where most interesting text lives.
    Text narrow(data, data + size);
    // The narrow reading widens each byte to one unit, so ordinary digits and signs turn up far
    // more often than in paired bytes.
    for (const Text& t : {text, narrow}) {
        if (pendlik::parseInt(t) != reference(t)) std::abort();
    }
    if (size >= 4) {
        std::int32_t v;
        __builtin_memcpy(&v, data, 4);
        if (pendlik::parseInt(pendlik::formatInt(v)) != v) std::abort();
    }
    return 0;
}
