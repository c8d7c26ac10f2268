// The simulator answers what the driver relies on: status words, the reply
// layouts of the four queries, every command of the command set and of the
// documents, the refusals, and the fault injection itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LinkFixture.h"

namespace {

// Drives the register simulator through the real driver link and compares both ends. Commands go
// out with Send and queries with Query; the outcome is read from the driver's status and replies,
// or from the simulator's State, Journal, Received and Executed. Where a situation would be slow
// to reach by commands, Modify writes the state directly, and AddFault makes chosen commands or
// status requests fail. The last tests rebuild the simulator with other options on the same pipe.
class ConformanceTest : public LinkFixture {
protected:
    // EXPECT is used because the ASSERT macros need a function returning void. After a failed
    // query the reply is returned all the same, so the field checks that follow will fail too.
    TFPtrReply Query(const TFPtrQueryFrame& q) {
        TFPtrReply r;
        EXPECT_TRUE(Link.FPtrQuery(r, q, true));
        return r;
    }
    // Pads with spaces, or cuts, to exactly 40 bytes: "TORVANE" has 7 and gets 33 spaces.
    std::string Text40(const char* s) {
        std::string t(s);
        t.resize(40, ' ');
        return t;
    }
    // Looks for the text inside single journal lines, so a text split over two lines is not found.
    bool Has(const std::string& text) {
        for (const auto& l : Sim->Journal())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Text(from, to) includes both ends: 6 to 21 is 16 characters, "0000000000001250" for the sale of
// 1250.
TEST_F(ConformanceTest, S1FieldsStandAtTheirPositions) {
    OpenShift();
    ASSERT_TRUE(Send("PC0190817" + std::string("IVANOVA         ")));
    ASSERT_TRUE(Send(SaleLine(1250)));
    ASSERT_TRUE(Send("280000001250"));
    ASSERT_TRUE(Send("18"));
    // Written straight into the state, so the Z number differs from the two counters that stand at
    // 1 and a mixed-up position would show.
    Sim->Modify([](TRegSimState& st) { st.ZCounter = 7; });
    const TFPtrReply r = Query(kQueryS1);
    EXPECT_EQ(r.Length, 113u);
    EXPECT_EQ(r[111], ccETX);
    EXPECT_EQ(r.Text(3, 4), "01");
    EXPECT_EQ(r.Text(6, 21), "0000000000001250");
    EXPECT_EQ(r.Text(23, 30), "00000001");
    EXPECT_EQ(r.Text(32, 35), "0007");
    EXPECT_EQ(r.Text(46, 53), "00000001");
    EXPECT_EQ(r.Text(83, 96), "ZT240MK0000001");
    EXPECT_EQ(r.Text(98, 101), "1200");  // the registrar clock: 15.03.2023 12:00 and a few seconds
    EXPECT_EQ(r.Text(105, 110), "150323");
    EXPECT_EQ(r.Text(55, 66).size(), 12u);
    EXPECT_EQ(r.Text(68, 81).size(), 14u);
}

// The receipt is left open. Its total is 1000 + 500 - 100 = 1400, and the discount counts as a
// line, which makes three lines with one payment.
TEST_F(ConformanceTest, S2CountsTheDocumentUnderWay) {
    OpenShift();
    ASSERT_TRUE(Send(SaleLine(1000)));
    ASSERT_TRUE(Send(SaleLine(500)));
    ASSERT_TRUE(Send("q-0000000100"));
    ASSERT_TRUE(Send("280000001000"));
    const TFPtrReply r = Query(kQueryS2);
    EXPECT_EQ(r.Text(3, 12), "0000001400");
    EXPECT_EQ(r.Text(14, 23), "0000001000");
    EXPECT_EQ(r.Text(25, 27), "003");
    EXPECT_EQ(r.Text(29, 31), "001");
    TFPtrCounters c;
    // The same figures again, this time decoded to numbers by the driver, so both sides must agree
    // on the layout.
    ASSERT_TRUE(Link.FPtrReadCounters(c));
    EXPECT_EQ(c.Lines, 3);
    EXPECT_EQ(c.Payments, 1);
    EXPECT_EQ(c.Sum1, 1400);
}

TEST_F(ConformanceTest, S3HoldsParameter12AndSVTheFirmware) {
    TFPtrReply r = Query(kQueryS3);
    EXPECT_EQ(r[64], ccETX);
    EXPECT_EQ(r.Text(45, 46), "0A");
    // "PJ", a two-digit parameter number, then the value as two hex digits: parameter 12 becomes
    // 1A, and positions 45 to 46 follow from "0A" to "1A".
    ASSERT_TRUE(Send("PJ121A"));
    r = Query(kQueryS3);
    EXPECT_EQ(r.Text(45, 46), "1A");
    EXPECT_EQ(r.Text(5, 6), "02") << "parameter 02 of the defaults";

    r = Query(kQuerySV);
    // The length of this reply tells the firmware apart. The new one answers with fewer than 112
    // bytes, so byte 111, counted from zero, has to read as zero; the old one fills it.
    EXPECT_LT(r.Length, 112u);
    EXPECT_EQ(r[111], 0);
    Sim->Modify([](TRegSimState& st) { st.NewFirmware = false; });
    r = Query(kQuerySV);
    EXPECT_GE(r.Length, 112u);
    EXPECT_NE(r[111], 0);
}

// One long working day in a single run. The order matters: parameters are refused once the shift
// is open, and documents need both the open shift and the cashier.
TEST_F(ConformanceTest, EveryCommandOfTheDriverIsAccepted) {
    // The name field is 16 bytes wide, filled up with spaces; the state below holds it without
    // them.
    const std::string name16 = "IVANOVA         ";
    // Annulment lines have the layout of sale lines with another first byte, hence substr(1). The
    // literal "\x7F" "A" is split because a hex escape would otherwise swallow the A as a further
    // digit.
    const std::string steps[] = {
        "W  480736", "e", "PC0190817" + name16, "590817", "PH1" + Text40("TORVANE"), "PH2" + Text40("\x7F" "A"),
        "PJ0202", "PJ0301", "PJ0400", "PJ0580", "PJ06FF", "PJ0700", "PJ0800", "PJ09BF", "PJ1000", "PJ11F0", "PJ1210",
        "PN01", "PZ24", "PF093000", "o0190817", "590817",
        // sale: lines, storno, discount and markup, payment, close
        SaleLine(1250), SaleLine(300), SaleLine(300, '\xA0'), "q-0000000050", "q 0000000010" + std::string(27, 'M'),
        "280000001000", "210000000210", "18",
        // annulment
        "d" + SaleLine(700).substr(1), "\xE4" + SaleLine(100).substr(1), "f80000000600", "f80000000000",
        // refund, cash in and out
        "s80000000500", "9180000050000", "t", "9080000010000", "t",
        // text document
        "80" + std::string(41, 'T'), "81" + std::string(41, 'E'),
        // a cancelled sale
        SaleLine(100), "7",
        // reports and the end of the shift
        std::string("I\xE0X"), std::string("I\xE0Z"), "zz",
    };
    // A refused command does not stop the loop, and later ones depend on its effect, so the first
    // failure reported is the one to look at.
    for (const auto& cmd : steps)
        EXPECT_TRUE(Send(cmd)) << cmd << " error " << Link.Info.ErrorCode;
    EXPECT_TRUE(Dialog.Shown.empty());

    const TRegSimState st = Sim->State();
    EXPECT_FALSE(st.ShiftOpen);
    EXPECT_EQ(st.Doc.Kind, rdNone);
    // The storno takes back the second line of 300, the discount takes 50 and the markup adds 10:
    // 1210, which the payments of 1000 and 210 cover. The annulment, the refund and the cancelled
    // sale leave this total alone.
    EXPECT_EQ(st.GrandTotal, 1250 - 50 + 10);
    EXPECT_EQ(st.ZCounter, 1) << "zz after a Z report prints no second one";
    // Shift opening, sale, annulment, refund, cash in, cash out, text, the
    // cancelled sale, X and Z reports.
    EXPECT_EQ(st.DocCounter, 10);
    EXPECT_EQ(st.CashierName, "IVANOVA");
    EXPECT_EQ(st.DeskNumber, 1);
    // From "PJ09BF": the value is read as hex.
    EXPECT_EQ(st.Params[9], 0xBF);
    // The card payment is no cash; the annulment gives its cash refund back.
    EXPECT_EQ(st.CashInDrawer, 1000 - 600 - 500 + 50000 - 10000);
    EXPECT_TRUE(Has("СМЕНА ОТКРЫТА"));
    // Amounts travel in hundredths, so the 1250 of the command is printed as 12.50.
    EXPECT_TRUE(Has("ITEM 1.000 x 12.50 = 12.50"));
    EXPECT_TRUE(Has("СТОРНО ITEM"));
    EXPECT_TRUE(Has("ДОКУМЕНТ ОТМЕНЕН"));
    EXPECT_TRUE(Has("X-ОТЧЕТ"));
    EXPECT_TRUE(Has("Z-ОТЧЕТ № 1"));
    EXPECT_TRUE(Has("СМЕНА ЗАКРЫТА"));
    EXPECT_TRUE(Has(std::string(41, 'T')));
}

// The table is no plain shift of Unicode: "Ж" is 0x87 although "Е" is 0x85, and the small letters
// start at 0xB0, not right after "Я" at 0xA0.
TEST_F(ConformanceTest, DeviceTextIsShownInRussian) {
    // "Я" is 0xA0 and "я" 0xD0 in the printer's table; "А".."Е" 0x80..0x85.
    EXPECT_EQ(TRegSim::FromDeviceText("\x80\x85\x87\xA0\xB0\xD0 1"), "АЕЖЯая 1");
    EXPECT_EQ(TRegSim::FromDeviceText("\x7F\x80\x7F\x81"), "АБ") << "bold markers are not printed";
}

// Shift and Cashier are the state the command meets; the rest of the state is fresh.
struct RefusalCase {
    const char* Name;
    bool Shift, Cashier;
    std::string Command;
    std::uint16_t Code;  // what the status query then reports
};

// The first two rows also fix the order of the checks: with both the shift closed and the cashier
// missing, the shift decides and the code is feCommandFailed, not feNoCashier.
TEST_F(ConformanceTest, RefusedCommandsAreNakedWithTheirError) {
    const RefusalCase cases[] = {
        {"line with the shift closed", false, false, SaleLine(100), feCommandFailed},
        {"line without the cashier", true, false, SaleLine(100), feNoCashier},
        {"wrong device password", false, false, "W  111111", feBadParameter},
        {"wrong cashier password", true, false, "511111", feBadParameter},
        {"parameters in an open shift", true, true, "PJ0301", feCommandFailed},
        {"close with nothing open", true, true, "18", feCommandFailed},
        {"storno with nothing open", true, true, SaleLine(100, '\xA0'), feCommandFailed},
        {"payment with nothing open", true, true, "280000000100", feCommandFailed},
        {"shift opened twice", true, true, "o0190817", feCommandFailed},
        {"unknown command", false, false, "QQ", feCommandFailed},
        {"cash out beyond the drawer", true, true, "9080000000100", feCommandFailed},
    };
    for (const auto& c : cases) {
        // Each row starts from a new state, so nothing open or refused in the row before can
        // matter. ShiftStart is set to the clock, because a shift that began at zero would be far
        // beyond its time limit.
        Sim->Modify([&](TRegSimState& st) {
            st = TRegSimState{};
            st.Clock = 45000.5;
            st.ShiftOpen = c.Shift;
            st.ShiftStart = st.Clock;
            st.CashierLoggedIn = c.Cashier;
        });
        const std::size_t before = Sim->Executed().size();
        EXPECT_FALSE(Send(c.Command)) << c.Name;
        // A refusal must leave no trace among the executed commands.
        EXPECT_EQ(Sim->Executed().size(), before) << c.Name;
        // The refusal itself carries no reason; the driver learns the code by asking for the
        // status afterwards.
        ASSERT_TRUE(Link.FPtrQueryStatus(true)) << c.Name;
        EXPECT_EQ(Link.Info.ErrorCode, c.Code) << c.Name;
        ASSERT_TRUE(Send("e"));
    }
}

// A refused close must leave the receipt open: the second 500 is still accepted, completes the
// 1000, and the same "18" then works.
TEST_F(ConformanceTest, UnpaidSaleIsNotClosed) {
    OpenShift();
    ASSERT_TRUE(Send(SaleLine(1000)));
    ASSERT_TRUE(Send("280000000500"));
    EXPECT_FALSE(Send("18"));
    ASSERT_TRUE(Send("280000000500"));
    EXPECT_TRUE(Send("18"));
}

TEST_F(ConformanceTest, DiscountNeedsTheNewFirmware) {
    OpenShift();
    // Changed after the shift is open, so the line below is still sold as usual and the discount
    // alone is refused.
    Sim->Modify([](TRegSimState& st) { st.NewFirmware = false; });
    ASSERT_TRUE(Send(SaleLine(1000)));
    EXPECT_FALSE(Send("q-0000000100"));
}

TEST_F(ConformanceTest, ShiftLimitRefusesDocumentsUntilZ) {
    OpenShift();
    Sim->AdvanceClock(1.5);
    EXPECT_FALSE(Send(SaleLine(100)));
    ASSERT_TRUE(Link.FPtrQueryStatus(true));
    EXPECT_EQ(Link.Info.ErrorCode, feShiftLimit);
    // The Z report must pass while the limit error stands, or the desk could never get out of it.
    // The test sends neither "e" nor a new shift opening before the next line, which is accepted.
    ASSERT_TRUE(Send(std::string("I\xE0Z")));
    EXPECT_TRUE(Send(SaleLine(100)));
}

TEST_F(ConformanceTest, PaperOutLastsForItsStatusRequests) {
    OpenShift();
    // The pattern is matched against the start of a command; a sale line begins with a space.
    // Nothing is skipped, one command is hit, and the final 2 is the number of status requests
    // that go on reporting the paper out.
    Sim->AddFault({rfPaperOut, " ", 0, 1, 2});
    EXPECT_FALSE(Send(SaleLine(100)));
    ASSERT_TRUE(Link.FPtrQueryStatus(true));
    EXPECT_EQ(Link.Info.ErrorCode, fePaperOut);
    ASSERT_TRUE(Link.FPtrQueryStatus(true));
    EXPECT_EQ(Link.Info.ErrorCode, fePaperOut);
    ASSERT_TRUE(Link.FPtrQueryStatus(true));
    EXPECT_EQ(Link.Info.ErrorCode, 0) << "paper loaded again";
    EXPECT_TRUE(Send(SaleLine(100)));

    // Unlike the fault above, this lasts until it is switched off, however many status requests
    // come.
    Sim->SetPaperOut(true);
    EXPECT_FALSE(Send(SaleLine(100)));
    EXPECT_TRUE(Send("e")) << "commands that print nothing still work";
    Sim->SetPaperOut(false);
    EXPECT_TRUE(Send(SaleLine(100)));
}

// The driver resends a refused command within the same Send, so all three calls succeed and the
// refusals show only in the counts.
TEST_F(ConformanceTest, FaultsHitByOccurrence) {
    OpenShift();
    Sim->AddFault({rfNak, "PJ", 1, 2});  // the 2nd and 3rd "PJ" are refused
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Send("PJ1210"));
    // 1st ok; 2nd refused, resent and refused again (the 3rd), then ok.
    EXPECT_EQ(Received("PJ1210"), 5);
    // Five arrivals less the two refused ones.
    EXPECT_EQ(Executed("PJ1210"), 3);
}

// Goes through the error codes 1 to 11 in both ways an error can arise, on a status request and on
// a command.
TEST_F(ConformanceTest, InjectedRegistrarErrorsShowInTheStatus) {
    OpenShift();
    for (int code = 1; code <= 11; ++code) {
        // On a status request: that request alone reports the error.
        Sim->ClearFaults();
        // The pattern here is the control byte of a status request: 0x05 is ENQ, 0x11 is DC1. The
        // shift limit is reported in the answer to DC1, the other codes in the answer to ENQ.
        Sim->AddFault({rfError, code == feShiftLimit ? "\x11" : "\x05", 0, 1, code});
        ASSERT_TRUE(Link.FPtrQueryStatus(true)) << code;
        EXPECT_EQ(Link.Info.ErrorCode, code);
        ASSERT_TRUE(Link.FPtrQueryStatus(true)) << code;
        EXPECT_EQ(Link.Info.ErrorCode, 0) << code;

        // On a command: refused, and the status keeps the error until "e".
        Sim->ClearFaults();
        // Four hits use up the driver's four attempts, so Send gives up. With three, the last
        // attempt would get through.
        Sim->AddFault({rfError, "PJ12", 0, 4, code});
        EXPECT_FALSE(Send("PJ1210")) << code;
        // The count is never reset between rounds, so it grows by four each time: 4 after code 1,
        // 44 after code 11.
        EXPECT_EQ(Received("PJ1210"), 4 * code);
        ASSERT_TRUE(Link.FPtrQueryStatus(true)) << code;
        EXPECT_EQ(Link.Info.ErrorCode, code);
        ASSERT_TRUE(Send("e"));
        ASSERT_TRUE(Link.FPtrQueryStatus(true)) << code;
        EXPECT_EQ(Link.Info.ErrorCode, 0) << code;
    }
    EXPECT_EQ(Executed("PJ1210"), 0);
}

// Writes to the pipe directly, since the link would only ever build a correct frame. One flipped
// bit in the last byte is enough for a NAK, and the command must not be listed as received.
TEST_F(ConformanceTest, BadFrameFromTheDriverIsRefused) {
    Link.FPtrOpenPort();
    std::string frame = FPtrBuildFrame("e");
    frame.back() ^= 0x01;
    Pipe.A().Write(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size(), 100);
    std::uint8_t b = 0;
    ASSERT_EQ(Pipe.A().Read(&b, 1, 100), 1);
    EXPECT_EQ(b, ccNAK);
    EXPECT_EQ(Sim->BadFrames(), 1);
    EXPECT_TRUE(Sim->Received().empty());
}

// Works on a bare state without the link. The open shift, the sale and the busy count together
// turn the first ENQ byte from 0x40 into 0x45 and the first DC1 byte from 0x40 into 0x41; the
// second bytes stay as they were.
TEST_F(ConformanceTest, StatusBytesByState) {
    TRegSimState st;
    EXPECT_EQ(TRegSim::StatusBytes(st, ccENQ), std::string("\x40\x40"));
    EXPECT_EQ(TRegSim::StatusBytes(st, ccDC1), std::string("\x40\x70"));
    st.ShiftOpen = true;
    st.Doc.Kind = rdSale;
    st.BusyLeft = 1;
    EXPECT_EQ(TRegSim::StatusBytes(st, ccENQ), std::string("\x45\x40"));
    EXPECT_EQ(TRegSim::StatusBytes(st, ccDC1), std::string("\x41\x70"));
}

TEST_F(ConformanceTest, PacedRepliesTakeTheWireTime) {
    // The pump is taken off before the simulator is destroyed, so that the pipe cannot call into a
    // deleted object. AttachPumped connects the new one.
    Pipe.SetPump(nullptr);
    TRegSimOptions o;
    o.BaudPacing = true;
    o.StartClock = 45000.5;
    Sim.reset();
    Sim = std::make_unique<TRegSim>(Pipe.B(), Clock, o);
    Sim->AttachPumped(Pipe);
    Link.FPtrOpenPort();
    const std::int64_t t0 = Clock.NowMs();
    // The query is written and its frame read by hand, so the time taken covers this one exchange
    // and no status request around it.
    ASSERT_TRUE(Link.FPtrWrite(kQueryS1.data(), kQueryS1.size()));
    TFPtrReply r;
    ASSERT_TRUE(Link.FPtrReadFrame(r));
    // 113 bytes of 11 bits at 9600 baud: 129.5 ms.
    EXPECT_NEAR(static_cast<double>(Clock.NowMs() - t0), 129.5, 1.5);
}

TEST_F(ConformanceTest, JournalGoesToItsFile) {
    // The process number in the name keeps test runs side by side apart. An old file is removed
    // first, because its lines could otherwise satisfy the searches below.
    const auto path = std::filesystem::temp_directory_path() / ("regsim-journal-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    Pipe.SetPump(nullptr);
    TRegSimOptions o;
    o.JournalPath = path.string();
    o.StartClock = 45000.5;
    Sim.reset();
    Sim = std::make_unique<TRegSim>(Pipe.B(), Clock, o);
    Sim->AttachPumped(Pipe);
    ASSERT_TRUE(Send("o0190817"));
    // Five bytes and 36 spaces make the 41 characters of a text line. By the device table 0x90 is
    // "П", 0xB0 "а" and 0xB3 "г", so the file must hold "Пага".
    ASSERT_TRUE(Send("80" + std::string("\x90\xB0\xB3\xB0 ") + std::string(36, ' ')));
    // The simulator is still running here, so the lines must reach the file as they are printed
    // and not only when it closes.
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("СМЕНА ОТКРЫТА, КАССА 1"), std::string::npos);
    EXPECT_NE(all.find("Пага"), std::string::npos) << all;
    std::filesystem::remove(path);
}

}  // namespace

namespace {

// The registrar's counters as the shift file keeps them: every document takes
// a document number (the X report and a cancelled receipt too); the sale
// receipts, a cancelled one too, take a fiscal number; annulments and refunds
// take none.
TEST_F(ConformanceTest, CountersFollowTheDocumentsAsTheShiftFileNumbersThem) {
    // The shift opening takes a document number of its own, so it is done before the first
    // snapshot.
    OpenShift();
    struct TStep {
        std::vector<std::string> Commands;
        int Documents, Fiscal;
    };
    // The rows run one after another in the same shift. Documents and Fiscal are how much each
    // counter grows over a row, however many commands it has: the annulment sends three and adds
    // one document and no fiscal number.
    const TStep steps[] = {
        {{SaleLine(1000), "280000001000", "18"}, 1, 1},
        {{SaleLine(500), "7"}, 1, 1},
        {{"d" + SaleLine(1000).substr(1), "f80000001000", "f80000000000"}, 1, 0},
        {{"s80000000300"}, 1, 0},
        {{std::string("I\xE0X")}, 1, 0},
        {{"9180000010000", "t"}, 1, 0},
    };
    for (const TStep& s : steps) {
        // A copy, not a reference, so it keeps the old counters while the commands run.
        const TRegSimState before = Sim->State();
        for (const std::string& c : s.Commands) ASSERT_TRUE(Send(c)) << c;
        const TRegSimState after = Sim->State();
        EXPECT_EQ(after.DocCounter - before.DocCounter, s.Documents) << s.Commands.front();
        EXPECT_EQ(after.LastFiscalNumber - before.LastFiscalNumber, s.Fiscal) << s.Commands.front();
    }
}

}  // namespace
