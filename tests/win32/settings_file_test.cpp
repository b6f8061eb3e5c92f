// The settings file on the system's profile functions, against real files.
#include "win32/settings_file.h"

#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
}  // namespace pendlik
