// Every button of the senior-cashier form sends its POS command; the buttons
// that start a long operation first disable the nine command buttons.
#include "SeniorFixture.h"

namespace {

// Clicks buttons of the senior-cashier form and checks the commands, states and keypad requests
// that follow. In the first tests the recording processor stores each command in Sent with the
// PosState it found, and OnCommand looks at the form while the command is still running. The cash
// tests install the real processor instead and let Keypad.OnShow play the cashier's answer, so one
// click runs a whole operation before it returns. The last test goes back to the recorder to show
// that a refused command never reaches the processor.
struct TButtonCase {
    const char* Button;
    std::uint32_t Command;
    bool DisablesAll;        // the nine command buttons are off when the command runs
    int Keypad;              // input kind asked for after the command, -1 none
};

// btnSessControl is left out because its command depends on the shift status, and btnCloseCheck
// and btnCancelCheck because they set a state first; each has its own test below.
const TButtonCase kButtonCases[] = {
    {"btnImport", pcCashIn, false, nikSum},
    {"btnExport", pcCashOut, false, nikSum},
    {"btnX1Report", pcX1Report, true, -1},
    {"btnItemRet", pcReturnByReceipt, false, -1},
    {"btnRetItemUnk", pcReturnNoReceipt, false, -1},
    {"btnStartView", pcBrowseArchive, true, -1},
    {"btnItemAnn", pcAnnulLine, false, -1},
    {"btnCheckAnn", pcAnnulReceipt, false, -1},
    {"btnBack", pcEscape, false, -1},
    {"btnOpen", pcEnter, false, -1},
};

// One button still on makes the result false. btnBack and btnOpen are not among the names checked,
// so they may stay enabled.
bool AllCommandButtonsOff(const TMainCashierForm800& form) {
    for (const char* name : SeniorCommandButtons)
        if (form.ControlEnabled(name)) return false;
    return true;
}

}  // namespace

TEST_P(SeniorBothSizes, EachButtonSendsItsCommand) {
    for (const TButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.Button);
        // The recording processor never turns buttons back on. After btnX1Report the nine would
        // still be off, and the click on btnItemRet in the next case would send nothing.
        for (const char* name : SeniorCommandButtons) Form->SetControlEnabled(name, true);
        Sent.clear();
        Keypad.Calls.clear();
        std::vector<bool> offWhenSent;
        // The check has to run inside the command: it tells whether the buttons went off before
        // the sending, which can't be seen once the click has returned. Each case installs a new
        // callback, because the old one refers to the vector of the previous pass.
        OnCommand = [&](std::uint32_t) { offWhenSent.push_back(AllCommandButtonsOff(*Form)); };

        Click(c.Button);

        // Comparing the whole list also catches a second command from one click. It is an ASSERT
        // because the lines below index Sent[0] and offWhenSent[0].
        ASSERT_EQ(Codes(), std::vector<std::uint32_t>{c.Command});
        EXPECT_TRUE(Sent[0].Text.empty());
        // The recorder leaves PosState alone, so the psSeniorMenu set in SetUp holds for every row
        // of the table.
        EXPECT_EQ(Sent[0].State, psSeniorMenu);
        EXPECT_EQ(offWhenSent[0], c.DisablesAll);
        if (c.Keypad < 0) {
            EXPECT_TRUE(Keypad.Calls.empty());
        } else {
            ASSERT_EQ(Keypad.Calls.size(), 1u);
            EXPECT_EQ(Keypad.Calls[0].first, c.Keypad);
            EXPECT_TRUE(Keypad.Calls[0].second) << "a cancelled keypad sends Esc";
        }
    }
}

TEST_P(SeniorBothSizes, DoubleClickInTheGridSendsEnter) {
    // The count includes the header, so 3 gives two value rows.
    Form->Grid().SetRowCount(3);
    Form->Grid().SetCell(0, 1, "7");
    QWidget* cells = Form->sgView->viewport();
    // Mouse events of a table go to its viewport, which doesn't include the header. With columns
    // 32 wide and rows 20 high, the point (10, 5) lies in the first value row.
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(Codes(), std::vector<std::uint32_t>{pcEnter});
}

namespace {
struct TShiftCase {
    TShiftStatus Status;
    std::uint32_t Command;
};
// Only a closed and a blocked shift have commands of their own; the open one and both emergency
// ones are closed with pcCloseShift.
const TShiftCase kShiftCases[] = {
    {ssClosed, pcOpenShift},
    {ssOpen, pcCloseShift},
    {ssBlocked, pcContinueShift},
    {ssEmergencyCurrent, pcCloseShift},
    {ssEmergencyArchived, pcCloseShift},
};
}  // namespace

