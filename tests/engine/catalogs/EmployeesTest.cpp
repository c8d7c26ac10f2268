// The employee catalogue: line rules, look-ups, reloads and arrivals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CatalogFixture.h"
#include "unEmplMgr.h"

namespace {

// Checks how the employee manager turns lines into records, finds a code among them and takes in a
// new file. Most tests write employees.dat directly and build a manager, which reads it in its
// constructor. Later changes on disk count only after ReloadCatalog or FileArrived, and an arrival
// is renamed and read at once, with no separate switch as the discount catalogue has. The name
// found last is kept in the manager, so the order of look-ups matters.
class EmployeesTest : public CatalogTest {};

// Longer than the 19 characters a stored code keeps.
const std::string kCode25 = "1234567890123456789012345";

// The code runs to the first $, the name to the next one, and the rest is dropped. Codes are cut
// to 19 characters and names to 50. An empty line still makes a record with both fields empty,
// unlike an empty card line in the client catalogue.
TEST_F(EmployeesTest, LineRules) {
    struct TCase {
        std::string Line, Code, Name;
    };
    const std::vector<TCase> cases = {
        {"00012$Kitchen staff$extra", "00012", "Kitchen staff"},
        {"00012", "00012", ""},
        {"00012$", "00012", ""},
        {"$Nobody", "", "Nobody"},
        {"", "", ""},
        {kCode25 + "$Long", kCode25.substr(0, 19), "Long"},
        {"7$" + std::string(60, 'N'), "7", std::string(50, 'N')},
        {"8$\xC8\xE2\xE0\xED\xEE\xE2", "8", "\xC8\xE2\xE0\xED\xEE\xE2"},  // Windows-1251 kept as bytes
    };
    std::string file;
    for (const TCase& c : cases) file += c.Line + "\r\n";
    Write("employees.dat", file);
    TEmployeesManager m(Dir);
    std::vector<TEmployeeRecord> list = m.GetEmployees();
    // Records are matched to cases by position, which works because no line is dropped; a
    // differing count would make the indexing below invalid.
    ASSERT_EQ(list.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(list[i].EmployeeCode.Str(), cases[i].Code) << cases[i].Line;
        EXPECT_EQ(list[i].EmployeeName.Str(), cases[i].Name) << cases[i].Line;
    }
}

TEST_F(EmployeesTest, LastLineWithoutCrLf) {
    Write("employees.dat", "1$One\r\n2$Two");
    TEmployeesManager m(Dir);
    ASSERT_EQ(m.GetEmployees().size(), 2u);
    EXPECT_EQ(m.GetEmployees()[1].EmployeeName.Str(), "Two");
}

// Matching is exact on the stored code: leading zeros, blanks and letter case all count. The card
// is not cut before the comparison, so the full 25 characters miss a record that their first 19
// find.
TEST_F(EmployeesTest, LookUps) {
    Write("employees.dat", "00012$Kitchen staff\r\n" + kCode25 + "$Long code\r\nAbc$Letters\r\n00012$Second\r\n");
    TEmployeesManager m(Dir);
    struct TCase {
        std::string Card;
        bool Found;
        std::string Name;
    };
    const std::vector<TCase> cases = {
        {"00012", true, "Kitchen staff"},            // the first of two equal codes
        {"0012", false, ""},
        {"000120", false, ""},
        {" 00012", false, ""},                       // the caller drops the blanks
        {kCode25.substr(0, 19), true, "Long code"},  // the code was cut to 19
        {kCode25, false, ""},
        {"Abc", true, "Letters"},
        {"abc", false, ""},                          // letter case counts
        {"", false, ""},
    };
    for (const TCase& c : cases) {
        // A miss leaves the previous name in place, so a shared manager would show the name of an
        // earlier case here.
        TEmployeesManager fresh(Dir);
        EXPECT_EQ(fresh.FindEmployee(c.Card), c.Found) << '"' << c.Card << '"';
        EXPECT_EQ(fresh.GetCurrentEmployeeName(), c.Name) << '"' << c.Card << '"';
    }
}

TEST_F(EmployeesTest, MissKeepsTheOldName) {
    Write("employees.dat", "1$One\r\n2$Two\r\n");
    TEmployeesManager m(Dir);
    ASSERT_TRUE(m.FindEmployee("2"));
    EXPECT_FALSE(m.FindEmployee("3"));
    EXPECT_FALSE(m.FindEmployee(""));
    EXPECT_EQ(m.GetCurrentEmployeeName(), "Two");
}

// A missing file is a normal start and leaves no error note, neither at construction nor on a
// reload.
TEST_F(EmployeesTest, MissingFileGivesAnEmptyList) {
    TEmployeesManager m(Dir);
    EXPECT_EQ(m.GetCurrentName(), "");  // the start-up read takes nothing in
    EXPECT_TRUE(m.GetEmployees().empty());
    EXPECT_FALSE(m.FindEmployee("1"));
    m.ReloadCatalog();
    EXPECT_TRUE(m.GetEmployees().empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EmployeesTest, ClaimsOnlyTheEmployeeFile) {
    TEmployeesManager m(Dir);
    const std::pair<const char*, bool> cases[] = {
        {"employees.txt", true}, {"EMPLOYEES.TXT", true}, {"employees.dat", false}, {"screen.txt", false},
    };
    for (auto [name, claimed] : cases) EXPECT_EQ(m.AcceptFile(name), claimed ? Dir : "") << name;
}

TEST_F(EmployeesTest, ArrivalReplacesTheListAtOnce) {
    Write("employees.dat", "1$Old\r\n");
    TEmployeesManager m(Dir);
    Write("employees.txt", "1$New\r\n2$Added\r\n");
    // This one call renames the file over employees.dat and reads it, so nothing is left pending
    // afterwards.
    m.FileArrived("employees.txt");
    EXPECT_EQ(Files(), std::set<std::string>{"employees.dat"});
    EXPECT_EQ(Read("employees.dat"), "1$New\r\n2$Added\r\n");
    EXPECT_EQ(m.GetCurrentName(), "employees.dat");
    EXPECT_EQ(m.GetPendingName(), "");
    ASSERT_TRUE(m.FindEmployee("1"));
    EXPECT_EQ(m.GetCurrentEmployeeName(), "New");
    EXPECT_TRUE(m.FindEmployee("2"));
}

TEST_F(EmployeesTest, ArrivalInCapitalsTakesTheWorkingName) {
    TEmployeesManager m(Dir);
    Write("EMPLOYEES.TXT", "5$Five\r\n");
    m.FileArrived("EMPLOYEES.TXT");
    EXPECT_EQ(Files(), std::set<std::string>{"employees.dat"});
    EXPECT_TRUE(m.FindEmployee("5"));
}

TEST_F(EmployeesTest, ReloadReadsAFilePlacedByOtherMeans) {
    TEmployeesManager m(Dir);
    Write("employees.dat", "9$Nine\r\n");
    // The constructor found no file, and a look-up searches the list in memory without going to
    // disk.
    EXPECT_FALSE(m.FindEmployee("9"));
    m.ReloadCatalog();
    EXPECT_TRUE(m.FindEmployee("9"));
}

// Unlike the discount manager, this one keeps its list when the rename fails, so look-ups still
// answer from the old data.
TEST_F(EmployeesTest, FailedRenameKeepsTheOldListAndFile) {
    Write("employees.dat", "1$Old\r\n");
    TEmployeesManager m(Dir);
    m.FileArrived("employees.txt");  // recorded, but the file is gone
    EXPECT_EQ(Errors(), std::vector<std::string>{"Ошибка при обновлении каталога сотрудников !"});
    ASSERT_TRUE(m.FindEmployee("1"));
    EXPECT_EQ(m.GetCurrentEmployeeName(), "Old");
    EXPECT_EQ(Read("employees.dat"), "1$Old\r\n");
    // The next reload reads the working file again.
    m.ReloadCatalog();
    EXPECT_TRUE(m.FindEmployee("1"));
    // Still the one note from the failed arrival; the reload adds none.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(EmployeesTest, UnreadableFileKeepsTheOldList) {
    Write("employees.dat", "1$Old\r\n");
    TEmployeesManager m(Dir);
    std::filesystem::remove(Path("employees.dat"));
    // A folder under the working name exists but cannot be read, which sets this case apart from a
    // missing file. The old list stays and no note is made.
    std::filesystem::create_directory(Path("employees.dat"));  // cannot be read as a file
    m.ReloadCatalog();
    EXPECT_TRUE(m.FindEmployee("1"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EmployeesTest, WatcherReloadsWhileTheGuiLooksUp) {
    // The watcher thread keeps replacing the list while the GUI thread reads
    // it; every look-up sees one whole list.
    Write("employees.dat", "1$A\r\n2$B\r\n");
    TEmployeesManager m(Dir);
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            // Both versions hold the same two codes in swapped order, so a look-up can miss only
            // if it sees a list half replaced.
            Write("employees.txt", i % 2 ? "1$A\r\n2$B\r\n" : "2$B\r\n1$A\r\n");
            m.FileArrived("employees.txt");
        }
    });
    int found = 0;
    // Both codes are asked for in turn, so the first and the last record of either version are
    // looked up.
    for (int i = 0; i < 2000; ++i) found += m.FindEmployee(i % 2 ? "1" : "2") ? 1 : 0;
    // Lets the watcher leave its loop early once the look-ups are done.
    stop = true;
    // The thread uses locals of this test by reference and must end before they go. No fatal check
    // may stand between its start and this join, because returning with a joinable std::thread
    // ends the program.
    watcher.join();
    EXPECT_EQ(found, 2000);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
