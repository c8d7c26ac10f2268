// The base of every file-fed manager and the incoming-folder watcher.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "FilesLib.h"
#include <thread>
#include <vector>

// A manager that the watcher offers arriving files to. AcceptFile and
// FileArrived run on the watcher thread; Lock guards the subclass's current
// and pending file names.
class TNotifyObject {
public:
    explicit TNotifyObject(std::string folder) : Folder(std::move(folder)) {}
    virtual ~TNotifyObject() = default;
    TNotifyObject(const TNotifyObject&) = delete;
    TNotifyObject& operator=(const TNotifyObject&) = delete;

    // The folder to move `name` into when the file is this manager's, else empty.
    // Decides by the bare name alone (the goods catalogue also by its stamps).
    virtual std::string AcceptFile(const std::string& name) = 0;
    // The file now lies in the accepted folder under the same name.
    virtual void FileArrived(const std::string& name) = 0;

    const std::string& GetFolder() const { return Folder; }

protected:
    // `name` becomes the pending file; an earlier pending file of another name
    // is deleted from Folder, outside the lock.
    void RecordPending(std::string& pending, const std::string& name) {
        std::string stale;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock);
            if (!pending.empty() && pending != name) stale = pending;
            pending = name;
        }
        if (!stale.empty()) DeleteFileRetry(Folder, stale);
    }
    // A copy of a name that Lock guards.
    std::string LockedName(const std::string& name) const {
        std::lock_guard<std::recursive_mutex> guard(Lock);
        return name;
    }

    std::string Folder;
    mutable std::recursive_mutex Lock;
};

namespace plat {
class TDirWatch;
}

// How long the watcher waits; tests make them short.
struct TWatchTimings {
    int ReadyStepMs = 1000;  // pause before each readiness try of a file
    int ReadyTries = 20;     // tries of a file before it is given up and deleted
    int RescanMs = 20000;    // longest wait between two scans of a watched folder
    int RetryMs = 5000;      // wait before the next try when the folder cannot be watched
};

using TWatchState = std::uint8_t;
enum : TWatchState {
    wsSuspended = 0,  // created, no folder given yet
    wsRunning = 1,
    wsIdle = 2,       // the folder is empty: nothing is taken in
    wsEnded = 3,
};

// The incoming-folder watcher: a thread that waits for name changes in the
// folder (and rescans at least every RescanMs), waits until each file is
// complete, and moves it into the folder of the first manager that claims it;
// files nobody claims, and files that never become complete, are deleted.
// "0.dat" (any letter case) first has the interim report written.
class TNotifyThread {
public:
    // The managers in the order they are offered files; not owned.
    explicit TNotifyThread(std::vector<TNotifyObject*> managers, TWatchTimings timings = {});
    // Stops the thread at once (a file in the middle of its tries stays where it is)
    // and waits for it; then forgets the managers.
    ~TNotifyThread();
    TNotifyThread(const TNotifyThread&) = delete;
    TNotifyThread& operator=(const TNotifyThread&) = delete;

    // The folder to watch (a Windows or POSIX path, at most 260 characters kept;
    // empty: nothing to watch). The first call starts the thread; a later call
    // makes it take up the new folder at its next pass.
    void SetFolder(const std::string& folder);

    // Writes the interim shift report for "0.dat". Set before SetFolder. It is
    // run on the GUI thread (through the command window's marshaller) and the
    // watcher waits for it before it goes on with the file.
    void SetReportHook(std::function<void()> hook);

    TWatchState State() const { return CurState.load(); }
    // Scans finished so far, and a call after each one (watcher thread; tests).
    std::uint64_t ScanCount() const { return Scans.load(); }
    void SetScanHook(std::function<void()> hook);
    // A call before each readiness try of a file (watcher thread; tests).
    void SetTryHook(std::function<void(const std::string& name, int attempt)> hook);

private:
    struct TStop;
    void Execute();
    void Scan(const std::string& folder);
    // 1: ready, 0: not ready within `tries`, -1: stopped meanwhile.
    int WaitReady(const std::string& folder, const std::string& name, int tries);
    void Dispatch(const std::string& folder, const std::string& name);
    bool RunReport();
    bool Pause(int ms);  // false when the thread is told to stop
    bool Terminated() const;
    std::string TakeFolder();

    std::vector<TNotifyObject*> Managers;
    TWatchTimings Timings;
    std::shared_ptr<TStop> Stop;
    std::unique_ptr<plat::TDirWatch> Watch;
    std::function<void()> ReportHook;
    std::function<void()> ScanHook;
    std::function<void(const std::string&, int)> TryHook;
    std::string Folder;         // guarded by Stop's mutex
    std::string CurrentFolder;  // watcher thread only
    std::atomic<TWatchState> CurState{wsSuspended};
    std::atomic<std::uint64_t> Scans{0};
    std::thread Thread;
};
