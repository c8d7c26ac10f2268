// What a cashier needs a senior cashier for: vouchers, staff meals, a manual
// discount or surcharge, and cancelling by the cancel mode.
#include "ProcessorFixture.h"

namespace proctest {
namespace {

// Sends the commands that need a senior cashier and follows the whole authorisation: question,
// password keypad, the state pushed over the sale and the action kept in PendingAuthAction until
// it is granted or refused. View.Answers scripts the questions and View.Keys the keypads; both
// must be filled before Send, because the dialogue runs inside that one call. PosState,
// PosStateStackTop and PendingAuthAction then tell whether the state was popped and the action
// used up. The last tests cancel a selected line or the whole sale under each value of
// PosSettings.CancelMode they try.
const char* const kAuthQuestion = "Требуется авторизация\r\nстаршего кассира !\r\nАвторизоваться ?";

struct TMeansCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold letters,
    // digits and underscores only.
    const char* Name;
    std::uint32_t Command;
    TPaymentMeans Means;
};

class AuthorizedPayment : public ProcessorTest, public ::testing::WithParamInterface<TMeansCase> {};

TEST_P(AuthorizedPayment, SeniorPasswordStartsThePaymentInItsMeans) {
    const TMeansCase& c = GetParam();
    LoginCashier();
    SellGoods({kBread});
    // One entry for the one keypad expected: the fixture pops it and sends it back as pcEnter
    // while pcVoucher or pcDinner is still running.
    View.Keys = {std::string(kSeniorCode)};
    // After "Да" the command ends with the authorisation's own answer, false.
    EXPECT_FALSE(Send(c.Command));
    EXPECT_EQ(Questions(), std::vector<std::string>{kAuthQuestion});
    EXPECT_EQ(View.KeypadKinds, std::vector<TNumInputKind>{nikPassword});
    EXPECT_EQ(PosState, psPayMeans);
    EXPECT_EQ(PosPayment.Means, c.Means);
    EXPECT_EQ(PendingAuthAction, nullptr);
    EXPECT_EQ(PosStateStackTop, 1);  // psSeniorAuth was popped again

    // The amount due, then "Да": the receipt is stored with that means.
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(PosState, psCashierIdle);
    const std::vector<TStoredDocument> docs = Stored();
    // Both sizes are asserted, not just expected, because the lines after them index element 0.
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].Payments.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Means, c.Means);
}

