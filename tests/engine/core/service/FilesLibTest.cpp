/*
 * Tests the file helpers that join paths and rename, delete, move and list files, and the one that
 * makes a folder. Most tests work on real files in a temporary folder and then look at both the
 * result and what is left on disk, since a failed or refused call must not lose a file. Deletion
 * with retries is also run against a fake that refuses with a chosen errno and records the waits
 * instead of sleeping. Windows paths are mapped through an environment variable named after the
 * drive letter, which the tests concerned set before the call and remove at the end.
 */
#include "FilesLib.h"
#include "ServiceLib.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>

namespace {

class FilesLibTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for every test, so each one has its own folder
    // object. Several tests compare the full listing and rely on finding nothing but their own
    // files.
    TTempDir Dir;
};

// ---- JoinPath ---------------------------------------------------------------------

TEST(JoinPathTest, OneSeparatorBetweenFolderAndName) {
    ::setenv("TORVANE_DRIVE_C", "/srv/c", 1);
    // The cases cover a folder with and without its closing separator, in both styles. Backslashes
    // are turned round even in a relative path without a drive, and an empty folder gives the bare
    // name: "/POS.dat" would point at the root instead.
    struct {
        const char* Folder;
        const char* Name;
        const char* Path;
    } cases[] = {{"/pos/data", "users.dat", "/pos/data/users.dat"},
                 {"/pos/data/", "users.dat", "/pos/data/users.dat"},
                 {"C:\\SPISOK\\SPISOKNEW", "0.dat", "/srv/c/SPISOK/SPISOKNEW/0.dat"},
                 {"C:\\SPISOK\\SPISOKNEW\\", "0.dat", "/srv/c/SPISOK/SPISOKNEW/0.dat"},
                 {"SESSIONS\\", "s0010012.cur", "SESSIONS/s0010012.cur"},
                 {"SESSIONS", "s0010012.cur", "SESSIONS/s0010012.cur"},
                 {"", "POS.dat", "POS.dat"}};
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.Folder, c.Name), c.Path) << c.Folder;
    ::unsetenv("TORVANE_DRIVE_C");
}

// ---- RenameToExt ------------------------------------------------------------------

TEST_F(FilesLibTest, RenameToExtGivesTheNewExtension) {
    Dir.Write("users.txt", "new users");
    // The name is passed by reference and holds the new name after the call, so the caller can go
    // on using it.
    std::string name = "users.txt";
    EXPECT_TRUE(RenameToExt(Dir.path(), name, ".dat"));
    EXPECT_EQ(name, "users.dat");
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"users.dat"}));
    EXPECT_EQ(Dir.Read("users.dat"), "new users");
}

TEST_F(FilesLibTest, RenameToExtReplacesAnOlderFileOfTheNewName) {
    Dir.Write("X12345678_123456.txt", "new catalogue");
    Dir.Write("X12345678_123456.dat", "old catalogue");
    std::string name = "X12345678_123456.txt";
    // The folder may end with a separator here, while the other tests pass it without one.
    EXPECT_TRUE(RenameToExt(Dir.path() + "/", name, ".dat"));
    EXPECT_EQ(name, "X12345678_123456.dat");
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"X12345678_123456.dat"}));
    EXPECT_EQ(Dir.Read("X12345678_123456.dat"), "new catalogue");
}

// The extension is already right, so the answer is true without a look at the disk. True is
// therefore no proof that the file exists.
TEST_F(FilesLibTest, RenameToExtOnANameWithTheExtensionDoesNothing) {
    Dir.Write("screen.dat", "layout");
    std::string name = "screen.dat";
    EXPECT_TRUE(RenameToExt(Dir.path(), name, ".dat"));
    EXPECT_EQ(name, "screen.dat");
    EXPECT_EQ(Dir.Read("screen.dat"), "layout");
    // Even when the file is not there: nothing is tried.
    std::string missing = "gone.dat";
    EXPECT_TRUE(RenameToExt(Dir.path(), missing, ".dat"));
}

