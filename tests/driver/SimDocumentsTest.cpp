// The dispatcher and the registrar documents against the registrar simulator:
// the commands it carried out and what it printed, per document kind; the
// login frame; the re-print offer; the registrar status.
#include <algorithm>
#include <functional>

#include "SimFixture.h"

class DocumentKinds : public TSimDriverTest, public ::testing::WithParamInterface<int> {};

namespace {

const std::string kMilk = "Milk";
std::string Padded(const std::string& s) { return s + std::string(35 - s.size(), ' '); }
std::string WithSuffix(const std::string& name, const std::string& suffix) {
    return Padded(name).substr(0, 35 - suffix.size()) + suffix;
}

struct TDocCase {
    const char* Name;
    std::uint32_t Options;
    std::function<bool(TZeltaDriver&)> Run;
    std::vector<std::string> Frames;   // commands without the login frames
    std::vector<std::string> Printed;   // fragments of the journal, in order
};

}  // namespace


static bool Exec(TZeltaDriver& t, std::uint32_t code, const void* data, std::int32_t size) {
    return t.Execute(code, const_cast<void*>(data), size);
}

static const std::vector<TDocCase>& DocCases() {
    static const std::vector<TDocCase> cases = {
        {"SaleWithDiscountAndTwoPayments", 0,
         [](TZeltaDriver& t) {
             TSaleLine a = MakeLine("Milk", R(2), R(12.50), R(24.00));
             TSaleLine b = MakeLine("Tea", R(1), R(6.00), R(5.75));
             TMoney discount = R(1.25);
             TPaymentLine card = MakePayment(pmCard, R(10.00));
             TPaymentLine cash = MakePayment(pmCash, R(20.00));
             return Exec(t, dcSaleLine, &a, sizeof a) && Exec(t, dcSaleLine, &b, sizeof b) &&
                    Exec(t, dcReceiptDiscount, &discount, sizeof discount) &&
                    Exec(t, dcSalePayment, &card, sizeof card) && Exec(t, dcSalePayment, &cash, sizeof cash);
         },
         {ItemFrame(' ', "00002500", WithSuffix(kMilk, "2.000 * 12.50")),
          ItemFrame(' ', "00000600", Padded("Tea")),
          "q-0000000125", "210000001000", "280000002000"},
         {"ПРОДАЖА", "= 25.00", "= 6.00", "СКИДКА", "1.25", "ИТОГ 29.75", "10.00", "20.00", "СДАЧА 0.25", "ЧЕК №"}},
        {"SaleWithDiscountedSums", foPrintPrice,
         [](TZeltaDriver& t) {
             TSaleLine a = MakeLine("Milk", R(1), R(12.50), R(12.00));
             TMoney discount = R(0.50);
             TPaymentLine cash = MakePayment(pmCash, R(12.00));
             return Exec(t, dcSaleLine, &a, sizeof a) && Exec(t, dcReceiptDiscount, &discount, sizeof discount) &&
                    Exec(t, dcSalePayment, &cash, sizeof cash);
         },
         {ItemFrame(' ', "00001200", Padded(kMilk)), "280000001200"},
         {"ПРОДАЖА", "= 12.00", "ИТОГ 12.00", "ЧЕК №"}},
        {"SaleWithCompensatingLine", foPrintPrice,
         [](TZeltaDriver& t) {
             TSaleLine a = MakeLine("Milk", R(2), R(12.50));
             TSaleLine b = MakeLine("Milk", R(-1), R(12.50));
             TPaymentLine cash = MakePayment(pmCash, R(20.00));
             return Exec(t, dcSaleLine, &a, sizeof a) && Exec(t, dcSaleLine, &b, sizeof b) &&
                    Exec(t, dcSalePayment, &cash, sizeof cash);
         },
         {ItemFrame(' ', "00002500", WithSuffix(kMilk, "2.000 * 12.50")),
          ItemFrame('\xA0', "00001250", Padded(kMilk)), "280000002000"},
         {"ПРОДАЖА", "= 25.00", "СТОРНО", "12.50", "ИТОГ 12.50", "СДАЧА 7.50", "ЧЕК №"}},
        {"Return", foPrintPrice,
         [](TZeltaDriver& t) {
             TSaleLine a = MakeLine("Milk", R(1), R(12.50));
             TPaymentLine cash = MakePayment(pmCash, R(12.50));
             return Exec(t, dcReturnLine, &a, sizeof a) && Exec(t, dcReturnPayment, &cash, sizeof cash);
         },
         {"s80000001250"},
         {"ВОЗВРАТ", "НАЛИЧНЫЕ 12.50", "ВОЗВРАТ №"}},
        {"AnnulmentOfLines", foPrintPrice,
         [](TZeltaDriver& t) {
             TSaleLine a = MakeLine("Milk", R(2), R(12.50));
             TPaymentLine cash = MakePayment(pmCash, R(25.00));
             return Exec(t, dcAnnulLine, &a, sizeof a) && Exec(t, dcAnnulPayment, &cash, sizeof cash);
         },
         {ItemFrame('d', "00002500", WithSuffix(kMilk, "2.000 * 12.50")), "f80000002500"},
         {"АННУЛИРОВАНИЕ", "= 25.00", "ИТОГ АННУЛИРОВАНИЯ 25.00", "АННУЛИРОВАНИЕ №"}},
        {"AnnulmentOfReceipt", foPrintPrice,
         [](TZeltaDriver& t) {
             TSaleLine a = MakeLine("Milk", R(1), R(12.50));
             TSaleLine b = MakeLine("Tea", R(1), R(6.00));
             TSaleLine c = MakeLine("Tea", R(-1), R(6.00));
             TPaymentLine cash = MakePayment(pmCash, R(12.50));
             return Exec(t, dcAnnulLine, &a, sizeof a) && Exec(t, dcAnnulLine, &b, sizeof b) &&
                    Exec(t, dcAnnulLine, &c, sizeof c) && Exec(t, dcAnnulPayment, &cash, sizeof cash);
         },
         {ItemFrame('d', "00001250", Padded(kMilk)), ItemFrame('d', "00000600", Padded("Tea")),
          ItemFrame('\xE4', "00000600", Padded("Tea")), "f80000001250"},
         {"АННУЛИРОВАНИЕ", "= 12.50", "= 6.00", "СТОРНО", "ИТОГ АННУЛИРОВАНИЯ 12.50", "АННУЛИРОВАНИЕ №"}},
        {"CashIn", foPrintPrice,
         [](TZeltaDriver& t) {
             TCashRecord c = MakeCash(R(500.00));
             return Exec(t, dcCashIn, &c, sizeof c);
         },
         {"9180000050000", "t"},
         {"ВНЕСЕНИЕ", "ВНЕСЕНИЕ 500.00", "ДОКУМЕНТ №"}},
        {"CashOut", foPrintPrice,
         [](TZeltaDriver& t) {
             TCashRecord in = MakeCash(R(200.00)), out = MakeCash(R(120.30));
             return Exec(t, dcCashIn, &in, sizeof in) && Exec(t, dcCashOut, &out, sizeof out);
         },
         {"9180000020000", "t", "9080000012030", "t"},
         {"ВЫПЛАТА", "ВЫПЛАТА 120.30", "ДОКУМЕНТ №"}},
        {"TextDocument", foPrintPrice,
         [](TZeltaDriver& t) {
             const char* lines[] = {"Card receipt copy", nullptr, "Thank you"};
             return Exec(t, dcPrintText, lines, sizeof lines);
         },
         {"80" + FPtrToDeviceText("Card receipt copy", 41), "80" + std::string(41, ' '),
          "81" + FPtrToDeviceText("Thank you", 41)},
         {"Card receipt copy", "Thank you", "КОНЕЦ ТЕКСТА"}},
        {"XReport", foPrintPrice, [](TZeltaDriver& t) { return Exec(t, dcXReport, nullptr, 0); },
         {"I\xE0X"},
         {"X-ОТЧЕТ"}},
        {"ZReportOnShiftClose", foPrintPrice | foForcedZ,
         [](TZeltaDriver& t) { return Exec(t, dcCloseShift, nullptr, 0); },
         {"PC0190817" + FPtrToDeviceText("*****", 16), "590817", "I\xE0Z", "zz"},
         {"Z-ОТЧЕТ", "СМЕНА ЗАКРЫТА"}},
        {"ShiftCloseLeavesZToTheRegistrar", foPrintPrice,
         [](TZeltaDriver& t) { return Exec(t, dcCloseShift, nullptr, 0); },
         {"PC0190817" + FPtrToDeviceText("*****", 16), "590817", "zz"},
         {"СМЕНА ЗАКРЫТА"}},
    };
    return cases;
}

