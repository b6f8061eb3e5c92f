// The settings file on the system's profile functions, against real files.
#include "win32/settings_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "core/error.h"
#include "win32/app.h"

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
              "; caf\xe9\r\n[anastav]\r\nleft=5\r\ntop=40\r\n\r\n[nastav]\r\nlupa=3\r\n");
    EXPECT_EQ(GetFileAttributesW((path_ + L".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Whatever refuses the write, the error names the file and the old file
// stays byte for byte.
TEST_F(SettingsFileTest, ARefusedWriteLeavesTheOldFileWhole) {
    const std::string plain = "[nastav]\r\nlupa=12\r\n";
    struct Case {
        const char* what;
        std::string file;
        bool blockNewCopy;
    };
    for (const Case& c : {
             Case{"the new copy cannot be made", plain, true},
             Case{"a file of wide characters", std::string("\xFF\xFE[\0n\0]\0", 8), false},
             Case{"a file too large to be the program's", plain + std::string(16 << 20, ';'),
                  false},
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
            EXPECT_EQ(ui::wide(e.text()), L"Unable to write to " + path_);
        }
        EXPECT_TRUE(readAll(path_) == c.file);
        RemoveDirectoryW((path_ + L".new").c_str());
    }
}

}  // namespace
}  // namespace pendlik
