// The current line and payment, the input checks, the display helpers, the
// text line and the reconciliation with the registrar.
#include "RussianNumbers.h"
#include "SaleFixture.h"

using namespace saletest;

namespace {

// ---- input checks -------------------------------------------------------------------------

struct TCheckCase {
    // Names the test through the generator passed to INSTANTIATE_TEST_SUITE_P, so it may hold only
    // characters googletest accepts in a test name and must differ from the other rows' names.
    const char* Name;
    // A plain function pointer, so the price, sum, payment and quantity checks share one test
    // body; quantities travel as TMoney too.
    bool (*Check)(TMoney);
    // Bare numbers such as 50 or 99 are in the smallest units of TMoney, not rubles; they lie
    // above zero but below the minimum.
    TMoney Value;
    // Matters to the quantity rows: 1.5 is refused when this is false and accepted when it is
    // true.
    bool Fractional;
    bool Expected;
    const char* Note;  // nullptr: no note
};

// Zero is a case of its own: a zero price or item sum passes, though 50 and 99 units are too
// small, while a zero quantity is refused as too small. A negative value gets the general error
// note and not the "too small" one, so the sign has to be tested before the minimum. The upper
// limits are probed from both sides where it matters: a price of 99999.99 passes and 100000 does
// not.
const TCheckCase kCheckCases[] = {
    {"PriceZero", CheckPrice, 0, false, true, nullptr},
    {"PriceWithinLimits", CheckPrice, Rub(12.34), false, true, nullptr},
    {"PriceThreeDecimals", CheckPrice, Rub(12.345), false, false,
     "В цене слишком много знаков после запятой - ввод игнорируется!"},
    {"PriceNegative", CheckPrice, -Rub(1), false, false, "Ошибка цены - ввод игнорируется!"},
    {"PriceTooLarge", CheckPrice, Rub(100000), false, false, "Цена слишком велика - ввод игнорируется!"},
    {"PriceTooSmall", CheckPrice, 50, false, false, "Цена слишком мала - ввод игнорируется!"},
    {"PriceAtMaximum", CheckPrice, Rub(99999.99), false, true, nullptr},
    {"ItemSumZero", CheckItemSum, 0, false, true, nullptr},
    {"ItemSumNegative", CheckItemSum, -100, false, false, "Ошибка суммы покупки - ввод игнорируется!"},
    {"ItemSumTooLarge", CheckItemSum, Rub(100000000), false, false,
     "Сумма покупки слишком велика - ввод игнорируется!"},
    {"ItemSumTooSmall", CheckItemSum, 99, false, false, "Сумма покупки слишком мала - ввод игнорируется!"},
    {"ItemSumFraction", CheckItemSum, Rub(1.005), false, false,
     "В сумме покупки слишком много знаков после запятой - ввод игнорируется!"},
    {"PaySumWithinLimits", CheckPaySum, Rub(150), false, true, nullptr},
    {"PaySumNegative", CheckPaySum, -Rub(5), false, false, "Ошибка суммы оплаты - ввод игнорируется!"},
    {"PaySumTooLarge", CheckPaySum, Rub(20000), false, false, "Сумма оплаты слишком велика - ввод игнорируется!"},
    {"PaySumTooSmall", CheckPaySum, 10, false, false, "Сумма оплаты слишком мала - ввод игнорируется!"},
    {"PaySumFraction", CheckPaySum, Rub(10.001), false, false,
     "Слишком много знаков после запятой в сумме оплаты - ввод игнорируется!"},
    {"QuantityOne", CheckQuantity, Qty(1), false, true, nullptr},
    {"QuantityHalfWhole", CheckQuantity, Qty(1.5), false, false,
     "Допустимо лишь целое количество - ввод игнорируется!"},
    {"QuantityHalfFractional", CheckQuantity, Qty(1.5), true, true, nullptr},
    {"QuantityBelowMinimum", CheckQuantity, 5, true, false, "Количество слишком мало - ввод игнорируется!"},
    {"QuantityZero", CheckQuantity, 0, false, false, "Количество слишком мало - ввод игнорируется!"},
    {"QuantityNegative", CheckQuantity, -Qty(1), false, false, "Ошибка ввода количества - ввод игнорируется!"},
    {"QuantityTooLarge", CheckQuantity, Qty(1000), false, false, "Количество слишком велико - ввод игнорируется!"},
    {"QuantityAtMaximumFractional", CheckQuantity, Qty(999.999), true, true, nullptr},
};

class InputCheck : public TSaleTest, public ::testing::WithParamInterface<TCheckCase> {};

// The return value cannot tell the rules apart, since a price of 12.345 and one of 50 units both
// give false. The note shows which rule refused the value, so its exact text is part of the
// expectation.
TEST_P(InputCheck, AnswersAndNamesTheRule) {
    const TCheckCase& c = GetParam();
    // Must be set before the check runs, because CheckQuantity takes its rule for fractions from
    // the settings.
    PosSettings.FractionalQty = c.Fractional ? 1 : 0;
    EXPECT_EQ(c.Check(c.Value), c.Expected);
    // A refusal has to produce exactly one note, and an accepted value has to stay silent.
    if (c.Note)
        EXPECT_EQ(Infos(), std::vector<std::string>{c.Note});
    else
        EXPECT_TRUE(View.Notes.empty());
}

// Without the name generator googletest would number the rows, and a failure would not say which
// case broke.
INSTANTIATE_TEST_SUITE_P(Table, InputCheck, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the current line -----------------------------------------------------------------------

struct TSetterCase {
    const char* Name;
    // The first argument asks for the input check: with true a bad value is refused, with false it
    // is stored unchecked.
    bool (*Set)(bool, TMoney);
    // A pointer to member lets the shared test body read whichever field of PosSaleLine the setter
    // writes.
    TMoney TSaleLine::*Field;
    // The command under which the registrar must receive the accepted value.
    std::uint8_t Code;
    TMoney Good;
    // Has to fail the setter's check and differ from both 0 and Good, or the test could not tell a
    // refused value from a stored one.
    TMoney Bad;
};

// The quantity row needs fractional quantities switched off, as 1.5 would otherwise be accepted;
// the test does not set this itself and relies on the fixture. The price row fails on its third
// decimal and the sum row on its sign.
const TSetterCase kSetterCases[] = {
    {"Quantity", SetLineQuantity, &TSaleLine::Quantity, dcItemQuantity, Qty(2), Qty(1.5)},
    {"Price", SetLinePrice, &TSaleLine::Price, dcItemPrice, Rub(12.30), Rub(12.305)},
    {"Sum", SetLineSum, &TSaleLine::Sum, dcItemSum, Rub(24.60), -Rub(1)},
};

class LineSetter : public TSaleTest, public ::testing::WithParamInterface<TSetterCase> {};

// The three calls work on the same line and their order matters: the refusal comes first, while
// the field is still 0 and the registrar's log is empty, so any trace it left would show.
TEST_P(LineSetter, RefusedValueChangesNothingAcceptedValueGoesToTheDevices) {
    const TSetterCase& c = GetParam();
    EXPECT_FALSE(c.Set(true, c.Bad));
    EXPECT_EQ(PosSaleLine.*c.Field, 0);
    // The check has to come before the sending, otherwise the registrar would show a value that
    // the line does not hold.
    EXPECT_TRUE(Reg.Calls.empty());
    EXPECT_EQ(View.Notes.size(), 1u);

    EXPECT_TRUE(c.Set(true, c.Good));
    EXPECT_EQ(PosSaleLine.*c.Field, c.Good);
    const auto sent = Reg.Records<TMoney>(c.Code);
    // Stops the test here when nothing was sent, as the next line reads the first element.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.Good);
    // The data is the bare 8-byte amount, with no header or padding around it.
    EXPECT_EQ(Reg.Calls[0].Data.size(), 8u);

    // Unchecked: taken as it is.
    EXPECT_TRUE(c.Set(false, c.Bad));
    // The field held Good until now, so the price, for example, has to go from 12.30 to 12.305.
    EXPECT_EQ(PosSaleLine.*c.Field, c.Bad);
}

INSTANTIATE_TEST_SUITE_P(Table, LineSetter, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A new sum also replaces the net sum, so no net sum of an earlier entry can remain beside it.
TEST_F(TSaleTest, LineSumSetsTheNetSumToo) {
    SetLineSum(false, Rub(7.50));
    EXPECT_EQ(PosSaleLine.Sum, Rub(7.50));
    EXPECT_EQ(PosSaleLine.NetSum, Rub(7.50));
}

// The 40-character limit belongs to the stored line alone; the registrar and the status text get
// all 50 characters.
TEST_F(TSaleTest, LongNameIsStoredCutButSentWhole) {
    const std::string name(50, 'N');
    SetLineText(name.c_str());
    // Read by length, because a name that fills the 40 bytes has no terminating zero.
    EXPECT_EQ(std::string(PosSaleLine.Name, 40), std::string(40, 'N'));
    ASSERT_EQ(Reg.Calls.size(), 1u);
    EXPECT_EQ(Reg.Calls[0].Code, dcItemName);
    // Comparing the whole data also shows that no terminating zero is sent along.
    EXPECT_EQ(std::string(Reg.Calls[0].Data.begin(), Reg.Calls[0].Data.end()), name);
    EXPECT_EQ(Sale.Calls.back(), "ShowStatusText:" + name);
}

TEST_F(TSaleTest, ShortNameIsBlankPaddedAndShownInUtf8) {
    // The line stores CP1251, where this name takes 4 bytes; in UTF-8 it would take 8 and the
    // padding would come out wrong.
    const std::string name = plat::Utf8ToCp1251("Хлеб");
    SetLineText(name.c_str());
    // 4 bytes of name and 36 blanks fill the 40-byte field.
    EXPECT_EQ(std::string(PosSaleLine.Name, 40), name + std::string(36, ' '));
    // The screen gets the text converted back to UTF-8 and without the padding.
    EXPECT_EQ(Sale.Calls.back(), "ShowStatusText:Хлеб");
}

TEST_F(TSaleTest, ClearLineSendsFourCommandsAndEmptiesTheLine) {
    // The fields get values other than zero first, so that a field ClearLine skipped would be
    // noticed.
    PosSaleLine.Quantity = Qty(3);
    PosSaleLine.Price = Rub(2);
    PosSaleLine.Sum = PosSaleLine.NetSum = Rub(6);
    PosSaleLine.MaxDiscount = Pct(100);
    PosSaleLine.ItemKey = 77;
    PosSaleLine.ReturnedQty = Qty(1);
    PosSaleLine.LineGroup = 4;
    ClearLine();
    // The whole log is compared, so an extra command or a changed order fails as well.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcItemQuantity, dcItemName, dcItemPrice, dcItemSum}));
    EXPECT_EQ(Reg.Calls[1].Data.size(), 0u);  // no name: no data
    EXPECT_EQ(PosSaleLine.Quantity, 0);
    EXPECT_EQ(PosSaleLine.Price, 0);
    EXPECT_EQ(PosSaleLine.Sum, 0);
    EXPECT_EQ(PosSaleLine.NetSum, 0);
    EXPECT_EQ(PosSaleLine.MaxDiscount, 0);
    EXPECT_EQ(PosSaleLine.ItemKey, 0);
    EXPECT_EQ(PosSaleLine.ReturnedQty, 0);
    // An empty name is 40 blanks and not zero bytes, the same padding SetLineText gives a short
    // name.
    EXPECT_EQ(std::string(PosSaleLine.Name, 40), std::string(40, ' '));
    // Tag and group belong to the callers.
    EXPECT_EQ(PosSaleLine.Tag, kTagSaleLine);
    EXPECT_EQ(PosSaleLine.LineGroup, 4);
}

// ---- the current payment -----------------------------------------------------------------------

TEST_F(TSaleTest, PaymentMeansCutsTheTextAndShowsTheMode) {
    // 60 characters are cut to 43, which leaves the stored text with its terminating zero, as the
    // string read below needs it.
    SetPaymentMeans(pmCard, std::string(60, '7'));
    EXPECT_EQ(PosPayment.Means, pmCard);
    EXPECT_EQ(std::string(PosPayment.Text), std::string(43, '7'));
    EXPECT_EQ(Sale.CountOf("ShowPaymentMode"), 1);
    // Amount, document number and used sum are filled only to give ClearPayment something to
    // reset.
    SetPaymentAmount(Rub(5));
    // Seven bytes: the six digits and their terminating zero.
    std::memcpy(PosPayment.DocNumber, "123456", 7);
    PosPayment.Used = Rub(1);
    ClearPayment();
    EXPECT_EQ(PosPayment.Means, pmNone);
    EXPECT_EQ(PosPayment.Text[0], 0);
    EXPECT_EQ(PosPayment.Amount, 0);
    EXPECT_EQ(PosPayment.Used, 0);
    EXPECT_EQ(PosPayment.DocNumber[0], 0);
    // Clearing empties the contents but keeps the tag, which marks what kind of record this is.
    EXPECT_EQ(PosPayment.Tag, kTagPaymentLine);
    // The current payment stays on the host: unlike the setters of the sale line, these calls send
    // the registrar nothing.
    EXPECT_TRUE(Reg.Calls.empty());
}

// ---- display helpers -------------------------------------------------------------------------

TEST_F(TSaleTest, DocumentTotalIsSentOnlyWhenItChanges) {
    auto d = NewSaleDocument();
    // A new document already has a total of 0, so this is no change and nothing may be sent.
    SetDocumentTotal(*d, 0);
    EXPECT_TRUE(Reg.Calls.empty());
    SetDocumentTotal(*d, Rub(10));
    // The repeated value must add neither a second record nor a second redraw.
    SetDocumentTotal(*d, Rub(10));
    EXPECT_EQ(Reg.Records<TMoney>(dcDocumentTotal), std::vector<TMoney>{Rub(10)});
    EXPECT_EQ(Sale.CountOf("ShowGrandTotal"), 1);
    // A negative change is money still owed. It goes to the screen alone, so the registrar's log
    // keeps its single entry from the total.
    SetDocumentChange(*d, -Rub(10));
    SetDocumentChange(*d, -Rub(10));
    EXPECT_EQ(Sale.CountOf("ShowDocumentChange"), 1);
    EXPECT_EQ(Reg.Calls.size(), 1u);
}

TEST_F(TSaleTest, CurrentPartIsShownOnlyWhenItChanges) {
    auto d = NewSaleDocument();
    // A new document has no current part, so setting null changes nothing and draws nothing.
    SetCurrentReceiptPart(*d, nullptr);
    EXPECT_EQ(Sale.CountOf("ShowCurrentPart"), 0);
    SetCurrentReceiptPart(*d, d->FirstPart.get());
    SetCurrentReceiptPart(*d, d->FirstPart.get());
    EXPECT_EQ(d->CurrentPart, d->FirstPart.get());
    EXPECT_EQ(Sale.CountOf("ShowCurrentPart"), 1);
}

// Unlike the total and the current part, showing a document redraws on each of these calls, with
// null too. PosDocument is a plain pointer to a document owned here, so the null call also
// detaches it before the document is freed.
TEST_F(TSaleTest, ShownDocumentBecomesPosDocument) {
    auto d = NewSaleDocument();
    SetShownDocument(d.get());
    EXPECT_EQ(PosDocument, d.get());
    SetShownDocument(nullptr);
    EXPECT_EQ(PosDocument, nullptr);
    EXPECT_EQ(Sale.CountOf("ShowSaleDocument"), 2);
}

// ---- text line ---------------------------------------------------------------------------------

TEST_F(TSaleTest, TextLineGoldenBytes) {
    // The line group of a text line comes from the settings.
    PosSettings.LineGroup = 3;
    ASSERT_TRUE(RegisterTextLine("Client", Qty(1)));
    ASSERT_EQ(Reg.Calls.size(), 1u);
    ASSERT_EQ(Reg.Calls[0].Code, dcSaleLine);
    // Starting from 112 zero bytes makes the comparison cover the whole record: any field not
    // filled in below, prices and sums included, has to be zero. The name is zero-filled here,
    // where SetLineText would pad it with blanks.
    std::vector<std::uint8_t> expected(112, 0);
    std::memcpy(expected.data() + 16, "Client", 6);           // zero-terminated name
    const TMoney q = Qty(1);
    std::memcpy(expected.data() + 56, &q, 8);                 // quantity 1.000
    const std::int32_t group = 3;
    std::memcpy(expected.data() + 96, &group, 4);             // line group
    EXPECT_EQ(Reg.Calls[0].Data, expected);

    Reg.FailCode = dcSaleLine;
    // The count includes the line already sent above, so the second one is the next call.
    Reg.FailNth = 2;
    EXPECT_FALSE(RegisterTextLine(std::string(45, 'x'), Qty(1)));
    // The refused line is still in the log. Its 45 characters are cut to 40, which run right up to
    // the quantity at offset 56 with no zero between.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Reg.Calls[1].Data.data()) + 16, 40), std::string(40, 'x'));
}

// ---- reconciliation -------------------------------------------------------------------------------

struct TReconcileCase {
    const char* Name;
    // Selects the fields to compare. The expected notes show the bits: 0x01 serial number, 0x08 Z
    // counter, 0x10 sales total, 0x20 document counter. 0x39 takes in all four, 0x19 leaves out
    // the document counter.
    std::uint32_t Mask;
    TMoney ShiftAbove;        // the shift's sales total minus the registrar's
    bool ZDiffers;
    bool SerialDiffers;
    bool DocCounterBit;       // the status reports a document-counter difference
    // The flag passed by reference: going in, it permits the one-kopeck difference.
    bool ToleratedIn;
    // Also decides the shift's status afterwards: open for true, blocked for false.
    bool Expected;
    // The same flag coming out. In these rows it stays true only if it went in true and a compared
    // field differed, even when the shift is blocked; full agreement resets it.
    bool ToleratedOut;
    const char* Note;         // nullptr: none
};

// Ends in a colon without a blank, because the eight hex digits of the mask follow directly, and
// then one line for each differing field.
const char* const kMismatchHead = "Обнаружено рассогласование данных!\r\nСмена заблокирована по причине сбоя.\r\nмаска полей:";

// Only a shift total exactly one kopeck above the registrar's is tolerated, and only as the sole
// difference: 500.01 against 500.00 passes, while 499.99, 500.02 or the same kopeck with a wrong Z
// counter blocks the shift. In EveryField the bits add up as 0x01 + 0x08 + 0x10 + 0x20 = 0x39, the
// total is 500.00 + 1234.50 = 1734.50, and the lines follow the bits upwards.
const TReconcileCase kReconcileCases[] = {
    {"NoDifference", 0x39, 0, false, false, false, true, true, false, nullptr},
    {"KopeckAboveTolerated", 0x39, Rub(0.01), false, false, false, true, true, true, nullptr},
    {"KopeckAboveNotTolerated", 0x39, Rub(0.01), false, false, false, false, false, false,
     "00000010\r\nНе совпадает итог продаж: 500.01/500.00"},
    {"KopeckBelowTolerated", 0x39, -Rub(0.01), false, false, false, true, false, true,
     "00000010\r\nНе совпадает итог продаж: 499.99/500.00"},
    {"TwoKopecksAboveTolerated", 0x39, Rub(0.02), false, false, false, true, false, true,
     "00000010\r\nНе совпадает итог продаж: 500.02/500.00"},
    {"KopeckAboveWithZCounter", 0x39, Rub(0.01), true, false, false, true, false, true,
     "00000018\r\nНе совпадает счетчик Z отчетов: 2/3\r\nНе совпадает итог продаж: 500.01/500.00"},
    {"DocCounterIgnoredByShiftMask", 0x19, 0, false, false, true, false, true, false, nullptr},
    {"DocCounterNamedByReceiptMask", 0x39, 0, false, false, true, false, false, false,
     "00000020\r\nНе совпадает счетчик документов: 61/77"},
    {"EveryField", 0x39, Rub(1234.5), true, true, true, false, false, false,
     "00000039\r\nНе совпадает номер фискального регистратора: OTHER0001/ZT240MK0000001"
     "\r\nНе совпадает счетчик Z отчетов: 2/3\r\nНе совпадает итог продаж: 1734.50/500.00"
     "\r\nНе совпадает счетчик документов: 61/77"},
};

class Reconcile : public TSaleTest, public ::testing::WithParamInterface<TReconcileCase> {};

TEST_P(Reconcile, ComparesTheMaskedFields) {
    const TReconcileCase& c = GetParam();
    // Built from the registrar's own total, so ShiftAbove is exactly the difference; the note
    // texts count on that total being 500.00.
    PosShift.Totals[0] = Reg.SalesTotal + c.ShiftAbove;
    if (c.ZDiffers) PosShift.ZCounter = 2;
    if (c.SerialDiffers) {
        // Clears the whole field first, or the tail of the fixture's longer serial number would
        // remain after the nine new characters.
        std::memset(PosShift.RegistrarSerial, 0, sizeof PosShift.RegistrarSerial);
        std::memcpy(PosShift.RegistrarSerial, "OTHER0001", 9);
    }
    if (c.DocCounterBit)
        Reg.OnStatus = [](TRegistrarStatus& s) {
            // Adds the bit to those already set, since EveryField needs the other differences in
            // the same answer.
            s.DiffMask |= rsDiffDocCounter;
            s.DocCounter = 77;
        };
    Reg.LastFiscal = 99;  // differs too, but is never compared
    // A copy, because the call may overwrite the shift and the old values are needed below.
    const TShiftRecord before = PosShift;
    bool tolerated = c.ToleratedIn;
    EXPECT_EQ(ReconcileWithRegistrar(PosShift, c.Mask, tolerated), c.Expected);
    EXPECT_EQ(tolerated, c.ToleratedOut);
    EXPECT_EQ(PosShift.Status, c.Expected ? ssOpen : ssBlocked);
    if (c.Note)
        EXPECT_EQ(Infos(), std::vector<std::string>{std::string(kMismatchHead) + c.Note});
    else
        EXPECT_TRUE(View.Notes.empty());

    // Only full agreement takes values over. After a tolerated kopeck the shift keeps its own
    // 500.01, so the difference is not silently absorbed.
    if (c.Expected && !c.ToleratedOut) {
        // The registrar's values are taken over.
        EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
        EXPECT_EQ(PosShift.LastFiscalNumber, 99);
        // The mask limits the comparison and not the takeover: with 0x19 the differing counter 77
        // is ignored as a mismatch but still stored.
        EXPECT_EQ(PosShift.DocCounter, c.DocCounterBit ? 77 : before.DocCounter);
    } else {
        EXPECT_EQ(PosShift.Totals[0], before.Totals[0]);
        EXPECT_EQ(PosShift.LastFiscalNumber, before.LastFiscalNumber);
    }
    const auto sent = Reg.Records<TRegistrarStatus>(dcGetStatus);
    ASSERT_EQ(sent.size(), 1u);
    // The status record has a fixed size of 88 bytes, so a changed layout would show here.
    EXPECT_EQ(Reg.Calls[0].Data.size(), 88u);
}

INSTANTIATE_TEST_SUITE_P(Table, Reconcile, ::testing::ValuesIn(kReconcileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TSaleTest, ReconcileSendsTheShiftsFields) {
    PosShift.Totals[0] = Rub(321.5);
    PosShift.ZCounter = 3;
    PosShift.DocCounter = 45;
    std::memset(PosShift.RegistrarSerial, 'S', sizeof PosShift.RegistrarSerial);  // longer than 16
    // Wipes the differences that these made-up values would cause; the test is about what is sent
    // and not about the verdict.
    Reg.OnStatus = [](TRegistrarStatus& s) { s.DiffMask = 0; };
    bool tolerated = false;
    EXPECT_TRUE(ReconcileWithRegistrar(PosShift, 0x39, tolerated));
    // What the host sent, as the registrar received it.
    TRegistrarStatus seen{};
    ASSERT_EQ(Reg.Calls.at(0).Data.size(), sizeof seen);
    // Copied into a real record, as the log holds plain bytes.
    std::memcpy(&seen, Reg.Calls[0].Data.data(), sizeof seen);
    EXPECT_EQ(seen.SalesTotal, Rub(321.5));
    EXPECT_EQ(seen.ZCounter, 3u);
    EXPECT_EQ(seen.DocCounter, 45u);
    // The serial number is cut to 16 characters and fills its field without a terminating zero.
    EXPECT_EQ(std::string(seen.RegistrarSerial, 16), std::string(16, 'S'));
    // The mask and the clock leave the host as zero; they are for the registrar to fill in.
    EXPECT_EQ(seen.DiffMask, 0u);
    EXPECT_EQ(seen.Clock, 0.0);
}

TEST_F(TSaleTest, RegistrarThatDoesNotAnswerBlocksTheShift) {
    Reg.FailCode = dcGetStatus;
    // With equal totals, and tolerance switched on below, the missing answer is the only thing
    // left that can block the shift.
    PosShift.Totals[0] = Reg.SalesTotal;
    bool tolerated = true;
    EXPECT_FALSE(ReconcileWithRegistrar(PosShift, 0x19, tolerated));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // No mask and no field lines follow, because nothing could be compared.
    EXPECT_EQ(Infos(), std::vector<std::string>{
                           "Ошибка оборудования при сверке данных!\r\nСмена заблокирована по причине сбоя."});
}

// The sales totals of the mismatch note are grouped by thousands in the
// regional settings.
TEST_F(TSaleTest, MismatchNoteGroupsTheSalesTotalsInTheRussianLocale) {
    Reg.SalesTotal = Rub(1234567.8);
    PosShift.Totals[0] = Reg.SalesTotal + Rub(0.01);
    bool tolerated = false;
    // Starts as true, so the expectation below can be met only by the call's own result.
    bool ok = true;
    {
        TRussianNumbers ru;
        // Skipping leaves the test at once, so a machine without the Russian settings does not
        // report a failure.
        if (!ru) GTEST_SKIP() << ru.SkipReason();
        ok = ReconcileWithRegistrar(PosShift, 0x39, tolerated);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(Infos(), std::vector<std::string>{std::string(kMismatchHead) +
                                                "00000010\r\nНе совпадает итог продаж: 1 234 567,81/1 234 567,80"});
}

TEST(MoneyText, RussianLocaleGroupsThousandsWithTheDecimalComma) {
    // Filled inside the block and compared after it: the formatting depends on the regional
    // settings in force at the call, the comparison does not.
    std::vector<std::pair<std::string, std::string>> texts;
    {
        TRussianNumbers ru;
        if (!ru) GTEST_SKIP() << ru.SkipReason();
        texts = {
            {FormatMoneyGrouped(Rub(999.99)), "999,99"},
            {FormatMoneyGrouped(Rub(1000)), "1 000,00"},
            {FormatMoneyGrouped(Rub(123456.7)), "123 456,70"},
            {FormatMoneyGrouped(Rub(1234567.89)), "1 234 567,89"},
            {FormatMoneyGrouped(-Rub(1234.5)), "-1 234,50"},
            {FormatMoneyGrouped(Rub(999999.995)), "1 000 000,00"},  // the carry reaches a new group
            {FormatMoneyFixed(Rub(1234567.89)), "1234567,89"},
        };
    }
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

TEST(MoneyText, GroupsAndRounds) {
    // Reads the regional settings again before formatting, as the decimal point expected below
    // depends on them.
    plat::ReloadLocale();
    EXPECT_EQ(FormatMoneyFixed(Rub(1234567.89)), "1234567.89");
    // The sign and the leading zero are both kept for amounts below one ruble.
    EXPECT_EQ(FormatMoneyFixed(-Rub(0.5)), "-0.50");
    EXPECT_EQ(FormatMoneyFixed(0), "0.00");
    EXPECT_EQ(FormatMoneyFixed(Rub(1.005)), "1.01");  // half away from zero
    EXPECT_EQ(FormatMoneyFixed(-Rub(1.005)), "-1.01");
}

}  // namespace