TEST_P(DocumentKinds, FramesAndJournal) {
    const TDocCase& c = DocCases()[static_cast<std::size_t>(GetParam())];
    TFPtrSettings s = FPtrDefaultSettings();
    s.Options = c.Options;
    OpenDriver(&s);
    EXPECT_TRUE(c.Run(Drv));
    EXPECT_EQ(c.Frames, Commands());
    ExpectPrinted(c.Printed);
    EXPECT_TRUE(Dialog.Codes().empty());
}

INSTANTIATE_TEST_SUITE_P(Driver, DocumentKinds, ::testing::Range(0, 12),
                         [](const auto& info) { return std::string(DocCases()[info.param].Name); });


TEST_F(TSimDriverTest, LoginFrameOnlyOnTheFirstItemAndAfterARejection) {
    OpenDriver();
    TSaleLine a = MakeLine("Milk", R(1), R(1.00));
    ASSERT_TRUE(Line(a));
    ASSERT_TRUE(Line(a));
    Sim.AddFault({rfNak, " ", 0, 4});  // the first send and all three resends
    EXPECT_FALSE(Line(a));
    ASSERT_TRUE(Line(a));
    ASSERT_TRUE(Line(a));
    std::vector<bool> loginBefore;
    std::vector<std::string> r = Received();
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i][0] == ' ') loginBefore.push_back(i > 0 && r[i - 1].rfind("W  ", 0) == 0);
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false, false, true, false}), loginBefore);
    EXPECT_EQ(4, Sim.State().DocLines);
}

