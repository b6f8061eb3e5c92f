// The game window: painting, dragging, darkening, context menu and keys.
#include "win32/game_window.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <exception>

#include "win32/help_window.h"
#include "win32/name_dialog.h"
#include "win32/table_window.h"
#include "win32/settings_dialog.h"

namespace pendlik {

namespace {

constexpr UINT_PTR kDragTimer = 1;       // Timer1
constexpr UINT_PTR kRunnerTimer = 2;     // Timer2
constexpr UINT_PTR kCountdownTimer = 3;  // Timer3

// The strip sits inside a 1-pixel frame; squares keep their top 15 pixels
// down the strip, leaving room for the "?" button.
constexpr int kStripLeft = 1;
constexpr int kSquareTop = 1 + 15;
constexpr RECT kHelpButton{1, 1, 1 + 9, 1 + 15};

// Keeps pixel arithmetic in range whatever cell size was stored.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 4, INT_MAX / 4));
}

ui::FormOptions gameOptions() {
    ui::FormOptions o{L"TForm1", L"Pendlik", 338, 33};
    o.style = WS_POPUP | WS_CLIPCHILDREN;
    o.exStyle = 0;
    o.dialogKeys = false;
    o.background = nullptr;  // painted whole, double-buffered
    o.cursor = LoadCursorW(nullptr, IDC_SIZEALL);
    return o;
}

HMENU buildMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, IDM_PAUSE, L"Pause");
    AppendMenuW(menu, MF_STRING, IDM_NOVHRA, L"Nová hra");
    AppendMenuW(menu, MF_STRING, IDM_NASTAVENI, L"Nastavení...");
    AppendMenuW(menu, MF_STRING, IDM_TABULKA, L"Tabulka...");
    AppendMenuW(menu, MF_STRING, IDM_NAPOVEDA, L"Nápověda...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_KONEC, L"Konec");
    return menu;
}

}  // namespace

GameWindow::GameWindow(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores)
    : ui::Form(gameOptions()),
      settings_(std::move(settings)),
      scores_(std::move(scores)),
      timer1_(hwnd(), kDragTimer, 1),
      timer2_(hwnd(), kRunnerTimer, 200, /*precise=*/true),
      timer3_(hwnd(), kCountdownTimer, kCountdownMs),
      game_(timer2_, timer3_, *this),
      menu_(buildMenu()),
      white_(CreateSolidBrush(RGB(255, 255, 255))),
      black_(CreateSolidBrush(RGB(0, 0, 0))),
      red_(CreateSolidBrush(RGB(255, 0, 0))),
      blue_(CreateSolidBrush(RGB(0, 0, 255))),
      green_(CreateSolidBrush(RGB(0, 255, 0))) {
    ui::App::setMainForm(hwnd(), this);
}

GameWindow::~GameWindow() {
    ui::App::setMainForm(nullptr, nullptr);
    if (backDc_) {
        SelectObject(backDc_, oldBitmap_);
        DeleteObject(backBitmap_);
        DeleteDC(backDc_);
    }
    for (HBRUSH b : {white_, black_, red_, blue_, green_}) DeleteObject(b);
    DestroyMenu(menu_);
}

void GameWindow::firstShow() {
    std::exception_ptr failure;
    try {
        game_.firstShow(settings_->readInt(kScaleSection, kScaleKey, kDefaultScale));
        const Geometry g = geometryFor(game_.scale);
        const int w = clampToInt(g.width);
        const int h = clampToInt(g.height);
        const POINT centred{(GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - h) / 2};
        int left = settings_->readInt(kPlaceSection, kLeftKey, centred.x);
        int top = settings_->readInt(kPlaceSection, kTopKey, centred.y);
        // A place left on a monitor since removed would leave the borderless
        // strip out of reach: centre it instead.
        const RECT where{left, top, clampToInt(std::int64_t{left} + w),
                         clampToInt(std::int64_t{top} + h)};
        if (!MonitorFromRect(&where, MONITOR_DEFAULTTONULL)) {
            left = centred.x;
            top = centred.y;
        }
        SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (others_.table && scores_) loadtable(others_.table->table(), *scores_);
    } catch (...) {
        failure = std::current_exception();
    }
    // Rows read before a failed value stay loaded: show them either way.
    if (others_.table) others_.table->refresh();
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    UpdateWindow(hwnd());
    if (failure) {
        // The window is shown; the game waits idle for Enter.
        ui::App::guarded([&] { std::rethrow_exception(failure); });
        return;
    }
    game_.Novhra1Click();
}

