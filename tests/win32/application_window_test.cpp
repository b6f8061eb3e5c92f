// The application window and the program's modality: the window that is the
// program's task-bar entry and owns the others, where its activation and its
// close command go, and message and error boxes modal to every window.
//
// Wine shows no task bar and, without a window manager, keeps no rule of
// owned windows staying above their owners; what makes those rules hold on
// Windows is tested here instead: owners, styles and sizes.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "support.h"
#include "win32/app.h"
#include "win32/help_window.h"
#include "win32/named_lock.h"
#include "win32/program.h"
#include "win32/registry_store.h"
#include "win32/table_window.h"

namespace pendlik {
namespace {

using test::childWithText;
using test::pumpUntil;
using test::textOf;

std::wstring classOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

HWND ownerOf(HWND hwnd) {
    return GetWindow(hwnd, GW_OWNER);
}

// Whether Windows gives a top-level window an entry of its own in the task bar and in Alt+Tab:
// a visible window with no owner that is no tool window, or one marked as an application window.
bool hasTaskBarEntry(HWND hwnd) {
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (!IsWindowVisible(hwnd)) return false;
    if (ex & WS_EX_APPWINDOW) return true;
    return !ownerOf(hwnd) && !(ex & WS_EX_TOOLWINDOW);
}

// The game window with the other windows wired as the program wires them.
class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override {
        auto settings = std::make_unique<testing::FakeSettingsStore>();
        settings_ = settings.get();
        program_ = std::make_unique<Program>(std::move(settings),
                                             std::make_unique<testing::FakeScoreStore>());
        help_ = std::make_unique<HelpWindow>(ui::App::window());
        table_ = std::make_unique<TableWindow>(program_->gameWindow().hwnd(),
                                               program_->session().table());
        program_->setOtherWindows({help_.get(), nullptr, table_.get(), nullptr});
    }
    void TearDown() override {
        table_.reset();
        help_.reset();
        program_.reset();
        test::drainQueue();  // the quit message of the destroyed main window
    }

    testing::FakeSettingsStore* settings_ = nullptr;
    std::unique_ptr<Program> program_;
    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<TableWindow> table_;
};

TEST_F(ProgramWindows, TheApplicationWindowIsTheOnlyTaskBarEntryAndOwnsTheOthers) {
    const HWND app = ui::App::window();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(classOf(app), L"TApplication");
    EXPECT_EQ(textOf(app), ui::App::title()) << "the entry is titled with the application's title";
    RECT r;
    GetWindowRect(app, &r);
    EXPECT_EQ(r.right - r.left, 0) << "never seen";
    EXPECT_EQ(r.bottom - r.top, 0);
    EXPECT_TRUE(hasTaskBarEntry(app));

    program_->session().start();
    help_->show();
    // The game and help windows belong to the application window, so either can come in front of
    // the other; the table, modal, belongs to the game window and stays in front of it.
    EXPECT_EQ(ownerOf(program_->gameWindow().hwnd()), app);
    EXPECT_EQ(ownerOf(help_->hwnd()), app);
    EXPECT_EQ(ownerOf(table_->hwnd()), program_->gameWindow().hwnd());
    for (const HWND shown : {program_->gameWindow().hwnd(), help_->hwnd()}) {
        SCOPED_TRACE(textOf(shown));
        ASSERT_TRUE(IsWindowVisible(shown));
        EXPECT_FALSE(hasTaskBarEntry(shown)) << "a second entry in the task bar";
    }
}

TEST_F(ProgramWindows, TheApplicationWindowPassesItsActivationToTheProgramsTopmostWindow) {
    program_->session().start();
    help_->show();
    ASSERT_EQ(GetActiveWindow(), help_->hwnd());
    // As the task bar or Alt+Tab activate the program's entry.
    SetActiveWindow(ui::App::window());
    EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == help_->hwnd(); }))
        << "active: " << textOf(GetActiveWindow());

    // Hiding the active help window gives the activation to the application window, its owner,
    // and from there to the game window, whose strip turns white.
    SendMessageW(childWithText(help_->hwnd(), L"Button", L"Zavřít"), BM_CLICK, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == program_->gameWindow().hwnd(); }))
        << "active: " << textOf(GetActiveWindow());
    EXPECT_EQ(program_->game().strip(), StripColour::White);
}