// ".DAT" does not count as ".dat", so the file really is renamed and the listing shows only the
// lower-case name.
TEST_F(FilesLibTest, RenameToExtCountsLetterCase) {
    Dir.Write("users.DAT", "x");
    std::string name = "users.DAT";
    EXPECT_TRUE(RenameToExt(Dir.path(), name, ".dat"));
    EXPECT_EQ(name, "users.dat");
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"users.dat"}));
}

TEST_F(FilesLibTest, AFailedRenameStillChangesTheNameAndKeepsTheOldFile) {
    // The source has gone: the caller's name shows the new extension anyway,
    // and the file that would have been replaced is still there.
    Dir.Write("employees.dat", "current employees");
    // Only the return value tells the caller that the rename failed; the changed name by itself
    // looks just like a success.
    std::string name = "employees.txt";
    EXPECT_FALSE(RenameToExt(Dir.path(), name, ".dat"));
    EXPECT_EQ(name, "employees.dat");
    EXPECT_EQ(Dir.Read("employees.dat"), "current employees");
}

TEST_F(FilesLibTest, RenameToExtRefusesUnsafeNames) {
    // The call works in a subfolder, so "../victim.txt" leads to a file that really exists. The
    // checks at the end would notice if it had been renamed.
    ASSERT_TRUE(plat::MakeDir(Dir / "in"));
    Dir.Write("victim.txt", "keep");
    // Three kinds of refusal: a separator of either style in the name, a name with nothing before
    // its extension, and an extension that is not a dot with three characters after it, such as
    // ".da", ".datx" or "/.dat".
    struct {
        std::string Name;
        std::string Ext;
    } cases[] = {{"../victim.txt", ".dat"}, {"..\\victim.txt", ".dat"}, {"sub/x.txt", ".dat"},
                 {".txt", ".dat"},          {"", ".dat"},               {"a.txt", ".da"},
                 {"a.txt", "/.dat"},        {"a.txt", ".datx"}};
    for (const auto& c : cases) {
        std::string name = c.Name;
        EXPECT_FALSE(RenameToExt(Dir / "in", name, c.Ext)) << c.Name << " " << c.Ext;
        // This differs from a rename that was tried and failed, which does change the name.
        EXPECT_EQ(name, c.Name) << "a refused name is left as it was";
    }
    EXPECT_EQ(Dir.Read("victim.txt"), "keep");
    EXPECT_FALSE(Dir.Exists("victim.dat"));
}

// ---- DeleteFileRetry --------------------------------------------------------------

// A deletion that is refused a given number of times with a given errno.
struct TFakeRemove {
    TFakeRemove(int refusals, int err) : Refusals(refusals), Errno(err) {}
    // A negative number means that every call is refused.
    int Refusals;
    int Errno;
    int Calls = 0;
    // The requested waits in milliseconds, in order; nothing really sleeps.
    std::vector<int> Sleeps;
    std::string LastPath;

    // The returned function keeps a pointer to this object, so the fake must outlive it. In return
    // the test can read the counters directly after the call.
    TRemoveFileFn Remove() {
        return [this](const std::string& path, int* err) {
            ++Calls;
            LastPath = path;
            // Calls has already been raised, so with Refusals = 2 the calls 1 and 2 fail and call
            // 3 succeeds.
            if (Refusals < 0 || Calls <= Refusals) {
                *err = Errno;
                return false;
            }
            *err = 0;
            return true;
        };
    }
    TSleepMsFn Sleep() {
        return [this](int ms) { Sleeps.push_back(ms); };
    }
};

