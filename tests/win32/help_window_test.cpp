// The help window and its link labels, driven by messages. The shell is
// replaced for the link tests by a recorder in this program's import table,
// so that every call the labels make is seen, with its arguments.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/help_text.h"
#include "support.h"
#include "win32/app.h"
#include "win32/help_window.h"
#include "win32/ids.h"

namespace pendlik {
namespace {

using test::childAt;
using test::childWithText;
using test::textOf;
using test::type;

// GetWindowRect answers in screen coordinates, and moveTo sets a top-level window's place in the
// same ones, so what this returns can be compared directly with the numbers given to moveTo.
POINT placeOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return {r.left, r.top};
}

// The two zeros for the size are ignored because of SWP_NOSIZE. Z-order and activation are left
// alone too, so moving a window does not disturb a test about focus or the foreground window.
void moveTo(HWND hwnd, int x, int y) {
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hands the thread's waiting messages to the program's dispatch, dialog keys
// included, as its message loop would.
void dispatchWaiting() {
    // The null window handle takes messages for any window of this thread. The loop ends as soon
    // as the queue is empty, so whatever a test wants handled must be posted before the call.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ui::App::dispatch(msg);
}

// Splits at CR LF pairs and leaves the pairs out. The piece after the last pair always counts:
// "a\r\nb" gives "a" and "b", "a\r\n" gives "a" and an empty line, and an empty text gives one
// empty line.
std::vector<std::wstring> linesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find(L"\r\n", from);
        // On the last piece end is npos, so the count is far too large and substr cuts it to the
        // rest of the text. The start is at most text.size(), which substr accepts and answers
        // with an empty string.
        lines.push_back(text.substr(from, end - from));
        if (end == std::wstring::npos) return lines;
        from = end + 2;
    }
}

// ----------------------------------------------------------------- help window

class HelpWindowTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test begins with a window of its own
    // that has not been shown. The tests of the first showing depend on that.
    HelpWindow help_{nullptr};
    HWND closeButton() { return childWithText(help_.hwnd(), L"Button", L"Zavřít"); }
};

TEST_F(HelpWindowTest, HasItsCaptionAndClientSize) {
    EXPECT_EQ(textOf(help_.hwnd()), L"Nápověda Pendlik 1.0");
    RECT client;
    // A client rectangle starts at 0, 0, so right and bottom are the width and the height.
    GetClientRect(help_.hwnd(), &client);
    EXPECT_EQ(client.right, 457);
    EXPECT_EQ(client.bottom, 383);
    EXPECT_NE(closeButton(), nullptr);
}

TEST_F(HelpWindowTest, TheMemoHoldsTheHelpTextWithoutBorder) {
    const HWND memo = help_.memo();
    ASSERT_EQ(childAt(help_.hwnd(), 8, 8), memo);
    RECT r;
    GetWindowRect(memo, &r);
    // This is the outer width, which a scroll bar inside the field would not change. With the
    // field at x = 8 it leaves the same margin on the right: 8 + 441 + 8 = 457, the client width
    // checked above.
    EXPECT_EQ(r.right - r.left, 441);
    EXPECT_EQ(r.bottom - r.top, 305);

    const std::wstring text = textOf(memo);
    EXPECT_EQ(text, ui::wide(kHelpText));
    const std::vector<std::wstring> lines = linesOf(text);
    // A fatal check, because the lines are picked by fixed index further down, up to lines[22].
    ASSERT_EQ(lines.size(), 23u);
    // Line numbers counted from 1, as k is below. The 17 lines listed end in exactly one space;
    // the other six (8, 16, 19, 21, 22 and 23) end in none.
    const std::set<std::size_t> withSpace{1,  2,  3,  4,  5,  6,  7,  9, 10,
                                          11, 12, 13, 14, 15, 17, 18, 20};
    for (std::size_t k = 1; k <= lines.size(); ++k) {
        SCOPED_TRACE(k);
        const std::wstring& line = lines[k - 1];
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back() == L' ', withSpace.count(k) == 1);
        if (line.size() > 1) {
            // Rules out a second space at the end. A line of one character has nothing before its
            // last one, hence the size check.
            EXPECT_NE(line[line.size() - 2], L' ');
        }
    }
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the line begins with the sentence.
    EXPECT_EQ(lines[0].rfind(L"Tato hra je velmi jednoduchá.", 0), 0u);
    EXPECT_NE(lines[12].find(L"po 1 \"políčku\", ale po dvou."), std::wstring::npos);
    EXPECT_EQ(lines[22],
              L"Když okno s hrou není aktivní, tak zčerná, čímž poznáte, že nemá smysl "
              L"mačkat Enter.");

    const LONG style = GetWindowLongW(memo, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(memo, GWL_EXSTYLE);
    EXPECT_EQ(style & WS_HSCROLL, 0);
    EXPECT_EQ(style & WS_BORDER, 0);
    EXPECT_EQ(exStyle & WS_EX_CLIENTEDGE, 0);
    EXPECT_NE(style & ES_MULTILINE, 0);
    // Without ES_AUTOHSCROLL a multi-line edit wraps at its right edge instead of scrolling
    // sideways.
    EXPECT_EQ(style & ES_AUTOHSCROLL, 0) << "long lines wrap";
    EXPECT_EQ(style & ES_READONLY, 0);
}

