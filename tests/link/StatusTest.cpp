// The two-word status: validity, the error table, shift and document bits,
// and the status query against the simulator.
#include <gtest/gtest.h>

#include "LinkFixture.h"

namespace {

// The first two bytes come from the answer to ENQ, the other two from the answer to DC1; together
// they form the status word in this order.
struct WordCase {
    const char* Name;
    std::uint8_t Enq1, Enq2, Dc1a, Dc1b;
    std::uint16_t Code;  // after the table, starting from 0
};

// One row per table entry, plus the valid words that match none.
const WordCase kWords[] = {
    {"clean", 0x40, 0x40, 0x40, 0x70, 0},
    {"clean, shift open", 0x40, 0x40, 0x41, 0x70, 0},
    {"clean, document open", 0x41, 0x40, 0x41, 0x70, 0},
    {"memory full (first byte)", 0x48, 0x40, 0x40, 0x70, feMemoryFull},
    {"memory full (second byte)", 0x40, 0x6C, 0x40, 0x70, feMemoryFull},
    {"memory error", 0x40, 0x64, 0x40, 0x70, feMemoryError},
    {"fiscal error", 0x40, 0x60, 0x40, 0x70, feFiscalError},
    {"command failed", 0x40, 0x5C, 0x40, 0x70, feCommandFailed},
    {"no cashier", 0x40, 0x58, 0x40, 0x70, feNoCashier},
    {"bad tax", 0x40, 0x54, 0x40, 0x70, feBadTax},
    {"bad parameter", 0x40, 0x50, 0x40, 0x70, feBadParameter},
    {"busy", 0x44, 0x40, 0x40, 0x70, feBusy},
    {"busy wins over an earlier row", 0x44, 0x58, 0x40, 0x70, feBusy},
    {"shift limit", 0x40, 0x40, 0x61, 0x70, feShiftLimit},
    {"printer fault", 0x40, 0x42, 0x40, 0x70, fePrinterFault},
    {"paper out", 0x40, 0x41, 0x40, 0x70, fePaperOut},
    {"paper out wins over command failed", 0x40, 0x5D, 0x40, 0x70, fePaperOut},
    {"invalid: zero", 0x00, 0x00, 0x00, 0x00, feBadData},
    {"invalid: second word low bits", 0x40, 0x40, 0x40, 0x60, feBadData},
    {"invalid: top bits", 0xC0, 0x40, 0x40, 0x70, feBadData},
    {"invalid but says no cashier", 0x40, 0x58, 0x80, 0x70, feBadData},
};

TEST(StatusWordTest, TableRows) {
    for (const auto& c : kWords) {
        std::uint32_t w = FPtrMakeStatus(c.Enq1, c.Enq2, c.Dc1a, c.Dc1b);
        // The table sees validity only through this flag, so it must be set before the lookup. It
        // outranks the other rows: a word that says "no cashier" but has 80h as its third byte
        // gives feBadData.
        if (!FPtrStatusValid(w))
            w |= kStatusInvalid;
        EXPECT_EQ(FPtrStatusError(w, 0), c.Code) << c.Name;
    }
}

TEST(StatusWordTest, ValidityMask) {
    EXPECT_TRUE(FPtrStatusValid(0x40404070));
    // In a valid word each byte starts with the bits 01, and the last byte also has both bits of
    // 30h set. 40404060h fails only because its last byte lacks 10h.
    EXPECT_TRUE(FPtrStatusValid(0x7F7F7F7F));
    EXPECT_FALSE(FPtrStatusValid(0x80000000));
    EXPECT_FALSE(FPtrStatusValid(0x40404060));
    EXPECT_EQ(FPtrMakeStatus(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(FPtrStatusError(0x40404070, feNoCashier), feNoCashier) << "no row: the code stays";
}

// The status query reads the words off the line: the simulator answers with
// bytes taken from the same table.
class StatusQueryTest : public LinkFixture {};

TEST_F(StatusQueryTest, DecodesEveryWordOfTheTable) {
    for (const auto& c : kWords) {
        // A peer that answers ENQ and DC1 with exactly these bytes.
        Pipe.SetPump(nullptr);
        Link.FPtrOpenPort();
        // The check byte is the XOR of the two data bytes and ETX, without STX: 40h and 40h leave
        // 03h, while 40h and 70h give 33h.
        const std::uint8_t f1[] = {0x02, c.Enq1, c.Enq2, 0x03, static_cast<std::uint8_t>(c.Enq1 ^ c.Enq2 ^ 0x03)};
        const std::uint8_t f2[] = {0x02, c.Dc1a, c.Dc1b, 0x03, static_cast<std::uint8_t>(c.Dc1a ^ c.Dc1b ^ 0x03)};
        int requests = 0;
        // The pump plays the registrar: it reads what the driver wrote and answers each request
        // byte at once. Exactly two requests are expected, since repeating one would mean that a
        // good frame was rejected.
        Pipe.SetPump([&] {
            std::uint8_t b[16];
            const int n = Pipe.B().Read(b, sizeof b, 0);
            for (int i = 0; i < n; ++i) {
                if (b[i] == 0x05) Pipe.B().WriteTimed(f1, 5, 0, 0), ++requests;
                if (b[i] == 0x11) Pipe.B().WriteTimed(f2, 5, 0, 0), ++requests;
            }
        });
        // True means only that both words were read. What they say, even when they are invalid,
        // goes into ErrorCode.
        EXPECT_TRUE(Link.FPtrQueryStatus(true)) << c.Name;
        EXPECT_EQ(requests, 2) << c.Name;
        EXPECT_EQ(Link.Info.ErrorCode, c.Code) << c.Name;
        // Bit 0 of the first DC1 byte is the open shift, and either of the two low bits of the
        // first ENQ byte is an open document. Both are taken over even when the word carries an
        // error.
        EXPECT_EQ(Link.Info.ShiftOpen, (c.Dc1a & 1) != 0) << c.Name;
        EXPECT_EQ(Link.Info.DocumentOpen, (c.Enq1 & 3) != 0) << c.Name;
        EXPECT_EQ(Link.Info.State, c.Code ? lsError : lsReady) << c.Name;
    }
}

TEST_F(StatusQueryTest, RegistrarErrorsReachTheLink) {
    for (int code = 1; code <= 11; ++code) {
        Sim->SetLastError(code);
        // The shift limit is the one code that needs an open shift before the status can show it.
        // The shift then stays open for the codes after it.
        if (code == feShiftLimit)
            OpenShift();
        EXPECT_TRUE(Link.FPtrQueryStatus(false)) << code;
        EXPECT_EQ(Link.Info.ErrorCode, code);
        Sim->SetLastError(0);
    }
    EXPECT_TRUE(Dialog.Shown.empty()) << "a read status is no failure of the query";
}

TEST_F(StatusQueryTest, ShiftAndDocumentBits) {
    ASSERT_TRUE(Link.FPtrQueryStatus(false));
    EXPECT_FALSE(Link.Info.ShiftOpen);
    EXPECT_FALSE(Link.Info.DocumentOpen);
    // The clean word with all shift and document bits clear: 40h, 40h from ENQ and 40h, 70h from
    // DC1.
    EXPECT_EQ(Link.Status, 0x40404070u);
    OpenShift();
    ASSERT_TRUE(Send(SaleLine(1250)));
    ASSERT_TRUE(Link.FPtrQueryStatus(false));
    EXPECT_TRUE(Link.Info.ShiftOpen);
    EXPECT_TRUE(Link.Info.DocumentOpen);
    EXPECT_EQ(Link.Info.ErrorCode, 0);
}

TEST_F(StatusQueryTest, CostsTwoPausesOfHalfASecond) {
    // Opened beforehand so that only the query itself is measured.
    Link.FPtrOpenPort();
    const std::int64_t before = Clock.Slept();
    ASSERT_TRUE(Link.FPtrQueryStatus(false));
    // Two 500 ms pauses and the 200 ms silence that ends the drain.
    EXPECT_EQ(Clock.Slept() - before, 1200);
}

struct StatusFaultCase {
    const char* Name;
    TRegSimFault Fault;
    std::uint16_t Code;
};

TEST_F(StatusQueryTest, BadStatusRepliesFailOrMapToAnError) {
    // The faults are spread over both requests, ENQ (05h) and DC1 (11h), so a failure in either
    // half must fail the whole query. A frame of full length with a wrong byte is an exchange
    // error; one with bytes missing counts as no reply.
    const StatusFaultCase cases[] = {
        {"invalid word", {rfBadStatus, "\x05", 0, 1, 0}, feBadData},
        {"wrong check byte", {rfBadChecksum, "\x11", 0, 1, 0}, feExchangeError},
        {"no ETX", {rfNoEtx, "\x05", 0, 1, 0}, feExchangeError},
        {"no answer", {rfNoAnswer, "\x05", 0, 1, 0}, feNoQueryReply},
        {"cut short", {rfNoEtx, "\x11", 0, 1, 1}, feNoQueryReply},
    };
    for (const auto& c : cases) {
        // Without this, a fault that was not used up would spoil the next row.
        Sim->ClearFaults();
        Sim->AddFault(c.Fault);
        Dialog.Shown.clear();
        const bool ok = Link.FPtrQueryStatus(true);
        // The invalid word arrived in a sound frame, so the query succeeds and only the code tells
        // of it. The other rows give no word at all.
        EXPECT_EQ(ok, c.Code == feBadData) << c.Name;
        EXPECT_EQ(Link.Info.ErrorCode, c.Code) << c.Name;
        // quiet: only the read's own Retry/Cancel for a missing byte
        for (const auto& v : Dialog.Shown)
            EXPECT_EQ(v.Code, feNoQueryReply) << c.Name;
    }
    // Not quiet: the operator may retry; the fault is gone by then.
    Sim->ClearFaults();
    Sim->AddFault({rfBadChecksum, "\x05", 0, 1, 0});
    Dialog.Shown.clear();
    Dialog.Answer(drRetry);
    EXPECT_TRUE(Link.FPtrQueryStatus(false));
    EXPECT_EQ(Dialog.Codes(), std::vector<std::uint32_t>{feExchangeError});
    EXPECT_EQ(Link.Info.ErrorCode, 0);
}

TEST_F(StatusQueryTest, ReadyCheckWantsExactlyB0) {
    Link.FPtrOpenPort();
    // F0h is the wanted B0h plus the bit 40h. An extra line fails the check just as a missing one
    // does, which 30h, without 80h, tries further down.
    Pipe.A().SetModemStatus(0xF0);  // RING on
    EXPECT_FALSE(Link.FPtrCheckReady());
    EXPECT_EQ(Link.Info.ErrorCode, feDeviceUnavailable);
    ASSERT_EQ(Dialog.Codes(), std::vector<std::uint32_t>{feDeviceUnavailable});
    EXPECT_EQ(Dialog.Shown[0].Style, dsRetryCancel);

    // "Повторить" checks again; by then the lines are ready.
    Dialog.Shown.clear();
    int shown = 0;
    // A dialog that repairs the lines while it is being shown, so the retry it answers finds them
    // ready. An answer queued in the fixture's dialog could not change the pipe in between.
    struct TFixLines : IFPtrErrorDialog {
        TMemoryPipe::TEnd* End;
        int* Shown;
        int Show(const TFPtrDialogView&) override {
            ++*Shown;
            End->SetModemStatus(msReady);
            return drRetry;
        }
    } fix;
    fix.End = &Pipe.A();
    fix.Shown = &shown;
    // A second link on the same end of the pipe, because the fixture's link is already bound to
    // its own dialog.
    TFPtrLink link2(Pipe.A(), Clock, &fix);
    Pipe.A().SetModemStatus(0x30);
    EXPECT_TRUE(link2.FPtrCheckReady());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(link2.Info.State, lsReady);
}

TEST_F(StatusQueryTest, PortThatCannotOpenIs1000) {
    // The check needs an open port before it can look at the lines, so the open error is reported
    // and not feDeviceUnavailable.
    Pipe.A().SetOpenFails(true);
    EXPECT_FALSE(Link.FPtrCheckReady());
    EXPECT_EQ(Link.Info.ErrorCode, fePortUnavailable);
    EXPECT_EQ(Link.Info.State, lsError);
    EXPECT_FALSE(Pipe.A().IsOpen());
}

}  // namespace
