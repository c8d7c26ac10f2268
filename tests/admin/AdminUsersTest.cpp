// The users page of the administrator form: showing, adding, changing and
// deleting users, the form checks and the login-code uniqueness.
#include <QCheckBox>
#include <algorithm>
#include <cstring>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "AdminFixture.h"
#include "Cp1251.h"

namespace {

// The enabled state of the five buttons on the users page as one value, so a test can check the
// whole mode of the page in one comparison.
struct TButtons {
    bool Add, Change, Delete, Apply, Cancel;
    bool operator==(const TButtons&) const = default;
};
// GoogleTest uses this to print a mismatch. Each button is a 1 or a 0 in the order of the fields,
// so the editing mode prints as 00011 and a selected user as 11100.
std::ostream& operator<<(std::ostream& os, const TButtons& b) {
    return os << b.Add << b.Change << b.Delete << b.Apply << b.Cancel;
}
// The values are matched to the fields by position, so their order here must follow the
// declaration of TButtons.
TButtons ButtonsOf(const TSysAdminForm800& f) {
    return {f.btnAddUser->isEnabled(), f.btnChangeUser->isEnabled(), f.btnDeleteUser->isEnabled(),
            f.btnApplyUser->isEnabled(), f.btnCancelUser->isEnabled()};
}
// The three modes of the page: nothing chosen, a user being edited, and a configured user
// selected. While editing, just applying and cancelling are possible.
constexpr TButtons kBrowse{true, false, false, false, false};
constexpr TButtons kEdit{false, false, false, true, true};
constexpr TButtons kSelected{true, true, true, false, false};

class AdminUsers : public AdminFixture {
protected:
    // A configured user stored in "POS.dat".
    TUserRecord* Configure(const char* name, const char* code, TUserLevel level = ulCashier,
                           std::uint32_t rights = urKeyboard) {
        // The user goes into the list in memory first and then into the file. AddUserRecord
        // returns 0 on failure, and after it the record's ConfigOffset can be used to find it in
        // "POS.dat". The returned pointer still belongs to Users.
        TUserRecord* u = Users->AddUser(MakeUser(name, code, level, rights));
        EXPECT_NE(Config->AddUserRecord(*u), 0);
        return u;
    }
    // Adds a user as if read from the users file: straight into the text list, with a number
    // chosen by the caller and without a record in "POS.dat". The lists stay locked until the
    // function returns.
    TUserRecord* TextUser(const char* name, const char* code, std::int32_t number) {
        auto lock = Users->LockLists();
        Users->TextUsers().push_back(std::make_unique<TUserRecord>(MakeUser(name, code)));
        Users->TextUsers().back()->Tag = kTagUserRecord;
        Users->TextUsers().back()->UserNumber = number;
        return Users->TextUsers().back().get();
    }
    // The user records of "POS.dat" that are not deleted, in file order.
    std::vector<TUserRecord> StoredUsers() const {
        std::vector<TUserRecord> out;
        for (const std::string& body : StoredRecords(crUser)) {
            TUserRecord u{};
            EXPECT_EQ(body.size(), sizeof u);
            // Copies no more than the body holds, so a record of the wrong length fails the size
            // check above without reading past its end.
            std::memcpy(&u, body.data(), std::min(body.size(), sizeof u));
            out.push_back(u);
        }
        return out;
    }
    static void Type(TSysAdminForm800& f, const char* name, const char* pass) {
        f.edtUserName->setText(QString::fromUtf8(name));
        f.edtUserPass->setText(QString::fromUtf8(pass));
    }
};

TEST_F(AdminUsers, ListShowsConfiguredThenUsersFileUsers) {
    Configure("Иванова", "1111");
    TextUser("Петров", "2222", 5);
    // Added after the users-file user, yet expected above it: the list shows all configured users
    // first, whatever the order of adding.
    Configure("Сидорова", "3333");
    RunForm([](TSysAdminForm800& f) {
        ASSERT_EQ(f.lbxUsers->count(), 3);
        EXPECT_EQ(f.lbxUsers->item(0)->text(), QStringLiteral("Иванова"));
        EXPECT_EQ(f.lbxUsers->item(1)->text(), QStringLiteral("Сидорова"));
        EXPECT_EQ(f.lbxUsers->item(2)->text(), QStringLiteral("Петров"));
        EXPECT_EQ(ButtonsOf(f), kBrowse);
        EXPECT_FALSE(f.edtUserName->isEnabled());
        EXPECT_FALSE(f.CbCanSkidka->isVisible());
    });
}

TEST_F(AdminUsers, NewUserStartsAsAdministratorWithNoSourceAndNeedsAName) {
    RunForm([&](TSysAdminForm800& f) {
        f.PageControl1->setCurrentWidget(f.TabSheet4);
        f.btnAddUser->click();
        EXPECT_EQ(ButtonsOf(f), kEdit);
        EXPECT_TRUE(f.rbSysAdmin->isChecked());
        EXPECT_FALSE(f.cbKeyBoard->isChecked() || f.cbScanCode->isChecked() || f.cbMCard->isChecked());
        EXPECT_TRUE(f.edtUserName->text().isEmpty());
        EXPECT_TRUE(f.edtUserPass->text().isEmpty());
        EXPECT_TRUE(f.edtUserName->isEnabled());
        EXPECT_EQ(f.edtUserPass->echoMode(), QLineEdit::Password);
        // Applying with an empty name gives the note and leaves the page in editing mode, so the
        // entry can be completed.
        f.btnApplyUser->click();
        EXPECT_EQ(ButtonsOf(f), kEdit);  // still editing
    });
    EXPECT_EQ(Notes(nkInformation), std::vector<std::string>{"Не задано имя пользователя !"});
}

// One row of input for the checks. Source says whether a password source is ticked, Role whether a
// user class is chosen, and Note is the one message expected.
struct TCheckCase {
    const char* Name;
    const char* Pass;
    bool Source;
    bool Role;
    const char* Note;
};

// The checks run in the order name, password, source, class and stop at the first that fails. The
// last row breaks all four and still gives just the note about the name. Letters, signs, a leading
// blank and eleven nines, which do not fit in 32 bits, are refused as passwords.
TEST_F(AdminUsers, FormChecksStopAtTheFirstFailure) {
    const TCheckCase cases[] = {
        {"", "123", true, true, "Не задано имя пользователя !"},
        {" Иванова", "123", true, true, "Не задано имя пользователя !"},
        {"Иванова", "", true, true, "Не задан пароль пользователя !"},
        {"Иванова", " 123", true, true, "Не задан пароль пользователя !"},
        {"Иванова", "12a3", true, true, "Не задан пароль пользователя !"},
        {"Иванова", "99999999999", true, true, "Не задан пароль пользователя !"},
        // The keypad types digits only: a sign would make a login code nobody can type.
        {"Иванова", "-5", true, true, "Не задан пароль пользователя !"},
        {"Иванова", "+7", true, true, "Не задан пароль пользователя !"},
        {"Иванова", "123", false, true, "Не задан ни один источник ввода пароля !"},
        {"Иванова", "123", true, false, "Не задан класс пользователя !"},
        {"", "x", false, false, "Не задано имя пользователя !"},
    };
    RunForm([&](TSysAdminForm800& f) {
        for (const TCheckCase& c : cases) {
            View.Notes.clear();
            f.btnAddUserClick();
            Type(f, c.Name, c.Pass);
            f.cbScanCode->setChecked(c.Source);
            if (!c.Role) {
                // Qt does not let the checked button of an exclusive group be unchecked, so
                // exclusivity is switched off to reach a state with no class at all. It is
                // switched on again before the next row starts a new user.
                for (QRadioButton* rb : {f.rbSysAdmin, f.rbMCass, f.rbCass}) rb->setAutoExclusive(false);
                f.rbSysAdmin->setChecked(false);
            }
            f.btnApplyUser->click();
            EXPECT_EQ(Notes(nkInformation), std::vector<std::string>{c.Note}) << c.Name << "/" << c.Pass;
            for (QRadioButton* rb : {f.rbSysAdmin, f.rbMCass, f.rbCass}) rb->setAutoExclusive(true);
            f.btnCancelUser->click();
        }
    });
    EXPECT_TRUE(Users->ConfigUsers().empty());
}

TEST_F(AdminUsers, AddedUserIsStoredNumberedListedAndCanLogIn) {
    RunForm([&](TSysAdminForm800& f) {
        f.btnAddUser->click();
        Type(f, "Кузнецова Анна", "7777");
        f.cbMCard->setChecked(true);
        f.cbKeyBoard->setChecked(true);
        f.rbCass->setChecked(true);
        f.btnApplyUser->click();
        EXPECT_EQ(ButtonsOf(f), kBrowse);
        EXPECT_FALSE(f.edtUserName->isEnabled());
        ASSERT_EQ(f.lbxUsers->count(), 1);
        // The new line becomes the current one, but the page is in browsing mode: changing or
        // deleting needs the line to be selected first.
        EXPECT_EQ(f.lbxUsers->currentRow(), 0);
        EXPECT_EQ(f.lbxUsers->item(0)->text(), QStringLiteral("Кузнецова Анна"));
    });
    EXPECT_TRUE(View.Notes.empty());
    const auto stored = StoredUsers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(UserName(stored[0]), plat::Utf8ToCp1251("Кузнецова Анна"));
    EXPECT_EQ(UserLoginCode(stored[0]), "7777");
    EXPECT_EQ(stored[0].Level, ulCashier);
    EXPECT_EQ(stored[0].Rights, urKeyboard | urCard);
    // The first configured user of desk 7 gets running number 1.
    EXPECT_EQ(stored[0].UserNumber, 7 * kUsersPerDesk + 1);
    EXPECT_NE(stored[0].ConfigOffset, 0);
    // The sources ticked on the page decide where the code is accepted. Card and keyboard were
    // ticked, so the same code is taken from a card and refused from the scanner.
    EXPECT_TRUE(Users->Login(pcCardData, "7777"));
    EXPECT_FALSE(Users->Login(pcScanData, "7777"));
}

TEST_F(AdminUsers, BuiltInUsersPasswordIsRefusedWithOneMaskPerCharacter) {
    // The code is read from the built-in user and not written out here, so the test follows it if
    // it changes. The expected mask takes its length from it as well.
    const std::string code = Users->BuiltInUser(1).LoginCode;
    RunForm([&](TSysAdminForm800& f) {
        f.btnAddUser->click();
        Type(f, "Новый", code.c_str());
        f.cbKeyBoard->setChecked(true);
        f.btnApplyUser->click();
        EXPECT_EQ(ButtonsOf(f), kEdit);
    });
    EXPECT_EQ(Notes(nkInformation),
              std::vector<std::string>{"Пользователь с паролем: " + std::string(code.size(), '*') +
                                       "\r\nуже зарегистрирован в системе !"});
    EXPECT_TRUE(Users->ConfigUsers().empty());
    // The refused code must not appear in the text of any note, whatever its kind.
    for (const auto& n : View.Notes) EXPECT_EQ(n.Text.find(code), std::string::npos);
}

TEST_F(AdminUsers, ChangingKeepsItsOwnPasswordButNotAnothers) {
    Configure("Иванова", "1111");
    // Sets bit 0x4 in addition to the keyboard right. The page has no control for it, so applying
    // a change rebuilds the rights from the check boxes and the bit disappears.
    TUserRecord* second = Configure("Сидорова", "3333", ulSeniorCashier, urKeyboard | 0x4);
    const std::int32_t key = second->ConfigOffset;
    const std::int32_t number = second->UserNumber;
    RunForm([&](TSysAdminForm800& f) {
        SelectRow(f.lbxUsers, 1);
        EXPECT_EQ(ButtonsOf(f), kSelected);
        EXPECT_EQ(f.edtUserPass->text(), QStringLiteral("3333"));
        EXPECT_TRUE(f.rbMCass->isChecked());
        f.btnChangeUser->click();
        EXPECT_EQ(ButtonsOf(f), kEdit);
        // The code of the other user is refused and editing goes on. The user's own code, entered
        // next, must pass, so the uniqueness check has to leave out the user being changed.
        f.edtUserPass->setText(QStringLiteral("1111"));
        f.btnApplyUser->click();
        EXPECT_EQ(Notes(nkInformation).size(), 1u);
        EXPECT_EQ(ButtonsOf(f), kEdit);
        f.edtUserPass->setText(QStringLiteral("3333"));
        f.edtUserName->setText(QStringLiteral("Сидорова-Петрова"));
        f.btnApplyUser->click();
        EXPECT_EQ(ButtonsOf(f), kBrowse);
        // The line keeps the old name until the form is opened again.
        EXPECT_EQ(f.lbxUsers->item(1)->text(), QStringLiteral("Сидорова"));
    });
    EXPECT_EQ(Notes(nkInformation).size(), 1u);
    ASSERT_EQ(Users->ConfigUsers().size(), 2u);
    EXPECT_EQ(UserName(*Users->ConfigUsers()[1]), plat::Utf8ToCp1251("Сидорова-Петрова"));
    const auto stored = StoredUsers();
    ASSERT_EQ(stored.size(), 2u);
    // The same offset and number show that the change overwrote the old record and kept the user's
    // identity.
    EXPECT_EQ(stored[1].ConfigOffset, key);
    EXPECT_EQ(stored[1].UserNumber, number);
    EXPECT_EQ(UserName(stored[1]), plat::Utf8ToCp1251("Сидорова-Петрова"));
    EXPECT_EQ(stored[1].Rights, urKeyboard);  // bits the page does not show are dropped
    RunForm([](TSysAdminForm800& f) { EXPECT_EQ(f.lbxUsers->item(1)->text(), QStringLiteral("Сидорова-Петрова")); });
}

TEST_F(AdminUsers, AUserAddedAndThenChangedIsRewrittenInPlace) {
    RunForm([&](TSysAdminForm800& f) {
        f.btnAddUser->click();
        Type(f, "Орлов", "5555");
        f.cbKeyBoard->setChecked(true);
        f.rbCass->setChecked(true);
        f.btnApplyUser->click();
        EXPECT_FALSE(f.btnChangeUser->isEnabled());
        // After adding, the change button is disabled until the line is selected. The new user
        // must already know its place in the file by then, or the change would append a second
        // record instead of leaving one.
        SelectRow(f.lbxUsers, 0);
        f.btnChangeUser->click();
        EXPECT_EQ(ButtonsOf(f), kEdit);
        f.rbMCass->setChecked(true);
        f.btnApplyUser->click();
    });
    EXPECT_TRUE(View.Notes.empty());
    const auto stored = StoredUsers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Level, ulSeniorCashier);
}

