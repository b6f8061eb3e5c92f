// The settings dialog: "Měřítko:", a whole-number field with arrows, OK.
#include "win32/settings_dialog.h"

#include <commctrl.h>

#include "core/forms.h"
#include "win32/app.h"
#include "win32/ids.h"

namespace pendlik {

namespace {

namespace design = forms::settings;

constexpr UINT_PTR kFilterId = 1;

char16_t decimalSeparator() {
    wchar_t buffer[4] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 4) ? buffer[0] : L'.';
}

// Refuses, with a beep, the characters a whole number cannot hold.
LRESULT CALLBACK filterKeys(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_CHAR && !scaleFieldAccepts(static_cast<char16_t>(wp), decimalSeparator())) {
        MessageBeep(0);
        return 0;
    }
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, filterKeys, kFilterId);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

SettingsDialog::SettingsDialog(HWND owner, Session& session)
    : ui::Form(ui::dialogOptions(ids::kSettingsClass, ui::wide(design::kCaption),
                                 design::kClient.width, design::kClient.height, owner)),
      session_(session) {
    addLabel(ui::wide(design::kLabel.text), design::kLabel.x, design::kLabel.y);
    edit_ = addControl(L"EDIT", std::to_wstring(kDefaultScale), ES_AUTOHSCROLL | WS_TABSTOP,
                       design::kField.x, design::kField.y, design::kField.width,
                       design::kField.height, 0, WS_EX_CLIENTEDGE);
    spin_ =
        addControl(UPDOWN_CLASSW, L"",
                   UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0);
    SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
    SendMessageW(spin_, UDM_SETRANGE32, 0, kMaxScale);
    SendMessageW(spin_, UDM_SETPOS32, 0, kDefaultScale);
    SetWindowSubclass(edit_, filterKeys, kFilterId, 0);
    addLabel(ui::wide(design::kRatio.text), design::kRatio.x, design::kRatio.y);
    addButton(ui::wide(forms::kOk), design::kOkButton.x, design::kOkButton.y,
              design::kOkButton.width, design::kOkButton.height, ids::kOkButton);
    setEnterButton(ids::kOkButton);  // Enter in the field confirms
    setFirstFocus(edit_);
}

std::int32_t SettingsDialog::value() const {
    return scaleFieldValue(ui::narrow(textOf(edit_)));
}

void SettingsDialog::onShow() {
    const std::int32_t shown = session_.settingsField();
    SendMessageW(spin_, UDM_SETPOS32, 0, shown);
    SetWindowTextW(edit_, std::to_wstring(shown).c_str());
}

void SettingsDialog::onCommand(int id, int) {
    if (id == ids::kOkButton) confirm();
}

LRESULT SettingsDialog::onNotify(const NMHDR& header) {
    if (header.hwndFrom != spin_ || header.code != UDN_DELTAPOS) return 0;
    // The arrows and Up/Down step from the value the field shows, not from
    // where the arrows last left it.
    const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
    const std::int32_t next = stepScaleField(ui::narrow(textOf(edit_)), change.iDelta);
    SendMessageW(spin_, UDM_SETPOS32, 0, next);
    SetWindowTextW(edit_, std::to_wstring(next).c_str());
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    return 1;  // the up-down control's own step is not taken
}

void SettingsDialog::onRelayout() {
    // The arrows sit at the field's right end, wherever the field is now.
    SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
}

void SettingsDialog::confirm() {
    // A refused write is shown, and the dialog stays open.
    if (session_.confirmScale(value())) setModalResult(ui::kModalOk);
}

}  // namespace pendlik
