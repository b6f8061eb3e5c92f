// The settings file: read on GetPrivateProfileStringW, written as a whole new
// file beside it that replaces the old one in one step, in the encoding the
// file has.
#include "win32/settings_file.h"

#include <windows.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/error.h"
#include "core/profile.h"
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

// Names and values as the profile functions read them: only the space and
// the ASCII control blanks are blanks; case is set aside as the system
// lowers it.
bool blank(char16_t) {
    return false;
}
char32_t fold(char32_t c) {
    if (c > 0xFFFF) return c;
    return static_cast<char32_t>(reinterpret_cast<ULONG_PTR>(
        CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}
constexpr profile::Syntax kSyntax{blank, fold};

std::u16string_view view(const std::wstring& s) {
    return {reinterpret_cast<const char16_t*>(s.data()), s.size()};
}
std::wstring wideOf(const Text& t) {
    return {t.begin(), t.end()};
}

using WideEntries = std::vector<std::pair<std::wstring, std::wstring>>;

// Whether the system's 8-bit code page has characters of two bytes, whose
// bytes might hide a line end from the text they decode to. In one of single
// bytes, and in UTF-8, only a line end's own bytes decode to a line end.
bool twoByteCodePage() {
    CPINFO info{};
    return !GetCPInfo(CP_ACP, &info) || info.MaxCharSize > 1;
}

// The file's text (bytes or UTF-16 units) with the entries put in by the
// profile files' grammar: every other line keeps its text and its end, and
// the lines added end in CR LF; nullopt when the text does not split into the
// lines its bytes do, which could not be written back.
template <class S>
std::optional<S> putEntries(const S& raw, Encoding e, const std::wstring& section,
                            const WideEntries& entries) {
    using C = typename S::value_type;
    std::wstring decoded;
    const std::wstring* wide = &decoded;
    if constexpr (std::is_same_v<S, std::wstring>) {
        wide = &raw;
    } else {
        decoded = asWide(e, raw);
    }
    const std::wstring& text = *wide;
    profile::Entries wanted;
    for (const auto& [key, value] : entries) wanted.emplace_back(view(key), view(value));
    const profile::Put put = profile::put(view(text), kSyntax, view(section), wanted);
    const S newline = encodeAs<S>(e, L"\r\n");
    S added;
    for (const Text& line : put.added) added += encodeAs<S>(e, wideOf(line)) + newline;

    S out;
    out.reserve(raw.size() + added.size() + 64);
    auto replaced = put.replaced.begin();
    std::ptrdiff_t n = 0;
    bool ended = true;  // the last line had an end
    for (std::size_t at = 0; at < raw.size(); ++n) {
        std::size_t end = at;
        while (end < raw.size() && raw[end] != C('\r') && raw[end] != C('\n')) ++end;
        std::size_t next = end;
        if (next < raw.size() && raw[next] == C('\r')) ++next;
        if (next < raw.size() && raw[next] == C('\n')) ++next;
        if (replaced != put.replaced.end() && std::ptrdiff_t(replaced->first) == n) {
            out += encodeAs<S>(e, wideOf(replaced->second));
            ++replaced;
        } else {
            out.append(raw, at, end - at);
        }
        out.append(raw, end, next - end);
        ended = next > end;
        if (n == put.after && !added.empty()) {
            // The line before gets an end, if it was the last and had none.
            if (!ended) out += newline;
            out += added;
        }
        at = next;
    }
    if (put.after < 0 && !added.empty()) {
        if (!ended) out += newline;
        out += added;
    }
    if (e == Encoding::EightBit && twoByteCodePage() &&
        profile::countLines(view(text)) != std::size_t(n)) {
        return std::nullopt;
    }
    return out;
}

// The file's new bytes with the entries put in, in its own encoding; nullopt
// when it cannot be written back so.
std::optional<std::string> withEntries(const Decoded& d, const std::wstring& section,
                                       const WideEntries& entries) {
    if (!d.wide()) {
        const auto bytes = putEntries(d.bytes, d.encoding, section, entries);
        if (!bytes) return std::nullopt;
        return d.bom + *bytes;
    }
    const auto units = putEntries(d.units, d.encoding, section, entries);
    if (!units) return std::nullopt;
    std::string out = d.bom;
    out.reserve(d.bom.size() + 2 * units->size());
    const bool little = d.encoding == Encoding::Utf16Le;
    for (const wchar_t unit : *units) {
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
    const std::wstring text = d->wide() ? d->units : asWide(d->encoding, d->bytes);
    const profile::Place p = profile::find(view(text), kSyntax, view(section), {view(key)});
    if (p.keys[0] < 0) return std::nullopt;
    return wideOf(profile::valueOf(p.keyLines[0].in(view(text)), kSyntax));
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
    const auto bytes = withEntries(*decoded, ui::wide(section), wide);
    // A file the program could not read back whole is never written.
    if (!bytes || static_cast<LONGLONG>(bytes->size()) > kMaxBytes)
        throw settingsWriteFailed(ui::narrow(path_));
    replaceWhole(path_, *bytes);
}

}  // namespace pendlik
