// The name dialog: three lines of text, the name field and OK.
#include "win32/name_dialog.h"

#include "win32/app.h"

namespace pendlik {

namespace {

constexpr int kOk = 100;

}  // namespace

NameDialog::NameDialog(HWND owner)
    : ui::Form(ui::dialogOptions(L"TForm5", L"Zadejte jméno", 169, 111, owner)) {
    addLabel(L"Dosáhl jste umístění v tabulce", 8, 8);
    addLabel(L"nejlepších hráčů. Prosím zadejte", 8, 24);
    addLabel(L"své jméno:", 8, 40);
    edit_ =
        addControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, 8, 56, 153, 21, 0, WS_EX_CLIENTEDGE);
    SendMessageW(edit_, EM_LIMITTEXT, kNameLength, 0);
    addButton(L"OK", 88, 80, 75, 25, kOk);
    setEnterButton(kOk);  // Enter in the field confirms
    setFirstFocus(edit_);
}

Text NameDialog::ask() {
    showModal();
    return ui::narrow(textOf(edit_));
}

void NameDialog::onCommand(int id, int) {
    if (id == kOk) Button1Click();
}

}  // namespace pendlik
