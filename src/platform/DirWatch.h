// Watching one folder for new, removed and renamed entries (inotify), with a
// wake event (eventfd) that lets another thread end a wait at once; and the
// checks the incoming-folder watcher makes on a file before taking it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using TDirWaitResult = std::uint8_t;
enum : TDirWaitResult {
    dwChange = 0,   // an entry of the folder was created, removed or renamed
    dwWake = 1,     // the wake event is signalled
    dwTimeout = 2,
    dwFailed = 3,   // nothing to wait on, or the wait itself failed
};

class TDirWatch {
public:
    TDirWatch();   // creates the wake event, unsignalled
    ~TDirWatch();
    TDirWatch(const TDirWatch&) = delete;
    TDirWatch& operator=(const TDirWatch&) = delete;

    // False when the wake event could not be created.
    bool Valid() const { return WakeFd >= 0; }

    // Starts watching the names in `dir` (not its subfolders); false when the
    // folder cannot be watched (missing, not a folder, no access).
    bool Watch(const std::string& dir);
    void Unwatch();
    bool Watching() const { return NotifyFd >= 0; }

    // Waits for a change, for the wake event or for timeoutMs, whichever comes
    // first. A change is reported once: the events seen so far are consumed.
    // The wake event stays signalled until ResetWake (manual reset).
    TDirWaitResult Wait(int timeoutMs);
    // After a change: true while the folder itself is still watched (it has not
    // been removed or moved away since Watch).
    bool Rearm();

    // Waits on the wake event alone: true when it is (or becomes) signalled.
    bool WaitWake(int timeoutMs);
    // Signals the wake event; may be called from any thread.
    void Wake();
    void ResetWake();

private:
    bool DrainEvents();  // false when the watched folder went away
    int WakeFd = -1;
    int NotifyFd = -1;
    int WatchFd = -1;
    bool Lost = false;
};

// What a readiness check found: a regular file (not a link, pipe or device)
// opened for reading and writing, whether another process holds a lock on it
// (flock or a POSIX record lock), and its size.
struct TFileProbe {
    bool Opened = false;
    bool Locked = false;
    std::int64_t Size = -1;
};
TFileProbe ProbeFile(const std::string& path);

// The names of the entries of `dir` that are not folders, in the order the
// file system lists them. False when the folder cannot be read, or when the
// listing breaks off part-way (then `names` is empty).
bool ListFolderFiles(const std::string& dir, std::vector<std::string>& names);

}  // namespace plat
