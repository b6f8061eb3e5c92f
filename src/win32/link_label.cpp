// The link label: painted text, the hand cursor, the shell's "open" on a press.
#include "win32/link_label.h"

#include "win32/app.h"
#include "win32/form.h"

namespace pendlik {

namespace {

constexpr wchar_t kClass[] = L"TLinkLabel";

void registerClass(WNDPROC proc) {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Double clicks arrive as such, so the second press of one opens nothing.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = ui::App::instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
}

}  // namespace

LinkLabel::LinkLabel(HWND parent, int x, int y, int w, int h) {
    registerClass(&LinkLabel::wndProc);
    hwnd_ = CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr,
                            ui::App::instance(), this);
}

void LinkLabel::setHyperLink(TextView text) {
    props_.setHyperLink(text);
    SetWindowTextW(hwnd_, ui::wide(props_.caption).c_str());
}

void LinkLabel::setCaption(TextView text) {
    props_.caption = Text(text);
    SetWindowTextW(hwnd_, ui::wide(props_.caption).c_str());
}

void LinkLabel::open() const {
    // The shell's answer is not looked at.
    ui::App::shellOpen(GetParent(hwnd_), ui::wide(linkTarget(props_.link)));
}

LRESULT CALLBACK LinkLabel::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(
            hwnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* self = reinterpret_cast<LinkLabel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_LBUTTONDOWN:
            if (self) ui::App::guarded([&] { self->open(); });
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            const HGDIOBJ old = SelectObject(dc, ui::App::linkFont());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 255));
            const std::wstring text = ui::Form::textOf(hwnd);
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                      DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace pendlik