LRESULT GameWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd(), &ps);
            paint(dc);
            EndPaint(hwnd(), &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            switch (wp) {
                case kDragTimer:
                    Timer1Timer();
                    break;
                case kRunnerTimer:
                    game_.Timer2Timer();
                    break;
                case kCountdownTimer:
                    game_.Timer3Timer();
                    break;
            }
            return 0;
        case WM_CHAR:
            game_.FormKeyPress(static_cast<char16_t>(wp));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (spotAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)) == Spot::HelpButton) {
                helpPressed_ = true;
                SetCapture(hwnd());
                return 0;
            }
            onMouseDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            onMouseDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return 0;
        case WM_LBUTTONUP:
            if (helpPressed_) {
                helpPressed_ = false;
                ReleaseCapture();
                if (spotAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)) == Spot::HelpButton) Panel4Click();
                return 0;
            }
            onMouseUp();
            return 0;
        case WM_RBUTTONUP:
            onMouseUp();
            break;  // DefWindowProc sends WM_CONTEXTMENU
        case WM_MBUTTONUP:
            onMouseUp();
            return 0;
        case WM_CAPTURECHANGED:
            timer1_.stop();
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
                const Spot spot = spotAt(p.x, p.y);
                const bool move = spot == Spot::Strip || spot == Spot::Frame;
                SetCursor(LoadCursorW(nullptr, move ? IDC_SIZEALL : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_DESTROY:
            timer1_.stop();
            timer2_.stop();
            timer3_.stop();
            PostQuitMessage(0);
            return 0;
    }
    return ui::Form::onMessage(msg, wp, lp);
}

RECT GameWindow::squareAt(std::int64_t left) const {
    const std::int64_t l = kStripLeft + left;
    const std::int64_t s = game_.scale;
    return {clampToInt(l), kSquareTop, clampToInt(l + s), clampToInt(kSquareTop + s)};
}

GameWindow::Spot GameWindow::spotAt(int x, int y) const {
    RECT client;
    GetClientRect(hwnd(), &client);
    if (x <= 0 || y <= 0 || x >= client.right - 1 || y >= client.bottom - 1) return Spot::Frame;
    const POINT p{x, y};
    if (PtInRect(&kHelpButton, p)) return Spot::HelpButton;
    for (std::int64_t left : {game_.redA, game_.runner, game_.redB}) {
        const RECT square = squareAt(left);
        if (PtInRect(&square, p)) return Spot::Square;
    }
    return Spot::Strip;
}

