#include "Notifier.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <system_error>

#include "CmdWindow.h"
#include "DirWatch.h"
#include "Files.h"
#include "FilesLib.h"
#include "PathMap.h"

namespace {

constexpr std::size_t kFolderChars = 260;   // kept of the folder setting
constexpr std::size_t kCurrentChars = 259;  // used for one pass

const char* const kReportTrigger = "0.dat";

}  // namespace

// The stop flag and everything the watcher waits on besides the folder: its
// pauses, the idle state and a report handed to the GUI thread. Shared with
// calls queued for the GUI thread, which may run after the watcher is gone.
struct TNotifyThread::TStop {
    std::mutex Mutex;
    std::condition_variable Cv;
    bool Terminated = false;
    bool FolderChanged = false;
};

TNotifyThread::TNotifyThread(std::vector<TNotifyObject*> managers, TWatchTimings timings)
    : Managers(std::move(managers)), Timings(timings), Stop(std::make_shared<TStop>()) {}

TNotifyThread::~TNotifyThread() {
    {
        std::lock_guard<std::mutex> lock(Stop->Mutex);
        Stop->Terminated = true;
    }
    Stop->Cv.notify_all();
    if (Watch) Watch->Wake();
    if (Thread.joinable()) Thread.join();
    CurState.store(wsEnded);
    Managers.clear();
}

void TNotifyThread::SetReportHook(std::function<void()> hook) { ReportHook = std::move(hook); }
void TNotifyThread::SetScanHook(std::function<void()> hook) { ScanHook = std::move(hook); }
void TNotifyThread::SetTryHook(std::function<void(const std::string&, int)> hook) { TryHook = std::move(hook); }

void TNotifyThread::SetFolder(const std::string& folder) {
    {
        std::lock_guard<std::mutex> lock(Stop->Mutex);
        Folder = folder.substr(0, std::min(folder.size(), kFolderChars));
        Stop->FolderChanged = true;
    }
    Stop->Cv.notify_all();
    if (Thread.joinable()) {
        if (Watch) Watch->Wake();
        return;
    }
    if (CurState.load() != wsSuspended) return;
    // The wake event is made before the thread runs, so that a stop or a new
    // folder can always reach it; without one the watcher ends at once.
    Watch = std::make_unique<plat::TDirWatch>();
    if (!Watch->Valid()) {
        CurState.store(wsEnded);
        return;
    }
    CurState.store(wsRunning);
    try {
        Thread = std::thread([this] { Execute(); });
    } catch (const std::system_error&) {
        CurState.store(wsEnded);
    }
}

bool TNotifyThread::Terminated() const {
    std::lock_guard<std::mutex> lock(Stop->Mutex);
    return Stop->Terminated;
}

std::string TNotifyThread::TakeFolder() {
    std::lock_guard<std::mutex> lock(Stop->Mutex);
    Stop->FolderChanged = false;
    return Folder;
}

bool TNotifyThread::Pause(int ms) {
    std::unique_lock<std::mutex> lock(Stop->Mutex);
    Stop->Cv.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return Stop->Terminated; });
    return !Stop->Terminated;
}

void TNotifyThread::Execute() {
    // What the managers must show from here is handed to the GUI thread.
    plat::MarkWorkerThread(true);
    while (!Terminated()) {
        // The wake event is cleared before the folder and the stop flag are
        // read, so a wake given after that is never lost.
        Watch->ResetWake();
        const std::string folder = TakeFolder();
        if (folder.empty()) {
            // Nothing to watch: the thread waits without taking anything in,
            // until it is stopped or given a folder.
            CurState.store(wsIdle);
            std::unique_lock<std::mutex> lock(Stop->Mutex);
            Stop->Cv.wait(lock, [this] { return Stop->Terminated || Stop->FolderChanged; });
            continue;
        }
        CurState.store(wsRunning);
        CurrentFolder = plat::MapWindowsPath(folder.substr(0, std::min(folder.size(), kCurrentChars)));

        // The watch is set up before the scan, so that nothing that arrives
        // during the scan goes unnoticed; a wake during the scan starts the next pass.
        const bool watching = Watch->Watch(CurrentFolder);
        Scan(CurrentFolder);
        if (!watching) {
            if (!Terminated()) Watch->WaitWake(Timings.RetryMs);
            continue;
        }
        while (!Terminated()) {
            const plat::TDirWaitResult r = Watch->Wait(Timings.RescanMs);
            if (r != plat::dwChange) break;
            Scan(CurrentFolder);
            if (!Watch->Rearm()) break;
        }
        Watch->Unwatch();
    }
    CurrentFolder.clear();
    CurState.store(wsEnded);
}

void TNotifyThread::Scan(const std::string& folder) {
    std::vector<std::string> names;
    if (plat::ListFolderFiles(folder, names)) {
        for (const std::string& name : names) {
            if (Terminated()) break;
            // Only plain names are taken: nothing that arrives may point outside the folders.
            if (!plat::IsPlainName(name) || name.size() > kFolderChars) continue;
            int tries = Timings.ReadyTries;
            if (plat::SameNameNoCase(name, kReportTrigger)) {
                if (!RunReport()) break;
                tries = 1;
            }
            const int ready = WaitReady(folder, name, tries);
            if (ready < 0) break;
            try {
                if (ready > 0)
                    Dispatch(folder, name);
                else
                    DeleteFileRetry(folder, name);
            } catch (...) {
                // A manager that fails on one file must not end the watcher.
            }
        }
    }
    Scans.fetch_add(1);
    if (ScanHook) ScanHook();
}

int TNotifyThread::WaitReady(const std::string& folder, const std::string& name, int tries) {
    const std::string path = plat::Join(folder, name);
    // Ready means: opened for reading and writing, locked by nobody, and a
    // size above zero that has not changed since the previous look.
    std::int64_t lastSize = plat::FileSize(path);
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (!Pause(Timings.ReadyStepMs)) return -1;
        if (TryHook) TryHook(name, attempt);
        const plat::TFileProbe probe = plat::ProbeFile(path);
        if (probe.Opened && !probe.Locked && probe.Size > 0 && probe.Size == lastSize) return 1;
        lastSize = probe.Opened ? probe.Size : -1;
    }
    return 0;
}

void TNotifyThread::Dispatch(const std::string& folder, const std::string& name) {
    for (TNotifyObject* manager : Managers) {
        const std::string target = manager->AcceptFile(name);
        if (target.empty()) continue;
        // A failed move leaves the file where it is, to be offered again at the next scan.
        if (MoveFileBetween(name, folder, target)) manager->FileArrived(name);
        return;
    }
    DeleteFileRetry(folder, name);
}

bool TNotifyThread::RunReport() {
    if (!ReportHook) return true;
    // The report reads the shift that the GUI thread writes, so it is written
    // there; the watcher waits for it unless it is told to stop first.
    enum : int { csQueued, csRunning, csDone, csDropped };
    auto state = std::make_shared<int>(csQueued);
    std::shared_ptr<TStop> stop = Stop;
    std::function<void()> hook = ReportHook;
    plat::GuiMarshaller().Post([stop, state, hook] {
        {
            std::lock_guard<std::mutex> lock(stop->Mutex);
            if (*state == csDropped) return;
            *state = csRunning;
        }
        try {
            hook();
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(stop->Mutex);
            *state = csDone;
        }
        stop->Cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(Stop->Mutex);
    Stop->Cv.wait(lock, [&] { return *state == csDone || (Stop->Terminated && *state == csQueued); });
    if (*state == csDone) return true;
    *state = csDropped;
    return false;
}