TEST_F(AdminUsers, DeletingMarksTheRecordAndDropsTheLine) {
    Configure("Иванова", "1111");
    const std::int32_t key = Configure("Сидорова", "3333")->ConfigOffset;
    RunForm([&](TSysAdminForm800& f) {
        // click() does nothing on a disabled button, so it is enabled by hand to reach the handler
        // with no line selected.
        f.btnDeleteUser->setEnabled(true);
        f.btnDeleteUser->click();  // no line selected: nothing
        EXPECT_EQ(f.lbxUsers->count(), 2);
        SelectRow(f.lbxUsers, 1);
        f.btnDeleteUser->click();
        EXPECT_EQ(ButtonsOf(f), kBrowse);
        ASSERT_EQ(f.lbxUsers->count(), 1);
        EXPECT_EQ(f.lbxUsers->item(0)->text(), QStringLiteral("Иванова"));
    });
    EXPECT_TRUE(View.Notes.empty());
    // The record stays in the file with its kind byte, the fourth, set to crDeleted. The user is
    // also gone from memory, so the login fails at once and not after the next load.
    EXPECT_EQ(static_cast<std::uint8_t>(PosDat()[key + 3]), crDeleted);
    ASSERT_EQ(Users->ConfigUsers().size(), 1u);
    EXPECT_FALSE(Users->Login(pcEnter, "3333"));
    EXPECT_EQ(StoredUsers().size(), 1u);
}

