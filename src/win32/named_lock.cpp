// The turn's wait: bounded, painting and answering meanwhile, taking no input.
#include "win32/named_lock.h"

#include <string>
#include <vector>

#include "win32/app.h"

namespace pendlik {

namespace {

DWORD patienceMs = 5000;
thread_local int waits = 0;

HANDLE openMutex(const wchar_t* name) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (std::wstring(L"Global\\") + name).c_str());
    if (!mutex) mutex = CreateMutexW(nullptr, FALSE, (std::wstring(L"Local\\") + name).c_str());
    return mutex;
}

// Handles what may run while the turn is awaited: messages sent by other
// threads and programs (delivered by any look at the queue), paints and
// timers. Input and posted commands stay in the queue until the wait ends.
void serveWhileWaiting() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&msg);
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

NamedLock::NamedLock(const wchar_t* name) {
    mutex_ = openMutex(name);
    if (!mutex_) return;
    const DWORD free = WaitForSingleObject(mutex_, 0);
    if (free == WAIT_OBJECT_0 || free == WAIT_ABANDONED) {
        owned_ = true;
        abandoned_ = free == WAIT_ABANDONED;
        return;
    }
    ++waits;
    // What the player pressed or clicked while nothing answered is dropped,
    // not played on what opens next (the refused write's box, a dialog); what
    // was waiting before the wait is kept for after it.
    const std::vector<MSG> before = ui::App::takeInput();
    const DWORD start = GetTickCount();
    for (;;) {
        // What came before the wait is served first: the wait wakes only for
        // what comes after.
        serveWhileWaiting();
        const DWORD spent = GetTickCount() - start;
        const DWORD left = spent < patienceMs ? patienceMs - spent : 0;
        const DWORD got = MsgWaitForMultipleObjects(1, &mutex_, FALSE, left,
                                                    QS_PAINT | QS_TIMER | QS_SENDMESSAGE);
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED_0) {
            owned_ = true;
            abandoned_ = got == WAIT_ABANDONED_0;
            break;
        }
        if (got != WAIT_OBJECT_0 + 1 || left == 0) break;  // out of time, or a failure
    }
    --waits;
    ui::App::dropInput();
    ui::App::putBackInput(before);
}

NamedLock::~NamedLock() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
}

DWORD NamedLock::patience() {
    return patienceMs;
}

DWORD NamedLock::setPatience(DWORD ms) {
    const DWORD before = patienceMs;
    patienceMs = ms;
    return before;
}

bool NamedLock::waiting() {
    return waits > 0;
}

}  // namespace pendlik
