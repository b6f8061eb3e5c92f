// The application: its title, fonts, message and error boxes, the message
// loop, and the activation of its windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace pendlik::ui {

class Form;

// A function of a system library, which is loaded on first use; null if absent.
FARPROC systemProc(const wchar_t* library, const char* name);
template <class Fn>
Fn systemFunction(const wchar_t* library, const char* name) {
    // Through the generic function pointer type, as the compiler expects.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(systemProc(library, name)));
}

// Posted to the main window on WM_ACTIVATEAPP so that the application's
// activation is handled after the window-level events of the same switch.
constexpr UINT kApplicationActivation = WM_APP + 1;

std::wstring wide(TextView text);
Text narrow(std::wstring_view text);

// The title for an executable: its file name without folder, cut at the
// first ".", every character after the first in lower case.
std::wstring applicationTitle(std::wstring_view exePath);
// An error's text as the error box shows it: a full stop is added when the
// last character's code is above the full stop's.
std::wstring withFullStop(std::wstring text);

// Something that reacts to the activation of the program's windows.
class ActivationListener {
public:
    virtual ~ActivationListener() = default;
    virtual void mainFormActivated() = 0;    // the main window became the program's active one
    virtual void mainFormDeactivated() = 0;  // another window of the program did
    virtual void applicationActivated() = 0;
    virtual void applicationDeactivated() = 0;
};

class App {
public:
    // Also makes the application window.
    static void init(HINSTANCE instance);
    static void shutdown();
    static HINSTANCE instance();
    static const std::wstring& title();
    // The application window: it has no size, so it is never seen, but it is
    // shown, and titled with the application's title, so that it is the
    // program's entry in the task bar and in Alt+Tab. It owns the program's
    // other windows (forms made without an owner), which therefore have no
    // entries of their own and can be brought in front of one another; what
    // activates it (the task bar, the hiding of the active window) goes on to
    // the topmost window of the program that can take it. Its close command
    // closes the main window.
    static HWND window();
    static std::wstring exeFolder();  // with the trailing separator

    static HFONT font();  // "MS Sans Serif", 8 points
    static HFONT boldFont();
    static HFONT linkFont();  // underlined

    // The plain message box: text, OK, no icon, owned by owner. Like the
    // error box it is modal to the whole program: while it is open no other
    // window of the program takes input, so none comes in front of it.
    static void message(HWND owner, const std::wstring& text);
    // The error box: stop icon, OK, the full-stop rule; owned by the
    // program's active window, or else by the main window.
    static void error(const std::wstring& text);

    // Disables the program's visible, enabled top-level windows but one, for
    // as long as a modal window or box is open; returns them.
    static std::vector<HWND> disableWindows(HWND except = nullptr);
    // Enables again those of them that still exist.
    static void enableWindows(const std::vector<HWND>& windows);

    // Runs body, reporting any failure in the error box; nothing escapes.
    template <class F>
    static void guarded(F&& body) noexcept {
        try {
            body();
        } catch (...) {
            reportCurrentException();
        }
    }
    static void reportCurrentException() noexcept;

    // The main window and what listens to activation.
    static void setMainForm(HWND hwnd, ActivationListener* listener);
    static HWND mainForm();
    // A window of the program became active (from WM_ACTIVATE).
    static void windowActivated(HWND hwnd);
    // WM_ACTIVATEAPP, seen by the main window.
    static void applicationActivation(bool active);

    // The shell's "open" on a target, owned by owner; the answer is not looked
    // at. The shell's library is loaded on first use: most runs never open a
    // link, and loading it at start costs a good part of the start-up.
    static void shellOpen(HWND owner, const std::wstring& target);
    using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    // Puts fn in place of the shell's function (for tests); returns the one before.
    static ShellExecuteFn replaceShellExecute(ShellExecuteFn fn);

    // Runs the message loop until WM_QUIT; returns its exit code.
    static int run();
    // One message through the program's dispatch (dialog keys first).
    static void dispatch(MSG& msg);
};

}  // namespace pendlik::ui
