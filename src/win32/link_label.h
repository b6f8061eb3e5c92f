// A text label that hands its composed address to the shell when pressed.
#pragma once

#include <windows.h>

#include "core/link.h"

namespace pendlik {

class LinkLabel {
public:
    // A label on parent at (x, y), w × h, in the blue underlined link font
    // with the hand cursor.
    LinkLabel(HWND parent, int x, int y, int w, int h);
    HWND hwnd() const { return hwnd_; }

    LinkLabelProperties& properties() { return props_; }
    void setHyperLink(TextView text);
    void setCaption(TextView text);
    // What a left press does: the shell opens the target.
    void open() const;

private:
    static LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
    LinkLabelProperties props_;
};

}  // namespace pendlik
