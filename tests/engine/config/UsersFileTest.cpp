/*
 * Checks how TUserManager turns fixed-column text into user records and how TConfigManager passes
 * a users file on to it. The parse cases build text with Line() and Lines(), give it to
 * LoadTextUsers() and compare users, answer and notes. The reload tests follow the current user,
 * whose record has to outlive a reload until FreeCurrentUser(). The hand-over tests put a file
 * into the program folder and announce it with FileArrived(), which turns it into "users.dat" and
 * loads it, or ask for a load through ApplyUsersFile().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Autorize.h"
#include "CfgMngr.h"
#include "Cmds.h"
#include "ConfigTestUtil.h"
#include "RecordingView.h"

using namespace cfgtest;

namespace {

// One users-file line from its columns (1-based: level 1, number 3-8, code
// 10-29, rights 31-33, name 40-59, discount 61).
std::string Line(const std::string& level, const std::string& number, const std::string& code,
                 const std::string& rights, const std::string& name, const std::string& tail = "") {
    // 59 blanks reach to the end of the name column, and each replace swaps as many blanks as the
    // field has characters, so the other columns stay in place. The tail starts at column 60; a
    // tail of " 1" therefore puts the 1 into column 61.
    std::string l(59, ' ');
    l.replace(0, level.size(), level);
    l.replace(2, number.size(), number);
    l.replace(9, code.size(), code);
    l.replace(30, rights.size(), rights);
    l.replace(39, name.size(), name);
    return l + tail;
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string all;
    for (auto& l : lines) all += l + "\r\n";
    return all;
}

const char* const kBadLevelOne = "Неверный уровень пользователя в строке 2 каталога пользователей !\r\nСтрока пропущена.";

struct TExpectUser {
    std::int32_t Number;
    TUserLevel Level;
    std::uint32_t Rights;
    std::string Code;
    std::string Name;
};

struct TParseCase {
    const char* Name;
    std::string File;
    // Stays true when lines are skipped for a bad level or a code already in use. It is false when
    // a line ended the reading early.
    bool Whole;                      // LoadTextUsers' answer
    std::vector<TExpectUser> Users;  // in file order
    std::vector<std::string> Notes;  // error notes
};

class UsersFileParse : public ::testing::TestWithParam<TParseCase> {
protected:
    TRecordingView View;
};

TEST_P(UsersFileParse, BuildsUsersFromTheColumns) {
    const TParseCase& c = GetParam();
    TUserManager users;
    EXPECT_EQ(users.LoadTextUsers(c.File, false), c.Whole);
    // Must stop the test on a mismatch, because the loop below indexes both lists.
    ASSERT_EQ(users.TextUsers().size(), c.Users.size());
    for (std::size_t i = 0; i < c.Users.size(); ++i) {
        const TUserRecord& u = *users.TextUsers()[i];
        const TExpectUser& e = c.Users[i];
        SCOPED_TRACE(e.Code);
        EXPECT_EQ(u.Tag, kTagUserRecord);
        // Users from the text have no record in POS.dat, which offset 0 stands for.
        EXPECT_EQ(u.ConfigOffset, 0);
        EXPECT_EQ(u.UserNumber, e.Number);
        EXPECT_EQ(u.Level, e.Level);
        EXPECT_EQ(u.Rights, e.Rights);
        EXPECT_EQ(UserLoginCode(u), e.Code);
        EXPECT_EQ(UserName(u), e.Name);
    }
    EXPECT_EQ(View.NoteTexts(nkError), c.Notes);
}

// The rights columns 110 mean keyboard and scanner, which gives the 0x201 the cases expect for
// this line.
const std::string kGood = Line("1", "123", "CODE-1", "110", "Ivanova");

// Two kinds of bad line behave differently. A line that cannot be read, such as one with a letter
// in a number column or an empty one, ends the reading: earlier users stay, later lines are not
// loaded and the answer is false. A digit outside the levels 1 to 3 skips just that line, and the
// skipped line numbers are gathered into one note. A code already used by an earlier line or a
// built-in user is dropped without a note, so the first owner of a code keeps it. In the discount
// column a 1 adds 0x20000000 to the rights, while a 2 adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsersFileParse,
    ::testing::Values(
        TParseCase{"GoodLine", Lines({kGood}), true, {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}}, {}},
        TParseCase{"BlanksAroundFieldsAndLastLineWithoutNewline",
                   Line("2", "  77  ", "  C 2  ", "011", "  Petr Petrov  "), true,
                   {{77, ulSeniorCashier, 0x300, "C 2", "Petr Petrov"}}, {}},
        TParseCase{"AnyNonZeroDigitSetsARight", Lines({Line("3", "5", "C3", "917", "Adm")}), true,
                   {{5, ulAdministrator, 0x301, "C3", "Adm"}}, {}},
        TParseCase{"DiscountColumn", Lines({Line("1", "1", "D1", "100", "A", " 1"), Line("1", "2", "D2", "100", "B", " 2"),
                                            Line("1", "3", "D3", "100", "C", " 1tail")}),
                   true,
                   {{1, ulCashier, 0x20000001, "D1", "A"}, {2, ulCashier, 1, "D2", "B"},
                    {3, ulCashier, 0x20000001, "D3", "C"}},
                   {}},
        TParseCase{"WindowsTextStaysBytes", Lines({Line("1", "9", "K9", "100", "\xCA\xE0\xF1\xF1\xE8\xF0")}), true,
                   {{9, ulCashier, 1, "K9", "\xCA\xE0\xF1\xF1\xE8\xF0"}}, {}},
        TParseCase{"ShortLineEndsTheReading",
                   Lines({kGood, std::string("1 124     CODE-2") + std::string(15, ' ') + "11",
                          Line("1", "125", "CODE-3", "100", "C")}),
                   false, {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}},
                   {"Ошибка в строке 2 каталога пользователей !\r\nПользователи с этой строки не загружены."}},
        TParseCase{"LetterInTheLevelColumn", Lines({kGood, Line("K", "124", "CODE-2", "100", "B")}), false,
                   {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}},
                   {"Ошибка в строке 2 каталога пользователей !\r\nПользователи с этой строки не загружены."}},
        TParseCase{"LetterInTheNumberColumn", Lines({Line("1", "12a", "CODE-2", "100", "B"), kGood}), false, {},
                   {"Ошибка в строке 1 каталога пользователей !\r\nПользователи с этой строки не загружены."}},
        TParseCase{"EmptyNumberColumn", Lines({Line("1", "", "CODE-2", "100", "B")}), false, {},
                   {"Ошибка в строке 1 каталога пользователей !\r\nПользователи с этой строки не загружены."}},
        TParseCase{"LetterInARightsColumn", Lines({kGood, Line("1", "124", "CODE-2", "1x0", "B")}), false,
                   {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}},
                   {"Ошибка в строке 2 каталога пользователей !\r\nПользователи с этой строки не загружены."}},
        TParseCase{"EmptyLineEndsTheReading", Lines({kGood, "", Line("1", "125", "CODE-3", "100", "C")}), false,
                   {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}},
                   {"Ошибка в строке 2 каталога пользователей !\r\nПользователи с этой строки не загружены."}},
        TParseCase{"LevelOutsideTheUserLevelsIsRefused",
                   Lines({kGood, Line("9", "124", "CODE-2", "111", "Boss", " 1"), Line("1", "125", "CODE-3", "100", "C")}),
                   true,
                   {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}, {125, ulCashier, 1, "CODE-3", "C"}},
                   {kBadLevelOne}},
        TParseCase{"SeveralBadLevelsInOneNote",
                   Lines({Line("0", "1", "Z0", "100", "A"), Line("4", "2", "Z4", "100", "B"), kGood}), true,
                   {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}},
                   {"Неверный уровень пользователя в строках 1, 2 каталога пользователей !\r\nСтроки пропущены."}},
        TParseCase{"CodeAlreadyInTheFileIsDroppedSilently",
                   Lines({kGood, Line("2", "124", "CODE-1", "100", "Dup")}), true,
                   {{123, ulCashier, 0x201, "CODE-1", "Ivanova"}}, {}},
        TParseCase{"BuiltInCodeIsDroppedSilently", Lines({Line("3", "124", "358460183", "111", "Fake")}), true, {},
                   {}},
        // No name columns at all: the shortest valid lines, 33 to 39 characters.
        TParseCase{"LinesWithoutNameColumns",
                   Lines({Line("1", "7", "N7", "100", "").substr(0, 33), Line("2", "8", "N8", "011", "").substr(0, 39)}),
                   true, {{7, ulCashier, 1, "N7", ""}, {8, ulSeniorCashier, 0x300, "N8", ""}}, {}},
        TParseCase{"EmptyFile", "", true, {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each column is judged on its own, as zero or another digit. The text must be exactly three
// digits: a blank, a missing column or a minus sign is refused, although "-11" would pass as a
// number.
TEST(UsersFileRights, ColumnsMapToKeyboardScannerCard) {
    struct {
        const char* Text;
        bool Ok;
        std::uint32_t Rights;
    } cases[] = {{"000", true, 0},      {"100", true, urKeyboard}, {"010", true, urScanner},
                 {"001", true, urCard}, {"111", true, 0x301},      {"1 1", false, 0},
                 {"11", false, 0},      {"-11", false, 0}};
    for (auto& c : cases) {
        // Starts with other bits set, so "000" passes only if ParseRights really overwrites the
        // value.
        std::uint32_t rights = 0xFFFF;
        EXPECT_EQ(ParseRights(c.Text, rights), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(rights, c.Rights) << c.Text;
        }
    }
}

// ---------------------------------------------------------------- reloads and the current user

class UsersReload : public ::testing::Test {
protected:
    TRecordingView View;
    TUserManager Users;
    const std::string First = Lines({Line("1", "501", "T-501", "100", "Anna"), Line("1", "502", "T-502", "100", "Boris")});
    const std::string Second = Lines({Line("1", "601", "T-601", "100", "Vera")});
};

TEST_F(UsersReload, KeepsTheCurrentTextUserUntilItIsFreed) {
    ASSERT_TRUE(Users.LoadTextUsers(First, true));
    ASSERT_TRUE(Users.Login(pcEnter, "T-502"));
    TUserRecord* current = Users.CurrentUser();

    ASSERT_TRUE(Users.LoadTextUsers(Second, false));
    // The pointer itself must survive the reload, since the caller may still hold it. The record
    // is no longer in TextUsers(), yet FindUserByNumber finds it because it is the current user.
    EXPECT_EQ(Users.CurrentUser(), current);
    EXPECT_EQ(Users.CurrentUserName(), "Boris");
    EXPECT_EQ(Users.FindUserByNumber(502), current);
    EXPECT_TRUE(Users.FromTextList());
    ASSERT_EQ(Users.TextUsers().size(), 1u);
    EXPECT_FALSE(Users.Login(pcEnter, "T-501"));  // no longer in the file
    EXPECT_TRUE(Users.Login(pcEnter, "T-601"));
    ASSERT_TRUE(Users.Login(pcEnter, "T-601"));

    // Freeing the current user also takes the record out of the list, which held just this one and
    // is empty afterwards.
    Users.FreeCurrentUser();
    EXPECT_EQ(Users.CurrentUser(), nullptr);
    EXPECT_EQ(Users.FindUserByNumber(601), nullptr);
    EXPECT_TRUE(Users.TextUsers().empty());
}

TEST_F(UsersReload, CurrentTextUserSurvivesAReloadAfterAFailedLogin) {
    ASSERT_TRUE(Users.LoadTextUsers(First, true));
    ASSERT_TRUE(Users.Login(pcEnter, "T-501"));
    // The reload must therefore not rely on FromTextList() to decide whether the current record is
    // still needed.
    ASSERT_FALSE(Users.Login(pcEnter, "wrong"));  // clears the text flag, keeps the user
    ASSERT_TRUE(Users.LoadTextUsers(Second, false));
    ASSERT_NE(Users.CurrentUser(), nullptr);
    EXPECT_EQ(Users.CurrentUserNumber(), 501);
    EXPECT_EQ(Users.CurrentUserName(), "Anna");
    // This text has a line for 501 again, so a fresh record with the same code arrives while the
    // old one is still the current user.
    ASSERT_TRUE(Users.LoadTextUsers(First, false));  // and another reload
    EXPECT_EQ(Users.CurrentUserName(), "Anna");
    Users.FreeCurrentUser();
    EXPECT_EQ(Users.CurrentUser(), nullptr);
}

TEST_F(UsersReload, FreeingABuiltInUserDoesNothing) {
    ASSERT_TRUE(Users.Login(pcEnter, "530948162"));
    Users.FreeCurrentUser();
    // A built-in user belongs to no users file, so the user stays logged in and the number is
    // still there.
    EXPECT_EQ(Users.CurrentUserNumber(), 65535);
}

TEST_F(UsersReload, ReloadOnAnotherThreadWhileLoginsRun) {
    ASSERT_TRUE(Users.LoadTextUsers(First, true));
    std::atomic<bool> done{false};
    // No ASSERT may stand between here and join(): it would return from the test, and destroying a
    // thread that was not joined ends the program.
    std::thread watcher([&] {
        // Swaps the two texts 300 times, so T-501 and T-601 are valid in turn.
        for (int i = 0; i < 300; ++i) Users.LoadTextUsers(i % 2 ? First : Second, false);
        done = true;
    });
    while (!done) {
        // A swap between the two tries can make both logins fail, which is no error. The name is
        // checked just after a success, when the current user's record must be readable whatever
        // the other thread loads.
        if (Users.Login(pcEnter, "T-501") || Users.Login(pcEnter, "T-601")) {
            EXPECT_FALSE(Users.CurrentUserName().empty());
        }
    }
    watcher.join();
    EXPECT_TRUE(View.Notes.empty());
}

// ---------------------------------------------------------------- hand-over through the configuration manager

class UsersHandOver : public ::testing::Test {
protected:
    void SetUp() override { PosSettings = DefaultPosSettings(); }
    std::unique_ptr<TConfigManager> Open() {
        auto cfg = std::make_unique<TConfigManager>(Program.Str(), Work.Str(), Users);
        // Also drops whatever was reported while reading an existing "users.dat", so a test that
        // needs those notes cannot use this helper.
        View.Notes.clear();  // the note about the new "POS.dat"
        return cfg;
    }
    std::vector<std::string> ProgramFiles() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(Program.Path)) names.push_back(e.path().filename());
        // The order of a directory iterator is unspecified, so the names are sorted to be
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    TTempDir Program;
    TTempDir Work;
    TRecordingView View;
    TUserManager Users;
    const std::string First = Lines({Line("1", "501", "T-501", "100", "Anna")});
    const std::string Second = Lines({Line("2", "601", "T-601", "100", "Vera")});
};

TEST_F(UsersHandOver, ClaimsOnlyTheUsersFileInAnyLetterCase) {
    auto cfg = Open();
    struct {
        const char* Name;
        bool Claimed;
    } cases[] = {{"users.txt", true},  {"USERS.TXT", true},      {"Users.Txt", true}, {"users.dat", false},
                 {"users.txt.bak", false}, {"xusers.txt", false}, {"", false},         {"screen.txt", false}};
    for (auto& c : cases) {
        // The answer for a claimed file is the folder where it should be put; an empty string
        // means the file is not for this manager.
        EXPECT_EQ(cfg->AcceptFile(c.Name), c.Claimed ? Program.Str() : std::string()) << c.Name;
    }
}

TEST_F(UsersHandOver, ExistingUsersDatIsReadAtStart) {
    WriteText(Program.File("users.dat"), First);
    auto cfg = Open();
    ASSERT_EQ(Users.TextUsers().size(), 1u);
    EXPECT_EQ(Users.TextUsers()[0]->UserNumber, 501);
}

TEST_F(UsersHandOver, ArrivingFileReplacesUsersDatAndIsRead) {
    auto cfg = Open();
    WriteText(Program.File("users.txt"), First);
    cfg->FileArrived("users.txt");
    // The arriving file is moved rather than copied, so "users.dat" must be the one file left.
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"users.dat"});
    EXPECT_EQ(ReadText(Program.File("users.dat")), First);
    ASSERT_TRUE(Users.Login(pcEnter, "T-501"));

    // The second file comes while a user of the first one is logged in, and its name differs in
    // letter case, which also has to work for the move.
    WriteText(Program.File("USERS.TXT"), Second);
    cfg->FileArrived("USERS.TXT");
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"users.dat"});
    EXPECT_EQ(ReadText(Program.File("users.dat")), Second);
    EXPECT_TRUE(Users.Login(pcEnter, "T-601"));
    EXPECT_FALSE(Users.Login(pcEnter, "T-501"));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(UsersHandOver, FailedTakeOverKeepsTheOldFileAndItsUsers) {
    auto cfg = Open();
    WriteText(Program.File("users.txt"), First);
    cfg->FileArrived("users.txt");
    // The announced file is gone before it could be taken over.
    cfg->FileArrived("users.txt");
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{"Ошибка при обновлении каталога пользователей !"});
    EXPECT_EQ(ReadText(Program.File("users.dat")), First);
    EXPECT_TRUE(Users.Login(pcEnter, "T-501"));
}

TEST_F(UsersHandOver, ReloadWithNothingPendingReadsUsersDatAgain) {
    auto cfg = Open();
    EXPECT_FALSE(cfg->ApplyUsersFile(true));  // no "users.dat" yet: false, no note
    EXPECT_TRUE(View.Notes.empty());
    EXPECT_FALSE(cfg->ApplyUsersFile(false));  // nothing pending

    WriteText(Program.File("users.dat"), First);
    // With true the file is read even though none is pending, in contrast to the call with false
    // above.
    EXPECT_TRUE(cfg->ApplyUsersFile(true));
    ASSERT_TRUE(Users.Login(pcEnter, "T-501"));
    EXPECT_TRUE(Users.FromTextList());

    // A cashier from the users file logs out: the record goes, the file is read again.
    Users.FreeCurrentUser();
    EXPECT_TRUE(cfg->ApplyUsersFile(true));
    EXPECT_EQ(Users.CurrentUser(), nullptr);
    EXPECT_TRUE(Users.Login(pcEnter, "T-501"));
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"users.dat"});
}

TEST_F(UsersHandOver, DamagedUsersFileKeepsTheLinesBeforeTheDamage) {
    auto cfg = Open();
    WriteText(Program.File("users.txt"), First + "garbage\r\n" + Second);
    cfg->FileArrived("users.txt");
    // The one user is 501: the line for 601 comes after the damage and is not loaded.
    EXPECT_EQ(Users.TextUsers().size(), 1u);
    EXPECT_EQ(View.NoteTexts(nkError).size(), 1u);
    // The take-over does not depend on the contents; the file is stored byte for byte as it came,
    // damage included.
    EXPECT_EQ(ReadText(Program.File("users.dat")), First + "garbage\r\n" + Second);
}

}  // namespace
