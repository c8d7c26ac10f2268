// The control panel: each button's POS commands, the keypad it opens, its
// refusals without a payable receipt or with synchronous printing, the way
// "Отмена" walks back to the open receipt, and the page toggle.
#include "SaleScreenFixture.h"

namespace {

struct TButtonCase {
    const char* Button;
    bool EmployeeCard;
    std::vector<std::uint32_t> Codes;
    std::vector<std::pair<TNumInputKind, bool>> Keypad;
    std::vector<int> Pauses;
    std::int32_t DiscountSign;  // after the touch (it starts at the opposite sign)
};

std::ostream& operator<<(std::ostream& os, const TButtonCase& c) {
    return os << c.Button << (c.EmployeeCard ? " with employee card" : "");
}

const TButtonCase kButtonCases[] = {
    {"btnCount", false, {}, {{nikQuantity, false}}, {}, 0},
    {"btnEnterPay", false, {pcPay}, {{nikSum, true}}, {}, 0},
    {"btnEnterPay", true, {pcPay, pcEnter}, {}, {}, 0},
    {"btnCancel", false, {pcCancelSelected}, {}, {}, 0},
    {"btnExit", false, {pcEscape}, {}, {}, 0},
    {"btnVaucher", false, {pcVoucher, pcEnter}, {}, {100}, 0},
    {"btnDinner", false, {pcDinner, pcEnter}, {}, {100}, 0},
    {"btnSkidka", false, {pcDiscountSurcharge}, {}, {}, 1},
    {"btnNacenka", false, {pcDiscountSurcharge}, {}, {}, -1},
};

bool OnSecondPage(const char* name) {
    for (const TControlButtonDef& d : ControlButtonDefs)
        if (std::strcmp(d.Name, name) == 0) return d.Page == 2;
    return false;
}

}  // namespace

class ControlButtonTest : public SaleScreenTest, public ::testing::WithParamInterface<TButtonCase> {};

