// End-to-end tests of what a player earned or set surviving trouble: two games saving at once, an
// unreadable row, a settings file that cannot be written, a pasted name, and the end of the
// desktop session. (The table's key deleted while the game runs is in scores_test.cpp.)
#include <cstdio>
#include <fstream>
#include <map>

#include "fixture.h"

namespace e2e {
namespace {

class KeepingTest : public GameFixture {
protected:
    // Makes the game window the active one as a player does, with a click on its strip.
    void activate() {
        screen_->click(window_.rect.left + 30, window_.rect.top + 8);
        ASSERT_TRUE(screen_->focus(xwindow_));
    }
};

std::map<std::string, std::string> storedData() {
    std::map<std::string, std::string> out;
    for (auto& value : probe::regList(kScoresKey)) out[value.name] = value.data;
    return out;
}

TEST_F(KeepingTest, TwoGamesThatEachScoreKeepBothRows) {
    // Both start on the empty table; the first saves its row while the second runs.
    ASSERT_NO_FATAL_FAILURE(start("[anastav]\r\nleft=20\r\ntop=20\r\n"));
    std::unique_ptr<GameProcess> first = std::move(game_);
    const WinWindow firstWindow = window_;
    const Window firstX = xwindow_;
    ASSERT_NO_FATAL_FAILURE(
        start("[anastav]\r\nleft=20\r\ntop=120\r\n", "Pendlik.exe", firstWindow.rect));
    std::unique_ptr<GameProcess> second = std::move(game_);
    const WinWindow secondWindow = window_;
    const Window secondX = xwindow_;

    game_ = std::move(first);
    window_ = firstWindow;
    xwindow_ = firstX;
    activate();
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    ASSERT_NO_FATAL_FAILURE(enterNameAndCloseTable("Ann"));
    ASSERT_EQ(storedData()["n1"], "xAxnxn");

    // The second game has been running all along on the table it loaded at its start.
    first = std::move(game_);
    game_ = std::move(second);
    window_ = secondWindow;
    xwindow_ = secondX;
    activate();
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    ASSERT_NO_FATAL_FAILURE(enterNameAndCloseTable("Bob"));

    auto stored = storedData();
    EXPECT_EQ(stored["n1"], "xAxnxn") << "the first game's row is kept";
    EXPECT_EQ(stored["b1"], "474");
    EXPECT_EQ(stored["n2"], "xBxoxb");
    EXPECT_EQ(stored["b2"], "474");
    first.reset();
}

TEST_F(KeepingTest, AnUnreadableRowCostsThatRowAloneWhenTheNextGameSaves) {
    std::vector<std::string> args;
    for (int k = 1; k <= 10; ++k) {
        const std::string n = "n" + std::to_string(k % 10), b = "b" + std::to_string(k % 10);
        const std::string score = std::to_string(473 + (k < 10 ? 10 - k : 0));
        if (!args.empty()) args.push_back(";");
        if (k == 3) {
            args.insert(args.end(), {"reg-set", kScoresKey, n, "binary", "0102"});
        } else {
            args.insert(args.end(), {"reg-set", kScoresKey, n, "sz", "xRx" + std::to_string(k)});
        }
        args.insert(args.end(), {";", "reg-set", kScoresKey, b, "sz", score});
    }
    probe::run(args);
    const auto before = storedData();

    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(messageText(*box), "Invalid data type for 'n3'");
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    press("Return");  // the game waits for Enter
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    ASSERT_NO_FATAL_FAILURE(enterNameAndCloseTable("Eva"));

    auto after = storedData();
    for (int k = 4; k <= 9; ++k) {
        const std::string n = "n" + std::to_string(k), b = "b" + std::to_string(k);
        EXPECT_EQ(after[n], before.at(n)) << n;
        EXPECT_EQ(after[b], before.at(b)) << b;
    }
    EXPECT_EQ(after["n0"], "xExvxa") << "the new row takes the tenth place";
    EXPECT_EQ(after["b0"], "474");
}

TEST_F(KeepingTest, ARefusedScaleLeavesTheGameAsItWas) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    // A folder in the file's place: written to by no one, root included.
    std::filesystem::remove(game_->settingsPath());
    std::filesystem::create_directory(game_->settingsPath());
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(MenuItem::Settings));
    auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
    ASSERT_TRUE(dialog) << "the settings dialog did not open";
    ASSERT_NO_FATAL_FAILURE(typeIn(*dialog, "20"));
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no error for the settings dialog's OK";
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    probe::close(dialog->hwnd);
    ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 10s))
        << "the dialog's close box did not close it";

    auto now = waitForWindow(window_class::kGame, 5s, "Pendlik");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->rect, window_.rect) << "the window keeps the size of the cell size in force";
    // And a press on the target is still a hit: the next countdown starts, no summary.
    ASSERT_NO_FATAL_FAILURE(hitTheTarget());
    auto s = strip();
    EXPECT_TRUE(waitUntil(
        [&] {
            return cellsOf(s.cells(), kRed) == std::vector<int>{7, 13};
        },
        5s))
        << "the press on the target was not a hit";
}

