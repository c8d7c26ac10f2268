// The Qt side of the view layer: which form each POS state shows, the closing
// question, the forms of each screen size, and the processor's plugs into the
// start, senior-cashier and return forms.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CashPrcs.h"
#include "Cashier6.h"
#include "Cashier8.h"
#include "MCashier6.h"
#include "MCashier8.h"
#include "NumForm6.h"
#include "NumForm8.h"
#include "POSStat.h"
#include "ProgramFixture.h"
#include "RetAnnFU6.h"
#include "RetAnnFU8.h"
#include "ScreenQt.h"
#include "ServiceLib.h"
#include "StForm6.h"
#include "StForm8.h"
#include "SysAdmin6.h"
#include "SysAdmin8.h"

namespace {

using progtest::WhenModal;

// Runs the Qt view layer over the real forms of the 800-wide set and checks what a cashier would
// see. Calls go in through PosView(), the TQtScreenView or the processor's view; results are read
// back from the global form pointers, the control texts and Sent, which collects the codes of the
// commands the forms send. View is built over Screen, and Screen over the lists of Forms, so they
// are made in the order Forms, Screen, View and dropped in reverse.
class ScreenQt : public ::testing::Test {
protected:
    // The window and the command processor come before the forms, so that any command a form sends
    // already has a receiver. ASSERT_TRUE leaves SetUp at once when the window cannot be made, and
    // the test body is then not run.
    void SetUp() override {
        ResetPosStat();
        CommandDone = true;
        ASSERT_TRUE(CreatePosWindow());
        // Stands in for the engine: it keeps the code, drops the text and length, and reports the
        // command as finished at once through CommandDone and its result. No real sale logic runs
        // behind the forms.
        SetPosCommandProcessor([this](std::uint32_t code, const char*, std::int32_t) {
            Sent.push_back(code);
            CommandDone = true;
            return true;
        });
        // Class 1 is what GetScreenClass answers for a width of 800, as the MainForms test below
        // checks.
        Forms = std::make_unique<TMainForms>(1);
        Screen = std::make_unique<TQtScreenView>(&Forms->Cashier()->ReceiptList(), &RetAnnFormList(), &ScreenForms);
        View = std::make_unique<TQtMainView>(*Screen);
        // The engine gets a plain pointer while View keeps the ownership, which is why TearDown
        // unplugs it before deleting anything.
        SetPosView(View.get());
        PosCommandMask = 0xFFFFFFFFu;
    }
    // First the engine lets go of the view, then View, Screen and Forms go in that order, because
    // each was built over the next. The processor is replaced last, since its lambda holds this
    // fixture's address and must not outlive the test.
    void TearDown() override {
        SetPosView(nullptr);
        View.reset();
        Screen.reset();
        Forms.reset();
        DestroyPosWindow();
        SetPosCommandProcessor({});
        ResetPosStat();
    }

