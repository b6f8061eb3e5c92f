// The game window: painting, dragging, context menu and keys.
#include "win32/game_window.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "core/forms.h"
#include "core/paint.h"
#include "win32/app.h"
#include "win32/ids.h"
#include "win32/program.h"

namespace pendlik {

namespace {

RECT toRect(const Rect& r) {
    return {clampToInt(r.left, kPixelBounds), clampToInt(r.top, kPixelBounds),
            clampToInt(r.right, kPixelBounds), clampToInt(r.bottom, kPixelBounds)};
}

Rect fromRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

ui::FormOptions gameOptions() {
    const Layout design(kDesignScale);
    ui::FormOptions o{ids::kGameClass, ui::wide(forms::kGameCaption),
                      static_cast<int>(design.width()), static_cast<int>(design.height())};
    o.style = WS_POPUP | WS_CLIPCHILDREN;
    o.exStyle = 0;
    o.dialogKeys = false;
    o.background = nullptr;  // painted whole, double-buffered
    o.cursor = LoadCursorW(nullptr, IDC_SIZEALL);
    return o;
}

UINT menuId(Command command) {
    switch (command) {
        case Command::Pause:
            return ids::kMenuPause;
        case Command::NewGame:
            return ids::kMenuNewGame;
        case Command::Settings:
            return ids::kMenuSettings;
        case Command::Table:
            return ids::kMenuTable;
        case Command::Help:
            return ids::kMenuHelp;
        case Command::Quit:
            return ids::kMenuQuit;
    }
    return 0;
}

}  // namespace

GameWindow::GameWindow(Program& program) : ui::Form(gameOptions()), program_(program) {}

LRESULT GameWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    showingErrors(program_.session(), [&] { result = handle(msg, wp, lp); });
    return result;
}

