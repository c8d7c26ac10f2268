// The senior cashier's menu: cash in and out, the X1 report, opening,
// continuing and closing the shift, and leaving the menu.
#include "ProcessorFixture.h"

namespace proctest {
namespace {

class SeniorMenu : public ProcessorTest {
protected:
    // The base setup runs first, so the reports folder set here is not overwritten by it. The
    // setting is a fixed array; snprintf cuts a longer path and still ends it with a zero.
    void SetUp() override {
        ProcessorTest::SetUp();
        const std::string reports = Dir.Path + "/reports/";
        std::snprintf(PosSettings.ReportsFolder, sizeof PosSettings.ReportsFolder, "%s", reports.c_str());
    }
    // Passing false logs in with no shift opened. A failed ASSERT here leaves just this helper,
    // and the calling test runs on. The registrar's calls are cleared last, so tests count from
    // zero.
    void LoginSenior(bool openShift = true) {
        if (openShift) OpenShiftInArchive();
        ASSERT_TRUE(Send(pcEnter, kSeniorCode));
        ASSERT_EQ(PosState, psSeniorMenu);
        Reg.ClearCalls();
    }
};

struct TCashCase {
    const char* Name;
    std::uint32_t Command;
    const char* Suffix;
    TDeviceCommandCode Device;
};

class CashOperation : public SeniorMenu, public ::testing::WithParamInterface<TCashCase> {};

TEST_P(CashOperation, AmountIsTakenInThePushedStateAndTheMenuComesBack) {
    const TCashCase& c = GetParam();
    LoginSenior();
    // 500.00 in the drawer, as the archive knows it.
    TCashRecord cash{kTagCashRecord, pmCash, Rub(500), kNow, 1, {}};
    // Writing the record to the archive also raises the shift's cash total, which the payout needs
    // to have enough money.
    ASSERT_TRUE(History->WriteCashIn(PosShift, cash));
    ASSERT_EQ(PosShift.Totals[pmCash], Rub(500));
    EXPECT_TRUE(Send(c.Command));
    EXPECT_EQ(PosState, psCashAmount);
    // The amount entry is pushed on top of the menu, giving depth 2. Finishing it pops back to 1,
    // with the mode and the caption suffix cleared.
    EXPECT_EQ(PosStateStackTop, 2);
    EXPECT_EQ(View.SeniorCaption, std::string("Старший кассир Petrov") + c.Suffix);

    EXPECT_TRUE(Send(pcEnter, "120.50"));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosStateStackTop, 1);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_EQ(View.SeniorCaption, "Старший кассир Petrov");
    ASSERT_EQ(Reg.Count(c.Device), 1);
    EXPECT_EQ(Reg.Records<TCashRecord>(c.Device)[0].Amount, Rub(120.50));
    // Cash in gives 500.00 + 120.50 = 620.50, cash out 500.00 - 120.50 = 379.50.
    EXPECT_EQ(PosShift.Totals[pmCash], c.Command == pcCashIn ? Rub(620.50) : Rub(379.50));
}

INSTANTIATE_TEST_SUITE_P(
    Processor, CashOperation,
    ::testing::Values(TCashCase{"CashIn", pcCashIn, " - введите сумму для внесения в кассу...", dcCashIn},
                      TCashCase{"CashOut", pcCashOut, " - введите сумму выплаты из кассы...", dcCashOut}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SeniorMenu, RefusedCashAmountKeepsTheEntryAndEscapeRestoresThePlainCaption) {
    LoginSenior();
    // The total is set directly to 10.00, so a payout of 20 exceeds the drawer.
    PosShift.Totals[pmCash] = Rub(10);
    ASSERT_TRUE(Send(pcCashOut));
    EXPECT_FALSE(Send(pcEnter, "20"));
    EXPECT_FALSE(Send(pcEnter, "abc"));
    EXPECT_FALSE(Send(pcEnter));
    EXPECT_EQ(PosState, psCashAmount);
    // Three entries are refused but two notes appear, so one of the refusals is silent.
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Сумма наличных в кассе недостаточна !", "Сумма неверна !"}));
    EXPECT_EQ(Reg.Count(dcCashOut), 0);

    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_EQ(View.SeniorCaption, "Старший кассир Petrov");
}

TEST_F(SeniorMenu, X1ReportIsPrintedAndMarked) {
    LoginSenior();
    const std::int32_t docs = History->Header.DocCounter;
    EXPECT_TRUE(Send(pcX1Report));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(Reg.Count(dcXReport), 1);
    // The check is just that the document counter has not gone backwards.
    EXPECT_GE(History->Header.DocCounter, docs);
}

TEST_F(SeniorMenu, ClosingTheShiftTakesTheZReportAndLeavesItClosed) {
    LoginSenior();
    EXPECT_TRUE(Send(pcCloseShift));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(Reg.Count(dcCloseShift), 1);
    EXPECT_EQ(PosShift.Status, ssClosed);
    // Closing the shift does not log the senior cashier out, so a new one can be opened from the
    // same menu.
    EXPECT_EQ(UserName(PosCashier), "Petrov");
    // The shift button now opens a new shift.
    Reg.ClearCalls();
    EXPECT_TRUE(Send(pcOpenShift));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(Reg.Count(dcOpenShift), 1);
    // The pause after opening is recorded by the fixture, and it must occur exactly once.
    EXPECT_EQ(Pauses, std::vector<int>{kShiftStartPauseMs});
}

TEST_F(SeniorMenu, NewShiftAfterAStartWithoutOne) {
    // The senior cashier can log in without an open shift, which is what makes opening the first
    // one possible.
    LoginSenior(false);
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_TRUE(Send(pcOpenShift));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(Reg.Count(dcOpenShift), 1);
    EXPECT_EQ(UserName(PosCashier), "Petrov");
    // A cashier may now work.
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psStart);
    EXPECT_TRUE(Send(pcEnter, kCashierCode));
    EXPECT_EQ(PosState, psCashierIdle);
}

TEST_F(SeniorMenu, ContinuingABlockedShiftThatAgreesWithTheRegistrarReopensIt) {
    LoginSenior();
    // The registrar has taken no document since.
    Reg.OnStatus = [this](TRegistrarStatus& s) { s.DocCounter = History->Header.DocCounter; };
    // The block is set by hand. The status callback above reports the archive's own document
    // counter, so both sides agree and the shift may reopen without a note.
    PosShift.Status = ssBlocked;
    EXPECT_TRUE(Send(pcContinueShift));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(Infos().empty());
}

TEST_F(SeniorMenu, ContinuingAnOpenShiftIsRefusedWithItsNote) {
    LoginSenior();
    // The result is true although nothing was continued: the command was handled, and the refusal
    // shows in the note.
    EXPECT_TRUE(Send(pcContinueShift));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Попытка продолжить открытую смену ?!"});
    EXPECT_EQ(PosShift.Status, ssOpen);
}

TEST_F(SeniorMenu, EnterDoesNothingAndEscapeEndsTheSeniorCashiersWork) {
    LoginSenior();
    EXPECT_FALSE(Send(pcEnter, "1"));
    EXPECT_EQ(PosState, psSeniorMenu);
    // Clearing the events leaves those of the Escape alone, so their order can be compared: the
    // senior form is hidden before the start form is shown.
    View.Events.clear();
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psStart);
    // Leaving the menu empties the state stack, from 1 to 0.
    EXPECT_EQ(PosStateStackTop, 0);
    EXPECT_EQ(View.Events, (std::vector<std::string>{"HideSeniorForm", "ShowStartForm"}));
    EXPECT_EQ(Reg.Count(dcCashierLogout), 1);
    EXPECT_EQ(PosCashier.Level, ulNone);
}

}  // namespace
}  // namespace proctest