TEST_F(HelpWindowTest, ZavritAndTheCloseBoxHideItWithoutDestroyingIt) {
    const HWND hwnd = help_.hwnd();
    // The second round also shows that the window can be shown again after the button has hidden
    // it.
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "Zavřít" : "close box");
        help_.show();
        ASSERT_TRUE(help_.visible());
        if (byButton) {
            SendMessageW(closeButton(), BM_CLICK, 0, 0);
        } else {
            // A click on the close box reaches the window as WM_CLOSE. DefWindowProc would answer
            // it by destroying the window, which the IsWindow check below would catch.
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(help_.visible());
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(help_.hwnd(), hwnd);
    }
}

TEST_F(HelpWindowTest, EnterAndEscInTheMemoDoNotCloseIt) {
    help_.show();
    const HWND memo = help_.memo();
    SetFocus(memo);
    const int end = GetWindowTextLengthW(memo);
    // The caret goes to the end so that the line break typed by Enter lands after the whole text,
    // where the last check expects it.
    SendMessageW(memo, EM_SETSEL, end, end);
    // A multi-line edit in a dialog asks its window to close on Esc unless
    // told otherwise.
    PostMessageW(memo, WM_KEYDOWN, VK_ESCAPE, 1);
    // The lParam is that of a real key release: repeat count 1 in the low bits, with bits 30 and
    // 31 set for a key that was down and is now going up.
    PostMessageW(memo, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    // The keys are posted and then dispatched, not sent, because a sent message goes straight to
    // the window procedure and would skip the program's dispatch with its dialog keys.
    dispatchWaiting();
    EXPECT_TRUE(help_.visible()) << "Esc";
    PostMessageW(memo, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(memo, WM_KEYUP, VK_RETURN, 0xC0000001);
    dispatchWaiting();
    EXPECT_TRUE(help_.visible()) << "Enter";
    // The field is made again when the new line makes the text need a scroll bar (where the
    // font draws the text at its designed size, it fits the field to the last line).
    EXPECT_EQ(textOf(help_.memo()), ui::wide(kHelpText) + L"\r\n") << "Enter starts a new line";
}

// Presses a key in a control as the message loop delivers it, Shift held or not.
void pressKey(HWND control, WPARAM key, bool shift = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // A key message does not carry the state of Shift; its handler reads it from the thread's key
    // table. The high bit, 0x80, marks a key as down.
    const BYTE before = keys[VK_SHIFT];
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageW(control, WM_KEYDOWN, key, 1);
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
    // The queue is emptied before Shift is put back, since the state must still hold while the key
    // is being handled.
    dispatchWaiting();
    keys[VK_SHIFT] = before;
    SetKeyboardState(keys);
}

TEST_F(HelpWindowTest, TheFirstShowingHasTheTextFromItsStartWithTheFocus) {
    help_.show();
    dispatchWaiting();
    const HWND memo = help_.memo();
    EXPECT_EQ(GetFocus(), memo);
    EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "scrolled down";
    // Neither number can be left over from a call that wrote nothing, as 99 would fail the check.
    // An end of 0 also means a start of 0, because the start is not past the end.
    DWORD start = 99, end = 99;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, 0u) << "the caret is not at the start";
}

TEST_F(HelpWindowTest, TabAndShiftTabMoveBetweenTheTextAndZavrit) {
    help_.show();
    const HWND memo = help_.memo();
    SetFocus(memo);
    // A caret in the middle with nothing selected. Dialog handling usually selects the whole text
    // of an edit entered by Tab, and the checks after the loop would then read 0 and the text's
    // length instead of 10 and 10.
    SendMessageW(memo, EM_SETSEL, 10, 10);
    // Each step starts where the one before it ended: two Tabs go to the button and back round to
    // the text, then two Shift+Tabs do the same. The fatal focus check stops the chain at the
    // first wrong move.
    const struct {
        const char* keys;
        bool shift;
        HWND from, to;
    } steps[] = {
        {"Tab", false, memo, closeButton()},
        {"Tab", false, closeButton(), memo},
        {"Shift+Tab", true, memo, closeButton()},
        {"Shift+Tab", true, closeButton(), memo},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_EQ(GetFocus(), step.from);
        pressKey(step.from, VK_TAB, step.shift);
        EXPECT_EQ(GetFocus(), step.to);
    }
    EXPECT_EQ(textOf(memo), ui::wide(kHelpText)) << "no tab went into the text";
    // Back in the text the caret is where it was, the text not selected.
    DWORD start = 0, end = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 10u);
    EXPECT_TRUE(help_.visible());
}

