// Helpers for the Win32 tests: a script that drives modal windows from inside
// their own message loop, and lookups of child windows. The stores and timers
// held in memory are the shared fakes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "support/fakes.h"

namespace pendlik::test {

// Runs its steps one timer tick apart inside whatever message loop the
// thread is in (a modal window's, a message box's), and answers every
// message box of the program with OK, keeping its text. When the steps are
// done and a window of the thread is still shown long after, it closes the
// thread's windows so that a broken test fails instead of hanging.
class Script {
public:
    explicit Script(std::vector<std::function<void()>> steps);
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The texts of the message boxes answered, in order.
    const std::vector<std::wstring>& boxes() const { return boxes_; }
    bool finished() const { return steps_.empty() && !gaveUp_; }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);

    std::deque<std::function<void()>> steps_;
    std::vector<std::wstring> boxes_;
    HWND lastBox_ = nullptr;
    UINT_PTR timer_ = 0;
    bool inStep_ = false;
    bool gaveUp_ = false;
    int idleTicks_ = 0;
};

// The shown message box of this thread, if any.
HWND findMessageBox();
// A message box's text.
std::wstring messageBoxText(HWND box);
// The child whose top-left corner is at (x, y) of the parent's client area.
HWND childAt(HWND parent, int x, int y);
// The child of a window class showing a text.
HWND childWithText(HWND parent, const wchar_t* cls, const std::wstring& text);
std::wstring textOf(HWND hwnd);
// Handles the messages waiting in the thread's queue; a quit message posted by
// a destroyed main window is dropped.
void drainQueue();
// Presses a button as a click does.
inline void click(HWND button) {
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
}
// Types each character into a control as WM_CHAR messages.
void type(HWND control, const std::wstring& text);

// Handles the thread's messages, dropping a quit message as drainQueue does,
// until done() holds or timeoutMs have passed. Returns whether it holds.
inline bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        drainQueue();
    }
    return true;
}

}  // namespace pendlik::test
