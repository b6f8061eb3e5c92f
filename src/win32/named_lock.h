// A lock shared by every running copy of the program: a named mutex.
#pragma once

#include <windows.h>

#include <string>

namespace pendlik {

class NamedLock {
public:
    // Waits for the mutex of that name (under "Global\" where the system
    // allows it, so that copies in every session share it, else "Local\").
    // Another copy holds it for a read and a write only: a long wait means
    // that copy hangs, and this one goes on rather than hang with it. A mutex
    // left by a killed copy is taken over.
    explicit NamedLock(const wchar_t* name) {
        mutex_ = CreateMutexW(nullptr, FALSE, (std::wstring(L"Global\\") + name).c_str());
        if (!mutex_)
            mutex_ = CreateMutexW(nullptr, FALSE, (std::wstring(L"Local\\") + name).c_str());
        if (!mutex_) return;
        const DWORD waited = WaitForSingleObject(mutex_, 10000);
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~NamedLock() {
        if (owned_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

private:
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
};

}  // namespace pendlik
