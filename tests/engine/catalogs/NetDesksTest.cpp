// The network-desk list: file choice, line rules and the folders' mapping.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CatalogFixture.h"
#include "NetMan.h"

namespace {

// Each test writes a small desk list into its own folder, builds a TNetManager over that folder
// and compares the desks it holds with the expected numbers and folders. The fixture points the
// drives C: and D: at folders through environment variables, so a listed "C:\POS1\" comes out as a
// path under "drive_c" with forward slashes. The list has to be on disk before the manager is
// built, as the tests call no separate load step.
class NetDesksTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // Drives C: and D: are folders of the test.
        for (const char* d : {"c", "d"}) std::filesystem::create_directory(Path(std::string("drive_") + d));
        ::setenv("TORVANE_DRIVE_C", Path("drive_c").c_str(), 1);
        ::setenv("TORVANE_DRIVE_D", Path("drive_d").c_str(), 1);
    }
    // Removes the variables before the base class cleans up, so that a later test in the same
    // process does not find its drives pointing into this test's folder.
    void TearDown() override {
        ::unsetenv("TORVANE_DRIVE_C");
        ::unsetenv("TORVANE_DRIVE_D");
        CatalogTest::TearDown();
    }
    // Goes by index rather than by number, so the comparison also checks the order of the lines
    // and keeps repeated numbers apart, which FindPath cannot show.
    std::vector<std::pair<int, std::string>> Desks(const TNetManager& m) const {
        std::vector<std::pair<int, std::string>> r;
        for (int i = 0; i < m.DeskCount(); ++i) r.emplace_back(m.GetDesk(i).DeskNumber, m.GetDesk(i).DataFolder);
        return r;
    }
    std::string C(const std::string& rest) const { return Path("drive_c") + rest; }
    std::string D(const std::string& rest) const { return Path("drive_d") + rest; }
};

TEST_F(NetDesksTest, TwoDesksAndTheirFolders) {
    Write("netset.txt", "1=C:\\POS1\\\r\n2=D:\\DESK2\\\r\n");
    TNetManager m(Dir);
    ASSERT_EQ(m.DeskCount(), 2);
    EXPECT_EQ(m.GetDesk(0).DeskNumber, 1);
    EXPECT_EQ(m.GetDesk(0).DataFolder, C("/POS1/"));
    ASSERT_NE(m.FindPath(2), nullptr);
    EXPECT_EQ(*m.FindPath(2), D("/DESK2/"));
    EXPECT_EQ(m.FindPath(3), nullptr);
    EXPECT_EQ(m.GetCurrentName(), "netset.txt");
    EXPECT_TRUE(Exists("netset.txt"));  // read under its own name
    EXPECT_TRUE(Errors().empty());
}

TEST_F(NetDesksTest, LineRules) {
    struct TCase {
        const char* Title;
        std::string File;
        std::vector<std::pair<int, std::string>> Expected;
    };
    // A folder is looked up by the text before "=", not taken from its own line. In "2=A\" and
    // "2=B\" both keys are "2", so both desks get "A/"; " 2" is another text and keeps "B/",
    // though its number is 2 too. A line without "=" has the empty key and number 0, hence the
    // folder of "=E\".
    const std::vector<TCase> cases = {
        {"repeated number takes its first line's folder", "2=A\\\r\n2=B\\\r\n", {{2, "A/"}, {2, "A/"}}},
        {"keys compare as texts", "2=A\\\r\n 2=B\\\r\n", {{2, "A/"}, {2, "B/"}}},
        {"line without '=' takes the first line beginning with '='", "3=X\\\r\nplain\r\n=E\\\r\n",
         {{3, "X/"}, {0, "E/"}, {0, "E/"}}},
        {"line without '=' and no such line", "3=X\\\r\nplain\r\n", {{3, "X/"}, {0, ""}}},
        {"number that is not one", "abc=Q\\\r\n", {{0, "Q/"}}},
        {"only the first '=' splits", "4=W=1\\\r\n", {{4, "W=1/"}}},
        {"folder without its closing separator", "5=C:\\POS5\r\n", {{5, C("/POS5/")}}},
        {"empty folder stays empty", "6=\r\n", {{6, ""}}},
        {"last line without CR LF", "7=A\\\r\n8=B\\", {{7, "A/"}, {8, "B/"}}},
        {"folder cut to 259 characters", "9=" + std::string(300, 'f'), {{9, std::string(259, 'f') + "/"}}},
        {"POSIX folder ending in a backslash", "7=/srv/pos7\\\r\n", {{7, "/srv/pos7/"}}},
        {"POSIX folder with backslash separators", "8=/srv\\pos8\\\r\n", {{8, "/srv/pos8/"}}},
    };
    for (const TCase& c : cases) {
        Write("netset.txt", c.File);
        TNetManager m(Dir);
        EXPECT_EQ(Desks(m), c.Expected) << c.Title;
        EXPECT_TRUE(Errors().empty()) << c.Title;
    }
}

TEST_F(NetDesksTest, FolderThatIsNotAFolderIsLeftOut) {
    Write("drive_c/notes.txt", "x");
    // Desk 2 names an existing plain file and desk 3 climbs above the drive's folder, so both are
    // dropped and share one message. POS1 does not exist on disk and is still accepted: a missing
    // folder is no error.
    Write("netset.txt", "1=C:\\POS1\\\r\n2=C:\\notes.txt\r\n3=C:\\POS\\..\\..\\..\\etc\\\r\n4=D:\\\r\n");
    TNetManager m(Dir);
    EXPECT_EQ(Desks(m), (std::vector<std::pair<int, std::string>>{{1, C("/POS1/")}, {4, D("/")}}));
    EXPECT_EQ(m.FindPath(2), nullptr);
    EXPECT_EQ(m.FindPath(3), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "В файле \"netset.txt\" неверно указаны папки касс: 2, 3. Эти кассы пропущены !"});
}

TEST_F(NetDesksTest, BothFilesTheTextOneIsRead) {
    Write("netset.dat", "1=OLD\\\r\n");
    Write("netset.txt", "1=NEW\\\r\n");
    TNetManager m(Dir);
    // With both names present the working file is deleted and the text file keeps its name, so the
    // old list cannot come back at the next start.
    EXPECT_FALSE(Exists("netset.dat"));
    EXPECT_TRUE(Exists("netset.txt"));
    EXPECT_EQ(m.GetCurrentName(), "netset.txt");
    ASSERT_NE(m.FindPath(1), nullptr);
    EXPECT_EQ(*m.FindPath(1), "NEW/");
}

TEST_F(NetDesksTest, WorkingFileAlone) {
    Write("netset.dat", "1=OLD\\\r\n");
    TNetManager m(Dir);
    EXPECT_EQ(m.GetCurrentName(), "netset.dat");
    EXPECT_EQ(m.DeskCount(), 1);
}

TEST_F(NetDesksTest, NoFileNoDesks) {
    TNetManager m(Dir);
    EXPECT_EQ(m.DeskCount(), 0);
    EXPECT_EQ(m.FindPath(0), nullptr);
}

TEST_F(NetDesksTest, ArrivalIsOnlyRecorded) {
    Write("netset.txt", "1=A\\\r\n");
    TNetManager m(Dir);
    EXPECT_EQ(m.AcceptFile("NETSET.TXT"), Dir);
    EXPECT_EQ(m.AcceptFile("netset.dat"), "");
    // An arrival sets the pending name and leaves the desks already held as they were.
    m.FileArrived("netset.txt");
    EXPECT_EQ(m.GetPendingName(), "netset.txt");
    EXPECT_EQ(m.DeskCount(), 1);
}

}  // namespace
