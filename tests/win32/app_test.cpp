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

struct StopCase {
    const wchar_t* text;
    const wchar_t* shown;
};

class WithFullStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(WithFullStop, AddsAFullStopAfterACharacterCodedAboveIt) {
    EXPECT_EQ(withFullStop(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WithFullStop,
    ::testing::Values(StopCase{L"Unable to write to C:\\x\\Pendlik.dat",
                               L"Unable to write to C:\\x\\Pendlik.dat."},
                      StopCase{L"Error 42", L"Error 42."}, StopCase{L"Done.", L"Done."},
                      StopCase{L"Invalid data type for 'n1'", L"Invalid data type for 'n1'"},
                      StopCase{L"(see above)", L"(see above)"}, StopCase{L"Stop!", L"Stop!"},
                      StopCase{L"a-", L"a-"}, StopCase{L"C:\\", L"C:\\."}, StopCase{L"a/", L"a/."},
                      StopCase{L"Chyba č", L"Chyba č."}, StopCase{L"", L""}));

}  // namespace
}  // namespace pendlik::ui
