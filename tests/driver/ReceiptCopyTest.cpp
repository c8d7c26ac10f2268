// The receipt copy and its re-print, the registrar status for reconciliation,
// and the driver's guards: cancel failures, values too long for their field,
// set-up of the registrar.
#include <algorithm>

#include "DateTime.h"
#include "DriverFixture.h"

TEST(ReceiptCopy, TotalsAndFreezing) {
    TFDoc doc;
    doc.AddItem(MakeLine("a", R(1), R(9.00)));
    doc.AddItem(MakeLine("b", R(1), R(4.50)));
    doc.AddItem(MakeLine("c", R(-1), R(1.00)));
    EXPECT_EQ(R(12.50), doc.Total);  // a negative quantity counts negatively
    TFDoc positive;  // the same whether the compensating line carries a signed or a plain sum
    // Flipping the sign of NetSum gives the other way a compensating line can arrive. The quantity
    // alone decides the direction, so the total is 9.00 - 1.00 = 8.00 and not 10.00.
    TSaleLine c = MakeLine("c", R(-1), R(1.00));
    c.NetSum = -c.NetSum;
    positive.AddItem(MakeLine("a", R(1), R(9.00)));
    positive.AddItem(c);
    EXPECT_EQ(R(8.00), positive.Total);
    doc.AddPayment(MakePayment(pmCash, R(20.00)));
    EXPECT_EQ(R(20.00), doc.Paid);
    doc.AddItem(MakeLine("d", R(1), R(1.00)));
    EXPECT_EQ(0, doc.Paid);  // a new line resets what was paid
    // While Replaying is set the copy is frozen: Clear keeps the lines and AddItem adds none, so a
    // to d remain and "e" is not taken. Registering the receipt again goes through the same calls,
    // which would otherwise alter the copy being read.
    doc.Replaying = true;
    doc.Clear();
    doc.AddItem(MakeLine("e", R(1), R(1.00)));
    doc.AddPayment(MakePayment(pmCash, R(1.00)));
    EXPECT_EQ(4u, doc.Items.size());
    EXPECT_EQ(1u, doc.Payments.size());
    doc.Replaying = false;
    doc.Clear();
    EXPECT_TRUE(doc.Items.empty());
    EXPECT_EQ(0, doc.Total);
}

// Shared start for the re-print tests. The caller must queue the dialog answers first, because the
// paper end and the re-print offer both appear inside SaleWithPaperEnd.
class Reprint : public TDriverTest {
protected:
    // A sale of 9.00 + 4.50 paid with `payments`; the second line meets a
    // paper end once, so an error dialog is shown during the receipt.
    bool SaleWithPaperEnd(std::vector<TPaymentLine> payments) {
        OpenDriver();
        // The registrar holds hundredths and the driver ten-thousandths, so both now say 1000.00.
        // The driver is already open at this point, so its own figure is set by hand to agree with
        // the registrar's.
        Reg.SalesTotal = 100000;
        TFPtrInfo& info = Drv.Link.Info;
        info.SalesTotal = R(1000.00);
        if (!Line(MakeLine("Bread", R(1), R(9.00)))) return false;
        // Item lines start with a space, so this refuses the next one a single time, with error
        // 10. The sale goes on after the dialog is answered, and Salt is still registered.
        Reg.Refuse[" "] = 1;
        Reg.RefuseWithError[" "] = 10;
        if (!Line(MakeLine("Salt", R(1), R(4.50)))) return false;
        // Both records are emptied here, so the expectations in the tests begin with the first
        // payment and leave out the two item lines.
        Reg.Commands.clear();
        Reg.Journal.clear();
        bool ok = true;
        // Once a payment fails, the short circuit keeps the remaining ones from being sent.
        for (auto& p : payments) ok = ok && Pay(p);
        return ok;
    }
};

TEST_F(Reprint, OfferedAfterAnErrorDialogAndDeclined) {
    Dialog.Answer(drCancel);  // "Ok" on the paper end
    Dialog.Answer(drNo);      // no re-print
    EXPECT_TRUE(SaleWithPaperEnd({MakePayment(pmCash, R(20.00))}));
    EXPECT_EQ((std::vector<std::uint32_t>{fePaperOut, feReprintOffer}), Dialog.Codes());
    EXPECT_EQ(dsYesNo, Dialog.Shown.back().Style);
    // The single payment and nothing after it: "28" followed by ten digits of hundredths, 2000 for
    // 20.00. Declining the offer sends no annulment.
    EXPECT_EQ((std::vector<std::string>{"280000002000"}), Reg.Plain());
    EXPECT_TRUE(Drv.StatusFresh);
    EXPECT_TRUE(Drv.ReceiptCopy->Items.empty());
}

