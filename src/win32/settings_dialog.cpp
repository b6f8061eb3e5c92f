// The settings dialog: "Měřítko:", a whole-number field with arrows, OK.
#include "win32/settings_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "win32/app.h"

namespace pendlik {

namespace {

constexpr int kOk = 100;
constexpr UINT_PTR kFilterId = 1;

wchar_t decimalSeparator() {
    wchar_t buffer[4] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 4) ? buffer[0] : L'.';
}

// Refuses, with a beep, the characters a whole number cannot hold.
LRESULT CALLBACK filterKeys(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_CHAR && !scaleFieldAccepts(static_cast<wchar_t>(wp), decimalSeparator())) {
        MessageBeep(0);
        return 0;
    }
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, filterKeys, kFilterId);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

std::int32_t bounded(std::int32_t v) {
    return std::clamp(v, 0, kMaxScale);
}

}  // namespace

bool scaleFieldAccepts(wchar_t c, wchar_t separator) {
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == separator || c < 32;
}

SettingsDialog::SettingsDialog(HWND owner, Game& game, SettingsStore& settings)
    : ui::Form(ui::dialogOptions(L"TForm3", L"Nastavení", 160, 57, owner)),
      game_(game),
      settings_(settings) {
    addLabel(L"Měřítko:", 8, 8);
    edit_ =
        addControl(L"EDIT", L"10", ES_AUTOHSCROLL | WS_TABSTOP, 8, 24, 57, 22, 0, WS_EX_CLIENTEDGE);
    spin_ =
        addControl(UPDOWN_CLASSW, L"",
                   UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0);
    SendMessageW(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
    SendMessageW(spin_, UDM_SETRANGE32, 0, kMaxScale);
    SendMessageW(spin_, UDM_SETPOS32, 0, kDefaultScale);
    SetWindowSubclass(edit_, filterKeys, kFilterId, 0);
    addLabel(L":1", 67, 27);
    addButton(L"OK", 80, 24, 75, 25, kOk);
    setEnterButton(kOk);  // Enter in the field confirms
    setFirstFocus(edit_);
}

std::int32_t SettingsDialog::value() const {
    return bounded(parseInt(ui::narrow(textOf(edit_))).value_or(0));
}

void SettingsDialog::onShow() {
    SendMessageW(spin_, UDM_SETPOS32, 0, bounded(game_.scale));
    SetWindowTextW(edit_, std::to_wstring(bounded(game_.scale)).c_str());
}

void SettingsDialog::onCommand(int id, int) {
    if (id == kOk) Button1Click();
}

void SettingsDialog::Button1Click() {
    game_.oldscale = game_.scale;
    game_.scale = value();
    // A refused write leaves the dialog open; the error box tells why.
    settings_.writeInt(kScaleSection, kScaleKey, game_.scale);
    setModalResult(ui::kModalOk);
}

}  // namespace pendlik
