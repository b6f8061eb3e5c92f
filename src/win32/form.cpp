// The window base that ties a window to its object, and top-level forms
// shown normally or modally with their controls, scaled to their monitor.
#include "win32/form.h"

#include <set>
#include <vector>

#include "core/error.h"
#include "win32/app.h"

namespace pendlik::ui {

namespace {

// The buffer takes 15 characters and the terminating null, so a longer class name is cut and would
// not match. The comparison ignores case, so a control made as "BUTTON" matches "Button".
bool hasClass(HWND control, const wchar_t* name) {
    wchar_t cls[16] = {};
    GetClassNameW(control, cls, 16);
    return lstrcmpiW(cls, name) == 0;
}

bool isSingleLineEdit(HWND control) {
    return hasClass(control, L"Edit") && !(GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE);
}

}  // namespace

Window::~Window() {
    if (!hwnd_) return;
    // The object is going: the messages of the destruction go to the default.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    // DestroyWindow sends its messages before it returns, and wndProc finds no object for them.
    // Otherwise they would reach an object whose derived part is already destroyed.
    DestroyWindow(hwnd_);
}

void Window::create(WNDCLASSEXW cls, DWORD exStyle, const std::wstring& caption, DWORD style, int x,
                    int y, int w, int h, HWND parent) {
    // One set serves all windows. The first window of a class name fixes its icon, cursor and
    // background; a later cls with the same name changes nothing.
    static std::set<std::wstring> registered;
    if (!registered.count(cls.lpszClassName)) {
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = &Window::wndProc;
        cls.hInstance = App::instance();
        if (!RegisterClassExW(&cls)) {
            throw Error(format(u"Cannot register the window class %s", narrow(cls.lpszClassName)));
        }
        // Entered after success, so a failed registration is tried again by the next window of the
        // class.
        registered.insert(cls.lpszClassName);
    }
    const HMENU id = (style & WS_CHILD) ? reinterpret_cast<HMENU>(INT_PTR{0}) : nullptr;
    // The last argument reaches wndProc in WM_NCCREATE, which sets hwnd_ while this call is still
    // running. The messages of creation can therefore use hwnd_ already.
    if (!CreateWindowExW(exStyle, cls.lpszClassName, caption.c_str(), style, x, y, w, h, parent, id,
                         App::instance(), this)) {
        throw Error(format(u"Cannot create the window %s", narrow(cls.lpszClassName)));
    }
}

LRESULT Window::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

Window* Window::of(HWND hwnd) {
    if (!isOwnWindow(hwnd)) return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Comparing the procedure makes the cast in of() valid: another window's user data may be
// anything. A window whose procedure has since been replaced fails this test too.
bool Window::isOwnWindow(HWND hwnd) {
    return hwnd &&
           GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Window::wndProc);
}

LRESULT CALLBACK Window::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* window;
    if (msg == WM_NCCREATE) {
        window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    } else {
        window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when no object is tied
    // yet.
    if (!window) return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    // An exception must not pass through the system code that called this procedure. After a
    // failure the message is answered with 0.
    try {
        result = window->onMessage(msg, wp, lp);
    } catch (...) {
        // One place where every handler's failure is shown; the program goes on.
        App::reportCurrentException();
    }
    // The last message a window gets. Clearing hwnd_ keeps the destructor from destroying it again
    // and ends a showModal() loop. The object is still used here, so a handler must not delete it
    // during onMessage.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
    }
    return result;
}

// While this constructor runs, messages reach Form::onMessage and not a derived override, because
// the derived object does not exist yet. Derived classes add their controls afterwards, at the
// dpi_ settled here.
Form::Form(const FormOptions& o)
    : dialogKeys_(o.dialogKeys),
      dpi_(App::dpiOf(nullptr)),
      clientWidth_(o.clientWidth),
      clientHeight_(o.clientHeight),
      style_(o.style),
      exStyle_(o.exStyle) {
    WNDCLASSEXW cls{};
    // Without this style the second press of a double click comes as another button-down message
    // instead of a double-click one.
    cls.style = CS_DBLCLKS;
    cls.hIcon = LoadIconW(App::instance(), L"MAINICON");
    cls.hCursor = o.cursor ? o.cursor : LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = o.background;
    cls.lpszClassName = o.className;
    RECT r{0, 0, px(o.clientWidth), px(o.clientHeight)};
    adjustWindowRect(r, o.style, o.exStyle, dpi_);
    // A form without an owner of its own belongs to the application window.
    create(cls, o.exStyle, o.caption, o.style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
           r.bottom - r.top, o.owner ? o.owner : App::window());
    // Made on a monitor of other dots per inch than the system's.
    const int actual = App::dpiOf(hwnd_);
    if (actual != dpi_) relayout(actual, nullptr);
}