TEST_F(Reprint, AnnulsAndRegistersTheReceiptAgain) {
    Dialog.Answer(drCancel);
    Dialog.Answer(drYes);
    // The two payments make 20.00 for a receipt of 13.50, so 6.50 is change. The annulment
    // therefore refunds the card's 10.00 in full but only 3.50 of the cash, the part that was
    // kept.
    EXPECT_TRUE(SaleWithPaperEnd({MakePayment(pmCard, R(10.00)), MakePayment(pmCash, R(10.00))}));
    const std::string bread = FPtrToDeviceText("Bread" + std::string(30, ' '), 40);
    const std::string salt = FPtrToDeviceText("Salt" + std::string(31, ' '), 40);
    // An item frame has its amount in eight digits of hundredths, then the quantity in eight
    // digits of thousandths: 00000900 and 00001000 are 9.00 and 1. The first character separates
    // an annulled line ("d") from a sold one (a space).
    EXPECT_EQ((std::vector<std::string>{
                  "210000001000", "280000001000",                     // the receipt
                  "d0000090000001000" "01" + bread, "d0000045000001000" "01" + salt,
                  "f10000001000", "f80000000350",                     // annulled: 13.50 refunded
                  " 0000090000001000" "01" + bread, " 0000045000001000" "01" + salt,
                  "210000001000", "280000001000"}),                   // registered again
              Reg.Plain());
    EXPECT_EQ((std::vector<std::string>{"PAY 1 1000", "PAY 8 1000", "SALE 1350", "ANNUL " + bread + " 900",
                                        "ANNUL " + salt + " 450", "ANNUL PAY 1000", "ANNUL PAY 350",
                                        "ANNULMENT 1350", "LINE " + bread + " 900", "LINE " + salt + " 450",
                                        "PAY 1 1000", "PAY 8 1000", "SALE 1350"}),
              Reg.Journal);
    // No second offer from the receipt registered again.
    EXPECT_EQ((std::vector<std::uint32_t>{fePaperOut, feReprintOffer}), Dialog.Codes());
    EXPECT_TRUE(Drv.ReprintDone);
    EXPECT_FALSE(Drv.ReceiptCopy->Replaying);
    EXPECT_TRUE(Drv.ReceiptCopy->Items.empty());
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);

    // The next status fill: the sales total grew by the receipt twice, which
    // the re-print explains; the last fiscal number moved by three documents.
    TRegistrarStatus st{};
    // The workstation counted the receipt once, giving 1013.50, while the registrar counted it
    // twice, giving 1027.00. The gap of 13.50 is exactly the re-printed receipt, so no bit is set,
    // yet the registrar's total is still written back.
    st.SalesTotal = R(1000.00) + R(13.50);
    st.LastFiscalNumber = 101;
    st.Clock = Drv.Link.Info.Clock;
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(0u, st.DiffMask & (rsDiffSalesTotal | rsDiffLastFiscal));
    EXPECT_EQ(R(1027.00), st.SalesTotal);
    // The status fill uses up the re-print's explanation, so it cannot excuse a difference found
    // by a later request.
    EXPECT_FALSE(Drv.ReprintDone);
}

TEST_F(Reprint, ARealDifferenceAfterAReprintIsStillReported) {
    Dialog.Answer(drCancel);
    Dialog.Answer(drYes);
    ASSERT_TRUE(SaleWithPaperEnd({MakePayment(pmCash, R(13.50))}));
    // The workstation's total is 5.00 short of what the receipt and its
    // re-print explain.
    TRegistrarStatus st{};
    // The registrar stands at 1027.00, a gap of 18.50. The re-print accounts for 13.50 of it, and
    // the remaining 5.00 must raise the bit. LastFiscalNumber stays 0 here and still raises none
    // after the re-print.
    st.SalesTotal = R(1008.50);
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_TRUE(st.DiffMask & rsDiffSalesTotal);
    EXPECT_FALSE(st.DiffMask & rsDiffLastFiscal);
}

