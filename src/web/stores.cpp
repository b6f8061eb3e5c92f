// The settings and the table in IndexedDB, through site/storage.js.
#include "web/stores.h"

#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// clang-format off
EM_JS(char16_t*, js_store_get, (const char16_t* key), {
    return PendlikStorage.get(UTF16ToString(key));
});
// Entries are n keys and n values, each an array of UTF-16 texts.
EM_JS(int, js_store_write_now, (const char16_t* const* keys, const char16_t* const* values, int n), {
    const entries = [];
    for (let i = 0; i < n; ++i) {
        entries.push([UTF16ToString(HEAP32[(keys >> 2) + i]), UTF16ToString(HEAP32[(values >> 2) + i])]);
    }
    return PendlikStorage.writeNow(entries) ? 1 : 0;
});
EM_JS(int, js_store_can_wait, (), { return PendlikStorage.canWait() ? 1 : 0; });
EM_JS(int, js_store_take_fresh, (), { return PendlikStorage.takeFresh() ? 1 : 0; });
EM_JS(int, js_store_waiting, (), { return PendlikStorage.waiting() ? 1 : 0; });
EM_JS(void, js_store_close_after_wait, (), { PendlikStorage.closeAfterWait(); });
EM_ASYNC_JS(void, js_store_lock, (), { await PendlikStorage.lock(); });
EM_JS(void, js_store_unlock, (), { PendlikStorage.unlock(); });
EM_ASYNC_JS(int, js_store_write_table, (const char16_t* const* keys, const char16_t* const* values, int n), {
    const entries = [];
    for (let i = 0; i < n; ++i) {
        entries.push([UTF16ToString(HEAP32[(keys >> 2) + i]), UTF16ToString(HEAP32[(values >> 2) + i])]);
    }
    return await PendlikStorage.writeTable(entries);
});
// clang-format on

}  // namespace

namespace pendlik {

namespace {

Text settingsKey(TextView section, TextView key) {
    return Text(u"pendlik.") + Text(section) + u"." + Text(key);
}

Text tableKey(TextView name) {
    return Text(u"pendlik.table.") + Text(name);
}

std::optional<Text> storeGet(const Text& key) {
    char16_t* text = js_store_get(key.c_str());
    if (!text) return std::nullopt;
    Text out(text);
    std::free(text);
    return out;
}

// Keys and values as the page's calls take them: arrays of texts.
struct Entries {
    std::vector<Text> keys, values;
    std::vector<const char16_t*> keyTexts, valueTexts;

    void add(Text key, Text value) {
        keys.push_back(std::move(key));
        values.push_back(std::move(value));
    }
    int count() {
        keyTexts.clear();
        valueTexts.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keyTexts.push_back(keys[i].c_str());
            valueTexts.push_back(values[i].c_str());
        }
        return static_cast<int>(keys.size());
    }
};

}  // namespace

Text StorageSettings::readStored(TextView section, TextView key) {
    return storeGet(settingsKey(section, key)).value_or(Text());
}

void StorageSettings::writeText(TextView section, TextView key, TextView value) {
    writeTexts(section, {{key, Text(value)}});
}

void StorageSettings::writeTexts(TextView section, const std::vector<Entry>& entries) {
    Entries all;
    for (const Entry& e : entries) all.add(settingsKey(section, e.key), e.value);
    const int n = all.count();
    if (!js_store_write_now(all.keyTexts.data(), all.valueTexts.data(), n)) {
        throw settingsWriteFailed(kStorageName);
    }
}

Text StorageTable::read(TextView name) {
    return storeGet(tableKey(name)).value_or(Text());
}

void StorageTable::write(const std::vector<StoredValue>& values) {
    Entries all;
    for (const StoredValue& v : values) all.add(tableKey(v.name), v.value);
    const int n = all.count();
    int refused = -1;
    if (locked_ && js_store_can_wait()) {
        refused = js_store_write_table(all.keyTexts.data(), all.valueTexts.data(), n);
    } else if (!js_store_write_now(all.keyTexts.data(), all.valueTexts.data(), n)) {
        // Outside a turn of its own (no wait is possible now): started, not waited on.
        refused = 0;
    }
    if (refused >= 0 && !values.empty()) {
        throw scoreWriteFailed(values.at(static_cast<std::size_t>(refused) % values.size()).name);
    }
}

void StorageTable::exclusive(const std::function<void()>& work) {
    // Inside a turn already; the values read before the program started; or
    // another call waits (a modal dialog), so no wait can start now.
    if (locked_ || js_store_take_fresh() || !js_store_can_wait()) {
        work();
        return;
    }
    js_store_lock();
    locked_ = true;
    try {
        work();
    } catch (...) {
        locked_ = false;
        js_store_unlock();
        throw;
    }
    locked_ = false;
    js_store_unlock();
}

bool storeWaiting() {
    return js_store_waiting() != 0;
}

void closeAfterStoreWait() {
    js_store_close_after_wait();
}

}  // namespace pendlik
