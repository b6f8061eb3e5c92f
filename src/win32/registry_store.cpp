// Text values under the table's registry key, on the wide registry functions.
#include "win32/registry_store.h"

#include <optional>
#include <vector>

#include "core/error.h"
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

RegistryStore::RegistryStore(HKEY root, const std::wstring& path) : key_(openKey(root, path)) {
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
        throw Error(format(u"Failed to get data for '%s'", name));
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

// A journal's values in the order they were written, the mark of completion
// left out; nullopt when it is not complete.
std::optional<std::vector<std::pair<std::wstring, std::wstring>>> journalValues(HKEY journal) {
    if (RegQueryValueExW(journal, RegistryStore::kComplete, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (DWORD i = 0;; ++i) {
        wchar_t name[64];
        DWORD nameSize = 64;
        DWORD type = 0;
        DWORD size = 0;
        const LSTATUS s =
            RegEnumValueW(journal, i, name, &nameSize, nullptr, &type, nullptr, &size);
        if (s == ERROR_NO_MORE_ITEMS) break;
        if (s != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
        if (std::wstring(name) == RegistryStore::kComplete) continue;
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = size;
        if (RegQueryValueExW(journal, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                             &got) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        data.back() = L'\0';
        out.emplace_back(name, data.data());
    }
    return out;
}

}  // namespace

// Why a kill cannot cost a row. The key's values change only by copying a
// journal that holds the whole new table and is marked complete after its
// last value. A kill before the mark leaves the key untouched: the old table,
// every row whole. A kill after it leaves a complete journal, which the next
// exclusive() of any copy (at start-up, or before its next save) copies
// again from the start, so the key ends holding the whole new table. Every
// read of the table happens inside exclusive(), after that repair; the copy
// itself runs under the same mutex, so no copy reads a key half-copied.
void RegistryStore::write(const std::vector<StoredValue>& values) {
    if (values.empty()) return;
    const std::wstring first = ui::wide(values.front().name);
    HKEY journal = nullptr;
    LSTATUS status = onKey([&](HKEY key) {
        RegDeleteKeyW(key, kJournal);  // what an unfinished save left
        return RegCreateKeyExW(key, kJournal, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &journal, nullptr);
    });
    if (status != ERROR_SUCCESS) throw scoreWriteFailed(values.front().name);
    for (const StoredValue& v : values) {
        if (status == ERROR_SUCCESS) status = setText(journal, ui::wide(v.name), ui::wide(v.value));
        if (status != ERROR_SUCCESS) {
            RegCloseKey(journal);
            RegDeleteKeyW(key_, kJournal);
            throw scoreWriteFailed(v.name);
        }
    }
    status = setText(journal, kComplete, L"1");
    RegCloseKey(journal);
    if (status != ERROR_SUCCESS) {
        RegDeleteKeyW(key_, kJournal);
        throw scoreWriteFailed(values.front().name);
    }
    finishJournal();
}

void RegistryStore::finishJournal() {
    if (!key_) return;
    HKEY journal = nullptr;
    if (RegOpenKeyExW(key_, kJournal, 0, KEY_READ, &journal) != ERROR_SUCCESS) return;
    const auto values = journalValues(journal);
    RegCloseKey(journal);
    if (values) {
        for (const auto& [name, text] : *values) {
            // Left in place on failure: the next exclusive() tries again.
            if (onKey([&](HKEY key) { return setText(key, name, text); }) != ERROR_SUCCESS) {
                throw scoreWriteFailed(ui::narrow(name.c_str()));
            }
        }
    }
    RegDeleteKeyW(key_, kJournal);
}

void RegistryStore::exclusive(const std::function<void()>& work) {
    const NamedLock lock(L"pendlik-table");
    try {
        finishJournal();
    } catch (const Error&) {
        // The journal stays for the next try; what the key holds is read.
    }
    work();
}

}  // namespace pendlik
