// Top-level windows shown normally or modally, their controls, and timers.
#include "ui/form.h"

#include <set>
#include <vector>

#include "ui/app.h"

namespace pendlik::ui {

namespace {

void registerClass(const FormOptions& o, WNDPROC proc) {
    static std::set<std::wstring> registered;
    // A class is registered once, with the cursor and background of the first form that names it;
    // later forms of the same class share them.
    if (!registered.insert(o.className).second) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = App::instance();
    wc.hIcon = LoadIconW(App::instance(), L"MAINICON");
    wc.hCursor = o.cursor ? o.cursor : LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = o.background;
    wc.lpszClassName = o.className;
    RegisterClassExW(&wc);
}

bool hasClass(HWND control, const wchar_t* name) {
    // Fifteen characters and the terminator are ample for the names asked about here. The
    // comparison ignores case, as class names do: controls are made as "BUTTON" and looked for as
    // "Button".
    wchar_t cls[16] = {};
    GetClassNameW(control, cls, 16);
    return lstrcmpiW(cls, name) == 0;
}

bool isSingleLineEdit(HWND control) {
    return hasClass(control, L"Edit") && !(GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE);
}

}  // namespace

// The size asked for is the client area's. AdjustWindowRectEx widens the rectangle around it,
// making left and top negative where there is a frame, so the window's size is taken as
// differences. The handle is stored by wndProc during creation, and messages sent meanwhile reach
// Form's own onMessage, since a derived class is not yet built.
Form::Form(const FormOptions& o) : dialogKeys_(o.dialogKeys) {
    registerClass(o, &Form::wndProc);
    RECT r{0, 0, o.clientWidth, o.clientHeight};
    AdjustWindowRectEx(&r, o.style, FALSE, o.exStyle);
    // A form without an owner of its own belongs to the application window.
    CreateWindowExW(o.exStyle, o.className, o.caption.c_str(), o.style, CW_USEDEFAULT,
                    CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                    o.owner ? o.owner : App::window(), nullptr, App::instance(), this);
}

Form::~Form() {
    // Null when the window has already gone, for instance destroyed along with its owner.
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK Form::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Form* form;
    // The form's pointer travels in the creation parameters and is tied to the window here, before
    // onMessage sees this same message.
    if (msg == WM_NCCREATE) {
        form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    } else {
        form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Some messages come before WM_NCCREATE, when no form is tied to the window yet.
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    // An exception must not travel up through the system's code that called this procedure; a
    // failed handler answers 0.
    try {
        result = form->onMessage(msg, wp, lp);
    } catch (...) {
        // One place where every handler's failure is shown; the program goes on.
        App::reportCurrentException();
    }
    // The last message a window gets. Clearing both links stops the destructor from destroying it
    // again and ends a modal loop still running on it.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->hwnd_ = nullptr;
    }
    return result;
}

Form* Form::dialogFor(HWND hwnd) {
    const HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (!root) return nullptr;
    // The user data is a Form pointer just for windows with this procedure; a message box, say,
    // has its own, so this is checked before the pointer is read.
    if (GetWindowLongPtrW(root, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Form::wndProc)) {
        return nullptr;
    }
    Form* form = reinterpret_cast<Form*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    return form && form->dialogKeys_ ? form : nullptr;
}

LRESULT Form::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ACTIVATE:
            // lp is the window taking over, null if it belongs to another program. The focus is
            // noted now, while it is still on a control of this form.
            if (LOWORD(wp) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
                App::windowActivated(reinterpret_cast<HWND>(lp));
                return 0;
            }
            App::windowActivated(hwnd_);
            // Returns without DefWindowProcW, which would put the focus on the form itself instead
            // of the control.
            if (firstFocus_ || lastFocus_) {
                restoreFocus();
                return 0;
            }
            break;
        case WM_ACTIVATEAPP:
            // Every top-level window gets this message; passing it on from the main window alone
            // makes one report per switch.
            if (hwnd_ == App::mainForm()) PostMessageW(hwnd_, kApplicationActivation, wp, 0);
            return 0;
        case kApplicationActivation:
            App::applicationActivation(wp != 0);
            return 0;
        case WM_CLOSE:
            onClose();
            return 0;
        case WM_COMMAND: {
            int id = LOWORD(wp);
            // The dialog keys send Enter as IDOK, since no button is a default one.
            if (id == IDOK) {
                // Enter presses the button that has the focus, or else the form's enterButton_; an
                // id of 0 there means that Enter does nothing.
                const HWND focus = GetFocus();
                id = focus && IsChild(hwnd_, focus) && hasClass(focus, L"Button")
                         ? GetDlgCtrlID(focus)
                         : enterButton_;
            }
            if (id != 0) onCommand(id, HIWORD(wp));
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

// Needs firstFocus_ or lastFocus_ to be set. A remembered control that has since been destroyed
// gives way to the first one.
void Form::restoreFocus() {
    if (lastFocus_ && IsWindow(lastFocus_)) {
        SetFocus(lastFocus_);
        return;
    }
    // The first time, the first control takes the focus with its text selected.
    SetFocus(firstFocus_);
    if (isSingleLineEdit(firstFocus_)) SendMessageW(firstFocus_, EM_SETSEL, 0, -1);
    // Remembered at once, so that the next activation does not select the text again over what the
    // player is typing.
    lastFocus_ = firstFocus_;
}

// The window is hidden, not destroyed, so it can be shown again; a modal one is hidden by
// showModal once its loop sees the result.
void Form::onClose() {
    if (modal_) {
        modalResult_ = kModalCancel;
    } else {
        hide();
    }
}

// Centres the window on the primary screen: 320 wide on 1920 starts at (1920 - 320) / 2 = 800.
void Form::placeFirstTime() {
    RECT r;
    GetWindowRect(hwnd_, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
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
    // Just the first showing is centred; later ones leave the window where the player put it.
    if (!shownBefore_) {
        shownBefore_ = true;
        placeFirstTime();
    }
    onShow();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void Form::hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

// The form must be hidden when this is called: disableWindows takes every visible window of the
// thread, and would disable the form with them.
int Form::showModal() {
    const HWND previous = GetActiveWindow();
    const std::vector<HWND> disabled = App::disableWindows();

    modal_ = true;
    // 0 means still open, so a handler ends the loop by storing a result other than 0.
    modalResult_ = 0;
    show();
    MSG msg;
    while (modalResult_ == 0 && hwnd_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // This loop has swallowed WM_QUIT, so it is posted again with its exit code, or
            // App::run would go on waiting.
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
        // Noted before hiding, which takes the focus away from the control.
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        hide();
    }
    if (previous && IsWindow(previous) && IsWindowVisible(previous)) SetActiveWindow(previous);
    return modalResult_ ? modalResult_ : kModalCancel;
}

HWND Form::addControl(const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y,
                      int w, int h, int id, DWORD exStyle, HFONT font) {
    // For a child window the menu argument carries the control's id, which comes back in
    // WM_COMMAND.
    HWND control = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y,
                                   w, h, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   App::instance(), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : App::font()), FALSE);
    return control;
}

SIZE Form::measure(const std::wstring& text, HFONT font) const {
    // The height of 13 and no width stand if no device context can be had.
    SIZE size{0, 13};
    if (HDC dc = GetDC(hwnd_)) {
        const HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
    }
    return size;
}

HWND Form::addLabel(const std::wstring& text, int x, int y, HFONT font) {
    if (!font) font = App::font();
    // Labels size themselves to their text.
    const SIZE size = measure(text, font);
    // SS_NOPREFIX shows "&" as it is instead of underlining the next letter.
    return addControl(L"STATIC", text, SS_LEFT | SS_NOPREFIX, x, y, size.cx, size.cy, 0, 0, font);
}

void Form::setLabel(HWND label, const std::wstring& text) {
    // Measured in the label's own font, so that a bold label is not cut short.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const SIZE size = measure(text, font ? font : App::font());
    SetWindowTextW(label, text.c_str());
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::wstring Form::textOf(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // One more than the length, for the terminating null: "abc" needs 4 and got is 3. The length
    // may be an overestimate, so the text is cut to what was copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

HWND Form::addButton(const std::wstring& text, int x, int y, int w, int h, int id) {
    return addControl(L"BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, x, y, w, h, id);
}

namespace {

// The system's timer resolution, from winmm, which is loaded only when a
// precise timer first starts.
void timerResolution(const char* function) {
    using Fn = UINT(WINAPI*)(UINT);
    // Asks for 1 ms. Each begin needs an end with the same value, which the running_ checks in
    // start and stop provide.
    if (const auto fn = systemFunction<Fn>(L"winmm.dll", function)) fn(1);
}

}  // namespace

void WinTimer::arm() {
    // With the same window and id this replaces the running timer, so its period starts afresh.
    // Without a callback the ticks arrive as WM_TIMER.
    SetCoalescableTimer(hwnd_, id_, interval_, nullptr, TIMERV_NO_COALESCING);
}

void WinTimer::start() {
    if (running_) return;  // a running timer keeps its period
    if (precise_) timerResolution("timeBeginPeriod");
    arm();
    running_ = true;
}

void WinTimer::stop() {
    if (!running_) return;
    // A WM_TIMER already in the queue is not removed by this and may still arrive.
    KillTimer(hwnd_, id_);
    if (precise_) timerResolution("timeEndPeriod");
    running_ = false;
}

void WinTimer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    if (running_) arm();  // restarts the period
}

}  // namespace pendlik::ui
