// A store's turn among the running copies of the program: an advisory lock
// (flock) on a lock file beside the store. The file is made once and never
// removed: the kernel lets go of the lock when its holder ends in any way, so
// that no lock can outlive its copy and none is ever taken over by force. A
// copy that cannot have the turn in time does not write.
#pragma once

#include <QByteArray>
#include <chrono>
#include <utility>

namespace pendlik {

class StoreLock {
public:
    enum class Outcome {
        Held,      // this copy has the turn
        Busy,      // another copy kept it for the whole wait
        Unusable,  // no turn can be had here (not a regular file, no rights, no folder)
    };

    // For the lock file at path; nothing is opened yet.
    explicit StoreLock(QByteArray path) : path_(std::move(path)) {}
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Takes the turn, waiting at most patience for another copy to let go.
    // The lock file is opened without ever waiting (a pipe or a device there
    // is refused at once). While it waits, the program's events go on being
    // handled, except the player's input (see handleEventsWhileWaiting).
    Outcome take(std::chrono::milliseconds patience);
    bool held() const { return fd_ >= 0; }
    // Lets go of the turn; the lock file stays.
    void release();

    // Whether waits handle the program's events (paints, timers) in their
    // slices, or only sleep; off until the program turns it on.
    static void handleEventsWhileWaiting(bool on);
    // While on (the program ends on a signal), no wait lasts: one under way
    // ends now as if its time was up, and a later take has the turn only when
    // it is free at once.
    static void stopWaiting(bool on);

private:
    QByteArray path_;  // as the system names it
    int fd_ = -1;
};

}  // namespace pendlik
