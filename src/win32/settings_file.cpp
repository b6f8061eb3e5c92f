// The settings file: read on GetPrivateProfileStringW, written as a whole new
// file beside it that replaces the old one in one step, in the encoding the
// file has.
#include "win32/settings_file.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "win32/app.h"
#include "win32/file_place.h"
#include "win32/named_lock.h"

namespace pendlik {

namespace {

// A settings file larger than this is not the program's and is never rewritten.
constexpr LONGLONG kMaxBytes = LONGLONG{16} << 20;

// The file's bytes: empty when it is missing; nullopt when it is not a
// regular file, is too large, or cannot be read whole.
std::optional<std::string> readWhole(const std::wstring& path) {
    const HANDLE file = CreateFileW(fileForm(path).c_str(), GENERIC_READ,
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

// The encodings the profile functions read: a byte-order mark tells UTF-16
// (either order) or UTF-8; without one the file is in the system's 8-bit
// code page.
enum class Encoding { EightBit, Utf8, Utf16Le, Utf16Be };

struct Decoded {
    Encoding encoding = Encoding::EightBit;
    std::string bom;
    std::string bytes;   // the text after the mark, 8-bit or UTF-8
    std::wstring units;  // the text after the mark, UTF-16
    bool wide() const { return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be; }
};

// The file's text in its encoding; nullopt for UTF-16 of an odd number of
// bytes, which cannot be written back as it was.
std::optional<Decoded> decode(const std::string& file) {
    Decoded d;
    auto starts = [&](const char* mark, std::size_t n) { return file.compare(0, n, mark, n) == 0; };
    if (starts("\xFF\xFE", 2)) {
        d.encoding = Encoding::Utf16Le;
    } else if (starts("\xFE\xFF", 2)) {
        d.encoding = Encoding::Utf16Be;
    } else if (starts("\xEF\xBB\xBF", 3)) {
        d.encoding = Encoding::Utf8;
        d.bom = file.substr(0, 3);
        d.bytes = file.substr(3);
        return d;
    } else {
        d.bytes = file;
        return d;
    }
    d.bom = file.substr(0, 2);
    if (file.size() % 2 != 0) return std::nullopt;
    const bool little = d.encoding == Encoding::Utf16Le;
    for (std::size_t i = 2; i < file.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(file[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(file[little ? i + 1 : i]);
        d.units += static_cast<wchar_t>(lo | (hi << 8));
    }
    return d;
}

std::string inCodePage(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring fromCodePage(UINT codePage, const std::string& bytes) {
    if (bytes.empty()) return {};
    const int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// Text of the file's own kind (bytes or UTF-16 units) from wide text, and back.
template <class S>
S encodeAs(Encoding encoding, const std::wstring& text);
template <>
std::string encodeAs<std::string>(Encoding encoding, const std::wstring& text) {
    return inCodePage(encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP, text);
}
template <>
std::wstring encodeAs<std::wstring>(Encoding, const std::wstring& text) {
    return text;
}
std::wstring asWide(Encoding encoding, const std::string& s) {
    return fromCodePage(encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP, s);
}
std::wstring asWide(Encoding, const std::wstring& s) {
    return s;
}

// A line and the end it had ("\r\n", "\n", "\r", or none for the last).
template <class S>
struct Line {
    S text;
    S end;
};

template <class S>
std::vector<Line<S>> splitLines(const S& text) {
    using C = typename S::value_type;
    std::vector<Line<S>> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && text[end] != C('\r') && text[end] != C('\n')) ++end;
        Line<S> line{text.substr(at, end - at), {}};
        at = end;
        if (at < text.size() && text[at] == C('\r')) line.end += text[at++];
        if (at < text.size() && text[at] == C('\n')) line.end += text[at++];
        lines.push_back(std::move(line));
    }
    return lines;
}

std::wstring trimmed(const std::wstring& s) {
    const auto first = s.find_first_not_of(L" \t\v\f\r\n");
    if (first == std::wstring::npos) return {};
    return s.substr(first, s.find_last_not_of(L" \t\v\f\r\n") - first + 1);
}

bool same(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Where a section's lines are, as the profile functions find them: the first
// section of the name, and in it the first line of each key.
struct Place {
    std::ptrdiff_t section = -1;  // its header line
    std::ptrdiff_t last = -1;     // its last line that is not empty
};

template <class S>
Place findSection(const std::vector<Line<S>>& lines, Encoding e, const std::wstring& section) {
    using C = typename S::value_type;
    Place p;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only a line that starts with a bracket can be a section's header: the
        // others are not converted, so that a large file is read fast.
        const S& text = lines[i].text;
        std::size_t first = 0;
        while (first < text.size() && (text[first] == C(' ') || text[first] == C('\t') ||
                                       text[first] == C('\v') || text[first] == C('\f'))) {
            ++first;
        }
        if (first == text.size()) continue;
        if (text[first] != C('[')) {
            if (p.section >= 0) p.last = std::ptrdiff_t(i);
            continue;
        }
        const std::wstring line = trimmed(asWide(e, text));
        const auto close = line.rfind(L']');
        if (!line.empty() && line[0] == L'[' && close != std::wstring::npos && close > 0) {
            if (p.section >= 0) break;  // only the first section of the name
            if (same(line.substr(1, close - 1), section)) p.section = p.last = std::ptrdiff_t(i);
            continue;
        }
        if (p.section >= 0 && !line.empty()) p.last = std::ptrdiff_t(i);
    }
    return p;
}

template <class S>
std::ptrdiff_t findKey(const std::vector<Line<S>>& lines, Encoding e, const Place& p,
                       const std::wstring& key) {
    if (p.section < 0) return -1;
    for (std::ptrdiff_t i = p.section + 1; i <= p.last; ++i) {
        const std::wstring line = trimmed(asWide(e, lines[std::size_t(i)].text));
        if (same(trimmed(line.substr(0, line.find(L'='))), key)) return i;
    }
    return -1;
}

// The lines with the entries put in, as the profile functions put them: in
// the first section of the name, replacing the first key of each name
// (spelled as it was), else after the section's last entry, else in a new
// section at the end. Every other line keeps its text and its end.
template <class S>
void putEntries(std::vector<Line<S>>& lines, Encoding e, const std::wstring& section,
                const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
    const S newline = encodeAs<S>(e, L"\r\n");
    for (const auto& [key, value] : entries) {
        const Place p = findSection(lines, e, section);
        const std::ptrdiff_t at = findKey(lines, e, p, key);
        if (at >= 0) {
            const std::wstring line = trimmed(asWide(e, lines[std::size_t(at)].text));
            lines[std::size_t(at)].text =
                encodeAs<S>(e, trimmed(line.substr(0, line.find(L'='))) + L"=" + value);
            continue;
        }
        std::vector<Line<S>> added;
        if (p.section < 0) added.push_back({encodeAs<S>(e, L"[" + section + L"]"), newline});
        added.push_back({encodeAs<S>(e, key + L"=" + value), newline});
        const std::size_t where = p.section < 0 ? lines.size() : std::size_t(p.last) + 1;
        // The line before gets an end, if it was the last and had none.
        if (where > 0 && lines[where - 1].end.empty()) lines[where - 1].end = newline;
        lines.insert(lines.begin() + std::ptrdiff_t(where), added.begin(), added.end());
    }
}

template <class S>
S joined(const std::vector<Line<S>>& lines) {
    S out;
    for (const Line<S>& line : lines) out += line.text + line.end;
    return out;
}

// The file's new bytes with the entries put in, in its own encoding.
std::string withEntries(const Decoded& d, const std::wstring& section,
                        const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
    if (!d.wide()) {
        auto lines = splitLines(d.bytes);
        putEntries(lines, d.encoding, section, entries);
        return d.bom + joined(lines);
    }
    auto lines = splitLines(d.units);
    putEntries(lines, d.encoding, section, entries);
    std::string out = d.bom;
    const bool little = d.encoding == Encoding::Utf16Le;
    for (const wchar_t unit : joined(lines)) {
        const char lo = static_cast<char>(unit & 0xFF);
        const char hi = static_cast<char>((unit >> 8) & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}

// An entry's value as the profile functions give it, from the file's bytes:
// nullopt when the file, the section or the key is not there.
std::optional<std::wstring> lookUp(const std::string& file, const std::wstring& section,
                                   const std::wstring& key) {
    const auto d = decode(file);
    if (!d) return std::nullopt;
    auto valueOf = [&](const auto& lines) -> std::optional<std::wstring> {
        const Place p = findSection(lines, d->encoding, section);
        const std::ptrdiff_t at = findKey(lines, d->encoding, p, key);
        if (at < 0) return std::nullopt;
        const std::wstring line = asWide(d->encoding, lines[std::size_t(at)].text);
        const auto eq = line.find(L'=');
        std::wstring value = eq == std::wstring::npos ? L"" : trimmed(line.substr(eq + 1));
        // One pair of quotes around the whole value goes.
        if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') &&
            value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    };
    return d->wide() ? valueOf(splitLines(d->units)) : valueOf(splitLines(d->bytes));
}

// Writes the bytes to a new file beside the path, flushed to the disk, and
// puts it in the path's place in one step. Throws the write error, naming
// the new file when that is what is in the way, the old file as it was.
void replaceWhole(const std::wstring& named, const std::string& bytes) {
    // Through a link, also one whose file is still to be made.
    const std::wstring path = resolvedFile(named, /*make=*/true);
    const std::wstring fresh = path + L".new";
    const HANDLE file = CreateFileW(fileForm(fresh).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD attributes = GetFileAttributesW(fileForm(fresh).c_str());
        // A folder of the new file's name is in the way, not the file itself.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            throw settingsWriteFailed(ui::narrow(fresh));
        }
        throw settingsWriteFailed(ui::narrow(named));
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    const bool closed = CloseHandle(file);
    if (whole && closed &&
        MoveFileExW(fileForm(fresh).c_str(), fileForm(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return;
    }
    DeleteFileW(fileForm(fresh).c_str());
    throw settingsWriteFailed(ui::narrow(named));
}

}  // namespace

SettingsFile::SettingsFile(std::wstring path)
    : path_(std::move(path)), turn_(fileTurnName(kSettingsTurnPrefix, path_)) {}

std::wstring SettingsFile::besideExecutable() {
    return ui::App::exeFolder() + ui::wide(kSettingsFile);
}

Text SettingsFile::readStored(TextView section, TextView key) {
    if (path_.size() >= MAX_PATH) {
        // The profile functions cannot open it: read as it is written.
        const auto file = readWhole(path_);
        if (!file) return Text();
        return ui::narrow(lookUp(*file, ui::wide(section), ui::wide(key)).value_or(L""));
    }
    wchar_t buffer[kLongestEntry + 1] = {};
    GetPrivateProfileStringW(ui::wide(section).c_str(), ui::wide(key).c_str(), L"", buffer,
                             kLongestEntry + 1, path_.c_str());
    return ui::narrow(buffer);
}

void SettingsFile::writeText(TextView section, TextView key, TextView value) {
    writeTexts(section, {{key, Text(value)}});
}

void SettingsFile::writeTexts(TextView section, const std::vector<Entry>& entries) {
    std::vector<std::pair<std::wstring, std::wstring>> wide;
    for (const Entry& e : entries) {
        wide.emplace_back(ui::wide(e.key), ui::wide(e.value));
        // A line break would make another line of its own.
        if (wide.back().second.find_first_of(L"\r\n") != std::wstring::npos) {
            throw settingsWriteFailed(ui::narrow(path_));
        }
    }
    // Copies of the program writing at once each keep the other's entries; a
    // turn not granted refuses the write rather than write over theirs.
    const NamedLock lock(turn_.c_str());
    if (!lock.owned()) throw settingsWriteFailed(ui::narrow(path_));
    const auto old = readWhole(path_);
    const auto decoded = old ? decode(*old) : std::nullopt;
    if (!decoded) throw settingsWriteFailed(ui::narrow(path_));
    if (decoded->encoding == Encoding::EightBit) {
        // What the system's 8-bit code page cannot hold is not written as
        // something else.
        for (const auto& [key, value] : wide) {
            BOOL lossy = FALSE;
            const std::wstring line = key + L"=" + value;
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, line.c_str(),
                                static_cast<int>(line.size()), nullptr, 0, nullptr, &lossy);
            if (lossy) throw settingsWriteFailed(ui::narrow(path_));
        }
    }
    const std::string bytes = withEntries(*decoded, ui::wide(section), wide);
    // A file the program could not read back whole is never written.
    if (static_cast<LONGLONG>(bytes.size()) > kMaxBytes)
        throw settingsWriteFailed(ui::narrow(path_));
    replaceWhole(path_, bytes);
}

}  // namespace pendlik