TEST_F(TSimDriverTest, ReprintOfferedAfterAnErrorDialogDuringASale) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({rfPaperOut, " ", 0, 1, 1});
    Dialog.Answer(drCancel);  // "Ok" on the paper end
    Dialog.Answer(drYes);     // re-print
    ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50))));
    const std::int64_t before = Sim.State().GrandTotal;
    Mark();
    Dialog.Answer(drYes);
    EXPECT_TRUE(Pay(MakePayment(pmCash, R(20.00))));
    EXPECT_EQ((std::vector<std::uint32_t>{feReprintOffer}), Dialog.Codes());
    const std::string bread = FPtrToDeviceText("Bread" + std::string(30, ' '), 40);
    const std::string salt = FPtrToDeviceText("Salt" + std::string(31, ' '), 40);
    EXPECT_EQ((std::vector<std::string>{"280000002000",
                                        "d0000090000001000" "01" + bread, "d0000045000001000" "01" + salt,
                                        "f80000001350",
                                        " 0000090000001000" "01" + bread, " 0000045000001000" "01" + salt,
                                        "280000002000"}),
              Commands());
    ExpectPrinted({"ИТОГ 13.50", "СДАЧА 6.50", "ЧЕК №", "АННУЛИРОВАНИЕ", "ИТОГ АННУЛИРОВАНИЯ 13.50",
                   "ПРОДАЖА", "ИТОГ 13.50", "ЧЕК №"});
    EXPECT_EQ(before + 2 * 1350, Sim.State().GrandTotal);

    // The next status fill: the receipt counted twice is what the re-print
    // explains, so no sales-total or fiscal-number difference.
    TRegistrarStatus st{};
    st.SalesTotal = (before + 1350) * 100;
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(0u, st.DiffMask & (rsDiffSalesTotal | rsDiffLastFiscal));
    EXPECT_EQ((before + 2 * 1350) * 100, st.SalesTotal);
}

TEST_F(TSimDriverTest, NoReprintOfferWhenTheReceiptWentThroughCleanly) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    ASSERT_TRUE(Pay(MakePayment(pmCard, R(5.00))));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(4.00))));
    EXPECT_TRUE(Dialog.Codes().empty());
    EXPECT_TRUE(Drv.StatusFresh);
}

TEST_F(TSimDriverTest, StatusFillAndItsDifferenceBits) {
    OpenDriver();
    Sim.Modify([](TRegSimState& s) {
        s.GrandTotal = 123456;
        s.ZCounter = 12;
        s.LastFiscalNumber = 345;
        s.DocCounter = 77;
        s.AuxNumberText = "00AB00001234";
    });
    TRegistrarStatus st{};
    st.Reserved2 = 0x5A5A5A5A;
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    TRegistrarStatus filled = st;
    EXPECT_STREQ("ZT240MK0000001", filled.RegistrarSerial);
    EXPECT_STREQ("ZELTA-240MK   ", filled.AuxText);
    EXPECT_EQ(1234, filled.AuxNumber);
    EXPECT_EQ(12u, filled.ZCounter);
    EXPECT_EQ(R(1234.56), filled.SalesTotal);
    EXPECT_EQ(345u, filled.LastFiscalNumber);
    EXPECT_EQ(77u, filled.DocCounter);
    EXPECT_EQ(0x5A5A5A5Au, filled.Reserved2);
    EXPECT_EQ(rsDiffSerial | rsDiffAuxText | rsDiffAuxNumber | rsDiffZCounter | rsDiffSalesTotal |
                  rsDiffLastFiscal | rsDiffClock,
              filled.DiffMask);

    // The same values again: no bit.
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(0u, st.DiffMask);

    // A sale of 2.00 the workstation did not count shows as a sales-total
    // and fiscal-number difference.
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(2.00))));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(2.00))));
    TRegistrarStatus next = filled;
    ASSERT_TRUE(Exec(dcGetStatus, &next, sizeof next));
    EXPECT_EQ(static_cast<std::uint32_t>(rsDiffSalesTotal | rsDiffLastFiscal), next.DiffMask);
    EXPECT_EQ(R(1236.56), next.SalesTotal);
}

TEST_F(TSimDriverTest, DispatcherRefusalsAndInfoBlock) {
    OpenDriver();
    std::uint8_t buf[256] = {};
    for (std::uint32_t code : {0u, 5u, 12u, 23u, 31u, 40u, 255u})
        EXPECT_FALSE(Exec(code, buf, 8)) << code;
    EXPECT_FALSE(Exec(dcSaleLine, buf, 111));
    EXPECT_FALSE(Exec(dcPrintText, buf, static_cast<std::int32_t>(sizeof(void*)) + 2));
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(Dialog.Codes().empty());
    std::uint8_t info[80];
    EXPECT_EQ(0, Drv.GetInfo(info, 79));
    EXPECT_EQ(80, Drv.GetInfo(info, 80));
    std::uint8_t block[324];
    EXPECT_FALSE(Drv.GetDefaults(block, 323));
    EXPECT_TRUE(Drv.GetDefaults(block, 324));
}

TEST_F(TSimDriverTest, CharacterTableReachesThePrinter) {
    OpenDriver();
    // "Ёлка Я я" with a control byte in the name: Ё and the control byte go as blanks.
    TSaleLine l = MakeLine("\xA8\xEB\xEA\xE0\x03\xDF \xFF", R(1), R(1.00));
    ASSERT_TRUE(Line(l));
    std::string sent = Commands().back();
    EXPECT_EQ(std::string(" \xBC\xBB\xB0 \xA0 \xD0", 8), sent.substr(19, 8));
    EXPECT_EQ(59u, sent.size());
}

// The payment that covers a receipt is carried out (the registrar closes the
// receipt) but its answer fails. The registrar's status and sales total show
// the receipt registered: the payment counts as taken, once.
class TakenCoveringPayment : public TSimDriverTest, public ::testing::WithParamInterface<TRegSimFaultKind> {};