// What a text field shows: whether it has a scroll bar, its wrapped lines,
// and whether its first line and its last character are in view.
struct FieldView {
    bool scrollBar;
    LRESULT lines;
    bool firstLineShown;
    bool lastCharacterShown;
};

// Works out whether the text's end is in view from the position of its last character and the
// height of the field's font. The text must not be empty, as length - 1 is used as a character
// index.
FieldView viewOf(HWND memo) {
    const auto length = static_cast<WPARAM>(GetWindowTextLengthW(memo));
    const auto pos = SendMessageW(memo, EM_POSFROMCHAR, length - 1, 0);
    // The message packs x and y as two 16-bit halves. The cast to short keeps the sign of a
    // character scrolled off above the top: 0xFFF0 is -16 here, not 65520.
    const int y = static_cast<short>(HIWORD(pos));
    RECT client;
    GetClientRect(memo, &client);
    HDC dc = GetDC(memo);
    // A window's DC does not come with the control's font selected, so without this step the
    // metrics would be those of another font.
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(memo, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(memo, dc);
    // The last character counts as shown only with its full height in the client area. With a text
    // height of 13 and a client height of 305, y = 292 just fits and y = 293 does not.
    return {(GetWindowLongW(memo, GWL_STYLE) & WS_VSCROLL) != 0,
            SendMessageW(memo, EM_GETLINECOUNT, 0, 0),
            SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0) == 0,
            y >= 0 && y + metrics.tmHeight <= client.bottom};
}

