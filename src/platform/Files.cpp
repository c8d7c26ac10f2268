/*
 * Wraps POSIX file calls for the rest of the program. TFile owns a descriptor and keeps the errno
 * of a failed call, while the free functions work on paths and report success directly. Whole-file
 * writes and copies share one path: a temporary file beside the target is filled, synced and
 * closed, then renamed over it, and the folder is synced. Until that rename the old target stays
 * complete. The name helpers compare single bytes and split paths as text, without touching the
 * disk.
 */
#include "Files.h"

#include "Cp1251.h"
#include "DateTime.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

int OpenFlags(TOpenMode mode) {
    switch (mode) {
    case TOpenMode::Read: return O_RDONLY;
    case TOpenMode::ReadWrite: return O_RDWR;
    // O_EXCL makes the existence check and the creation one step, so two callers cannot both
    // create the file.
    case TOpenMode::CreateNew: return O_RDWR | O_CREAT | O_EXCL;
    case TOpenMode::CreateAlways: return O_RDWR | O_CREAT | O_TRUNC;
    case TOpenMode::OpenAlways: return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

int CloseNoEintr(int fd) {
    // On Linux the descriptor is released even when close reports EINTR.
    return ::close(fd);
}

// write may take fewer bytes than asked, so it is repeated from where it stopped. On failure errno
// is left for the caller and part of the data may already be written.
bool WriteAllFd(int fd, const char* p, std::int64_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(count));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        count -= n;
    }
    return true;
}

// A temporary file beside `target`, so that a rename onto the target stays in one file system.
// Created with 0666 so that the umask applies as for any new file.
int MakeTempBeside(const std::string& target, std::string& tempPath) {
    // The process id separates processes, the counter separates calls within one, and the random
    // part helps avoid names left behind by earlier runs.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u.%08x", static_cast<long>(::getpid()),
                      counter.fetch_add(1), static_cast<unsigned>(rd()));
        // For "/a/b.dat" the result looks like "/a/.b.dat.tmp123.0.0012ab34"; the leading dot
        // hides it from ordinary listings.
        std::string path = Join(DirName(target), "." + BaseName(target) + suffix);
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = path;
            return fd;
        }
        // Only a taken name or a signal is worth another try; a missing folder or a full disk
        // would fail the same way again.
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    return -1;
}

// Writes `data` through a temporary file that then replaces `target` with one rename.
bool ReplaceWithData(const std::string& target, const char* data, std::int64_t size, mode_t mode, bool keepMode) {
    std::string temp;
    int fd = MakeTempBeside(target, temp);
    if (fd < 0) return false;
    bool ok = WriteAllFd(fd, data, size);
    // The file was created under the umask, so the old permissions must be set explicitly. A
    // refusal does not fail the replacement.
    if (ok && keepMode) ::fchmod(fd, mode);
    // The data must reach the disk before the rename; otherwise a crash could leave the target
    // name on an incomplete file.
    if (ok && ::fdatasync(fd) != 0) ok = false;
    // close can still report a delayed write error, so it is checked before the target is
    // replaced.
    if (CloseNoEintr(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        // unlink may overwrite errno, and the caller needs the cause of the failure itself.
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    // Makes the rename durable. Its result is not passed on, since the target has already been
    // replaced.
    SyncDir(DirName(target));
    return true;
}

}  // namespace

TFile::~TFile() { Close(); }

// The source gives up its descriptor, so its destructor does not close the one now owned here.
TFile::TFile(TFile&& other) noexcept : Fd(other.Fd), Err(other.Err) { other.Fd = -1; }

TFile& TFile::operator=(TFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep nothing usable.
    if (this != &other) {
        Close();
        Fd = other.Fd;
        Err = other.Err;
        other.Fd = -1;
    }
    return *this;
}

// Closes the current file first, whatever the outcome. The order is open, refuse folders, lock,
// truncate, and only then keep the descriptor, so a failed call leaves the object closed with the
// cause in Err.
bool TFile::Open(const std::string& path, TOpenMode mode, bool exclusive) {
    Close();
    int flags = OpenFlags(mode) | O_CLOEXEC;
    // With a lock asked for, the file is emptied only once the lock is held, so a
    // refused open never cuts a file that another holder is using.
    const bool truncateAfterLock = exclusive && (flags & O_TRUNC);
    // CreateAlways with a lock thus opens without O_TRUNC, and ftruncate does the emptying further
    // down.
    if (truncateAfterLock) flags &= ~O_TRUNC;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Err = errno;
        return false;
    }
    struct stat st {};
    // Opening a folder read-only succeeds on Linux, so it is refused here with the error a write
    // open would give.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        CloseNoEintr(fd);
        Err = EISDIR;
        return false;
    }
    if (exclusive) {
        int rc;
        do {
            // The lock belongs to this open of the file: a second exclusive Open fails even within
            // the same process. It is advisory, so programs that do not ask for it are not held
            // back, and closing the descriptor releases it.
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            Err = errno;
            CloseNoEintr(fd);
            return false;
        }
        if (truncateAfterLock && ::ftruncate(fd, 0) != 0) {
            Err = errno;
            CloseNoEintr(fd);
            return false;
        }
    }
    Fd = fd;
    Err = 0;
    return true;
}

