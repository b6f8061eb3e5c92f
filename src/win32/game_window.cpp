// The game window: painting, dragging, context menu and keys, and the
// session's windows, boxes and screen on Win32.
#include "win32/game_window.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "core/forms.h"
#include "win32/app.h"
#include "win32/help_window.h"
#include "win32/ids.h"
#include "win32/name_dialog.h"
#include "win32/settings_dialog.h"
#include "win32/table_window.h"

namespace pendlik {

namespace {

// Keeps pixel arithmetic in range whatever cell size was stored.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 4, INT_MAX / 4));
}

RECT toRect(const Rect& r) {
    return {clampToInt(r.left), clampToInt(r.top), clampToInt(r.right), clampToInt(r.bottom)};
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

GameWindow::GameWindow(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores)
    : ui::Form(gameOptions()),
      runnerTimer_(hwnd(), ids::kRunnerTimer, kFirstIntervalPerStep, /*precise=*/true),
      countdownTimer_(hwnd(), ids::kCountdownTimer, kCountdownMs),
      session_(runnerTimer_, countdownTimer_, *this, std::move(settings), std::move(scores)),
      white_(RGB(255, 255, 255)),
      black_(RGB(0, 0, 0)),
      red_(RGB(255, 0, 0)),
      blue_(RGB(0, 0, 255)),
      green_(RGB(0, 255, 0)) {
    for (const MenuItem& item : menuItems(session_.game())) {
        if (item.separator) {
            AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu_, MF_STRING, menuId(item.command),
                        reinterpret_cast<const wchar_t*>(item.caption));
        }
    }
    ui::App::setMainForm(hwnd(), this);
}

GameWindow::~GameWindow() {
    ui::App::setMainForm(nullptr, nullptr);
}

LRESULT GameWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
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
                    session_.runnerTick();
                    break;
                case ids::kCountdownTimer:
                    session_.countdownTick();
                    break;
            }
            return 0;
        case WM_CHAR:
            session_.keyPress(static_cast<char16_t>(wp));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            onButtonDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), true);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            onButtonDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), false);
            return 0;
        case WM_MOUSEMOVE:
            onMouseMove();
            return 0;
        case WM_LBUTTONUP:
            onButtonUp(true, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return 0;
        case WM_RBUTTONUP:
            onButtonUp(false, 0, 0);
            break;  // DefWindowProc sends WM_CONTEXTMENU
        case WM_MBUTTONUP:
            onButtonUp(false, 0, 0);
            return 0;
        case WM_CAPTURECHANGED:
            session_.endDrag();
            helpPressed_ = false;
            return 0;
        case WM_CONTEXTMENU: {
            int x = GET_X_LPARAM(lp);
            int y = GET_Y_LPARAM(lp);
            if (lp == -1) {
                RECT r;
                GetWindowRect(hwnd(), &r);
                x = r.left;
                y = r.bottom;
            }
            showContextMenu(x, y);
            return 0;
        }
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(hwnd(), &p);
                const Spot spot = session_.layout().spotAt(p.x, p.y, session_.state());
                const bool move = spot == Spot::Strip || spot == Spot::Frame;
                SetCursor(LoadCursorW(nullptr, move ? IDC_SIZEALL : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_ACTIVATEAPP:
            // The program's own switch is handled after the window-level
            // events of the same switch.
            PostMessageW(hwnd(), ui::kApplicationActivation, wp, 0);
            return 0;
        case ui::kApplicationActivation:
            session_.applicationActivation(wp != 0);
            return 0;
        case WM_DPICHANGED: {
            // On a monitor of other dots per inch: the strip takes its size
            // there, at the place Windows suggests.
            // The window has no controls to lay out, and its size is the strip's.
            const RECT* suggested = reinterpret_cast<const RECT*>(lp);
            setDpi(HIWORD(wp));
            session_.dpiChanged();
            moveTo({suggested->left, suggested->top});
            return 0;
        }
        case WM_ENDSESSION:
            // Logging off or shutting down closes the game as any close does.
            if (wp) session_.close();
            return 0;
        case WM_DESTROY:
            runnerTimer_.stop();
            countdownTimer_.stop();
            PostQuitMessage(0);
            return 0;
    }
    return ui::Form::onMessage(msg, wp, lp);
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
    const Rect visible = fromRect(todo);
    auto fill = [&](const Rect& r, HBRUSH brush) {
        const Rect part = r.intersect(visible);
        if (part.empty()) return;
        const RECT rc = toRect(part.offset(-origin.x, -origin.y));
        FillRect(target, &rc, brush);
    };
    const Layout layout = session_.layout();
    const GameState& s = session_.state();
    // The frame, then the strip inside it.
    fill(fromRect(client), black_);
    fill(layout.strip(), s.strip == StripColour::White ? white_ : black_);
    // The squares; the runner over the red ones.
    fill(layout.square(s.redB).intersect(layout.strip()), red_);
    fill(layout.square(s.redA).intersect(layout.strip()), red_);
    fill(layout.square(s.runner).intersect(layout.strip()),
         s.runnerColour == RunnerColour::Green ? green_ : blue_);
    // The "?" button, the same size at every scale, inside the strip: a
    // strip with no width (cell size 0) has no button.
    const Rect help = layout.helpButton();
    if (!help.empty() && !help.intersect(visible).empty()) {
        fill(help, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(target, TRANSPARENT);
        SetTextColor(target, GetSysColor(COLOR_BTNTEXT));
        const HGDIOBJ oldFont = SelectObject(target, ui::App::font(dpi()));
        RECT text = toRect(help.offset(-origin.x, -origin.y));
        DrawTextW(target, reinterpret_cast<const wchar_t*>(forms::kHelpButtonCaption), 1, &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(target, oldFont);
    }
    if (b) BitBlt(dc, todo.left, todo.top, w, h, b, 0, 0, SRCCOPY);
    painted_ = s;
}

void GameWindow::repaint() {
    if (!hwnd()) return;
    // One invalidation and one paint for what changed since the last paint;
    // nothing for a second repaint of the same event.
    const Layout layout = session_.layout();
    const Rect area = repaintArea(layout, painted_, session_.state());
    if (area.empty()) return;
    const RECT r = toRect(area);
    InvalidateRect(hwnd(), &r, FALSE);
    UpdateWindow(hwnd());
}

void GameWindow::resize(const Layout& layout) {
    if (!hwnd()) return;
    SetWindowPos(hwnd(), nullptr, 0, 0, clampToInt(layout.width()), clampToInt(layout.height()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    painted_.reset();
}

void GameWindow::moveTo(Point place) {
    SetWindowPos(hwnd(), nullptr, clampToInt(place.x), clampToInt(place.y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Point GameWindow::place() {
    RECT r;
    GetWindowRect(hwnd(), &r);
    return {r.left, r.top};
}

void GameWindow::showGameWindow() {
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    UpdateWindow(hwnd());
}

void GameWindow::endProgram() {
    DestroyWindow(hwnd());
}

std::int64_t GameWindow::screenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

std::int64_t GameWindow::screenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

bool GameWindow::onAnyMonitor(const Rect& rect) {
    const RECT r = toRect(rect);
    return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

std::int64_t GameWindow::largestShownPart() {
    // Under Wine, the X11 driver shows at most 32767 pixels of a window each way.
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine ? 32767 : SessionHost::largestShownPart();
}

void GameWindow::onButtonDown(int x, int y, bool left) {
    if (left && session_.layout().spotAt(x, y, session_.state()) == Spot::HelpButton) {
        helpPressed_ = true;
        SetCapture(hwnd());
        return;
    }
    // Only the white strip itself moves the window; the capture keeps the
    // moves coming while the pointer is outside it.
    if (session_.beginDrag(x, y)) SetCapture(hwnd());
}

void GameWindow::onMouseMove() {
    if (!session_.dragging()) return;
    POINT p;
    if (!GetCursorPos(&p)) return;
    moveTo(session_.dragTo({p.x, p.y}));
}

void GameWindow::onButtonUp(bool left, int x, int y) {
    if (left && helpPressed_) {
        helpPressed_ = false;
        ReleaseCapture();
        if (session_.layout().spotAt(x, y, session_.state()) == Spot::HelpButton) {
            session_.helpButton();
        }
        return;
    }
    if (!session_.dragging()) return;
    session_.endDrag();
    ReleaseCapture();
}

void GameWindow::showContextMenu(int x, int y) {
    ModifyMenuW(menu_, ids::kMenuPause, MF_BYCOMMAND | MF_STRING, ids::kMenuPause,
                reinterpret_cast<const wchar_t*>(session_.game().pauseCaption()));
    SetForegroundWindow(hwnd());
    TrackPopupMenu(menu_, TPM_RIGHTBUTTON, x, y, 0, hwnd(), nullptr);
}

void GameWindow::onCommand(int id, int) {
    for (const MenuItem& item : menuItems(session_.game())) {
        if (!item.separator && menuId(item.command) == static_cast<UINT>(id)) {
            session_.command(item.command);
            return;
        }
    }
}

void GameWindow::windowActivated(HWND window) {
    session_.windowActivated(window, window == hwnd());
}

void GameWindow::showMessage(TextView text) {
    ui::App::message(hwnd(), ui::wide(text));
}

void GameWindow::showError(TextView text) {
    ui::App::error(ui::wide(text));
}

Text GameWindow::askName() {
    return others_.name ? others_.name->ask() : Text();
}

void GameWindow::showTable() {
    if (others_.table) others_.table->showModal();
}

bool GameWindow::askScale() {
    return others_.settings && others_.settings->showModal() == ui::kModalOk;
}

void GameWindow::showHelp() {
    if (others_.help) others_.help->show();
}

}  // namespace pendlik
