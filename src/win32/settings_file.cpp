// The settings file: read on GetPrivateProfileStringW, written as a whole new
// file beside it that replaces the old one in one step.
#include "win32/settings_file.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "win32/app.h"
#include "win32/named_lock.h"

namespace pendlik {

namespace {

// A settings file larger than this is not the program's and is never rewritten.
constexpr LONGLONG kMaxBytes = LONGLONG{16} << 20;

// The file's bytes: empty when it is missing; nullopt when it is not a
// regular file, is too large, or cannot be read whole.
std::optional<std::string> readWhole(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::string();
        return std::nullopt;
    }
    std::optional<std::string> out;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
        size.QuadPart <= kMaxBytes) {
        std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (bytes.empty() ||
            (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
             got == bytes.size())) {
            out = std::move(bytes);
        }
    }
    CloseHandle(file);
    return out;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\v\f\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\v\f\r\n") - first + 1);
}

bool same(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

std::string ansi(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// The file's lines with the entry put in, as the profile functions put it:
// in the first section of the name, replacing the first key of the name
// (spelled as it was), else after the section's last entry, else in a new
// section at the end. Every other line keeps its bytes.
std::vector<std::string> withEntry(const std::string& bytes, const std::string& section,
                                   const std::string& key, const std::string& value) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end;
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
    std::ptrdiff_t inSection = -1, last = -1, keyAt = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trimmed(lines[i]);
        const auto close = line.rfind(']');
        if (!line.empty() && line[0] == '[' && close != std::string::npos && close > 0) {
            if (inSection >= 0) break;  // only the first section of the name
            if (same(line.substr(1, close - 1), section)) inSection = last = std::ptrdiff_t(i);
            continue;
        }
        if (inSection < 0) continue;
        if (!line.empty()) last = std::ptrdiff_t(i);
        if (keyAt < 0 && same(trimmed(line.substr(0, line.find('='))), key)) {
            keyAt = std::ptrdiff_t(i);
        }
    }
    if (keyAt >= 0) {
        const std::string line = trimmed(lines[std::size_t(keyAt)]);
        lines[std::size_t(keyAt)] = trimmed(line.substr(0, line.find('='))) + "=" + value;
    } else if (inSection >= 0) {
        lines.insert(lines.begin() + last + 1, key + "=" + value);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    }
    return lines;
}

// Writes the bytes to a new file beside the path, flushed to the disk, and
// puts it in the path's place in one step. False, the old file as it was,
// on any failure.
bool replaceWhole(const std::wstring& path, const std::string& bytes) {
    const std::wstring fresh = path + L".new";
    const HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    const bool closed = CloseHandle(file);
    if (whole && closed &&
        MoveFileExW(fresh.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(fresh.c_str());
    return false;
}

}  // namespace

std::wstring SettingsFile::besideExecutable() {
    return ui::App::exeFolder() + ui::wide(kSettingsFile);
}

Text SettingsFile::readText(TextView section, TextView key) {
    wchar_t buffer[2048] = {};  // at most 2047 characters of an entry are read
    GetPrivateProfileStringW(ui::wide(section).c_str(), ui::wide(key).c_str(), L"", buffer, 2048,
                             path_.c_str());
    return ui::narrow(buffer);
}

void SettingsFile::writeText(TextView section, TextView key, TextView value) {
    const std::wstring text = ui::wide(value);
    bool done = false;
    if (text.find_first_of(L"\r\n") == std::wstring::npos) {
        // Copies of the program writing at once each keep the other's entries.
        const NamedLock lock(L"pendlik-settings");
        const auto old = readWhole(path_);
        // A file of wide characters is the profile functions' other format;
        // it is not rewritten as bytes.
        if (old && !(old->size() >= 2 && (*old)[0] == '\xFF' && (*old)[1] == '\xFE')) {
            std::string bytes;
            for (const std::string& line :
                 withEntry(*old, ansi(ui::wide(section)), ansi(ui::wide(key)), ansi(text))) {
                bytes += line + "\r\n";
            }
            done = replaceWhole(path_, bytes);
        }
    }
    if (!done) throw settingsWriteFailed(ui::narrow(path_));
}

}  // namespace pendlik