TEST_F(HelpWindowTest, TheTextGetsAScrollBarOnlyWhenItsWrappedLinesAreTallerThanTheField) {
    // A font small enough that every line fits, as the one asked for does
    // where it exists, and one so large that the lines wrap and run past the
    // bottom, as a wider font put in its place does.
    const HFONT small = CreateFontW(-8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0,
                                    0, 0, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    // A negative height asks for the height of the characters without the leading above them, here
    // 16 pixels against the small font's 8.
    const HFONT large = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    0, 0, 0, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    help_.show();
    // Going back to the small font at the end checks that the scroll bar is taken away again, not
    // just added.
    for (const HFONT font : {small, large, small}) {
        SCOPED_TRACE(font == small ? "small" : "large");
        help_.setTextFont(font);
        // The handle is asked for after each change of font, because the field can be a new window
        // when its scroll bar comes or goes.
        const HWND memo = help_.memo();
        EXPECT_EQ(textOf(memo), ui::wide(kHelpText));
        const FieldView view = viewOf(memo);
        RECT client;
        GetClientRect(memo, &client);
        if (font == small) {
            // 23 is also the number of lines between the text's own line breaks, so an equal count
            // means that none of them wrapped.
            ASSERT_EQ(view.lines, 23) << "the lines wrap even in the small font";
            EXPECT_FALSE(view.scrollBar);
            EXPECT_EQ(client.right, 441) << "the text has the field's whole width";
            EXPECT_TRUE(view.firstLineShown && view.lastCharacterShown) << "the whole text shows";
        } else {
            EXPECT_TRUE(view.scrollBar);
            EXPECT_LT(client.right, 441);
            EXPECT_FALSE(view.lastCharacterShown);
            SendMessageW(memo, WM_VSCROLL, SB_BOTTOM, 0);
            EXPECT_TRUE(viewOf(memo).lastCharacterShown) << "scrolled to the bottom";
        }
    }
    DeleteObject(small);
    DeleteObject(large);
}

TEST_F(HelpWindowTest, LinesTypedPastTheBottomBringTheScrollBarAndDeletingThemTakesItAway) {
    const HFONT small = CreateFontW(-8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0,
                                    0, 0, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    help_.setTextFont(small);
    help_.show();
    SetFocus(help_.memo());
    const int end = GetWindowTextLengthW(help_.memo());
    SendMessageW(help_.memo(), EM_SETSEL, end, end);
    // Empty lines at the end, one by one, until the field has a scroll bar:
    // until then the whole text shows.
    int added = 0;
    // The field is looked up on every round, since the Enter that brings the scroll bar replaces
    // it. The limit of 100 ends the loop if the bar does not come.
    while (!viewOf(help_.memo()).scrollBar && added < 100) {
        ASSERT_TRUE(viewOf(help_.memo()).firstLineShown) << added << " lines added";
        pressKey(help_.memo(), VK_RETURN);
        ++added;
    }
    ASSERT_TRUE(viewOf(help_.memo()).scrollBar);
    // If the bar had been there from the start, the loop would have typed nothing and the checks
    // below would prove nothing.
    ASSERT_GT(added, 0);
    std::wstring expected = ui::wide(kHelpText);
    for (int i = 0; i < added; ++i) expected += L"\r\n";
    const HWND memo = help_.memo();
    EXPECT_EQ(textOf(memo), expected);
    EXPECT_EQ(GetFocus(), memo) << "the field made again keeps the focus";
    DWORD start = 0, stop = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&stop));
    // Positions in the field count CR and LF separately, as the string does, so a caret at the
    // very end equals the string's size.
    EXPECT_EQ(start, expected.size()) << "and the caret";
    // One line fewer fits again.
    pressKey(memo, VK_BACK);
    EXPECT_FALSE(viewOf(help_.memo()).scrollBar);
    // One Backspace removes both characters of the line break, hence two fewer.
    EXPECT_EQ(textOf(help_.memo()), expected.substr(0, expected.size() - 2));
    EXPECT_EQ(GetFocus(), help_.memo());
    DeleteObject(small);
}

TEST_F(HelpWindowTest, ShownAgainItKeepsTheTypedTextAndItsPlace) {
    help_.show();
    const HWND memo = help_.memo();
    const int end = GetWindowTextLengthW(memo);
    SendMessageW(memo, EM_SETSEL, end, end);
    type(memo, L" Přidáno.");
    // A place unlikely to be the centre of the screen, so a second centring would show in the
    // checks below.
    moveTo(help_.hwnd(), 37, 52);
    SendMessageW(closeButton(), BM_CLICK, 0, 0);
    ASSERT_FALSE(help_.visible());

    help_.show();
    EXPECT_TRUE(help_.visible());
    EXPECT_EQ(textOf(memo), ui::wide(kHelpText) + L" Přidáno.");
    EXPECT_EQ(placeOf(help_.hwnd()).x, 37);
    EXPECT_EQ(placeOf(help_.hwnd()).y, 52);
}

TEST_F(HelpWindowTest, TheFirstShowingCentresIt) {
    help_.show();
    RECT r;
    GetWindowRect(help_.hwnd(), &r);
    // Measured against the whole primary screen, not the area left by the taskbar. The halving
    // drops a remainder: a window 463 wide on a screen 1024 wide stands at (1024 - 463) / 2 = 280.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
}

