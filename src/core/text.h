// Text helpers shared by the core: UTF-16 strings and integer text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pendlik {

// All user-visible text in the core is UTF-16, the same on every platform, so
// the Windows front end can hand it to the wide API without conversion.
using Text = std::u16string;
using TextView = std::u16string_view;

// Reads integer text: optional leading blanks, then either an optional sign and
// decimal digits, or one of "$", "x", "X", "0x", "0X" and at most eight
// significant hexadecimal digits (eight digits from 80000000 up read as
// negative). Nothing may follow the digits. Empty text, anything else, or a
// decimal value outside the signed 32-bit range gives nullopt.
std::optional<std::int32_t> parseInt(TextView text);

// Decimal text of a value, with a minus sign when negative.
Text formatInt(std::int64_t value);

// A field's text after something was typed or pasted into it, ending at the
// cursor (in UTF-16 units), kept to `limit` characters, a surrogate pair
// counting as one: what is over the limit goes from just before the cursor,
// the end of what came in, by whole characters, and the cursor moves back
// with it. So a full field refuses a typed character where it is typed, and a
// paste inserts what fits.
struct FieldText {
    Text text;
    std::size_t cursor = 0;
    friend bool operator==(const FieldText&, const FieldText&) = default;
};
FieldText keepWithinLimit(TextView text, std::size_t cursor, std::size_t limit);

// UTF-8 to UTF-16, for literals and tests.
Text fromUtf8(std::string_view utf8);
// UTF-16 to UTF-8, for test output and diagnostics.
std::string toUtf8(TextView text);

}  // namespace pendlik