TEST_F(Reprint, TheReceiptRegisteredAgainThatFailsIsReported) {
    Dialog.Answer(drCancel);
    Dialog.Answer(drYes);
    int sales = 0;
    // Effect sees each command, and returning false stops the registrar from acting on it. The
    // first "28" belongs to the original receipt and the second to its repeat, so only the repeat
    // goes uncounted.
    Reg.Effect = [&](const std::string& c) {
        // the printer "misses" the second registration of the receipt
        if (c[0] == '2' && c.substr(0, 2) == "28") return ++sales != 2;
        return true;
    };
    EXPECT_FALSE(SaleWithPaperEnd({MakePayment(pmCash, R(13.50))}));
    // With the copy's outcome in doubt, the held status must not be reused: the next status
    // request has to ask the registrar.
    EXPECT_FALSE(Drv.StatusFresh);
    EXPECT_EQ((std::vector<std::uint32_t>{fePaperOut, feReprintOffer}), Dialog.Codes());
}

// The last payment is taken, but the registrar's state cannot be refreshed
// after it (its clock reads 31 February until an annulment begins): the
// operator answers the refresh error, then the re-print offer.
struct TFailedRefreshCase {
    const char* Name;
    // Replies are used up in the order the dialogs appear, so this list has one entry for each
    // code in Dialogs.
    std::vector<int> Answers;
    std::vector<std::uint32_t> Dialogs;
    bool Reprinted;
    int Resets;  // reset commands "e" sent
};

class ReprintAfterFailedRefresh : public TDriverTest, public ::testing::WithParamInterface<TFailedRefreshCase> {};

TEST_P(ReprintAfterFailedRefresh, EachAnswerLeadsToItsEnd) {
    const TFailedRefreshCase& c = GetParam();
    Reg.SalesTotal = 100000;
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50))));
    Forget();
    int payments = 0;
    // Clock[3] is the day and Clock[4] the month. Only the first payment spoils the date, and the
    // first annulled line ("d") restores it to 18 December. The payment of the receipt registered
    // again therefore does not set off the same failure a second time.
    Reg.Effect = [&](const std::string& cmd) {
        if (cmd[0] == '2' && ++payments == 1) Reg.Clock[3] = 31, Reg.Clock[4] = 2;
        if (cmd[0] == 'd') Reg.Clock[3] = 18, Reg.Clock[4] = 12;
        return true;
    };
    for (int answer : c.Answers) Dialog.Answer(answer);
    // The payment succeeds in each case: the registrar took the money, and a failed refresh
    // afterwards does not turn that into a refusal.
    EXPECT_TRUE(Pay(MakePayment(pmCash, R(20.00))));
    EXPECT_EQ(c.Dialogs, Dialog.Codes());
    EXPECT_EQ(dsYesNo, Dialog.Shown.back().Style);
    const std::string bread = FPtrToDeviceText("Bread" + std::string(30, ' '), 40);
    const std::string salt = FPtrToDeviceText("Salt" + std::string(31, ' '), 40);
    // Cash of 20.00 was handed over for 13.50, so the annulment pays back 1350 and not 2000, the
    // change having been given already. The repeat then takes the full 2000 again.
    if (c.Reprinted)
        EXPECT_EQ((std::vector<std::string>{"PAY 8 2000", "SALE 1350", "ANNUL " + bread + " 900", "ANNUL " + salt + " 450",
                                            "ANNUL PAY 1350", "ANNULMENT 1350", "LINE " + bread + " 900",
                                            "LINE " + salt + " 450", "PAY 8 2000", "SALE 1350"}),
                  Reg.Journal);
    else
        EXPECT_EQ((std::vector<std::string>{"PAY 8 2000", "SALE 1350"}), Reg.Journal);
    EXPECT_EQ(c.Resets, static_cast<int>(std::count(Reg.Commands.begin(), Reg.Commands.end(), "e")));
    EXPECT_EQ(c.Reprinted, Drv.ReprintDone);
    // The refresh failed: the next status request asks the registrar again.
    EXPECT_FALSE(Drv.StatusFresh);
    EXPECT_TRUE(Drv.ReceiptCopy->Items.empty());
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);
    // The workstation's reconciliation that follows: a re-printed receipt
    // explains the sales total that grew by it twice.
    if (c.Reprinted) {
        TRegistrarStatus st{};
        // This is 1000.00 plus the receipt once. The registrar has it twice and reports 1027.00.
        st.SalesTotal = R(1013.50);
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
        EXPECT_EQ(0u, st.DiffMask & rsDiffSalesTotal);
        EXPECT_EQ(R(1027.00), st.SalesTotal);
    }
}

