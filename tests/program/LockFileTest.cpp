// The single-instance lock and the termination signals.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LockFile.h"
#include "TestFolder.h"

namespace {

// Exercises a named lock kept as a file in a folder, and a descriptor that reports termination
// signals. The lock tests let two holders compete for one name inside one process, then across a
// fork, and check that release, destruction or process exit frees it. Others cover paths where
// locking must fail and the choice of folder from the environment. The signal test raises real
// signals in the test process and reads them back.
constexpr const char* kName = "Point_Of_Sale_Process";

class LockFile : public ::testing::Test {
protected:
    TTestFolder dir{"lock"};
};

TEST_F(LockFile, SecondHolderIsRefusedUntilTheFirstReleases) {
    plat::TNamedLock first, second;
    ASSERT_EQ(first.Acquire(kName, dir.Path), plat::lrAcquired);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(first.Path(), dir.Path + "/Point_Of_Sale_Process.lock");
    EXPECT_EQ(second.Acquire(kName, dir.Path), plat::lrHeld);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(second.Acquire(kName, dir.Path), plat::lrAcquired);
    // The file stays for the next holder.
    EXPECT_TRUE(std::filesystem::exists(second.Path()));
}

TEST_F(LockFile, DestructionAndMoveHandTheLockOn) {
    plat::TNamedLock other;
    {
        plat::TNamedLock a;
        ASSERT_EQ(a.Acquire(kName, dir.Path), plat::lrAcquired);
        // Ownership passes to b without a gap: a reports nothing held, yet other is still refused.
        // Leaving the scope destroys b, and that frees the lock.
        plat::TNamedLock b(std::move(a));
        EXPECT_FALSE(a.Held());
        EXPECT_TRUE(b.Held());
        EXPECT_EQ(other.Acquire(kName, dir.Path), plat::lrHeld);
    }
    EXPECT_EQ(other.Acquire(kName, dir.Path), plat::lrAcquired);
}

TEST_F(LockFile, AnotherProcessHoldingTheLockRefusesThisOne) {
    // Two pipes fix the order: ready tells the parent that the child has tried the lock, and done
    // keeps the child alive until the parent has been refused.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::TNamedLock held;
        const char ok = held.Acquire(kName, dir.Path) == plat::lrAcquired ? 1 : 0;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        char c;
        // Blocks until the parent writes its byte. The _exit that follows runs no destructors, so
        // held is never released by its own code.
        n = ::read(done[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    plat::TNamedLock mine;
    EXPECT_EQ(mine.Acquire(kName, dir.Path), plat::lrHeld);
    const char c = 0;
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    // The wait must come before the next Acquire, since the child may still be holding the lock
    // until it has exited.
    int status = 0;
    ::waitpid(child, &status, 0);
    // The lock goes with the process that held it.
    EXPECT_EQ(mine.Acquire(kName, dir.Path), plat::lrAcquired);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST_F(LockFile, ALinkAtTheLockPathIsNotFollowed) {
    const std::string target = dir.Path + "/elsewhere";
    // The link dangles, so a target that exists afterwards would mean Acquire had created a file
    // through it.
    std::filesystem::create_symlink(target, dir.Path + "/Point_Of_Sale_Process.lock");
    plat::TNamedLock lock;
    EXPECT_EQ(lock.Acquire(kName, dir.Path), plat::lrFailed);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(LockFile, AFolderThatCannotHoldTheFileFails) {
    plat::TNamedLock lock;
    EXPECT_EQ(lock.Acquire(kName, dir.Path + "/missing"), plat::lrFailed);
}

TEST_F(LockFile, RuntimeFolderByEnvironment) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv and unsetenv may invalidate the pointer from getenv; afterwards saved
    // is only compared with null.
    const std::string keep = saved ? saved : "";
    const std::string uid = std::to_string(::getuid());
    struct TCase {
        const char* Env;  // nullptr: unset; "@": the test folder
        std::string Folder;
        std::string Path;
    };
    const TCase cases[] = {
        {"@", dir.Path, dir.Path + "/Point_Of_Sale_Process.lock"},
        {nullptr, "/tmp", "/tmp/Point_Of_Sale_Process-" + uid + ".lock"},
        {"", "/tmp", "/tmp/Point_Of_Sale_Process-" + uid + ".lock"},
        {"/no/such/folder", "/tmp", "/tmp/Point_Of_Sale_Process-" + uid + ".lock"},
    };
    for (const TCase& c : cases) {
        // The null case goes first because building a std::string from a null pointer is
        // undefined.
        if (!c.Env) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", std::string(c.Env) == "@" ? dir.Path.c_str() : c.Env, 1);
        EXPECT_EQ(plat::RuntimeFolder(), c.Folder) << (c.Env ? c.Env : "(unset)");
        EXPECT_EQ(plat::LockFilePath(kName), c.Path) << (c.Env ? c.Env : "(unset)");
    }
    if (saved) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(TerminationSignals, EachSignalIsReadOnceFromThePipe) {
    const int fd = plat::TerminationSignalFd();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(plat::TerminationSignalFd(), fd);
    EXPECT_FALSE(plat::DrainTerminationSignals());
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // raise returns only after the handler has run, so the next drain can expect the signal
        // without waiting.
        ASSERT_EQ(::raise(sig), 0);  // handled: the test program goes on
        EXPECT_TRUE(plat::DrainTerminationSignals()) << sig;
        EXPECT_FALSE(plat::DrainTerminationSignals()) << sig;
    }
}

}  // namespace
