// End-to-end tests of the turns running copies take to save: another copy holding a turn
// (stopped inside its save) makes a save wait, then refuses it with the error of a refused write
// and changes nothing; the same save goes through once the turn is free.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "fixture.h"

namespace e2e {
namespace {

// probe.exe holding one of the game's turns for a while, as a copy stopped inside its save:
// "hold-turn" with the turn's name, or "hold-settings-turn" with the settings file's path.
class TurnHolder {
public:
    TurnHolder(const std::string& command, const std::string& name, int ms)
        : argv_{"wine", probeExe().string(), command, name, std::to_string(ms)} {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pendlik-turn-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        log_ = pattern;
        launch();
    }
    ~TurnHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove(log_);
    }
    // Whether the probe took the turn; a start that Wine failed is made again.
    bool waitHeld() {
        for (int start = 1;; ++start) {
            bool ended = false;
            if (waitUntil(
                    [&] {
                        if (output().find("held") != std::string::npos) return true;
                        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
                        if (ended) pid_ = -1;
                        return ended;
                    },
                    30s) &&
                !ended) {
                return true;
            }
            if (!ended || start == kWineStarts || !wineFailedToStart(output())) return false;
            std::cerr << "Wine failed to start the probe holding the turn; started again\n";
            launch();
        }
    }
    bool waitDone() {
        return waitUntil(
            [&] {
                if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
                pid_ = -1;
                return true;
            },
            60s);
    }

private:
    void launch() { pid_ = startLogged(argv_, std::filesystem::temp_directory_path(), log_); }
    std::string output() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> argv_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
};

class TurnTest : public GameFixture {
protected:
    // Opens the settings dialog from the menu, types a cell size in it and presses Enter;
    // returns the dialog.
    std::optional<WinWindow> confirmCellSize(const std::string& size) {
        chooseMenuItem(MenuItem::Settings);
        if (HasFatalFailure()) return std::nullopt;
        auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
        if (!dialog) {
            ADD_FAILURE() << "the settings dialog did not open";
            return std::nullopt;
        }
        typeIn(*dialog, size);
        pressIn(*dialog, "Return");
        return dialog;
    }

    // Inside the game's wait for its turn (5 s), presses Enter twice, to whatever window has the
    // keyboard, as a player to whom nothing seems to happen; returns the refusal box that follows
    // once it has stayed open.
    std::optional<WinWindow> enterTwiceDuringTheWait() {
        if (waitMessageBox(1s)) {
            ADD_FAILURE() << "the write did not wait for its turn";
            return std::nullopt;
        }
        screen_->key("Return");
        screen_->key("Return");
        auto box = waitMessageBox(20s);
        if (!box) {
            ADD_FAILURE() << "no refusal box";
            return std::nullopt;
        }
        EXPECT_FALSE(waitWindowGone("#32770", 2s))
            << "a key pressed during the wait closed the box";
        return box;
    }
};

TEST_F(TurnTest, ASaveWhileAnotherCopyHoldsTheTableIsRefusedAndCanBeMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    auto dialog = waitForWindow(window_class::kName, 10s, "Zadejte jméno");
    ASSERT_TRUE(dialog) << "the name dialog did not open";
    // Longer than the game waits for its turn.
    TurnHolder holder("hold-turn", "pendlik-table", 12000);
    ASSERT_TRUE(holder.waitHeld()) << "the probe did not take the turn";
    ASSERT_NO_FATAL_FAILURE(typeIn(*dialog, "Bob"));
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    auto box = waitMessageBox(20s);
    ASSERT_TRUE(box) << "the save went on without its turn";
    EXPECT_EQ(messageText(*box), "Failed to set data for 'n1'");
    EXPECT_TRUE(probe::regList(kScoresKey).empty()) << "the refused save wrote into the key";
    EXPECT_FALSE(probe::regKeyExists(kScoresKey + "\\journal"));
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    EXPECT_FALSE(waitForWindow(window_class::kTable, 1s))
        << "the table was shown after a refused save";

    // The turn free again, the next game's save goes through.
    ASSERT_TRUE(holder.waitDone());
    ASSERT_NO_FATAL_FAILURE(press("Return"));
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    // The name dialog still holds the name given before.
    ASSERT_NO_FATAL_FAILURE(enterNameAndCloseTable(""));
    const auto n1 = probe::regGet(kScoresKey, "n1");
    ASSERT_TRUE(n1);
    EXPECT_EQ(n1->data, "xBxoxb");
}

// Keys pressed while the game waits for its turn are dropped: a player who presses Enter again
// because nothing seems to happen sees the refusal box, and no new game starts behind it.
TEST_F(TurnTest, EnterPressedWhileASaveWaitsForTheTableIsDroppedNotPlayedOnTheRefusal) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    ASSERT_NO_FATAL_FAILURE(scoreOnePoint());
    auto dialog = waitForWindow(window_class::kName, 10s, "Zadejte jméno");
    ASSERT_TRUE(dialog) << "the name dialog did not open";
    TurnHolder holder("hold-turn", "pendlik-table", 12000);
    ASSERT_TRUE(holder.waitHeld()) << "the probe did not take the turn";
    ASSERT_NO_FATAL_FAILURE(typeIn(*dialog, "Bob"));
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    auto box = enterTwiceDuringTheWait();
    ASSERT_TRUE(box);
    EXPECT_EQ(messageText(*box), "Failed to set data for 'n1'");
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    auto s = strip();
    const auto after = s.cells();
    EXPECT_FALSE(waitUntil([&] { return s.cells() != after; }, 2s))
        << "a key pressed during the wait started a new game";
}

