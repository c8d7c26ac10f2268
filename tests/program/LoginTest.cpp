// A cashier's login on the real screens: the start form's "Авторизация", the
// password typed on the keypad, and the sale screen in its place; the engine
// runs the real fiscal printer driver against the registrar simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <string>

#include "Autorize.h"
#include "CashPrcs.h"
#include "Cashier8.h"
#include "HistrMng.h"
#include "NumForm8.h"
#include "POSStat.h"
#include "ProgramFixture.h"
#include "RealDriverEnv.h"
#include "RoundedPanel.h"
#include "ScreenQt.h"
#include "StForm8.h"

namespace {

using progtest::WaitUntil;
using progtest::WhenModal;

void Touch(QWidget* keypad, const char* name) {
    auto* form = qobject_cast<TNumInputForm800*>(keypad);
    ASSERT_NE(form, nullptr);
    TRoundedPanel* key = form->Key(name);
    ASSERT_NE(key, nullptr) << name;
    QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
}

TEST(ProgramLogin, CashierTypesThePasswordOnTheStartFormAndGetsTheSaleScreen) {
    TRealDriverEnv sim({}, "prog-login");
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    TTestFolder program("prog-login-p"), work("prog-login-w"), drive("prog-login-d");
    setenv("TORVANE_DRIVE_C", drive.Path.c_str(), 1);
    ResetPosStat();
    CommandDone = true;
    {
        // A first start makes the configuration; its note is answered.
        TPosProgram first(1, {program.Path, work.Path});
        WhenModal([](QWidget* d) {
            if (QWidget* b = d->findChild<QWidget*>(QStringLiteral("btnYes"))) QTest::mouseClick(b, Qt::LeftButton);
        });
        ASSERT_TRUE(first.Start());
    }

    // The goods catalogue that the cashier's login takes into use.
    std::ofstream(program.Path + "/X20240101_120000.dat")
        << "000001" << "4600000000017" << std::string(50 - 5, ' ').insert(0, "Bread") << std::string(10, ' ')
        << "12.50\r\n";

    TPosProgram app(1, {program.Path, work.Path});
    ASSERT_TRUE(app.Start());
    ASSERT_EQ(PosState, psStart);
    // The registrar on the bus, a cashier among the users, and the shift as
    // the senior cashier opened it.
    ASSERT_TRUE(sim.LoadInto(*PosDevices));
    TUserRecord cashier{};
    cashier.Tag = kTagUserRecord;
    cashier.Rights = urKeyboard;
    cashier.Level = ulCashier;
    SetUserName(cashier, "Ivanova");
    SetUserLoginCode(cashier, "1357");
    cashier.UserNumber = 12;
    ASSERT_NE(PosUsers->AddUser(cashier), nullptr);
    ASSERT_TRUE(OpenRegistrarShift(*PosDevices, *PosHistory));

    ASSERT_TRUE(StartForm800->isVisible());
    bool keypadShown = false;
    WhenModal([&](QWidget* keypad) {
        keypadShown = keypad == NumInputForm800;
        for (const char* key : {"Button1", "Button3", "Button5", "Button7", "btnEnter"}) Touch(keypad, key);
    });
    // Any note on the way is recorded and closed, so a failure cannot hang the run.
    std::vector<std::string> notes;
    QTimer noteCloser;
    QObject::connect(&noteCloser, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d == NumInputForm800 || !d->isVisible()) return;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (!l->text().isEmpty()) notes.push_back(l->text().toStdString());
        if (QWidget* b = d->findChild<QWidget*>(QStringLiteral("btnYes"))) QTest::mouseClick(b, Qt::LeftButton);
    });
    noteCloser.start(5);
    QTest::mouseClick(StartForm800->btnAutorize, Qt::LeftButton);
    EXPECT_TRUE(keypadShown);
    ASSERT_TRUE(WaitUntil([] { return PosState == psCashierIdle; })) << int(PosState);
    EXPECT_FALSE(StartForm800->isVisible());
    EXPECT_TRUE(CashierForm800->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(sim.Sim().State().CashierLoggedIn);
    // No discount-client catalogue is on this desk, which the login reports;
    // nothing else is said.
    EXPECT_EQ(notes, std::vector<std::string>{"Не подключен каталог клиентов !"});
    noteCloser.stop();

    app.Stop();
    unsetenv("TORVANE_DRIVE_C");
    ResetPosStat();
}

}  // namespace
