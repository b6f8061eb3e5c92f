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
EM_JS(void, js_store_foresee, (const char16_t* const* keys, const char16_t* const* values, int n), {
    const entries = [];
    for (let i = 0; i < n; ++i) {
        entries.push([UTF16ToString(HEAP32[(keys >> 2) + i]), UTF16ToString(HEAP32[(values >> 2) + i])]);
    }
    PendlikStorage.foresee(entries);
});
EM_JS(int, js_store_can_wait, (), { return PendlikStorage.canWait() ? 1 : 0; });
EM_JS(int, js_store_turn_kind, (), { return PendlikStorage.turnKind(); });
EM_ASYNC_JS(void, js_store_lock, (int start), { await PendlikStorage.lock(!!start); });
EM_JS(void, js_store_unlock, (), { PendlikStorage.unlock(); });
EM_JS(void, js_store_keep_pending, (const char16_t* name, int score), {
    PendlikStorage.keepPending(UTF16ToString(name), score);
});
// The rows left by cut-off saves, read once into the page's hands: their
// count, then each row's name (on the heap, freed there) and score.
EM_JS(int, js_store_pending, (), { return PendlikStorage.pending(); });
EM_JS(char16_t*, js_store_pending_name, (int i), {
    const text = PendlikStorage.pendingName(i);
    const at = _malloc((text.length + 1) * 2);
    stringToUTF16(text, at, (text.length + 1) * 2);
    return at;
});
EM_JS(int, js_store_pending_score, (int i), { return PendlikStorage.pendingScore(i); });
EM_JS(void, js_store_turn_ended, (), { PendlikStorage.turnEnded(); });
EM_ASYNC_JS(int, js_store_write_table, (const char16_t* const* keys, const char16_t* const* values, int n), {
    const entries = [];
    for (let i = 0; i < n; ++i) {
        entries.push([UTF16ToString(HEAP32[(keys >> 2) + i]), UTF16ToString(HEAP32[(values >> 2) + i])]);
    }
    return await PendlikStorage.writeTable(entries);
});
// clang-format on

// How a turn begins (PendlikStorage.turnKind()).
constexpr int kFreshTurn = 0;
constexpr int kStartTurn = 1;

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

namespace {

Entries settingsEntries(TextView section, const std::vector<SettingsStore::Entry>& entries) {
    Entries all;
    for (const SettingsStore::Entry& e : entries) all.add(settingsKey(section, e.key), e.value);
    return all;
}

}  // namespace

void StorageSettings::writeTexts(TextView section, const std::vector<Entry>& entries) {
    Entries all = settingsEntries(section, entries);
    const int n = all.count();
    if (!js_store_write_now(all.keyTexts.data(), all.valueTexts.data(), n)) {
        throw settingsWriteFailed(kStorageName);
    }
}

void StorageSettings::foresee(TextView section, const std::vector<Entry>& entries) {
    Entries all = settingsEntries(section, entries);
    const int n = all.count();
    js_store_foresee(all.keyTexts.data(), all.valueTexts.data(), n);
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

void StorageTable::saving(TextView name, std::int32_t score) {
    js_store_keep_pending(Text(name).c_str(), score);
}

std::vector<PendingRow> StorageTable::unsaved() {
    std::vector<PendingRow> rows;
    const int n = js_store_pending();
    for (int i = 0; i < n; ++i) {
        char16_t* name = js_store_pending_name(i);
        rows.push_back({Text(name), js_store_pending_score(i)});
        std::free(name);
    }
    return rows;
}

void StorageTable::exclusive(const std::function<void()>& work) {
    if (locked_) {
        work();
        return;
    }
    // Ends the turn however work ends: the lock let go, the rows kept for it
    // settled.
    struct TurnEnd {
        bool locked;
        bool& flag;
        ~TurnEnd() {
            flag = false;
            if (locked) js_store_unlock();
            js_store_turn_ended();
        }
    };
    // The values read before the program started; or another call waits (a
    // modal dialog), so no wait can start now. A start with rows to finish
    // takes the lock only if it is free at once (the rows wait otherwise).
    const int kind = js_store_turn_kind();
    const bool wait = kind != kFreshTurn && js_store_can_wait();
    if (wait) js_store_lock(kind == kStartTurn ? 1 : 0);
    locked_ = wait;
    const TurnEnd end{wait, locked_};
    work();
}

}  // namespace pendlik