TEST_F(HelpWindowTest, ShowingItWhileShownOnlyBringsItForward) {
    help_.show();
    moveTo(help_.hwnd(), 41, 63);
    // Another window of the program comes to the front meanwhile.
    HelpWindow other(nullptr);
    other.show();
    // Without this the foreground check below could pass even if show() did nothing.
    ASSERT_EQ(GetForegroundWindow(), other.hwnd());

    help_.show();
    EXPECT_TRUE(help_.visible());
    EXPECT_EQ(GetForegroundWindow(), help_.hwnd());
    EXPECT_EQ(placeOf(help_.hwnd()).x, 41);
    EXPECT_EQ(placeOf(help_.hwnd()).y, 63);
}

TEST_F(HelpWindowTest, TheLinksShowTheirAddressesAndComposeTheirTargets) {
    LinkLabel& mail = help_.mailLink();
    LinkLabel& web = help_.webLink();
    EXPECT_EQ(childAt(help_.hwnd(), 40, 344), mail.hwnd());
    EXPECT_EQ(childAt(help_.hwnd(), 40, 360), web.hwnd());
    EXPECT_EQ(textOf(mail.hwnd()), L"hra@example.org");
    EXPECT_EQ(textOf(web.hwnd()), L"http://pendlik.example.org");
    EXPECT_EQ(mail.properties().caption, u"hra@example.org");
    EXPECT_EQ(web.properties().caption, u"http://pendlik.example.org");
    EXPECT_EQ(mail.properties().link.type, LinkType::Mail);
    EXPECT_EQ(web.properties().link.type, LinkType::Http);
    // The space in the subject stays as it is; the target is composed without percent-encoding.
    EXPECT_EQ(linkTarget(mail.properties().link),
              u"mailto:hra@example.org?Subject=Program Pendlik&Body=");
    EXPECT_EQ(linkTarget(web.properties().link), u"http://pendlik.example.org");
}

// ----------------------------------------------------------------- link labels

// Puts a recorder in place of the shell's ShellExecuteW for its lifetime.
class ShellRecorder {
public:
    // One call as it was made. The texts are copied, because the caller's pointers need not
    // outlive the call.
    struct Call {
        HWND owner;
        std::wstring verb;
        std::wstring file;
        bool noParameters;
        bool noDirectory;
        INT show;
    };

    // The pointer is set before the import entry is replaced, and the destructor undoes the two
    // steps in reverse, so while the replacement is in place it has a recorder to write to.
    ShellRecorder() {
        current_ = this;
        original_ = ui::App::replaceShellExecute(&ShellRecorder::record);
    }
    ~ShellRecorder() {
        ui::App::replaceShellExecute(original_);
        current_ = nullptr;
    }
    // A copy would put the original function back a second time and clear current_ while the first
    // recorder is still in use.
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    const std::vector<Call>& calls() const { return calls_; }

private:
    // An import entry holds a plain function address with no object attached, so the recorder is
    // reached through current_. That allows one recorder at a time.
    static HINSTANCE WINAPI record(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR directory, INT show) {
        if (current_) {
            // A std::wstring must not be built from a null pointer, so a null text is recorded as
            // a marker that a comparison will show.
            current_->calls_.push_back({owner, verb ? verb : L"<null>", file ? file : L"<null>",
                                        parameters == nullptr, directory == nullptr, show});
        }
        // ShellExecuteW reports success with a value above 32.
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // success
    }

    static inline ShellRecorder* current_ = nullptr;
    ui::App::ShellExecuteFn original_ = nullptr;
    std::vector<Call> calls_;
};

class LinkLabelTest : public ::testing::Test {
protected:
    HelpWindow help_{nullptr};
    // Declared after the window, so it is destroyed first and the real function is back before the
    // window goes.
    ShellRecorder shell_;
};