TEST(DeleteFileRetryTest, RetriesEvery100msOnlyWhileAccessIsDenied) {
    // EACCES, EBUSY and EPERM are taken as a lock that may go away and are tried again. With
    // ENOENT, EISDIR and EROFS waiting would not help, so the first refusal is final. A lock that
    // stays ends after kDeleteRetryTries calls.
    struct {
        const char* Title;
        int Refusals;  // -1: for ever
        int Errno;
        bool Result;
        int Calls;
    } cases[] = {
        {"deleted at once", 0, 0, true, 1},
        {"locked twice", 2, EACCES, true, 3},
        {"busy once", 1, EBUSY, true, 2},
        {"not permitted three times", 3, EPERM, true, 4},
        {"locked for ever", -1, EACCES, false, kDeleteRetryTries},
        {"missing", -1, ENOENT, false, 1},
        {"a folder", -1, EISDIR, false, 1},
        {"read-only file system", -1, EROFS, false, 1},
    };
    for (const auto& c : cases) {
        TFakeRemove fake(c.Refusals, c.Errno);
        EXPECT_EQ(DeleteFileRetryWith("/in", "a.txt", fake.Remove(), fake.Sleep()), c.Result) << c.Title;
        EXPECT_EQ(fake.Calls, c.Calls) << c.Title;
        // There is a wait between two tries but none after the last, so "locked twice" makes three
        // calls and two waits of 100 ms, and a call that succeeds at once has none.
        EXPECT_EQ(fake.Sleeps, std::vector<int>(c.Calls - 1, 100)) << c.Title;
        EXPECT_EQ(fake.LastPath, "/in/a.txt");
    }
}

TEST(DeleteFileRetryTest, RefusesNamesThatAreNotPlain) {
    // "." and ".." contain no separator and need a check of their own.
    for (const char* name : {"../a.txt", "..\\a.txt", "a/b", "..", ".", ""}) {
        TFakeRemove fake(0, 0);
        EXPECT_FALSE(DeleteFileRetryWith("/in", name, fake.Remove(), fake.Sleep())) << name;
        // The name is checked before the first try, so the remove function is not called at all.
        EXPECT_EQ(fake.Calls, 0) << name;
    }
}

TEST_F(FilesLibTest, DeleteFileRetryOnRealFiles) {
    Dir.Write("a.txt", "x");
    EXPECT_TRUE(DeleteFileRetry(Dir.path(), "a.txt"));
    EXPECT_FALSE(Dir.Exists("a.txt"));
    // A missing file answers false at once, without waiting.
    EXPECT_FALSE(DeleteFileRetry(Dir.path(), "a.txt"));
    ASSERT_TRUE(plat::MakeDir(Dir / "sub"));
    // Even an empty folder is left alone, so this function cannot be used to clear away folders.
    EXPECT_FALSE(DeleteFileRetry(Dir.path(), "sub"));
    EXPECT_TRUE(Dir.Exists("sub"));
}

// ---- MoveFileBetween --------------------------------------------------------------

TEST_F(FilesLibTest, MoveFileBetweenReplacesAFileOfTheSameName) {
    ASSERT_TRUE(plat::MakeDir(Dir / "in"));
    ASSERT_TRUE(plat::MakeDir(Dir / "prog"));
    Dir.Write("in/users.txt", "arrived");
    Dir.Write("prog/users.txt", "older");
    // The target folder is given with a closing separator and the source without; both forms must
    // work.
    EXPECT_TRUE(MoveFileBetween("users.txt", Dir / "in", Dir / "prog/"));
    EXPECT_FALSE(Dir.Exists("in/users.txt"));
    EXPECT_EQ(Dir.Read("prog/users.txt"), "arrived");
}