LRESULT GameWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    Session& session = program_.session();
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd(), &ps);
            paint(dc, ps.rcPaint);
            EndPaint(hwnd(), &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            switch (wp) {
                case ids::kRunnerTimer:
                    session.runnerTick();
                    break;
                case ids::kCountdownTimer:
                    session.countdownTick();
                    break;
            }
            return 0;
        case WM_KEYDOWN:
            keyDownAt_ = stamps_.place(program_.clock().ms(), static_cast<DWORD>(GetMessageTime()));
            break;
        case WM_KEYUP:
            stamps_.place(program_.clock().ms(), static_cast<DWORD>(GetMessageTime()));
            break;
        case WM_CHAR: {
            const KeyTime pressedAt = std::exchange(keyDownAt_, std::nullopt);
            session.keyPress(static_cast<char16_t>(wp), pressedAt, (lp & (1 << 30)) != 0);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            onPointer(PointerButton::Left, true, lp);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            onPointer(PointerButton::Right, true, lp);
            return 0;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            onPointer(PointerButton::Middle, true, lp);
            return 0;
        case WM_LBUTTONUP:
            onPointer(PointerButton::Left, false, lp);
            return 0;
        case WM_RBUTTONUP:
            onPointer(PointerButton::Right, false, lp);
            return 0;
        case WM_MBUTTONUP:
            onPointer(PointerButton::Middle, false, lp);
            return 0;
        case WM_MOUSEMOVE:
            if (session.pointerHeld()) {
                POINT p;
                if (GetCursorPos(&p)) session.pointerMove({p.x, p.y});
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (!releasingCapture_) session.pointerLost();
            return 0;
        case WM_CONTEXTMENU:
            // The mouse's menu opens on the right button's release; this is
            // the keyboard's.
            if (lp == -1) session.menuKey();
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(hwnd(), &p);
                const PointerShape shape = session.pointerShape({p.x, p.y});
                SetCursor(
                    LoadCursorW(nullptr, shape == PointerShape::Move ? IDC_SIZEALL : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_ACTIVATEAPP:
            session.applicationActivation(wp != 0);
            return 0;
        case ui::kAfterEvents:
            session.afterEvents();
            return 0;
        case kTakeActivation:
            if (wp || beyondShown()) takeActivation();
            return 0;
        case WM_DPICHANGED: {
            // On a monitor of other dots per inch: the strip takes its size
            // there, at the place Windows suggests.
            // The window has no controls to lay out, and its size is the strip's.
            const RECT* suggested = reinterpret_cast<const RECT*>(lp);
            setDpi(HIWORD(wp));
            session.dpiChanged();
            moveTo({suggested->left, suggested->top});
            return 0;
        }
        case WM_ENDSESSION:
            // Logging off or shutting down closes the game as any close does.
            if (wp) session.close();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return ui::Form::onMessage(msg, wp, lp);
}

namespace {

// The game's inks with GDI brushes, on a device context whose (0, 0) is the
// window's `origin`; the button's in the system's colours.
class DcCanvas : public Canvas {
public:
    DcCanvas(HDC dc, POINT origin, HFONT font) : dc_(dc), origin_(origin), font_(font) {}
    void fill(const Rect& rect, Ink ink) override {
        const RECT r = toRect(rect.offset(-origin_.x, -origin_.y));
        if (ink == Ink::ButtonFace) {
            FillRect(dc_, &r, GetSysColorBrush(COLOR_BTNFACE));
            return;
        }
        // The DC brush takes any colour without a brush to make and delete.
        const Rgb c = rgb(ink);
        SetDCBrushColor(dc_, RGB(c.red, c.green, c.blue));
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }
    void caption(const Rect& rect, TextView text, Ink ink) override {
        const Rgb c = rgb(ink);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(
            dc_, ink == Ink::ButtonText ? GetSysColor(COLOR_BTNTEXT) : RGB(c.red, c.green, c.blue));
        const HGDIOBJ oldFont = SelectObject(dc_, font_);
        RECT r = toRect(rect.offset(-origin_.x, -origin_.y));
        DrawTextW(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                  &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc_, oldFont);
    }

private:
    HDC dc_;
    POINT origin_;
    HFONT font_;
};

}  // namespace

void GameWindow::takeActivation() {
    // Only where the program is still the one in use: the game window, or no
    // window at all, has the activation.
    const HWND active = GetForegroundWindow();
    if (!IsWindowVisible(hwnd()) || !IsWindowEnabled(hwnd()) ||
        (active && active != hwnd() && active != GetDesktopWindow())) {
        return;
    }
    // Through the application window, so that the activation really moves
    // and the windowing system gives the keyboard to the game window again.
    if (active == hwnd()) SetForegroundWindow(ui::App::window());
    SetForegroundWindow(hwnd());
    SetFocus(hwnd());
}

void GameWindow::onClose() {
    program_.session().close();
}

void GameWindow::paint(HDC dc, const RECT& area) {
    RECT client;
    GetClientRect(hwnd(), &client);
    // Only what is to be painted and can be seen: at a very large cell size
    // the window is far larger than the screen, and its back buffer would be.
    RECT todo;
    if (!IntersectRect(&todo, &area, &client)) return;
    const int w = todo.right - todo.left;
    const int h = todo.bottom - todo.top;
    HDC b = back_.get(dc, w, h);
    HDC target = b ? b : dc;  // straight to the screen if no buffer can be had
    const POINT origin{b ? todo.left : 0, b ? todo.top : 0};
    DcCanvas canvas(target, origin, ui::App::font(dpi()));
    const Session& session = program_.session();
    paintGameWindow(canvas, session.layout(), session.state(), fromRect(todo));
    if (b) BitBlt(dc, todo.left, todo.top, w, h, b, 0, 0, SRCCOPY);
    painted_ = session.state();
}

void GameWindow::repaintChanged() {
    if (!hwnd()) return;
    // One invalidation and one paint for what changed since the last paint;
    // nothing for a second repaint of the same event.
    const Session& session = program_.session();
    const Rect area = repaintArea(session.layout(), painted_, session.state());
    if (area.empty()) return;
    const RECT r = toRect(area);
    InvalidateRect(hwnd(), &r, FALSE);
    UpdateWindow(hwnd());
}

void GameWindow::resizeTo(const Layout& layout) {
    if (!hwnd()) return;
    SetWindowPos(hwnd(), nullptr, 0, 0, clampToInt(layout.width(), kPixelBounds),
                 clampToInt(layout.height(), kPixelBounds),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    painted_.reset();
}

void GameWindow::moveTo(Point place) {
    SetWindowPos(hwnd(), nullptr, clampToInt(place.x, kPixelBounds),
                 clampToInt(place.y, kPixelBounds), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Point GameWindow::place() const {
    RECT r;
    GetWindowRect(hwnd(), &r);
    return {r.left, r.top};
}

void GameWindow::showFirst() {
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    UpdateWindow(hwnd());
}

bool GameWindow::onAnyMonitor(const Rect& rect) {
    Rect shown = rect;
    const std::int64_t largest = largestShownPart();
    if (largest < INT32_MAX) {
        // Under Wine the X11 driver places a window only where a 16-bit
        // coordinate reaches, and shows at most `largest` pixels of it from its
        // left and top: the rest of the rectangle is never seen, whatever the
        // monitors under it.
        if (rect.left < -largest - 1 || rect.top < -largest - 1) return false;
        shown.right = std::min(shown.right, shown.left + largest);
        shown.bottom = std::min(shown.bottom, shown.top + largest);
    }
    const RECT r = toRect(shown);
    return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

std::int64_t GameWindow::largestShownPart() {
    // Under Wine, the X11 driver shows at most 32767 pixels of a window each way.
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine ? 32767 : INT32_MAX;
}

void GameWindow::onPointer(PointerButton button, bool down, LPARAM lp) {
    Session& session = program_.session();
    const Point at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (down) {
        session.pointerPress(button, at);
        // The capture keeps the moves and the release coming while the
        // pointer is outside the window.
        if (session.pointerHeld() && GetCapture() != hwnd()) SetCapture(hwnd());
        return;
    }
    POINT screen{static_cast<LONG>(at.x), static_cast<LONG>(at.y)};
    ClientToScreen(hwnd(), &screen);
    // The capture goes before the release's effect (the help window, the
    // menu), without ending the press it kept.
    if (GetCapture() == hwnd()) {
        releasingCapture_ = true;
        ReleaseCapture();
        releasingCapture_ = false;
    }
    session.pointerRelease(button, at, {screen.x, screen.y});
}

void GameWindow::openMenu(Point at) {
    const Game& game = program_.game();
    if (!menuMade_) {
        for (const MenuItem& item : menuItems(game)) {
            if (item.separator) {
                AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(menu_, MF_STRING, menuId(item.command),
                            reinterpret_cast<const wchar_t*>(item.caption));
            }
        }
        menuMade_ = true;
    }
    ModifyMenuW(menu_, ids::kMenuPause, MF_BYCOMMAND | MF_STRING, ids::kMenuPause,
                reinterpret_cast<const wchar_t*>(game.pauseCaption()));
    SetForegroundWindow(hwnd());
    TrackPopupMenu(menu_, TPM_RIGHTBUTTON, clampToInt(at.x, kPixelBounds),
                   clampToInt(at.y, kPixelBounds), 0, hwnd(), nullptr);
}

void GameWindow::onCommand(int id, int) {
    for (const MenuItem& item : menuItems(program_.game())) {
        if (!item.separator && menuId(item.command) == static_cast<UINT>(id)) {
            program_.session().command(item.command);
            return;
        }
    }
}

void GameWindow::takeActivationLater(bool wasBeyondShown) {
    // Once the new size is taken: a window that was or is larger than the
    // windowing system shows loses the keyboard when Wine sizes its X window
    // across that line, so the game window takes the activation back.
    PostMessageW(hwnd(), kTakeActivation, wasBeyondShown, 0);
}

bool GameWindow::beyondShown() {
    RECT r;
    GetWindowRect(hwnd(), &r);
    const std::int64_t largest = largestShownPart();
    return std::int64_t{r.right} - r.left >= largest || std::int64_t{r.bottom} - r.top >= largest;
}

}  // namespace pendlik
