// End-to-end tests of how the program's windows stand to one another: the application window
// that is the program's task-bar entry and owns the others, the game window brought in front of
// the help window, and the end-of-game box modal to every window of the program.
#include <algorithm>
#include <map>
#include <stdexcept>

#include "fixture.h"

namespace e2e {
namespace {

using ProgramWindowsTest = GameFixture;

constexpr unsigned long kToolWindow = 0x80;    // WS_EX_TOOLWINDOW
constexpr unsigned long kAppWindow = 0x40000;  // WS_EX_APPWINDOW

// The top-level windows of one process, topmost first.
std::vector<WinWindow> windowsOf(unsigned pid) {
    std::vector<WinWindow> out;
    for (auto& window : probe::windows()) {
        if (window.pid == pid) out.push_back(window);
    }
    return out;
}

// The first window of this class, or a failure.
const WinWindow& byClass(const std::vector<WinWindow>& windows, const std::string& className) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const WinWindow& w) { return w.className == className; });
    if (it == windows.end()) throw std::runtime_error("no window of class " + className);
    return *it;
}

// Where a window stands among these, 0 for the topmost.
long placeOf(const std::vector<WinWindow>& windows, unsigned long long hwnd) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const WinWindow& w) { return w.hwnd == hwnd; });
    return it == windows.end() ? -1 : it - windows.begin();
}

// Wine shows no task bar: what makes Windows list the program there and in Alt+Tab is tested
// instead. It lists the visible top-level windows that have no owner and are no tool windows,
// and those marked as application windows; owned windows always stay above their owner.
TEST_F(ProgramWindowsTest, ARenamedExecutablesOnlyTaskBarEntryIsTheApplicationWindowTitledByIt) {
    probe::regSet(unmanagedKey("Hra.exe"), "Managed", "sz", "N");
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings(), "Hra.exe"));
    const auto windows = windowsOf(window_.pid);
    const WinWindow& app = byClass(windows, "TApplication");
    EXPECT_EQ(app.title, "Hra");
    EXPECT_TRUE(app.visible);
    EXPECT_EQ(app.rect.width(), 0) << "the application window is seen";
    EXPECT_EQ(app.rect.height(), 0);
    EXPECT_EQ(app.owner, 0u);

    std::vector<std::string> entries;
    for (const auto& w : windows) {
        const bool listed =
            w.visible && ((w.exStyle & kAppWindow) || (!w.owner && !(w.exStyle & kToolWindow)));
        if (listed) entries.push_back(w.className + " \"" + w.title + "\"");
    }
    EXPECT_EQ(entries, std::vector<std::string>{"TApplication \"Hra\""});

    // The game and help windows belong to the application window, so that either can come in
    // front of the other; the dialogs belong to the game window and stay in front of it.
    const WinWindow& game = byClass(windows, window_class::kGame);
    const std::map<std::string, unsigned long long> owners{{window_class::kGame, app.hwnd},
                                                           {window_class::kHelp, app.hwnd},
                                                           {window_class::kSettings, game.hwnd},
                                                           {window_class::kTable, game.hwnd},
                                                           {window_class::kName, game.hwnd}};
    for (const auto& [className, owner] : owners) {
        SCOPED_TRACE(className);
        EXPECT_EQ(byClass(windows, className).owner, owner);
    }
}

