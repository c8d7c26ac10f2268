/*
 * Keeps a named lock as an flock on an open descriptor, and turns termination signals into bytes
 * in a pipe. LockFilePath picks the file, Acquire opens and locks it, and the descriptor in Fd
 * stands for the ownership: moves hand it over and Release gives it up. Apart from that,
 * TerminationSignalFd sets up the pipe and the handlers once, the handler writes to the pipe, and
 * DrainTerminationSignals empties it.
 */
#include "LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace plat {

namespace {
bool IsFolder(const char* path) {
    struct stat st{};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    return IsFolder(xdg) ? std::string(xdg) : std::string("/tmp");
}

std::string LockFilePath(const std::string& name, const std::string& folder) {
    if (!folder.empty()) {
        std::string f = folder;
        if (f.back() != '/') f += '/';
        return f + name + ".lock";
    }
    const std::string runtime = RuntimeFolder();
    if (runtime == "/tmp") return runtime + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
    return runtime + "/" + name + ".lock";
}

TNamedLock::~TNamedLock() { Release(); }

TNamedLock::TNamedLock(TNamedLock&& other) noexcept : Fd(other.Fd), FPath(std::move(other.FPath)) {
    // The source must forget the descriptor, or its destructor would unlock and close the lock
    // that now belongs to this object.
    other.Fd = -1;
}

TNamedLock& TNamedLock::operator=(TNamedLock&& other) noexcept {
    if (this != &other) {
        Release();
        Fd = other.Fd;
        FPath = std::move(other.FPath);
        other.Fd = -1;
    }
    return *this;
}

TLockResult TNamedLock::Acquire(const std::string& name, const std::string& folder) {
    Release();
    FPath = LockFilePath(name, folder);
    // No symbolic link is followed, so a link planted in a shared folder
    // cannot redirect the file; the file is the user's own.
    const int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return lrFailed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close may overwrite errno, so the reason is kept first. EWOULDBLOCK is how a
        // non-blocking flock reports another holder.
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? lrHeld : lrFailed;
    }
    Fd = fd;
    return lrAcquired;
}

void TNamedLock::Release() {
    if (Fd < 0) return;
    ::flock(Fd, LOCK_UN);
    ::close(Fd);
    Fd = -1;
}

// ---- termination signals ------------------------------------------------------------

namespace {
int gSignalPipe[2] = {-1, -1};
std::once_flag gSignalOnce;

extern "C" void OnTerminationSignal(int) {
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back at the end.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already says that a signal arrived.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

void InstallSignalPipe() {
    int fds[2];
    // Both ends are non-blocking: the handler cannot hang on a full pipe, and the draining loop
    // ends with EAGAIN on an empty one. On failure both ends stay -1 and no handler is installed,
    // so the signals keep their former action.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The ends are stored before sigaction runs, because a signal may arrive as soon as the first
    // handler is in place.
    gSignalPipe[0] = fds[0];
    gSignalPipe[1] = fds[1];
    struct sigaction sa{};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}
}  // namespace

int TerminationSignalFd() {
    std::call_once(gSignalOnce, InstallSignalPipe);
    return gSignalPipe[0];
}

bool DrainTerminationSignals() {
    if (gSignalPipe[0] < 0) return false;
    bool any = false;
    char buf[64];
    for (;;) {
        const ssize_t n = ::read(gSignalPipe[0], buf, sizeof buf);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return any;
}

}  // namespace plat
