// The lock file beside a store and the wait for its turn.
#include "qt/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <thread>

namespace pendlik {

namespace {

bool eventsWhileWaiting = false;
bool waitsStopped = false;

// One slice of a wait: the program's events other than the player's input,
// or a plain sleep.
void waitSlice(std::chrono::milliseconds slice) {
    if (eventsWhileWaiting && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer::singleShot(slice, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        std::this_thread::sleep_for(slice);
    }
}

}  // namespace

StoreLock::~StoreLock() {
    release();
}

void StoreLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // lets go of the lock with the last descriptor of its open file
    fd_ = -1;
}

StoreLock::Outcome StoreLock::take(std::chrono::milliseconds patience) {
    if (fd_ >= 0) return Outcome::Held;
    // Never waits in open(): O_NONBLOCK for a pipe, O_NOFOLLOW so that a link
    // to a device or to a file elsewhere is not used (nor created through),
    // O_NOCTTY for a terminal. Read-only is enough for flock, and lets a lock
    // file made by another user who left it readable serve all the same.
    const int fd =
        ::open(path_.constData(),
               O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return Outcome::Unusable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Outcome::Unusable;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto slice = std::chrono::milliseconds(1);
    Outcome outcome = Outcome::Busy;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            outcome = Outcome::Held;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // No locks on this file system (ENOLCK) or any other refusal: no turn, ever.
            outcome = Outcome::Unusable;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || waitsStopped) break;
        waitSlice(std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
        slice = std::min(slice * 2, std::chrono::milliseconds(20));
    }
    if (outcome != Outcome::Held) {
        ::close(fd);
        return outcome;
    }
    fd_ = fd;
    return outcome;
}

void StoreLock::handleEventsWhileWaiting(bool on) {
    eventsWhileWaiting = on;
}

void StoreLock::stopWaiting(bool on) {
    waitsStopped = on;
}

}  // namespace pendlik
