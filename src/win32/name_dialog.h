// The dialog that asks a player who made the table for a name.
#pragma once

#include "core/text.h"
#include "win32/form.h"

namespace pendlik {

class NameDialog : public ui::Form {
public:
    explicit NameDialog(HWND owner);
    // Shows the dialog modally; the name is the field's text however it was
    // closed. The field keeps it for the next player.
    Text ask();
    HWND field() const { return edit_; }

private:
    void onCommand(int id, int code) override;
    // Cuts the field back to the longest name, never inside a surrogate pair.
    void keepToLimit();

    HWND edit_;
};

}  // namespace pendlik