// In the retry case the date is still wrong after the reset, since no annulment has begun, so the
// same error returns once more before the offer. The names become part of the test names and must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Driver, ReprintAfterFailedRefresh,
    ::testing::Values(
        TFailedRefreshCase{"CancelThenNo", {drCancel, drNo}, {feSystemError, feReprintOffer}, false, 0},
        TFailedRefreshCase{"CancelThenYes", {drCancel, drYes}, {feSystemError, feReprintOffer}, true, 0},
        TFailedRefreshCase{"RetryResetsAndRefreshesAgain", {drRetry, drCancel, drNo},
                           {feSystemError, feSystemError, feReprintOffer}, false, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TDriverTest, ReceiptCompletesWhenTheTotalGrewByItsTotal) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(13.50))));
    // A card payment of 10.00 leaves 3.50 of the 13.50 open, so the document stays a sale. The
    // cash of 5.00 then covers the rest and completes it.
    ASSERT_TRUE(Pay(MakePayment(pmCard, R(10.00))));
    EXPECT_EQ(fdSale, Drv.Docs.CurrentDocType);  // not yet paid
    int enq = Reg.Enquiries;
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(5.00))));
    EXPECT_GT(Reg.Enquiries, enq);  // the completion refreshed the registrar's state
    EXPECT_TRUE(Drv.StatusFresh);
    EXPECT_TRUE(Dialog.Codes().empty());
    // A receipt the registrar did not count makes the driver offer a re-print.
    Reg.Effect = [](const std::string& c) { return c.rfind("28", 0) != 0; };
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(13.50))));
    Dialog.Answer(drNo);
    // The registrar accepts this payment but its sales total does not grow by 13.50. That missing
    // growth alone brings up the offer, with no error dialog before it, and the payment still
    // returns true.
    EXPECT_TRUE(Pay(MakePayment(pmCash, R(15.00))));
    EXPECT_EQ((std::vector<std::uint32_t>{feReprintOffer}), Dialog.Codes());
}

// ---- registrar status --------------------------------------------------------

