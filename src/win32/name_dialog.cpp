// The name dialog: three lines of text, the name field and OK.
#include "win32/name_dialog.h"

#include <algorithm>

#include "core/forms.h"
#include "core/table.h"
#include "win32/app.h"
#include "win32/ids.h"

namespace pendlik {

namespace {

namespace design = forms::name;

constexpr int kField = 101;

}  // namespace

NameDialog::NameDialog(HWND owner)
    : ui::Form(ui::dialogOptions(ids::kNameClass, ui::wide(design::kCaption), design::kClient.width,
                                 design::kClient.height, owner)) {
    for (const forms::LabelAt& line : design::kPrompt)
        addLabel(ui::wide(line.text), line.x, line.y);
    edit_ =
        addControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, design::kField.x, design::kField.y,
                   design::kField.width, design::kField.height, kField, WS_EX_CLIENTEDGE);
    // The field counts UTF-16 units; a character may take two of them, so it
    // holds up to twice the limit and is cut back by characters on a change.
    SendMessageW(edit_, EM_LIMITTEXT, 2 * kNameLength, 0);
    addButton(ui::wide(forms::kOk), design::kOkButton.x, design::kOkButton.y,
              design::kOkButton.width, design::kOkButton.height, ids::kOkButton);
    setEnterButton(ids::kOkButton);  // Enter in the field confirms
    setFirstFocus(edit_);
}

Text NameDialog::ask() {
    showModal();
    return ui::narrow(textOf(edit_));
}

void NameDialog::onCommand(int id, int code) {
    if (id == ids::kOkButton) setModalResult(ui::kModalOk);
    if (id == kField && code == EN_CHANGE) keepToLimit();
}

void NameDialog::keepToLimit() {
    // The caret ends what was typed or pasted.
    const Text text = ui::narrow(textOf(edit_));
    DWORD caret = 0;
    SendMessageW(edit_, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    const FieldText kept = keepWithinLimit(text, caret, std::size_t{kNameLength});
    if (kept.text.size() == text.size()) return;
    SetWindowTextW(edit_, ui::wide(kept.text).c_str());
    const auto at = static_cast<WPARAM>(kept.cursor);
    SendMessageW(edit_, EM_SETSEL, at, static_cast<LPARAM>(at));
    MessageBeep(0);
}

}  // namespace pendlik
