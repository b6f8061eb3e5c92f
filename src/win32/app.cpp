// The application: title, fonts, message and error boxes, message loop.
#include "win32/app.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/error.h"
#include "core/title.h"
#include "win32/form.h"

namespace pendlik::ui {

namespace {

// Posted to the application window when it has become active, so that the
// activation moves on once the switch that gave it is over.
constexpr UINT kPassActivation = WM_APP + 2;

// Everything App's static methods share. App::init() fills the first fields, setMainForm() the
// form and its sink, and the fonts and the shell's function are made when first asked for.
struct State {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;  // the application window
    std::wstring title;
    std::wstring exePath;
    struct Fonts {
        HFONT font = nullptr, bold = nullptr, link = nullptr;
    };
    std::map<int, Fonts> fonts;  // by dots per inch
    HWND mainForm = nullptr;
    // Only pointed to, not owned: it must live until setMainForm() puts another or null in its
    // place.
    ActivationSink* sink = nullptr;
    App::ShellExecuteFn shellExecute = nullptr;
};

// Built on the first call, so it is ready whatever order the program's other static objects are
// built in.
State& state() {
    static State s;
    return s;
}

// The negative height asks for the height of the characters, not of the whole line cell. MulDiv
// rounds to the nearest pixel: at 120 dots per inch, 11 * 120 / 96 = 13.75 gives 14.
HFONT makeFont(int weight, bool underline, int dpi) {
    // 8 points: 11 pixels at 96 dots per inch.
    return CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, weight, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that fits returns its length without the terminator, always below the buffer's
        // size; a cut-off one returns the full size, so the buffer doubles (260, 520, …) and the
        // call is made again. A failure returns 0 and so gives an empty path.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool isOurs(HWND hwnd) {
    return hwnd && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// The topmost window owned, directly or not, by the application window that
// can take the activation.
HWND topmostActivatable(HWND application) {
    // The walk goes down from the top of the Z order, so the first match is the topmost. Disabled
    // windows are passed over, which sends the activation to an open modal box and not to the
    // windows disabled behind it.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != application && GetAncestor(h, GA_ROOTOWNER) == application && IsWindowVisible(h) &&
            IsWindowEnabled(h) && !IsIconic(h)) {
            return h;
        }
    }
    return nullptr;
}

LRESULT CALLBACK applicationProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) PostMessageW(hwnd, kPassActivation, 0, 0);
            return 0;
        case kPassActivation:
            // Another window may have become active between the posting and this message; it then
            // keeps the activation.
            if (GetActiveWindow() == hwnd) {
                if (const HWND to = topmostActivatable(hwnd)) SetActiveWindow(to);
            }
            return 0;
        // With no main form set, the close command does nothing.
        case WM_CLOSE:
            // Not destroyed here: that would take every window it owns with it.
            if (const HWND main = App::mainForm()) SendMessageW(main, WM_CLOSE, 0, 0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND makeApplicationWindow(HINSTANCE instance, const std::wstring& title) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = applicationProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"TApplication";
    RegisterClassExW(&wc);
    // Made without an owner, it ends the owner chain of the program's windows, which is what
    // topmostActivatable() compares by GA_ROOTOWNER.
    const HWND window =
        CreateWindowExW(0, L"TApplication", title.c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, instance, nullptr);
    // Shown, for the task bar lists only visible windows, but without the
    // activation, which belongs to the windows the player sees.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return window;
}

// A message or error box, modal to the whole program. The box disables its
// owner itself and gives the activation back to it when it closes; the
// program's other windows are disabled around it.
void box(HWND owner, const std::wstring& text, UINT flags) {
    // A key pressed before the box showed (during a wait, or typed ahead)
    // never answers it.
    App::dropInput();
    // Taken before the box opens, so the box itself is not among them; the list holds just the
    // windows this call disabled.
    const std::vector<HWND> others = App::disableWindows(owner);
    MessageBoxW(owner, text.c_str(), App::title().c_str(), flags);
    App::enableWindows(others);
}

}  // namespace

// Copied unit by unit: wchar_t is 16 bits on Windows, so surrogate pairs come through unchanged,
// here and in narrow().
std::wstring wide(TextView text) {
    return std::wstring(text.begin(), text.end());
}

Text narrow(std::wstring_view text) {
    return Text(text.begin(), text.end());
}