// A users-file user has no record in "POS.dat" to mark or rewrite. Deleting therefore leaves the
// line, and a change adds a configured user beside the original.
TEST_F(AdminUsers, UsersFileUserIsNotDeletedAndAChangeMakesAConfiguredCopy) {
    TextUser("Петров", "2222", 5);
    RunForm([&](TSysAdminForm800& f) {
        SelectRow(f.lbxUsers, 0);
        f.btnDeleteUser->click();
        EXPECT_EQ(f.lbxUsers->count(), 1);
        SelectRow(f.lbxUsers, 0);
        f.btnChangeUser->click();
        f.rbMCass->setChecked(true);
        // The users-file entry stays beside the copy, so the copy needs a
        // login code of its own.
        f.btnApplyUser->click();
        EXPECT_EQ(Notes(nkInformation),
                  std::vector<std::string>{"Пользователь с паролем: ****\r\nуже зарегистрирован в системе !"});
        EXPECT_EQ(f.lbxUsers->count(), 1);
        f.edtUserPass->setText("2323");
        f.btnApplyUser->click();
        ASSERT_EQ(f.lbxUsers->count(), 2);
        EXPECT_EQ(f.lbxUsers->currentRow(), 1);
    });
    EXPECT_EQ(View.Notes.size(), 1u);
    EXPECT_EQ(Users->TextUsers().size(), 1u);
    const auto stored = StoredUsers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Level, ulSeniorCashier);
    // The copy is numbered as the first configured user of desk 7 and does not take over the 5 of
    // its source.
    EXPECT_EQ(stored[0].UserNumber, 7 * kUsersPerDesk + 1);
}

