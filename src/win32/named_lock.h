// A turn shared by every running copy of the program: a named mutex.
#pragma once

#include <windows.h>

namespace pendlik {

// Why a turn can neither hang the program nor be bypassed: the mutex is a
// kernel object of the system's, not a file, so nothing put in its place can
// block the wait; the wait is bounded (patience()), and while it lasts the
// thread paints its windows, runs their timers and answers messages other
// programs send it (so the system does not count it as hung), but takes no
// input; a turn not granted in time is reported through owned(), and every
// caller then refuses its write instead of going on without the turn. A copy
// killed while it held the turn leaves the mutex abandoned, and the next wait
// takes it (abandoned() tells so, and the caller repairs what the copy left).
class NamedLock {
public:
    // Waits for the turn of that name, under "Global\" where the system
    // allows it, so that copies in every session share it, else "Local\".
    explicit NamedLock(const wchar_t* name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Whether the turn is this copy's: false when another copy kept it past
    // the patience, or when no mutex of the name can be had (an object of
    // another kind holds the name), which is known at once.
    bool owned() const { return owned_; }
    // Whether a copy that held the turn ended without giving it back.
    bool abandoned() const { return abandoned_; }

    // How long a turn is waited for, in milliseconds. Another copy holds it
    // for a read and a write of a small store, a few milliseconds.
    static DWORD patience();
    // Sets it (tests); returns the one before.
    static DWORD setPatience(DWORD ms);
    // Whether this thread is waiting for a turn now: what runs meanwhile (a
    // close sent from outside) must wait until the waiting caller is done.
    static bool waiting();

private:
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
    bool abandoned_ = false;
};

}  // namespace pendlik
