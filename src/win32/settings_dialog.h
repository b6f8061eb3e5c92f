// The settings dialog: the cell size as a ratio to 1.
#pragma once

#include "core/session.h"
#include "win32/form.h"

namespace pendlik {

class SettingsDialog : public ui::Form {
public:
    SettingsDialog(HWND owner, Session& session);
    HWND field() const { return edit_; }
    // The field's value: a text that is not an integer counts as 0, and the
    // value is kept within 0 … 48.
    std::int32_t value() const;

private:
    void onShow() override;
    void onCommand(int id, int code) override;
    LRESULT onNotify(const NMHDR& header) override;
    void onRelayout() override;
    void confirm();

    Session& session_;
    HWND edit_;
    HWND spin_;
};

}  // namespace pendlik
