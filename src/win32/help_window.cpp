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
    : ui::Form(ui::dialogOptions(ids::kHelpClass, ui::wide(design::caption()),
                                 design::kClient.width, design::kClient.height, owner)) {
    // The text can be edited; what the player types lasts until the end. The
    // text is taller than the field, which without ES_AUTOVSCROLL would refuse
    // every typed character.
    memo_ = addControl(L"EDIT", ui::wide(kHelpText),
                       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, design::kText.x,
                       design::kText.y, design::kText.width, design::kText.height);
    SetWindowSubclass(memo_, swallowEscape, kEscapeFilterId, 0);
    picture_ = static_cast<HBITMAP>(
        LoadImageW(ui::App::instance(), L"HELPIMAGE", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    HWND image = addControl(L"STATIC", L"", SS_BITMAP | SS_REALSIZECONTROL, design::kPicture.x,
                            design::kPicture.y, design::kPicture.width, design::kPicture.height);
    SendMessageW(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture_));
    addControl(L"STATIC", ui::wide(design::credit()), SS_LEFT | SS_NOPREFIX, design::kCredit.x,
               design::kCredit.y, design::kCredit.width, design::kCredit.height);

    const forms::Box& mail = design::kMailLink;
    mail_ = std::make_unique<LinkLabel>(hwnd());
    adopt(mail_->hwnd(), mail.x, mail.y, mail.width, mail.height);
    mail_->properties().link.type = LinkType::ltmailto;
    mail_->setHyperLink(design::kAuthorMail);
    mail_->properties().link.mailSubject = design::kMailSubject;

    const forms::Box& web = design::kWebLink;
    web_ = std::make_unique<LinkLabel>(hwnd());
    adopt(web_->hwnd(), web.x, web.y, web.width, web.height);
    web_->setCaption(Text(u"http://") + design::kAuthorWeb);
    web_->properties().link.type = LinkType::lthttp;
    web_->setHyperLink(design::kAuthorWeb);

    const forms::Box& close = design::kCloseButton;
    addButton(ui::wide(forms::kClose), close.x, close.y, close.width, close.height,
              ids::kCloseButton);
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
    if (id == ids::kCloseButton) hide();
}

}  // namespace pendlik
