/*
 * Checks how users are found by login code and channel, by number and by walking the lists, and
 * how new user numbers and the built-in codes are worked out. The login fixture fills three lists
 * that overlap on purpose: built-in users, configured users and users read from a text file. The
 * order of the steps matters, because the text file is loaded last and its lines are checked
 * against the codes already present. PosSettings is shared by all tests, so those that change the
 * desk number put the defaults back at the end.
 */
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <thread>

#include "Autorize.h"
#include "Cmds.h"
#include "Cp1251.h"
#include "ConfigTestUtil.h"
#include "POSSet.h"
#include "RecordingView.h"

using namespace cfgtest;

namespace {

TUserRecord MakeUser(const char* name, const char* code, std::uint32_t rights, TUserLevel level,
                     std::int32_t number, std::int32_t offset = 0) {
    // The braces zero the whole record first, so the fields not set here start at 0. The offset
    // identifies a configured user for DeleteUser, so users to be deleted need different ones.
    TUserRecord u{};
    u.Rights = rights;
    u.Level = level;
    u.ConfigOffset = offset;
    u.UserNumber = number;
    SetUserName(u, name);
    SetUserLoginCode(u, code);
    return u;
}

// One users-file line from its columns.
std::string Line(char level, const std::string& number, const std::string& code, const std::string& rights,
                 const std::string& name, const std::string& tail = "") {
    // Each field overwrites as many blanks as it has characters, so the later columns stay in
    // place. The level is at 0, the number at 2, the code at 9, the rights at 30 and the name at
    // 39.
    std::string l(59, ' ');
    l[0] = level;
    l.replace(2, number.size(), number);
    l.replace(9, code.size(), code);
    l.replace(30, rights.size(), rights);
    l.replace(39, name.size(), name);
    return l + tail;
}

// 43 characters is the longest login code a record can hold.
const std::string kCode43(43, '7');

// Built-in users with their default codes; two configured users; a users file.
class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PosSettings = DefaultPosSettings();
        Users.AddUser(MakeUser("Card only", "CARD-1", urCard, ulCashier, 2311, 884));
        Users.AddUser(MakeUser("Senior", "S-42", urKeyboard | urScanner, ulSeniorCashier, 2312, 1016));
        Users.AddUser(MakeUser("Long code", kCode43.c_str(), urKeyboard, ulCashier, 2313, 1148));
        // This user has the same code as the built-in cashier but may also use a card. The code
        // alone therefore does not decide who logs in; the channel does too.
        Users.AddUser(MakeUser("Shadow", "530948162", urKeyboard | urCard, ulAdministrator, 2314, 1280));
        const std::string file = Line('1', "  501", "T-501", "110", "Text cashier") + "\r\n" +
                                 Line('2', "502", "S-42X", "011", "Text senior") + "\r\n" +
                                 Line('1', "503", "CARD-1", "111", "Code taken") + "\r\n" +
                                 Line('1', "504", "T-504", "100", "Text card") + "\r\n";
        // The load succeeds even though one line is dropped for its taken code.
        ASSERT_TRUE(Users.LoadTextUsers(file, true));
    }

    TRecordingView View;
    TUserManager Users;
};

struct TLoginCase {
    const char* Name;
    std::uint8_t Channel;
    std::string Code;
    bool Ok;
    std::int32_t Number;  // current user's number afterwards
    TUserLevel Level;
    bool FromText;
};

class LoginTable : public LoginFixture, public ::testing::WithParamInterface<TLoginCase> {};

// A user who has the code but not the right for the channel does not end the search; later users
// are still tried. The fixture is new for each case, so a refused login leaves number 0, level
// ulNone and a cleared text flag.
TEST_P(LoginTable, FindsTheFirstUserWithTheCodeAndTheChannel) {
    const TLoginCase& c = GetParam();
    EXPECT_EQ(Users.Login(c.Channel, c.Code.c_str(), static_cast<std::int32_t>(c.Code.size())), c.Ok);
    EXPECT_EQ(Users.CurrentUserNumber(), c.Number);
    EXPECT_EQ(Users.CurrentUserLevel(), c.Level);
    EXPECT_EQ(Users.FromTextList(), c.FromText);
}