HFONT Form::fontFor(FontRole role) const {
    return role == FontRole::Bold ? App::boldFont(dpi_) : App::font(dpi_);
}

// Sizes are worked out from the design each time, so rounding does not add up over several moves.
// A width of 75 becomes 113 at 144 dots per inch and is 75 again at 96.
void Form::relayout(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    std::erase_if(placed_, [](const Placed& c) { return !IsWindow(c.hwnd); });  // made again
    for (const Placed& c : placed_) {
        if (c.font != FontRole::Own) {
            SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(c.font)), FALSE);
        }
        SIZE size{px(c.w), px(c.h)};
        // Labels are stored with no size, so theirs comes from the text they show now, in the new
        // font.
        if (c.label) size = measure(textOf(c.hwnd), fontFor(c.font));
        SetWindowPos(c.hwnd, nullptr, px(c.x), px(c.y), size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT r{0, 0, px(clientWidth_), px(clientHeight_)};
    adjustWindowRect(r, style_, exStyle_, dpi_);
    // Only the place is taken from the suggested rectangle; the size comes from the design. With
    // none suggested, the window stays where it is.
    SetWindowPos(hwnd_, nullptr, suggested ? suggested->left : 0, suggested ? suggested->top : 0,
                 r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE));
    onRelayout();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// GA_ROOT climbs through parents but not owners, so a control leads to its own form and not to the
// form's owner. A null handle, a foreign window or a form without dialog keys gives null.
Form* Form::dialogFor(HWND hwnd) {
    const HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    Form* form = dynamic_cast<Form*>(Window::of(root));
    return form && form->dialogKeys_ ? form : nullptr;
}

