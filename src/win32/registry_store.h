// The high-score table's home in the registry.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/table.h"

namespace pendlik {

class RegistryStore : public ScoreStore {
public:
    // The name of the turn every running copy takes to save.
    static constexpr wchar_t kTurn[] = L"pendlik-table";

    // Opens (creating it when missing) the key for reading and writing under
    // HKEY_LOCAL_MACHINE, or under HKEY_CURRENT_USER where the machine's key
    // cannot be opened so (a standard user). Without either, reads give the
    // empty text and writes fail.
    RegistryStore();
    // A store on one key of the caller's choosing, and the turn of that name
    // (tests).
    RegistryStore(HKEY root, const std::wstring& path, std::wstring turn = kTurn);
    ~RegistryStore() override;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    Text read(TextView name) override;
    // On this copy's turn: the values go first into a journal subkey, made
    // new once the journal of any save before is gone, which is marked
    // complete once it holds them all, then into the key, and the journal is
    // deleted. A write to a key deleted meanwhile (by the player, by a
    // cleaner) makes the key again and writes once more before it fails. A
    // turn not granted in time (another copy holds it) refuses the write.
    void write(const std::vector<StoredValue>& values) override;
    // On the turn that every running copy takes (a named mutex); first
    // completes a save that a killed copy left in its journal when the
    // journal is whole and well-formed, or else drops it. A turn not granted
    // in time still lets work read, but refuses its writes: it reads a whole
    // and well-formed journal in place of the key (the copy that holds the
    // turn may be half-way through copying it in), or else the key (whole:
    // no save has begun to change it).
    void exclusive(const std::function<void()>& work) override;
    bool open() const { return key_ != nullptr; }
    HKEY root() const { return root_; }

    static constexpr wchar_t kJournal[] = L"journal";
    static constexpr wchar_t kComplete[] = L"complete";

    // Runs between the journal's mark and the copy into the key (tests).
    void setBeforeCopy(std::function<void()> hook) { beforeCopy_ = std::move(hook); }
    // Deletes the journal under the key in place of RegDeleteTreeW (tests: Wine
    // deletes a key whatever its security says).
    void setJournalDeleter(std::function<LSTATUS(HKEY)> deleter) {
        deleteJournal_ = std::move(deleter);
    }

private:
    // Runs a registry call on the key, making the key again once if it was
    // deleted meanwhile.
    LSTATUS onKey(const std::function<LSTATUS(HKEY)>& call);
    // Copies a complete, well-formed journal into the key, then deletes it;
    // any other is deleted. Throws the write error of the value that failed.
    void finishJournal();
    // Deletes the journal; true when it is gone. One that stays loses its
    // mark of completion.
    bool removeJournal();

    HKEY key_ = nullptr;
    HKEY root_ = nullptr;
    std::wstring path_;
    std::wstring turn_ = kTurn;
    bool turnRefused_ = false;  // inside an exclusive() whose turn was not granted
    // There, the journal's values, read in place of the key's.
    std::optional<std::map<std::wstring, std::wstring>> journalRead_;
    std::function<void()> beforeCopy_;
    std::function<LSTATUS(HKEY)> deleteJournal_;
};

}  // namespace pendlik
