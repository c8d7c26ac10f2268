// The whole program's wiring between its single-instance guard and its
// message loop, over temporary folders on the offscreen platform: the forms,
// the engine's views, the engine's start-up and shut-down.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Cash.h"
#include "CashPrcs.h"
#include "CashProc.h"
#include "CashSale.h"
#include "Cashier8.h"
#include "MCashier8.h"
#include "POSStat.h"
#include "ProgramFixture.h"
#include "RetCheck.h"
#include "ScreenQt.h"
#include "StForm6.h"
#include "StForm8.h"
#include "SysAdmin8.h"
#include "TestFolder.h"

namespace {

using progtest::WaitUntil;
using progtest::WhenModal;

// The texts of a note dialog's labels.
std::string NoteText(QWidget* d) {
    std::string text;
    for (QLabel* l : d->findChildren<QLabel*>())
        if (!l->text().isEmpty()) text = l->text().toStdString();
    return text;
}

void Press(QWidget* d, const char* name) {
    QWidget* b = d->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

class Wiring : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        CommandDone = true;
        // The default incoming folder "C:\SPISOK\SPISOKNEW" maps under this drive.
        setenv("TORVANE_DRIVE_C", drive.Path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TORVANE_DRIVE_C");
        ResetPosStat();
    }
    TStartupFolders Folders() const { return {program.Path, work.Path}; }

    // A start that has made "POS.dat" already, so no note comes.
    void MakeConfiguration() {
        TPosProgram first(1, Folders());
        WhenModal([](QWidget* d) { Press(d, "btnYes"); });
        ASSERT_TRUE(first.Start());
        first.Stop();  // the posted administrator login goes with the window
    }

    TTestFolder program{"prog"}, work{"work"}, drive{"drive"};
};

TEST_F(Wiring, FirstStartReachesTheStartFormAndLogsTheAdministratorIn) {
    TPosProgram app(1, Folders());
    std::string note;
    WhenModal([&](QWidget* d) {
        note = NoteText(d);
        Press(d, "btnYes");
    });
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(note, "Не обнаружен файл конфигурации !\nПриняты установки по умолчанию.");
    EXPECT_EQ(PosState, psStart);
    ASSERT_NE(StartForm800, nullptr);
    EXPECT_TRUE(StartForm800->isVisible());
    EXPECT_FALSE(CashierForm800->isVisible());
    EXPECT_FALSE(MainCashierForm800->isVisible());
    // The engine talks to these screens.
    EXPECT_EQ(&PosView(), app.View());
    EXPECT_EQ(&SaleView(), app.Screen());
    EXPECT_EQ(&SaleInputView(), app.Screen());
    EXPECT_EQ(&ReturnView(), app.Screen());
    EXPECT_TRUE(PosWindowExists());

    // Once the loop runs, the posted login of the new configuration's
    // administrator opens the administrator form in place of the start form.
    bool adminShown = false, startHidden = false;
    WhenModal([&](QWidget* d) {
        adminShown = d == SysAdminForm800;
        startHidden = !StartForm800->isVisible();
        d->close();
    });
    ASSERT_TRUE(WaitUntil([&] { return adminShown && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(startHidden);
    EXPECT_TRUE(WaitUntil([] { return StartForm800->isVisible(); }));
    EXPECT_EQ(PosState, psStart);

    app.Stop();
    EXPECT_FALSE(PosWindowExists());
    EXPECT_EQ(StartForm800, nullptr);
    EXPECT_EQ(CashierForm800, nullptr);
    EXPECT_EQ(PosConfig, nullptr);
    EXPECT_NE(&PosView(), app.View());
    app.Stop();  // once only
}

TEST_F(Wiring, LaterStartShowsNoNoteAndTheStartFormEndsTheRun) {
    MakeConfiguration();
    TPosProgram app(0, Folders());
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_NE(StartForm800, nullptr);
    EXPECT_TRUE(StartForm800->isVisible());
    EXPECT_NE(qobject_cast<TStartForm640*>(StartForm800), nullptr);
    EXPECT_FALSE(app.View()->QuitRequested());
    QTest::mouseClick(StartForm800->btnExit, Qt::LeftButton);
    EXPECT_TRUE(app.View()->QuitRequested());
}

TEST_F(Wiring, DamagedConfigurationEndsTheStartBeforeTheLoop) {
    const std::string damaged("\x01\x02\x03", 3);
    std::ofstream(work.Path + "/POS.dat", std::ios::binary) << damaged;
    std::vector<std::string> notes;
    WhenModal(
        [&](QWidget* d) {
            notes.push_back(NoteText(d));
            Press(d, "btnYes");
        },
        2);
    TPosProgram app(1, Folders());
    EXPECT_FALSE(app.Start());
    EXPECT_TRUE(app.View()->QuitRequested());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "В результате ошибки при загрузке конфигурации дальнейшая работа невозможна.");
    EXPECT_FALSE(PosWindowExists());
    EXPECT_FALSE(StartForm800->isVisible());
    app.Stop();
    std::ifstream in(work.Path + "/POS.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

}  // namespace
