// The application: title, fonts, message and error boxes, message loop.
#include "ui/app.h"

#include <vector>

#include "common/error.h"
#include "ui/form.h"

namespace pendlik::ui {

namespace {

// Posted to the application window when it has become active, so that the
// activation moves on once the switch that gave it is over.
constexpr UINT kPassActivation = WM_APP + 2;

// Null or empty until App::init fills it. The application window and the three fonts belong to the
// program and are released by App::shutdown; mainForm, listener and active are merely remembered,
// so whoever sets them keeps them alive.
struct State {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;  // the application window
    std::wstring title;
    std::wstring exePath;
    HFONT font = nullptr;
    HFONT bold = nullptr;
    HFONT link = nullptr;
    HWND mainForm = nullptr;
    ActivationListener* listener = nullptr;
    HWND active = nullptr;  // the program's active window, as last seen
    App::ShellExecuteFn shellExecute = nullptr;
};

State& state() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised.
    static State s;
    return s;
}

// The negative height asks for the size of the characters themselves, without the leading: 8 * 96
// / 72 = 10.67, rounded to 11 pixels.
HFONT makeFont(int weight, bool underline) {
    // 8 points at 96 dots per inch.
    return CreateFontW(-11, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit fills the whole buffer and returns its size, so n equal to the
        // size means cut off: 260 characters are tried, then 520, and so on. A failure returns 0
        // and gives an empty path.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The test is by thread, not by process: a window made by another thread is not ours, nor is a
// null handle.
bool isOurs(HWND hwnd) {
    DWORD pid = 0;
    return hwnd && GetWindowThreadProcessId(hwnd, &pid) == GetCurrentThreadId();
}

// The topmost window owned, directly or not, by the application window that
// can take the activation.
HWND topmostActivatable(HWND application) {
    // The walk goes down the Z order from the top, so the first match is the topmost one.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        // GA_ROOTOWNER follows the whole chain of owners, so a box owned by a form counts too. The
        // application window is its own root owner and has to be left out by name.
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
            // Another window may have become active between the posting and this moment; then the
            // activation stays where it is.
            if (GetActiveWindow() == hwnd) {
                if (const HWND to = topmostActivatable(hwnd)) SetActiveWindow(to);
            }
            return 0;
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
    const std::vector<HWND> others = App::disableWindows(owner);
    MessageBoxW(owner, text.c_str(), App::title().c_str(), flags);
    App::enableWindows(others);
}

}  // namespace

// Copied unit by unit: wchar_t holds UTF-16 on Windows, so surrogate pairs pass through unchanged.
std::wstring wide(TextView text) {
    return std::wstring(text.begin(), text.end());
}

Text narrow(std::wstring_view text) {
    return Text(text.begin(), text.end());
}

// For example "C:\Games\PENDLIK.1.EXE" gives "Pendlik": the folder goes, the name is cut at its
// first dot, and the first letter keeps its case. A name of one character or none has nothing to
// lower.
std::wstring applicationTitle(std::wstring_view exePath) {
    const auto slash = exePath.find_last_of(L"\\/:");
    std::wstring name(slash == std::wstring_view::npos ? exePath : exePath.substr(slash + 1));
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

// "Disk full" gains a stop; "Disk full!" does not, since "!" is 33 and the full stop 46. A
// question mark, 63, is followed by one.
std::wstring withFullStop(std::wstring text) {
    if (!text.empty() && text.back() > L'.') text += L'.';
    return text;
}

// The order matters: the title is cut from the path, and the window is made with the title. Forms
// take their instance, default owner and fonts from here, so this comes before the first of them.
void App::init(HINSTANCE instance) {
    State& s = state();
    s.instance = instance;
    s.exePath = modulePath();
    s.title = applicationTitle(s.exePath);
    s.font = makeFont(FW_NORMAL, false);
    s.bold = makeFont(FW_BOLD, false);
    s.link = makeFont(FW_NORMAL, true);
    s.window = makeApplicationWindow(instance, s.title);
}

void App::shutdown() {
    State& s = state();
    // Destroying the owner destroys the windows it owns, so this comes before the fonts, which
    // controls use by handle without a copy of their own.
    if (s.window) DestroyWindow(s.window);
    s.window = nullptr;
    for (HFONT* f : {&s.font, &s.bold, &s.link}) {
        if (*f) DeleteObject(*f);
        *f = nullptr;
    }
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
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0: the folder is then
    // empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

HFONT App::font() {
    return state().font;
}
HFONT App::boldFont() {
    return state().bold;
}
HFONT App::linkFont() {
    return state().link;
}

void App::message(HWND owner, const std::wstring& text) {
    box(owner, text, MB_OK);
}

void App::error(const std::wstring& text) {
    HWND owner = GetActiveWindow();
    // The application window has no size and is no place for a box, so the main window stands in
    // for it, as it does when another thread's window or none is active.
    if (!isOurs(owner) || owner == state().window) owner = state().mainForm;
    box(owner, withFullStop(text), MB_OK | MB_ICONSTOP);
}

// Windows already disabled are not collected, so a box opened over a modal form does not, on
// closing, enable what the form had disabled.
std::vector<HWND> App::disableWindows(HWND except) {
    struct Scan {
        HWND except;
        std::vector<HWND> found;
    } scan{except, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* scan = reinterpret_cast<Scan*>(p);
            if (h != scan->except && IsWindowVisible(h) && IsWindowEnabled(h)) {
                scan->found.push_back(h);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&scan));
    for (HWND h : scan.found) EnableWindow(h, FALSE);
    return scan.found;
}

void App::enableWindows(const std::vector<HWND>& windows) {
    for (HWND h : windows) {
        if (IsWindow(h)) EnableWindow(h, TRUE);
    }
}

// Must be called from within a catch block: the bare throw raises the exception being handled
// again to sort it by type, and with none it would end the program.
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

FARPROC systemProc(const wchar_t* library, const char* name) {
    // The search is limited to the system folder, so a library of the same name beside the program
    // is not picked up. The module is not freed, which keeps the returned address valid.
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? GetProcAddress(module, name) : nullptr;
}

void App::shellOpen(HWND owner, const std::wstring& target) {
    State& s = state();
    // The address is kept once found. While it is null, whether from a failed search or put there
    // by replaceShellExecute, the next call searches again.
    if (!s.shellExecute) {
        s.shellExecute = systemFunction<ShellExecuteFn>(L"shell32.dll", "ShellExecuteW");
    }
    if (s.shellExecute)
        s.shellExecute(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

App::ShellExecuteFn App::replaceShellExecute(ShellExecuteFn fn) {
    const ShellExecuteFn previous = state().shellExecute;
    state().shellExecute = fn;
    return previous;
}

void App::setMainForm(HWND hwnd, ActivationListener* listener) {
    state().mainForm = hwnd;
    state().listener = listener;
}

HWND App::mainForm() {
    return state().mainForm;
}

void App::windowActivated(HWND hwnd) {
    State& s = state();
    // A switch between two forms arrives twice, from the one losing the activation and from the
    // one gaining it; the second report is dropped here. A switch to another program gives a null
    // handle and leaves s.active as it was, so coming back to the same window reports nothing.
    if (!isOurs(hwnd) || hwnd == s.active) return;
    const HWND previous = s.active;
    // Stored before the listener is called, so that an activation made by the listener is compared
    // with the new window.
    s.active = hwnd;
    if (!s.listener) return;
    if (previous && previous == s.mainForm) s.listener->mainFormDeactivated();
    if (hwnd == s.mainForm) s.listener->mainFormActivated();
}

void App::applicationActivation(bool active) {
    State& s = state();
    if (!s.listener) return;
    if (active) {
        s.listener->applicationActivated();
    } else {
        s.listener->applicationDeactivated();
    }
}

void App::dispatch(MSG& msg) {
    // Dialog keys (Tab, Enter on buttons) for the program's dialog windows.
    if (Form* form = Form::dialogFor(msg.hwnd)) {
        // True means the message has already been handled, and dispatching it again would handle
        // it twice.
        if (IsDialogMessageW(form->hwnd(), &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int App::run() {
    // The loop compares with 0 because GetMessageW returns -1 on failure, which would pass for
    // true.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch(msg);
    return static_cast<int>(msg.wParam);
}

}  // namespace pendlik::ui
