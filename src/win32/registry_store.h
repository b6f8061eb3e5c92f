// The high-score table's home in the registry.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/table.h"

namespace pendlik {

class RegistryStore : public ScoreStore {
public:
    // Opens (creating it when missing) the key for reading and writing under
    // HKEY_LOCAL_MACHINE, or under HKEY_CURRENT_USER where the machine's key
    // cannot be opened so (a standard user). Without either, reads give the
    // empty text and writes fail.
    RegistryStore();
    // A store on one key of the caller's choosing (tests).
    RegistryStore(HKEY root, const std::wstring& path);
    ~RegistryStore() override;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    Text read(TextView name) override;
    // The values go first into a journal subkey, which is marked complete
    // once it holds them all, then into the key, and the journal is deleted.
    // A write to a key deleted meanwhile (by the player, by a cleaner) makes
    // the key again and writes once more before it fails.
    void write(const std::vector<StoredValue>& values) override;
    // Under a named mutex that every running copy takes; first completes a
    // save that a killed copy left in its journal, or drops a journal it had
    // not finished.
    void exclusive(const std::function<void()>& work) override;
    bool open() const { return key_ != nullptr; }
    HKEY root() const { return root_; }

    static constexpr wchar_t kJournal[] = L"journal";
    static constexpr wchar_t kComplete[] = L"complete";

private:
    // Runs a registry call on the key, making the key again once if it was
    // deleted meanwhile.
    LSTATUS onKey(const std::function<LSTATUS(HKEY)>& call);
    // Copies a complete journal into the key, then deletes it; an incomplete
    // one is deleted. Throws the write error of the value that failed.
    void finishJournal();

    HKEY key_ = nullptr;
    HKEY root_ = nullptr;
    std::wstring path_;
};

}  // namespace pendlik
