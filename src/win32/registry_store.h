// The high-score table's home in the registry.
#pragma once

#include <windows.h>

#include <string>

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
    // A write to a key deleted meanwhile (by the player, by a cleaner) makes
    // the key again and writes once more before it fails.
    void write(TextView name, TextView value) override;
    bool open() const { return key_ != nullptr; }
    HKEY root() const { return root_; }

private:
    HKEY key_ = nullptr;
    HKEY root_ = nullptr;
    std::wstring path_;
};

}  // namespace pendlik
