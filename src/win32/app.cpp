// The application: title, fonts, message and error boxes, message loop.
#include "win32/app.h"

#include <map>
#include <vector>

#include "core/error.h"
#include "win32/form.h"

namespace pendlik::ui {

namespace {

struct State {
    HINSTANCE instance = nullptr;
    std::wstring title;
    std::wstring exePath;
    struct Fonts {
        HFONT font = nullptr, bold = nullptr, link = nullptr;
    };
    std::map<int, Fonts> fonts;  // by dots per inch
    HWND mainForm = nullptr;
    ActivationSink* sink = nullptr;
    App::ShellExecuteFn shellExecute = nullptr;
};

State& state() {
    static State s;
    return s;
}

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
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool isOurs(HWND hwnd) {
    DWORD pid = 0;
    return hwnd && GetWindowThreadProcessId(hwnd, &pid) == GetCurrentThreadId();
}

}  // namespace

std::wstring wide(TextView text) {
    return std::wstring(text.begin(), text.end());
}

Text narrow(std::wstring_view text) {
    return Text(text.begin(), text.end());
}

std::wstring applicationTitle(std::wstring_view exePath) {
    const auto slash = exePath.find_last_of(L"\\/:");
    std::wstring name(slash == std::wstring_view::npos ? exePath : exePath.substr(slash + 1));
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

void App::init(HINSTANCE instance) {
    State& s = state();
    s.instance = instance;
    s.exePath = modulePath();
    s.title = applicationTitle(s.exePath);
}

void App::shutdown() {
    for (auto& [dpi, f] : state().fonts) {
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

std::wstring App::exeFolder() {
    const std::wstring& path = state().exePath;
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

namespace {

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

int App::dpiOf(HWND hwnd) {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

void App::message(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), title().c_str(), MB_OK);
}

void App::error(const std::wstring& text) {
    HWND owner = GetActiveWindow();
    if (!isOurs(owner)) owner = state().mainForm;
    MessageBoxW(owner, wide(withFullStop(narrow(text))).c_str(), title().c_str(),
                MB_OK | MB_ICONSTOP);
}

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
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
        if (IsDialogMessageW(form->hwnd(), &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int App::run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch(msg);
    return static_cast<int>(msg.wParam);
}

}  // namespace pendlik::ui
