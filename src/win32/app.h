// The application: its title, fonts, message and error boxes, the message
// loop, and the activation of its windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace pendlik::ui {

class Form;

// A function of a system library, which is loaded on first use; null if absent.
FARPROC systemProc(const wchar_t* library, const char* name);
template <class Fn>
Fn systemFunction(const wchar_t* library, const char* name) {
    // Through the generic function pointer type, as the compiler expects.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(systemProc(library, name)));
}

// The functions of Windows newer than 7 that the program uses, each taken at
// run time with the older call in its place where the system lacks it (the
// program imports nothing newer than Windows 7).
// AdjustWindowRectExForDpi (Windows 10 1607), else AdjustWindowRectEx, which
// uses the system's dots per inch.
void adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// SetCoalescableTimer without coalescing (Windows 8), else SetTimer.
void setUncoalescedTimer(HWND hwnd, UINT_PTR id, UINT interval);
// Makes the program act as on a system without those functions, or as on
// this one again (tests).
void pretendOldestWindows(bool oldest);

// Posted to the main window for Session::afterEvents(): handled once the
// messages sent meanwhile (a switch's window-level activation) are in.
constexpr UINT kAfterEvents = WM_APP + 1;

std::wstring wide(TextView text);
Text narrow(std::wstring_view text);

// The title for an executable, by the core's rule on its file name.
std::wstring applicationTitle(std::wstring_view exePath);

// What is told which window of the program became the active one.
class ActivationSink {
public:
    virtual ~ActivationSink() = default;
    virtual void windowActivated(HWND hwnd) = 0;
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

    // The program's fonts at a display's dots per inch: "MS Sans Serif",
    // 8 points, plain, bold or underlined for links. Made once per dpi.
    static HFONT font(int dpi = 96);
    static HFONT boldFont(int dpi = 96);
    static HFONT linkFont(int dpi = 96);
    // The dots per inch of the display a window is on (the system's before
    // it has one, and always the system's before Windows 10 1607).
    static int dpiOf(HWND hwnd);

    // The plain message box: text, OK, no icon, owned by owner. Like the
    // error box it is modal to the whole program: while it is open no other
    // window of the program takes input, so none comes in front of it.
    static void message(HWND owner, const std::wstring& text);
    // The error box: stop icon, OK, the full-stop rule; owned by the
    // program's active window, or else by the main window.
    static void error(const std::wstring& text);

    // Takes the keyboard and mouse input waiting in the thread's queue out of
    // it, in its order.
    static std::vector<MSG> takeInput();
    // Puts input taken so back into the queue, ahead of what comes next.
    static void putBackInput(const std::vector<MSG>& input);
    // Drops the input waiting in the queue: what the player pressed or
    // clicked while the program could not answer, or before a box opened,
    // never acts on what comes after.
    static void dropInput() { takeInput(); }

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

    // The main window and what is told of activation.
    static void setMainForm(HWND hwnd, ActivationSink* sink);
    static HWND mainForm();
    // A window became active (from WM_ACTIVATE); windows of other programs
    // are passed over.
    static void windowActivated(HWND hwnd);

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
