// Text values under the table's registry key, on the wide registry functions.
#include "win32/registry_store.h"

#include <optional>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "win32/app.h"
#include "win32/named_lock.h"

namespace pendlik {

namespace {

constexpr wchar_t kMachineKey[] = L"software\\pendlik";
constexpr wchar_t kUserKey[] = L"Software\\pendlik";

HKEY openKey(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

}  // namespace

RegistryStore::RegistryStore() {
    if ((key_ = openKey(HKEY_LOCAL_MACHINE, kMachineKey))) {
        root_ = HKEY_LOCAL_MACHINE;
        path_ = kMachineKey;
    } else if ((key_ = openKey(HKEY_CURRENT_USER, kUserKey))) {
        root_ = HKEY_CURRENT_USER;
        path_ = kUserKey;
    }
}

RegistryStore::RegistryStore(HKEY root, const std::wstring& path, std::wstring turn)
    : key_(openKey(root, path)), turn_(std::move(turn)) {
    if (key_) {
        root_ = root;
        path_ = path;
    }
}

RegistryStore::~RegistryStore() {
    if (key_) RegCloseKey(key_);
}

Text RegistryStore::read(TextView name) {
    if (!key_) return Text();
    const std::wstring value = ui::wide(name);
    if (journalRead_) {
        const auto found = journalRead_->find(value);
        if (found != journalRead_->end()) return ui::narrow(found->second);
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0) {
        return Text();  // absent, or no data of any type
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw Error(format(u"Invalid data type for '%s'", name));
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key_, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &got) != ERROR_SUCCESS) {
        throw scoreReadFailed(name);
    }
    data.resize(got / sizeof(wchar_t) + 1, L'\0');
    data.back() = L'\0';
    return ui::narrow(data.data());  // up to the first zero
}

LSTATUS RegistryStore::onKey(const std::function<LSTATUS(HKEY)>& call) {
    LSTATUS status = key_ ? call(key_) : ERROR_INVALID_HANDLE;
    if (status == ERROR_KEY_DELETED) {
        // The handle still names the deleted key: make the key again.
        RegCloseKey(key_);
        key_ = openKey(root_, path_);
        if (key_) status = call(key_);
    }
    return status;
}

namespace {

LSTATUS setText(HKEY key, const std::wstring& name, const std::wstring& text) {
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// A text value's text, nullopt when it is of another type or cannot be read.
std::optional<std::wstring> textValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    data.resize(got / sizeof(wchar_t) + 1, L'\0');
    data.back() = L'\0';
    return std::wstring(data.data());
}

// A journal's values, the whole table in the order of its rows, when the
// journal is complete and well-formed: marked complete, holding the twenty
// values of the table and nothing else, every one a text, every score a
// number. Anything else was not written by a save (a save killed before its
// mark, a journal changed from outside) and is never copied into the key.
std::optional<std::vector<std::pair<std::wstring, std::wstring>>> wholeJournal(HKEY journal) {
    if (textValue(journal, RegistryStore::kComplete) != L"1") return std::nullopt;
    DWORD count = 0;
    if (RegQueryInfoKeyW(journal, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        count != 2 * kRows + 1) {
        return std::nullopt;
    }
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (int k = 1; k <= kRows; ++k) {
        for (const Text& name : {nameValue(k), scoreValue(k)}) {
            const std::wstring wideName = ui::wide(name);
            auto text = textValue(journal, wideName.c_str());
            if (!text) return std::nullopt;
            if (name == scoreValue(k) && !parseInt(ui::narrow(*text))) return std::nullopt;
            out.emplace_back(wideName, std::move(*text));
        }
    }
    return out;
}

}  // namespace

bool RegistryStore::removeJournal() {
    // Everything under the journal is the program's own: a subkey put there
    // from outside goes with it.
    onKey([&](HKEY key) {
        return deleteJournal_ ? deleteJournal_(key) : RegDeleteTreeW(key, kJournal);
    });
    HKEY journal = nullptr;
    const LSTATUS left = onKey([&](HKEY key) {
        return RegOpenKeyExW(key, kJournal, 0, KEY_READ | KEY_SET_VALUE, &journal);
    });
    if (left == ERROR_FILE_NOT_FOUND) return true;
    if (journal) {
        // A journal that stays is at least no longer complete, so that it is
        // never copied in again over later saves.
        RegDeleteValueW(journal, kComplete);
        RegCloseKey(journal);
    }
    return false;
}

// Why neither a kill nor a second copy can cost a row. The key's values change
// only by copying a journal that holds the whole new table and is marked
// complete after its last value. A save starts only once the journal of any
// save before it is gone, so a journal is never a mix of two saves. A kill
// before the mark leaves the key untouched: the old table, every row whole. A
// kill after it leaves a complete journal, which the next exclusive() of any
// copy (at start-up, or before its next save) copies again from the start, so
// the key ends holding the whole new table; a journal that is not whole and
// well-formed is dropped. Every read of the table happens inside exclusive(),
// after that repair; saves and the repair run only on the copy's turn, and a
// turn not granted refuses the save, so no copy writes over another's save
// and none reads a key half-copied.
void RegistryStore::write(const std::vector<StoredValue>& values) {
    if (values.empty()) return;
    const Text& first = values.front().name;
    if (turnRefused_) throw scoreWriteFailed(first);
    // Inside exclusive() the turn is this thread's already: the mutex is taken again at once.
    const NamedLock lock(turn_.c_str());
    if (!lock.owned() || !removeJournal()) throw scoreWriteFailed(first);
    HKEY journal = nullptr;
    DWORD made = 0;
    LSTATUS status = onKey([&](HKEY key) {
        return RegCreateKeyExW(key, kJournal, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &journal, &made);
    });
    if (status == ERROR_SUCCESS && made != REG_CREATED_NEW_KEY) status = ERROR_ALREADY_EXISTS;
    if (status != ERROR_SUCCESS) {
        if (journal) RegCloseKey(journal);
        throw scoreWriteFailed(first);
    }
    for (const StoredValue& v : values) {
        status = setText(journal, ui::wide(v.name), ui::wide(v.value));
        if (status != ERROR_SUCCESS) {
            RegCloseKey(journal);
            removeJournal();
            throw scoreWriteFailed(v.name);
        }
    }
    status = setText(journal, kComplete, L"1");
    RegCloseKey(journal);
    if (status != ERROR_SUCCESS) {
        removeJournal();
        throw scoreWriteFailed(first);
    }
    if (beforeCopy_) beforeCopy_();
    for (const StoredValue& v : values) {
        // The journal stays on failure: the next exclusive() tries again.
        if (onKey([&](HKEY key) { return setText(key, ui::wide(v.name), ui::wide(v.value)); }) !=
            ERROR_SUCCESS) {
            throw scoreWriteFailed(v.name);
        }
    }
    // The key holds the new table: a journal that cannot go has lost its mark.
    removeJournal();
}

void RegistryStore::finishJournal() {
    if (!key_) return;
    HKEY journal = nullptr;
    if (onKey([&](HKEY key) { return RegOpenKeyExW(key, kJournal, 0, KEY_READ, &journal); }) !=
        ERROR_SUCCESS) {
        return;
    }
    const auto values = wholeJournal(journal);
    RegCloseKey(journal);
    if (values) {
        for (const auto& [name, text] : *values) {
            // Left in place on failure: the next exclusive() tries again.
            if (onKey([&](HKEY key) { return setText(key, name, text); }) != ERROR_SUCCESS) {
                throw scoreWriteFailed(ui::narrow(name));
            }
        }
    }
    removeJournal();
}

void RegistryStore::exclusive(const std::function<void()>& work) {
    const NamedLock lock(turn_.c_str());
    if (lock.owned()) {
        try {
            finishJournal();
        } catch (const Error&) {
            // The journal stays for the next try; what the key holds is read.
        }
    }
    // Without the turn the key is still read, but no save is made: it would
    // write over the save of the copy that holds the turn.
    const bool outer = turnRefused_;
    auto outerJournal = std::move(journalRead_);
    turnRefused_ = !lock.owned();
    journalRead_.reset();
    if (turnRefused_) {
        // The copy that holds the turn may be copying its journal in.
        HKEY journal = nullptr;
        if (onKey([&](HKEY key) { return RegOpenKeyExW(key, kJournal, 0, KEY_READ, &journal); }) ==
            ERROR_SUCCESS) {
            if (const auto values = wholeJournal(journal)) {
                journalRead_.emplace(values->begin(), values->end());
            }
            RegCloseKey(journal);
        }
    }
    const auto restore = [&] {
        turnRefused_ = outer;
        journalRead_ = std::move(outerJournal);
    };
    try {
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

}  // namespace pendlik
