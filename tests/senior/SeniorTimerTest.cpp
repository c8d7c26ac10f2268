// The check timer keeps "Завершить чек", "Отменить чек" and "Выплата"
// enabled exactly as the current state allows, touching a button only when
// its state changes.
#include "SeniorFixture.h"

#include <QTimer>

namespace {

// Sets up a state, a return document and the drawer's cash, then checks what the timer makes of
// the three buttons. Most tests call tmrCheckTimer directly and so don't depend on time; the last
// one lets the real timer fire in the event loop. The timer reads the globals PosState,
// PosReturnDocument and PosShift, so these must be set before it runs.
struct TTimerCase {
    const char* What;
    TPosState State;
    int Lines;        // lines of the return document; -1: no document
    TMoney Cash;      // cash in the drawer
    bool CloseCheck;
    bool CancelCheck;
    bool Export;
};

// In these rows btnCloseCheck needs psReturnPick and at least one line, and btnCancelCheck needs a
// document in a return state. btnExport needs cash above zero and a state other than psArchive:
// 500000 in the archive still leaves it off.
const TTimerCase kTimerCases[] = {
    {"menu, no return, cash", psSeniorMenu, -1, 10000, false, false, true},
    {"menu, empty drawer", psSeniorMenu, -1, 0, false, false, false},
    {"menu, negative drawer", psSeniorMenu, -1, -100, false, false, false},
    {"archive with cash", psArchive, -1, 500000, false, false, false},
    {"pick, no line yet", psReturnPick, 0, 10000, false, true, true},
    {"pick, one line", psReturnPick, 1, 10000, true, true, true},
    {"quantity entry, one line", psReturnQuantity, 1, 0, false, true, false},
    {"refund, two lines", psRefund, 2, 10000, false, true, true},
    {"pick without a document", psReturnPick, -1, 10000, false, false, true},
};

}  // namespace

TEST_P(SeniorBothSizes, TimerSetsTheThreeButtonsByState) {
    for (const TTimerCase& c : kTimerCases) {
        SCOPED_TRACE(c.What);
        // The document of the previous case would otherwise live on, and the rows with -1 lines
        // would not run without one.
        if (PosReturnDocument) FreeReturnDocument(PosReturnDocument);
        if (c.Lines >= 0) StartDocument(c.Lines);
        PosShift.Totals[pmCash] = c.Cash;
        SetPosState(c.State);
        // Whatever the engine set before.
        for (const char* name : {"btnCloseCheck", "btnCancelCheck", "btnExport"})
            Form->SetControlEnabled(name, !(c.CloseCheck && c.CancelCheck && c.Export));
        // The buttons come in all on, except for "pick, one line", where all three are expected on
        // and so start off. Every case thus makes the timer change at least one button.
        Form->tmrCheckTimer();
        EXPECT_EQ(Form->ControlEnabled("btnCloseCheck"), c.CloseCheck);
        EXPECT_EQ(Form->ControlEnabled("btnCancelCheck"), c.CancelCheck);
        EXPECT_EQ(Form->ControlEnabled("btnExport"), c.Export);
    }
}

namespace {
// Counts the enabled-state changes a widget goes through.
class TEnableCounter : public QObject {
public:
    int Changes = 0;
protected:
    // Only counts: the event goes on to the base class, which doesn't stop it, so the button still
    // handles it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange) ++Changes;
        return QObject::eventFilter(o, e);
    }
};
}  // namespace

TEST_F(SeniorFormTest, TimerTouchesAButtonOnlyWhenItsStateChanges) {
    MakeForm();
    PosShift.Totals[pmCash] = 0;
    TEnableCounter counter;
    // Installed after the form is built, so changes made during its creation aren't counted. Qt
    // drops the filter when the counter goes out of scope, before TearDown frees the form.
    Form->btnExport->installEventFilter(&counter);
    Form->tmrCheckTimer();
    Form->tmrCheckTimer();
    Form->tmrCheckTimer();
    // The first call turns the button off for the empty drawer, and the next two find nothing to
    // change.
    EXPECT_EQ(counter.Changes, 1);
    // The smallest whole cent, 0.01, is already above zero and turns the button on again.
    PosShift.Totals[pmCash] = 100;
    Form->tmrCheckTimer();
    Form->tmrCheckTimer();
    EXPECT_EQ(counter.Changes, 2);
}

TEST_F(SeniorFormTest, TimerRunsEveryHalfSecondEvenWhileTheFormIsHidden) {
    // Built without MakeForm, which would show it.
    Form = CreateMainCashierForm(1);
    EXPECT_EQ(Form->tmrCheck->interval(), 500);
    EXPECT_TRUE(Form->tmrCheck->isActive());
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(SeniorFormTest, CloseCheckIsEnabledWithinHalfASecondOfTheFirstLine) {
    MakeForm();
    CreateRetAnnForm();
    StartDocument(0);
    SetPosState(psReturnPick);
    Form->tmrCheckTimer();
    ASSERT_FALSE(Form->ControlEnabled("btnCloseCheck"));
    PosReturnDocument->Lines.push_back(TReturnLine{});
    // Waiting runs the event loop, so the form's own timer does the work here. The limit of 1500
    // ms is three of its intervals, which leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->ControlEnabled("btnCloseCheck"); }, 1500));
}