// Users are selected by their line, so each of two users of the same name can
// be looked at, changed and deleted.
TEST_F(AdminUsers, SameNameUsersAreSelectedByTheirLine) {
    Configure("Иванова", "1111");
    Configure("Иванова", "2222");
    TextUser("Иванова", "3333", 5);
    RunForm([&](TSysAdminForm800& f) {
        f.btnAddUserClick();
        Type(f, "Иванова", "4444");
        f.cbKeyBoard->setChecked(true);
        f.btnApplyUser->click();  // listed last, after the users-file user
        ASSERT_EQ(f.lbxUsers->count(), 4);
        // The rows are visited out of order and row 1 twice, so each selection has to load its own
        // user again. The names are equal, so the code is what tells which user is shown.
        for (int row : {1, 0, 2, 3, 1}) {
            SelectRow(f.lbxUsers, row);
            const char* codes[] = {"1111", "2222", "3333", "4444"};
            EXPECT_EQ(f.edtUserPass->text(), QString::fromLatin1(codes[row])) << row;
        }
        SelectRow(f.lbxUsers, 1);
        f.btnDeleteUser->click();
        ASSERT_EQ(f.lbxUsers->count(), 3);
        // With row 1 deleted the later lines move up, and row 1 now stands for the users-file user
        // with code 3333. The link between lines and users must move along with them.
        SelectRow(f.lbxUsers, 1);
        EXPECT_EQ(f.edtUserPass->text(), QStringLiteral("3333"));
    });
    EXPECT_TRUE(Users->Login(pcEnter, "1111"));
    EXPECT_FALSE(Users->Login(pcEnter, "2222"));
}