// Codes are compared whole and with letter case: "S-4" does not match "S-42", and a 44-character
// code is refused rather than cut to the 43 that would match. Channels 32 and 200 lie beyond the
// 32 bits of the rights mask, and shifting a 32-bit value that far is undefined in C++, so they
// have to be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTable,
    ::testing::Values(
        TLoginCase{"BuiltInAdministrator", pcEnter, "358460183", true, 65533, ulAdministrator, false},
        TLoginCase{"BuiltInSenior", pcEnter, "846305291", true, 65534, ulSeniorCashier, false},
        TLoginCase{"BuiltInCashier", pcEnter, "530948162", true, 65535, ulCashier, false},
        // The shadowing configured user holds the card right the built-in cashier lacks.
        TLoginCase{"BuiltInCodeByCardFindsTheConfiguredHolder", pcCardData, "530948162", true, 2314,
                   ulAdministrator, false},
        TLoginCase{"BuiltInCodeByScanner", pcScanData, "358460183", false, 0, ulNone, false},
        TLoginCase{"ConfiguredByCard", pcCardData, "CARD-1", true, 2311, ulCashier, false},
        TLoginCase{"ConfiguredWithoutKeyboardRight", pcEnter, "CARD-1", false, 0, ulNone, false},
        TLoginCase{"ConfiguredByScanner", pcScanData, "S-42", true, 2312, ulSeniorCashier, false},
        TLoginCase{"CodeOf43Characters", pcEnter, kCode43, true, 2313, ulCashier, false},
        TLoginCase{"CodeOf44Characters", pcEnter, kCode43 + "7", false, 0, ulNone, false},
        TLoginCase{"EmptyCode", pcEnter, "", false, 0, ulNone, false},
        TLoginCase{"LetterCaseCounts", pcEnter, "t-501", false, 0, ulNone, false},
        TLoginCase{"PrefixOfACode", pcEnter, "S-4", false, 0, ulNone, false},
        TLoginCase{"TextUserByKeyboard", pcEnter, "T-501", true, 501, ulCashier, true},
        TLoginCase{"TextUserByScanner", pcScanData, "T-501", true, 501, ulCashier, true},
        TLoginCase{"TextUserWithoutCardRight", pcCardData, "T-501", false, 0, ulNone, false},
        TLoginCase{"TextUserByCard", pcCardData, "S-42X", true, 502, ulSeniorCashier, true},
        TLoginCase{"TextUserKeyboardOnly", pcEnter, "T-504", true, 504, ulCashier, true},
        TLoginCase{"UnusedChannel", pcPay, "T-501", false, 0, ulNone, false},
        TLoginCase{"ChannelAbove31", 32, "358460183", false, 0, ulNone, false},
        TLoginCase{"ChannelFarAbove31", 200, "358460183", false, 0, ulNone, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LoginFixture, CodeSharedWithAnEarlierListWasDroppedFromTheFile) {
    // "CARD-1" is a configured user's code: the users-file line 503 was dropped.
    EXPECT_EQ(Users.TextUsers().size(), 3u);
    EXPECT_EQ(Users.FindUserByNumber(503), nullptr);
    // Dropping the line is silent: the view gets no note about it.
    EXPECT_TRUE(View.Notes.empty());
}

// After a failed attempt the text flag no longer describes the current user: user 501 from the
// file is still logged in, yet the flag is false. Code that relies on the flag must read it right
// after a successful login.
TEST_F(LoginFixture, FailedLoginKeepsTheCurrentUserButClearsTheTextFlag) {
    ASSERT_TRUE(Users.Login(pcEnter, "T-501"));
    ASSERT_TRUE(Users.FromTextList());
    EXPECT_FALSE(Users.Login(pcEnter, "nobody"));
    EXPECT_EQ(Users.CurrentUserNumber(), 501);
    EXPECT_EQ(Users.CurrentUserName(), "Text cashier");
    EXPECT_FALSE(Users.FromTextList());
}

TEST_F(LoginFixture, CodeLengthIsTheGivenLength) {
    // Only the first five characters count, so the code need not end with a zero.
    EXPECT_TRUE(Users.Login(pcEnter, "T-501garbage", 5));
    EXPECT_EQ(Users.CurrentUserNumber(), 501);
    // A length of 0 means an empty code and is refused. It does not ask for the string to be
    // measured, as leaving the length out does.
    EXPECT_FALSE(Users.Login(pcEnter, "T-501", 0));
    EXPECT_FALSE(Users.Login(pcEnter, nullptr, 5));
}

// These getters can be called before anyone has logged in.
TEST_F(LoginFixture, NoCurrentUserAnswersZeroAndEmpty) {
    EXPECT_EQ(Users.CurrentUser(), nullptr);
    EXPECT_EQ(Users.CurrentUserNumber(), 0);
    EXPECT_EQ(Users.CurrentUserLevel(), ulNone);
    EXPECT_EQ(Users.CurrentUserName(), "");
}

struct TUniqueCase {
    const char* Name;
    std::string Code;
    int ExceptNumber;  // 0: none
    bool Unique;
};

class CodeUniqueness : public LoginFixture, public ::testing::WithParamInterface<TUniqueCase> {};

// Excepting the user being edited lets that user keep the same code: "S-42" is free for 2312 but
// taken for everyone else. The check ignores channel rights, so a code counts as taken even when
// its holder could not use it on some channel.
TEST_P(CodeUniqueness, CountsEveryListButTheExceptedUser) {
    const TUniqueCase& c = GetParam();
    const TUserRecord* except = c.ExceptNumber ? Users.FindUserByNumber(c.ExceptNumber) : nullptr;
    // Without this check a missing user would give a null exception, and the case would quietly
    // test something else.
    if (c.ExceptNumber) {
        ASSERT_NE(except, nullptr);
    }
    EXPECT_EQ(Users.IsCodeUnique(c.Code, except), c.Unique);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeUniqueness,
    ::testing::Values(TUniqueCase{"NewCode", "9999", 0, true},
                      TUniqueCase{"BuiltInCode", "846305291", 0, false},
                      TUniqueCase{"ConfiguredCode", "S-42", 0, false},
                      TUniqueCase{"UsersFileCode", "T-504", 0, false},
                      TUniqueCase{"KeepingOwnCode", "S-42", 2312, true},
                      TUniqueCase{"TakingAnothersCode", "CARD-1", 2312, false},
                      // Two holders (built-in cashier and "Shadow"): excepting one leaves the other.
                      TUniqueCase{"SharedCodeExceptOneHolder", "530948162", 2314, false},
                      TUniqueCase{"CaseDiffers", "s-42", 0, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LoginFixture, SearchByNumberGoesCurrentBuiltInConfiguredThenFile) {
    // A configured and a users-file user that carry built-in and duplicate numbers.
    TUserRecord* a = Users.AddUser(MakeUser("Dup A", "DA", urKeyboard, ulCashier, 501, 2000));
    TUserRecord* b = Users.AddUser(MakeUser("Dup B", "DB", urKeyboard, ulCashier, 501, 2132));
    Users.AddUser(MakeUser("Fake admin", "FA", urKeyboard, ulCashier, 65533, 2264));
    // The built-in user is found although a configured user has the same number, so a stored
    // number cannot hide a built-in one.
    EXPECT_EQ(Users.FindUserByNumber(65533), &Users.BuiltInUser(0));
    EXPECT_EQ(Users.FindUserByNumber(501), b);  // configured, last first, before the file
    ASSERT_TRUE(Users.Login(pcEnter, "DA"));
    // Logging in changes the answer for the same number: 501 gave the last configured user before,
    // and now gives the current one.
    EXPECT_EQ(Users.FindUserByNumber(501), a);  // the current user first
    EXPECT_EQ(UserName(*Users.FindUserByNumber(504)), "Text card");
    EXPECT_EQ(Users.FindUserByNumber(12345), nullptr);
}

// Returning true ends only the list being walked. Stopping at 2312 skips 2313 and 2314, but the
// walk goes on with 501 and 502 from the file, where the second stop skips 504. Built-in users are
// not visited.
TEST_F(LoginFixture, WalkVisitsConfiguredThenFileUsersAndStopsAList) {
    std::vector<std::int32_t> seen;
    Users.ForEachUser([&](TUserRecord& u) {
        seen.push_back(u.UserNumber);
        return u.UserNumber == 2312 || u.UserNumber == 502;
    });
    EXPECT_EQ(seen, (std::vector<std::int32_t>{2311, 2312, 501, 502}));
}

TEST_F(LoginFixture, DeletingTheCurrentUserLeavesNoCurrentUser) {
    ASSERT_TRUE(Users.Login(pcScanData, "S-42"));
    // DeleteUser takes the configuration offset, not the user number. No user has this offset, so
    // nothing is removed and the current user stays.
    EXPECT_FALSE(Users.DeleteUser(4242));
    EXPECT_NE(Users.CurrentUser(), nullptr);
    // Offset 1016 belongs to the user who is logged in. The current user has to be cleared along
    // with the record, or it would point at a record that is gone.
    EXPECT_TRUE(Users.DeleteUser(1016));
    EXPECT_EQ(Users.CurrentUser(), nullptr);
    EXPECT_FALSE(Users.Login(pcScanData, "S-42"));
    EXPECT_EQ(Users.ConfigUsers().size(), 3u);
}

// With no numbered users, the first number depends on the desk alone. Once there is one, the desk
// no longer matters and the largest stored number decides.
TEST(UserNumbers, FirstUsersOfADeskAndRenumbering) {
    PosSettings = DefaultPosSettings();
    TUserManager users;
    EXPECT_EQ(users.NextUserNumber(), 2311);
    PosSettings.DeskNumber = 2;
    EXPECT_EQ(users.NextUserNumber(), 661);
    users.AddUser(MakeUser("A", "1", urKeyboard, ulCashier, 0));
    EXPECT_EQ(users.NextUserNumber(), 661);  // no user with a number above 0
    users.AddUser(MakeUser("B", "2", urKeyboard, ulCashier, 700));
    // 680 is added after 700, which shows that the largest number counts and not the last one
    // added.
    users.AddUser(MakeUser("C", "3", urKeyboard, ulCashier, 680));
    EXPECT_EQ(users.NextUserNumber(), 701);  // the largest plus one
    PosSettings = DefaultPosSettings();
}

// A stored number at the end of the range leaves no number for a new user:
// 0 says so, and a desk number no check has seen cannot overflow the block.
TEST(UserNumbers, NoNumberPastTheLargestStoredOne) {
    PosSettings = DefaultPosSettings();
    TUserManager users;
    // Adding one to this number would overflow a signed 32-bit integer.
    users.AddUser(MakeUser("A", "1", urKeyboard, ulCashier, std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(users.NextUserNumber(), 0);
    TUserManager none;
    // Desk 2 already starts at 661, so a desk number of 21474836 would put the first number far
    // past the 32-bit range. The answer is 0 instead of a wrapped value.
    PosSettings.DeskNumber = std::numeric_limits<std::int32_t>::max() / 100;
    EXPECT_EQ(none.NextUserNumber(), 0);
    PosSettings = DefaultPosSettings();
}

// The negative offsets keep built-in users apart from the configured ones, whose offsets here are
// positive. They may log in by keyboard only, which is why their codes fail on the scanner.
TEST(BuiltInUsers, FixedRecordsInTableOrder) {
    TUserManager users;
    struct {
        const char* NameUtf8;
        TUserLevel Level;
        std::int32_t Offset, Number;
    } expected[] = {{"администратор системы", ulAdministrator, -1, 65533},
                    {"старший кассир", ulSeniorCashier, -2, 65534},
                    {"кассир", ulCashier, -3, 65535}};
    for (int i = 0; i < 3; ++i) {
        const TUserRecord& u = users.BuiltInUser(i);
        EXPECT_EQ(u.Tag, kTagUserRecord);
        EXPECT_EQ(u.Rights, urKeyboard);
        EXPECT_EQ(u.Level, expected[i].Level);
        EXPECT_EQ(u.ConfigOffset, expected[i].Offset);
        EXPECT_EQ(u.UserNumber, expected[i].Number);
        // Names are stored in code page 1251 while the expected texts are UTF-8, so they are
        // converted before comparing.
        EXPECT_EQ(plat::Cp1251ToUtf8(UserName(u)), expected[i].NameUtf8);
        EXPECT_EQ(u.CloseTime, 0.0);
        for (auto b : u.Reserved1) EXPECT_EQ(b, 0);
        for (auto b : u.Reserved2) EXPECT_EQ(b, 0);
    }
}

// A name may fill all 40 bytes, so reading it must stop at the size of the field and not look for
// a zero. A login code is cut at 43, which always leaves the last byte as a terminator.
TEST(BuiltInUsers, NameOfFortyCharactersHasNoTerminator) {
    TUserRecord u{};
    SetUserName(u, std::string(45, 'N'));
    EXPECT_EQ(UserName(u), std::string(40, 'N'));
    SetUserLoginCode(u, std::string(50, 'C'));
    EXPECT_EQ(UserLoginCode(u), std::string(43, 'C'));
    EXPECT_EQ(u.LoginCode[43], 0);
}

// ---------------------------------------------------------------- built-in codes from Torvane.ini

struct TIniCase {
    const char* Name;
    const char* Text;  // nullptr: no file
    const char* Admin;
    const char* Senior;
    const char* Cashier;
};

class BuiltInCodesFile : public ::testing::TestWithParam<TIniCase> {};

TEST_P(BuiltInCodesFile, KeysOverrideTheDefaults) {
    const TIniCase& c = GetParam();
    TTempDir dir;
    // A null text leaves the folder without a file, while an empty text creates an empty file;
    // both must give the defaults.
    if (c.Text) WriteText(dir.File("Torvane.ini"), c.Text);
    const TBuiltInCodes codes = ReadBuiltInCodes(BuiltInCodesPath(dir.Str()));
    EXPECT_EQ(codes.Administrator, c.Admin);
    EXPECT_EQ(codes.SeniorCashier, c.Senior);
    EXPECT_EQ(codes.Cashier, c.Cashier);
}

// Each key is judged alone, so one bad value leaves the other codes as they are. A value of 44
// characters is dropped for the default and not shortened to 43. Blanks around keys and values are
// removed, both line endings work, and unknown keys and lines starting with ; or # are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltInCodesFile,
    ::testing::Values(
        TIniCase{"NoFile", nullptr, "358460183", "846305291", "530948162"},
        TIniCase{"EmptyFile", "", "358460183", "846305291", "530948162"},
        TIniCase{"AllThree", "AdministratorCode=A1\nSeniorCashierCode=S2\r\nCashierCode=C3\n", "A1", "S2", "C3"},
        TIniCase{"OneKeyBlanksAndComments", "; codes\n# more\n  CashierCode =  777  \nOther=1\n", "358460183",
                 "846305291", "777"},
        TIniCase{"EmptyValueKeepsDefault", "AdministratorCode=\n", "358460183", "846305291", "530948162"},
        TIniCase{"TooLongValueKeepsDefault",
                 "SeniorCashierCode=12345678901234567890123456789012345678901234\n", "358460183", "846305291",
                 "530948162"},
        TIniCase{"LongestValue", "SeniorCashierCode=1234567890123456789012345678901234567890123\n", "358460183",
                 "1234567890123456789012345678901234567890123", "530948162"},
        TIniCase{"LineWithoutEquals", "CashierCode\n", "358460183", "846305291", "530948162"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A replaced code takes the place of the default, so the old one stops working. The codes left
// unset keep their defaults, and the user's number does not change.
TEST(BuiltInUsers, ConfiguredCodesReplaceTheDefaults) {
    TBuiltInCodes codes;
    codes.Cashier = "NEW-CASHIER";
    TUserManager users(codes);
    EXPECT_FALSE(users.Login(pcEnter, "530948162"));
    EXPECT_TRUE(users.Login(pcEnter, "NEW-CASHIER"));
    EXPECT_EQ(users.CurrentUserNumber(), 65535);
    EXPECT_STREQ(users.AdministratorCode(), "358460183");
}

}  // namespace