TEST_P(TakenCoveringPayment, CountsAsTakenWhenTheRegistrarClosedTheReceipt) {
    OpenDriver();
    const std::int64_t before = Sim.State().GrandTotal;
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({GetParam(), "2", 0, 1});
    EXPECT_TRUE(Pay(MakePayment(pmCash, R(10.00))));
    EXPECT_EQ(before + 900, Sim.State().GrandTotal);
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);
    EXPECT_TRUE(Drv.StatusFresh);

    Mark();
    ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50))));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(5.00))));
    EXPECT_TRUE(Dialog.Codes().empty()) << ::testing::PrintToString(Dialog.Codes());
    EXPECT_EQ(before + 900 + 450, Sim.State().GrandTotal);
}

INSTANTIATE_TEST_SUITE_P(Driver, TakenCoveringPayment, ::testing::Values(rfExecutedNak, rfLostAck, rfGarbage, rfExtraBytes));

// A covering payment the registrar refused stays a failure: the registrar
// still holds the receipt open.
TEST_F(TSimDriverTest, RefusedCoveringPaymentStaysAFailure) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({rfNak, "2", 0, 4});
    EXPECT_FALSE(Pay(MakePayment(pmCash, R(10.00))));
    EXPECT_EQ(rdSale, Sim.State().Doc.Kind);
    EXPECT_EQ(0, Sim.State().DocPayments);
}

// A line or a payment in the middle of a receipt carried out with its answer
// lost: the registrar holds the receipt open with exactly one more, so it
// counts as taken, is not sent again, and the receipt goes on and is verified.
class TakenInTheMiddle : public TSimDriverTest, public ::testing::WithParamInterface<TRegSimFaultKind> {};

TEST_P(TakenInTheMiddle, LineAndPaymentCountOnce) {
    OpenDriver();
    const std::int64_t before = Sim.State().GrandTotal;
    Sim.AddFault({GetParam(), " ", 0, 1});
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({GetParam(), " ", 0, 1});
    ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50))));
    EXPECT_EQ(2, Sim.State().DocLines);
    Sim.AddFault({GetParam(), "2", 0, 1});
    ASSERT_TRUE(Pay(MakePayment(pmCard, R(5.00))));
    EXPECT_EQ(1, Sim.State().DocPayments);
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(10.00))));
    EXPECT_EQ(before + 1350, Sim.State().GrandTotal);
    EXPECT_EQ(rdNone, Sim.State().Doc.Kind);
}

INSTANTIATE_TEST_SUITE_P(Driver, TakenInTheMiddle, ::testing::Values(rfExecutedNak, rfLostAck, rfGarbage, rfExtraBytes));

// The covering payment is carried out but its answer fails, and so does the
// registrar's status read after it: the payment is reported failed. The
// registrar's status, read later by the workstation's device check or by a
// status fill, ends the receipt in the driver too: the next receipt begins a
// document of its own, a single NAK on its line is sent again and it is
// verified like any other.
struct TLostPaymentCase {
    const char* Name;
    TRegSimFaultKind Fault;
    bool ByCheck;  // the device check; else a status fill
};
void PrintTo(const TLostPaymentCase& c, std::ostream* os) { *os << c.Name; }

class LostLastPayment : public TSimDriverTest, public ::testing::WithParamInterface<TLostPaymentCase> {};

TEST_P(LostLastPayment, TheNextReceiptFollowsTheRegistrar) {
    const TLostPaymentCase& c = GetParam();
    OpenDriver();
    const std::int64_t before = Sim.State().GrandTotal;
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({c.Fault, "2", 0, 1});
    Sim.AddFault({rfNoAnswer, "S1", 0, 1});
    EXPECT_FALSE(Pay(MakePayment(pmCash, R(10.00))));
    EXPECT_EQ(rdNone, Sim.State().Doc.Kind);
    EXPECT_EQ(before + 900, Sim.State().GrandTotal);

    if (c.ByCheck) {
        EXPECT_TRUE(Drv.Check());
    } else {
        TRegistrarStatus st{};
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
        EXPECT_EQ((before + 900) * 100, st.SalesTotal);
    }
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);

    Mark();
    Sim.AddFault({rfNak, " ", 0, 1});
    ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50))));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(5.00))));
    EXPECT_TRUE(Dialog.Codes().empty()) << ::testing::PrintToString(Dialog.Codes());
    EXPECT_TRUE(Drv.StatusFresh);
    EXPECT_EQ(before + 900 + 450, Sim.State().GrandTotal);
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);
}

