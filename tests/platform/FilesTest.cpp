/*
 * Exercises the file layer against real files in a temporary folder: open modes, locking and
 * positioned access through TFile, then the free functions for folders, copies, listings, names
 * and whole files. Tests usually prepare files through the folder helper, act through the code
 * under test and read the bytes back through the helper, so the result is checked by a second
 * route. Failure cases also check that existing data is unchanged and that no temporary file stays
 * behind. Name comparisons work on Windows-1251 bytes, not on UTF-8.
 */
#include "Files.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include <sys/stat.h>

using namespace plat;

namespace {

// GoogleTest builds the fixture anew for each test, so short names such as "f" can be reused and
// Dir.Names() can be compared with an exact list.
class FilesTest : public ::testing::Test {
protected:
    TTempDir Dir;
};

// ---- open modes ---------------------------------------------------------------

struct TOpenCase {
    const char* Title;
    TOpenMode Mode;
    bool Exists;           // the file is there before the open
    bool ExpectOpen;
    const char* ExpectContent;  // afterwards; nullptr: no file
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TOpenCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const TOpenCase& c, std::ostream* os) { *os << c.Title; }

class OpenModeTest : public ::testing::TestWithParam<TOpenCase> {};

TEST_P(OpenModeTest, OpensCreatesOrTruncatesAsTheModeSays) {
    const TOpenCase& c = GetParam();
    TTempDir dir;
    // The three old bytes tell the outcomes apart afterwards: "old" means kept, an empty string
    // means truncated or newly created.
    if (c.Exists) dir.Write("f.bin", "old");
    TFile f;
    EXPECT_EQ(f.Open(dir / "f.bin", c.Mode), c.ExpectOpen) << c.Title;
    EXPECT_EQ(f.IsOpen(), c.ExpectOpen);
    if (!c.ExpectOpen) {
        EXPECT_NE(f.LastError(), 0);
    }
    // Runs for a refused open as well, so Close has to accept a file that was never opened.
    f.Close();
    if (c.ExpectContent) {
        EXPECT_EQ(dir.Read("f.bin"), c.ExpectContent) << c.Title;
    } else {
        EXPECT_FALSE(dir.Exists("f.bin")) << c.Title;
    }
}

// Each mode is tried with and without an existing file. Create-new on an existing file is the case
// where the open must fail and the old content must still be there.
INSTANTIATE_TEST_SUITE_P(
    Modes, OpenModeTest,
    ::testing::Values(TOpenCase{"read existing", TOpenMode::Read, true, true, "old"},
                      TOpenCase{"read missing", TOpenMode::Read, false, false, nullptr},
                      TOpenCase{"read-write existing", TOpenMode::ReadWrite, true, true, "old"},
                      TOpenCase{"read-write missing", TOpenMode::ReadWrite, false, false, nullptr},
                      TOpenCase{"create new on existing", TOpenMode::CreateNew, true, false, "old"},
                      TOpenCase{"create new", TOpenMode::CreateNew, false, true, ""},
                      TOpenCase{"create always truncates", TOpenMode::CreateAlways, true, true, ""},
                      TOpenCase{"create always", TOpenMode::CreateAlways, false, true, ""},
                      TOpenCase{"open always keeps", TOpenMode::OpenAlways, true, true, "old"},
                      TOpenCase{"open always creates", TOpenMode::OpenAlways, false, true, ""}));

TEST_F(FilesTest, ReadOnlyHandleRefusesWrites) {
    Dir.Write("f", "abc");
    TFile f;
    ASSERT_TRUE(f.Open(Dir / "f", TOpenMode::Read));
    EXPECT_FALSE(f.WriteAt(0, "x", 1));
    EXPECT_NE(f.LastError(), 0);
    EXPECT_EQ(Dir.Read("f"), "abc");
}

// POSIX lets a folder be opened for reading, so a plain open call would succeed here; TFile has to
// refuse the folder itself.
TEST_F(FilesTest, FolderIsNotOpenedAsAFile) {
    TFile f;
    EXPECT_FALSE(f.Open(Dir.path(), TOpenMode::Read));
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(FilesTest, PositionedAccessLeavesTheFilePositionAlone) {
    TFile f;
    ASSERT_TRUE(f.Open(Dir / "f", TOpenMode::CreateAlways));
    ASSERT_TRUE(f.Write("0123456789", 10));
    EXPECT_EQ(f.Position(), 10);
    // The content becomes 01AB456789, so four bytes from offset 1 are "1AB4". The position stays
    // at 10, where the sequential write left it.
    ASSERT_TRUE(f.WriteAt(2, "AB", 2));
    char buf[16] = {};
    EXPECT_EQ(f.ReadAt(1, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "1AB4");
    EXPECT_EQ(f.Position(), 10);
    // A read past the end is short, not an error.
    EXPECT_EQ(f.ReadAt(8, buf, 10), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(f.ReadAt(20, buf, 4), 0);
    // Writing beyond the end grows the file.
    ASSERT_TRUE(f.WriteAt(12, "Z", 1));
    // The byte at offset 12 is the thirteenth; offsets 10 and 11 become a gap.
    EXPECT_EQ(f.Size(), 13);
}

TEST_F(FilesTest, SequentialAccessSeekSizeTruncateFlush) {
    TFile f;
    ASSERT_TRUE(f.Open(Dir / "f", TOpenMode::CreateAlways));
    ASSERT_TRUE(f.Write("hello world", 11));
    ASSERT_TRUE(f.Seek(6));
    char buf[16] = {};
    // Five of the eleven bytes are left after offset 6, so a request for 16 gives 5. The next read
    // gives 0 for the end of the file, while -1 is kept for errors.
    EXPECT_EQ(f.Read(buf, 16), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(f.Read(buf, 16), 0);
    ASSERT_TRUE(f.Truncate(5));
    EXPECT_EQ(f.Size(), 5);
    EXPECT_TRUE(f.Flush());
    f.Close();
    EXPECT_EQ(Dir.Read("f"), "hello");
}

// Reads and Size answer -1 on a closed file, because 0 already means the end of the file or an
// empty file.
TEST_F(FilesTest, ClosedFileAnswersErrors) {
    TFile f;
    char c;
    EXPECT_EQ(f.ReadAt(0, &c, 1), -1);
    EXPECT_FALSE(f.WriteAt(0, &c, 1));
    EXPECT_EQ(f.Read(&c, 1), -1);
    EXPECT_FALSE(f.Write(&c, 1));
    EXPECT_EQ(f.Size(), -1);
    EXPECT_FALSE(f.Flush());
    EXPECT_FALSE(f.Truncate(0));
}

// Both handles live in one process and must still conflict, so the lock has to belong to the open
// file. POSIX record locks belong to the process and would let the second open through.
TEST_F(FilesTest, ExclusiveOpenFailsWhileAnotherHoldsTheLock) {
    TFile first;
    ASSERT_TRUE(first.Open(Dir / "lock", TOpenMode::OpenAlways, true));
    TFile second;
    EXPECT_FALSE(second.Open(Dir / "lock", TOpenMode::ReadWrite, true));
    EXPECT_EQ(second.LastError(), EWOULDBLOCK);
    // Without asking for the lock the file opens.
    EXPECT_TRUE(second.Open(Dir / "lock", TOpenMode::ReadWrite));
    // The second handle is still open but never asked for the lock, so closing the first is enough
    // for the third to get it.
    first.Close();
    TFile third;
    EXPECT_TRUE(third.Open(Dir / "lock", TOpenMode::ReadWrite, true));
}

// Truncation has to wait until the lock is held. Emptying the file as part of the open call would
// destroy the holder's seven bytes before the lock was refused.
TEST_F(FilesTest, ARefusedExclusiveCreateLeavesTheHoldersDataAlone) {
    TFile holder;
    ASSERT_TRUE(holder.Open(Dir / "shift.cur", TOpenMode::CreateAlways, true));
    ASSERT_TRUE(holder.Write("records", 7));
    TFile other;
    EXPECT_FALSE(other.Open(Dir / "shift.cur", TOpenMode::CreateAlways, true));
    EXPECT_EQ(holder.Size(), 7);
    holder.Close();
    // Once the lock is free the same open empties the file as asked.
    EXPECT_TRUE(other.Open(Dir / "shift.cur", TOpenMode::CreateAlways, true));
    EXPECT_EQ(other.Size(), 0);
}

// Ownership of the descriptor passes along with the move, through both the constructor and the
// assignment. The number stays the same and the final write shows that no moved-from object closed
// it.
TEST_F(FilesTest, MovedFileKeepsTheDescriptorAndTheSourceLetsGo) {
    TFile a;
    ASSERT_TRUE(a.Open(Dir / "f", TOpenMode::CreateAlways));
    int fd = a.Handle();
    TFile b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(b.Handle(), fd);
    TFile c;
    c = std::move(b);
    EXPECT_EQ(c.Handle(), fd);
    EXPECT_TRUE(c.Write("x", 1));
}

// ---- files and folders -----------------------------------------------------------

TEST_F(FilesTest, ExistenceAndSize) {
    Dir.Write("f", "12345");
    ASSERT_TRUE(MakeDir(Dir / "sub"));
    // Each of the two checks answers for its own kind alone: a folder is not an existing file, and
    // a file is not an existing folder.
    EXPECT_TRUE(FileExists(Dir / "f"));
    EXPECT_FALSE(FileExists(Dir / "sub"));
    EXPECT_FALSE(FileExists(Dir / "none"));
    EXPECT_TRUE(DirExists(Dir / "sub"));
    EXPECT_FALSE(DirExists(Dir / "f"));
    EXPECT_EQ(FileSize(Dir / "f"), 5);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(FileSize(Dir / "none"), -1);
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, MakeDirIsOneLevelAndMakeDirsMakesParents) {
    EXPECT_TRUE(MakeDir(Dir / "a"));
    EXPECT_TRUE(MakeDir(Dir / "a"));  // already there
    EXPECT_FALSE(MakeDir(Dir / "x/y"));
    EXPECT_TRUE(MakeDirs(Dir / "x/y/z"));
    EXPECT_TRUE(DirExists(Dir / "x/y/z"));
    Dir.Write("file", "");
    // An existing folder counts as success but an existing file of that name does not, so "already
    // exists" from the system is not enough of an answer.
    EXPECT_FALSE(MakeDir(Dir / "file"));
    EXPECT_FALSE(MakeDirs(Dir / "file/sub"));
}

TEST_F(FilesTest, RemoveFileReportsErrno) {
    Dir.Write("f", "x");
    // Starts at -1 so that the 0 expected below proves that success writes the error code too.
    int err = -1;
    EXPECT_TRUE(RemoveFile(Dir / "f", &err));
    EXPECT_EQ(err, 0);
    EXPECT_FALSE(RemoveFile(Dir / "f", &err));
    EXPECT_EQ(err, ENOENT);
}

TEST_F(FilesTest, RenameReplaceOverwritesTheTargetInOneStep) {
    Dir.Write("new", "new content");
    Dir.Write("old", "old content");
    EXPECT_TRUE(RenameReplace(Dir / "new", Dir / "old"));
    EXPECT_EQ(Dir.Read("old"), "new content");
    EXPECT_FALSE(Dir.Exists("new"));
    int err = 0;
    EXPECT_FALSE(RenameReplace(Dir / "missing", Dir / "old", &err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(Dir.Read("old"), "new content");
}

TEST_F(FilesTest, CopyFileReplaceLeavesNoTemporaryFile) {
    std::string big(200000, '\0');
    // The low byte of i * 7 passes through all 256 values before it repeats, zero bytes included.
    // The length is no multiple of any power of two above 64, so a copy in larger blocks of such a
    // size ends with a partial one.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    Dir.Write("src", big);
    Dir.Write("dst", "old");
    ::chmod((Dir / "src").c_str(), 0640);
    EXPECT_TRUE(CopyFileReplace(Dir / "src", Dir / "dst"));
    EXPECT_EQ(Dir.Read("dst"), big);
    EXPECT_EQ(Dir.Read("src"), big);
    struct stat st {};
    ASSERT_EQ(::stat((Dir / "dst").c_str(), &st), 0);
    // The mask drops the file type bits; the target must have taken the permissions of the source.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The exact list of names shows that nothing was left beside the two files.
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"dst", "src"}));
}

// Three ways to fail: no source, a folder as source, and a target folder that does not exist.
// After all of them the old target is intact and the folder holds nothing else.
TEST_F(FilesTest, FailedCopyLeavesTheTargetAlone) {
    Dir.Write("dst", "old");
    EXPECT_FALSE(CopyFileReplace(Dir / "missing", Dir / "dst"));
    EXPECT_FALSE(CopyFileReplace(Dir.path(), Dir / "dst"));  // a folder is no source
    EXPECT_FALSE(CopyFileReplace(Dir / "dst", Dir / "nofolder/dst"));
    EXPECT_EQ(Dir.Read("dst"), "old");
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"dst"}));
}

TEST_F(FilesTest, SyncDir) {
    EXPECT_TRUE(SyncDir(Dir.path()));
    EXPECT_FALSE(SyncDir(Dir / "none"));
}

TEST_F(FilesTest, ListDirGivesPlainNamesTypesAndSizes) {
    Dir.Write("a.txt", "123");
    Dir.Write("b.dat", "");
    ASSERT_TRUE(MakeDir(Dir / "sub"));
    std::vector<TDirEntry> entries;
    ASSERT_TRUE(ListDir(Dir.path(), entries));
    // The system lists a folder in no particular order, so the entries are sorted before they are
    // compared by index. The count of three also shows that "." and ".." are left out.
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.Name < y.Name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "a.txt");
    EXPECT_FALSE(entries[0].IsDir);
    EXPECT_EQ(entries[0].Size, 3);
    EXPECT_GT(entries[0].ModTime, 40000.0);  // a date of this century
    EXPECT_EQ(entries[1].Name, "b.dat");
    EXPECT_EQ(entries[2].Name, "sub");
    EXPECT_TRUE(entries[2].IsDir);
    // The vector still holds three entries from the call before; a failed listing must empty it so
    // that the caller does not work on old names.
    EXPECT_FALSE(ListDir(Dir / "none", entries));
    EXPECT_TRUE(entries.empty());
}

