// The settings store's reading and its integer entries.
#include "core/settings.h"

#include <algorithm>

namespace pendlik {

Text SettingsStore::readText(TextView section, TextView key) {
    Text text = readStored(section, key);
    // The cut is made here, not in readStored, so an override may return a longer text and every
    // reader still sees the same limit.
    if (text.size() > kLongestEntry) text.resize(kLongestEntry);
    return text;
}

std::int32_t SettingsStore::readInt(TextView section, TextView key, std::int32_t fallback) {
    // An absent entry arrives as empty text, which parseInt rejects, so it ends at fallback just
    // as a malformed one does.
    return parseInt(readText(section, key)).value_or(fallback);
}

void SettingsStore::writeInt(TextView section, TextView key, std::int32_t value) {
    writeText(section, key, formatInt(value));
}

void SettingsStore::writeTexts(TextView section, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) writeText(section, entry.key, entry.value);
}

void SettingsStore::writeInts(TextView section,
                              std::initializer_list<std::pair<TextView, std::int32_t>> entries) {
    std::vector<Entry> texts;
    texts.reserve(entries.size());
    // The values are owned by the entries, but the keys stay views of the caller's text, which
    // must live until writeTexts returns.
    for (const auto& [key, value] : entries) texts.push_back({key, formatInt(value)});
    writeTexts(section, texts);
}

bool scaleFieldAccepts(char16_t c, char16_t decimalSeparator) {
    // Codes below 32 must pass, or editing keys that arrive as characters, such as Backspace (8),
    // would be refused.
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == decimalSeparator || c < 32;
}

std::int32_t scaleFieldValue(TextView text) {
    return std::clamp(parseInt(text).value_or(0), 0, kMaxScale);
}

std::int32_t stepScaleField(TextView text, int delta) {
    // The field is clamped before the step as well as after it: "99" counts as 48, so a delta of
    // -1 gives 47.
    return std::clamp(scaleFieldValue(text) + delta, 0, kMaxScale);
}

Error settingsWriteFailed(TextView path) {
    return Error(format(u"Unable to write to %s", path));
}

}  // namespace pendlik