INSTANTIATE_TEST_SUITE_P(Driver, LostLastPayment,
                         ::testing::Values(TLostPaymentCase{"ExecutedThenNakByCheck", rfExecutedNak, true},
                                           TLostPaymentCase{"ExecutedThenNakByStatus", rfExecutedNak, false},
                                           TLostPaymentCase{"LostAckByCheck", rfLostAck, true},
                                           TLostPaymentCase{"LostAckByStatus", rfLostAck, false},
                                           TLostPaymentCase{"GarbledAckByCheck", rfGarbage, true},
                                           TLostPaymentCase{"GarbledAckByStatus", rfGarbage, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A return begun on the driver (its line sent) keeps its document through a
// status fill: the registrar only begins it with the refund.
TEST_F(TSimDriverTest, StatusFillKeepsAReturnBeforeItsRefund) {
    OpenDriver();
    TSaleLine a = MakeLine("Milk", R(1), R(12.50));
    ASSERT_TRUE(Exec(dcReturnLine, &a, sizeof a));
    TRegistrarStatus st{};
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(fdReturn, Drv.Docs.CurrentDocType);
    EXPECT_TRUE(Pay(MakePayment(pmCash, R(12.50)), dcReturnPayment));
}

// The refresh after the covering payment fails and the operator takes the
// default answers: the receipt is reported registered, but the status is not
// fresh, so the next status fill asks the registrar instead of handing out
// the cleared record.
TEST_F(TSimDriverTest, FailedRefreshAfterTheLastPaymentLeavesTheStatusStale) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({rfNoAnswer, "S1", 0, 1});
    EXPECT_TRUE(Pay(MakePayment(pmCash, R(10.00))));
    EXPECT_EQ(feReprintOffer, Dialog.Codes().back());
    EXPECT_FALSE(Drv.StatusFresh);

    const std::size_t asked = Sim.Received().size();
    TRegistrarStatus st{};
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    const TRegSimState s = Sim.State();
    EXPECT_EQ(s.GrandTotal * 100, st.SalesTotal);
    EXPECT_EQ(static_cast<std::uint32_t>(s.LastFiscalNumber), st.LastFiscalNumber);
    EXPECT_STREQ("ZT240MK0000001", st.RegistrarSerial);
    const std::vector<std::string> all = Sim.Received();
    EXPECT_NE(all.end(), std::find(all.begin() + static_cast<long>(asked), all.end(), std::string("S1")));
}

// An annulment gives its cash back out of the drawer, as the workstation
// counts it: the drawer on the registrar's X report is the workstation's.
TEST_F(TSimDriverTest, AnnulmentRefundLeavesTheDrawer) {
    OpenDriver();
    TCashRecord in = MakeCash(R(500.00));
    ASSERT_TRUE(Exec(dcCashIn, &in, sizeof in));
    TSaleLine bread = MakeLine("Bread", R(1), R(55.00));
    ASSERT_TRUE(Line(bread));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(60.00))));
    EXPECT_EQ(55500, Sim.State().CashInDrawer);

    ASSERT_TRUE(Exec(dcAnnulLine, &bread, sizeof bread));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(55.00)), dcAnnulPayment));
    ASSERT_TRUE(Exec(dcAnnulLine, &bread, sizeof bread));
    ASSERT_TRUE(Pay(MakePayment(pmCard, R(55.00)), dcAnnulPayment));
    EXPECT_EQ(50000, Sim.State().CashInDrawer);
    Mark();
    ASSERT_TRUE(Exec(dcXReport, nullptr, 0));
    ExpectPrinted({"X-ОТЧЕТ", "В КАССЕ  500.00"});
}

// The first line of a receipt is carried out but its answer fails and the
// registrar's counts do not show it: the workstation holds no receipt open, so the one the registrar began is
// cancelled, and the next receipt's lines never join it.
TEST_F(TSimDriverTest, FailedFirstLineLeavesNoDocumentOnTheRegistrar) {
    OpenDriver();
    const std::int64_t before = Sim.State().GrandTotal;
    // Carried out, and the registrar's counts cannot be read to show it.
    Sim.AddFault({rfExecutedNak, " ", 0, 1});
    Sim.AddFault({rfNoAnswer, "S2", 0, 2});
    EXPECT_FALSE(Line(MakeLine("Bread", R(1), R(9.00))));
    EXPECT_EQ(rdNone, Sim.State().Doc.Kind);
    EXPECT_EQ(feExchangeError, Dialog.Codes().back());

    ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50))));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(5.00))));
    EXPECT_EQ(before + 450, Sim.State().GrandTotal);
    EXPECT_TRUE(Drv.StatusFresh);
}

// The closing line of a text document is taken but its answer fails: the
// registrar no longer holds the text open, so the document counts as printed
// and the line is not sent again (which would print a second document).
TEST_F(TSimDriverTest, TextClosedAlthoughItsLastAnswerFailed) {
    OpenDriver();
    const char* lines[] = {"Card receipt copy", "Thank you"};
    for (TRegSimFaultKind fault : {rfGarbage, rfExtraBytes, rfLostAck}) {
        const int docs = Sim.State().DocCounter;
        Sim.AddFault({fault, "81", 0, 1});
        EXPECT_TRUE(Exec(dcPrintText, lines, sizeof lines)) << fault;
        EXPECT_EQ(docs + 1, Sim.State().DocCounter) << fault;
        EXPECT_EQ(rdNone, Sim.State().Doc.Kind) << fault;
    }
    // A closing line the registrar refused leaves the text open: a failure.
    Sim.AddFault({rfNak, "81", 0, 4});
    EXPECT_FALSE(Exec(dcPrintText, lines, sizeof lines));
    EXPECT_EQ(rdText, Sim.State().Doc.Kind);
}

