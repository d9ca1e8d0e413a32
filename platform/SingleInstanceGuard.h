#pragma once

#include <QString>

// Lets one process per user session hold a name. The name is an advisory lock (flock) on a
// file in $XDG_RUNTIME_DIR, or in the temporary folder when that is not set. Only a regular
// file of the user's own that no one else can write to, not reached through a link, serves;
// when something else stands in its place, the lock file goes into the user's private folder
// "corvanelle-<uid>" (mode 0700) in the temporary folder. The lock lives
// as long as the guard; the kernel drops it when the process ends, however it ends, so a
// killed holder never blocks the next start. The descriptor is closed on exec: a program
// started by the holder does not keep the name after the holder has ended.
class SingleInstanceGuard {
public:
    enum class Result {
        Acquired,     // this process holds the name now
        AlreadyHeld,  // another process of the session holds it
        NotGuarded,   // the lock file could not be opened or locked: nothing is guarded
    };

    // Tries to take the name at once, without waiting.
    explicit SingleInstanceGuard(const QString& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    Result State() const { return state; }
    bool AlreadyRunning() const { return state == Result::AlreadyHeld; }

    // The lock file that stands for the name.
    static QString LockFilePath(const QString& name);
    // Where the lock file goes when the one above cannot be trusted.
    static QString PrivateLockFilePath(const QString& name);

private:
    int descriptor = -1;
    Result state = Result::NotGuarded;
};