// A negative number makes the user read-only on this page: the name is shown, but the page stays
// in browsing mode, with just adding possible.
TEST_F(AdminUsers, UserWithANegativeNumberCanOnlyBeLookedAt) {
    TextUser("Гость", "8888", -4);
    RunForm([](TSysAdminForm800& f) {
        SelectRow(f.lbxUsers, 0);
        EXPECT_EQ(f.edtUserName->text(), QStringLiteral("Гость"));
        EXPECT_FALSE(f.btnChangeUser->isEnabled());
        EXPECT_FALSE(f.btnDeleteUser->isEnabled());
        EXPECT_FALSE(f.btnApplyUser->isEnabled());
        EXPECT_FALSE(f.btnCancelUser->isEnabled());
        EXPECT_TRUE(f.btnAddUser->isEnabled());
    });
}

TEST_F(AdminUsers, DiscountRightIsShownForSeniorCashiersAndStoredWhenHidden) {
    RunForm([&](TSysAdminForm800& f) {
        // isVisible is true just for a widget whose page is shown, so the users page has to be in
        // front before the check box is tested.
        f.PageControl1->setCurrentWidget(f.TabSheet4);
        f.btnAddUser->click();
        EXPECT_FALSE(f.CbCanSkidka->isVisible());
        f.rbMCass->click();
        EXPECT_TRUE(f.CbCanSkidka->isVisible());
        f.CbCanSkidka->click();
        f.rbCass->click();
        EXPECT_FALSE(f.CbCanSkidka->isVisible());
        // Switching to the cashier class hides the box without clearing it. Saving reads its state
        // whether or not it is visible, so the cashier is stored with urManualDiscount.
        EXPECT_TRUE(f.CbCanSkidka->isChecked());
        Type(f, "Белова", "6060");
        f.cbScanCode->setChecked(true);
        f.btnApplyUser->click();
    });
    const auto stored = StoredUsers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Level, ulCashier);
    EXPECT_EQ(stored[0].Rights, urScanner | urManualDiscount);
}

// Cancelling ends the editing and stores nothing, but the edits are not emptied: the typed name
// stays visible in the disabled field.
TEST_F(AdminUsers, CancelLeavesEditingAndKeepsWhatWasTyped) {
    RunForm([](TSysAdminForm800& f) {
        f.btnAddUser->click();
        Type(f, "Черновик", "1");
        f.btnCancelUser->click();
        EXPECT_EQ(ButtonsOf(f), kBrowse);
        EXPECT_FALSE(f.edtUserName->isEnabled());
        EXPECT_EQ(f.edtUserName->text(), QStringLiteral("Черновик"));
    });
    EXPECT_TRUE(Users->ConfigUsers().empty());
}

}  // namespace