    // Codes in the order they were sent; a test that loops over cases clears it for each round.
    std::vector<std::uint32_t> Sent;
    TQtScreenForms ScreenForms;
    std::unique_ptr<TMainForms> Forms;
    std::unique_ptr<TQtScreenView> Screen;
    std::unique_ptr<TQtMainView> View;
};

// Walks the view through a chain of states in which the Old of a row is the State of the row
// before, as in a real run. The senior form has to stay hidden throughout, even for psSeniorMenu.
TEST_F(ScreenQt, EachStateShowsItsForm) {
    struct TCase {
        TPosState State, Old;
        bool Start, Cashier;
        const char* Status;  // nullptr: left as it was
    };
    // Played in order: each row starts from the forms the row before left.
    const TCase cases[] = {
        {psStart, psStart, true, false, nullptr},
        {psCashierIdle, psStart, false, true, nullptr},
        {psReceiptOpen, psCashierIdle, false, true, nullptr},
        {psSeniorAuth, psReceiptOpen, false, true, "Необходима авторизация ст.кассира..."},
        {psCashierIdle, psSeniorAuth, false, true, nullptr},
        {psStart, psCashierIdle, true, false, nullptr},
        // The senior-cashier menu is shown by the engine itself: nothing changes here.
        {psSeniorMenu, psStart, true, false, nullptr},
        {psStart, psSeniorMenu, true, false, nullptr},
    };
    for (const TCase& c : cases) {
        // A marker text tells "left alone" from "set to something": a row with a null Status
        // passes only if "before" is still there afterwards.
        Forms->Cashier()->SetControlText("StatusLabel", "before");
        PosView().ShowPosState(c.State, c.Old);
        const std::string at = std::to_string(c.State) + " from " + std::to_string(c.Old);
        EXPECT_EQ(StartForm800->isVisible(), c.Start) << at;
        EXPECT_EQ(CashierForm800->isVisible(), c.Cashier) << at;
        EXPECT_FALSE(MainCashierForm800->isVisible()) << at;
        EXPECT_EQ(Forms->Cashier()->ControlText("StatusLabel"), c.Status ? c.Status : "before") << at;
    }
    // Showing states is output only; none of the eight rows may send a command back.
    EXPECT_TRUE(Sent.empty());
}

// ShowPosState blocks inside the question's modal dialog, so the click has to be arranged with
// WhenModal before the call. The timer then fires in the dialog's own event loop.
TEST_F(ScreenQt, ConfirmCloseAsksAndSendsTheAnswerBeforeReturning) {
    struct TCase {
        const char* Button;
        std::uint32_t Sent;
    };
    for (const TCase& c : {TCase{"btnYes", pcEnter}, TCase{"btnNo", pcEscape}}) {
        Sent.clear();
        PosView().ShowPosState(psCashierIdle, psStart);
        std::string asked;
        WhenModal([&](QWidget* d) {
            // The last label with a text wins, which skips labels that carry none.
            for (QLabel* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty()) asked = l->text().toStdString();
            QWidget* b = d->findChild<QWidget*>(QString::fromLatin1(c.Button));
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        PosView().ShowPosState(psConfirmClose, psPayAmount);
        EXPECT_EQ(asked, "Завершить чек ?") << c.Button;
        // Compared without running the event loop again, so an answer that was merely posted would
        // be missed here. Exactly one code is allowed: pcEnter for btnYes, pcEscape for btnNo.
        EXPECT_EQ(Sent, std::vector<std::uint32_t>{c.Sent}) << c.Button;
        EXPECT_EQ(Forms->Cashier()->ControlText("StatusLabel"), "Завершить чек ?") << c.Button;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.Button;
    }
}

TEST_F(ScreenQt, StatusAndHeaderReachTheSaleScreen) {
    Screen->ShowStatusNow("Товар");
    EXPECT_EQ(Forms->Cashier()->ControlText("StatusLabel"), "Товар");
    Screen->SetHeaderCaption("Касса 01 смена 00001   кассир Иванова");
    EXPECT_EQ(Forms->Cashier()->ControlText("Panel8"), "Касса 01 смена 00001   кассир Иванова");
    // The engine's view hands out the forms' own lists.
    EXPECT_EQ(View->ReceiptList(), &Forms->Cashier()->ReceiptList());
    // Addresses are compared, not contents: a copy with the same lines would fail.
    EXPECT_EQ(View->ReturnList(), &RetAnnFormList());
}

// TQtProcessorView is given no form, so its calls have to find the forms by themselves. The steps
// build on each other: the return form is created, filled, shown and freed in one run.
TEST_F(ScreenQt, ProcessorPlugsReachTheForms) {
    TQtProcessorView pv;
    pv.ShowStartForm();
    EXPECT_TRUE(StartForm800->isVisible());
    pv.HideStartForm();
    EXPECT_FALSE(StartForm800->isVisible());

    TMainCashierFormView senior;
    senior.ShowForm();
    EXPECT_TRUE(MainCashierForm800->isVisible());
    pv.FocusSeniorForm();
    pv.HideSeniorForm();
    EXPECT_FALSE(MainCashierForm800->isVisible());

    // The main set does not include the return form; it exists between CreateReturnForm and
    // FreeReturnForm.
    ASSERT_EQ(RetAnnForm800, nullptr);
    pv.CreateReturnForm();
    ASSERT_NE(RetAnnForm800, nullptr);
    pv.SetReturnCaption("Возврат");
    EXPECT_EQ(RetAnnForm800->windowTitle().toStdString(), "Возврат");
    pv.SetReturnInputMode(rimQuantity);
    EXPECT_EQ(RetAnnForm800->InputMode, rimQuantity);
    pv.SetReturnLabel(rlQuantity, "2");
    EXPECT_EQ(RetAnnForm800->ControlText("Label7"), "2");
    pv.SetReturnLabelVisible(rlQuantityName, true);
    // The form itself is not shown yet, so isVisible() would be false for the label in both cases.
    // isVisibleTo() asks whether it would appear once its form does.
    EXPECT_TRUE(RetAnnForm800->Label("Label6")->isVisibleTo(RetAnnForm800));
    pv.SetReturnLabelVisible(rlQuantityName, false);
    EXPECT_FALSE(RetAnnForm800->Label("Label6")->isVisibleTo(RetAnnForm800));
    Screen->ShowReturnNumber("000012");
    EXPECT_EQ(RetAnnForm800->ControlText("Label2"), "000012");
    pv.SetReturnInputMode(rimNone);
    pv.ShowReturnForm(false);
    EXPECT_TRUE(RetAnnForm800->isVisible());
    pv.FreeReturnForm();
    EXPECT_EQ(RetAnnForm800, nullptr);
    // Carries out deletions queued with deleteLater() now, so the calls below meet a form that is
    // really gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With no return form every call is a no-op.
    pv.SetReturnLabel(rlQuantity, "3");
    pv.ShowReturnForm(true);
    pv.ActivateReturnForm();
}

// ---- the forms of each screen size --------------------------------------------------------

TEST(MainForms, TheScreenWidthChoosesTheFormSet) {
    struct TCase {
        int Width;
        std::uint8_t Class;
        bool Small;
    };
    // ScreenClass is global, so the value is put back at the end for the tests that follow.
    const std::uint8_t saved = ScreenClass;
    for (const TCase& c : {TCase{640, 0, true}, TCase{800, 1, false}, TCase{1024, 2, false}}) {
        ASSERT_EQ(GetScreenClass(c.Width), c.Class) << c.Width;
        // Built from the global ScreenClass, not from the value returned above, so GetScreenClass
        // must also have stored its answer there. The set lives for one round and is destroyed
        // before the next width is tried.
        TMainForms forms(ScreenClass);
        // Created in order, each the form of the run.
        EXPECT_EQ(StartForm800, forms.Start());
        EXPECT_EQ(CashierForm800, forms.Cashier());
        EXPECT_EQ(MainCashierForm800, forms.Senior());
        EXPECT_EQ(SysAdminForm800, forms.SysAdmin());
        EXPECT_EQ(NumInputForm800, forms.NumInput());
        // The cast succeeds only for the 640 type or one derived from it. Widths 800 and 1024 must
        // both give something else, though their classes differ.
        EXPECT_EQ(qobject_cast<TStartForm640*>(forms.Start()) != nullptr, c.Small) << c.Width;
        EXPECT_EQ(qobject_cast<TCashierForm640*>(forms.Cashier()) != nullptr, c.Small) << c.Width;
        EXPECT_EQ(qobject_cast<TMainCashierForm640*>(forms.Senior()) != nullptr, c.Small) << c.Width;
        EXPECT_EQ(qobject_cast<TSysAdminForm640*>(forms.SysAdmin()) != nullptr, c.Small) << c.Width;
        EXPECT_EQ(qobject_cast<TNumInputForm640*>(forms.NumInput()) != nullptr, c.Small) << c.Width;
        CreateRetAnnForm();  // one left open at the end goes with the others
        EXPECT_EQ(qobject_cast<TRetAnnForm640*>(RetAnnForm800) != nullptr, c.Small) << c.Width;
    }
    // The last set went out of scope with its round, so the global pointers must have been
    // cleared, not left dangling.
    EXPECT_EQ(StartForm800, nullptr);
    EXPECT_EQ(CashierForm800, nullptr);
    EXPECT_EQ(MainCashierForm800, nullptr);
    EXPECT_EQ(SysAdminForm800, nullptr);
    EXPECT_EQ(NumInputForm800, nullptr);
    EXPECT_EQ(RetAnnForm800, nullptr);
    ScreenClass = saved;
}

}  // namespace
