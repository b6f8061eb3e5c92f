// The application's title and the error box's full stop.
#include "win32/app.h"

#include <gtest/gtest.h>

#include "win32/settings_file.h"

namespace pendlik::ui {
namespace {

struct TitleCase {
    const wchar_t* path;
    const wchar_t* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << toUtf8(narrow(c.path));
}

class ApplicationTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
    EXPECT_EQ(applicationTitle(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationTitle,
    ::testing::Values(TitleCase{L"C:\\x\\PENDLIK.EXE", L"Pendlik"},
                      TitleCase{L"C:\\Games\\Pendlik.exe", L"Pendlik"},
                      TitleCase{L"C:\\A.B.C.EXE", L"A"},
                      TitleCase{L"C:\\a.b.c.exe", L"a"},  // the first character keeps its case
                      TitleCase{L"C:\\dir.v2\\GAME", L"Game"},  // a dot in the folder is not cut
                      TitleCase{L"\\\\server\\share\\hRA.Exe", L"hra"},
                      TitleCase{L"C:\\x\\ŽLUŤOUČKÝ KŮŇ.EXE", L"Žluťoučký kůň"},
                      TitleCase{L"C:\\x\\ΠΑΙΧΝΙΔΙ.exe", L"Παιχνιδι"},
                      TitleCase{L"C:\\x\\.hidden.exe", L""},
                      TitleCase{L"PENDLIK.EXE", L"Pendlik"}));

TEST(ApplicationTitle, OfThisProgramIsTakenFromItsExecutable) {
    EXPECT_EQ(App::title(), L"win32_tests");  // its first character as it stands
    const std::wstring folder = App::exeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(SettingsFile::besideExecutable(), folder + L"Pendlik.dat");
}

}  // namespace
}  // namespace pendlik::ui
