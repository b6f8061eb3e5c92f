// The help window.
#include "win32/help_window.h"

#include <commctrl.h>

#include "core/help_text.h"
#include "win32/app.h"

namespace pendlik {

namespace {

constexpr int kClose = 100;
constexpr UINT_PTR kEscapeFilterId = 1;

// A multi-line edit in a dialog closes its window on Esc; the help text's
// field keeps Esc to itself, so that only Zavřít and the close box close it.
LRESULT CALLBACK swallowEscape(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_KEYDOWN && wp == VK_ESCAPE) return 0;
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, swallowEscape, kEscapeFilterId);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

HelpWindow::HelpWindow(HWND owner)
    : ui::Form(ui::dialogOptions(L"TForm2", L"Nápověda Pendlik 1.0", 457, 383, owner)) {
    // The text can be edited; what the player types lasts until the end. The
    // text is taller than the field, which without ES_AUTOVSCROLL would refuse
    // every typed character.
    memo_ = addControl(L"EDIT", ui::wide(kHelpText),
                       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, 8, 8, 441, 305);
    SetWindowSubclass(memo_, swallowEscape, kEscapeFilterId, 0);
    picture_ = static_cast<HBITMAP>(
        LoadImageW(ui::App::instance(), L"HELPIMAGE", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    HWND image = addControl(L"STATIC", L"", SS_BITMAP, 0, 313, 35, 64);
    SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_));
    addControl(L"STATIC", L"Pendlik 1.0, autoři: tým Pendlik", SS_LEFT | SS_NOPREFIX, 40, 328, 281,
               13);

    mail_ = std::make_unique<LinkLabel>(hwnd(), 40, 344, 101, 13);
    mail_->properties().link.type = LinkType::ltmailto;
    mail_->setHyperLink(kAuthorMail);
    mail_->properties().link.mailSubject = u"Program Pendlik";

    web_ = std::make_unique<LinkLabel>(hwnd(), 40, 360, 156, 13);
    web_->setCaption(Text(u"http://") + kAuthorWeb);
    web_->properties().link.type = LinkType::lthttp;
    web_->setHyperLink(kAuthorWeb);

    addButton(L"Zavřít", 376, 352, 75, 25, kClose);
    setFirstFocus(memo_);
}

HelpWindow::~HelpWindow() {
    if (picture_) DeleteObject(picture_);
}

LRESULT HelpWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(lp) == memo_) {
        // The text field has the window's button-face colour.
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return ui::Form::onMessage(msg, wp, lp);
}

void HelpWindow::onCommand(int id, int) {
    // Neither Enter nor Esc closes the window; only its button and close box.
    if (id == kClose) hide();
}

}  // namespace pendlik
