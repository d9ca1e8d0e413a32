#pragma once

#include <QString>

// Lets one process per user and data folder hold a name, whatever the environment of the
// start. The name is an advisory lock (flock) on the file "<name>.lock" in the data folder;
// the folder is made when missing, with the user's umask, as the program's start-up makes
// it. Only a regular file of the user's own that no one else can write to, not reached
// through a link, serves: with anything else in its place no lock can be trusted, and the
// guard says so instead of guarding nothing quietly; so it does when the file cannot be
// made or locked, with the system's cause. The lock lives as long as the guard;
// the kernel drops it when the process ends, however it ends, so a killed holder never
// blocks the next start. The descriptor is closed on exec: a program started by the holder
// does not keep the name after the holder has ended.
class SingleInstanceGuard {
public:
    enum class Result {
        Acquired,     // this process holds the name now
        AlreadyHeld,  // another process holds it for the same folder
        NotGuarded,   // something that cannot be trusted stands in place of the lock file
        Failed,       // the lock file could not be made, opened or locked (see Error)
    };

    // Tries to take the name in the folder at once, without waiting.
    SingleInstanceGuard(const QString& folder, const QString& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    Result State() const { return state; }
    bool AlreadyRunning() const { return state == Result::AlreadyHeld; }
    // The system's error number when Failed.
    int Error() const { return error; }

    // The lock file that stands for the name in the folder.
    static QString LockFilePath(const QString& folder, const QString& name);

private:
    int descriptor = -1;
    Result state = Result::NotGuarded;
    int error = 0;
};