// Without a window manager Wine does not keep owned windows above their owner, so the help window
// would come behind the game window here even if the game window owned it, as on Windows it must
// not: the test also checks that the two have the application window as their common owner.
TEST_F(ProgramWindowsTest, AClickBringsTheGameWindowInFrontOfAnOverlappingHelpWindow) {
    // The game window's right part under the centred help window, its left part clear of it.
    ASSERT_NO_FATAL_FAILURE(start("[anastav]\r\nleft=200\r\ntop=300\r\n"));
    const Rect& w = window_.rect;
    ASSERT_EQ(w, (Rect{200, 300, 412, 327}));
    screen_->click(w.left + 5, w.top + 8);  // "?"
    auto help = waitForWindow(window_class::kHelp, 10s, "Nápověda Pendlik 1.0");
    ASSERT_TRUE(help) << "the help window did not open";
    ASSERT_LT(help->rect.left, w.left + 150);
    ASSERT_GT(help->rect.left, w.left + 30);
    ASSERT_LT(help->rect.top, w.top);
    // A point of the strip the help window covers, and one it leaves clear.
    const int coveredX = w.left + 150, clearX = w.left + 20, y = w.top + 8;
    EXPECT_TRUE(waitUntil([&] { return screen_->pixel(coveredX, y) != kWhite; }, 5s))
        << "the help window does not cover the strip";

    screen_->click(clearX, y);
    EXPECT_TRUE(waitUntil([&] { return screen_->pixel(coveredX, y) == kWhite; }, 5s))
        << "the game window stays behind the help window";
    EXPECT_EQ(screen_->pixel(clearX, y), kWhite) << "the game window is not active";
    const auto windows = windowsOf(window_.pid);
    EXPECT_LT(placeOf(windows, window_.hwnd), placeOf(windows, help->hwnd));
    EXPECT_TRUE(byClass(windows, window_class::kHelp).visible) << "the help window is still open";
    const unsigned long long app = byClass(windows, "TApplication").hwnd;
    EXPECT_EQ(byClass(windows, window_class::kGame).owner, app);
    EXPECT_EQ(byClass(windows, window_class::kHelp).owner, app)
        << "the help window stays above its owner";
}

TEST_F(ProgramWindowsTest, TheHelpWindowTakesNoInputWhileTheEndOfGameBoxIsOpen) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    screen_->click(window_.rect.left + 5, window_.rect.top + 8);  // "?"
    auto help = waitForWindow(window_class::kHelp, 10s, "Nápověda Pendlik 1.0");
    ASSERT_TRUE(help) << "the help window did not open";
    WinChild close;
    for (const auto& child : probe::children(help->hwnd)) {
        if (child.className == "Button" && child.text == "Zavřít") close = child;
    }
    ASSERT_NE(close.hwnd, 0u);

    // Back in the game, a miss ends it with the box in the middle of the screen, over the help.
    auto s = strip();
    screen_->click(window_.rect.left + 100, window_.rect.top + 8);
    ASSERT_TRUE(waitUntil([&] { return s.background() == kWhite; }, 5s))
        << "the game window is not active";
    ASSERT_TRUE(waitRunnerOn(3));
    press("Return");
    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no message box";
    auto windows = windowsOf(window_.pid);
    EXPECT_FALSE(byClass(windows, window_class::kHelp).enabled);
    EXPECT_FALSE(byClass(windows, window_class::kGame).enabled);

    // A click on the help window and on its "Zavřít" does nothing while the box is open, and the
    // box stays in front of every window of the program.
    screen_->click(help->client.left + 20, help->client.top + 20);
    screen_->click((close.rect.left + close.rect.right) / 2,
                   (close.rect.top + close.rect.bottom) / 2);
    EXPECT_FALSE(waitWindowHidden(window_class::kHelp, 1s))
        << "Zavřít closed the help under the box";
    windows = windowsOf(window_.pid);
    EXPECT_EQ(placeOf(windows, box->hwnd), 0) << "the box is not the topmost window";

    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    EXPECT_TRUE(
        waitUntil([&] { return byClass(windowsOf(window_.pid), window_class::kHelp).enabled; }, 5s))
        << "the help window stays disabled";
    screen_->click((close.rect.left + close.rect.right) / 2,
                   (close.rect.top + close.rect.bottom) / 2);
    EXPECT_TRUE(waitWindowHidden(window_class::kHelp, 5s))
        << "Zavřít does not close the help any more";
}

}  // namespace
}  // namespace e2e
