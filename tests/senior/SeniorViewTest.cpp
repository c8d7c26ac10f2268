// The engine fills the senior-cashier form through its view: caption with the
// operation's suffix, shift labels, the shift button's caption and the
// enabled buttons by shift status, the archive panel and the focus holder.
#include "SeniorFixture.h"

#include <QFrame>
#include <QLabel>
#include <cstring>

#include "LongCheck.h"
#include "SalesDoc.h"

// Changes the engine's globals, asks for a refresh and reads the result back from the form's
// controls. The refresh reaches the form through FormView and MainCashierForm800, so it needs a
// form registered there; the later tests cover the case of none and the clearing of that variable.
// Shift data, SeniorMode, PosSettings and PosDocument are shared globals, which each test sets
// before its refresh. The archive test alone goes through clicks and the real command processor.
TEST_P(SeniorBothSizes, CaptionCarriesTheSuffixOfTheSeniorMode) {
    for (TSeniorMode mode : {smNone, smCashIn, smCashOut, smAnnulLine, smAnnulReceipt, smReturn}) {
        SCOPED_TRACE(mode);
        SeniorMode = mode;
        RefreshSeniorCashierForm();
        EXPECT_EQ(Form->windowTitle().toStdString(), std::string("Старший кассир ") + SeniorModeCaption(mode));
    }
    // smReturn was the last mode of the loop. The literal pins down the wording, which the loop
    // compares only with SeniorModeCaption itself.
    EXPECT_EQ(Form->windowTitle().toStdString(), "Старший кассир Возврат товара");
}

