// The single running copy of the program: a named lock held for the whole run
// (an exclusive flock on a file named after it in the user's runtime folder),
// and the termination signals turned into something the event loop can read.
#pragma once
#include <string>

namespace plat {

// The user's runtime folder: $XDG_RUNTIME_DIR when it names a folder, else /tmp.
std::string RuntimeFolder();
// The lock file of a named lock: "<folder>/<name>.lock" in the runtime folder;
// under /tmp the user's id is added ("<name>-<uid>.lock"), so that users do not
// share one lock there. An explicit folder is taken as it is.
std::string LockFilePath(const std::string& name, const std::string& folder = {});

enum TLockResult : int {
    lrAcquired = 0,  // this object holds the lock now
    lrHeld = 1,      // another holder has it (another copy of the program)
    lrFailed = 2,    // the lock file cannot be opened or locked
};

// A named lock. Moves, never copies; released on destruction.
class TNamedLock {
public:
    TNamedLock() = default;
    ~TNamedLock();
    TNamedLock(TNamedLock&& other) noexcept;
    TNamedLock& operator=(TNamedLock&& other) noexcept;
    TNamedLock(const TNamedLock&) = delete;
    TNamedLock& operator=(const TNamedLock&) = delete;

    // Takes the lock without waiting. A lock this object already holds is
    // released first.
    TLockResult Acquire(const std::string& name, const std::string& folder = {});
    // Releases the lock; the file stays, so a later holder finds it in place.
    void Release();
    bool Held() const { return Fd >= 0; }
    const std::string& Path() const { return FPath; }

private:
    int Fd = -1;
    std::string FPath;
};

// Installs handlers for SIGTERM, SIGINT and SIGHUP that only write a byte to a
// pipe, and answers the pipe's read end (the same one on every call; -1 when
// it cannot be made). The event loop watches it and ends the run.
int TerminationSignalFd();
// Reads away what the signals wrote; true when at least one had arrived.
bool DrainTerminationSignals();

}  // namespace plat