TEST_F(TDriverTest, StatusFillSetsABitPerChangedField) {
    OpenDriver();
    TRegistrarStatus base{};
    // All bits start set, so a case passes only if the fill writes the mask afresh rather than
    // adding bits to what the caller left there.
    base.DiffMask = 0xFFFFFFFF;
    // Fifteen bytes are the fourteen characters and the terminating zero.
    std::memcpy(base.RegistrarSerial, "ZT240000012345", 15);
    std::memcpy(base.AuxText, "FISCALMEMORY01", 15);
    base.AuxNumber = 42;
    base.ZCounter = 7;
    base.SalesTotal = R(55.00);
    base.LastFiscalNumber = 100;
    base.DocCounter = 1;
    base.AuxCounter = 9;
    base.Reserved1 = 0xA5A5A5A5;
    Reg.SalesTotal = 5500;
    // The refresh brings the new total of 5500 hundredths into the driver, and the clock copied
    // next makes base agree with the registrar in each compared field. Without it the "same" case
    // would already show differences.
    Drv.Docs.FPtrRefreshInfo(true);
    base.Clock = Drv.Link.Info.Clock;

    // Each case alters what the workstation believes and lists the bits expected in return. Clock
    // values are in days, hence the division by 86400. A gap of 30 seconds is tolerated and one of
    // 90 seconds is reported.
    struct TCase { const char* Name; std::function<void(TRegistrarStatus&)> Change; std::uint32_t Bits; } cases[] = {
        {"same", [](TRegistrarStatus&) {}, 0},
        {"serial", [](TRegistrarStatus& s) { s.RegistrarSerial[3] = 'X'; }, rsDiffSerial},
        {"aux text", [](TRegistrarStatus& s) { s.AuxText[0] = 'x'; }, rsDiffAuxText},
        {"aux number", [](TRegistrarStatus& s) { s.AuxNumber = 41; }, rsDiffAuxNumber},
        {"z counter", [](TRegistrarStatus& s) { s.ZCounter = 6; }, rsDiffZCounter},
        {"sales total", [](TRegistrarStatus& s) { s.SalesTotal = R(54.99); }, rsDiffSalesTotal},
        {"last fiscal", [](TRegistrarStatus& s) { s.LastFiscalNumber = 99; }, rsDiffLastFiscal},
        {"clock 30 s", [](TRegistrarStatus& s) { s.Clock -= 30.0 / 86400; }, 0},
        {"clock 90 s", [](TRegistrarStatus& s) { s.Clock -= 90.0 / 86400; }, rsDiffClock},
        {"all", [](TRegistrarStatus& s) { s.ZCounter = 1; s.SalesTotal = 0; s.AuxNumber = 0; },
         rsDiffZCounter | rsDiffSalesTotal | rsDiffAuxNumber},
    };
    for (auto& c : cases) {
        // A fresh copy for each case, because the fill overwrites the block with the registrar's
        // values.
        TRegistrarStatus st = base;
        c.Change(st);
        double callerClock = st.Clock;
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st)) << c.Name;
        EXPECT_EQ(c.Bits, st.DiffMask) << c.Name;
        EXPECT_STREQ("ZT240000012345", st.RegistrarSerial);
        EXPECT_EQ(R(55.00), st.SalesTotal);
        EXPECT_EQ(7u, st.ZCounter);
        EXPECT_EQ(42, st.AuxNumber);
        EXPECT_EQ(300u, st.DocCounter);  // no bit, but stored
        EXPECT_EQ(0xA5A5A5A5u, st.Reserved1);
        // The clock is the exception to writing back: the caller's value is replaced only when the
        // difference is reported, and a gap within the tolerance leaves it as it was.
        EXPECT_DOUBLE_EQ((c.Bits & rsDiffClock) ? Drv.Link.Info.Clock : callerClock, st.Clock);
    }
    EXPECT_TRUE(Dialog.Codes().empty());
}

// The registrar's clock in the information reply is taken only when it is a
// real date and time of day.
TEST_F(TDriverTest, InformationReplyClockMustBeARealDate) {
    OpenDriver();
    struct TCase {
        int H, Mi, S, D, Mo, Y;  // as the reply carries them: two-digit year
        bool Accepted;
    };
    std::vector<TCase> cases = {
        {10, 0, 0, 29, 2, 24, true},    // a leap year
        {10, 0, 0, 29, 2, 0, true},     // 2000: a leap year by the 400 rule
        {10, 0, 0, 29, 2, 25, false},
        {10, 0, 0, 29, 2, 26, false},
        {0, 0, 0, 1, 1, 0, true},
        {23, 59, 59, 31, 12, 99, true},
        {24, 0, 0, 1, 1, 26, false},
        {10, 60, 0, 1, 1, 26, false},
        {10, 0, 60, 1, 1, 26, false},
        {10, 0, 0, 0, 1, 26, false},
        {10, 0, 0, 1, 0, 26, false},
        {10, 0, 0, 1, 13, 26, false},
    };
    // The last day of every month is a date; the day after it is not.
    const int lastDay[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 25 is not a leap year, so 28 February passes and the 29th fails. Each month adds one
    // accepted and one refused date.
    for (int m = 1; m <= 12; ++m) {
        cases.push_back({12, 30, 15, lastDay[m - 1], m, 25, true});
        cases.push_back({12, 30, 15, lastDay[m - 1] + 1, m, 25, false});
    }
    for (const TCase& c : cases) {
        const std::string at = std::to_string(c.D) + "." + std::to_string(c.Mo) + "." + std::to_string(c.Y) + " " +
                               std::to_string(c.H) + ":" + std::to_string(c.Mi) + ":" + std::to_string(c.S);
        // The registrar's clock array runs hour, minute, second, day, month, year.
        const int clock[6] = {c.H, c.Mi, c.S, c.D, c.Mo, c.Y};
        std::copy(clock, clock + 6, Reg.Clock);
        // The refresh is called directly and not through a driver command, so a refused date shows
        // only in the result and in Link.Info. The check after the loop confirms that no dialog
        // appeared.
        const bool ok = Drv.Docs.FPtrRefreshInfo(true);
        EXPECT_EQ(ok, c.Accepted) << at;
        if (c.Accepted) {
            // The two-digit year counts from 2000 throughout, so 99 means 2099 and not 1999.
            EXPECT_DOUBLE_EQ(Drv.Link.Info.Clock, plat::EncodeDateTime({2000 + c.Y, c.Mo, c.D, c.H, c.Mi, c.S, 0, 0}))
                << at;
        } else {
            EXPECT_EQ(Drv.Link.Info.ErrorCode, feSystemError) << at;
            EXPECT_EQ(Drv.Link.Info.Message, "Неверные дата или время в ответе ФР") << at;
        }
    }
    EXPECT_TRUE(Dialog.Codes().empty());
}

TEST_F(TDriverTest, StatusFillAfterAReceiptDoesNotAskAgain) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(2.00))));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(2.00))));
    TRegistrarStatus st{};
    int enq = Reg.Enquiries;
    // Completing the receipt has just refreshed the registrar's state, and this fill is served
    // from it. That uses the state up, so the second request below has to send an enquiry.
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(enq, Reg.Enquiries);
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_GT(Reg.Enquiries, enq);
}

