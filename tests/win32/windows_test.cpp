// The program's windows, driven by messages: the table, the name dialog, the
// settings dialog and the game window.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "support.h"
#include "win32/app.h"
#include "win32/ids.h"
#include "win32/name_dialog.h"
#include "win32/program.h"
#include "win32/settings_dialog.h"
#include "win32/table_window.h"

namespace pendlik {
namespace {

using test::childAt;
using test::childWithText;
using test::click;
using test::Script;
using test::textOf;
using test::type;

// ---------------------------------------------------------------- table window

TEST(TableWindowTest, ShowsEveryRowInItsLabels) {
    // Rows are set before the window is built, because its labels are checked without a refresh().
    // Row 5 has an empty name, to tell a blank label apart from the default name that the
    // untouched row 4 shows.
    Table table;
    table.row(1) = {u"Eva", u"15"};
    table.row(5) = {u"", u"7"};
    table.row(10) = {fromUtf8("Žluťoučký kůň"), u"1"};
    TableWindow window(nullptr, table);
    for (int k = 1; k <= kRows; ++k) {
        SCOPED_TRACE(k);
        // Each row has three labels, found by their exact top-left corner in client pixels: number
        // at x 8, name at 64, score at 184. Rows are 16 pixels apart, so row 1 is at y 24 and row
        // 10 at 8 + 160 = 168.
        const int y = 8 + 16 * k;
        EXPECT_EQ(textOf(childAt(window.hwnd(), 8, y)), std::to_wstring(k) + L".");
        EXPECT_EQ(textOf(childAt(window.hwnd(), 64, y)), ui::wide(table.row(k).name));
        EXPECT_EQ(textOf(childAt(window.hwnd(), 184, y)), ui::wide(table.row(k).score));
    }
    EXPECT_EQ(textOf(childAt(window.hwnd(), 64, 24)), L"Eva");
    EXPECT_EQ(textOf(childAt(window.hwnd(), 184, 24)), L"15");
    EXPECT_EQ(textOf(childAt(window.hwnd(), 64, 8 + 16 * 4)), L"Někdo");
    EXPECT_EQ(textOf(childAt(window.hwnd(), 64, 8 + 16 * 5)), L"");
    EXPECT_EQ(textOf(childAt(window.hwnd(), 64, 168)), L"Žluťoučký kůň");
}

TEST(TableWindowTest, ALabelGrowsWithALongerName) {
    Table table;
    TableWindow window(nullptr, table);
    const HWND label = childAt(window.hwnd(), 64, 24);
    RECT before;
    GetWindowRect(label, &before);
    // The window keeps a reference to the table, but its labels take up the new name at refresh().
    // The label is the same child throughout, so the handle fetched earlier can be measured again.
    table.row(1).name = u"Maximiliánová";
    window.refresh();
    RECT after;
    GetWindowRect(label, &after);
    EXPECT_GT(after.right - after.left, before.right - before.left);
}

TEST(TableWindowTest, ZavritClosesItAsCancel) {
    Table table;
    TableWindow window(nullptr, table);
    // The script has to exist before showModal(), which does not return until the window closes;
    // its step runs from a timer inside that modal loop. A button that isn't found fails in
    // click(), and the script then closes the window after a while.
    Script script({[&] { click(childWithText(window.hwnd(), L"Button", L"Zavřít")); }});
    EXPECT_EQ(window.showModal(), ui::kModalCancel);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(window.visible());
}

// A screen reader names an edit control by the static text just before it in the tab order:
// the class and text of the control before `field`, as "Static: text".
std::wstring labelBefore(HWND field) {
    // Sibling controls are tabbed through in their z-order, so the previous sibling is the one a
    // screen reader takes as the label. For the first child there is none, and the empty result
    // matches no expected label.
    HWND before = GetWindow(field, GW_HWNDPREV);
    if (!before) return L"";
    wchar_t cls[32] = L"";
    GetClassNameW(before, cls, 32);
    return std::wstring(cls) + L": " + textOf(before);
}

// ----------------------------------------------------------------- name dialog

TEST(NameDialogTest, TheFieldFollowsTheLastLineOfItsPrompt) {
    NameDialog dialog(nullptr);
    EXPECT_EQ(labelBefore(dialog.field()), L"Static: své jméno:");
}

TEST(NameDialogTest, TheFieldTakesAtMostThirteenCharacters) {
    NameDialog dialog(nullptr);
    // "Maximiliánová" is exactly 13 characters, so the space and the second word are refused.
    type(dialog.field(), L"Maximiliánová Druhá");
    EXPECT_EQ(textOf(dialog.field()), L"Maximiliánová");
    // A character outside the basic plane is one character, and never cut.
    SetWindowTextW(dialog.field(), L"");
    // On Windows wchar_t holds 16 bits, so each of these emoji is two units and arrives as two
    // WM_CHAR messages. Twelve letters and one emoji make 13 characters in 14 units: a limit
    // counted in units would cut the emoji in half.
    type(dialog.field(), std::wstring(12, L'a') + L"\U0001F600\U0001F600");
    EXPECT_EQ(textOf(dialog.field()), std::wstring(12, L'a') + L"\U0001F600");
}

// Typed or inserted at the start of a full or nearly full field: what was there stays.
TEST(NameDialogTest, AFullFieldRefusesWhereItIsTyped) {
    NameDialog dialog(nullptr);
    // Thirteen letters fill the field, so the Z typed at the start has no room. It must not push
    // out the M at the end.
    type(dialog.field(), L"ABCDEFGHIJKLM");
    SendMessageW(dialog.field(), EM_SETSEL, 0, 0);  // Home
    type(dialog.field(), L"Z");
    EXPECT_EQ(textOf(dialog.field()), L"ABCDEFGHIJKLM");
    // 99 is a value the field can't report, so a caret of 0 proves that EM_GETSEL filled it in and
    // that the refused key did not move the caret.
    DWORD caret = 99;
    SendMessageW(dialog.field(), EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    EXPECT_EQ(caret, 0u);
    // A paste inserts what fits.
    SetWindowTextW(dialog.field(), L"ABCDEFGHIJK");
    SendMessageW(dialog.field(), EM_SETSEL, 0, 0);
    // EM_REPLACESEL inserts at the caret as a paste would. The field holds 11 characters, so two
    // of the three fit: x and y go in and z is dropped.
    SendMessageW(dialog.field(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"xyz"));
    EXPECT_EQ(textOf(dialog.field()), L"xyABCDEFGHIJK");
}

TEST(NameDialogTest, OkGivesTheTypedNameAndTheFieldKeepsIt) {
    NameDialog dialog(nullptr);
    SetWindowTextW(dialog.field(), L"Adam");
    // First showing: the field has the focus with its whole text selected,
    // so typing replaces the remembered name.
    DWORD selStart = 99, selEnd = 99;
    // Focus and selection can only be read while the dialog is shown, so the first step copies
    // them into these variables and they are checked after ask() returns. They must outlive the
    // script, which holds references to them.
    HWND focus = nullptr;
    Script first({[&] {
                      focus = GetFocus();
                      SendMessageW(dialog.field(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                                   reinterpret_cast<LPARAM>(&selEnd));
                      // The typed characters replace the selection, so the result is "Eva" and not
                      // "AdamEva". The OK click is a step of its own, one tick later.
                      type(dialog.field(), L"Eva");
                  },
                  [&] { click(childWithText(dialog.hwnd(), L"Button", L"OK")); }});
    EXPECT_EQ(dialog.ask(), u"Eva");
    EXPECT_TRUE(first.finished());
    EXPECT_EQ(focus, dialog.field());
    EXPECT_EQ(selStart, 0u);
    // The four letters of "Adam", selected from 0 to 4.
    EXPECT_EQ(selEnd, 4u);
    EXPECT_FALSE(dialog.visible());
}

TEST(NameDialogTest, TheCloseBoxStillGivesTheFieldsText) {
    NameDialog dialog(nullptr);
    {
        // The inner block ends this script before the next one is made, so that a single script
        // drives the dialog at a time.
        Script script({[&] { type(dialog.field(), L"Eva"); },
                       [&] { click(childWithText(dialog.hwnd(), L"Button", L"OK")); }});
        EXPECT_EQ(dialog.ask(), u"Eva");
    }
    // Nothing is typed in this second showing. The name comes from the text the field kept from
    // the first, and WM_CLOSE returns it just as OK does.
    Script script({[&] { SendMessageW(dialog.hwnd(), WM_CLOSE, 0, 0); }});
    EXPECT_EQ(dialog.ask(), u"Eva");
    EXPECT_TRUE(script.finished());
}

TEST(NameDialogTest, EnterInTheFieldCloses) {
    NameDialog dialog(nullptr);
    Script script({[&] {
        SetWindowTextW(dialog.field(), L"Ota");
        SetFocus(dialog.field());
        // Posted rather than sent, so that the key passes through the dialog's own message loop as
        // a real key press does. A sent message would go straight to the control and bypass
        // whatever the loop does with Enter.
        PostMessageW(dialog.field(), WM_KEYDOWN, VK_RETURN, 1);
    }});
    EXPECT_EQ(dialog.ask(), u"Ota");
    EXPECT_TRUE(script.finished());
}

// ------------------------------------------------------------- settings dialog

class SettingsDialogTest : public ::testing::Test {
protected:
    // The session started with a stored cell size.
    void start(const char16_t* scale) {
        // The entry has to be in the store before the session starts, since the session reads its
        // cell size from there. An out-of-range text such as "100" can be stored this way too.
        rig_.settings->entries[{u"nastav", u"lupa"}] = scale;
        rig_.session->start();
    }
    HWND okButton() { return childWithText(dialog_.hwnd(), L"Button", L"OK"); }
    // Shows the dialog as the game does, through the session's "Nastavení...":
    // only the dialog the session opened confirms a cell size.
    int showModal() {
        // Stays -1 when the session never opens its settings, which equals neither kModalOk nor
        // kModalCancel and so fails a test that checks the result.
        int result = -1;
        rig_.host.whileModal = [&] {
            // The host calls this hook for its other modal windows as well, such as an error box
            // shown while the dialog is open. Without this check the dialog would be shown again
            // from inside itself.
            if (rig_.host.calls.back() != "settings") return;
            result = dialog_.showModal();
            // Hands the dialog's answer back to the session, which sees the fake host's settings
            // window as confirmed or cancelled accordingly.
            rig_.host.settingsOk = result == ui::kModalOk;
        };
        rig_.session->command(Command::Settings);
        // The hook refers to the local result, so it must not outlive this call.
        rig_.host.whileModal = nullptr;
        return result;
    }
    Text storedScale() { return rig_.settings->readText(kScaleSection, kScaleKey); }

    testing::SessionRig rig_;
    // Declared after rig_, whose session it refers to: members are built in this order and
    // destroyed in reverse, so the session outlives the dialog.
    SettingsDialog dialog_{nullptr, *rig_.session};
};

struct ValueCase {
    const wchar_t* text;
    std::int32_t value;
};

// GoogleTest finds this through the namespace of ValueCase and prints the text itself when a case
// fails, instead of a pointer. Keep the two in the same namespace.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << '"' << toUtf8(ui::narrow(c.text)) << "\" gives " << c.value;
}

class SettingsDialogValue : public SettingsDialogTest,
                            public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SettingsDialogValue, IsTheFieldsIntegerWithinZeroToFortyEight) {
    // SetWindowTextW sends no WM_CHAR, so texts that the field would refuse from the keyboard,
    // such as "abc", still get in and value() has to cope with them.
    SetWindowTextW(dialog_.field(), GetParam().text);
    EXPECT_EQ(dialog_.value(), GetParam().value);
}

// Text that is not a whole number gives 0, so "1.5" gives 0 and not 1. Numbers beyond a bound give
// that bound: 49 and 100 become 48, and -5 becomes 0.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsDialogValue,
                         ::testing::Values(ValueCase{L"abc", 0}, ValueCase{L"", 0},
                                           ValueCase{L"100", 48}, ValueCase{L"-5", 0},
                                           ValueCase{L"12", 12}, ValueCase{L"0", 0},
                                           ValueCase{L"48", 48}, ValueCase{L"49", 48},
                                           ValueCase{L"1.5", 0}, ValueCase{L"+7", 7}));

TEST_F(SettingsDialogTest, TheFieldFollowsItsLabel) {
    EXPECT_EQ(labelBefore(dialog_.field()), L"Static: Měřítko:");
}

TEST_F(SettingsDialogTest, TheFieldRefusesWhatNoWholeNumberHolds) {
    struct {
        wchar_t key;
        bool taken;
    } const cases[] = {{L'a', false}, {L'Z', false}, {L' ', false}, {L'*', false}, {L'é', false},
                       {L'0', true},  {L'7', true},  {L'9', true},  {L'+', true},  {L'-', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        SetWindowTextW(dialog_.field(), L"1");
        // The caret is put after the 1, so a key that is taken shows as "17" or "1+", and a
        // refused one leaves "1". The filter judges single characters and not the whole text,
        // which is why "1+" is let through.
        SendMessageW(dialog_.field(), EM_SETSEL, 1, 1);
        type(dialog_.field(), std::wstring(1, c.key));
        EXPECT_EQ(textOf(dialog_.field()), c.taken ? std::wstring(L"1") + c.key : L"1");
    }
    // Control characters go through: backspace deletes.
    SetWindowTextW(dialog_.field(), L"12");
    SendMessageW(dialog_.field(), EM_SETSEL, 2, 2);
    type(dialog_.field(), L"\b");
    EXPECT_EQ(textOf(dialog_.field()), L"1");
}

TEST_F(SettingsDialogTest, TheArrowKeysStepFromTheValueShown) {
    start(u"30");
    struct Case {
        const wchar_t* typed;
        WPARAM key;
        const wchar_t* shown;
    };
    Script script({[&] {
        // The text is first brought within 0 to 48 and then stepped: 50 counts as 48, so up stays
        // at 48 and down gives 47. "abc" counts as 0, so up gives 1. The stored 30 plays no part
        // once other text is in the field.
        for (const Case& c :
             {Case{L"50", VK_UP, L"48"}, Case{L"50", VK_DOWN, L"47"}, Case{L"abc", VK_UP, L"1"},
              Case{L"0", VK_DOWN, L"0"}, Case{L"12", VK_UP, L"13"}}) {
            SetWindowTextW(dialog_.field(), c.typed);
            SendMessageW(dialog_.field(), WM_KEYDOWN, c.key, 1);
            EXPECT_EQ(textOf(dialog_.field()), c.shown)
                << c.typed << (c.key == VK_UP ? " up" : " down");
        }
        // Ends the modal loop from within the same step; otherwise showModal() would not return
        // until the script gave up.
        SendMessageW(dialog_.hwnd(), WM_CLOSE, 0, 0);
    }});
    showModal();
    EXPECT_TRUE(script.finished());
}

TEST_F(SettingsDialogTest, OkWritesTheScaleAndCloses) {
    start(u"20");
    Script script({[&] {
                       EXPECT_EQ(textOf(dialog_.field()), L"20");  // shown on opening
                       SetWindowTextW(dialog_.field(), L"30");
                   },
                   [&] { click(okButton()); }});
    EXPECT_EQ(showModal(), ui::kModalOk);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(storedScale(), u"30");
    EXPECT_FALSE(dialog_.visible());
}

TEST_F(SettingsDialogTest, AScaleOutsideTheBoundsIsShownAndStoredAtTheNearerBound) {
    start(u"100");
    // The stored 100 already shows as 48 on opening, and OK then writes the bounded value back
    // over it.
    Script script({[&] { EXPECT_EQ(textOf(dialog_.field()), L"48"); }, [&] { click(okButton()); }});
    EXPECT_EQ(showModal(), ui::kModalOk);
    EXPECT_EQ(storedScale(), u"48");
}

TEST_F(SettingsDialogTest, EnterInTheFieldConfirmsTheShownScale) {
    start(u"12");
    // Cleared after start(), so that only writes made from the dialog are counted. Confirming an
    // unchanged 12 still writes once.
    rig_.settings->writes = 0;
    Script script({[&] {
        SetFocus(dialog_.field());
        PostMessageW(dialog_.field(), WM_KEYDOWN, VK_RETURN, 1);
    }});
    EXPECT_EQ(showModal(), ui::kModalOk);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(storedScale(), u"12");
    EXPECT_EQ(rig_.settings->writes, 1);
}

TEST_F(SettingsDialogTest, TheCloseBoxCancelsAndWritesNothing) {
    start(u"12");
    rig_.settings->writes = 0;
    Script script({[&] { SetWindowTextW(dialog_.field(), L"30"); },
                   [&] { SendMessageW(dialog_.hwnd(), WM_CLOSE, 0, 0); }});
    EXPECT_EQ(showModal(), ui::kModalCancel);
    EXPECT_EQ(storedScale(), u"12");
    EXPECT_EQ(rig_.settings->writes, 0);
}

TEST_F(SettingsDialogTest, ARefusedWriteIsReportedAndLeavesTheDialogOpen) {
    start(u"10");
    // Set only after the start, so the refusal can meet nothing but the confirmed size.
    rig_.settings->refuseWrites = true;
    bool openAfterClick = false;
    Script script({[&] { SetWindowTextW(dialog_.field(), L"25"); },
                   [&] { click(okButton()); },  // the session's error box comes and goes
                   [&] {
                       // Read one step after the click, when the failed write has been dealt with.
                       // The close that follows is what ends the dialog, hence kModalCancel rather
                       // than kModalOk.
                       openAfterClick = dialog_.visible();
                       SendMessageW(dialog_.hwnd(), WM_CLOSE, 0, 0);
                   }});
    EXPECT_EQ(showModal(), ui::kModalCancel);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(openAfterClick);
    // The whole list is compared, so a second report of the same failure would fail the test as
    // well.
    EXPECT_EQ(rig_.host.errors, std::vector<Text>{u"Unable to write to C:\\game\\Pendlik.dat"});
    // Nothing was stored, and the game keeps the cell size it had.
    EXPECT_EQ(rig_.state().scale, 10);
    EXPECT_EQ(rig_.state().laidOutScale, 16);
}

// ------------------------------------------------------------------ game window

class GameWindowTest : public ::testing::Test {
protected:
    // Tests that need several programs call this and TearDown() themselves. The raw pointers to
    // the fakes are taken before the move, because Program then owns the stores; they dangle once
    // program_ is reset. The stores are still empty here: a test fills them and then calls
    // session().start().
    void SetUp() override {
        auto settings = std::make_unique<testing::FakeSettingsStore>();
        auto scores = std::make_unique<testing::FakeScoreStore>();
        settings_ = settings.get();
        scores_ = scores.get();
        program_ = std::make_unique<Program>(std::move(settings), std::move(scores));
        table_ = std::make_unique<TableWindow>(program_->gameWindow().hwnd(),
                                               program_->session().table());
        program_->setOtherWindows({nullptr, nullptr, table_.get(), nullptr});
    }
    // The table window goes first, since its parent window and the rows it shows belong to the
    // program. A quit message left in the queue would end the next test's message loop. Calling
    // this twice is harmless: resetting an empty pointer does nothing.
    void TearDown() override {
        table_.reset();
        program_.reset();
        test::drainQueue();  // the quit message of the destroyed main window
    }

    SIZE windowSize() {
        RECT r;
        GetWindowRect(program_->gameWindow().hwnd(), &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    POINT windowPlace() {
        RECT r;
        GetWindowRect(program_->gameWindow().hwnd(), &r);
        return {r.left, r.top};
    }
    // Sends the timer's message directly, so a test advances the game without waiting. Timer 3 is
    // the countdown and 2 the runner.
    void tick(UINT_PTR timer) { SendMessageW(program_->gameWindow().hwnd(), WM_TIMER, timer, 0); }

    testing::FakeSettingsStore* settings_ = nullptr;
    testing::FakeScoreStore* scores_ = nullptr;
    std::unique_ptr<Program> program_;
    std::unique_ptr<TableWindow> table_;
};

// Wine runs every monitor at one dots per inch, so the change of monitor is the
// message Windows sends for it.
void moveToDpi(HWND hwnd, UINT dpi, RECT suggested) {
    // The message carries the new dpi in both words of wParam, for x and y. The rectangle may be a
    // local copy because SendMessageW returns only after the window has handled it.
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

TEST_F(GameWindowTest, OnAMonitorOfOneHundredFiftyPercentTheStripIsOneAndAHalfTimesItsSize) {
    program_->session().start();
    // 144 dpi is 1.5 times 96, so cells of 10 become 15 and the width is 21 × 15 + 2 = 317. The
    // suggested width is 318: the window takes the suggested place but works out its own size. In
    // the height, 15 pixels beyond cell and frame become 22.5, rounded to 23.
    moveToDpi(program_->gameWindow().hwnd(), 144, {30, 40, 30 + 318, 40 + 40});
    EXPECT_EQ(windowSize().cx, 21 * 15 + 2) << "cells of 15 pixels in a frame of 1";
    EXPECT_EQ(windowSize().cy, 15 + 23 + 2);
    EXPECT_EQ(windowPlace().x, 30);
    EXPECT_EQ(windowPlace().y, 40);
    EXPECT_EQ(program_->game().scale(), kDefaultScale) << "the cell size as set is kept";
    // Back at 96 dpi the size is again exactly 212 by 27, so rounding at 144 dpi must not leak
    // into the size that is kept.
    moveToDpi(program_->gameWindow().hwnd(), 96, {30, 40, 30 + 212, 40 + 27});
    EXPECT_EQ(windowSize().cx, 212);
    EXPECT_EQ(windowSize().cy, 27);
}

TEST_F(SettingsDialogTest,
       OnAMonitorOfOneHundredFiftyPercentItsControlsAreOneAndAHalfTimesTheirSize) {
    start(u"10");
    const HWND ok = okButton();
    RECT before;
    GetWindowRect(dialog_.field(), &before);
    moveToDpi(dialog_.hwnd(), 144, {100, 100, 400, 300});
    // The window is sized for a client area of 240 × 86 (160 × 57 at 150 %) with its frame at
    // 144 dpi, as Windows measures it there; Wine's own frame stays at the system's dpi.
    RECT expected{0, 0, 240, 86};
    // Grows the client rectangle by the frame that belongs to the window's styles. Its left and
    // top turn negative, so only the differences between edges are compared.
    AdjustWindowRectExForDpi(&expected,
                             static_cast<DWORD>(GetWindowLongW(dialog_.hwnd(), GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(dialog_.hwnd(), GWL_EXSTYLE)), 144);
    RECT window;
    GetWindowRect(dialog_.hwnd(), &window);
    EXPECT_NEAR(window.right - window.left, expected.right - expected.left, 1);
    EXPECT_NEAR(window.bottom - window.top, expected.bottom - expected.top, 1);
    RECT button;
    GetWindowRect(ok, &button);
    POINT at{button.left, button.top};
    // GetWindowRect gives screen coordinates, while the expected place is in the dialog's client
    // area: 120 and 36 are 80 and 24 at 150 %.
    ScreenToClient(dialog_.hwnd(), &at);
    EXPECT_EQ(at.x, 120);
    EXPECT_EQ(at.y, 36);
    EXPECT_NEAR(button.right - button.left, 113, 1);  // 75 × 1.5
    EXPECT_NEAR(button.bottom - button.top, 38, 1);
    // Handles are compared, not font properties, so App::font has to return the same handle for
    // the same dpi on each call.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(ok, WM_GETFONT, 0, 0));
    EXPECT_EQ(font, ui::App::font(144)) << "the button's text in the font for 144 dpi";
}

// Windows 7 has neither the dots-per-inch functions of Windows 10 nor SetCoalescableTimer: the
// strip is sized and its countdown and runner are timed with the older calls.
TEST_F(GameWindowTest, WithTheCallsOfWindows7ItIsSizedAndItsTimersRun) {
    // The destructor switches the pretence off even when an assertion leaves the test early, so
    // later tests are not affected. That happens before the fixture's final TearDown().
    struct Oldest {
        Oldest() { ui::pretendOldestWindows(true); }
        ~Oldest() { ui::pretendOldestWindows(false); }
    } oldest;
    // The fixture has already built a program with the newer calls, so it is built anew under the
    // switch.
    TearDown();
    SetUp();
    settings_->entries[{u"nastav", u"lupa"}] = formatInt(20);
    program_->session().start();
    EXPECT_EQ(windowSize().cx, 422);
    EXPECT_EQ(windowSize().cy, 37);
    EXPECT_TRUE(program_->game().countdownTimer().running());
    // The countdown's four ticks, then the runner's.
    const auto& state = program_->game().state();
    const std::int64_t start = state.runner;
    // Here the real timers must fire, so the test pumps messages instead of calling tick(). The
    // state is held by reference and shows the runner's move as it happens.
    EXPECT_TRUE(test::pumpUntil([&] { return state.runner != start; }, 15000))
        << "the runner never moved";
}

TEST_F(GameWindowTest, ItsSizeFollowsTheScale) {
    const struct {
        std::int32_t scale;
        LONG width, height;
    } cases[] = {{20, 422, 37}, {1, 23, 18}, {10, 212, 27}, {48, 1010, 65}, {0, 2, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        SetUp();
        settings_->entries[{u"nastav", u"lupa"}] = formatInt(c.scale);
        program_->session().start();
        const SIZE size = windowSize();
        EXPECT_EQ(size.cx, c.width);
        EXPECT_EQ(size.cy, c.height);
        TearDown();
    }
}

TEST_F(GameWindowTest, FirstShowTakesScalePlaceAndTableFromTheStores) {
    settings_->entries[{u"nastav", u"lupa"}] = u"12";
    settings_->entries[{u"anastav", u"left"}] = u"100";
    settings_->entries[{u"anastav", u"top"}] = u"50";
    // n1 and b1 are the encoded name and score of row 1. Nothing is stored for row 2, so it keeps
    // its default name.
    scores_->values[u"n1"] = encodeName(u"Eva");
    scores_->values[u"b1"] = encodeScore(u"15");
    program_->session().start();
    EXPECT_TRUE(program_->gameWindow().visible());
    EXPECT_EQ(program_->game().scale(), 12);
    EXPECT_EQ(windowSize().cx, 21 * 12 + 2);
    EXPECT_EQ(windowSize().cy, 12 + 17);
    EXPECT_EQ(windowPlace().x, 100);
    EXPECT_EQ(windowPlace().y, 50);
    EXPECT_EQ(program_->session().table().row(1).name, u"Eva");
    EXPECT_EQ(program_->session().table().row(1).score, u"15");
    EXPECT_EQ(program_->session().table().row(2).name, u"Někdo");
    EXPECT_TRUE(program_->game().countdownTimer().running()) << "the first countdown starts";
}

TEST_F(GameWindowTest, FirstShowCentresTheWindowWithoutAStoredPlace) {
    program_->session().start();
    EXPECT_EQ(program_->game().scale(), kDefaultScale);
    const SIZE size = windowSize();
    EXPECT_EQ(size.cx, 212);
    EXPECT_EQ(windowPlace().x, (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2);
    EXPECT_EQ(windowPlace().y, (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2);
}

TEST_F(GameWindowTest, APlacePartlyOnTheScreenIsKeptOneWhollyOffItIsCentred) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    // 212 by 27 is the window's size at the default scale, as no scale is stored in these cases.
    const POINT centred{(screenW - 212) / 2, (screenH - 27) / 2};
    const struct {
        int left, top;
        POINT expected;
    } cases[] = {
        {-200, 10, {-200, 10}},                                  // 12 pixels still on the screen
        {screenW - 5, screenH - 5, {screenW - 5, screenH - 5}},  // one corner on it
        {-212, 10, centred},                                     // just past the left edge
        {screenW + 100, 10, centred},                            // a monitor since removed
        {10, -5000, centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << ", " << c.top);
        SetUp();
        settings_->entries[{u"anastav", u"left"}] = formatInt(c.left);
        settings_->entries[{u"anastav", u"top"}] = formatInt(c.top);
        program_->session().start();
        EXPECT_EQ(windowPlace().x, c.expected.x);
        EXPECT_EQ(windowPlace().y, c.expected.y);
        TearDown();
    }
}

TEST_F(GameWindowTest, TheStripIsBlackWhileTheTableOpenedFromTheMenuShows) {
    program_->session().start();
    // Starts as White, so the check for Black fails if the script's step never ran.
    StripColour during = StripColour::White;
    Script script({[&] {
        during = program_->game().strip();
        click(childWithText(table_->hwnd(), L"Button", L"Zavřít"));
    }});
    // Does not return until the table window closes, so the strip's colour while it shows can only
    // be read from the script.
    SendMessageW(program_->gameWindow().hwnd(), WM_COMMAND, ids::kMenuTable, 0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(during, StripColour::Black);
    EXPECT_EQ(program_->game().strip(), StripColour::White);
}

TEST_F(GameWindowTest, AFailedLoadIsReportedAndNoCountdownStarts) {
    scores_->values[u"n1"] = encodeName(u"Eva");
    scores_->values[u"b1"] = encodeScore(u"15");
    // Loading stops at the name of row 2. What was read before it stays in the table, and the rows
    // from there on keep their defaults.
    scores_->failAt = u"n2";
    // A script without steps still answers message boxes. Without it, start() would wait for
    // someone to press OK.
    Script script({});
    program_->session().start();  // the error box runs the script's loop
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0], L"Invalid data type for 'n2'");
    EXPECT_TRUE(program_->gameWindow().visible());
    EXPECT_FALSE(program_->game().countdownTimer().running());
    EXPECT_EQ(program_->session().table().row(1).name, u"Eva");
    EXPECT_EQ(program_->session().table().row(2).name, u"Někdo");
}

TEST_F(GameWindowTest, KeysReachTheGame) {
    const HWND hwnd = program_->gameWindow().hwnd();
    const Game& game = program_->game();
    ASSERT_FALSE(game.countdownTimer().running());
    SendMessageW(hwnd, WM_CHAR, L'\r', 1);  // Enter while idle: a new game
    EXPECT_TRUE(game.countdownTimer().running());
    for (int i = 0; i < 4; ++i) tick(3);  // the countdown brings the runner on
    ASSERT_TRUE(game.runnerTimer().running());
    tick(2);
    // The runner's position is kept in pixels, so one step from the start equals the cell size.
    EXPECT_EQ(game.state().runner, game.state().scale);  // one cell to the right
    SendMessageW(hwnd, WM_CHAR, L'p', 1);
    EXPECT_TRUE(game.paused());
    EXPECT_FALSE(game.runnerTimer().running());
    SendMessageW(hwnd, WM_CHAR, L' ', 1);
    EXPECT_FALSE(game.paused());
    EXPECT_TRUE(game.runnerTimer().running());
    SendMessageW(hwnd, WM_CHAR, L'P', 1);
    EXPECT_TRUE(game.paused());
}

// A key's auto-repeat (bit 30 of WM_CHAR's lParam) acts only after its first press went to the
// game window, and only while no window of the game has opened since.
TEST_F(GameWindowTest, AKeysAutoRepeatActsOnlyWhileTheWindowsStayAsAtItsFirstPress) {
    const HWND hwnd = program_->gameWindow().hwnd();
    const Game& game = program_->game();
    // The low bits are a repeat count of 1, and bit 30 says that the key was already down. A plain
    // 1 as lParam is therefore a first press.
    constexpr LPARAM kRepeat = 1 | (LPARAM{1} << 30);
    SendMessageW(hwnd, WM_CHAR, L'\r', 1);
    for (int i = 0; i < 4; ++i) tick(3);
    ASSERT_TRUE(game.runnerTimer().running());
    SendMessageW(hwnd, WM_CHAR, L'p', kRepeat);
    EXPECT_FALSE(game.paused()) << "a repeat of a press made elsewhere";
    SendMessageW(hwnd, WM_CHAR, L'p', 1);
    EXPECT_TRUE(game.paused());
    SendMessageW(hwnd, WM_CHAR, L'p', kRepeat);
    EXPECT_FALSE(game.paused()) << "its own repeat acts";
    {
        test::Script boxes({});  // answers the box
        showingErrors(program_->session(), [] { throw Error(u"x"); });
        // Checks that a box really opened; otherwise the next expectation could hold for no
        // reason.
        ASSERT_EQ(boxes.boxes().size(), 1u);
    }
    SendMessageW(hwnd, WM_CHAR, L'p', kRepeat);
    EXPECT_FALSE(game.paused()) << "not after a box opened and closed";
    SendMessageW(hwnd, WM_CHAR, L'p', 1);
    EXPECT_TRUE(game.paused());
}

// A key that waited in the queue past a tick counts by the runner the window showed when the
// key went down (the key-down message's time), not by where the tick moved it meanwhile.
TEST_F(GameWindowTest, AKeyQueuedBeforeATickCountsByTheCellShownThen) {
    const HWND hwnd = program_->gameWindow().hwnd();
    const Game& game = program_->game();
    test::Script boxes({});  // answers the end-of-game box a miss would show
    // A key handled at once tells how the message times stand to the clock.
    PostMessageW(hwnd, WM_KEYUP, VK_SHIFT, 0xc0000001);
    test::drainQueue();
    SendMessageW(hwnd, WM_CHAR, L'\r', 1);
    for (int i = 0; i < 4; ++i) tick(3);
    // Ten steps bring the runner to the red target. The assertion after the loop guards this, as
    // the rest of the test depends on it.
    for (int i = 0; i < 10; ++i) tick(2);
    ASSERT_EQ(game.state().runner, game.state().targetRed);
    // The system's tick count advances in steps of roughly 10 to 16 ms, so 20 ms is enough to give
    // the last tick and the key press different times.
    Sleep(20);
    // Enter goes down now, on the target; the next tick is handled before it.
    PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(hwnd, WM_CHAR, L'\r', 1);
    Sleep(20);
    // tick() sends its message, which is handled at once, while the posted key still waits in the
    // queue. The key is thus older than this tick but handled after it.
    tick(2);
    ASSERT_NE(game.state().runner, game.state().targetRed);
    test::drainQueue();
    // Judged by the runner's present cell, the key would be a miss and bring up the end-of-game
    // box. The score of 1 and the empty list of boxes show that it counted as a hit.
    EXPECT_EQ(game.score(), 1);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(GameWindowTest, ClosingStoresThePlaceAndReleasesTheScores) {
    // The flags keep size and z-order, so only the place changes. The negative top checks that the
    // sign survives being stored as text.
    SetWindowPos(program_->gameWindow().hwnd(), nullptr, 123, -45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageW(program_->gameWindow().hwnd(), WM_CHAR, 27, 1);  // Esc
    EXPECT_EQ(settings_->readText(kPlaceSection, kLeftKey), u"123");
    EXPECT_EQ(settings_->readText(kPlaceSection, kTopKey), u"-45");
    EXPECT_FALSE(IsWindow(program_->gameWindow().hwnd()));
}

TEST_F(GameWindowTest, ARefusedPlaceWriteIsReportedAndTheWindowStillCloses) {
    settings_->refuseWrites = true;
    Script script({});
    // Copied before closing, so that IsWindow is asked about the very handle that was closed.
    const HWND hwnd = program_->gameWindow().hwnd();
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0], L"Unable to write to C:\\game\\Pendlik.dat.");
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
}  // namespace pendlik
