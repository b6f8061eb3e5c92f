// Test fixture for end-to-end tests: a clean registry, one game process, its window on screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include "harness.h"

namespace e2e {

// A row of the high-score table as the table window's labels show it.
struct TableRow {
    std::string name, score;
    friend bool operator==(const TableRow&, const TableRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TableRow& row) {
        return out << "{\"" << row.name << "\", \"" << row.score << "\"}";
    }
};

// The ten rows of the table window: the labels at (64, 8 + 16k) and (184, 8 + 16k) of its client
// area, k = 1 to 10.
inline std::vector<TableRow> tableRows(const WinWindow& table) {
    std::vector<TableRow> rows(10);
    for (const auto& child : probe::children(table.hwnd)) {
        const int x = child.rect.left - table.client.left;
        const int y = child.rect.top - table.client.top;
        const int k = (y - 8) / 16;
        if ((y - 8) % 16 != 0 || k < 1 || k > 10) continue;
        if (x == 64) rows[static_cast<size_t>(k - 1)].name = child.text;
        if (x == 184) rows[static_cast<size_t>(k - 1)].score = child.text;
    }
    return rows;
}

// Every top-level window, one a line, for a failure's message.
inline std::string describe(const std::vector<WinWindow>& windows) {
    std::ostringstream out;
    for (const auto& w : windows) {
        out << "  " << w.className << " \"" << w.title << "\" pid " << w.pid
            << (w.visible ? " visible " : " hidden ") << w.rect << "\n";
    }
    return out.str();
}

// The table of a store without scores.
inline std::vector<TableRow> defaultRows() {
    return std::vector<TableRow>(10, {"Někdo", "0"});
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("WINEPREFIX")) {
            GTEST_SKIP() << "DISPLAY and WINEPREFIX must be set (./test sets both)";
        }
        screen_ = std::make_unique<Screen>();
        // A game that an interrupted earlier test left behind would take the keys and the screen.
        for (const auto& window : probe::windows()) {
            if (window.className == window_class::kGame) probe::terminate(window.pid);
        }
        ASSERT_TRUE(waitWindowGone(window_class::kGame, 10s))
            << "a game window of an earlier test is open";
        // Without a window manager, Wine waits two seconds for one on every hide of a managed
        // window (each closing dialog and message box); the game's windows are left unmanaged.
        probe::run({"reg-delete-key", kScoresKey, ";", "reg-delete-key", kUserScoresKey, ";",
                    "reg-set", unmanagedKey("Pendlik.exe"), "Managed", "sz", "N"});
    }

    // Where Wine reads whether to leave the windows of an executable of this name unmanaged.
    static std::string unmanagedKey(const std::string& exeName) {
        return "HKCU\\Software\\Wine\\AppDefaults\\" + exeName + "\\X11 Driver";
    }

    void TearDown() override {
        if (!game_) return;
        if (HasFailure()) {
            game_->keepFolder();
            std::cerr << "Game folder kept at " << game_->folder() << "\nWine output:\n"
                      << game_->log() << "\n";
        }
        game_.reset();
        EXPECT_TRUE(waitWindowGone(window_class::kGame, 10s))
            << "the game window outlived its process";
    }

    // Starts the game (with this Pendlik.dat, if any, and its executable so named) and waits
    // until its window shows and has the keyboard focus. Any name but Pendlik.exe needs its
    // windows left unmanaged first (unmanagedKey). With another game running, its window is
    // told apart by its place.
    void start(const std::optional<std::string>& settings = std::nullopt,
               const std::string& exeName = "Pendlik.exe",
               std::optional<Rect> otherWindow = std::nullopt) {
        game_ = std::make_unique<GameProcess>(settings, exeName);
        std::optional<WinWindow> window;
        std::vector<WinWindow> seen;
        game_->waitShown(
            [&] {
                seen = probe::windows();
                for (const auto& w : seen) {
                    if (w.visible && w.className == window_class::kGame && w.title == "Pendlik" &&
                        (!otherWindow || w.rect != *otherWindow)) {
                        window = w;
                    }
                }
                return window.has_value();
            },
            30s, 50ms);
        ASSERT_TRUE(window) << (game_->running() ? "no game window appeared"
                                                 : "the game ended without a window")
                            << "; the windows last seen:\n"
                            << describe(seen) << "Wine output:\n"
                            << game_->log();
        window_ = *window;
        ASSERT_TRUE(
            waitUntil([&] { return (xwindow_ = screen_->windowAt(window_.rect)) != 0; }, 10s, 20ms))
            << "no X window at " << window_.rect;
        ASSERT_TRUE(screen_->focus(xwindow_));
    }

    // Settings that put the game window at the screen's top left, clear of the message boxes,
    // which open in the middle of the screen.
    static std::string cornerSettings() { return "[anastav]\r\nleft=20\r\ntop=20\r\n"; }

    Strip strip(int scale = 10) { return Strip(*screen_, window_.rect, scale); }

    // Presses a key in the game window.
    void press(const char* key) {
        ASSERT_TRUE(screen_->focus(xwindow_));
        screen_->key(key);
    }

    // Waits for the runner (blue) on `cell`.
    bool waitRunnerOn(int cell, std::chrono::milliseconds timeout = 15s) {
        auto s = strip();
        return waitUntil([&] { return s.cell(cell) == kBlue; }, timeout);
    }

    // Waits for the game's message box and returns its window.
    std::optional<WinWindow> waitMessageBox(std::chrono::milliseconds timeout = 10s) {
        return waitForWindow("#32770", timeout, "Pendlik");
    }

    // The text of a message box: its longest static text.
    static std::string messageText(const WinWindow& box) {
        std::string text;
        for (const auto& child : probe::children(box.hwnd)) {
            if (child.className == "Static" && child.text.size() > text.size()) text = child.text;
        }
        return text;
    }

    // Presses a key in a top-level window other than the game window, such as a message box.
    void pressIn(const WinWindow& window, const char* key) {
        ASSERT_NO_FATAL_FAILURE(focusOn(window));
        screen_->key(key);
    }

    // Types ASCII text into a top-level window other than the game window, such as a dialog.
    void typeIn(const WinWindow& window, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(focusOn(window));
        screen_->type(text);
    }

    // Items of the game window's context menu, in their order.
    enum class MenuItem { Pause, NewGame, Settings, Table, Help, Close };

    // Opens the context menu with the right button on the strip and chooses `item` with the
    // keyboard, as a player may.
    void chooseMenuItem(MenuItem item) {
        auto game = waitForWindow(window_class::kGame, 5s, "Pendlik");
        ASSERT_TRUE(game) << "no game window";
        ASSERT_TRUE(screen_->focus(xwindow_));
        // A white point of the strip at every cell size from 1 up, right of the "?" button.
        screen_->click(game->rect.left + 15, game->rect.top + 8, 3);
        auto menu = waitForWindow("#32768", 10s);
        ASSERT_TRUE(menu) << "the context menu did not open";
        ASSERT_TRUE(screen_->focus(xwindow_));
        // The first Down selects the first item; the separator is skipped.
        for (int i = 0; i <= static_cast<int>(item); ++i) screen_->key("Down");
        screen_->key("Return");
        ASSERT_TRUE(waitWindowHidden("#32768", 10s)) << "the context menu stays open";
    }

    // Opens the table window from the context menu, reads its rows and closes it with Enter.
    std::vector<TableRow> tableFromMenu() {
        chooseMenuItem(MenuItem::Table);
        if (HasFatalFailure()) return {};
        auto table = waitForWindow(window_class::kTable, 10s, "Tabulka  nejlepších hráčů");
        if (!table) {
            ADD_FAILURE() << "the table window did not open";
            return {};
        }
        auto rows = tableRows(*table);
        pressIn(*table, "Return");
        EXPECT_TRUE(waitWindowHidden(window_class::kTable, 10s)) << "Enter did not close the table";
        return rows;
    }

    // Presses Enter on the runner's next arrival on the target, once it has shown there for
    // two steps of Wine's tick count: a key's time is on that clock, which steps by 16-17 ms,
    // so a key pressed on the change of cell itself may be placed on the cell before. The runner
    // stays on the target for 200 ms in the first rounds.
    void pressOnTarget() {
        auto s = strip();
        ASSERT_TRUE(waitUntil([&] { return s.cell(10) != kBlue; }, 10s));
        ASSERT_TRUE(waitRunnerOn(10));
        ASSERT_FALSE(waitUntil([&] { return s.cell(10) != kBlue; }, 34ms))
            << "the runner left the target before the press";
        press("Return");
    }

    // Waits for the end of the countdown and presses Enter on the runner's arrival on the
    // target.
    void hitTheTarget() {
        auto s = strip();
        ASSERT_TRUE(
            waitUntil([&] { return cellsOf(s.cells(), kRed) == std::vector<int>{10}; }, 10s))
            << "the countdown did not end";
        ASSERT_NO_FATAL_FAILURE(pressOnTarget());
    }

    // Plays a game worth one point from a fresh start: a hit on the first round, then a miss.
    // Closes the summary and leaves the name dialog open.
    void scoreOnePoint() {
        auto s = strip();
        auto redsMerged = [&] { return cellsOf(s.cells(), kRed) == std::vector<int>{10}; };
        ASSERT_NO_FATAL_FAILURE(hitTheTarget());
        ASSERT_TRUE(waitUntil(
            [&] {
                return cellsOf(s.cells(), kRed) == std::vector<int>{7, 13};
            },
            5s))
            << "no countdown after the hit";
        ASSERT_TRUE(waitUntil(redsMerged, 10s)) << "the second countdown did not end";
        ASSERT_TRUE(waitRunnerOn(3));
        press("Return");
        auto box = waitMessageBox();
        ASSERT_TRUE(box) << "no summary after the miss";
        ASSERT_NE(messageText(*box).find("Body: 1\r"), std::string::npos) << messageText(*box);
        ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    }

    // Enters `name` in the name dialog and returns the table window that follows.
    std::optional<WinWindow> enterName(const std::string& name) {
        auto dialog = waitForWindow(window_class::kName, 10s, "Zadejte jméno");
        if (!dialog) {
            ADD_FAILURE() << "the name dialog did not open";
            return std::nullopt;
        }
        typeIn(*dialog, name);
        pressIn(*dialog, "Return");
        EXPECT_TRUE(waitWindowHidden(window_class::kName, 10s))
            << "Enter did not close the name dialog";
        return waitForWindow(window_class::kTable, 10s, "Tabulka  nejlepších hráčů");
    }

    // Enters `name` in the name dialog and closes the table window that follows with Enter.
    void enterNameAndCloseTable(const std::string& name) {
        auto table = enterName(name);
        ASSERT_TRUE(table) << "no table after the name " << name;
        ASSERT_NO_FATAL_FAILURE(pressIn(*table, "Return"));
        ASSERT_TRUE(waitWindowHidden(window_class::kTable, 10s)) << "Enter did not close the table";
    }

    // Gives the keyboard focus to the X window of a top-level window of the game.
    void focusOn(const WinWindow& window) {
        Window x = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                x = screen_->windowAt(window.rect);
                if (!x) x = screen_->windowAt(window.client);
                return x != 0;
            },
            10s, 20ms))
            << "no X window at " << window.rect << " or " << window.client;
        ASSERT_TRUE(screen_->focus(x));
    }

    std::unique_ptr<Screen> screen_;
    std::unique_ptr<GameProcess> game_;
    WinWindow window_;
    Window xwindow_ = 0;
};

}  // namespace e2e