TEST_P(ControlButtonTest, TouchSendsItsCommands) {
    const TButtonCase& c = GetParam();
    MakeForm();
    OpenDocument(1);
    PosEmployeeCardRead = c.EmployeeCard;
    if (c.DiscountSign != 0) DiscountSign = -c.DiscountSign;
    if (OnSecondPage(c.Button)) Touch("btnOther");

    Touch(c.Button);

    EXPECT_EQ(Codes(), c.Codes);
    for (const TSentCommand& s : Sent) EXPECT_EQ(s.Text, "") << "command " << s.Code << " carries no text";
    EXPECT_EQ(Keypad.Calls, c.Keypad);
    EXPECT_EQ(Pauses, c.Pauses);
    if (c.DiscountSign != 0) {
        EXPECT_EQ(DiscountSign, c.DiscountSign);
    }
    EXPECT_TRUE(View.Notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, ControlButtonTest, ::testing::ValuesIn(kButtonCases));

// "Оплата" opens the sum keypad, or sends the staff meal's Enter, only when
// the engine took the payment command: a refused one leaves a state where the
// typed sum would be read as something else (a senior cashier's password).
TEST_F(SaleScreenTest, PaymentOpensNoKeypadWhenThePaymentIsRefused) {
    MakeForm();
    OpenDocument(1);
    for (bool employeeCard : {false, true}) {
        Sent.clear();
        Keypad.Calls.clear();
        PosEmployeeCardRead = employeeCard;
        SetPosState(psSeniorAuth);  // a cancelled authorisation keypad left it here
        Touch("btnEnterPay");
        EXPECT_TRUE(Sent.empty()) << employeeCard;
        EXPECT_TRUE(Keypad.Calls.empty()) << employeeCard;
        EXPECT_EQ(PosState, psSeniorAuth);
    }
}

// Payment, vouchers, staff meals, discount and surcharge need a receipt with
// at least one line in its first part.
TEST_F(SaleScreenTest, PaymentButtonsDoNothingWithoutAPayableReceipt) {
    struct TSetup {
        const char* What;
        std::function<void()> Make;
    };
    const TSetup setups[] = {
        {"no document", [] {}},
        {"closed", [this] { OpenDocument(2, dsClosed); }},
        {"cancelled", [this] { OpenDocument(2, dsCancelled); }},
        {"first part empty", [this] { OpenDocument(0); }},
        {"no first part", [this] { OpenDocument(0); Document->FirstPart.reset(); }},
    };
    const char* const buttons[] = {"btnEnterPay", "btnVaucher", "btnDinner", "btnSkidka", "btnNacenka"};
    MakeForm();
    Touch("btnOther");  // page 2 for the last four; "Оплата" is reached by toggling back
    for (const TSetup& s : setups) {
        Document.reset();
        PosDocument = nullptr;
        s.Make();
        EXPECT_FALSE(TCashierForm800::IsCheckValidForPay()) << s.What;
        for (const char* b : buttons) {
            if (std::strcmp(b, "btnEnterPay") == 0) {
                Touch("btnOther");
                Touch(b);
                Touch("btnOther");
            } else {
                Touch(b);
            }
            EXPECT_TRUE(Sent.empty()) << s.What << ": " << b;
            EXPECT_TRUE(Keypad.Calls.empty()) << s.What << ": " << b;
            EXPECT_TRUE(View.Notes.empty()) << s.What << ": " << b;
        }
    }
    OpenDocument(1);
    EXPECT_TRUE(TCashierForm800::IsCheckValidForPay());
}

TEST_F(SaleScreenTest, SynchronousPrintingRefusesVouchersMealsDiscountsWithANote) {
    const std::pair<const char*, const char*> cases[] = {
        {"btnVaucher", "Режим оплаты вайчерами и обедов сотрудников возможен только при асинхронной печати !"},
        {"btnDinner", "Режим оплаты вайчерами и обедов сотрудников возможен только при асинхронной печати !"},
        {"btnSkidka", "Скидка и наценка возможены только при асинхронной печати !"},
        {"btnNacenka", "Скидка и наценка возможены только при асинхронной печати !"},
    };
    MakeForm();
    OpenDocument(1);
    PosSettings.SyncPrinting = 1;
    Touch("btnOther");
    for (const auto& [button, note] : cases) {
        View.Notes.clear();
        SetPosState(psReceiptOpen);
        Touch(button);
        EXPECT_TRUE(Sent.empty()) << button;
        ASSERT_EQ(View.Notes.size(), 1u) << button;
        EXPECT_EQ(View.Notes[0].Kind, nkInformation);
        EXPECT_EQ(View.Notes[0].Text, note);
        EXPECT_EQ(PosState, psReceiptOpen) << "the note leaves the state as it was";
    }
}

TEST_F(SaleScreenTest, ExitSendsAnExtraEscapeForAnOpenReceiptWithoutLines) {
    struct TCase {
        const char* What;
        int Lines;
        TDocState State;
        bool Document;
        int Escapes;
    };
    const TCase cases[] = {
        {"no document", 0, dsOpen, false, 1},
        {"open, no line", 0, dsOpen, true, 2},
        {"open, one line", 1, dsOpen, true, 1},
        {"not yet open, no line", 0, dsNone, true, 1},
    };
    MakeForm();
    for (const TCase& c : cases) {
        Sent.clear();
        Document.reset();
        PosDocument = nullptr;
        if (c.Document) OpenDocument(c.Lines, c.State);
        SetPosState(psReceiptOpen);
        Touch("btnExit");
        EXPECT_EQ(Codes(), std::vector<std::uint32_t>(static_cast<std::size_t>(c.Escapes), pcEscape)) << c.What;
    }
}

TEST_F(SaleScreenTest, CancelDoesNothingWhileNoReceiptIsOpen) {
    MakeForm();
    SetPosState(psCashierIdle);
    Touch("btnCancel");
    EXPECT_TRUE(Sent.empty());
}

TEST_F(SaleScreenTest, CancelWalksBackToTheOpenReceiptFirst) {
    MakeForm();
    OpenDocument(1);
    OnCommand = [](std::uint32_t code) {
        if (code != pcEscape) return;
        SetPosState(PosState == psPayAmount ? psPayMeans : psReceiptOpen);
    };
    SetPosState(psPayAmount);
    Touch("btnCancel");
    ASSERT_EQ(Codes(), (std::vector<std::uint32_t>{pcEscape, pcEscape, pcCancelSelected}));
    EXPECT_EQ(Sent[0].State, psPayAmount);
    EXPECT_EQ(Sent[1].State, psPayMeans);
    EXPECT_EQ(Sent[2].State, psReceiptOpen);
}

// The line picked in the receipt list before the walk back is picked again
// for the cancel, even when the escapes cleared the selection.
TEST_F(SaleScreenTest, CancelKeepsTheLinePickedInTheReceiptList) {
    MakeForm();
    OpenDocument(2);
    Form->show();
    ITextList& list = Form->ReceiptList();
    for (const char* line : {"  Чек № 000012        ", "Хлеб", "Молоко", "----"}) list.Insert(list.Count(), line);
    list.SetSelected(2);
    Form->ListBox1->setFocus();
    ASSERT_EQ(Form->focusWidget(), Form->ListBox1);
    int selectedAtCancel = -2;
    OnCommand = [&](std::uint32_t code) {
        if (code == pcEscape) {
            list.SetSelected(-1);
            SetPosState(psReceiptOpen);
        }
        if (code == pcCancelSelected) selectedAtCancel = list.Selected();
    };
    SetPosState(psPayMeans);
    Touch("btnCancel");
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{pcEscape, pcCancelSelected}));
    EXPECT_EQ(selectedAtCancel, 2);
    EXPECT_EQ(Form->focusWidget(), Form->ListBox1);
}