TEST_F(KeepingTest, APastedRowOfEmojiIsStoredAsWholeCharacters) {
    // Two letters and fourteen characters of two UTF-16 units each: thirteen characters fit.
    std::string pasted = "ab";
    for (int i = 0; i < 14; ++i) pasted += "\U0001F600";
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    auto dialog = waitForWindow(window_class::kName, 10s, "Zadejte jméno");
    ASSERT_TRUE(dialog) << "the name dialog did not open";
    probe::run({"clipboard", pasted});
    ASSERT_NO_FATAL_FAILURE(focusOn(*dialog));
    screen_->keyWith("Control_L", "v");
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    auto table = waitForWindow(window_class::kTable, 10s, "Tabulka  nejlepších hráčů");
    ASSERT_TRUE(table) << "no table after the name";
    ASSERT_NO_FATAL_FAILURE(pressIn(*table, "Return"));

    std::string coded = "xaxb";
    for (int i = 0; i < 11; ++i) coded += "x\U0001F600";
    EXPECT_EQ(storedData()["n1"], coded) << "eleven whole emoji after the two letters";
}

// A symbolic link in the settings file's place is written through: the file it names takes the
// place, and the link stays a link.
TEST_F(KeepingTest, ASettingsFileThatIsALinkIsWrittenThrough) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    const std::filesystem::path link = game_->settingsPath();
    const std::filesystem::path real = game_->folder() / "elsewhere" / "real.dat";
    std::filesystem::create_directory(real.parent_path());
    std::filesystem::rename(link, real);
    std::filesystem::create_symlink("elsewhere/real.dat", link);
    press("Escape");
    ASSERT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced by a file";
    std::ifstream in(real, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(iniValue(text, "anastav", "left"), std::to_string(window_.rect.left));
    EXPECT_EQ(iniValue(text, "anastav", "top"), std::to_string(window_.rect.top));
    EXPECT_FALSE(std::filesystem::exists(real.parent_path() / "real.dat.new"));
    EXPECT_FALSE(std::filesystem::exists(game_->folder() / "Pendlik.dat.new"));
}

// A link whose file does not exist yet is written through too: the file is made where the link
// points, and the link stays.
TEST_F(KeepingTest, ASettingsFileThatIsALinkToNothingYetIsWrittenThrough) {
    ASSERT_NO_FATAL_FAILURE(start());  // nothing stored
    const std::filesystem::path link = game_->settingsPath();
    const std::filesystem::path real = game_->folder() / "elsewhere" / "real.dat";
    std::filesystem::create_directory(real.parent_path());
    std::filesystem::create_symlink("elsewhere/real.dat", link);
    press("Escape");
    ASSERT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced by a file";
    std::ifstream in(real, std::ios::binary);
    ASSERT_TRUE(in) << "the file the link names was not made";
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(iniValue(text, "anastav", "left"), std::to_string(window_.rect.left));
    EXPECT_EQ(iniValue(text, "anastav", "top"), std::to_string(window_.rect.top));
    EXPECT_FALSE(std::filesystem::exists(real.parent_path() / "real.dat.new"));
    EXPECT_FALSE(std::filesystem::exists(game_->folder() / "Pendlik.dat.new"));
}

TEST_F(KeepingTest, TheEndOfTheDesktopSessionWritesThePlace) {
    ASSERT_NO_FATAL_FAILURE(start());  // centred, nothing stored
    ASSERT_FALSE(game_->settings()) << "a settings file before the end";
    // A log-off: Windows asks the window whether the session may end, then tells it that it
    // does. (wineboot -e does the same to every program, but also ends the Wine desktop the
    // tests after this one need.)
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", window_.hwnd);
    probe::run({"end-session", handle});
    ASSERT_TRUE(waitUntil([&] { return game_->settings().has_value(); }, 20s))
        << "nothing written at the end of the session";
    auto settings = game_->settings();
    EXPECT_EQ(iniValue(*settings, "anastav", "left"), std::to_string(window_.rect.left));
    EXPECT_EQ(iniValue(*settings, "anastav", "top"), std::to_string(window_.rect.top));
}

}  // namespace
}  // namespace e2e