TEST_F(TDriverTest, FailedStatusFillShowsNoDialogOfItsOwn) {
    OpenDriver();
    Pipe.A().SetModemStatus(0xF0);  // RING on: the line is not ready
    // A default answer is used in place of a queued one, because the number of dialogs the link
    // shows is not fixed by this test.
    Dialog.SetDefault(drCancel);
    TRegistrarStatus st{};
    EXPECT_FALSE(Exec(dcGetStatus, &st, sizeof st));
    for (auto code : Dialog.Codes()) EXPECT_EQ(feDeviceUnavailable, code);  // only the link's Retry/Cancel
}

// ---- guards ----------------------------------------------------------------

TEST_F(TDriverTest, RefusedCancelNeverClosesTheSaleAsRegistered) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(2.00))));
    // A count of 100 outlasts the driver's attempts, so the cancel fails for good and not just
    // once. The record is then emptied, so that the loop sees only what was sent because of the
    // cancel.
    Reg.Refuse["7"] = 100;
    Reg.Commands.clear();
    EXPECT_FALSE(Exec(dcCancelDocument, nullptr, 0));
    for (auto& c : Reg.Commands) {
        EXPECT_NE("18", c);
        EXPECT_NE("f80000000000", c);
        EXPECT_NE("t", c);
    }
    EXPECT_EQ(1, Reg.DocKind);  // still open on the registrar, not registered
    EXPECT_EQ(0, Reg.SalesTotal);
    EXPECT_FALSE(Dialog.Codes().empty());  // the failure is reported
    // Once the registrar takes the cancel, the document is gone.
    Reg.Refuse.clear();
    // The failed call kept the document open on both sides, so a plain second cancel is enough to
    // finish the job.
    EXPECT_TRUE(Exec(dcCancelDocument, nullptr, 0));
    EXPECT_EQ(0, Reg.DocKind);
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);
}

TEST_F(TDriverTest, RefusedCancelOfATextDocumentClosesIt) {
    OpenDriver();
    ASSERT_TRUE(Drv.Docs.FPtrOpenDocument(fdText));
    ASSERT_TRUE(Drv.Docs.FPtrSendText("line", false));
    Reg.Refuse["7"] = 100;
    // Unlike a sale, a text document may be ended in another way when the cancel is refused: the
    // driver sends "81" and reports success.
    EXPECT_TRUE(Exec(dcCancelDocument, nullptr, 0));
    EXPECT_EQ("81", Reg.Commands.back());
}

