// Folder notifications, the wake event and the readiness probe on a real folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DirWatch.h"
#include "TempDir.h"

namespace {

using namespace plat;

// Generous: a change that is due arrives long before; only a fault waits this long.
constexpr int kDue = 5000;

// Wait(0) polls and proves that nothing is pending, while Wait(kDue) blocks until a change that
// must come.
TEST(DirWatch, ReportsNameChangesOnly) {
    TTempDir dir;
    TDirWatch watch;
    ASSERT_TRUE(watch.Valid());
    ASSERT_TRUE(watch.Watch(dir.path()));
    EXPECT_EQ(watch.Wait(0), dwTimeout);

    dir.Write("a.txt", "x");
    EXPECT_EQ(watch.Wait(kDue), dwChange);
    EXPECT_EQ(watch.Wait(0), dwTimeout);  // consumed

    std::filesystem::rename(dir / "a.txt", dir / "b.txt");
    EXPECT_EQ(watch.Wait(kDue), dwChange);
    std::filesystem::remove(dir / "b.txt");
    EXPECT_EQ(watch.Wait(kDue), dwChange);
    EXPECT_TRUE(watch.Rearm());

    // Changes inside a subfolder are not watched.
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(watch.Wait(kDue), dwChange);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the wait starts.
    std::ofstream(dir / "sub/inner.txt") << "x";
    // Proving that nothing comes costs the whole wait, hence 50 ms here and not kDue.
    EXPECT_EQ(watch.Wait(50), dwTimeout);
}

// A wake stays set through any number of waits until ResetWake, so one sent before the other side
// starts to wait is not lost.
TEST(DirWatch, WakeEventIsManualReset) {
    TTempDir dir;
    TDirWatch watch;
    ASSERT_TRUE(watch.Watch(dir.path()));
    watch.Wake();
    EXPECT_EQ(watch.Wait(kDue), dwWake);
    EXPECT_EQ(watch.Wait(0), dwWake);  // stays signalled
    EXPECT_TRUE(watch.WaitWake(0));
    watch.ResetWake();
    EXPECT_EQ(watch.Wait(0), dwTimeout);
    EXPECT_FALSE(watch.WaitWake(0));
}

// The wake event does not depend on a folder, so a wait without a watch still works as a sleep
// that can be cut short.
TEST(DirWatch, WakeWithoutAWatch) {
    TDirWatch watch;
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(watch.Wait(0), dwTimeout);
    watch.Wake();
    EXPECT_EQ(watch.Wait(kDue), dwWake);
}

TEST(DirWatch, MissingFolderOrFileCannotBeWatched) {
    TTempDir dir;
    dir.Write("file", "x");
    TDirWatch watch;
    EXPECT_FALSE(watch.Watch(dir / "missing"));
    EXPECT_FALSE(watch.Watch(dir / "file"));
    EXPECT_FALSE(watch.Watch(""));
    EXPECT_FALSE(watch.Watching());
}

// Removal of the watched folder arrives as an ordinary change. It is Rearm that tells the two
// apart, so its result has to be checked after a change.
TEST(DirWatch, RemovedFolderEndsTheWatch) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "in");
    TDirWatch watch;
    ASSERT_TRUE(watch.Watch(dir / "in"));
    std::filesystem::remove(dir / "in");
    EXPECT_EQ(watch.Wait(kDue), dwChange);
    EXPECT_FALSE(watch.Rearm());
}

TEST(DirWatch, ListsFilesButNotFolders) {
    TTempDir dir;
    dir.Write("a.txt", "x");
    dir.Write("0.DAT", "");
    std::filesystem::create_directory(dir / "sub");
    // Links are judged by what they point to: this one leads to a folder and is left out, while
    // the dangling one leads to no folder and is listed.
    std::filesystem::create_directory_symlink(dir / "sub", dir / "linkdir");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    std::vector<std::string> names;
    ASSERT_TRUE(ListFolderFiles(dir.path(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0.DAT", "a.txt", "dangling"}));
    // The vector still holds three names from the call before, so this also shows that a failed
    // listing clears it.
    EXPECT_FALSE(ListFolderFiles(dir / "missing", names));
    EXPECT_TRUE(names.empty());
}

// A size of -1 means that nothing was opened, which keeps it apart from the 0 of an empty file.
TEST(FileProbe, KindsOfEntries) {
    TTempDir dir;
    dir.Write("full", "12345");
    dir.Write("empty", "");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "full", dir / "link");
    // Opening a pipe for reading normally blocks until a writer appears, so a probe that opened it
    // plainly would hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct TCase {
        const char* Name;
        bool Opened;
        std::int64_t Size;
    };
    const TCase cases[] = {{"full", true, 5},  {"empty", true, 0}, {"sub", false, -1},
                           {"link", false, -1}, {"fifo", false, -1}, {"missing", false, -1}};
    for (const TCase& c : cases) {
        const TFileProbe p = ProbeFile(dir / c.Name);
        EXPECT_EQ(p.Opened, c.Opened) << c.Name;
        EXPECT_EQ(p.Size, c.Size) << c.Name;
        EXPECT_FALSE(p.Locked) << c.Name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "full"));  // a link is never followed nor removed
}

TEST(FileProbe, LocksOfAWriterAreSeen) {
    TTempDir dir;
    dir.Write("f", "data");
    const std::string path = dir / "f";
    enum { lkFlock, lkRecordLock, lkReadLock };
    for (int kind : {lkFlock, lkRecordLock, lkReadLock}) {
        int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        if (kind == lkFlock) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        } else {
            struct flock lk {};
            // A shared lock has to count as well, so the probe cannot be content with testing
            // whether reading is allowed.
            lk.l_type = kind == lkReadLock ? F_RDLCK : F_WRLCK;
            lk.l_whence = SEEK_SET;
            // Locks the third of the four bytes in "data", so a probe that tests just the start of
            // the file would miss it.
            lk.l_start = 2;
            lk.l_len = 1;  // a lock on one byte is enough
            // This kind of lock belongs to the open file and not to the process. Ordinary record
            // locks never conflict within one process, so the probe could not see them from this
            // test.
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lk), 0);
        }
        TFileProbe p = ProbeFile(path);
        EXPECT_TRUE(p.Opened) << kind;
        EXPECT_TRUE(p.Locked) << kind;
        ::close(fd);
        p = ProbeFile(path);
        EXPECT_FALSE(p.Locked) << kind;
        EXPECT_EQ(p.Size, 4) << kind;
    }
}

}  // namespace
