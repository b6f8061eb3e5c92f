// The settings and the table in the browser's IndexedDB (site/storage.js; the
// page's localStorage where IndexedDB cannot be opened), one value per entry
// under the game's own keys: "pendlik.nastav.lupa", "pendlik.anastav.left",
// "pendlik.anastav.top", "pendlik.table.n1" … .
#pragma once

#include "core/settings.h"
#include "core/table.h"

namespace pendlik {

// Read from what the page read before the program started; a write is one
// transaction, started at once and not waited on (the page may be going
// away), so only a write the browser refuses at once is reported.
class StorageSettings : public SettingsStore {
public:
    void writeText(TextView section, TextView key, TextView value) override;
    void writeTexts(TextView section, const std::vector<Entry>& entries) override;
    // Kept at once in the page's synchronous storage, which a browser closed
    // whole keeps, until a write of them lands; the next start folds them in.
    void foresee(TextView section, const std::vector<Entry>& entries) override;

protected:
    Text readStored(TextView section, TextView key) override;
};

// Tabs and windows of the game run at once and share the database; nothing in a
// page keeps another tab from saving between two of its tasks. So exclusive()
// holds the site's Web Lock "pendlik.table" and reads the table again inside
// it, and write() is one read-write transaction that the program waits on: a
// refused write leaves the stored table as it was. The waits go through
// Asyncify; while one lasts, the session takes no input (its turn is taken),
// and the session carries out a close of the page once it ends. Two turns take no
// lock: one in the very task in which the page read every value (the
// start-up's load), and one that cannot wait (another call of the program
// waits in a modal window), whose write is started and not waited on. The lock
// is waited for 5 s at most (a tab holding it may hang): without it the turn
// reads the table all the same and refuses its write, as the desktop's turn
// does. A start with rows of a cut-off save to finish takes it only when it
// is free at once, and otherwise leaves the rows for a later start.
class StorageTable : public ScoreStore {
public:
    Text read(TextView name) override;
    void write(const std::vector<StoredValue>& values) override;
    void exclusive(const std::function<void()>& work) override;
    // The row is kept at once in the page's synchronous storage until its
    // turn ends, so that a tab closed while the save waits leaves it for the
    // next start (site/storage.js).
    void saving(TextView name, std::int32_t score) override;
    std::vector<PendingRow> unsaved() override;

private:
    bool locked_ = false;
};

// The browser's storage as the settings' write error names it.
inline constexpr char16_t kStorageName[] = u"IndexedDB";

}  // namespace pendlik
