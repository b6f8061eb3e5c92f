// A text label that hands its composed address to the shell when pressed.
#pragma once

#include <windows.h>

#include "core/link.h"
#include "win32/form.h"

namespace pendlik {

class LinkLabel : public ui::Window {
public:
    // A label on parent, which places it, in the blue underlined link font
    // with the hand cursor.
    explicit LinkLabel(HWND parent);

    LinkLabelProperties& properties() { return props_; }
    void setHyperLink(TextView text);
    void setProperties(const LinkLabelProperties& properties);
    // What a left press does: the shell opens the target.
    void open() const;

private:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    LinkLabelProperties props_;
};

}  // namespace pendlik
