#include "DirWatch.h"

#include <cerrno>
#include <chrono>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

using TClock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, never negative.
int MsLeft(TClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// poll that resumes after a signal with the time still left.
int PollFor(pollfd* fds, nfds_t count, int timeoutMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int n = ::poll(fds, count, timeoutMs < 0 ? -1 : MsLeft(deadline));
        if (n >= 0 || errno != EINTR) return n;
    }
}

constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

TDirWatch::TDirWatch() { WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

TDirWatch::~TDirWatch() {
    Unwatch();
    if (WakeFd >= 0) ::close(WakeFd);
}

bool TDirWatch::Watch(const std::string& dir) {
    Unwatch();
    if (dir.empty()) return false;
    NotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (NotifyFd < 0) return false;
    WatchFd = ::inotify_add_watch(NotifyFd, dir.c_str(), kNameEvents);
    if (WatchFd < 0) {
        Unwatch();
        return false;
    }
    Lost = false;
    return true;
}

void TDirWatch::Unwatch() {
    if (NotifyFd >= 0) ::close(NotifyFd);  // closing drops the watch with it
    NotifyFd = -1;
    WatchFd = -1;
    Lost = false;
}

bool TDirWatch::DrainEvents() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(NotifyFd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // EAGAIN: nothing more queued
        }
        if (n == 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) Lost = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
    return !Lost;
}

TDirWaitResult TDirWatch::Wait(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    if (WakeFd >= 0) fds[count++] = {WakeFd, POLLIN, 0};
    const int notifyAt = NotifyFd >= 0 ? static_cast<int>(count) : -1;
    if (NotifyFd >= 0) fds[count++] = {NotifyFd, POLLIN, 0};
    if (count == 0) return dwFailed;
    int n = PollFor(fds, count, timeoutMs);
    if (n < 0) return dwFailed;
    if (n == 0) return dwTimeout;
    if (WakeFd >= 0 && (fds[0].revents & POLLIN)) return dwWake;
    if (notifyAt >= 0 && (fds[notifyAt].revents & POLLIN)) {
        DrainEvents();
        return dwChange;
    }
    return dwFailed;
}

bool TDirWatch::Rearm() {
    if (NotifyFd < 0) return false;
    return !Lost;
}

bool TDirWatch::WaitWake(int timeoutMs) {
    if (WakeFd < 0) return false;
    pollfd fd{WakeFd, POLLIN, 0};
    return PollFor(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN);
}

void TDirWatch::Wake() {
    if (WakeFd < 0) return;
    std::uint64_t one = 1;
    while (::write(WakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TDirWatch::ResetWake() {
    if (WakeFd < 0) return;
    std::uint64_t value;
    while (::read(WakeFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

TFileProbe ProbeFile(const std::string& path) {
    TFileProbe probe;
    // No link is followed and no pipe or device is waited on: only a plain
    // file that lies in the folder itself can be taken.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return probe;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return probe;
    }
    probe.Opened = true;
    probe.Size = st.st_size;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        probe.Locked = true;
    } else {
        // A record lock (fcntl or open-file-description lock) anywhere in the
        // file counts as well; the query is made as a lock of our own description.
        struct flock query {};
        query.l_type = F_WRLCK;
        query.l_whence = SEEK_SET;
        query.l_start = 0;
        query.l_len = 0;
        if (::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK) probe.Locked = true;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return probe;
}

bool ListFolderFiles(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    const int dfd = ::dirfd(d);
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) {
                // Broken off part-way: nothing of this listing is used.
                names.clear();
                ::closedir(d);
                return false;
            }
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            // A link to a folder is a folder here too; a dangling link is an entry.
            if (::fstatat(dfd, e->d_name, &st, 0) == 0) isDir = S_ISDIR(st.st_mode);
        }
        if (!isDir) names.push_back(name);
    }
    ::closedir(d);
    return true;
}

}  // namespace plat