TEST_F(ProgramWindows, TheApplicationWindowsCloseCommandClosesTheGameWindow) {
    program_->session().start();
    const HWND game = program_->gameWindow().hwnd();
    SetWindowPos(game, nullptr, 123, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // What the task bar's "Close window" sends to the program's entry.
    SendMessageW(ui::App::window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(game));
    EXPECT_EQ(settings_->readText(kPlaceSection, kLeftKey), u"123");
    EXPECT_EQ(settings_->readText(kPlaceSection, kTopKey), u"45");
    EXPECT_TRUE(IsWindow(ui::App::window())) << "it lives until the program ends";
    EXPECT_TRUE(IsWindow(help_->hwnd()));
}

// What a box saw of the program's windows while it was open.
struct BoxView {
    HWND box = nullptr;
    HWND owner = nullptr;
    bool gameEnabled = true, helpEnabled = true, appEnabled = true;
};
BoxView seen;
HWND seenGame = nullptr, seenHelp = nullptr;

// Looks at the open box, then answers it.
void CALLBACK lookAndAnswer(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = test::findMessageBox();
    if (!box || seen.box) return;
    seen = {box, ownerOf(box), IsWindowEnabled(seenGame) != FALSE,
            IsWindowEnabled(seenHelp) != FALSE, IsWindowEnabled(ui::App::window()) != FALSE};
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(ProgramWindows, AMessageOrErrorBoxDisablesEveryOtherWindowUntilItCloses) {
    program_->session().start();
    help_->show();
    seenGame = program_->gameWindow().hwnd();
    seenHelp = help_->hwnd();
    const struct {
        const char* name;
        HWND active;  // the window the player is in when the box comes
        void (*open)(HWND game);
    } cases[] = {
        {"the end of a game's message", program_->gameWindow().hwnd(),
         [](HWND game) { ui::App::message(game, L"Konec."); }},
        {"an error in the help window", help_->hwnd(),
         [](HWND) { ui::App::error(L"Unable to write"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetActiveWindow(c.active);
        ASSERT_EQ(GetActiveWindow(), c.active);
        seen = {};
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, lookAndAnswer);
        c.open(program_->gameWindow().hwnd());
        KillTimer(nullptr, timer);
        ASSERT_NE(seen.box, nullptr) << "no box";
        EXPECT_EQ(seen.owner, c.active);
        EXPECT_FALSE(seen.gameEnabled);
        EXPECT_FALSE(seen.helpEnabled);
        EXPECT_FALSE(seen.appEnabled);
        // Afterwards every window takes input again, and the one the player was in is active.
        EXPECT_TRUE(IsWindowEnabled(program_->gameWindow().hwnd()));
        EXPECT_TRUE(IsWindowEnabled(help_->hwnd()));
        EXPECT_TRUE(IsWindowEnabled(ui::App::window()));
        EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == c.active; }));
    }
}

// A close sent from outside (another program; the task bar's close command reaches the game
// window the same way) while a store waits for its turn is answered, and carried out as the turn
// ends: carried out at once, it would release the store under the wait.
TEST(GameWindowTurn, ACloseSentWhileAStoreWaitsForItsTurnIsCarriedOutAsTheTurnEnds) {
    const std::wstring id = std::to_wstring(GetCurrentProcessId());
    const std::wstring path = L"Software\\PendlikCloseTest-" + id;
    const std::wstring turn = L"pendlik-table-close-test-" + id;
    // Well past the close sent after 300 ms.
    const DWORD patience = NamedLock::setPatience(3000);
    auto settingsStore = std::make_unique<testing::FakeSettingsStore>();
    testing::FakeSettingsStore* settings = settingsStore.get();
    auto game = std::make_unique<Program>(
        std::move(settingsStore), std::make_unique<RegistryStore>(HKEY_CURRENT_USER, path, turn));
    const HWND hwnd = game->gameWindow().hwnd();
    const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        const NamedLock lock(turn.c_str());
        SetEvent(held);
        WaitForSingleObject(go, 60000);
    });
    ASSERT_EQ(WaitForSingleObject(held, 60000), WAIT_OBJECT_0);
    bool answered = false;
    bool there = false;  // the game window was still there once the close was answered
    std::thread closer([&] {
        Sleep(300);
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(hwnd, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
        there = IsWindow(hwnd) != FALSE;
    });
    game->session().start();  // the table is loaded on the turn, which another copy holds
    closer.join();
    EXPECT_TRUE(answered) << "the close was not answered while the store waited";
    EXPECT_TRUE(there) << "the game closed while its store waited";
    EXPECT_FALSE(IsWindow(hwnd)) << "the close was not carried out as the turn ended";
    EXPECT_FALSE(settings->readText(kPlaceSection, kLeftKey).empty())
        << "the place was not written";
    SetEvent(go);
    holder.join();
    game.reset();
    test::drainQueue();
    CloseHandle(held);
    CloseHandle(go);
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    NamedLock::setPatience(patience);
}

}  // namespace
}  // namespace pendlik
