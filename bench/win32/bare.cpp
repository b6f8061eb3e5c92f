// bare: the smallest Win32 program that shows what Pendlik's game window shows, as a yardstick
// for the robot's figures. A borderless 212 x 27 window in the middle of the screen with a black
// frame, a white strip, red squares on cells 7 and 13 and a blue square that moves one cell per
// tick of a plain 10 ms SetTimer, bouncing between cells 0 and 20; Enter puts it back on cell 0.
// It paints like the game does: into a back buffer, copied to the window at once on every tick.
// With "caption" on its command line it also draws the "?" button's caption, as the game does:
// the price of drawing any text at all, for comparing the memory. With "libraries" it loads the
// system libraries the game loads beside these (the common controls, initialised as the game
// initialises them, and winmm for the timer's resolution), for the same comparison.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstring>

namespace {

constexpr int kWidth = 212, kHeight = 27, kCell = 10, kSquareTop = 16, kTimerId = 1;

HDC backDc;
HBITMAP backBitmap;
HBRUSH white, black, red, blue;
int runner = 0;
bool goRight = true;
bool caption = false;

void paint(HDC dc) {
    RECT client{0, 0, kWidth, kHeight};
    if (!backDc) {
        backDc = CreateCompatibleDC(dc);
        backBitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
        SelectObject(backDc, backBitmap);
    }
    FillRect(backDc, &client, black);
    const RECT strip{1, 1, kWidth - 1, kHeight - 1};
    FillRect(backDc, &strip, white);
    auto square = [](int cell, HBRUSH brush) {
        const RECT r{1 + cell * kCell, kSquareTop, 1 + cell * kCell + kCell, kSquareTop + kCell};
        FillRect(backDc, &r, brush);
    };
    square(7, red);
    square(13, red);
    square(runner, blue);
    const RECT button{1, 1, 15, 15};
    FillRect(backDc, &button, GetSysColorBrush(COLOR_BTNFACE));
    if (caption) {
        RECT text = button;
        const HGDIOBJ oldFont = SelectObject(backDc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(backDc, TRANSPARENT);
        DrawTextW(backDc, L"?", 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(backDc, oldFont);
    }
    BitBlt(dc, 0, 0, kWidth, kHeight, backDc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            runner += goRight ? 1 : -1;
            if (runner > 20) runner = 19, goRight = false;
            if (runner < 0) runner = 1, goRight = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
            if (wParam == VK_RETURN) {  // back to cell 0 at once, as the game does on a hit
                runner = 0;
                goRight = true;
                SetTimer(hwnd, kTimerId, 10, nullptr);
                InvalidateRect(hwnd, nullptr, FALSE);
                UpdateWindow(hwnd);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kTimerId);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    caption = commandLine && std::strstr(commandLine, "caption");
    if (commandLine && std::strstr(commandLine, "libraries")) {
        if (HMODULE controls = LoadLibraryW(L"comctl32.dll")) {
            using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
            const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                               ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
            if (auto init = reinterpret_cast<InitFn>(
                    reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx")))) {
                init(&classes);
            }
        }
        if (HMODULE winmm = LoadLibraryW(L"winmm.dll")) {
            using PeriodFn = UINT(WINAPI*)(UINT);
            if (auto begin = reinterpret_cast<PeriodFn>(
                    reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")))) {
                begin(1);
            }
        }
    }
    white = CreateSolidBrush(RGB(255, 255, 255));
    black = CreateSolidBrush(RGB(0, 0, 0));
    red = CreateSolidBrush(RGB(255, 0, 0));
    blue = CreateSolidBrush(RGB(0, 0, 255));

    WNDCLASSW cls{};
    cls.lpfnWndProc = windowProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    cls.lpszClassName = L"BareStrip";
    RegisterClassW(&cls);

    const int left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    HWND hwnd = CreateWindowExW(0, L"BareStrip", L"Bare", WS_POPUP, left, top, kWidth, kHeight,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(hwnd);
    SetTimer(hwnd, kTimerId, 10, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
