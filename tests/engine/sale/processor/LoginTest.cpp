// Logging in on the start screen: each user level by shift status, wrong and
// empty codes, the login channels, and leaving the sale screen.
#include "ProcessorFixture.h"

namespace proctest {
namespace {

// Sends login codes to the start screen and checks where each user level ends up: a cashier on the
// sale screen if the shift is open, a senior cashier in the menu, the administrator back on the
// start screen. A code may be typed, read from a card or scanned, and the user needs the right for
// that channel. A cashier must also be accepted by the registrar. The remaining tests send input
// that must change nothing, such as empty text.
struct TLoginCase {
    const char* Name;
    const char* Code;
    TShiftStatus Status;
    bool Result;
    TPosState State;
    const char* Note;  // the information note, or nullptr for none
};

class LoginByLevel : public ProcessorTest, public ::testing::WithParamInterface<TLoginCase> {};

TEST_P(LoginByLevel, EndsInTheLevelsStateOrWithItsNote) {
    const TLoginCase& c = GetParam();
    OpenShiftInArchive();
    // Changes PosShift only; the shift in the archive stays open.
    PosShift.Status = c.Status;
    // Replaces the whole record, including the status just set, so the row relies on a blank
    // record counting as a closed shift.
    if (c.Status == ssClosed) PosShift = TShiftRecord{};

    EXPECT_EQ(Send(pcEnter, c.Code), c.Result);
    EXPECT_EQ(PosState, c.State);
    // A null Note demands that no information note appears; it does not skip the check.
    if (c.Note)
        EXPECT_EQ(Infos(), std::vector<std::string>{c.Note});
    else
        EXPECT_TRUE(Infos().empty()) << Infos().front();
    // A keypad still open is closed by every login attempt with a code.
    EXPECT_TRUE(View.Saw("CancelNumInput"));
}

INSTANTIATE_TEST_SUITE_P(
    Processor, LoginByLevel,
    ::testing::Values(
        TLoginCase{"CashierOpenShift", kCashierCode, ssOpen, true, psCashierIdle, nullptr},
        TLoginCase{"CashierClosedShift", kCashierCode, ssClosed, false, psStart,
                   "Работа кассира возможна после открытия смены !"},
        TLoginCase{"CashierBlockedShift", kCashierCode, ssBlocked, false, psStart,
                   "Работа кассира возможна после разблокирования смены !"},
        TLoginCase{"CashierEmergencyShift", kCashierCode, ssEmergencyCurrent, false, psStart,
                   "Работа кассира возможна после разблокирования смены !"},
        TLoginCase{"WrongCode", "0000", ssOpen, false, psStart, "Неправильный пароль !"},
        TLoginCase{"SeniorCashier", kSeniorCode, ssOpen, true, psSeniorMenu, nullptr},
        TLoginCase{"Administrator", kAdminCode, ssOpen, true, psStart, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProcessorTest, CashierLoginRegistersTheCashierAndPushesTheSaleScreen) {
    LoginCashier();
    EXPECT_EQ(UserName(PosCashier), "Ivanova");
    EXPECT_EQ(Reg.Count(dcCashierLogin), 1);
    // Asserted before the stack is indexed; psStart lies under the sale screen, and Esc pops back
    // to it.
    ASSERT_EQ(PosStateStackTop, 1);
    EXPECT_EQ(PosStateStack[0], psStart);

    // Esc on the idle sale screen ends the cashier's work.
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psStart);
    EXPECT_EQ(PosStateStackTop, 0);
    EXPECT_EQ(Reg.Count(dcCashierLogout), 1);
    EXPECT_EQ(PosCashier.Level, ulNone);
}

TEST_F(ProcessorTest, CashierWhomTheRegistrarRefusesCannotWork) {
    OpenShiftInArchive();
    Reg.FailCode = dcCashierLogin;
    EXPECT_FALSE(Send(pcEnter, kCashierCode));
    EXPECT_EQ(PosState, psStart);
    // The order counts: first the registrar's failure, then what it means for the cashier.
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Не удалось зарегистрировать кассира !", "Работа кассира невозможна !"}));
}

TEST_F(ProcessorTest, SeniorCashierLoginShowsTheSeniorForm) {
    OpenShiftInArchive();
    EXPECT_TRUE(Send(pcEnter, kSeniorCode));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_TRUE(View.Saw("ShowSeniorForm"));
    EXPECT_EQ(View.SeniorCaption, "Старший кассир Petrov");
    // PosCashier holds a logged-in senior cashier as well as a cashier.
    EXPECT_EQ(UserName(PosCashier), "Petrov");
}

TEST_F(ProcessorTest, AdministratorFormOpensOverTheHiddenStartForm) {
    // No shift was opened in this test, so the administrator gets in without one.
    EXPECT_TRUE(Send(pcEnter, kAdminCode));
    EXPECT_EQ(PosState, psStart);
    // The whole sequence is compared: the start form is hidden before the administrator form opens
    // and shown after it. The number in the third event is PosState at that moment.
    EXPECT_EQ(View.Events, (std::vector<std::string>{"CancelNumInput", "HideStartForm", "AdministratorForm:0",
                                                     "ShowStartForm"}));
}

TEST_F(ProcessorTest, LoginThroughTheCardAndScannerChannelsFollowsTheUsersRights) {
    OpenShiftInArchive();
    // Sidorov may log in by keyboard only.
    EXPECT_FALSE(Send(pcCardData, kPlainSeniorCode));
    EXPECT_FALSE(Send(pcScanData, kPlainSeniorCode));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Неправильный пароль !", "Неправильный пароль !"}));
    EXPECT_TRUE(Send(pcCardData, kCashierCode));
    EXPECT_EQ(PosState, psCashierIdle);
}

TEST_F(ProcessorTest, EmptyCodesAndEscapeOnTheStartScreenDoNothing) {
    OpenShiftInArchive();
    for (std::uint32_t code : {pcEnter, pcCardData, pcScanData, pcEscape}) {
        EXPECT_FALSE(Send(code)) << code;
        EXPECT_EQ(PosState, psStart);
    }
    // A text whose length says nothing is empty too.
    EXPECT_FALSE(SendPosCommand(pcEnter, kCashierCode, 0));
    // Text counts only with both a pointer and a length: a valid code with length 0 and a null
    // pointer with length 4 are both empty.
    EXPECT_FALSE(SendPosCommand(pcEnter, nullptr, 4));
    EXPECT_TRUE(View.Notes.empty());
    // Not even CancelNumInput, which login attempts with a code do cause.
    EXPECT_TRUE(View.Events.empty());
}

TEST_F(ProcessorTest, UnusedCodeTwelvePassesTheIdleScreensMaskAndEndsAtOnce) {
    LoginCashier();
    // Comparing the number of states shown also catches a change there and back, which PosState
    // alone would hide.
    const std::size_t states = View.States.size();
    EXPECT_FALSE(Send(12, "x"));
    EXPECT_EQ(PosState, psCashierIdle);
    EXPECT_EQ(View.States.size(), states);
}

}  // namespace
}  // namespace proctest