TEST_P(SeniorBothSizes, ShiftButtonSendsTheCommandOfTheShiftStatus) {
    for (const TShiftCase& c : kShiftCases) {
        SCOPED_TRACE(c.Status);
        // The status is changed without a refresh of the form, and the caption below is the same
        // for every case. The command must therefore come from PosShift at the moment of the
        // click: ssOpen gives pcCloseShift although the button reads "Новая смена".
        PosShift.Status = c.Status;
        // Whatever the engine wrote on it.
        Form->SetControlText("btnSessControl", "Новая смена");
        Form->SetControlEnabled("btnSessControl", true);
        Sent.clear();
        // Starts as false so that a click that sends nothing fails the check below as well.
        bool offWhenSent = false;
        OnCommand = [&](std::uint32_t) { offWhenSent = AllCommandButtonsOff(*Form); };
        Click("btnSessControl");
        EXPECT_EQ(Codes(), std::vector<std::uint32_t>{c.Command});
        EXPECT_TRUE(offWhenSent);
    }
}

TEST_P(SeniorBothSizes, DisableAllButtonsLeavesBackAndThePanelButtons) {
    // Switched on by hand first, otherwise the check below could not tell whether
    // DisableAllButtons spared them or they were off anyway.
    for (const char* name : {"btnCloseCheck", "btnCancelCheck"}) Form->SetControlEnabled(name, true);
    Form->DisableAllButtons();
    EXPECT_TRUE(AllCommandButtonsOff(*Form));
    for (const char* name : {"btnBack", "btnOpen", "btnCloseCheck", "btnCancelCheck"})
        EXPECT_TRUE(Form->ControlEnabled(name)) << name;
    Click("btnBack");
    EXPECT_EQ(Codes(), std::vector<std::uint32_t>{pcEscape});
}

TEST_P(SeniorBothSizes, CloseCheckDoesNothingWithoutAReturnForm) {
    SetPosState(psReturnPick);
    // Without a document the timer keeps this button off, so it is enabled by hand to reach the
    // click handler.
    Form->SetControlEnabled("btnCloseCheck", true);
    Click("btnCloseCheck");
    EXPECT_TRUE(Sent.empty());
    // The step to psRefund must not happen either, or the engine would be left in a refund with no
    // return behind it.
    EXPECT_EQ(PosState, psReturnPick);
}

TEST_P(SeniorBothSizes, CloseCheckSetsRefundThenSendsEnter) {
    CreateRetAnnForm();
    // One line is the least that lets the timer enable btnCloseCheck in psReturnPick; with 0 lines
    // the button stays off.
    StartDocument(1);
    SetPosState(psReturnPick);
    Form->tmrCheckTimer();
    ASSERT_TRUE(Form->ControlEnabled("btnCloseCheck"));
    Click("btnCloseCheck");
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Code, pcEnter);
    // The recorder copies PosState when the command arrives, so psRefund here proves that the
    // state was set before Enter was sent, not after it.
    EXPECT_EQ(Sent[0].State, psRefund);
}

TEST_P(SeniorBothSizes, CancelCheckSetsConfirmThenSendsEscape) {
    CreateRetAnnForm();
    // No lines are needed: cancelling asks for a document in a return state, not for goods in it.
    StartDocument(0);
    SetPosState(psRefund);
    Form->tmrCheckTimer();
    ASSERT_TRUE(Form->ControlEnabled("btnCancelCheck"));
    Click("btnCancelCheck");
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Code, pcEscape);
    EXPECT_EQ(Sent[0].State, psReturnConfirm);
}

// The value goes to MakeForm as its small flag, so false builds the form named 800 and true the
// one named 640. This one instantiation serves the SeniorBothSizes tests of other files too when
// they are linked into the same program.
INSTANTIATE_TEST_SUITE_P(Sizes, SeniorBothSizes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "640" : "800"; });

// ---- cash in and out through the real command processor --------------------------

