// The settings and the table in localStorage.
#include "web/stores.h"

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

void StorageTable::write(TextView name, TextView value) {
    if (!page::storageSet(tableKey(name), value)) throw scoreWriteFailed(name);
}

}  // namespace pendlik