// ---- names -------------------------------------------------------------------------

struct TMaskCase {
    const char* Name;
    const char* Mask;
    bool Match;
};

// Windows-1251 bytes are written as hex, so test names stay plain ASCII.
std::string Printable(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Through plain signed char the byte C0 would widen to a negative int and print as
        // xFFFFFFC0 instead of xC0.
        unsigned char b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b < 0x7F) {
            out += *p;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "x%02X", b);
            out += hex;
        }
    }
    return out;
}

void PrintTo(const TMaskCase& c, std::ostream* os) { *os << Printable(c.Name) << " ~ " << Printable(c.Mask); }

class MatchMaskTest : public ::testing::TestWithParam<TMaskCase> {};

// A question mark stands for exactly one character and a star for any run, even an empty one. As
// on Windows, "*.*" also takes a name without a dot. For "abcb" and "a*b" the star has to give up
// its first match at the second character and stretch to the last b.
TEST_P(MatchMaskTest, WindowsWildcards) {
    const TMaskCase& c = GetParam();
    EXPECT_EQ(MatchMask(c.Name, c.Mask), c.Match) << c.Name << " ~ " << c.Mask;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchMaskTest,
    ::testing::Values(
        // The goods catalogue's name.
        TMaskCase{"X12345678_123456.txt", "X????????_??????.txt", true},
        TMaskCase{"x12345678_123456.TXT", "X????????_??????.txt", true},
        TMaskCase{"XABCDEFGH_ABCDEF.txt", "X????????_??????.txt", true},
        TMaskCase{"X1234567_123456.txt", "X????????_??????.txt", false},    // one short
        TMaskCase{"X123456789_123456.txt", "X????????_??????.txt", false},  // one too many
        TMaskCase{"X12345678-123456.txt", "X????????_??????.txt", false},
        TMaskCase{"Y12345678_123456.txt", "X????????_??????.txt", false},
        TMaskCase{"X12345678_123456.txt.bak", "X????????_??????.txt", false},
        TMaskCase{"X12345678_123456.dat", "X????????_??????.txt", false},
        // '*' and "*.*".
        TMaskCase{"newcurclient.txt", "*.txt", true},
        TMaskCase{"newcurclient.txt", "*.TXT", true},
        TMaskCase{"newcurclient.txt", "*.dat", false},
        TMaskCase{"0.dat", "*.*", true},
        TMaskCase{"noextension", "*.*", true},
        TMaskCase{"anything", "*", true},
        TMaskCase{"", "*", true},
        TMaskCase{"", "?", false},
        TMaskCase{"abc", "a*c", true},
        TMaskCase{"abbbc", "a*b*c", true},
        TMaskCase{"abcb", "a*b", true},
        TMaskCase{"abcd", "a*b", false},
        TMaskCase{"s0012.cur", "s????.cur", true},
        TMaskCase{"s0012.cur", "s*.dat", false},
        // Windows-1251 letters: capital and small Cyrillic compare alike.
        TMaskCase{"\xC0\xC1\xC2.txt", "\xE0\xE1\xE2.txt", true},  // АБВ ~ абв
        TMaskCase{"\xE0\xE1\xE2.txt", "\xC0\xC1\xC2.TXT", true},
        TMaskCase{"\xA8\xEB\xEA\xE0", "\xB8???", true},           // Ёлка ~ ё???
        TMaskCase{"\xC0\xC1\xC2.txt", "\xE0\xE1\xE3.txt", false}  // АБВ ~ абг
        ));