TEST_F(FilesLibTest, AFailedMoveKeepsTheTarget) {
    ASSERT_TRUE(plat::MakeDir(Dir / "in"));
    ASSERT_TRUE(plat::MakeDir(Dir / "prog"));
    Dir.Write("prog/users.txt", "older");
    // There is no source file, and the older target must survive: it may not be removed ahead of
    // the move.
    EXPECT_FALSE(MoveFileBetween("users.txt", Dir / "in", Dir / "prog"));
    EXPECT_EQ(Dir.Read("prog/users.txt"), "older");
    Dir.Write("in/a.txt", "x");
    // The target folder is not created on the way. The move fails and the source stays where it
    // was.
    EXPECT_FALSE(MoveFileBetween("a.txt", Dir / "in", Dir / "nofolder"));
    EXPECT_EQ(Dir.Read("in/a.txt"), "x");
}

TEST_F(FilesLibTest, MoveFileBetweenRefusesNamesThatAreNotPlain) {
    ASSERT_TRUE(plat::MakeDir(Dir / "in"));
    ASSERT_TRUE(plat::MakeDir(Dir / "prog"));
    // The file lies beside "in", so "../secret" taken from there would find it; the refusal must
    // come from the name and not from a missing file.
    Dir.Write("secret", "s");
    for (const char* name : {"../secret", "..\\secret", "..", ""}) {
        EXPECT_FALSE(MoveFileBetween(name, Dir / "in", Dir / "prog")) << name;
    }
    EXPECT_EQ(Dir.Read("secret"), "s");
    // The full listing also shows that nothing was created under an odd name, since a backslash is
    // an ordinary character in a Linux file name.
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"in", "prog", "secret"}));
}