TEST_F(SaleScreenTest, CancelGivesUpOnAStateThatEscapeNeverLeadsBack) {
    MakeForm();
    OpenDocument(1);
    {
        // An escape that changes nothing ends the walk at once.
        SetPosState(psPayMeans);
        Touch("btnCancel");
        EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{pcEscape}))
            << "pcCancelSelected is refused by the gate in psPayMeans";
    }
    {
        // States that escape only turns round in: the walk is bounded.
        Sent.clear();
        OnCommand = [](std::uint32_t code) {
            if (code == pcEscape) SetPosState(PosState == psPayMeans ? psPayAmount : psPayMeans);
        };
        SetPosState(psPayMeans);
        Touch("btnCancel");
        EXPECT_EQ(Codes(), std::vector<std::uint32_t>(16, pcEscape));
    }
    {
        // While the gate refuses every command (an error note is open).
        Sent.clear();
        OnCommand = nullptr;
        SetPosState(psItemEntry);
        CommandsEnabled = false;
        Touch("btnCancel");
        CommandsEnabled = true;
        EXPECT_TRUE(Sent.empty());
    }
}

TEST_F(SaleScreenTest, PageToggleSwitchesBetweenTheTwoControlPages) {
    MakeForm();
    const char* const page1[] = {"btnCount", "btnEnterPay", "btnCancel", "btnExit"};
    const char* const page2[] = {"btnVaucher", "btnDinner", "btnSkidka", "btnNacenka"};
    auto expectPage = [&](int page) {
        for (const char* n : page1) {
            EXPECT_EQ(Form->ControlButton(n)->isEnabled(), page == 1) << n;
            EXPECT_EQ(Form->ControlButton(n)->isHidden(), page != 1) << n;
        }
        for (const char* n : page2) {
            EXPECT_EQ(Form->ControlButton(n)->isEnabled(), page == 2) << n;
            EXPECT_EQ(Form->ControlButton(n)->isHidden(), page != 2) << n;
        }
        TRoundedPanel* other = Form->ControlButton("btnOther");
        EXPECT_TRUE(other->isEnabled());
        EXPECT_FALSE(other->isHidden());
        EXPECT_EQ(Form->PageToggleCode(), page == 1 ? 0xE0 : 0xDF);
        EXPECT_EQ(other->Caption(), PageToggleCaption(Form->PageToggleCode()));
    };
    expectPage(1);
    Touch("btnOther");
    expectPage(2);
    Touch("btnOther");
    expectPage(1);
    EXPECT_TRUE(Sent.empty());
}

// A control button acts on the click and shows the press look from the press
// until its release, also while its command runs.
TEST_F(SaleScreenTest, ControlButtonShowsThePressLookUntilReleased) {
    MakeForm();
    TRoundedPanel* exit = Form->ControlButton("btnExit");
    const QPoint home = exit->pos();
    bool pressedDuringCommand = false;
    QColor colourDuringCommand;
    OnCommand = [&](std::uint32_t) {
        pressedDuringCommand = exit->Pressed();
        colourDuringCommand = exit->Color();
    };
    Touch("btnExit");
    EXPECT_TRUE(pressedDuringCommand);
    EXPECT_EQ(colourDuringCommand, QColor(Qt::black));
    EXPECT_FALSE(exit->Pressed());
    EXPECT_EQ(exit->Color(), QColor(Qt::white));
    EXPECT_EQ(exit->FontColor(), QColor(Qt::black));
    EXPECT_EQ(exit->pos(), home);

    // A right button neither presses nor clicks.
    Sent.clear();
    Cursor = exit->mapToGlobal(exit->rect().center());
    QTest::mouseClick(exit, Qt::RightButton, Qt::NoModifier, exit->rect().center());
    EXPECT_TRUE(Sent.empty());
    EXPECT_FALSE(exit->Pressed());
}
