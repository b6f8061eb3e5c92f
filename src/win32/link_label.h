// A text label that hands its composed address to the shell when pressed.
#pragma once

#include <windows.h>

#include "core/link.h"
#include "win32/form.h"

namespace pendlik {

class LinkLabel : public ui::Window {
public:
    // A label on parent at (x, y), w × h, in the blue underlined link font
    // with the hand cursor.
    LinkLabel(HWND parent, int x, int y, int w, int h);

    LinkLabelProperties& properties() { return props_; }
    void setHyperLink(TextView text);
    void setCaption(TextView text);
    // What a left press does: the shell opens the target.
    void open() const;

private:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    LinkLabelProperties props_;
};

}  // namespace pendlik