// A receipt the registrar ended behind the driver's back (here it simply
// drops it): the device check and a status fill each end it in the driver.
TEST_F(TSimDriverTest, DeviceCheckAndStatusFillFollowTheRegistrarsOpenDocument) {
    OpenDriver();
    for (bool byCheck : {true, false}) {
        ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
        Sim.Modify([](TRegSimState& st) {
            st.Doc = TRegSimDocument{};
            st.DocLines = st.DocPayments = 0;
        });
        if (byCheck) {
            EXPECT_TRUE(Drv.Check());
        } else {
            TRegistrarStatus st{};
            ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
        }
        EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType) << byCheck;
        EXPECT_EQ(0u, Drv.Link.LinesSent) << byCheck;
        Sim.AddFault({rfNak, " ", 0, 1});
        ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50)))) << byCheck;
        EXPECT_EQ(1, Sim.State().DocLines) << byCheck;
        ASSERT_TRUE(Pay(MakePayment(pmCash, R(5.00)))) << byCheck;
        EXPECT_TRUE(Drv.StatusFresh) << byCheck;
    }
}

// The device check cancels the receipt the registrar still holds open; the
// next receipt is then one of its own and adds only its own sum.
void ExpectTheCheckClearsTheWayForANewReceipt(TSimDriverTest& t) {
    EXPECT_TRUE(t.Drv.Check());
    EXPECT_EQ(rdNone, t.Sim.State().Doc.Kind);
    const std::int64_t before = t.Sim.State().GrandTotal;
    ASSERT_TRUE(t.Line(MakeLine("Salt", R(1), R(4.50))));
    ASSERT_TRUE(t.Pay(MakePayment(pmCash, R(5.00))));
    EXPECT_EQ(before + 450, t.Sim.State().GrandTotal);
}

// A payment is refused, the registrar still holding the receipt open; the
// next goods line (of the workstation's next receipt part) must not join that
// receipt: it is refused as a new document over an unfinished one, and the
// device check then cancels that.
TEST_F(TSimDriverTest, LineAfterAFailedPaymentNeverJoinsTheOpenReceipt) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({rfNak, "2", 0, 4});
    EXPECT_FALSE(Pay(MakePayment(pmCard, R(4.00))));
    EXPECT_EQ(rdSale, Sim.State().Doc.Kind);
    EXPECT_FALSE(Line(MakeLine("Salt", R(1), R(4.50))));
    EXPECT_EQ(feDocumentCreate, Dialog.Codes().back());
    EXPECT_EQ(1u, Sim.State().Doc.Lines.size());

    Dialog.Shown.clear();
    ExpectTheCheckClearsTheWayForANewReceipt(*this);
}

// A line refused because the registrar still holds the previous receipt
// open (its payment failed) leaves that receipt the one under way: every
// further line is refused the same way, also after a status fill, and none
// joins the open receipt until the device check has cancelled it.
TEST_F(TSimDriverTest, EveryLineAfterAFailedPaymentIsRefusedWhileTheReceiptStaysOpen) {
    OpenDriver();
    ASSERT_TRUE(Line(MakeLine("Bread", R(1), R(9.00))));
    Sim.AddFault({rfNak, "2", 0, 4});
    EXPECT_FALSE(Pay(MakePayment(pmCash, R(10.00))));
    Sim.ClearFaults();
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(Line(MakeLine("Salt", R(1), R(4.50)))) << attempt;
        EXPECT_EQ(feDocumentCreate, Dialog.Codes().back()) << attempt;
        TRegistrarStatus st{};
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    }
    EXPECT_EQ(1u, Sim.State().Doc.Lines.size()) << "no line joined the open receipt";
    ExpectTheCheckClearsTheWayForANewReceipt(*this);
}

// The first line of a receipt is refused (its login frame answered badly, or
// the line NAK'd): nothing of it is on the registrar, and the driver's
// receipt ends with it. The next receipt is one of its own: its copy holds
// only its own lines, so that its covering payment, carried out with the
// answer lost, is recognised as taken and checked against its own total.
TEST_F(TSimDriverTest, RefusedFirstLineLeavesNothingForTheNextReceipt) {
    OpenDriver();
    for (const TRegSimFault& fault : {TRegSimFault{rfGarbage, "W", 0, 4}, TRegSimFault{rfNak, " ", 0, 4}}) {
        const std::int64_t before = Sim.State().GrandTotal;
        Sim.AddFault(fault);
        EXPECT_FALSE(Line(MakeLine("Bread", R(1), R(9.00)))) << fault.Kind;
        Sim.ClearFaults();
        EXPECT_EQ(rdNone, Sim.State().Doc.Kind) << fault.Kind;
        ASSERT_TRUE(Line(MakeLine("Salt", R(1), R(4.50)))) << fault.Kind;
        Sim.AddFault({rfLostAck, "2", 0, 1});
        EXPECT_TRUE(Pay(MakePayment(pmCash, R(5.00)))) << fault.Kind;
        Sim.ClearFaults();
        EXPECT_EQ(before + 450, Sim.State().GrandTotal) << fault.Kind;
        EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType) << fault.Kind;
    }
}

// An X report prints once whatever happens to its answer: one whose answer
// failed was printed when the registrar's document counter moved, and is sent
// again only while the counter shows it was not.
TEST_F(TSimDriverTest, XReportPrintsOnceWhateverHappensToItsAnswer) {
    OpenDriver();
    struct TCase {
        TRegSimFaultKind Fault;
        int Times;
        bool Printed;
    };
    const TCase cases[] = {{rfLostAck, 1, true}, {rfGarbage, 1, true}, {rfExecutedNak, 1, true},
                           {rfExtraBytes, 1, true}, {rfNak, 1, true}, {rfNoAnswer, 2, true}, {rfNak, 8, false}};
    for (const TCase& c : cases) {
        Sim.ClearFaults();
        Sim.AddFault({c.Fault, std::string("I\xE0X"), 0, c.Times});
        const int docs = Sim.State().DocCounter;
        Mark();
        EXPECT_EQ(c.Printed, Exec(dcXReport, nullptr, 0)) << c.Fault << " x" << c.Times;
        int printed = 0;
        for (const std::string& l : Printed()) printed += l.find("X-ОТЧЕТ") != std::string::npos;
        EXPECT_EQ(c.Printed ? 1 : 0, printed) << c.Fault << " x" << c.Times;
        EXPECT_EQ(docs + printed, Sim.State().DocCounter) << c.Fault;
    }
}

