// Sending commands: confirmations, resends and the rule that a command which
// changes the registrar's fiscal state is never carried out twice.
#include <gtest/gtest.h>

#include "LinkFixture.h"

namespace {

// The order matters: Prepare compares with >=, so suSalePaid also runs the steps of suSale. The
// two suAfter values stand last and are handled before those comparisons.
enum TSetup {
    suNone,       // shift closed
    suShift,      // shift open, cashier logged in, 1000.00 in the drawer
    suSale,       // + a sale with one line (LinesSent = 1)
    suSalePaid,   // + its payment (PaymentsSent = 1)
    suAfterSale,  // a sale closed, the next document begun (nothing sent yet)
    suAfterRefund,  // two refunds done, the next document begun
};

// One row of the resend table: the state to start from, the command, the fault the simulator plays
// on it, and what must be seen on both sides afterwards. Sends and Executions are kept apart
// because the difference between them is what the rule is about.
struct ResendCase {
    const char* Name;
    TSetup Setup;
    std::string Command;
    TRegSimFault Fault;
    int Answer;        // the operator's answer to every dialog
    bool Ok;
    int Sends;         // frames of this command that reached the registrar
    int Executions;    // times the registrar carried it out
    std::uint16_t Code;
    bool AsksCounters; // an "S2" query decided
    // With -1 the count stays as Prepare left it. A value of 0 or more is written over it last, to
    // make driver and registrar disagree on purpose.
    int PaymentsSent = -1;  // overrides the driver's count when >= 0
};

// kPlain changes no fiscal state and may be repeated freely; the others are counted or change the
// state of the shift. Their kinds are checked in CommandKindTest.
const std::string kPlain = "PJ1210";
const std::string kLine = SaleLine(1250);
const std::string kPay = "280000000500";
const std::string kCashOut = "9080000010000";
const std::string kCashIn = "9180000010000";
const std::string kOpen = "o0190817";
const std::string kZ = std::string("I\xE0Z");

// A plain command is repeated blindly up to four sends, even if that executes it twice. Lines,
// payments and cash movements are repeated only when the S2 counters show that the registrar did
// not take them. Closing, cancelling and shift commands are decided without S2, and a Z report is
// not repeated even after a plain NAK. A command found to be executed ends in an error, not in
// success, because its confirmation never came.
const ResendCase kCases[] = {
    {"plain NAK once", suShift, kPlain, {rfNak, kPlain, 0, 1}, drCancel, true, 2, 1, 0, false},
    {"plain NAK three times", suShift, kPlain, {rfNak, kPlain, 0, 3}, drCancel, true, 4, 1, 0, false},
    {"plain NAK four times", suShift, kPlain, {rfNak, kPlain, 0, 4}, drCancel, false, 4, 0, feExchangeError, false},
    {"plain executed then NAK", suShift, kPlain, {rfExecutedNak, kPlain, 0, 1}, drCancel, true, 2, 2, 0, false},
    {"line NAK", suSale, kLine, {rfNak, kLine, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"line executed then NAK", suSale, kLine, {rfExecutedNak, kLine, 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"line not answered", suSale, kLine, {rfNoAnswer, kLine, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"line ACK lost", suSale, kLine, {rfLostAck, kLine, 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"line ENQ", suSale, kLine, {rfEnq, kLine, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"line garbage reply", suSale, kLine, {rfGarbage, kLine, 0, 1, 0x7E}, drCancel, false, 1, 1, feCommandFailed, false},
    {"line late, operator waits", suSale, kLine, {rfLate, kLine, 0, 1, 12000}, drRetry, true, 1, 1, 0, false},
    {"line late, operator gives up", suSale, kLine, {rfLate, kLine, 0, 1, 12000}, drCancel, false, 1, 1, feExchangeError, true},
    {"line busy twice", suSale, kLine, {rfBusy, kLine, 0, 1, 2}, drCancel, true, 2, 1, 0, true},
    {"storno executed then NAK", suSale, SaleLine(1000, '\xA0'), {rfExecutedNak, SaleLine(1000, '\xA0'), 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"payment NAK", suSale, kPay, {rfNak, kPay, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"payment NAK, counts disagree", suSale, kPay, {rfNak, kPay, 0, 1}, drCancel, false, 1, 0, feExchangeError, true, 1},
    {"payment executed then NAK", suSale, kPay, {rfExecutedNak, kPay, 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"cash out executed then NAK", suShift, kCashOut, {rfExecutedNak, kCashOut, 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"cash in NAK", suShift, kCashIn, {rfNak, kCashIn, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"cash in ACK lost", suShift, kCashIn, {rfLostAck, kCashIn, 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"close NAK", suSalePaid, "18", {rfNak, "18", 0, 1}, drCancel, true, 2, 1, 0, false},
    {"close executed then NAK", suSalePaid, "18", {rfExecutedNak, "18", 0, 1}, drCancel, false, 1, 1, feExchangeError, false},
    {"close ACK lost", suSalePaid, "18", {rfLostAck, "18", 0, 1}, drCancel, false, 1, 1, feExchangeError, false},
    {"cancel executed then NAK", suSale, "7", {rfExecutedNak, "7", 0, 1}, drCancel, false, 1, 1, feExchangeError, false},
    {"shift close NAK", suShift, "zz", {rfNak, "zz", 0, 1}, drCancel, true, 2, 1, 0, false},
    {"shift close executed then NAK", suShift, "zz", {rfExecutedNak, "zz", 0, 1}, drCancel, false, 1, 1, feExchangeError, false},
    {"shift open NAK", suNone, kOpen, {rfNak, kOpen, 0, 1}, drCancel, true, 2, 1, 0, false},
    {"shift open executed then NAK", suNone, kOpen, {rfExecutedNak, kOpen, 0, 1}, drCancel, false, 1, 1, feExchangeError, false},
    {"Z report NAK", suShift, kZ, {rfNak, kZ, 0, 1}, drCancel, false, 1, 0, feExchangeError, false},
    {"Z report executed then NAK", suShift, kZ, {rfExecutedNak, kZ, 0, 1}, drCancel, false, 1, 1, feExchangeError, false},
    {"next sale first line NAK", suAfterSale, kLine, {rfNak, kLine, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"next sale first line ACK lost", suAfterSale, kLine, {rfLostAck, kLine, 0, 1}, drCancel, false, 1, 1, feExchangeError, true},
    {"cash in after a sale NAK", suAfterSale, kCashIn, {rfNak, kCashIn, 0, 1}, drCancel, true, 2, 1, 0, true},
    {"cash in after refunds NAK", suAfterRefund, kCashIn, {rfNak, kCashIn, 0, 1}, drCancel, true, 2, 1, 0, true},
};

class ResendTest : public LinkFixture, public testing::WithParamInterface<ResendCase> {
protected:
    // The function returns void because the ASSERT_ macros need that. It leaves the driver's
    // counts as they would stand just before the command under test.
    void Prepare(const ResendCase& c) {
        if (c.Setup == suNone)
            return;
        OpenShift();
        // Amounts are in hundredths, so 100000 is the 1000.00 named in TSetup.
        Sim->Modify([](TRegSimState& st) { st.CashInDrawer = 100000; });
        if (c.Setup == suAfterSale || c.Setup == suAfterRefund) {
            if (c.Setup == suAfterSale) {
                ASSERT_TRUE(Send(SaleLine(1000)));
                ASSERT_TRUE(Send("280000001000"));
                ASSERT_TRUE(Send("18"));
            } else {
                ASSERT_TRUE(Send("s80000000100"));
                ASSERT_TRUE(Send("s80000000200"));
            }
            // Send does not keep these two counts for the test, so they are set by hand here and
            // below. Zero after a closed document checks that a refused first line is still sent
            // again and that one with a lost ACK is still recognised as executed.
            Link.LinesSent = 0;  // as the documents layer does when a document begins
            Link.PaymentsSent = 0;
            return;
        }
        if (c.Setup >= suSale) {
            ASSERT_TRUE(Send(SaleLine(1000)));
            Link.LinesSent = 1;
        }
        // This comes on top of the line sent above: one line of 1000 and one payment of 1000,
        // giving LinesSent = 1 and PaymentsSent = 1.
        if (c.Setup >= suSalePaid) {
            ASSERT_TRUE(Send("280000001000"));
            Link.PaymentsSent = 1;
        }
        // This must follow the steps above, which would overwrite it. In "counts disagree" the
        // driver claims one payment although none was sent, so the refused payment is not
        // repeated: one send, no execution.
        if (c.PaymentsSent >= 0)
            Link.PaymentsSent = c.PaymentsSent;
    }
};

TEST_P(ResendTest, DecidesByCountersAndStatus) {
    const ResendCase& c = GetParam();
    Prepare(c);
    // Taken after Prepare, so that only queries caused by the command under test count. The
    // command itself has no such baseline, hence a row must not use a command that its own setup
    // sends.
    const int s2Before = Received("S2");
    // Added only now, because a fault armed earlier could be used up by the setup commands.
    Sim->AddFault(c.Fault);
    Dialog.SetDefault(c.Answer);

    EXPECT_EQ(Send(c.Command), c.Ok);
    EXPECT_EQ(Link.Info.ErrorCode, c.Code);
    EXPECT_EQ(Received(c.Command), c.Sends);
    EXPECT_EQ(Executed(c.Command), c.Executions);
    EXPECT_EQ(Received("S2") > s2Before, c.AsksCounters);
    EXPECT_EQ(Link.Info.State, c.Ok ? lsReady : lsError);
    // rfind with position 0 tests for a prefix; the code that follows differs from row to row.
    if (!c.Ok) {
        EXPECT_EQ(Link.Info.Message.rfind("Код команды: ", 0), 0u) << Link.Info.Message;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResendTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ResendCase>& i) {
                             // Test names may hold only letters, digits and underscores, so "plain
                             // NAK once" becomes plain_NAK_once. Two rows must not end up with the
                             // same name. The cast is needed because isalnum is undefined for
                             // negative char values.
                             std::string n;
                             for (const char* p = i.param.Name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

struct KindCase {
    std::string Command;
    TFPtrCommandKind Kind;
};

TEST(CommandKindTest, CountedLettersAndStateChanges) {
    // The first character alone does not settle the kind: f1 is a payment but f8 closes, 81 closes
    // but 80 is plain, and the last letter tells a Z report from an X report. The literal with
    // \xE4 is split in two because the digits after it would otherwise be read as part of the
    // escape.
    const KindCase cases[] = {
        {SaleLine(100), ckLine}, {SaleLine(100, '\xA0'), ckLine}, {"d0000010000001000", ckLine},
        {"\xE4" "00000100", ckLine}, {"q-0000000500", ckLine}, {"q 0000000500", ckLine},
        {"280000010000", ckPayment}, {"f10000000100", ckPayment}, {"s80000000100", ckPayment},
        {"9080000000100", ckPayment}, {"9180000000100", ckPayment},
        {"18", ckCloseDoc}, {"81", ckCloseDoc}, {"t", ckCloseDoc}, {"7", ckCloseDoc}, {"f80000000000", ckCloseDoc},
        {"zz", ckCloseShift}, {"o0190817", ckOpenShift}, {std::string("I\xE0Z"), ckZReport},
        {std::string("I\xE0X"), ckXReport}, {"81" + std::string(41, 'T'), ckCloseDoc}, {"W  480736", ckPlain}, {"e", ckPlain}, {"590817", ckPlain},
        {"PC0190817", ckPlain}, {"PH1", ckPlain}, {"PJ0202", ckPlain}, {"PF120000", ckPlain}, {"80TEXT", ckPlain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FPtrCommandKind(c.Command), c.Kind) << c.Command;
}

TEST_F(LinkFixture, ResendPausesGrowWithTheAttempt) {
    OpenShift();
    Sim->AddFault({rfNak, kPlain, 0, 4});
    // Opened before the clock is read, so that any wait spent on opening stays out of the
    // difference.
    Link.FPtrOpenPort();
    const std::int64_t before = Clock.Slept();
    EXPECT_FALSE(Send(kPlain));
    // 50 + 100 + 150 + 200 ms before the four sends; nothing else waits.
    EXPECT_EQ(Clock.Slept() - before, 500);
}

TEST_F(LinkFixture, OperatorRetryOnBusyNeverExceedsFourSends) {
    OpenShift();
    // The fault lasts for 100 commands and every dialog is answered with a retry, so only the
    // limit on sends can end this.
    Sim->AddFault({rfBusy, kPlain, 0, 100, 1});
    Dialog.SetDefault(drRetry);
    EXPECT_FALSE(Send(kPlain));
    EXPECT_EQ(Received(kPlain), 4);
    EXPECT_EQ(Executed(kPlain), 0);
    EXPECT_EQ(Link.Info.ErrorCode, feBusy);
}

TEST_F(LinkFixture, BusyWaitIsBounded) {
    Sim->AddFault({rfBusy, "\x05", 0, 100000});
    // A link that remembers feBusy polls with ENQ before it sends a query. The fault outlasts the
    // polling, so S1 must never go out, and in quiet mode the operator is not asked.
    Link.SetFPtrState(lsError, feBusy);
    TFPtrReply reply;
    EXPECT_FALSE(Link.FPtrQuery(reply, kQueryS1, true));
    EXPECT_EQ(Received("\x05"), TFPtrLink::kBusyWaitRounds);
    EXPECT_EQ(Received("S1"), 0);
    EXPECT_EQ(Link.Info.ErrorCode, feBusy);
    EXPECT_TRUE(Dialog.Shown.empty());

    // Not quiet: the operator is asked, and retrying waits again.
    Dialog.Answer(drRetry);
    EXPECT_FALSE(Link.FPtrQuery(reply, kQueryS1, false));
    EXPECT_EQ(Dialog.Codes(), (std::vector<std::uint32_t>{feBusy, feBusy}));
}

TEST_F(LinkFixture, BusyRegistrarIsWaitedForBeforeAQuery) {
    Sim->AddFault({rfBusy, "\x05", 0, 3});
    Link.SetFPtrState(lsError, feBusy);
    TFPtrReply reply;
    EXPECT_TRUE(Link.FPtrQuery(reply, kQueryS1, false));
    // Three busy answers and then the one that lets the query through.
    EXPECT_EQ(Received("\x05"), 4);
    EXPECT_EQ(reply[111], 0x03);
}

// A byte left on the line before a query, whether it has arrived or is still
// on its way while the port is drained, is never read as the reply.
TEST_F(LinkFixture, StrayByteBeforeAQueryIsDrained) {
    struct TCase {
        const char* Name;
        std::uint8_t Byte;
        // The delayed cases land halfway through the drain, after the pause has passed. A drain
        // that only discarded what had already arrived would miss them.
        double DelayMs;  // from now; the query first pauses, then drains
    } cases[] = {
        {"an ACK that has arrived", ccACK, 0},
        {"an STX that has arrived", ccSTX, 0},
        {"an ACK arriving during the drain", ccACK, TFPtrLink::kStatusPauseMs + TFPtrLink::kDrainTimeoutMs / 2.0},
        {"an STX arriving during the drain", ccSTX, TFPtrLink::kStatusPauseMs + TFPtrLink::kDrainTimeoutMs / 2.0},
    };
    ASSERT_TRUE(Link.FPtrOpenPort());
    for (const TCase& c : cases) {
        // Written from the registrar's end, so the driver sees it as a byte ahead of the real
        // reply.
        Pipe.B().WriteTimed(&c.Byte, 1, c.DelayMs, 0);
        TFPtrReply reply;
        EXPECT_TRUE(Link.FPtrQuery(reply, kQueryS1, true)) << c.Name;
        EXPECT_EQ(Link.Info.ErrorCode, feNone) << c.Name;
        EXPECT_EQ(reply[0], ccSTX) << c.Name;
        EXPECT_EQ(reply[111], ccETX) << c.Name;
        // STX at 0, ETX at 111 and the check byte at 112 make 113. A stray STX taken for the start
        // of the frame would shift all of these by one.
        EXPECT_EQ(reply.Length, 113u) << c.Name;
        EXPECT_EQ(Pipe.A().Pending(), 0u) << c.Name;
    }
    // One S1 for each of the four cases: the stray byte cost no repeated query.
    EXPECT_EQ(Received("S1"), 4);
    EXPECT_TRUE(Dialog.Codes().empty());
}

TEST_F(LinkFixture, QueryAnsweredByEnqResynchronises) {
    // An ENQ in place of the counters means the two sides are out of step. The link reads the
    // status first, then asks the operator, and only the retry sends S2 again.
    Sim->AddFault({rfEnq, "S2", 0, 1});
    Dialog.Answer(drRetry);
    TFPtrCounters counters;
    EXPECT_TRUE(Link.FPtrReadCounters(counters));
    EXPECT_EQ(Received("S2"), 2);
    EXPECT_EQ(Received("\x05"), 1) << "the full status query of the resynchronisation";
    EXPECT_EQ(Dialog.Codes(), std::vector<std::uint32_t>{feExchangeError});
}

TEST_F(LinkFixture, PartialWriteAsksToSendAgain) {
    OpenShift();
    Link.FPtrOpenPort();
    // Two bytes are fewer than the frame needs, so the registrar never gets a whole command. The
    // queued retry leads to a second failure, hence two dialogs with the same code.
    Pipe.A().SetWriteLimit(2);
    Dialog.Answer(drRetry);
    EXPECT_FALSE(Send(kPlain));
    EXPECT_EQ(Link.Info.ErrorCode, feNoCommandReply);
    ASSERT_EQ(Dialog.Codes(), (std::vector<std::uint32_t>{feNoCommandReply, feNoCommandReply}));
    EXPECT_EQ(Dialog.Shown[0].Lines.back().Text, "Код команды: 504Ah");
    Pipe.A().SetWriteLimit(-1);
    EXPECT_TRUE(Send(kPlain));
}

TEST_F(LinkFixture, UnconfirmedCommandNamesItsFirstTwoBytes) {
    // The code is the first two bytes in hex: 'P' is 50h and 'J' is 4Ah, which gives 504Ah. A
    // command of one byte is filled up with 00, so "e" gives 6500h.
    const std::pair<std::string, const char*> cases[] = {
        {"PJ1210", "Код команды: 504Ah"},
        {"18", "Код команды: 3138h"},
        {std::string("I\xE0X"), "Код команды: 49E0h"},
        {"e", "Код команды: 6500h"},
    };
    for (const auto& [cmd, message] : cases) {
        // Faults match by the start of a command, so one left over from the previous round could
        // hit the next.
        Sim->ClearFaults();
        Sim->AddFault({rfGarbage, cmd, 0, 1, 0x7E});
        EXPECT_FALSE(Send(cmd)) << cmd;
        EXPECT_EQ(Link.Info.ErrorCode, feCommandFailed) << cmd;
        EXPECT_EQ(Link.Info.Message, message) << cmd;
    }
}

TEST_F(LinkFixture, FloodedLineIsNotDrainedForEver) {
    Link.FPtrOpenPort();
    std::vector<std::uint8_t> flood(10000, 'x');
    Pipe.B().WriteTimed(flood.data(), flood.size(), 1, 0);
    // A drain normally ends when the line falls silent. Here it must give up by itself, report the
    // port as unavailable and close it.
    EXPECT_FALSE(Link.FPtrDrainPort());
    EXPECT_EQ(Link.Info.ErrorCode, fePortUnavailable);
    EXPECT_FALSE(Pipe.A().IsOpen());
}

TEST_F(LinkFixture, ShiftLimitOffersTheZReportAndSendsAgain) {
    OpenShift();
    Sim->AdvanceClock(2.0);  // two days into a 24-hour shift
    // The ENQ in place of a confirmation makes the link read the status, and that is where the
    // exceeded shift limit shows up. On "yes" the Z report runs first and then the command goes
    // out once more.
    Sim->AddFault({rfEnq, kPlain, 0, 1});
    Dialog.Answer(drYes);
    Link.ZOfferStyle = 4;
    EXPECT_TRUE(Send(kPlain));
    ASSERT_EQ(Dialog.Codes(), std::vector<std::uint32_t>{feShiftLimit});
    EXPECT_EQ(Dialog.Shown[0].Style, dsYesNo);
    EXPECT_EQ(Sim->State().ZCounter, 1);
    EXPECT_EQ(Executed(kZ), 1);
    EXPECT_EQ(Executed(kPlain), 1);
}

TEST_F(LinkFixture, SendingAgainAfterTheZReportKeepsTheAttemptCount) {
    OpenShift();
    Sim->AdvanceClock(2.0);
    Sim->AddFault({rfNak, kPlain, 0, 1});  // 1st send
    Sim->AddFault({rfEnq, kPlain, 1, 1});  // 2nd send: the status tells of the shift limit
    // The third number of a fault is how many matching sends pass before it, the fourth how many
    // it hits, so this one covers sends 3 to 5. If the Z report restarted the count, a sixth send
    // would be accepted and Send would succeed.
    Sim->AddFault({rfNak, kPlain, 2, 3});  // after the Z report: refused again
    Dialog.Answer(drYes);
    Link.ZOfferStyle = 4;
    EXPECT_FALSE(Send(kPlain));
    EXPECT_EQ(Link.Info.ErrorCode, feExchangeError);
    EXPECT_EQ(Executed(kZ), 1);
    // Sent again at the second attempt, then two resends: five in all.
    EXPECT_EQ(Received(kPlain), 5);
    EXPECT_EQ(Executed(kPlain), 0);
}

TEST_F(LinkFixture, ShiftLimitWithoutOfferFails) {
    OpenShift();
    Sim->AdvanceClock(2.0);
    Sim->AddFault({rfEnq, kPlain, 0, 1});
    // With 0 no dialog is offered: the command fails with the limit as its error and no Z report
    // is made.
    Link.ZOfferStyle = 0;
    EXPECT_FALSE(Send(kPlain));
    EXPECT_EQ(Link.Info.ErrorCode, feShiftLimit);
    EXPECT_TRUE(Dialog.Shown.empty());
    EXPECT_EQ(Sim->State().ZCounter, 0);
}

TEST_F(LinkFixture, ZOfferDeclined) {
    OpenShift();
    Sim->AdvanceClock(2.0);
    Sim->AddFault({rfEnq, kPlain, 0, 1});
    // A refusal must leave the shift as it is, so the Z counter stays at 0.
    Dialog.Answer(drNo);
    EXPECT_FALSE(Send(kPlain));
    EXPECT_EQ(Link.Info.ErrorCode, feShiftLimit);
    EXPECT_EQ(Sim->State().ZCounter, 0);
}

TEST_F(LinkFixture, TraceLinesWhenAsked) {
    std::vector<std::string> trace;
    Link.Trace = [&](const std::string& t) { trace.push_back(t); };
    ASSERT_TRUE(Send("e"));
    ASSERT_FALSE(trace.empty());
    bool written = false, ack = false;
    for (const auto& t : trace) {
        // The frame is STX, the command, ETX and a check byte, the XOR of everything after STX:
        // 65h for 'e' with 03h gives 66h, which is 'f'.
        written |= t == ">> <STX>e<ETX>f (4 bytes of 4 were written)";
        ack |= t.rfind("<< <ACK>", 0) == 0;
    }
    EXPECT_TRUE(written);
    EXPECT_TRUE(ack);
}

}  // namespace

namespace {

TEST_F(LinkFixture, PasswordsStayOutOfTraceAndMessages) {
    std::vector<std::string> trace;
    Link.Trace = [&](const std::string& t) { trace.push_back(t); };
    OpenShift();
    // The fault matches by the leading "5", so it hits the login. The login is carried out,
    // refused and sent again, which puts its text through the trace twice.
    Sim->AddFault({rfExecutedNak, "5", 0, 1});
    ASSERT_TRUE(Send("W  480736"));
    EXPECT_TRUE(Send("590817")) << "a login is harmless to repeat";
    ASSERT_TRUE(Send("PC0190817IVANOVA         "));
    Sim->AddFault({rfGarbage, "5", 0, 1});
    EXPECT_FALSE(Send("590817"));
    // Only the first byte is named here, unlike the two bytes of other commands, because the
    // second byte already belongs to the password.
    EXPECT_EQ(Link.Info.Message, "Код команды: 35h");
    for (const auto& t : trace) {
        EXPECT_EQ(t.find("480736"), std::string::npos) << t;
        EXPECT_EQ(t.find("90817"), std::string::npos) << t;
        // The shorter search also catches a trace that hides only the leading digit.
        EXPECT_EQ(t.find("0817"), std::string::npos) << t;
    }
}

}  // namespace

// Line noise before an answer leaves that answer waiting on the line: it is
// the answer to the command before, never to the next one. A command the
// registrar refuses afterwards stays refused.
TEST_F(LinkFixture, AnAnswerLeftOnTheLineConfirmsNoLaterCommand) {
    OpenShift();
    // The command is carried out, but the extra bytes are read in place of its ACK, so Send fails
    // while the real ACK is still to be read.
    Sim->AddFault({rfExtraBytes, "PJ12", 0, 1});
    EXPECT_FALSE(Send("PJ1210"));
    EXPECT_EQ(Executed("PJ1210"), 1);
    // Four refusals use up every send allowed. If the old ACK were taken for an answer, Send would
    // return true with nothing executed.
    Sim->AddFault({rfNak, "PF", 0, 4});
    EXPECT_FALSE(Send("PF120000"));
    EXPECT_EQ(Executed("PF120000"), 0);
    EXPECT_NE(Link.Info.ErrorCode, 0);
    ASSERT_TRUE(Send("PF120000"));
    EXPECT_EQ(Executed("PF120000"), 1);
}
