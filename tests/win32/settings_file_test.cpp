// The settings file on the system's profile functions, against real files.
#include "win32/settings_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "win32/app.h"
#include "win32/file_place.h"
#include "win32/named_lock.h"

namespace pendlik {
namespace {

std::string readAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::wstring& path, const std::string& text) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
}

// A folder of its own under the system's temporary folder.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"pendlik-settings-" +
                  std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) +
                  L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        path_ = folder_ + L"Pendlik.dat";
    }
    void TearDown() override {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW((path_ + L".new").c_str());
        RemoveDirectoryW(path_.c_str());  // where a test made the path a folder
        RemoveDirectoryW(folder_.c_str());
    }

    std::wstring folder_;
    std::wstring path_;
};

TEST_F(SettingsFileTest, AnAbsentFileGivesEveryDefault) {
    SettingsFile file(path_);
    EXPECT_EQ(file.readInt(kScaleSection, kScaleKey, kDefaultScale), 10);
    EXPECT_EQ(file.readInt(kPlaceSection, kLeftKey, 397), 397);
    EXPECT_EQ(file.readInt(kPlaceSection, kTopKey, -3), -3);
    EXPECT_EQ(file.readText(kScaleSection, kScaleKey), u"");
    EXPECT_EQ(GetFileAttributesW(path_.c_str()), INVALID_FILE_ATTRIBUTES) << "reading made a file";
}

TEST_F(SettingsFileTest, ReadsEntriesAsIntegerText) {
    writeAll(path_,
             "[nastav]\r\nlupa=0x10\r\n[anastav]\r\nleft=abc\r\ntop=-40\r\n"
             "[other]\r\nlupa=7\r\n");
    SettingsFile file(path_);
    EXPECT_EQ(file.readInt(kScaleSection, kScaleKey, kDefaultScale), 16);
    EXPECT_EQ(file.readInt(kPlaceSection, kLeftKey, 123), 123);
    EXPECT_EQ(file.readInt(kPlaceSection, kTopKey, 0), -40);
    EXPECT_EQ(file.readInt(u"other", kScaleKey, 0), 7);
}

TEST_F(SettingsFileTest, AnAbcEntryReadsAsTheDefaultScale) {
    writeAll(path_, "[nastav]\r\nlupa=abc\r\n");
    EXPECT_EQ(SettingsFile(path_).readInt(kScaleSection, kScaleKey, kDefaultScale), 10);
}

TEST_F(SettingsFileTest, WritingCreatesTheFileWithItsSections) {
    {
        SettingsFile file(path_);
        file.writeInt(kScaleSection, kScaleKey, 12);
        file.writeInt(kPlaceSection, kLeftKey, 300);
        file.writeInt(kPlaceSection, kTopKey, -40);
    }
    const std::string text = readAll(path_);
    EXPECT_NE(text.find("[nastav]"), std::string::npos) << text;
    EXPECT_NE(text.find("lupa=12"), std::string::npos) << text;
    EXPECT_NE(text.find("[anastav]"), std::string::npos) << text;
    EXPECT_NE(text.find("left=300"), std::string::npos) << text;
    EXPECT_NE(text.find("top=-40"), std::string::npos) << text;
    EXPECT_LT(text.find("lupa="), text.find("[anastav]")) << text;

    // A second store on the same file reads what the first wrote.
    SettingsFile again(path_);
    EXPECT_EQ(again.readInt(kScaleSection, kScaleKey, kDefaultScale), 12);
    EXPECT_EQ(again.readInt(kPlaceSection, kLeftKey, 0), 300);
    EXPECT_EQ(again.readInt(kPlaceSection, kTopKey, 0), -40);
}

