// Paths made full and followed through links, and turns named from them.
#include "win32/file_place.h"

#include <windows.h>

#include <cstdint>

namespace pendlik {

namespace {

// The text a system call writes into a buffer: call(buffer, size) gives the
// length written, or the size it needs when that is more; empty on failure.
template <class Call>
std::wstring filled(Call call) {
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = call(out.data(), static_cast<DWORD>(out.size()));
    if (n >= out.size()) {
        out.resize(n + 1);
        n = call(out.data(), static_cast<DWORD>(out.size()));
    }
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

// A path without the "\\?\" form that fileForm() gives.
std::wstring withoutLongForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

// The full path of a path relative to the current folder.
std::wstring fullPath(const std::wstring& path) {
    const std::wstring full = filled([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
    return full.empty() ? path : full;
}

// The path of an open file.
std::wstring pathOf(HANDLE file) {
    return withoutLongForm(filled([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(file, buffer, size,
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }));
}

// The path of an existing file with each short (8.3) name made long.
std::wstring longPath(const std::wstring& path) {
    const std::wstring out = filled([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(fileForm(path).c_str(), buffer, size);
    });
    return out.empty() ? path : withoutLongForm(out);
}

std::wstring folded(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

std::wstring fileForm(const std::wstring& path) {
    if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() > 2 && path[1] == L':') return L"\\\\?\\" + path;
    return path;
}

std::wstring resolvedFile(const std::wstring& path, bool make) {
    const std::wstring full = fullPath(path);
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(fileForm(full).c_str(), 0, kShare, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool made = false;
    if (file == INVALID_HANDLE_VALUE && make && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file = CreateFileW(fileForm(full).c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        made = file != INVALID_HANDLE_VALUE;
        if (!made && GetLastError() == ERROR_FILE_EXISTS) {
            // Not found, yet in the way of a new file: a link to nothing.
            // Opened through the link, its file is made where it points.
            file = CreateFileW(fileForm(full).c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    }
    if (file == INVALID_HANDLE_VALUE) return full;
    std::wstring target = pathOf(file);
    CloseHandle(file);
    if (target.empty()) target = full;
    if (made && folded(target) == folded(longPath(full))) {
        // No link: the file is made by its write, not here.
        DeleteFileW(fileForm(full).c_str());
    }
    return target;
}

std::wstring fileTurnName(std::wstring_view prefix, const std::wstring& path) {
    std::wstring file = folded(resolvedFile(path));
    // A mutex's name holds no backslash but the one after "Global" or "Local".
    for (wchar_t& c : file) {
        if (c == L'\\') c = L'/';
    }
    std::wstring name = std::wstring(prefix) + L":" + file;
    // The whole name, "Global\" included, within MAX_PATH.
    if (name.size() + 8 < MAX_PATH) return name;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the UTF-16 units
    for (const wchar_t c : file) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    }
    std::wstring digits(16, L'0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        digits[std::size_t(i)] = L"0123456789abcdef"[hash & 15];
    return std::wstring(prefix) + L":#" + digits;
}

}  // namespace pendlik