void TFile::Close() {
    if (Fd >= 0) {
        CloseNoEintr(Fd);
        Fd = -1;
    }
}

// Repeats pread until the count is met or the file ends: asking for 100 bytes at offset 950 of a
// 1000-byte file answers 50. An error gives -1 even if earlier rounds read something, so the
// buffer may then be partly filled.
std::int64_t TFile::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
    if (Fd < 0) { Err = EBADF; return -1; }
    if (offset < 0 || count < 0) { Err = EINVAL; return -1; }
    char* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(Fd, p + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Err = errno;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Repeats pwrite until all is written. After a failure the first part of the range may already
// hold new data. Writing beyond the end extends the file, and the gap reads as zeros.
bool TFile::WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) {
    if (Fd < 0) { Err = EBADF; return false; }
    if (offset < 0 || count < 0) { Err = EINVAL; return false; }
    const char* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(Fd, p + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Err = errno;
            return false;
        }
        done += n;
    }
    return true;
}

// Works like ReadAt but advances the file position, which stays advanced by what was read before
// an error.
std::int64_t TFile::Read(void* buffer, std::int64_t count) {
    if (Fd < 0) { Err = EBADF; return -1; }
    if (count < 0) { Err = EINVAL; return -1; }
    char* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(Fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Err = errno;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool TFile::Write(const void* buffer, std::int64_t count) {
    if (Fd < 0) { Err = EBADF; return false; }
    if (count < 0) { Err = EINVAL; return false; }
    // WriteAllFd leaves errno untouched after its failing write, so it can be recorded here.
    if (!WriteAllFd(Fd, static_cast<const char*>(buffer), count)) {
        Err = errno;
        return false;
    }
    return true;
}

// An offset beyond the end is accepted; the file grows only when something is written there.
bool TFile::Seek(std::int64_t offset) {
    if (Fd < 0) { Err = EBADF; return false; }
    if (::lseek(Fd, offset, SEEK_SET) < 0) {
        Err = errno;
        return false;
    }
    return true;
}

std::int64_t TFile::Position() const {
    if (Fd < 0) { Err = EBADF; return -1; }
    off_t pos = ::lseek(Fd, 0, SEEK_CUR);
    // Err is mutable so that const queries such as this one can record their failure too.
    if (pos < 0) Err = errno;
    return pos;
}

std::int64_t TFile::Size() const {
    if (Fd < 0) { Err = EBADF; return -1; }
    struct stat st {};
    if (::fstat(Fd, &st) != 0) {
        Err = errno;
        return -1;
    }
    return st.st_size;
}

// A larger size extends the file with zeros. The file position stays put, even if it now lies
// beyond the end.
bool TFile::Truncate(std::int64_t size) {
    if (Fd < 0) { Err = EBADF; return false; }
    int rc;
    do {
        rc = ::ftruncate(Fd, size);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        Err = errno;
        return false;
    }
    return true;
}

// Waits until the data, and the size needed to read it back, are on the disk. Without it, written
// bytes may sit only in the system's cache.
bool TFile::Flush() {
    if (Fd < 0) { Err = EBADF; return false; }
    if (::fdatasync(Fd) != 0) {
        Err = errno;
        return false;
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link counts as what it points to and a dangling one as missing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSize(const std::string& path) {
    struct stat st {};
    // A folder answers -1 just like a missing path, so its own size is not mistaken for a file's.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return st.st_size;
}

bool MakeDir(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    // Creating first and checking afterwards leaves no gap in which another process could make the
    // folder and turn this into a failure. An existing file of that name still fails.
    return errno == EEXIST && DirExists(path);
}

bool MakeDirs(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The final state decides, not the error code, so a folder that already existed or was made
    // meanwhile by another process counts as success.
    return DirExists(path);
}

bool RemoveFile(const std::string& path, int* err) {
    if (::unlink(path.c_str()) == 0) {
        if (err) *err = 0;
        return true;
    }
    if (err) *err = errno;
    return false;
}

bool RenameReplace(const std::string& from, const std::string& to, int* err) {
    // rename works within one file system only; across two it fails with EXDEV, and nothing is
    // copied instead.
    if (::rename(from.c_str(), to.c_str()) == 0) {
        if (err) *err = 0;
        return true;
    }
    if (err) *err = errno;
    return false;
}

bool CopyFileReplace(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    // Only a regular file has an end to copy up to; folders, pipes and devices are refused before
    // a temporary file is made.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        CloseNoEintr(in);
        return false;
    }
    std::string temp;
    int out = MakeTempBeside(to, temp);
    if (out < 0) {
        CloseNoEintr(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        // A failed write leaves the loop without returning, so both descriptors are closed and the
        // temporary file is removed below.
        if (!WriteAllFd(out, buf, n)) {
            ok = false;
            break;
        }
    }
    CloseNoEintr(in);
    // The copy takes the source's permissions, not those of the file it replaces. The mask drops
    // the file type bits.
    if (ok) ::fchmod(out, st.st_mode & 07777);
    if (ok && ::fdatasync(out) != 0) ok = false;
    if (CloseNoEintr(out) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), to.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncDir(DirName(to));
    return true;
}

bool SyncDir(const std::string& dir) {
    // An empty name means the current folder, as in ListDir.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    CloseNoEintr(fd);
    return ok;
}

bool ListDir(const std::string& dir, std::vector<TDirEntry>& out) {
    out.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        TDirEntry entry;
        entry.Name = name;
        struct stat st {};
        // Looked up relative to the open folder, so the entry is found even if the folder is
        // renamed meanwhile. Links are followed: a link to a folder is listed as a folder.
        if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
            entry.IsDir = S_ISDIR(st.st_mode);
            entry.Size = entry.IsDir ? 0 : st.st_size;
            // The whole seconds go through local time; the milliseconds are added as a fraction of
            // a day.
            entry.ModTime = DateTimeFromUnix(st.st_mtim.tv_sec) +
                            static_cast<double>(st.st_mtim.tv_nsec / 1000000) / 86400000.0;
        } else {
            // A dangling link or an entry that vanished meanwhile: listed by its type only.
            entry.IsDir = e->d_type == DT_DIR;
        }
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return true;
}

namespace {

// Equal bytes skip the case conversion; otherwise both are compared as Windows-1251 capitals, one
// byte per character.
bool SameCharNoCase(char a, char b) { return a == b || Cp1251Upper(a) == Cp1251Upper(b); }

}  // namespace

bool MatchMask(const std::string& name, const std::string& mask) {
    // "*.*" is the Windows way of saying "every name", with or without a dot.
    if (mask == "*.*") return true;
    // Iterative wildcard match with one backtrack point for the last '*'.
    std::size_t n = 0, m = 0;
    // Remembers the latest '*' and where its run ends in the name; npos means none was met yet.
    std::size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || SameCharNoCase(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes after it.
            // With mask "*b" and name "abb", the 'b' first matches at index 1, the mask runs out,
            // the star grows to "ab" and the final 'b' matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // The name is used up, so whatever is left of the mask may only be stars, which match nothing
    // at all.
    return m == mask.size();
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameCharNoCase(a[i], b[i])) return false;
    return true;
}

// Guards names that will be joined to a folder: a separator or ".." could lead out of it, and a
// zero byte would cut the name short in system calls.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Works on the text alone: "/a/b/" gives "/a", "/b" gives "/", and "b" or an empty path gives ".",
// so the result is never empty.
std::string DirName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    std::string dir = p.substr(0, slash);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Ignores trailing slashes as DirName does: "/a/b/" gives "b". The root gives "/" and an empty
// path stays empty.
std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/") return p;
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// An empty name leaves the folder with a trailing slash, which ProgramFolder relies on.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    TFile f;
    if (!f.Open(path, TOpenMode::Read)) return false;
    char buf[65536];
    for (;;) {
        std::int64_t n = f.Read(buf, sizeof buf);
        if (n < 0) {
            // A partly read file is not handed out: on failure the result is empty.
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st {};
    // Read before writing, because after the rename the old file's mode is gone.
    bool exists = ::stat(path.c_str(), &st) == 0;
    return ReplaceWithData(path, data.data(), static_cast<std::int64_t>(data.size()),
                           exists ? (st.st_mode & 07777) : 0, exists);
}

std::string ProgramFolder() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        char cwd[PATH_MAX];
        // Without a readable link the current folder stands in, and "./" if that is unknown too.
        if (::getcwd(cwd, sizeof cwd)) return Join(cwd, "");
        return "./";
    }
    buf[n] = '\0';
    std::string dir = DirName(buf);
    // The root already ends in a slash; a second one would give "//".
    return dir == "/" ? dir : dir + "/";
}

}  // namespace plat