// The amount of a cash document is carried out but its answer fails: the
// registrar holds the document open with the amount in it, so it is closed
// and counts as registered; an amount it refused leaves nothing open.
TEST_F(TSimDriverTest, CashDocumentIsNeverLeftOpen) {
    OpenDriver();
    for (const char* target : {"918", "t"})
    for (TRegSimFaultKind fault : {rfExecutedNak, rfLostAck, rfGarbage, rfExtraBytes}) {
        const std::int64_t drawer = Sim.State().CashInDrawer;
        Sim.AddFault({fault, target, 0, 1});
        TCashRecord in = MakeCash(R(100.00));
        EXPECT_TRUE(Exec(dcCashIn, &in, sizeof in)) << target << " " << fault;
        EXPECT_EQ(rdNone, Sim.State().Doc.Kind) << target << " " << fault;
        EXPECT_EQ(drawer + 10000, Sim.State().CashInDrawer) << target << " " << fault;
    }
    for (const char* target : {"918", "t"}) {
        const std::int64_t drawer = Sim.State().CashInDrawer;
        Sim.AddFault({rfNak, target, 0, 4});
        TCashRecord in = MakeCash(R(100.00));
        EXPECT_FALSE(Exec(dcCashIn, &in, sizeof in)) << target;
        EXPECT_EQ(rdNone, Sim.State().Doc.Kind) << target;
        EXPECT_EQ(drawer, Sim.State().CashInDrawer) << target;
    }
}

// The command that ends a return's refund or an annulment (its refund "s8",
// the payment that covers the annulment) is carried out, but its answer
// fails. Each refund and each annulment is a document of the registrar's own:
// its document counter moved by one, so the command counts as taken, once,
// also when refunds came just before (their counts run on in the registrar's
// "S2"). One the registrar refused stays a failure and registers nothing.
struct TEndingCase {
    const char* Name;
    bool Annulment;
    TRegSimFaultKind Fault;
    int Times;
    bool Taken;
};
void PrintTo(const TEndingCase& c, std::ostream* os) { *os << c.Name; }

class RegisteredReturnEnd : public TSimDriverTest, public ::testing::WithParamInterface<TEndingCase> {};

TEST_P(RegisteredReturnEnd, CountsOnceWhenTheRegistrarCarriedItOut) {
    const TEndingCase& c = GetParam();
    OpenDriver();
    TSaleLine milk = MakeLine("Milk", R(1), R(12.50));
    // A clean return first, so that the registrar's refund counts run on.
    ASSERT_TRUE(Exec(dcReturnLine, &milk, sizeof milk));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(12.50)), dcReturnPayment));
    TRegistrarStatus st{};
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    Mark();
    const TRegSimState before = Sim.State();
    const char* target = c.Annulment ? "f" : "s8";
    const char* ended = c.Annulment ? "---- АННУЛИРОВАНИЕ №" : "---- ВОЗВРАТ №";

    bool ok;
    if (c.Annulment) {
        TSaleLine tea = MakeLine("Tea", R(1), R(6.00));
        ASSERT_TRUE(Exec(dcAnnulLine, &milk, sizeof milk));
        ASSERT_TRUE(Exec(dcAnnulLine, &tea, sizeof tea));
        ASSERT_TRUE(Pay(MakePayment(pmCard, R(8.50)), dcAnnulPayment));
        Sim.AddFault({c.Fault, target, 0, c.Times});
        ok = Pay(MakePayment(pmCash, R(10.00)), dcAnnulPayment);
    } else {
        ASSERT_TRUE(Exec(dcReturnLine, &milk, sizeof milk));
        ASSERT_TRUE(Pay(MakePayment(pmCash, R(5.00)), dcReturnPayment));
        Sim.AddFault({c.Fault, target, 0, c.Times});
        ok = Pay(MakePayment(pmCash, R(7.50)), dcReturnPayment);
    }
    EXPECT_EQ(c.Taken, ok) << ::testing::PrintToString(Dialog.Codes());
    Sim.ClearFaults();

    const TRegSimState after = Sim.State();
    int printed = 0, executed = 0;
    for (const std::string& l : Printed()) printed += l.rfind(ended, 0) == 0;
    for (const std::string& e : Commands()) executed += e.rfind(target, 0) == 0;
    if (c.Annulment) {
        EXPECT_EQ(c.Taken ? 1 : 0, printed);
        EXPECT_EQ(before.ShiftAnnuls + (c.Taken ? 1850 : 0), after.ShiftAnnuls);
        EXPECT_EQ(before.CashInDrawer - (c.Taken ? 1000 : 0), after.CashInDrawer);
        EXPECT_EQ(c.Taken ? 2 : 1, executed) << "the covering payment went once";
    } else {
        EXPECT_EQ(c.Taken ? 2 : 1, printed);
        EXPECT_EQ(before.ShiftReturns + (c.Taken ? 1250 : 500), after.ShiftReturns);
        EXPECT_EQ(before.CashInDrawer - (c.Taken ? 1250 : 500), after.CashInDrawer);
        EXPECT_EQ(c.Taken ? 2 : 1, executed) << "the refund went once";
    }
    EXPECT_EQ(before.GrandTotal, after.GrandTotal);

    // The workstation's device check and status fill follow, then the next
    // annulment goes through cleanly.
    if (!c.Taken) {
        EXPECT_TRUE(Drv.Check());
    }
    ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);
    EXPECT_EQ(rdNone, Sim.State().Doc.Kind);
    Mark();
    ASSERT_TRUE(Exec(dcAnnulLine, &milk, sizeof milk));
    ASSERT_TRUE(Pay(MakePayment(pmCash, R(12.50)), dcAnnulPayment));
    EXPECT_TRUE(Dialog.Codes().empty()) << ::testing::PrintToString(Dialog.Codes());
}