TEST_F(SettingsFileTest, WritingReplacesAnEntryAndKeepsTheOthers) {
    writeAll(path_, "[anastav]\r\nleft=5\r\ntop=6\r\n");
    SettingsFile file(path_);
    file.writeInt(kPlaceSection, kLeftKey, -2147483647 - 1);
    file.writeInt(kScaleSection, kScaleKey, 0);
    EXPECT_EQ(file.readInt(kPlaceSection, kLeftKey, 0), -2147483647 - 1);
    EXPECT_EQ(file.readInt(kPlaceSection, kTopKey, 0), 6);
    EXPECT_EQ(file.readInt(kScaleSection, kScaleKey, kDefaultScale), 0);
    EXPECT_EQ(readAll(path_).find("left=5"), std::string::npos);
}

TEST_F(SettingsFileTest, ARefusedWriteNamesTheFullPath) {
    // As root, Wine ignores read-only bits: a folder in the file's place
    // refuses the write instead.
    ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
    SettingsFile file(path_);
    try {
        file.writeInt(kScaleSection, kScaleKey, 12);
        FAIL() << "the write was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(ui::wide(e.text()), L"Unable to write to " + path_);
    }
}

// The file's identity: a file put in the path's place has a new one, a file
// rewritten in place keeps its own.
std::uint64_t fileIndex(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// The old file is replaced whole, never rewritten in place (a kill in the
// middle of that would leave it cut), and every line the write does not touch
// keeps its bytes.
TEST_F(SettingsFileTest, AWriteReplacesTheWholeFileAndKeepsOtherLinesBytes) {
    writeAll(path_, "; caf\xe9\r\n[anastav]\r\nleft=5\r\n\r\n[nastav]\nlupa=3\n");
    const std::uint64_t before = fileIndex(path_);
    ASSERT_NE(before, 0u);
    SettingsFile(path_).writeInt(kPlaceSection, kTopKey, 40);
    EXPECT_NE(fileIndex(path_), before) << "the old file was rewritten in place";
    EXPECT_EQ(readAll(path_),
              "; caf\xe9\r\n[anastav]\r\nleft=5\r\ntop=40\r\n\r\n[nastav]\nlupa=3\n");
    EXPECT_EQ(GetFileAttributesW((path_ + L".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Whatever refuses the write, the error names what is in the way and the old
// file stays byte for byte.
TEST_F(SettingsFileTest, ARefusedWriteLeavesTheOldFileWhole) {
    const std::string plain = "[nastav]\r\nlupa=12\r\n";
    struct Case {
        const char* what;
        std::string file;
        bool blockNewCopy;
    };
    for (const Case& c : {
             Case{"a folder where the new copy goes", plain, true},
             Case{"UTF-16 of an odd number of bytes", std::string("\xFF\xFE[\0n\0]", 7), false},
             Case{"a file too large to be the program's", plain + std::string(16 << 20, ';'),
                  false},
             Case{"a write that would take the file past what is read",
                  "[nastav]\r\n" + std::string((16 << 20) - 14, ';'), false},
         }) {
        SCOPED_TRACE(c.what);
        writeAll(path_, c.file);
        if (c.blockNewCopy) {
            ASSERT_TRUE(CreateDirectoryW((path_ + L".new").c_str(), nullptr));
        }
        try {
            SettingsFile(path_).writeInt(kScaleSection, kScaleKey, 7);
            ADD_FAILURE() << "the write was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(ui::wide(e.text()),
                      L"Unable to write to " + path_ + (c.blockNewCopy ? L".new" : L""));
        }
        EXPECT_TRUE(readAll(path_) == c.file);
        RemoveDirectoryW((path_ + L".new").c_str());
    }
}

std::string utf16(const std::wstring& text, bool bigEndian) {
    std::string out;
    for (wchar_t unit : text) {
        const char lo = static_cast<char>(unit & 0xFF);
        const char hi = static_cast<char>(unit >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// A file is written back in the encoding it was read in, the byte-order mark
// kept (here right before a section's header, as an editor saves it), with no
// second section, so that what is written is what the profile
// functions read next; the lines not written keep their text.
TEST_F(SettingsFileTest, AFileIsWrittenInTheEncodingItWasReadIn) {
    const std::wstring before =
        L"[nastav]\r\nlupa=3\r\n; Žluťoučký kůň\r\n[anastav]\r\nleft=5\r\ntop=6\r\n";
    const std::wstring after =
        L"[nastav]\r\nlupa=20\r\n; Žluťoučký kůň\r\n[anastav]\r\nleft=-7\r\ntop=8\r\n";
    auto utf8 = [](const std::wstring& w) {
        std::string out(
            static_cast<std::size_t>(WideCharToMultiByte(
                CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr)),
            '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr);
        return out;
    };
    struct Case {
        const char* what;
        std::string file;
        std::string want;
    };
    for (const Case& c : {
             Case{"UTF-16, big-endian", "\xFE\xFF" + utf16(before, true),
                  "\xFE\xFF" + utf16(after, true)},
             Case{"UTF-16, little-endian", "\xFF\xFE" + utf16(before, false),
                  "\xFF\xFE" + utf16(after, false)},
             Case{"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8(before),
                  "\xEF\xBB\xBF" + utf8(after)},
             Case{"8-bit", "; caf\xE9\r\n[nastav]\r\nlupa=3\r\n[anastav]\r\nleft=5\r\ntop=6\r\n",
                  "; caf\xE9\r\n[nastav]\r\nlupa=20\r\n[anastav]\r\nleft=-7\r\ntop=8\r\n"},
         }) {
        SCOPED_TRACE(c.what);
        writeAll(path_, c.file);
        {
            SettingsFile file(path_);
            ASSERT_EQ(file.readInt(kScaleSection, kScaleKey, kDefaultScale), 3);
            file.writeInt(kScaleSection, kScaleKey, 20);
            file.writeInts(kPlaceSection, {{kLeftKey, -7}, {kTopKey, 8}});
        }
        EXPECT_TRUE(readAll(path_) == c.want) << readAll(path_);
        SettingsFile again(path_);
        EXPECT_EQ(again.readInt(kScaleSection, kScaleKey, kDefaultScale), 20);
        EXPECT_EQ(again.readInt(kPlaceSection, kLeftKey, 0), -7);
        EXPECT_EQ(again.readInt(kPlaceSection, kTopKey, 0), 8);
    }
}

// Lines that are not the program's (binary garbage, a lone carriage return,
// no end on the last line) keep their bytes and their ends.
TEST_F(SettingsFileTest, LinesNotWrittenKeepTheirEnds) {
    const std::string garbage("\x01\x02\x7F\x80\xFF\r\x00\x10junk\n\n[nastav]\rlupa=3", 27);
    writeAll(path_, garbage);
    SettingsFile(path_).writeInts(kPlaceSection, {{kLeftKey, 1}, {kTopKey, 2}});
    EXPECT_TRUE(readAll(path_) == garbage + "\r\n[anastav]\r\nleft=1\r\ntop=2\r\n")
        << readAll(path_);
}

// A folder so deep that the file's path is longer than the profile functions
// read: the settings written there are read back.
TEST_F(SettingsFileTest, AFileInADeepFolderIsReadBack) {
    std::wstring deep = folder_;
    std::vector<std::wstring> made;
    while (deep.size() < MAX_PATH + 20) {
        deep += L"hluboka-slozka-" + std::to_wstring(made.size()) + L"\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
        made.push_back(deep);
    }
    const std::wstring path = deep + L"Pendlik.dat";
    {
        SettingsFile file(path);
        file.writeInt(kScaleSection, kScaleKey, 33);
        file.writeInts(kPlaceSection, {{kLeftKey, -12}, {kTopKey, 34}});
    }
    SettingsFile again(path);
    EXPECT_EQ(again.readInt(kScaleSection, kScaleKey, kDefaultScale), 33);
    EXPECT_EQ(again.readInt(kPlaceSection, kLeftKey, 0), -12);
    EXPECT_EQ(again.readInt(kPlaceSection, kTopKey, 0), 34);
    EXPECT_EQ(again.readInt(u"other", kTopKey, 99), 99);
    DeleteFileW((L"\\\\?\\" + path).c_str());
    for (auto d = made.rbegin(); d != made.rend(); ++d) RemoveDirectoryW((L"\\\\?\\" + *d).c_str());
}

// Renames onto the file in its folder while `write` runs: each is one replace.
int replacesDuring(const std::wstring& folder, const std::wstring& name,
                   const std::function<void()>& write) {
    const HANDLE dir = CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (dir == INVALID_HANDLE_VALUE) return -1;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    alignas(DWORD) char buffer[16384];
    auto watch = [&] {
        ResetEvent(ov.hEvent);
        return ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &ov, nullptr);
    };
    int replaces = 0;
    if (watch()) {
        write();
        // Until the folder has been quiet for a while.
        while (WaitForSingleObject(ov.hEvent, 1000) == WAIT_OBJECT_0) {
            DWORD got = 0;
            if (!GetOverlappedResult(dir, &ov, &got, FALSE)) break;
            for (DWORD at = 0; got > 0;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
                const std::wstring file(info->FileName, info->FileNameLength / sizeof(wchar_t));
                if (info->Action == FILE_ACTION_RENAMED_NEW_NAME && file == name) ++replaces;
                if (!info->NextEntryOffset) break;
                at += info->NextEntryOffset;
            }
            if (!watch()) break;
        }
    } else {
        replaces = -1;
    }
    CancelIo(dir);
    CloseHandle(ov.hEvent);
    CloseHandle(dir);
    return replaces;
}

// The place is written as one replace of the file, so that a kill cannot
// leave the new left beside the old top.
TEST_F(SettingsFileTest, ThePlaceIsOneReplace) {
    writeAll(path_, "[nastav]\r\nlupa=12\r\n[anastav]\r\nleft=1\r\ntop=2\r\n");
    SettingsFile file(path_);
    const int replaces = replacesDuring(folder_, L"Pendlik.dat", [&] {
        file.writeInts(kPlaceSection, {{kLeftKey, 300}, {kTopKey, 40}});
    });
    ASSERT_NE(replaces, -1) << "the folder cannot be watched";
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(readAll(path_), "[nastav]\r\nlupa=12\r\n[anastav]\r\nleft=300\r\ntop=40\r\n");
}

// Another copy holds its turn for the file past the patience: the write is
// refused with the text of a refused write, the file unchanged; once the turn
// is free the same write goes through.
TEST_F(SettingsFileTest, AWriteWhileAnotherCopyHoldsItsTurnIsRefused) {
    const DWORD before = NamedLock::setPatience(300);
    writeAll(path_, "[nastav]\r\nlupa=10\r\n");
    const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A turn of this test's own, so that no other test's waits here.
    const std::wstring turn = L"pendlik-settings-test-" + std::to_wstring(GetCurrentProcessId());
    std::thread other([&] {
        const NamedLock lock(turn.c_str());
        SetEvent(held);
        WaitForSingleObject(go, 60000);
    });
    WaitForSingleObject(held, 60000);
    SettingsFile file(path_, turn);
    try {
        file.writeInt(kScaleSection, kScaleKey, 20);
        ADD_FAILURE() << "the write went on without the turn";
    } catch (const Error& e) {
        EXPECT_EQ(ui::wide(e.text()), L"Unable to write to " + path_);
    }
    EXPECT_EQ(readAll(path_), "[nastav]\r\nlupa=10\r\n");
    SetEvent(go);
    other.join();
    file.writeInt(kScaleSection, kScaleKey, 20);
    EXPECT_EQ(file.readInt(kScaleSection, kScaleKey, kDefaultScale), 20);
    CloseHandle(held);
    CloseHandle(go);
    NamedLock::setPatience(before);
}

// The turn of a file is named from its full path: every spelling of one file gives one name, other
// files other names, and a path too long for a mutex's name a short name of its own.
TEST_F(SettingsFileTest, ATurnIsNamedFromTheFilesFullPath) {
    const std::wstring name = fileTurnName(kSettingsTurnPrefix, path_);
    EXPECT_EQ(name.rfind(L"pendlik-settings:", 0), 0u) << name;
    EXPECT_EQ(name.find(L'\\'), std::wstring::npos) << "a backslash in a mutex's name: " << name;
    std::wstring upper = path_;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    std::wstring slashes = path_;
    for (wchar_t& c : slashes) {
        if (c == L'\\') c = L'/';
    }
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW(folder_.c_str());
    for (const std::wstring& same :
         {upper, slashes, folder_ + L"sub\\..\\Pendlik.dat", std::wstring(L"Pendlik.dat")}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(fileTurnName(kSettingsTurnPrefix, same), name);
    }
    SetCurrentDirectoryW(current);
    for (const std::wstring& other : {folder_ + L"other\\Pendlik.dat", folder_ + L"Pendlik.da"}) {
        SCOPED_TRACE(other);
        EXPECT_NE(fileTurnName(kSettingsTurnPrefix, other), name);
    }
    const std::wstring deep =
        folder_ + std::wstring(200, L'a') + L"\\" + std::wstring(200, L'b') + L"\\Pendlik.dat";
    const std::wstring hashed = fileTurnName(kSettingsTurnPrefix, deep);
    EXPECT_LT(hashed.size() + 8, std::size_t{MAX_PATH}) << "too long for a mutex: " << hashed;
    EXPECT_EQ(hashed.rfind(L"pendlik-settings:", 0), 0u) << hashed;
    EXPECT_NE(fileTurnName(kSettingsTurnPrefix, deep + L"x"), hashed);
    EXPECT_EQ(fileTurnName(kSettingsTurnPrefix, deep), hashed);
}

// A copy that holds the turn of one folder's file makes that file's writes wait and be refused,
// however the path is spelled, but not the writes of another folder's file.
TEST_F(SettingsFileTest, AHeldTurnHoldsItsOwnFileAndNoOther) {
    const DWORD before = NamedLock::setPatience(300);
    const std::wstring otherFolder = folder_ + L"other\\";
    ASSERT_TRUE(CreateDirectoryW(otherFolder.c_str(), nullptr));
    const std::wstring otherPath = otherFolder + L"Pendlik.dat";
    const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        const NamedLock lock(SettingsFile(otherPath).turn().c_str());
        SetEvent(held);
        WaitForSingleObject(go, 60000);
    });
    WaitForSingleObject(held, 60000);
    SettingsFile(path_).writeInt(kScaleSection, kScaleKey, 20);
    EXPECT_EQ(SettingsFile(path_).readInt(kScaleSection, kScaleKey, kDefaultScale), 20);
    std::wstring upper = otherPath;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    try {
        SettingsFile(upper).writeInt(kScaleSection, kScaleKey, 30);
        ADD_FAILURE() << "the write went on without the turn";
    } catch (const Error&) {
    }
    EXPECT_EQ(GetFileAttributesW(otherPath.c_str()), INVALID_FILE_ATTRIBUTES);
    SetEvent(go);
    other.join();
    SettingsFile(otherPath).writeInt(kScaleSection, kScaleKey, 30);
    EXPECT_EQ(SettingsFile(otherPath).readInt(kScaleSection, kScaleKey, kDefaultScale), 30);
    DeleteFileW(otherPath.c_str());
    RemoveDirectoryW(otherFolder.c_str());
    CloseHandle(held);
    CloseHandle(go);
    NamedLock::setPatience(before);
}

}  // namespace
}  // namespace pendlik