// A plain rename cannot cross file systems, so the content has to be copied and the source removed
// afterwards. The checks therefore look at both folders.
TEST_F(FilesLibTest, MoveFileBetweenFileSystemsCopiesThenRenames) {
    struct stat a {}, b {};
    TTempDir other("/dev/shm");
    // Equal device numbers mean one file system, where a simple rename would do and this path
    // would not be tested. The test is then skipped, as it is when the second folder could not be
    // made.
    if (other.path().empty() || ::stat(Dir.path().c_str(), &a) != 0 || ::stat(other.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    Dir.Write("employees.txt", "arrived");
    other.Write("employees.txt", "older");
    EXPECT_TRUE(MoveFileBetween("employees.txt", Dir.path(), other.path()));
    EXPECT_EQ(other.Read("employees.txt"), "arrived");
    EXPECT_FALSE(Dir.Exists("employees.txt"));
    EXPECT_EQ(other.Names(), (std::vector<std::string>{"employees.txt"}));  // no temporary file left
}

// ---- EnsureDirectory ---------------------------------------------------------------

TEST_F(FilesLibTest, EnsureDirectory) {
    // True means that the folder is there after the call, whether it was just made or existed
    // before.
    EXPECT_TRUE(EnsureDirectory(Dir.path()));
    EXPECT_TRUE(EnsureDirectory(Dir / "SESSIONS"));
    EXPECT_TRUE(plat::DirExists(Dir / "SESSIONS"));
    EXPECT_TRUE(EnsureDirectory(Dir / "SESSIONS/"));
    EXPECT_FALSE(EnsureDirectory(Dir / "a/b"));  // one level only
    EXPECT_FALSE(plat::DirExists(Dir / "a"));
    Dir.Write("file", "");
    // Something with that name exists, but it is a file, so the answer has to be false.
    EXPECT_FALSE(EnsureDirectory(Dir / "file"));
    EXPECT_FALSE(EnsureDirectory(""));
}

TEST_F(FilesLibTest, EnsureDirectoryMapsWindowsPaths) {
    ::setenv("TORVANE_DRIVE_Q", Dir.path().c_str(), 1);
    // The drive letter, the backslashes and the closing separator are all dealt with before the
    // folder is made, so it ends up inside the temporary one.
    EXPECT_TRUE(EnsureDirectory("Q:\\otchet\\"));
    EXPECT_TRUE(plat::DirExists(Dir / "otchet"));
    ::unsetenv("TORVANE_DRIVE_Q");
}

// ---- EnumFiles --------------------------------------------------------------------

TEST_F(FilesLibTest, EnumFilesOnAMissingFolderIsFalse) {
    int calls = 0;
    // The comma expression counts the call and then returns false, which means "go on". A missing
    // folder gives false from EnumFiles itself, unlike a folder without matches, which gives true.
    EXPECT_FALSE(EnumFiles(Dir / "none/*.*", [&](const plat::TDirEntry&) { return ++calls, false; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(FilesLibTest, EnumFilesWithoutMatchesIsTrueAndCallsNothing) {
    Dir.Write("a.dat", "");
    int calls = 0;
    EXPECT_TRUE(EnumFiles(Dir / "*.txt", [&](const plat::TDirEntry&) { return ++calls, false; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(FilesLibTest, EnumFilesPassesMatchingFilesOnly) {
    // Each question mark stands for exactly one character, so the name with seven digits after the
    // X does not match. Letter case is ignored, so the one with the small x and .TXT does.
    Dir.Write("X12345678_123456.txt", "goods");
    Dir.Write("x87654321_654321.TXT", "goods too");
    Dir.Write("X1234567_123456.txt", "");
    Dir.Write("users.txt", "");
    Dir.Write("..\\users.txt", "");  // a name no Windows folder could hold
    // The folder's name fits the mask exactly; it has to be left out because it is a folder.
    ASSERT_TRUE(plat::MakeDir(Dir / "X00000000_000000.txt"));
    std::vector<std::string> seen;
    EXPECT_TRUE(EnumFiles(Dir / "X????????_??????.txt", [&](const plat::TDirEntry& e) {
        seen.push_back(e.Name);
        return false;
    }));
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"X12345678_123456.txt", "x87654321_654321.TXT"}));

    seen.clear();
    EXPECT_TRUE(EnumFiles(Dir / "*.*", [&](const plat::TDirEntry& e) {
        seen.push_back(e.Name);
        return false;
    }));
    // The four are the two matches from above, the name with seven digits and users.txt.
    EXPECT_EQ(seen.size(), 4u);  // the folder and the name with a backslash are left out
}

TEST_F(FilesLibTest, EnumFilesStopsWhenTheCallbackSaysSo) {
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) Dir.Write(n, "");
    int calls = 0;
    // Returning true from the callback ends the listing, here at the second of three files.
    // Stopping early still counts as success. Which two files were seen is left open, as the order
    // is not fixed.
    EXPECT_TRUE(EnumFiles(Dir / "*.txt", [&](const plat::TDirEntry&) { return ++calls == 2; }));
    EXPECT_EQ(calls, 2);
}

TEST_F(FilesLibTest, EnumFilesGivesSizes) {
    Dir.Write("0.dat", "12345");
    // The -1 would remain if the callback were never called. The mask is written in capitals, so
    // the file is found only because case is ignored.
    std::int64_t size = -1;
    EXPECT_TRUE(EnumFiles(Dir / "0.DAT", [&](const plat::TDirEntry& e) {
        size = e.Size;
        return true;
    }));
    EXPECT_EQ(size, 5);
}

TEST_F(FilesLibTest, EnumFilesTakesAWindowsMask) {
    ::setenv("TORVANE_DRIVE_Q", Dir.path().c_str(), 1);
    ASSERT_TRUE(plat::MakeDirs(Dir / "SPISOK/SPISOKNEW"));
    Dir.Write("SPISOK/SPISOKNEW/screen.txt", "");
    std::vector<std::string> seen;
    EXPECT_TRUE(EnumFiles("Q:\\SPISOK\\SPISOKNEW\\*.*", [&](const plat::TDirEntry& e) {
        seen.push_back(e.Name);
        return false;
    }));
    // The callback gets the bare name without its folder, so a caller must join it to the folder
    // again before opening the file.
    EXPECT_EQ(seen, (std::vector<std::string>{"screen.txt"}));
    ::unsetenv("TORVANE_DRIVE_Q");
}

}  // namespace