TEST_F(TurnTest, ACellSizeConfirmedWhileAnotherCopyHoldsTheFileIsRefusedAndCanBeConfirmedAgain) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    TurnHolder holder("hold-settings-turn", winePath(game_->settingsPath()), 12000);
    ASSERT_TRUE(holder.waitHeld()) << "the probe did not take the turn";
    auto dialog = confirmCellSize("20");
    ASSERT_TRUE(dialog);
    auto box = waitMessageBox(20s);
    ASSERT_TRUE(box) << "the write went on without its turn";
    EXPECT_EQ(messageText(*box), "Unable to write to " + winePath(game_->settingsPath()) + ".");
    EXPECT_EQ(game_->settings(), cornerSettings()) << "the refused write changed the file";
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    ASSERT_TRUE(waitForWindow(window_class::kSettings, 2s, "Nastavení")) << "the dialog closed";

    // The turn free again, the same OK stores the cell size.
    ASSERT_TRUE(holder.waitDone());
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 10s))
        << "the second OK did not close the dialog";
    EXPECT_EQ(iniValue(game_->settings().value_or(""), "nastav", "lupa"), "20");
    auto now = waitForWindow(window_class::kGame, 5s, "Pendlik");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->rect.right - now->rect.left, 21 * 20 + 2);
}

// The same in the settings dialog: the refusal box stays, and the dialog stays open behind it.
TEST_F(TurnTest, EnterPressedWhileACellSizeWaitsForTheFileIsDroppedNotPlayedOnTheRefusal) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    // Held for longer than two of the game's waits.
    TurnHolder holder("hold-settings-turn", winePath(game_->settingsPath()), 30000);
    ASSERT_TRUE(holder.waitHeld()) << "the probe did not take the turn";
    auto dialog = confirmCellSize("20");
    ASSERT_TRUE(dialog);
    auto box = enterTwiceDuringTheWait();
    ASSERT_TRUE(box);
    EXPECT_EQ(game_->settings(), cornerSettings()) << "the refused write changed the file";
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    // Nor does one act after it: no second write waits and is refused, the dialog stays.
    EXPECT_FALSE(waitMessageBox(8s)) << "a key pressed during the wait confirmed the size again";
    EXPECT_TRUE(waitForWindow(window_class::kSettings, 1s, "Nastavení")) << "the dialog closed";
}

// Each settings file has a turn of its own: a copy stopped while it writes the file of another
// folder keeps nobody from writing this one.
TEST_F(TurnTest, ACopyHoldingAnotherFoldersSettingsFileDoesNotHoldThisOne) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    const std::filesystem::path other = game_->folder() / "other" / "Pendlik.dat";
    TurnHolder holder("hold-settings-turn", winePath(other), 12000);
    ASSERT_TRUE(holder.waitHeld()) << "the probe did not take the turn";
    auto dialog = confirmCellSize("20");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 20s)) << "the dialog stays open";
    EXPECT_FALSE(waitMessageBox(1s)) << "the write was refused";
    EXPECT_EQ(iniValue(game_->settings().value_or(""), "nastav", "lupa"), "20");
}

}  // namespace
}  // namespace e2e
