// The Qt view as the engine calls it: notes, the plain error box, the wait
// cursor, the progress box and quitting.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressBar>
#include <QtTest/QTest>

#include "Screen.h"
#include "ScreensTestUtil.h"
#include "ShowNote.h"

namespace {

// Drives a real TQtPosView, registered through SetPosView for the length of each test, and checks
// the widgets and application state it leaves behind. A call that blocks in a modal loop needs its
// answer queued first: WhenModal starts a timer, the timer fires inside that loop, and the lambda
// reads the dialog and clicks a button so that the call can return. Watchdog closes a dialog
// nobody answered. The override cursor belongs to the whole application, so the cursor test has to
// leave it as it found it.
class QtViewTest : public ::testing::Test {
protected:
    void SetUp() override { SetPosView(&View); }
    void TearDown() override { SetPosView(nullptr); }
    TQtPosView View;
    TModalWatchdog Watchdog;
};

TEST_F(QtViewTest, AskYesNoIsTrueOnlyForYes) {
    for (const char* button : {"btnYes", "btnNo"}) {
        std::string shown;
        // Queued again on each pass, because WhenModal stops its timer after one hit. It has to
        // come before AskYesNo, which does not return until a button is clicked.
        WhenModal([&](QWidget* d) {
            if (QLabel* l = NoteLabel(d)) shown = l->text().toStdString();
            QTest::mouseClick(NoteButton(d, button), Qt::LeftButton);
        });
        EXPECT_EQ(AskYesNo("Продолжить смену ?"), std::string(button) == "btnYes") << button;
        EXPECT_EQ(shown, "Продолжить смену ?");
    }
}

TEST_F(QtViewTest, ThePlainErrorBoxHasTheTextAnErrorIconAndOk) {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // A marker that is never dereferenced. It differs from nullptr, so the last check passes only
    // if the lambda ran and found a box without a parent.
    QWidget* owner = reinterpret_cast<QWidget*>(1);
    WhenModal([&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        // A failed assertion leaves only the lambda. The box then stays open until Watchdog closes
        // it, and the checks after PlainErrorBox still run.
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        owner = box->parentWidget();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    View.PlainErrorBox("Status stack overflow! Command rejected...");
    EXPECT_EQ(text.toStdString(), "Status stack overflow! Command rejected...");
    EXPECT_EQ(title.toStdString(), "Error");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(QtViewTest, TheWaitCursorNestsAndLeavesOtherCursorsAlone) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    View.SetWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    View.SetWaitCursor(true);  // a device command inside a device command
    // Two calls on and one off leave one outstanding, so the wait cursor must still be there. A
    // plain on/off flag in the view would fail here.
    View.SetWaitCursor(false);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    View.SetWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An extra "off" does not take away a cursor someone else set.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    View.SetWaitCursor(false);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // The test pushed this cursor itself, so it pops it. Left in place, it would break the null
    // check at the end.
    QApplication::restoreOverrideCursor();

    // A view that goes away gives back the cursors it set.
    {
        TQtPosView other;
        // Not switched off on purpose: the scope ends before the check, so the destructor has to
        // do it.
        other.SetWaitCursor(true);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtViewTest, TheProgressBoxOpensStepsClosesAndIsKept) {
    EXPECT_EQ(View.ProgressBox(), nullptr);
    View.ProgressOpen("Загрузка каталога товаров...", 50);
    TProgressBox* box = View.ProgressBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->objectName(), "ProgressBox");
    EXPECT_EQ(box->windowTitle().toStdString(), "Загрузка каталога товаров...");
    EXPECT_EQ(box->size(), QSize(361, 74));
    EXPECT_EQ(box->StatusMesage->pos(), QPoint(8, 8));
    EXPECT_TRUE(box->StatusMesage->text().isEmpty());
    EXPECT_EQ(box->ProgressBar1->geometry(), QRect(8, 32, 345, 33));
    EXPECT_EQ(box->ProgressBar1->maximum(), 50);
    EXPECT_EQ(box->ProgressBar1->value(), 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer division drops the half pixel: on a 1024 x 768 screen the box goes to (331, 347).
    EXPECT_EQ(box->pos(), QPoint((screen.width() - 361) / 2, (screen.height() - 74) / 2));

    View.ProgressStep(20);
    EXPECT_EQ(box->ProgressBar1->value(), 20);
    View.ProgressStep(500);  // past the end: a full bar
    EXPECT_EQ(box->ProgressBar1->value(), 50);
    View.ProgressClose();
    EXPECT_FALSE(box->isVisible());

    View.ProgressOpen("Загрузка каталога клиентов...", 1000);
    // The same box is reused after closing, so title, range and value must be set afresh: the bar
    // stood at 50 of 50 and has to read 0 of 1000.
    EXPECT_EQ(View.ProgressBox(), box);
    EXPECT_EQ(box->ProgressBar1->value(), 0);
    EXPECT_EQ(box->ProgressBar1->maximum(), 1000);
    EXPECT_EQ(box->windowTitle().toStdString(), "Загрузка каталога клиентов...");
    View.ProgressClose();
}

TEST_F(QtViewTest, QuitEndsTheMessageLoop) {
    EXPECT_FALSE(View.QuitRequested());
    bool guard = false;
    // Queued, because a loop can be ended only while it runs; the zero delay makes it fire once
    // exec() has started. The exit code tells who ended it: 0 for Quit, 1 for the guard.
    QTimer::singleShot(0, [&] { View.Quit(); });
    // A guard that ends the loop should Quit not; it goes with the test.
    QTimer guardTimer;
    guardTimer.setSingleShot(true);
    QObject::connect(&guardTimer, &QTimer::timeout, [&] {
        guard = true;
        QCoreApplication::exit(1);
    });
    guardTimer.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(guard);
    EXPECT_TRUE(View.QuitRequested());
}

TEST_F(QtViewTest, ShowPosStateChangesNothingYet) {
    View.ShowPosState(psCashierIdle, psStart);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

}  // namespace
