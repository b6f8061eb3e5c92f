// Integer entries of the settings store.
#include "settings/settings.h"

namespace pendlik {

std::int32_t SettingsStore::readInt(TextView section, TextView key, std::int32_t fallback) {
    return parseInt(readText(section, key)).value_or(fallback);
}

void SettingsStore::writeInt(TextView section, TextView key, std::int32_t value) {
    writeText(section, key, formatInt(value));
}

}  // namespace pendlik