LRESULT Form::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                // Kept for restoreFocus(), which gives the focus back to this control at the next
                // activation.
                if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
                App::windowActivated(reinterpret_cast<HWND>(lp));
                return 0;
            }
            App::windowActivated(hwnd_);
            if (firstFocus_ || lastFocus_) {
                restoreFocus();
                // The default handling would put the focus on the form itself, so it is skipped
                // once a control has been given it.
                return 0;
            }
            break;
        case WM_CLOSE:
            // The default handling would destroy the window; onClose() keeps it, so the form can
            // be shown again.
            onClose();
            return 0;
        case WM_DPICHANGED:
            // Moved to a display of other dots per inch: every control and font
            // takes its size for them.
            relayout(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
            return 0;
        case WM_COMMAND: {
            int id = LOWORD(wp);
            // The dialog keys send Enter as IDOK, since no button is a default one.
            if (id == IDOK) {
                const HWND focus = GetFocus();
                id = focus && IsChild(hwnd_, focus) && hasClass(focus, L"Button")
                         ? GetDlgCtrlID(focus)
                         : enterButton_;
            }
            // Controls made without an id have 0 and are not reported, nor is Enter in a form with
            // no Enter button.
            if (id != 0) onCommand(id, HIWORD(wp));
            return 0;
        }
        case WM_NOTIFY:
            return onNotify(*reinterpret_cast<const NMHDR*>(lp));
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Form::restoreFocus() {
    if (lastFocus_ && IsWindow(lastFocus_)) {
        SetFocus(lastFocus_);
        return;
    }
    // The first time, the first control takes the focus with its text selected.
    SetFocus(firstFocus_);
    if (isSingleLineEdit(firstFocus_)) SendMessageW(firstFocus_, EM_SETSEL, 0, -1);
    // Remembered at once, so a later activation returns here without selecting the text again.
    lastFocus_ = firstFocus_;
}

void Form::onClose() {
    if (modal_) {
        // Any result but 0 ends the loop in showModal(), which then hides the window itself.
        modalResult_ = kModalCancel;
    } else {
        hide();
    }
}

void Form::placeFirstTime() {
    RECT r;
    GetWindowRect(hwnd_, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Centred on the primary monitor: a window 500 wide on a screen of 1920 starts at 710. Later
    // shows keep the place the user gave it.
    SetWindowPos(hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::show() {
    if (!hwnd_) return;
    if (IsWindowVisible(hwnd_)) {
        SetForegroundWindow(hwnd_);
        return;
    }
    if (!shownBefore_) {
        shownBefore_ = true;
        placeFirstTime();
    }
    // Runs while the window is still hidden, so what it changes is there when the form appears. It
    // is skipped for a window already visible.
    onShow();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void Form::hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

int Form::showModal() {
    const HWND previous = GetActiveWindow();
    const std::vector<HWND> disabled = App::disableWindows();

    modal_ = true;
    // Cleared before show(), so a result set in onShow() counts: the loop is then not entered and
    // the form closes at once.
    modalResult_ = 0;
    show();
    MSG msg;
    while (modalResult_ == 0 && hwnd_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // This loop has taken WM_QUIT off the queue, so it is posted again with its exit code.
            // An error from GetMessageW also ends the wait as a cancel.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
            modalResult_ = kModalCancel;
            break;
        }
        App::dispatch(msg);
    }
    modal_ = false;
    // Enable the others before hiding, so that activation goes back to them.
    App::enableWindows(disabled);
    if (hwnd_) {
        // Read before hiding, which takes the focus away from the form's controls.
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        hide();
    }
    if (previous && IsWindow(previous) && IsWindowVisible(previous)) SetActiveWindow(previous);
    // A window destroyed while waiting leaves the result at 0, which is returned as a cancel, so
    // callers do not see 0.
    return modalResult_ ? modalResult_ : kModalCancel;
}

HWND Form::addControl(const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y,
                      int w, int h, int id, DWORD exStyle, FontRole font) {
    HWND control = CreateWindowExW(
        exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, px(x), px(y), px(w), px(h),
        hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), App::instance(), nullptr);
    if (font != FontRole::Own) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(font)), FALSE);
    }
    // A control with no size of its own (the arrows beside a field) places itself.
    if (w > 0 || h > 0) placed_.push_back({control, x, y, w, h, font, false});
    return control;
}

// Places the child but does not set its parent, so it must already be a child of this form for x
// and y to count from its client area. Its font is left to it at every scale.
void Form::adopt(HWND child, int x, int y, int w, int h) {
    SetWindowPos(child, nullptr, px(x), px(y), px(w), px(h), SWP_NOZORDER | SWP_NOACTIVATE);
    placed_.push_back({child, x, y, w, h, FontRole::Own, false});
}

SIZE Form::measure(const std::wstring& text, HFONT font) const {
    // The size returned if no device context can be had: no width, and a height of 13.
    SIZE size{0, 13};
    if (HDC dc = GetDC(hwnd_)) {
        const HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
    }
    return size;
}

HWND Form::addLabel(const std::wstring& text, int x, int y, FontRole font) {
    // Labels size themselves to their text.
    const SIZE size = measure(text, fontFor(font));
    HWND label =
        CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                        px(x), px(y), size.cx, size.cy, hwnd_, nullptr, App::instance(), nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(font)), FALSE);
    placed_.push_back({label, x, y, 0, 0, font, true});
    return label;
}

// The entry in placed_ needs no change, since relayout() measures the label's current text. The
// whole form is redrawn, so nothing of a longer old text remains.
void Form::setLabel(HWND label, const std::wstring& text) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const SIZE size = measure(text, font ? font : fontFor(FontRole::Normal));
    SetWindowTextW(label, text.c_str());
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::wstring Form::textOf(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // One place more for the terminating null that GetWindowTextW writes. The length asked for
    // first may be more than the text has, so the count really copied sets the final size.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// The id should not be 0, or onCommand() would not hear of the button.
HWND Form::addButton(const std::wstring& text, int x, int y, int w, int h, int id) {
    return addControl(L"BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, x, y, w, h, id);
}

}  // namespace pendlik::ui