TEST_F(TDriverTest, ValuesTooLongForTheirFieldAreRefused) {
    OpenDriver();
    // The item amount has eight digits of hundredths, and 1000000.00 needs nine. The payment has
    // ten, and 10000000000000 ten-thousandths come to 100000000000 hundredths, which is twelve.
    // Setting CurrentDocType directly lets a payment be tried without first registering a line.
    struct TCase { const char* Name; std::function<bool()> Run; } cases[] = {
        {"line", [&] { return Line(MakeLine("Gold", R(1), R(1000000.00))); }},
        {"payment", [&] {
             Drv.Docs.CurrentDocType = fdSale;
             return Pay(MakePayment(pmCash, 100000000000LL * 100));
         }},
        {"negative payment", [&] {
             Drv.Docs.CurrentDocType = fdSale;
             return Pay(MakePayment(pmCash, -R(1.00)));
         }},
        {"cash in", [&] {
             TCashRecord c = MakeCash(100000000000LL * 100);
             return Exec(dcCashIn, &c, sizeof c);
         }},
    };
    for (auto& c : cases) {
        Forget();
        EXPECT_FALSE(c.Run()) << c.Name;
        // The value has to be refused before its frame is built. Only commands starting with "W  "
        // and the reset "e" may reach the registrar.
        for (auto& cmd : Reg.Commands) EXPECT_TRUE(cmd.rfind("W  ", 0) == 0 || cmd == "e") << c.Name << ": " << cmd;
        ASSERT_EQ(1u, Dialog.Shown.size()) << c.Name;
        EXPECT_EQ(feBadData, Dialog.Shown[0].Code);
        bool explained = false;
        for (auto& l : Dialog.Shown[0].Lines) explained |= l.Text.find("не помещается") != std::string::npos;
        EXPECT_TRUE(explained) << c.Name;
    }
}

TEST_F(TDriverTest, DiscountLinePerLineWithDetailedDiscount) {
    TFPtrSettings s = FPtrDefaultSettings();
    s.Options = foDetailedDiscount;
    OpenDriver(&s);
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(10.00), R(9.50))));
    TMoney d = R(0.50);
    // The discount of 0.50 on 10.00 went out right after its item as a "q" frame, 50 hundredths
    // and 5%. The receipt discount for the same amount succeeds but must send nothing, or the
    // customer would get it twice.
    ASSERT_TRUE(Exec(dcReceiptDiscount, &d, sizeof d));  // already sent per line
    EXPECT_EQ((std::vector<std::string>{ItemFrame(' ', "00001000", "Milk" + std::string(31, ' ')),
                                        "q-0000000050" + FPtrToDeviceText("(5%) ", 27)}),
              Reg.Plain());
}

TEST_F(TDriverTest, OldFirmwareRefusesDiscountLines) {
    // This has to come before opening, because the driver decides then which firmware it is
    // talking to.
    Reg.NewFirmware = false;
    OpenDriver();
    EXPECT_FALSE(Drv.Docs.NewFirmware);
    Drv.Docs.CurrentDocType = fdSale;
    EXPECT_FALSE(Drv.Docs.FPtrSendDiscount("", R(1.00)));
    EXPECT_EQ(feNotSupported, Drv.Link.Info.ErrorCode);
    // The discount is turned down inside the driver, so no command is sent that the old firmware
    // would not know.
    EXPECT_TRUE(Reg.Commands.empty());
}

// ---- set-up of the registrar -------------------------------------------------

TEST_F(TDriverTest, InitProgramsTheRegistrar) {
    TFPtrSettings s = FPtrDefaultSettings();
    SetShortString(s.Header[0].Text, sizeof s.Header[0].Text, "SHOP");
    s.Header[0].Bold = 1;
    SetShortString(s.Header[1].Text, sizeof s.Header[1].Text, "\xCC\xE0\xE3\xE0\xE7\xE8\xED");  // Магазин
    ASSERT_TRUE(Drv.Open(&s));
    std::vector<std::string> expect = {"PJ121A"};
    // Bold puts a 7F byte before each character, so the four letters take eight of the forty
    // places in the line.
    expect.push_back("PH1" + FPtrToDeviceText("\x7FS\x7FH\x7FO\x7FP", 40));
    expect.push_back("PH2" + FPtrToDeviceText("\xCC\xE0\xE3\xE0\xE7\xE8\xED", 40));
    // Empty header lines are sent too, as forty spaces, which overwrites any text the registrar
    // still holds there.
    for (int k = 3; k <= 8; ++k) expect.push_back("PH" + std::to_string(k) + std::string(40, ' '));
    for (const char* p : {"PJ0202", "PJ0301", "PJ0400", "PJ0580", "PJ06FF", "PJ0700", "PJ0800", "PJ09BF",
                          "PJ1000", "PJ11F0", "PN01", "PZ24"})
        expect.push_back(p);
    // With no cashier logged in, the name field is programmed with five asterisks, padded to
    // sixteen.
    expect.push_back("PC0190817" + FPtrToDeviceText("*****", 16));
    EXPECT_EQ(expect, Reg.Plain());
    EXPECT_TRUE(Drv.Docs.NewFirmware);
    EXPECT_TRUE(Dialog.Codes().empty());
}