INSTANTIATE_TEST_SUITE_P(
    Driver, RegisteredReturnEnd,
    ::testing::Values(TEndingCase{"RefundAnswerLost", false, rfLostAck, 1, true},
                      TEndingCase{"RefundAnswerGarbled", false, rfGarbage, 1, true},
                      TEndingCase{"RefundAnswerBehindNoise", false, rfExtraBytes, 1, true},
                      TEndingCase{"RefundExecutedThenNak", false, rfExecutedNak, 1, true},
                      TEndingCase{"RefundRefused", false, rfNak, 4, false},
                      TEndingCase{"AnnulmentAnswerLost", true, rfLostAck, 1, true},
                      TEndingCase{"AnnulmentAnswerGarbled", true, rfGarbage, 1, true},
                      TEndingCase{"AnnulmentAnswerBehindNoise", true, rfExtraBytes, 1, true},
                      TEndingCase{"AnnulmentExecutedThenNak", true, rfExecutedNak, 1, true},
                      TEndingCase{"AnnulmentPaymentRefused", true, rfNak, 4, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The refund's answer fails and the registrar's counter cannot be read after
// it: the driver cannot tell whether the refund was registered. The refund
// is reported failed, and the return cannot then be cancelled as if nothing
// had been registered, unless the counter, read at the cancel, shows that.
TEST_F(TSimDriverTest, UndecidedRefundIsNeverCancelledAsUnregistered) {
    OpenDriver();
    TSaleLine milk = MakeLine("Milk", R(1), R(12.50));
    for (const bool executed : {true, false}) {
        Mark();
        const std::int64_t returns = Sim.State().ShiftReturns;
        ASSERT_TRUE(Exec(dcReturnLine, &milk, sizeof milk));
        Sim.AddFault({executed ? rfLostAck : rfNak, "s8", 0, executed ? 1 : 4});
        Sim.AddFault({rfNoAnswer, "S1", 1, 8});
        EXPECT_FALSE(Pay(MakePayment(pmCash, R(12.50)), dcReturnPayment)) << executed;
        Sim.ClearFaults();
        EXPECT_EQ(returns + (executed ? 1250 : 0), Sim.State().ShiftReturns) << executed;
        // The cancel reads the counter: a registered refund cannot be cancelled.
        EXPECT_EQ(!executed, Exec(dcCancelDocument, nullptr, 0)) << executed;
        TRegistrarStatus st{};
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    }
}

// A return's second refund is refused (NAK'd, or with a registrar error of
// its own) after its first went through: the registrar holds that refund, a
// document of its own that no cancel undoes, so the return cannot be
// cancelled as if nothing had been registered.
TEST_F(TSimDriverTest, ReturnWithARegisteredRefundIsNeverCancelledAsUnregistered) {
    OpenDriver();
    TSaleLine milk = MakeLine("Milk", R(1), R(12.50));
    for (const TRegSimFault& fault : {TRegSimFault{rfNak, "s8", 0, 4}, TRegSimFault{rfError, "s8", 0, 1, 8}}) {
        const std::int64_t returns = Sim.State().ShiftReturns;
        ASSERT_TRUE(Exec(dcReturnLine, &milk, sizeof milk));
        ASSERT_TRUE(Pay(MakePayment(pmCard, R(5.00)), dcReturnPayment));
        Sim.AddFault(fault);
        EXPECT_FALSE(Pay(MakePayment(pmCash, R(7.50)), dcReturnPayment)) << fault.Kind;
        Sim.ClearFaults();
        EXPECT_EQ(returns + 500, Sim.State().ShiftReturns) << fault.Kind;
        EXPECT_FALSE(Exec(dcCancelDocument, nullptr, 0)) << fault.Kind;
        // Told once: the device check and the next return go on as usual.
        EXPECT_TRUE(Drv.Check()) << fault.Kind;
        TRegistrarStatus st{};
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
        ASSERT_TRUE(Exec(dcReturnLine, &milk, sizeof milk));
        EXPECT_TRUE(Pay(MakePayment(pmCash, R(12.50)), dcReturnPayment)) << fault.Kind;
        EXPECT_EQ(returns + 1750, Sim.State().ShiftReturns) << fault.Kind;
        ASSERT_TRUE(Exec(dcGetStatus, &st, sizeof st));
    }
}
