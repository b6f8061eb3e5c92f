// Text values under the table's registry key, on the wide registry functions.
#include "win32/registry_store.h"

#include <vector>

#include "core/error.h"
#include "win32/app.h"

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

void RegistryStore::write(TextView name, TextView value) {
    const std::wstring valueName = ui::wide(name);
    const std::wstring text = ui::wide(value);
    auto set = [&] {
        return RegSetValueExW(key_, valueName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    };
    LSTATUS status = key_ ? set() : ERROR_INVALID_HANDLE;
    if (status == ERROR_KEY_DELETED) {
        // The handle still names the deleted key: make the key again.
        RegCloseKey(key_);
        key_ = openKey(root_, path_);
        if (key_) status = set();
    }
    if (status != ERROR_SUCCESS) throw scoreWriteFailed(name);
}

}  // namespace pendlik