// A press, its release, then the second press and release of a double click.
void doubleClick(HWND label) {
    // The messages are sent straight to the label, so this tests how it handles them; whether the
    // system would produce WM_LBUTTONDBLCLK at all is left to the test of the class style.
    SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(LinkLabelTest, APressOpensTheTargetOnceAndTheDoubleClicksSecondPressNothing) {
    const struct {
        const char* name;
        LinkLabel& label;
        const wchar_t* target;
    } cases[] = {
        {"mail", help_.mailLink(), L"mailto:hra@example.org?Subject=Program Pendlik&Body="},
        {"web", help_.webLink(), L"http://pendlik.example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each label, as both write to the same recorder. The fatal check after
        // the double click also makes back() valid.
        const std::size_t before = shell_.calls().size();
        doubleClick(c.label.hwnd());
        ASSERT_EQ(shell_.calls().size(), before + 1);
        const ShellRecorder::Call& call = shell_.calls().back();
        EXPECT_EQ(call.owner, help_.hwnd());
        EXPECT_EQ(call.verb, L"open");
        EXPECT_EQ(call.file, c.target);
        EXPECT_TRUE(call.noParameters);
        EXPECT_TRUE(call.noDirectory);
        EXPECT_EQ(call.show, SW_SHOWNORMAL);
    }
    // A second, separate press opens the target again.
    SendMessageW(help_.webLink().hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // One call from each label's double click and one from this press: 2 + 1 = 3.
    EXPECT_EQ(shell_.calls().size(), 3u);
}

TEST_F(LinkLabelTest, TheSecondPressOfADoubleClickArrivesAsADoubleClick) {
    // Without the class's double-click style the system would deliver the
    // second press as another WM_LBUTTONDOWN, and open the target twice.
    const auto style = GetClassLongPtrW(help_.mailLink().hwnd(), GCL_STYLE);
    EXPECT_NE(style & CS_DBLCLKS, 0u);
    wchar_t name[32] = {};
    GetClassNameW(help_.mailLink().hwnd(), name, 32);
    EXPECT_STREQ(name, ids::kLinkLabelClass);
}

TEST_F(LinkLabelTest, APressDoesNotCaptureTheMouse) {
    help_.show();
    // Clears any capture left from before, so that the null checked below tells about this press
    // alone.
    ReleaseCapture();
    SendMessageW(help_.mailLink().hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), nullptr);
    // Shows that the press was really handled; a label that ignored it would also leave the mouse
    // uncaptured.
    EXPECT_EQ(shell_.calls().size(), 1u);
}

TEST_F(LinkLabelTest, OtherButtonsOpenNothing) {
    const HWND label = help_.webLink().hwnd();
    // The left button's release is in the list as well: the target opens on the press, so a
    // release by itself must do nothing.
    for (UINT msg : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_LBUTTONUP}) {
        SendMessageW(label, msg, 0, MAKELPARAM(5, 5));
    }
    EXPECT_TRUE(shell_.calls().empty());
}

TEST_F(LinkLabelTest, ALabelWithoutACaptionShowsItsLinkAndAnEmptyLinkOpensTheBarePrefix) {
    LinkLabel label(help_.hwnd());
    SetWindowPos(label.hwnd(), nullptr, 200, 340, 120, 13, SWP_NOZORDER);
    EXPECT_EQ(textOf(label.hwnd()), L"");
    label.setHyperLink(u"example.org/a b");
    EXPECT_EQ(textOf(label.hwnd()), L"example.org/a b");
    // From here the caption and the link differ. The press below opens the new link,
    // "example.org/c", while the label still shows the first one.
    label.setHyperLink(u"example.org/c");
    EXPECT_EQ(textOf(label.hwnd()), L"example.org/a b") << "a caption once set stays";
    SendMessageW(label.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));

    // This label is given no link, so its target is just the prefix of the type it starts with.
    LinkLabel bare(help_.hwnd());
    SetWindowPos(bare.hwnd(), nullptr, 200, 360, 120, 13, SWP_NOZORDER);
    SendMessageW(bare.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ASSERT_EQ(shell_.calls().size(), 2u);
    EXPECT_EQ(shell_.calls()[0].file, L"http://example.org/c");
    EXPECT_EQ(shell_.calls()[1].file, L"http://");
}

}  // namespace
}  // namespace pendlik
