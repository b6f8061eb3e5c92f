// The settings and the table in the browser's localStorage, one entry per
// value under the game's own keys: "pendlik.nastav.lupa",
// "pendlik.anastav.left", "pendlik.anastav.top", "pendlik.table.n1" … .
#pragma once

#include "core/settings.h"
#include "core/table.h"

namespace pendlik {

class StorageSettings : public SettingsStore {
public:
    Text readText(TextView section, TextView key) override;
    void writeText(TextView section, TextView key, TextView value) override;
};

// A page runs one task at a time, and a save is one task: no other tab of the
// game can save between its writes, so the store needs no lock of its own.
class StorageTable : public ScoreStore {
public:
    Text read(TextView name) override;
    // A refused value puts back the ones written before it.
    void write(const std::vector<StoredValue>& values) override;
};

// The store's name in its write errors.
inline constexpr char16_t kStorageName[] = u"localStorage";

}  // namespace pendlik
