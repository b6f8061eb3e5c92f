// The link label: painted text, the hand cursor, the shell's "open" on a press.
#include "win32/link_label.h"

#include "win32/app.h"
#include "win32/form.h"
#include "win32/ids.h"

namespace pendlik {

LinkLabel::LinkLabel(HWND parent) {
    WNDCLASSEXW cls{};
    // Double clicks arrive as such, so the second press of one opens nothing.
    cls.style = CS_DBLCLKS;
    cls.hCursor = LoadCursorW(nullptr, IDC_HAND);
    // A class background given as a system colour is its index plus one, so that index 0 differs
    // from no brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = ids::kLinkLabelClass;
    // Made with no size, so nothing shows until the parent places it, as HelpWindow does through
    // adopt().
    create(cls, 0, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent);
}

// The window text is a copy of the caption, and painting draws that copy: a caption changed
// through properties() alone does not show.
void LinkLabel::setHyperLink(TextView text) {
    props_.setHyperLink(text);
    SetWindowTextW(hwnd_, ui::wide(props_.caption).c_str());
}

void LinkLabel::setProperties(const LinkLabelProperties& properties) {
    props_ = properties;
    SetWindowTextW(hwnd_, ui::wide(props_.caption).c_str());
}

void LinkLabel::open() const {
    // The shell's answer is not looked at.
    ui::App::shellOpen(GetParent(hwnd_), ui::wide(linkTarget(props_.link)));
}

LRESULT LinkLabel::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            open();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            RECT r;
            GetClientRect(hwnd_, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            // The font is looked up at each paint, so the label follows a change of its window's
            // dots per inch.
            const HGDIOBJ old = SelectObject(dc, ui::App::linkFont(ui::App::dpiOf(hwnd_)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 255));
            const std::wstring text = ui::Form::textOf(hwnd_);
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                      DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            // The DC gets its own font back before EndPaint releases it.
            SelectObject(dc, old);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(hwnd_, msg, wp, lp);
            // DefWindowProcW has stored the new text by now but does not redraw the client area,
            // so the old caption would stay on screen.
            InvalidateRect(hwnd_, nullptr, TRUE);
            return result;
        }
    }
    return ui::Window::onMessage(msg, wp, lp);
}

}  // namespace pendlik
