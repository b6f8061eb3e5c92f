// The help window.
#include "win32/help_window.h"

#include <commctrl.h>

#include "core/forms.h"
#include "core/help_text.h"
#include "win32/app.h"
#include "win32/ids.h"

namespace pendlik {

namespace {

namespace design = forms::help;

constexpr int kText = 101;
constexpr UINT_PTR kTextKeysId = 1;
// Posted when the text has changed: the field fits itself to it afterwards,
// outside the edit control's own handling of the change.
constexpr UINT kFitText = WM_APP + 10;
// The text can be edited; what the player types lasts until the end. The
// text may be taller than the field, which without ES_AUTOVSCROLL would
// refuse every typed character.
constexpr DWORD kTextStyle = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
constexpr forms::Box kTextPlace = design::kText;

// The help text's own keys. Enter starts a new line; Esc, which would make
// a multi-line edit in a dialog ask its window to close, does nothing, so
// that only Zavřít and the close box close it; Tab and Shift+Tab leave the
// text for the next control, as from any other.
LRESULT CALLBACK textKeys(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    switch (msg) {
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE) return 0;
            break;
        case WM_GETDLGCODE: {
            LRESULT code = DefSubclassProc(hwnd, msg, wp, lp);
            const auto* key = reinterpret_cast<const MSG*>(lp);
            if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
                code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
            }
            // Coming back by Tab keeps the caret where it was: with the
            // whole text selected, the next key would replace it.
            return code & ~DLGC_HASSETSEL;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, textKeys, kTextKeysId);
            break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// The height of a line of an edit control's text: its font's height.
int lineHeight(HWND edit) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    if (HDC dc = GetDC(edit)) {
        const HGDIOBJ old = SelectObject(dc, font);
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
    }
    return metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : 1;
}

}  // namespace

HelpWindow::HelpWindow(HWND owner)
    : ui::Form(ui::dialogOptions(ids::kHelpClass, ui::wide(design::caption()),
                                 design::kClient.width, design::kClient.height, owner)),
      picture_(static_cast<HBITMAP>(
          LoadImageW(ui::App::instance(), L"HELPIMAGE", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR))) {
    memo_ = makeMemo(ui::wide(kHelpText), false);
    // The same text at the field's whole width, never shown, tells how many
    // lines it wraps to whether or not the field has a scroll bar.
    measure_ = addControl(L"EDIT", L"", kTextStyle, kTextPlace.x, kTextPlace.y, kTextPlace.width,
                          kTextPlace.height);
    ShowWindow(measure_, SW_HIDE);
    HWND image = addControl(L"STATIC", L"", SS_BITMAP | SS_REALSIZECONTROL, design::kPicture.x,
                            design::kPicture.y, design::kPicture.width, design::kPicture.height);
    SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(static_cast<HBITMAP>(picture_)));
    addControl(L"STATIC", ui::wide(design::credit()), SS_LEFT | SS_NOPREFIX, design::kCredit.x,
               design::kCredit.y, design::kCredit.width, design::kCredit.height);

    const forms::Box& mail = design::kMailLink;
    mail_ = std::make_unique<LinkLabel>(hwnd());
    adopt(mail_->hwnd(), mail.x, mail.y, mail.width, mail.height);
    mail_->setProperties(design::mailLink());

    const forms::Box& web = design::kWebLink;
    web_ = std::make_unique<LinkLabel>(hwnd());
    adopt(web_->hwnd(), web.x, web.y, web.width, web.height);
    web_->setProperties(design::webLink());

    const forms::Box& close = design::kCloseButton;
    addButton(ui::wide(forms::kClose), close.x, close.y, close.width, close.height,
              ids::kCloseButton);
    setFirstFocus(memo_);
    // A font wider than the one asked for (the system may substitute one)
    // wraps the lines, and the text no longer fits.
    setTextFont(ui::App::font(dpi()));
}

void HelpWindow::onRelayout() {
    // The text's font for the new dots per inch; the field fits itself to it.
    setTextFont(ui::App::font(dpi()));
}

HWND HelpWindow::makeMemo(const std::wstring& text, bool scrollBar) {
    const HWND memo = addControl(
        L"EDIT", text, kTextStyle | WS_TABSTOP | (scrollBar ? WS_VSCROLL : 0), kTextPlace.x,
        kTextPlace.y, kTextPlace.width, kTextPlace.height, kText, 0, FontRole::Own);
    if (font_) SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetWindowSubclass(memo, textKeys, kTextKeysId, 0);
    return memo;
}

void HelpWindow::setTextFont(HFONT font) {
    font_ = font;
    SendMessageW(measure_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    fitText();
}

void HelpWindow::fitText() {
    fitPending_ = false;
    const std::wstring text = textOf(memo_);
    SetWindowTextW(measure_, text.c_str());
    RECT shown{};
    SendMessageW(measure_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
    const auto lines = SendMessageW(measure_, EM_GETLINECOUNT, 0, 0);
    const bool needed = lines * lineHeight(measure_) > shown.bottom - shown.top;
    if (needed == ((GetWindowLongW(memo_, GWL_STYLE) & WS_VSCROLL) != 0)) return;

    // An edit control takes its scroll bar only when it is made: make the
    // field again, with its text, selection, first line shown and focus.
    DWORD start = 0, end = 0;
    SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const auto firstShown =
        SendMessageW(memo_, EM_LINEINDEX, SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const bool focused = GetFocus() == memo_;
    const HWND old = memo_;
    memo_ = makeMemo(text, needed);
    // Where the old one was: first in the tab order.
    SetWindowPos(memo_, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(memo_, EM_SETSEL, start, end);
    SendMessageW(memo_, EM_LINESCROLL, 0, SendMessageW(memo_, EM_LINEFROMCHAR, firstShown, 0));
    setFirstFocus(memo_);
    if (focused) SetFocus(memo_);
    DestroyWindow(old);
}

LRESULT HelpWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kFitText) {
        fitText();
        return 0;
    }
    if (msg == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(lp) == memo_) {
        // The text field has the window's button-face colour.
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return ui::Form::onMessage(msg, wp, lp);
}

void HelpWindow::onCommand(int id, int code) {
    // Neither Enter nor Esc closes the window; only its button and close box.
    if (id == ids::kCloseButton) hide();
    if (id == kText && code == EN_CHANGE && !fitPending_) {
        fitPending_ = true;
        PostMessageW(hwnd(), kFitText, 0, 0);
    }
}

}  // namespace pendlik
