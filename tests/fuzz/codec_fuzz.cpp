// The score codec: coded names and scores decode to what was coded, and any
// stored text decodes without fault.
#include <cstdint>
#include <cstdlib>

#include "core/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pendlik;
    Text text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    // Any stored text decodes, a score always to a number.
    decodeName(text);
    if (!parseInt(decodeScore(text))) std::abort();

    // Every name comes back as it went in.
    if (decodeName(encodeName(text)) != text) std::abort();
    // Every score that parses comes back as its decimal text.
    if (const auto v = parseInt(text)) {
        if (decodeScore(encodeScore(text)) != formatInt(*v)) std::abort();
    } else if (encodeScore(text) != formatInt(kScoreOffset)) {
        std::abort();  // text that is no number codes as 0
    }
    if (size >= 4) {
        std::int32_t v;
        __builtin_memcpy(&v, data, 4);
        if (decodeScore(encodeScore(formatInt(v))) != formatInt(v)) std::abort();
    }
    return 0;
}