TEST_P(SeniorBothSizes, RefreshWritesTheShiftIntoTheLabels) {
    PosShift.DeskNumber = 3;
    PosShift.ShiftNumber = 125;
    PosShift.ZCounter = 41;
    PosShift.DocCounter = 977;
    std::strcpy(PosShift.RegistrarSerial, "ZT00012345");
    // Entry 0 and entry pmCash are different totals: the first is shown in Label8, the second, the
    // cash in the drawer, in Label14.
    PosShift.Totals[0] = 12345600;        // 1234.56
    PosShift.ReturnTotal = 100000;        // 10.00
    PosShift.AnnulTotal = 5000;           // 0.50
    PosShift.Totals[pmCash] = 99990000;   // 9999.00
    RefreshSeniorCashierForm();
    // Sums are padded on the left to nine characters, so 12345600 becomes "1234.56" with two
    // spaces before it and 5000 becomes "0.50" with five. Numbers and counters are written without
    // padding.
    const std::pair<const char*, std::string> expected[] = {
        {"Label2", "3"},
        {"Label4", "125"},
        {"Label6", ShiftStatusNames[ssOpen]},
        {"Label16", "ZT00012345"},
        {"Label19", "41"},
        {"Label20", "977"},
        {"Label8", "  1234.56"},
        {"Label10", "    10.00"},
        {"Label12", "     0.50"},
        {"Label14", "  9999.00"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(Form->ControlText(name), text) << name;
    EXPECT_FALSE(Form->Panel1->isVisible());
    EXPECT_FALSE(Form->ControlEnabled("Panel1"));
    // focusWidget() names the form's own focus holder, so the check doesn't need the window to be
    // active.
    EXPECT_EQ(Form->focusWidget(), static_cast<QWidget*>(Form->Button11));
}

namespace {
// Status, SaleOpen and CheckDrawerCash are what a case sets; Caption and Enabled are what the
// refresh must show.
struct TStatusCase {
    const char* What;
    TShiftStatus Status;
    // An open sale outweighs the open shift: the caption offers to cancel the receipt and only the
    // shift button stays on.
    bool SaleOpen;
    // In an open shift without a sale this setting adds btnExport, turning "SIRACUVX" into
    // "SIERACUVX".
    bool CheckDrawerCash;
    const char* Caption;
    const char* Enabled;  // the command buttons that are on, by first letters of their names after "btn"
};

// S btnSessControl, I btnImport, E btnExport, R btnItemRet, A btnItemAnn,
// C btnCheckAnn, U btnRetItemUnk, V btnStartView, X btnX1Report.
const TStatusCase kStatusCases[] = {
    {"closed", ssClosed, false, false, "Новая смена", "S"},
    {"open with a sale", ssOpen, true, false, "Отменить чек", "S"},
    {"open", ssOpen, false, false, "Завершить смену ( Z1-отчет )", "SIRACUVX"},
    {"open, drawer checked", ssOpen, false, true, "Завершить смену ( Z1-отчет )", "SIERACUVX"},
    {"blocked", ssBlocked, false, false, "Разблокировать", "S"},
    {"emergency", ssEmergencyCurrent, false, false, "Закрыть", "SV"},
    {"emergency archived", ssEmergencyArchived, false, false, "Закрыть", "SV"},
};

// The test walks through all nine letters, so a button whose letter is missing from Enabled is
// checked to be off, not just skipped.
const std::pair<char, const char*> kLetters[] = {
    {'S', "btnSessControl"}, {'I', "btnImport"},     {'E', "btnExport"},
    {'R', "btnItemRet"},     {'A', "btnItemAnn"},    {'C', "btnCheckAnn"},
    {'U', "btnRetItemUnk"},  {'V', "btnStartView"},  {'X', "btnX1Report"},
};
}  // namespace

TEST_P(SeniorBothSizes, ShiftButtonAndCommandButtonsFollowTheShiftStatus) {
    // PosDocument only points to the sale, so its owner lives outside the loop body and keeps it
    // alive through the refresh.
    std::unique_ptr<TSaleDocument> sale;
    for (const TStatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.What);
        PosShift.Status = c.Status;
        PosSettings.CheckDrawerCash = c.CheckDrawerCash;
        // Frees the sale of the previous case; the pointer is cleared right after it, before the
        // refresh can follow it.
        sale.reset();
        PosDocument = nullptr;
        if (c.SaleOpen) {
            sale = NewSaleDocument();
            sale->State = dsOpen;
            PosDocument = sale.get();
        }
        RefreshSeniorCashierForm();
        EXPECT_EQ(Form->ControlText("btnSessControl"), c.Caption);
        for (const auto& [letter, name] : kLetters)
            EXPECT_EQ(Form->ControlEnabled(name), std::strchr(c.Enabled, letter) != nullptr) << name;
        EXPECT_TRUE(Form->ControlEnabled("btnBack"));
    }
    // The sale is destroyed when the test body ends, before TearDown, so the global must not point
    // to it any longer.
    PosDocument = nullptr;
}

TEST_P(SeniorBothSizes, ArchiveOperationShowsThePanelAndFocusesTheGrid) {
    // The recorder would leave PosState at psSeniorMenu; only the real processor opens the
    // archive.
    UseRealProcessor();
    // Puts the form into the menu of an open shift, with btnStartView on and the panel hidden, so
    // the changes below come from the click.
    RefreshSeniorCashierForm();
    ASSERT_FALSE(Form->Panel1->isVisible());
    Click("btnStartView");
    EXPECT_EQ(PosState, psArchive);
    EXPECT_TRUE(Form->Panel1->isVisible());
    EXPECT_TRUE(Form->ControlEnabled("Panel1"));
    EXPECT_EQ(Form->focusWidget(), static_cast<QWidget*>(Form->sgView));
    for (const char* name : SeniorCommandButtons) EXPECT_FALSE(Form->ControlEnabled(name)) << name;
    // Esc at the desk list goes back to the menu.
    Click("btnBack");
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_FALSE(Form->Panel1->isVisible());
}

TEST_F(SeniorFormTest, ViewWithoutAFormChangesNothing) {
    // MakeForm is not called, and both view calls must cope with the null pointer.
    ASSERT_EQ(MainCashierForm800, nullptr);
    RefreshSeniorCashierForm();
    ShowSeniorCashierForm();
    EXPECT_FALSE(FormView.ButtonEnabled("btnBack"));
}

TEST_F(SeniorFormTest, ShowFormShowsTheSeniorForm) {
    Form = CreateMainCashierForm(1);
    // ShowSeniorCashierForm finds the form through this variable. MakeForm would set it too, but
    // would also show the form and spoil the check.
    MainCashierForm800 = Form.get();
    ASSERT_FALSE(Form->isVisible());
    ShowSeniorCashierForm();
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(SeniorFormTest, FormVariableIsClearedWhenTheFormGoes) {
    MakeForm();
    // Nothing in the test sets the variable to null, so the form's destruction must do it;
    // otherwise a later refresh would use a freed form.
    Form.reset();
    EXPECT_EQ(MainCashierForm800, nullptr);
}
