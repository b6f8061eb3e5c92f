// The settings dialog: the cell size as a ratio to 1.
#pragma once

#include "core/game.h"
#include "core/settings.h"
#include "win32/form.h"

namespace pendlik {

class SettingsDialog : public ui::Form {
public:
    SettingsDialog(HWND owner, Game& game, SettingsStore& settings);
    HWND field() const { return edit_; }
    // The field's value: a text that is not an integer counts as 0, and the
    // value is kept within 0 … 48.
    std::int32_t value() const;

private:
    void onShow() override;  // FormShow
    void onCommand(int id, int code) override;
    void Button1Click();

    Game& game_;
    SettingsStore& settings_;
    HWND edit_;
    HWND spin_;
};

// Whether the cell size field takes a typed character.
bool scaleFieldAccepts(wchar_t c, wchar_t decimalSeparator);

}  // namespace pendlik
