// The settings and the table in localStorage.
#include "web/stores.h"

#include <optional>
#include <utility>
#include <vector>

#include "web/page.h"

namespace pendlik {

namespace {

Text settingsKey(TextView section, TextView key) {
    return Text(u"pendlik.") + Text(section) + u"." + Text(key);
}

Text tableKey(TextView name) {
    return Text(u"pendlik.table.") + Text(name);
}

}  // namespace

Text StorageSettings::readText(TextView section, TextView key) {
    // At most 2047 characters of an entry are read, as from the settings file.
    return page::storageGet(settingsKey(section, key)).value_or(Text()).substr(0, 2047);
}

void StorageSettings::writeText(TextView section, TextView key, TextView value) {
    if (!page::storageSet(settingsKey(section, key), value)) {
        throw settingsWriteFailed(kStorageName);
    }
}

Text StorageTable::read(TextView name) {
    return page::storageGet(tableKey(name)).value_or(Text());
}

void StorageTable::write(const std::vector<StoredValue>& values) {
    std::vector<std::pair<Text, std::optional<Text>>> before;
    for (const StoredValue& v : values) {
        const Text key = tableKey(v.name);
        std::optional<Text> old = page::storageGet(key);
        if (!page::storageSet(key, v.value)) {
            // What was there fitted before, so it fits again.
            for (auto it = before.rbegin(); it != before.rend(); ++it) {
                if (it->second) {
                    page::storageSet(it->first, *it->second);
                } else {
                    page::storageRemove(it->first);
                }
            }
            throw scoreWriteFailed(v.name);
        }
        before.emplace_back(key, std::move(old));
    }
}

}  // namespace pendlik
