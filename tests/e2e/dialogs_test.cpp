// End-to-end tests of the windows a player opens from the game: the settings dialog, the help
// window with its two links, and dragging the strip with the mouse.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "fixture.h"

namespace e2e {
namespace {

using DialogsTest = GameFixture;

// The game window as it is now.
WinWindow gameWindow() {
    auto game = waitForWindow(window_class::kGame, 5s, "Pendlik");
    if (!game) throw std::runtime_error("no game window");
    return *game;
}

// Waits until the game window has this rectangle on the screen.
::testing::AssertionResult waitGameRect(const Rect& expected, std::chrono::milliseconds timeout) {
    Rect last;
    if (waitUntil([&] { return (last = gameWindow().rect) == expected; }, timeout, 20ms)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the game window is at " << last << ", not at " << expected;
}

TEST_F(DialogsTest, SettingsDialogRescalesTheWindowAndStoresTheScale) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    struct Step {
        const char* shown;  // the scale before
        const char* typed;
        int width, height;
    };
    for (const Step& step : {Step{"10", "20", 422, 37}, Step{"20", "1", 23, 18}}) {
        SCOPED_TRACE(std::string("scale ") + step.typed);
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem(MenuItem::Settings));
        auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
        ASSERT_TRUE(dialog) << "the settings dialog did not open";
        std::string shown;
        for (const auto& child : probe::children(dialog->hwnd)) {
            if (child.className == "Edit") shown = child.text;
        }
        EXPECT_EQ(shown, step.shown) << "the field does not show the current scale";
        // Clear the field whatever part of it is selected, then type.
        ASSERT_NO_FATAL_FAILURE(focusOn(*dialog));
        for (const char* key : {"End", "BackSpace", "BackSpace", "BackSpace"}) screen_->key(key);
        ASSERT_NO_FATAL_FAILURE(typeIn(*dialog, step.typed));
        ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
        ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 10s))
            << "Enter did not close the dialog";

        EXPECT_TRUE(waitGameRect({20, 20, 20 + step.width, 20 + step.height}, 5s));
        auto settings = game_->settings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(iniValue(*settings, "nastav", "lupa"), step.typed);
    }
    // One-pixel squares: the strip row holding them shows exactly one blue pixel.
    auto row = screen_->row(21, 20 + 16, 21);
    EXPECT_TRUE(waitUntil(
        [&] {
            row = screen_->row(21, 20 + 16, 21);
            return std::count(row.begin(), row.end(), kBlue) == 1;
        },
        5s));
}

// Registers shellsink.exe as the shell's handler of a protocol in the test's Wine prefix for as
// long as it lives; the handler writes what it was given to `record`. Wine's shell looks handlers
// up under the machine's classes only, so the prefix's own handler is put back afterwards.
class ProtocolHandler {
public:
    ProtocolHandler(const std::string& protocol, const std::filesystem::path& record)
        : key_("HKLM\\Software\\Classes\\" + protocol),
          command_(key_ + "\\shell\\open\\command"),
          existed_(probe::regKeyExists(key_)),
          previous_(probe::regGet(command_, "")) {
        const std::string command =
            "\"" + winePath(win32BuildDir() / "tests/e2e/shellsink/shellsink.exe") + "\" \"" +
            winePath(record) + "\" \"%1\"";
        probe::run({"reg-set", key_, "URL Protocol", "sz", "", ";",  //
                    "reg-set", command_, "", "sz", command});
    }
    ~ProtocolHandler() {
        try {
            if (!existed_) {
                probe::regDeleteKey(key_);
            } else if (previous_) {
                probe::regSet(command_, "", previous_->type, previous_->data);
            } else {
                probe::regDeleteValue(command_, "");
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << "could not restore " << command_ << ": " << error.what();
        }
    }
    ProtocolHandler(const ProtocolHandler&) = delete;
    ProtocolHandler& operator=(const ProtocolHandler&) = delete;

private:
    std::string key_, command_;
    bool existed_;
    std::optional<RegValue> previous_;
};

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DialogsTest, HelpButtonOpensTheHelpWhoseLinksGoToTheShell) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto s = strip();
    ASSERT_EQ(s.background(), kWhite);
    // The "?" button in the strip's top left corner.
    screen_->click(window_.rect.left + 5, window_.rect.top + 8);
    auto help = waitForWindow(window_class::kHelp, 10s, "Nápověda Pendlik 1.0");
    ASSERT_TRUE(help) << "the help window did not open";
    EXPECT_TRUE(waitUntil([&] { return s.background() == kBlack; }, 5s))
        << "the strip is not black while the help window is active";

    std::string memo;
    std::map<std::string, WinChild> links;
    for (const auto& child : probe::children(help->hwnd)) {
        if (child.className == "Edit") memo = child.text;
        if (child.className == window_class::kLinkLabel) links[child.text] = child;
    }
    EXPECT_EQ(memo.substr(0, memo.find("\r\n")),
              "Tato hra je velmi jednoduchá. Po spuštění v okně vidíte dva červené a jeden modrý ");
    EXPECT_NE(memo.find("Když okno s hrou není aktivní, tak zčerná, čímž poznáte, že nemá smysl "
                        "mačkat Enter."),
              std::string::npos);

    struct Link {
        const char* caption;
        const char* protocol;
        const char* target;
    };
    for (const Link& link :
         {Link{"hra@example.org", "mailto", "mailto:hra@example.org?Subject=Program Pendlik&Body="},
          Link{"http://pendlik.example.org", "http", "http://pendlik.example.org"}}) {
        SCOPED_TRACE(link.caption);
        ASSERT_TRUE(links.count(link.caption)) << "no link labelled " << link.caption;
        const auto record = game_->folder() / (std::string(link.protocol) + ".txt");
        ProtocolHandler handler(link.protocol, record);
        const Rect& r = links[link.caption].rect;
        screen_->click(r.left + 10, (r.top + r.bottom) / 2);
        std::optional<std::string> opened;
        EXPECT_TRUE(waitUntil([&] { return (opened = readFile(record)).has_value(); }, 15s, 50ms))
            << "the shell did not start the handler";
        EXPECT_EQ(opened.value_or(""), link.target);
    }

    // Back in the game window the strip is white again.
    screen_->click(window_.rect.left + 100, window_.rect.top + 8);
    EXPECT_TRUE(waitUntil([&] { return s.background() == kWhite; }, 5s));
}