// Cuts the path after its last separator or drive colon, so "C:\games\a.exe" and "C:a.exe" both
// give "a.exe". The core's rule gets the system's lower-casing as a function, which keeps Windows
// calls out of it.
std::wstring applicationTitle(std::wstring_view exePath) {
    const auto slash = exePath.find_last_of(L"\\/:");
    const std::wstring_view name =
        slash == std::wstring_view::npos ? exePath : exePath.substr(slash + 1);
    return wide(pendlik::applicationTitle(narrow(name), [](TextView text) {
        std::wstring lower = wide(text);
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
        return narrow(lower);
    }));
}

// The order matters: the title is made from the path, and the window is created with the title.
void App::init(HINSTANCE instance) {
    State& s = state();
    s.instance = instance;
    s.exePath = modulePath();
    s.title = applicationTitle(s.exePath);
    s.window = makeApplicationWindow(instance, s.title);
}

// The window goes first, taking along the windows it still owns, so that none of them is left
// using a font when the fonts are deleted.
void App::shutdown() {
    State& s = state();
    if (s.window) DestroyWindow(s.window);
    s.window = nullptr;
    for (auto& [dpi, f] : s.fonts) {
        for (HFONT font : {f.font, f.bold, f.link}) {
            if (font) DeleteObject(font);
        }
    }
    state().fonts.clear();
}

HINSTANCE App::instance() {
    return state().instance;
}
const std::wstring& App::title() {
    return state().title;
}
HWND App::window() {
    return state().window;
}

std::wstring App::exeFolder() {
    const std::wstring& path = state().exePath;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the folder is
    // empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

namespace {

// The three fonts are made together, so the plain one alone tells whether an entry is new. The
// reference stays good while other sizes are added, since a std::map does not move its entries.
const State::Fonts& fontsFor(int dpi) {
    State::Fonts& f = state().fonts[dpi];
    if (!f.font) {
        f.font = makeFont(FW_NORMAL, false, dpi);
        f.bold = makeFont(FW_BOLD, false, dpi);
        f.link = makeFont(FW_NORMAL, true, dpi);
    }
    return f;
}

}  // namespace

HFONT App::font(int dpi) {
    return fontsFor(dpi).font;
}
HFONT App::boldFont(int dpi) {
    return fontsFor(dpi).bold;
}
HFONT App::linkFont(int dpi) {
    return fontsFor(dpi).link;
}

namespace {

// Looked at on every call through newer(), not when a function is looked up, so the tests can
// switch it back and forth after the lookups are done.
bool oldestWindows = false;

// A function of user32.dll that Windows 7 lacks: null where the system lacks
// it too, or while the program acts as on Windows 7.
template <class Fn>
Fn newer(Fn fn) {
    return oldestWindows ? nullptr : fn;
}

int systemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

// Falls from the window's value to the system's and then to the screen's own; a 0 from whichever
// was asked becomes 96, so callers can divide by the result or scale with it.
int App::dpiOf(HWND hwnd) {
    static const auto forWindow =
        systemFunction<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
    static const auto forSystem = systemFunction<UINT(WINAPI*)()>(L"user32.dll", "GetDpiForSystem");
    int dpi = 0;
    if (hwnd && newer(forWindow)) {
        dpi = static_cast<int>(forWindow(hwnd));
    } else if (newer(forSystem)) {
        dpi = static_cast<int>(forSystem());
    } else {
        dpi = systemDpi();
    }
    return dpi > 0 ? dpi : 96;
}

void adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    static const auto forDpi = systemFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>(
        L"user32.dll", "AdjustWindowRectExForDpi");
    if (newer(forDpi)) {
        forDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi));
    } else {
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
}

void setUncoalescedTimer(HWND hwnd, UINT_PTR id, UINT interval) {
    static const auto coalescable =
        systemFunction<UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG)>(
            L"user32.dll", "SetCoalescableTimer");
    if (newer(coalescable)) {
        coalescable(hwnd, id, interval, nullptr, TIMERV_NO_COALESCING);
    } else {
        SetTimer(hwnd, id, interval, nullptr);
    }
}

void pretendOldestWindows(bool oldest) {
    oldestWindows = oldest;
}

void App::message(HWND owner, const std::wstring& text) {
    box(owner, text, MB_OK);
}

void App::error(const std::wstring& text) {
    HWND owner = GetActiveWindow();
    // The application window has no size and another program's window is no fit owner, so the main
    // form stands in for both, and for no active window at all.
    if (!isOurs(owner) || owner == state().window) owner = state().mainForm;
    box(owner, wide(withFullStop(narrow(text))), MB_OK | MB_ICONSTOP);
}