struct TNamePair {
    const char* A;
    const char* B;
    bool Same;
};

void PrintTo(const TNamePair& c, std::ostream* os) { *os << Printable(c.A) << " / " << Printable(c.B); }

class SameNameTest : public ::testing::TestWithParam<TNamePair> {};

TEST_P(SameNameTest, IgnoresLetterCase) {
    EXPECT_EQ(SameNameNoCase(GetParam().A, GetParam().B), GetParam().Same) << GetParam().A << " / " << GetParam().B;
}

// The whole name counts, a trailing space included. Most Cyrillic pairs lie 0x20 apart, as CA and
// EA do, but A8 and B8 are only 0x10 apart, so one fixed offset would miss them.
INSTANTIATE_TEST_SUITE_P(Cases, SameNameTest,
                         ::testing::Values(TNamePair{"0.dat", "0.DAT", true}, TNamePair{"Users.Txt", "users.txt", true},
                                           TNamePair{"users.txt", "users.txt ", false},
                                           TNamePair{"\xCA\xC0\xD1\xD1\xC0", "\xEA\xE0\xF1\xF1\xE0", true},  // КАССА
                                           TNamePair{"\xA8", "\xB8", true},                                  // Ё ё
                                           TNamePair{"a", "b", false}, TNamePair{"", "", true}));