INSTANTIATE_TEST_SUITE_P(Processor, AuthorizedPayment,
                         ::testing::Values(TMeansCase{"Voucher", pcVoucher, pmVoucher},
                                           TMeansCase{"StaffMeal", pcDinner, pmDinner}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TRefusalCase {
    const char* Name;
    const char* Password;
    const char* Note;
};

class RefusedAuthorization : public ProcessorTest, public ::testing::WithParamInterface<TRefusalCase> {};

// A wrong password is final: the state is popped and the action dropped at once, whereas a
// cancelled keypad leaves psSeniorAuth waiting.
TEST_P(RefusedAuthorization, PopsBackToTheSaleAndForgetsTheAction) {
    LoginCashier();
    SellGoods({kBread});
    View.Keys = {std::string(GetParam().Password)};
    EXPECT_FALSE(Send(pcVoucher));
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(PendingAuthAction, nullptr);
    EXPECT_EQ(Infos(), std::vector<std::string>{GetParam().Note});
    // Counts calls of ClearReceiptSelection; clearing more than once is accepted here.
    EXPECT_GE(View.SelectionCleared, 1);
    EXPECT_EQ(PosPayment.Means, pmNone);
}

INSTANTIATE_TEST_SUITE_P(
    Processor, RefusedAuthorization,
    ::testing::Values(TRefusalCase{"CashiersPassword", kCashierCode, "Имеет смысл только пароль старшего кассира !"},
                      TRefusalCase{"WrongPassword", "7777", "Неправильный пароль !"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProcessorTest, NoToTheAuthorizationQuestionChangesNothing) {
    LoginCashier();
    SellGoods({kBread});
    View.Answers = {false};
    // "Нет" returns true while the granted path returns false, so the result alone does not tell
    // whether the action ran.
    EXPECT_TRUE(Send(pcDinner));
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_TRUE(View.KeypadKinds.empty());
    EXPECT_EQ(PendingAuthAction, nullptr);
}

TEST_F(ProcessorTest, CancelledPasswordKeypadWaitsForASeniorCardOrEscape) {
    LoginCashier();
    SellGoods({kBread});
    EXPECT_FALSE(Send(pcVoucher));  // the keypad is cancelled
    EXPECT_EQ(PosState, psSeniorAuth);
    EXPECT_NE(PendingAuthAction, nullptr);

    // Esc abandons the authorisation but keeps the action.
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psReceiptOpen);
    // A kept action means PendingAuthAction alone does not show that an authorisation is under
    // way; PosState has to be looked at too.
    EXPECT_NE(PendingAuthAction, nullptr);

    // Asked again and cancelled again, a senior cashier's card authorises.
    EXPECT_FALSE(Send(pcVoucher));
    // Asserted because card data means something else in other states: in psPayMeans it starts a
    // card payment.
    ASSERT_EQ(PosState, psSeniorAuth);
    EXPECT_TRUE(Send(pcCardData, kSeniorCode));
    EXPECT_EQ(PosState, psPayMeans);
    EXPECT_EQ(PosPayment.Means, pmVoucher);
    EXPECT_EQ(PendingAuthAction, nullptr);
}

TEST_F(ProcessorTest, SeniorLoginInAuthWithoutActionOnlyPopsTheState) {
    LoginCashier();
    SellGoods({kBread});
    ASSERT_FALSE(Send(pcVoucher));
    // Cleared by hand while psSeniorAuth is still on top, which gives an accepted password nothing
    // to run.
    PendingAuthAction = nullptr;
    EXPECT_TRUE(Send(pcEnter, kSeniorCode));
    EXPECT_EQ(PosState, psReceiptOpen);
}

struct TDiscountCase {
    const char* Name;
    // Returned by the fixture's DiscountSign(): 1 asks for a discount, -1 for a surcharge, and the
    // second keypad's kind follows it.
    int Sign;
    const char* Typed;
    // Scaled like money and signed: a 10 % discount is Rub(10), a 150 % surcharge is -Rub(150),
    // and 0 means nothing was granted.
    TMoney Percent;      // the document's manual discount afterwards
    const char* Note;    // nullptr: none
};

class ManualDiscount : public ProcessorTest, public ::testing::WithParamInterface<TDiscountCase> {};

TEST_P(ManualDiscount, PercentFromTheKeypadIsGrantedOrRefused) {
    const TDiscountCase& c = GetParam();
    LoginCashier();
    SellGoods({kBread, kMilk});
    View.Sign = c.Sign;
    // Order matters: the first entry goes to the password keypad, the second to the percent keypad
    // that the granted action opens. Swapped, "10" would be tried as a password.
    View.Keys = {std::string(kSeniorCode), std::string(c.Typed)};
    EXPECT_FALSE(Send(pcDiscountSurcharge));
    EXPECT_EQ(View.KeypadKinds,
              (std::vector<TNumInputKind>{nikPassword, c.Sign == 1 ? nikDiscount : nikSurcharge}));
    EXPECT_EQ(PosState, psReceiptOpen);
    // The cashier's login pushed the one level left; a higher value would mean a state was not
    // popped.
    EXPECT_EQ(PosStateStackTop, 1);
    EXPECT_EQ(Doc().ManualDiscount, c.Percent);
    if (c.Note)
        EXPECT_EQ(Infos(), std::vector<std::string>{c.Note});
    else
        EXPECT_TRUE(Infos().empty());
    // Granted rows only. The document must name the senior cashier who authorised, Petrov with
    // number 21, not the cashier Ivanova with number 12.
    if (c.Percent) {
        EXPECT_EQ(Doc().DiscountUserName, "Petrov");
        EXPECT_EQ(Doc().DiscountUserNumber, 21);
    }
}

// The limit of 100 holds for discounts alone: 100 passes and 150 is refused with a note, yet the
// same 150 is taken as a surcharge.
INSTANTIATE_TEST_SUITE_P(
    Processor, ManualDiscount,
    ::testing::Values(TDiscountCase{"TenPercent", 1, "10", Rub(10), nullptr},
                      TDiscountCase{"WholeReceipt", 1, "100", Rub(100), nullptr},
                      TDiscountCase{"AboveAHundred", 1, "150", 0, "Скидка введена неправильно"},
                      TDiscountCase{"SurchargeOfAnySize", -1, "150", -Rub(150), nullptr},
                      TDiscountCase{"Fraction", 1, "2.5", Rub(2.5), nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// The password was accepted here, so the cancel happens inside the granted action; the stack must
// still come back to 1.
TEST_F(ProcessorTest, DiscountKeypadCancelledLeavesTheReceiptUntouched) {
    LoginCashier();
    SellGoods({kBread});
    View.Keys = {std::string(kSeniorCode)};  // then the percent keypad is cancelled
    EXPECT_FALSE(Send(pcDiscountSurcharge));
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(PosStateStackTop, 1);
    EXPECT_EQ(Doc().ManualDiscount, 0);
}

TEST_F(ProcessorTest, SeniorWithoutTheDiscountRightGetsNoKeypad) {
    LoginCashier();
    SellGoods({kBread});
    // Sidorov has the senior level but not urManualDiscount. His password is accepted, and the
    // refusal comes before the percent keypad opens.
    View.Keys = {std::string(kPlainSeniorCode)};
    EXPECT_FALSE(Send(pcDiscountSurcharge));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Этому пользователю скидка.наценка не разрешена."});
    EXPECT_EQ(View.KeypadKinds, std::vector<TNumInputKind>{nikPassword});
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(Doc().ManualDiscount, 0);
}

// ---- cancelling by the cancel mode ----------------------------------------------------------

struct TCancelCase {
    const char* Name;
    // 0 forbids cancelling, 1 asks for a senior cashier, 2 cancels at once.
    std::int32_t Mode;
    int Line;               // -1: the receipt header (the whole sale)
    std::deque<bool> Answers;
    std::deque<std::optional<std::string>> Keys;
    bool Asked;             // the authorisation question came
    // Not compared in the whole-sale rows, which return before that check.
    std::size_t LinesLeft;  // lines of the receipt afterwards (registered or not)
    TPosState State;
};

class CancelBySelection : public ProcessorTest, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(CancelBySelection, FollowsTheCancelMode) {
    const TCancelCase& c = GetParam();
    PosSettings.CancelMode = c.Mode;
    LoginCashier();
    SellGoods({kBread, kMilk});
    // GetSelectedReceiptLine hands this selection out once and then drops HasSelection, so a
    // second call finds nothing selected.
    View.HasSelection = true;
    View.SelDocument = PosDocument;
    View.SelPart = c.Line < 0 ? nullptr : Doc().FirstPart.get();
    View.SelLine = c.Line;
    View.Answers = c.Answers;
    View.Keys = c.Keys;
    Send(pcCancelSelected);
    EXPECT_EQ(!Questions().empty(), c.Asked);
    EXPECT_EQ(PosState, c.State);
    // The document outlives its cancelling: PosDocument still points to it, now in state
    // dsCancelled.
    ASSERT_NE(PosDocument, nullptr);
    if (c.State == psCashierIdle) {
        EXPECT_EQ(Doc().State, dsCancelled);
        return;
    }
    EXPECT_EQ(Doc().FirstPart->Lines.size(), c.LinesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Processor, CancelBySelection,
    ::testing::Values(
        TCancelCase{"ForbiddenOnlyClearsTheSelection", 0, 0, {}, {}, false, 2, psReceiptOpen},
        TCancelCase{"AllowedLineAtOnce", 2, 0, {}, {}, false, 1, psReceiptOpen},
        TCancelCase{"LineWithSeniorCashier", 1, 1, {true}, {std::string(kSeniorCode)}, true, 1, psReceiptOpen},
        TCancelCase{"LineRefusedByNo", 1, 1, {false}, {}, true, 2, psReceiptOpen},
        TCancelCase{"AllowedWholeSale", 2, -1, {}, {}, false, 0, psCashierIdle},
        TCancelCase{"WholeSaleWithSeniorCashier", 1, -1, {true}, {std::string(kSeniorCode)}, true, 0,
                    psCashierIdle}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProcessorTest, CancelForbiddenClearsTheSelection) {
    PosSettings.CancelMode = 0;
    LoginCashier();
    SellGoods({kBread});
    View.HasSelection = true;
    View.SelDocument = PosDocument;
    View.SelPart = Doc().FirstPart.get();
    View.SelLine = 0;
    EXPECT_FALSE(Send(pcCancelSelected));
    // Exactly one call, and the command returns false; the table's mode 0 row checks neither.
    EXPECT_EQ(View.SelectionCleared, 1);
    EXPECT_EQ(Doc().FirstPart->Lines.size(), 1u);
}

}  // namespace
}  // namespace proctest
