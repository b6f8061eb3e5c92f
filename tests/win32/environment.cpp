// The application set up once for every test, and the helpers of support.h.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <gtest/gtest.h>

#include "support.h"
#include "win32/app.h"

namespace pendlik::test {

namespace {

// Sets up the application and the common controls once around the whole test run, and lets a test
// act while a modal loop blocks it. While a Script lives, a thread timer calls back from whatever
// message loop is running; a tick answers a message box, runs the next step or counts idle time.
// The callback finds its script through one shared pointer, so only one Script may live at a time.
// The free functions find windows, read their text and feed them messages.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ui::App::init(GetModuleHandleW(nullptr));
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
    }
    void TearDown() override { ui::App::shutdown(); }
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership, so
// nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

constexpr UINT kTickMs = 20;
// 5000 / 20 gives 250 idle ticks, about five seconds.
constexpr int kGiveUpTicks = 5000 / kTickMs;

// A timer callback gets no pointer of its own, so the running script is kept here.
Script* current = nullptr;

std::wstring classOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

}  // namespace

Script::Script(std::vector<std::function<void()>> steps) : steps_(steps.begin(), steps.end()) {
    current = this;
    timer_ = SetTimer(nullptr, 0, kTickMs, &Script::tick);
}

Script::~Script() {
    KillTimer(nullptr, timer_);
    current = nullptr;
}

void CALLBACK Script::tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current;
    if (!s) return;
    if (const HWND box = findMessageBox()) {
        // The answer is only posted, so a later tick can meet the same box; lastBox_ keeps its
        // text from being recorded twice.
        if (box != s->lastBox_) {
            s->lastBox_ = box;
            s->boxes_.push_back(messageBoxText(box));
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        return;
    }
    if (s->inStep_) return;  // a step's own nested loop
    if (!s->steps_.empty()) {
        std::function<void()> step = std::move(s->steps_.front());
        // Taken off before it runs, since a step may open a nested loop that calls tick again.
        s->steps_.pop_front();
        s->inStep_ = true;
        step();
        s->inStep_ = false;
        return;
    }
    if (++s->idleTicks_ < kGiveUpTicks || s->gaveUp_) return;
    s->gaveUp_ = true;
    // Closing the visible windows ends a modal loop nobody answers, so the test fails instead of
    // hanging.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM) -> BOOL {
            if (IsWindowVisible(h)) PostMessageW(h, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
}

HWND findMessageBox() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            if (IsWindowVisible(h) && classOf(h) == L"#32770") {
                *reinterpret_cast<HWND*>(p) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring messageBoxText(HWND box) {
    // The text is the static control with the id 0xFFFF.
    return textOf(GetDlgItem(box, 0xFFFF));
}

HWND childAt(HWND parent, int x, int y) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        // Two points make the rectangle parent-relative, so x and y are client coordinates.
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
        if (r.left == x && r.top == y) return c;
    }
    return nullptr;
}

HWND childWithText(HWND parent, const wchar_t* cls, const std::wstring& text) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (lstrcmpiW(classOf(c).c_str(), cls) == 0 && textOf(c) == text) return c;
    }
    return nullptr;
}

std::wstring textOf(HWND hwnd) {
    if (!hwnd) return L"<no window>";
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The extra character held the terminator; resizing to the copied length drops it.
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

void drainQueue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Dropped, or it would end a later test's loop.
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void type(HWND control, const std::wstring& text) {
    for (wchar_t c : text) SendMessageW(control, WM_CHAR, c, 1);
}

}  // namespace pendlik::test