std::vector<MSG> App::takeInput() {
    // The keyboard's messages, the mouse's in the client area and on the frame.
    constexpr std::pair<UINT, UINT> kInput[] = {{WM_KEYFIRST, WM_KEYLAST},
                                                {WM_MOUSEFIRST, WM_MOUSELAST},
                                                {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    std::vector<MSG> taken;
    MSG msg;
    for (const auto& [first, last] : kInput) {
        while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) taken.push_back(msg);
    }
    // The three ranges were emptied one after another, so the time stamps restore the order across
    // them; equal stamps keep the order they were taken in. The signed difference survives the
    // wrap of the tick count: 0xFFFFFFF0 against 0x10 gives -32, so the earlier message stays
    // first.
    std::stable_sort(taken.begin(), taken.end(), [](const MSG& a, const MSG& b) {
        return static_cast<LONG>(a.time - b.time) < 0;
    });
    return taken;
}

void App::putBackInput(const std::vector<MSG>& input) {
    // Posted messages are handed out before waiting hardware input, which puts these ahead of
    // newer keys and clicks.
    for (const MSG& m : input) PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
}

std::vector<HWND> App::disableWindows(HWND except) {
    struct Scan {
        HWND except;
        std::vector<HWND> found;
    } scan{except, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* scan = reinterpret_cast<Scan*>(p);
            // A window that is already disabled is left out, so when modal windows nest, the inner
            // one's enableWindows() does not wake what the outer one disabled.
            if (h != scan->except && IsWindowVisible(h) && IsWindowEnabled(h)) {
                scan->found.push_back(h);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&scan));
    // Done after the enumeration, since EnableWindow sends messages whose handlers could change
    // the windows being listed.
    for (HWND h : scan.found) EnableWindow(h, FALSE);
    return scan.found;
}

void App::enableWindows(const std::vector<HWND>& windows) {
    for (HWND h : windows) {
        if (IsWindow(h)) EnableWindow(h, TRUE);
    }
}

// To be called only from a catch block, as guarded() does: the bare throw raises the exception in
// hand again to sort it by type, and with none in hand it ends the program.
void App::reportCurrentException() noexcept {
    try {
        throw;
    } catch (const Error& e) {
        error(wide(e.text()));
    } catch (const std::exception& e) {
        const std::string what = e.what();
        error(std::wstring(what.begin(), what.end()));
    } catch (...) {
        error(L"Unknown error");
    }
}

// Only the system folder is searched, so a library of the same name beside the program is not
// picked up. The library is never released, which keeps the returned address good for the rest of
// the run.
FARPROC systemProc(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Windows 7 without its update KB2533623 has no such search: the
        // library by its full path in the system folder.
        std::wstring path(MAX_PATH, L'\0');
        const UINT n = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
        // 0 is a failure, and a buffer too small returns the size needed; in both cases the module
        // stays null and so does the result.
        if (n > 0 && n < path.size()) {
            path.resize(n);
            module = LoadLibraryW((path + L"\\" + library).c_str());
        }
    }
    return module ? GetProcAddress(module, name) : nullptr;
}

void App::shellOpen(HWND owner, const std::wstring& target) {
    State& s = state();
    if (!s.shellExecute) {
        s.shellExecute = systemFunction<ShellExecuteFn>(L"shell32.dll", "ShellExecuteW");
    }
    if (s.shellExecute)
        s.shellExecute(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Before the first shellOpen() the previous function is null; putting that null back makes the
// next shellOpen() look the real one up.
App::ShellExecuteFn App::replaceShellExecute(ShellExecuteFn fn) {
    const ShellExecuteFn previous = state().shellExecute;
    state().shellExecute = fn;
    return previous;
}

void App::setMainForm(HWND hwnd, ActivationSink* sink) {
    state().mainForm = hwnd;
    state().sink = sink;
}

HWND App::mainForm() {
    return state().mainForm;
}

void App::windowActivated(HWND hwnd) {
    if (isOurs(hwnd) && state().sink) state().sink->windowActivated(hwnd);
}

void App::dispatch(MSG& msg) {
    // Dialog keys (Tab, Enter on buttons) for the program's dialog windows.
    if (Form* form = Form::dialogFor(msg.hwnd)) {
        // True means the message has already been translated and dispatched, so sending it on
        // would handle it twice.
        if (IsDialogMessageW(form->hwnd(), &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int App::run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch(msg);
    // WM_QUIT carries the code given to PostQuitMessage in wParam.
    return static_cast<int>(msg.wParam);
}

}  // namespace pendlik::ui