// Opens the help window with the "?" button of a game at the screen's top left.
std::optional<WinWindow> openHelp(Screen& screen, const WinWindow& game) {
    screen.click(game.rect.left + 5, game.rect.top + 8);
    return waitForWindow(window_class::kHelp, 10s, "Nápověda Pendlik 1.0");
}

// The help window's text field and its "Zavřít" button.
struct HelpControls {
    WinChild text, close;
};

HelpControls helpControls(const WinWindow& help) {
    HelpControls found;
    for (const auto& child : probe::children(help.hwnd)) {
        if (child.className == "Edit" && child.visible) found.text = child;
        if (child.className == "Button" && child.text == "Zavřít") found.close = child;
    }
    if (!found.text.hwnd || !found.close.hwnd) throw std::runtime_error("no help text or Zavřít");
    return found;
}

TEST_F(DialogsTest, TabAndShiftTabMoveBetweenTheHelpTextAndZavrit) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto help = openHelp(*screen_, window_);
    ASSERT_TRUE(help) << "the help window did not open";
    const HelpControls controls = helpControls(*help);
    auto focusOnText = [&] { return helpControls(*help).text.focused; };
    auto focusOnClose = [&] { return helpControls(*help).close.focused; };
    ASSERT_TRUE(waitUntil(focusOnText, 5s, 20ms)) << "the text does not have the focus";

    ASSERT_NO_FATAL_FAILURE(focusOn(*help));
    screen_->key("Tab");
    EXPECT_TRUE(waitUntil(focusOnClose, 5s, 20ms)) << "Tab did not leave the text";
    screen_->keyWith("Shift_L", "Tab");
    EXPECT_TRUE(waitUntil(focusOnText, 5s, 20ms)) << "Shift+Tab did not come back to the text";
    screen_->keyWith("Shift_L", "Tab");
    EXPECT_TRUE(waitUntil(focusOnClose, 5s, 20ms)) << "Shift+Tab did not leave the text";
    EXPECT_EQ(helpControls(*help).text.text, controls.text.text) << "a tab went into the text";
    // Enter presses the focused button.
    screen_->key("Return");
    EXPECT_TRUE(waitWindowHidden(window_class::kHelp, 10s))
        << "Enter on Zavřít did not close the help";
}