// A plain name is a single path component. Both slashes are refused, as is a zero byte, which
// would cut the name short in a C call; the explicit length 3 keeps that byte in the test string.
TEST(PlainNameTest, RefusesSeparatorsAndDotNames) {
    struct {
        std::string Name;
        bool Plain;
    } cases[] = {{"users.txt", true}, {"..x", true},       {".hidden", true}, {"", false},
                 {".", false},        {"..", false},       {"a/b", false},    {"..\\users.txt", false},
                 {"\\", false},       {std::string("a\0b", 3), false}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainName(c.Name), c.Plain) << c.Name;
}

// A trailing slash is dropped before the split, so "/a/b/" gives "/a" and "b". A run of slashes
// counts as one, a path without a slash lies in ".", and the root is its own folder and name.
TEST(PathPartsTest, DirNameBaseNameJoin) {
    struct {
        const char* Path;
        const char* Dir;
        const char* Base;
    } cases[] = {{"/a/b/c.txt", "/a/b", "c.txt"}, {"/a/b/", "/a", "b"}, {"c.txt", ".", "c.txt"},
                 {"/c.txt", "/", "c.txt"},        {"a//b", "a", "b"},   {"/", "/", "/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DirName(c.Path), c.Dir) << c.Path;
        EXPECT_EQ(BaseName(c.Path), c.Base) << c.Path;
    }
    EXPECT_EQ(Join("/a", "b"), "/a/b");
    EXPECT_EQ(Join("/a/", "b"), "/a/b");
    // An empty folder adds no slash, because "/b" would turn a relative name into an absolute one.
    EXPECT_EQ(Join("", "b"), "b");
}

// ---- whole files ----------------------------------------------------------------

TEST_F(FilesTest, WholeFileRoundTripReplacesAndKeepsPermissions) {
    // The length is given because the literal holds a zero byte, at which the constructor without
    // a length would stop.
    std::string data("bytes\0with\xFFzero", 15);
    ASSERT_TRUE(WriteWholeFile(Dir / "f", data));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(Dir / "f", back));
    EXPECT_EQ(back, data);
    ::chmod((Dir / "f").c_str(), 0600);
    ASSERT_TRUE(WriteWholeFile(Dir / "f", "second"));
    ASSERT_TRUE(ReadWholeFile(Dir / "f", back));
    EXPECT_EQ(back, "second");
    struct stat st {};
    ASSERT_EQ(::stat((Dir / "f").c_str(), &st), 0);
    // The second write must keep the 0600 set in between, although the content was replaced.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"f"}));
    EXPECT_TRUE(WriteWholeFile(Dir / "empty", ""));
    ASSERT_TRUE(ReadWholeFile(Dir / "empty", back));
    EXPECT_EQ(back, "");
}

TEST_F(FilesTest, WholeFileFailures) {
    // Old text in the output shows that a failed read clears it instead of leaving it to be taken
    // for the file's content.
    std::string out = "stale";
    EXPECT_FALSE(ReadWholeFile(Dir / "none", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(WriteWholeFile(Dir / "none/f", "x"));
    EXPECT_FALSE(Dir.Exists("none"));
}

TEST(ProgramFolderTest, IsTheFolderOfThisTestProgram) {
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // Plain concatenation works because the folder ends in a slash. The name is that of the test
    // executable, so renaming the build target means changing it here.
    EXPECT_TRUE(FileExists(folder + "platform_files_tests"));
}

}  // namespace