TEST_F(SeniorFormTest, CashInAsksForTheSumAndACancelledKeypadRestoresTheCaption) {
    MakeForm();
    UseRealProcessor();
    std::string captionWhileOpen;
    // psStart differs from the expected psCashAmount, so the check fails if the keypad never
    // opens.
    TPosState stateWhileOpen = psStart;
    // Runs inside the click, while the operation waits for its sum. The caption and the state must
    // be copied before the Esc, which puts both back.
    Keypad.OnShow = [&](TNumInputKind) {
        captionWhileOpen = Form->windowTitle().toStdString();
        stateWhileOpen = PosState;
        SendPosCommand(pcEscape, nullptr, 0);  // what a cancelled sum keypad sends
    };
    Click("btnImport");
    ASSERT_EQ(Keypad.Calls.size(), 1u);
    EXPECT_EQ(Keypad.Calls[0].first, nikSum);
    EXPECT_EQ(stateWhileOpen, psCashAmount);
    EXPECT_EQ(captionWhileOpen, std::string("Старший кассир ") + SeniorModeCaption(smCashIn));
    // The base caption ends with a space, which stays when the mode has no suffix.
    EXPECT_EQ(Form->windowTitle().toStdString(), "Старший кассир ");
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(SeniorMode, smNone);
}

TEST_F(SeniorFormTest, CashOutCaptionCarriesItsSuffix) {
    MakeForm();
    UseRealProcessor();
    std::string captionWhileOpen;
    Keypad.OnShow = [&](TNumInputKind) {
        captionWhileOpen = Form->windowTitle().toStdString();
        SendPosCommand(pcEscape, nullptr, 0);
    };
    Click("btnExport");
    EXPECT_EQ(captionWhileOpen, std::string("Старший кассир ") + SeniorModeCaption(smCashOut));
}

// An amount the engine refuses (more than the drawer holds) ends with its note
// and the menu back as it was, ready for the next operation.
TEST_F(SeniorFormTest, RefusedCashOutAmountReturnsToAUsableMenu) {
    MakeForm();
    UseRealProcessor();
    PosShift.Totals[pmCash] = 100000;  // 10.00 in the drawer
    // Turns btnExport on, since the drawer now holds cash. It comes before the snapshot below, so
    // the expected picture is that of a menu ready for a cash-out.
    Form->tmrCheckTimer();
    std::vector<bool> enabledBefore;
    for (const char* b : SeniorCommandButtons) enabledBefore.push_back(Form->ControlEnabled(b));
    // The last argument is the length of the text. 50.00 is 500000 in the units of Totals, more
    // than the 100000 in the drawer, so the engine refuses it.
    Keypad.OnShow = [](TNumInputKind) { SendPosCommand(pcEnter, "50", 2); };  // typed and confirmed
    Click("btnExport");
    ASSERT_EQ(Keypad.Calls.size(), 1u);
    EXPECT_EQ(View.NoteTexts(nkInformation).size(), 1u);
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_EQ(Form->windowTitle().toStdString(), "Старший кассир ");
    for (std::size_t i = 0; i < SeniorCommandButtons.size(); ++i)
        EXPECT_EQ(Form->ControlEnabled(SeniorCommandButtons[i]), enabledBefore[i]) << SeniorCommandButtons[i];
    // The next operation starts as usual.
    Keypad.OnShow = [](TNumInputKind) { SendPosCommand(pcEscape, nullptr, 0); };
    Click("btnImport");
    // Calls still holds the request of the refused cash-out, so 2 means that the keypad opened
    // again for the cash-in.
    ASSERT_EQ(Keypad.Calls.size(), 2u);
    EXPECT_EQ(PosState, psSeniorMenu);
}

// The timer enables "Выплата" in the return states whenever the drawer holds
// cash; there the typed amount would be taken for a goods code or a refund,
// so no keypad follows a cash command the gate refused.
TEST_F(SeniorFormTest, NoSumKeypadWhenTheCashCommandIsRefused) {
    MakeForm();
    for (TPosState state : {psReturnGoodsCode, psRefund, psReturnPick}) {
        SCOPED_TRACE(state);
        SetPosState(state);
        PosShift.Totals[pmCash] = 1000000;
        Form->tmrCheckTimer();
        // Rules out the trivial reason for silence: with the button off, the empty lists below
        // would prove nothing.
        ASSERT_TRUE(Form->ControlEnabled("btnExport"));
        Keypad.Calls.clear();
        Sent.clear();
        Click("btnExport");
        // The recorder sits behind the gate, so an empty list means the command was stopped before
        // any processor saw it.
        EXPECT_TRUE(Sent.empty());
        EXPECT_TRUE(Keypad.Calls.empty());
        EXPECT_EQ(PosState, state);
    }
}
