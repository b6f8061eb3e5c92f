// Test fixture for end-to-end tests: a clean registry, one game process, its window on screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "harness.h"

namespace e2e {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("WINEPREFIX")) {
            GTEST_SKIP() << "DISPLAY and WINEPREFIX must be set (./test sets both)";
        }
        screen_ = std::make_unique<Screen>();
        // A game that an interrupted earlier test left behind would take the keys and the screen.
        for (const auto& window : probe::windows()) {
            if (window.className == "TForm1") probe::terminate(window.pid);
        }
        ASSERT_TRUE(waitWindowGone("TForm1", 10s)) << "a game window of an earlier test is open";
        probe::run({"reg-delete-key", kScoresKey, ";", "reg-delete-key", kUserScoresKey});
    }

    void TearDown() override {
        if (!game_) return;
        if (HasFailure()) {
            game_->keepFolder();
            std::cerr << "Game folder kept at " << game_->folder() << "\nWine output:\n"
                      << game_->log() << "\n";
        }
        game_.reset();
        EXPECT_TRUE(waitWindowGone("TForm1", 10s)) << "the game window outlived its process";
    }

    // Starts the game (with this Pendlik.dat, if any) and waits until its window shows and has
    // the keyboard focus.
    void start(const std::optional<std::string>& settings = std::nullopt) {
        game_ = std::make_unique<GameProcess>(settings);
        auto window = waitForWindow("TForm1", 30s, "Pendlik");
        ASSERT_TRUE(window) << "no game window appeared\n" << game_->log();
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
        screen_->key(key);
    }

    std::unique_ptr<Screen> screen_;
    std::unique_ptr<GameProcess> game_;
    WinWindow window_;
    Window xwindow_ = 0;
};

}  // namespace e2e