// In the fonts of the tests' Wine prefix, drawn at Windows' sizes, the whole help text shows in its
// field without a scroll bar, as on Windows. Lines typed past its bottom bring the scroll bar (the
// field is made again), and a click on it below its thumb brings the last line into view.
TEST_F(DialogsTest, TheHelpTextFitsItsFieldAndLinesTypedPastItAreReachedWithItsScrollBar) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto help = openHelp(*screen_, window_);
    ASSERT_TRUE(help) << "the help window did not open";
    WinChild text = helpControls(*help).text;
    EditView view = probe::edit(text.hwnd);
    EXPECT_EQ(view.lines, 23) << "the help text's lines wrap: a wider font in the Wine prefix?";
    EXPECT_FALSE(view.scrollBar);
    EXPECT_TRUE(view.lastShown());
    ASSERT_TRUE(waitUntil([&] { return helpControls(*help).text.focused; }, 5s, 20ms))
        << "the text does not have the focus";

    ASSERT_NO_FATAL_FAILURE(focusOn(*help));
    screen_->keyWith("Control_L", "End");
    for (int i = 0; i < 4; ++i) screen_->key("Return");
    ASSERT_TRUE(waitUntil(
        [&] {
            text = helpControls(*help).text;
            return (view = probe::edit(text.hwnd)).scrollBar;
        },
        5s, 50ms))
        << "no scroll bar with lines typed past the bottom";
    screen_->keyWith("Control_L", "Home");
    ASSERT_TRUE(
        waitUntil([&] { return (view = probe::edit(text.hwnd)).firstShown == 0; }, 5s, 50ms));
    EXPECT_FALSE(view.lastShown());

    screen_->click(text.rect.right - 8, text.rect.bottom - 30);
    EXPECT_TRUE(waitUntil([&] { return (view = probe::edit(text.hwnd)).lastShown(); }, 5s, 50ms))
        << "the last line is still out of view: first line shown " << view.firstShown
        << ", last character's top " << view.lastTop;
    EXPECT_GT(view.firstShown, 0);
}

// Windows keeps the keyboard from a window behind a modal one; a message posted
// straight to it still arrives, and the game itself must turn it away.
TEST_F(DialogsTest, AKeyPostedStraightToTheGameWindowBehindTheTableChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto s = strip();
    ASSERT_TRUE(waitUntil([&] { return cellsOf(s.cells(), kRed) == std::vector<int>{10}; }, 10s))
        << "the countdown did not end";
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(MenuItem::Table));
    auto table = waitForWindow(window_class::kTable, 10s, "Tabulka  nejlepších hráčů");
    ASSERT_TRUE(table) << "the table window did not open";
    const auto game = gameWindow();
    // Enter would judge the round (the end box), P pause it, Esc close the game.
    for (char16_t key : {u'\r', u'p', u'\r', char16_t{27}}) probe::postChar(game.hwnd, key);
    EXPECT_FALSE(waitMessageBox(2s)) << "a box opened behind the table";
    EXPECT_TRUE(game_->running()) << "Esc closed the game behind the table";
    ASSERT_NO_FATAL_FAILURE(pressIn(*table, "Return"));
    ASSERT_TRUE(waitWindowHidden(window_class::kTable, 10s)) << "Enter did not close the table";
    // The round runs on, neither paused nor ended.
    EXPECT_TRUE(waitRunnerOn(0));
    EXPECT_TRUE(waitRunnerOn(20));
    EXPECT_FALSE(waitMessageBox(1s));
}

TEST_F(DialogsTest, DraggingTheStripKeepsTheGrabbedPointUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    ASSERT_EQ(window_.rect, (Rect{20, 20, 232, 47}));
    // A white point near the strip's right end, above the squares.
    const int grabX = 200, grabY = 8;
    ASSERT_EQ(screen_->pixel(20 + grabX, 20 + grabY), kWhite);
    screen_->moveMouse(20 + grabX, 20 + grabY);
    screen_->button(1, true);
    for (int i = 1; i <= 10; ++i) screen_->moveMouse(20 + grabX + 30 * i, 20 + grabY + 25 * i);
    EXPECT_TRUE(waitGameRect({320, 270, 532, 297}, 5s));
    // The grabbed point itself is under the pointer.
    EXPECT_EQ(screen_->pixel(320 + grabX, 270 + grabY), kWhite);
    screen_->button(1, false);

    // Released, the window no longer follows the pointer.
    screen_->moveMouse(600, 500);
    EXPECT_FALSE(waitUntil(
        [&] {
            return gameWindow().rect != Rect{320, 270, 532, 297};
        },
        1s, 50ms))
        << "the window follows the pointer after the release: " << gameWindow().rect;

    press("Escape");
    ASSERT_TRUE(game_->waitExit(10s));
    auto settings = game_->settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(iniValue(*settings, "anastav", "left"), "320");
    EXPECT_EQ(iniValue(*settings, "anastav", "top"), "270");
}

}  // namespace
}  // namespace e2e