void GameWindow::paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd(), &client);
    const SIZE size{client.right, client.bottom};
    if (!backDc_ || size.cx != backSize_.cx || size.cy != backSize_.cy) {
        if (backDc_) {
            SelectObject(backDc_, oldBitmap_);
            DeleteObject(backBitmap_);
            DeleteDC(backDc_);
        }
        backDc_ = CreateCompatibleDC(dc);
        backBitmap_ =
            CreateCompatibleBitmap(dc, std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
        oldBitmap_ = SelectObject(backDc_, backBitmap_);
        backSize_ = size;
    }
    HDC b = backDc_;
    // Frame, then the strip inside it.
    FillRect(b, &client, black_);
    const RECT strip{1, 1, client.right - 1, client.bottom - 1};
    FillRect(b, &strip, game_.strip == StripColour::White ? white_ : black_);
    // The squares, which the game keeps within the strip; the runner over the red ones.
    auto square = [&](std::int64_t left, HBRUSH brush) {
        const RECT r = squareAt(left);
        FillRect(b, &r, brush);
    };
    square(game_.redB, red_);
    square(game_.redA, red_);
    square(game_.runner, game_.runnerColour == RunnerColour::Green ? green_ : blue_);
    // The "?" button, the same size at every scale.
    FillRect(b, &kHelpButton, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(b, TRANSPARENT);
    SetTextColor(b, GetSysColor(COLOR_BTNTEXT));
    const HGDIOBJ oldFont = SelectObject(b, ui::App::font());
    RECT text = kHelpButton;
    DrawTextW(b, L"?", 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(b, oldFont);
    BitBlt(dc, 0, 0, size.cx, size.cy, b, 0, 0, SRCCOPY);
}

void GameWindow::onMouseDown(int x, int y) {
    // Only the white strip itself moves the window.
    if (spotAt(x, y) != Spot::Strip) return;
    dragx_ = x - kStripLeft;
    dragy_ = y - 1;
    SetCapture(hwnd());
    timer1_.start();
}

void GameWindow::onMouseUp() {
    if (!timer1_.running()) return;
    timer1_.stop();
    ReleaseCapture();
}

void GameWindow::Timer1Timer() {
    POINT p;
    if (!GetCursorPos(&p)) return;
    SetWindowPos(hwnd(), nullptr, p.x - dragx_ - 1, p.y - dragy_ - 1, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GameWindow::showContextMenu(int x, int y) {
    ModifyMenuW(menu_, IDM_PAUSE, MF_BYCOMMAND | MF_STRING, IDM_PAUSE,
                reinterpret_cast<const wchar_t*>(game_.pauseCaption()));
    SetForegroundWindow(hwnd());
    TrackPopupMenu(menu_, TPM_RIGHTBUTTON, x, y, 0, hwnd(), nullptr);
}

void GameWindow::onCommand(int id, int) {
    switch (id) {
        case IDM_PAUSE:
            game_.Pause1Click();
            break;
        case IDM_NOVHRA:
            game_.Novhra1Click();
            break;
        case IDM_NASTAVENI:
            Nastaven1Click();
            break;
        case IDM_TABULKA:
            Tabulka1Click();
            break;
        case IDM_NAPOVEDA:
            Npovda1Click();
            break;
        case IDM_KONEC:
            game_.Konec1Click();
            break;
    }
}

void GameWindow::Panel4Click() {
    Npovda1Click();
}

void GameWindow::Npovda1Click() {
    if (others_.help) others_.help->show();
}

void GameWindow::Nastaven1Click() {
    if (!others_.settings) return;
    game_.darkened([&] {
        if (others_.settings->showModal() == ui::kModalOk && !closing_) game_.lupa();
    });
}

void GameWindow::Tabulka1Click() {
    if (!others_.table) return;
    game_.darkened([&] { others_.table->showModal(); });
}

void GameWindow::onClose() {
    // FormClose: remember the place, release the score store, end.
    if (closing_) return;
    closing_ = true;
    RECT r;
    GetWindowRect(hwnd(), &r);
    ui::App::guarded([&] {
        settings_->writeInt(kPlaceSection, kLeftKey, r.left);
        settings_->writeInt(kPlaceSection, kTopKey, r.top);
    });
    scores_.reset();
    DestroyWindow(hwnd());
}

void GameWindow::showMessage(TextView text) {
    ui::App::message(hwnd(), ui::wide(text));
}

void GameWindow::offerScore(std::int32_t score) {
    if (!others_.table || !others_.name || closing_) return;
    Table& table = others_.table->table();
    if (!table.qualifies(score)) return;
    Text name;
    game_.darkened([&] { name = others_.name->ask(); });
    // A close that came meanwhile has released the store: nothing more to do.
    if (closing_ || !scores_) return;
    table.insert(name, score);
    others_.table->refresh();
    savetable(table, *scores_);
    game_.darkened([&] { others_.table->showModal(); });
}

void GameWindow::close() {
    onClose();
}

void GameWindow::repaint() {
    if (!hwnd()) return;
    InvalidateRect(hwnd(), nullptr, FALSE);
    UpdateWindow(hwnd());
}

void GameWindow::relayout() {
    if (!hwnd()) return;
    const Geometry g = geometryFor(game_.scale);
    SetWindowPos(hwnd(), nullptr, 0, 0, clampToInt(g.width), clampToInt(g.height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace pendlik