TEST_F(TDriverTest, OpenShiftAndCashierRegistration) {
    OpenDriver(nullptr, false);
    auto user = MakeUser("\xC8\xE2\xE0\xED\xEE\xE2\xE0 \xCC\xE0\xF0\xE8\xFF \xCF\xE5\xF2\xF0\xEE\xE2\xED\xE0");
    ASSERT_TRUE(Exec(dcCashierLogin, user.data(), 128));
    EXPECT_EQ("\xC8\xE2\xE0\xED\xEE\xE2\xE0 \xCC\xE0\xF0\xE8\xFF \xCF\xE5\xF2\xF0\xEE\xE2\xED\xE0",
              Drv.Link.Info.CashierName);
    std::vector<std::uint8_t> shift(192, 0);
    ASSERT_TRUE(Exec(dcOpenShift, shift.data(), 192));
    auto plain = Reg.Plain();
    // The name has 22 characters and the registrar's field sixteen. The driver keeps the full name
    // in Link.Info and shortens it only for the device.
    const std::string name16 = FPtrToDeviceText(Drv.Link.Info.CashierName, 16);
    EXPECT_EQ("PC0190817" + name16, plain[0]);
    EXPECT_EQ("590817", plain[1]);
    EXPECT_EQ("PF", plain[2].substr(0, 2));
    // Only the prefix and the length are checked, since the six characters after "PF" are not
    // fixed by this test.
    EXPECT_EQ(8u, plain[2].size());
    // Counted from the end, because the number of commands in between is left open. The cashier's
    // name is programmed at login and once more after the shift has opened.
    EXPECT_EQ("o0190817", plain[plain.size() - 3]);
    EXPECT_EQ("PC0190817" + name16, plain[plain.size() - 2]);
    EXPECT_TRUE(Reg.ShiftOpen);
    ASSERT_TRUE(Exec(dcCashierLogout, user.data(), 128));
    // Logging out puts the asterisks back in place of the name: five of them and eleven spaces
    // fill the sixteen places.
    EXPECT_EQ("PC0190817*****" + std::string(11, ' '), Reg.Plain()[Reg.Plain().size() - 2]);
}

TEST_F(TDriverTest, CheckCancelsAnUnfinishedDocument) {
    OpenDriver();
    // The document is opened behind the driver's back, as if left over from before. Check learns
    // of it from the registrar, tells the operator and then cancels it with "7".
    Reg.DocKind = 1;
    EXPECT_TRUE(Drv.Check());
    EXPECT_EQ((std::vector<std::uint32_t>{feDocumentOpen}), Dialog.Codes());
    EXPECT_EQ("7", Reg.Commands.back());
    EXPECT_EQ(0, Reg.DocKind);
}

TEST_F(TDriverTest, NoPasswordInAnyDialogOrMessage) {
    OpenDriver();
    // Login is both needed and impossible here, so the item line fails with a command that carries
    // the password, the case in which an error text could repeat it.
    Reg.Refuse["5"] = 100;  // the cashier login never taken
    Reg.CashierRegistered = false;
    Dialog.SetDefault(drCancel);
    EXPECT_FALSE(Line(MakeLine("Milk", R(1), R(1.00))));
    for (auto& v : Dialog.Shown)
        for (auto& l : v.Lines) {
            // Searching for the bare digits also finds them inside a quoted command, where they
            // follow the command character directly.
            EXPECT_EQ(std::string::npos, l.Text.find("90817")) << l.Text;
            EXPECT_EQ(std::string::npos, l.Text.find("480736")) << l.Text;
        }
    EXPECT_EQ(std::string::npos, Drv.Link.Info.Message.find("90817"));
}
