// Counters and totals of a damaged shift file at the ends of their range: every
// step over them is checked, a value that would leave its range is reported
// as damage of the file with its structure message, and nothing is written.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <list>
#include <span>

#include "ShiftTestUtil.h"

using namespace shifttest;

namespace {

const std::string kStructure = "Некорректная структура файла данных смены : ";
const std::string kQuestion = "Обнаружено рассогласование итоговых данных АРМ и ФР\r\nПродолжить смену?";
constexpr TMoney kMaxMoney = std::numeric_limits<TMoney>::max();
constexpr TMoney kMinMoney = std::numeric_limits<TMoney>::min();
constexpr std::int32_t kMaxCounter = std::numeric_limits<std::int32_t>::max();

TUserRecord Senior() { return MakeUser(ulSeniorCashier, "S", "846305291", 65534); }

TCashRecord Cash(TMoney amount) {
    TCashRecord c{};
    c.Tag = kTagCashRecord;
    c.Means = pmCash;
    c.Amount = amount;
    c.Registered = 1;
    return c;
}

// The records a document's data points to live for the whole test program.
template <class T>
std::span<const T> Kept(std::vector<T> records) {
    static std::list<std::vector<T>> kept;
    return kept.emplace_back(std::move(records));
}

TReturnDocumentData Return(TSeniorMode kind, TMoney total) {
    TReturnDocumentData r;
    r.Kind = kind;
    r.Total = total;
    r.Lines = Kept<TSaleLine>({MakeLine(1, "A", 10000, total)});
    r.Refunds = Kept<TPaymentLine>({MakePayment(pmCash, total)});
    r.Reconciled = true;
    return r;
}

TReceiptPartData Receipt(const std::vector<TSaleLine>& lines, const std::vector<TPaymentLine>& payments,
                         TMoney total, TMoney change) {
    TReceiptPartData p;
    p.Total = total;
    p.Change = change;
    p.Lines = Kept(lines);
    p.Payments = Kept(payments);
    p.Completed = true;
    return p;
}

class StoredValues : public TShiftTest {
protected:
    std::string Sessions() const { return Dir / "SESSIONS"; }
    // A shift of desk 7 with a senior cashier registered, its header then set
    // by `damage` as a damaged file would carry it.
    void StartShift(THistoryManager& h, const std::function<void(TShiftRecord&)>& damage) {
        ASSERT_TRUE(h.NewShift(7, MakeStatus(41, 1200, 56, Rub(1234.5))));
        ASSERT_TRUE(h.OpenUser(Senior()));
        damage(h.Header);
        ASSERT_TRUE(h.WriteHeader());
    }
    std::vector<std::string> StructureNotes() const {
        std::vector<std::string> out;
        for (const std::string& e : Errors())
            if (e.rfind(kStructure, 0) == 0) out.push_back(e);
        return out;
    }
};

// One write of the archive over a damaged header.
struct TWriteCase {
    const char* Name;
    std::function<void(TShiftRecord&)> Damage;
    std::function<bool(THistoryManager&, TShiftRecord&)> Write;
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

class DamagedHeader : public StoredValues, public ::testing::WithParamInterface<TWriteCase> {};

// The write is refused with the structure message; the file and the header in
// memory stay as they were, and the caller's copy is the unchanged header.
TEST_P(DamagedHeader, WriteIsRefusedAsDamage) {
    const TWriteCase& c = GetParam();
    THistoryManager h(Dir.Path);
    StartShift(h, c.Damage);
    const TShiftRecord before = h.Header;
    const TBytes fileBefore = ReadBytes(h.FileName());
    TShiftRecord dst{};
    EXPECT_FALSE(c.Write(h, dst));
    EXPECT_EQ(StructureNotes(), std::vector<std::string>{kStructure + "s0070001.cur"});
    EXPECT_EQ(std::memcmp(&h.Header, &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&dst, &before, sizeof before), 0);
    EXPECT_EQ(ReadBytes(h.FileName()), fileBefore);
}

const auto kSale = [](THistoryManager& h, TShiftRecord& d) {
    return h.WriteReceiptPart(d, Receipt({MakeLine(1, "A", 10000, Rub(10))}, {MakePayment(pmCash, Rub(10))}, Rub(10), 0));
};
const auto kCardSale = [](THistoryManager& h, TShiftRecord& d) {
    return h.WriteReceiptPart(
        d, Receipt({MakeLine(1, "A", 10000, Rub(10))}, {MakePayment(pmCard, Rub(10), "4276=1")}, Rub(10), 0));
};
const auto kCardSaleWithChange = [](THistoryManager& h, TShiftRecord& d) {
    return h.WriteReceiptPart(
        d, Receipt({MakeLine(1, "A", 10000, Rub(10))}, {MakePayment(pmCard, Rub(50))}, Rub(10), Rub(40)));
};
const auto kReturn = [](THistoryManager& h, TShiftRecord& d) { return h.WriteReturnDocument(d, Return(smReturn, Rub(30))); };
const auto kAnnul = [](THistoryManager& h, TShiftRecord& d) {
    return h.WriteReturnDocument(d, Return(smAnnulReceipt, Rub(30)));
};
const auto kCashIn = [](THistoryManager& h, TShiftRecord& d) { return h.WriteCashIn(d, Cash(Rub(5))); };
const auto kCashOut = [](THistoryManager& h, TShiftRecord& d) { return h.WriteCashOut(d, Cash(Rub(5))); };
const auto kX1 = [](THistoryManager& h, TShiftRecord& d) { return h.WriteX1Report(d); };

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedHeader,
    ::testing::Values(
        TWriteCase{"DocCounterAtMaximumSale", [](TShiftRecord& s) { s.DocCounter = kMaxCounter; }, kSale},
        TWriteCase{"DocCounterAtMaximumCash", [](TShiftRecord& s) { s.DocCounter = kMaxCounter; }, kCashIn},
        TWriteCase{"DocCounterAtMaximumX1", [](TShiftRecord& s) { s.DocCounter = kMaxCounter; }, kX1},
        TWriteCase{"DocCounterAtMaximumReturn", [](TShiftRecord& s) { s.DocCounter = kMaxCounter; }, kReturn},
        TWriteCase{"LastFiscalNumberAtMaximum", [](TShiftRecord& s) { s.LastFiscalNumber = kMaxCounter; }, kSale},
        TWriteCase{"SalesTotalNearMaximum", [](TShiftRecord& s) { s.Totals[0] = kMaxMoney - Rub(1); }, kSale},
        TWriteCase{"CashTotalNearMaximum", [](TShiftRecord& s) { s.Totals[pmCash] = kMaxMoney - Rub(1); }, kSale},
        TWriteCase{"CardTotalNearMaximum", [](TShiftRecord& s) { s.Totals[pmCard] = kMaxMoney - Rub(1); }, kCardSale},
        TWriteCase{"ChangeBelowTheSmallestCash", [](TShiftRecord& s) { s.Totals[pmCash] = kMinMoney; },
                   kCardSaleWithChange},
        TWriteCase{"RefundBelowTheSmallestCash", [](TShiftRecord& s) { s.Totals[pmCash] = kMinMoney + Rub(1); },
                   kReturn},
        TWriteCase{"ReturnTotalNearMaximum", [](TShiftRecord& s) { s.ReturnTotal = kMaxMoney - Rub(1); }, kReturn},
        TWriteCase{"AnnulTotalNearMaximum", [](TShiftRecord& s) { s.AnnulTotal = kMaxMoney - Rub(1); }, kAnnul},
        TWriteCase{"CashInNearMaximum", [](TShiftRecord& s) { s.Totals[pmCash] = kMaxMoney - Rub(1); }, kCashIn},
        TWriteCase{"CashOutNearMinimum", [](TShiftRecord& s) { s.Totals[pmCash] = kMinMoney + Rub(1); }, kCashOut}),
    [](const auto& info) { return std::string(info.param.Name); });

// "Да" to the mismatch question takes the registrar's counters but keeps the
// stored return total: the next return is refused as damage, not overflowed.
TEST_F(StoredValues, ContinuedShiftKeepsCheckingTheTotalsItDidNotTake) {
    std::string path;
    {
        THistoryManager h(Dir.Path);
        StartShift(h, [](TShiftRecord& s) { s.ReturnTotal = kMaxMoney; });
        path = h.FileName();
    }
    View.Answers = {true};
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.ResumeShift(7, MakeStatus(41, 1202, 57, Rub(1234.5))));
    EXPECT_EQ(Questions(), std::vector<std::string>{kQuestion});
    ASSERT_EQ(h.Header.Status, ssOpen);
    TShiftRecord dst{};
    EXPECT_FALSE(h.WriteReturnDocument(dst, Return(smReturn, Rub(30))));
    EXPECT_EQ(StructureNotes().size(), 1u);
    EXPECT_EQ(h.Header.ReturnTotal, kMaxMoney);
}

// A registrar whose document counter is at the end of the range: after "Да"
// the shift holds it, and no further document can be numbered.
TEST_F(StoredValues, ContinuedShiftAtTheRegistrarsLastNumberTakesNoDocument) {
    {
        THistoryManager h(Dir.Path);
        StartShift(h, [](TShiftRecord&) {});
    }
    View.Answers = {true};
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.ResumeShift(7, MakeStatus(41, 0x7FFFFFFF, 0x7FFFFFFF, Rub(1234.5))));
    ASSERT_EQ(h.Header.DocCounter, kMaxCounter);
    TShiftRecord dst{};
    EXPECT_FALSE(h.WriteX1Report(dst));
    EXPECT_FALSE(h.WriteReceiptPart(
        dst, Receipt({MakeLine(1, "A", 10000, Rub(10))}, {MakePayment(pmCash, Rub(10))}, Rub(10), 0)));
    EXPECT_EQ(StructureNotes().size(), 2u);
}

// A new shift on a registrar whose document counter leaves no number after it.
TEST_F(StoredValues, NewShiftOnARegistrarAtItsLastDocumentNumberFails) {
    THistoryManager h(Dir.Path);
    EXPECT_FALSE(h.NewShift(7, MakeStatus(41, 0x7FFFFFFF, 56, 0)));
    EXPECT_TRUE(h.FileName().empty());
}

// The catch-up of a header torn from its last document adds that document's
// amounts: a stored amount that cannot be negated or added is damage, reported
// on every opening (read-only too), and the stored header is kept.
struct TCatchUpCase {
    const char* Name;
    std::function<void(TShiftRecord&)> Header;  // the header as stored
    std::function<void(THistoryManager&)> Last; // writes the last document
};

void PrintTo(const TCatchUpCase& c, std::ostream* os) { *os << c.Name; }

class TornHeader : public StoredValues, public ::testing::WithParamInterface<TCatchUpCase> {};

TEST_P(TornHeader, CatchUpOfAnOutOfRangeAmountIsReported) {
    const TCatchUpCase& c = GetParam();
    std::string path;
    {
        THistoryManager h(Dir.Path);
        StartShift(h, [](TShiftRecord&) {});
        TShiftRecord stored = h.Header;
        c.Header(stored);
        c.Last(h);
        path = h.FileName();
        // The stop came between the document and the header.
        TBytes bytes = ReadBytes(path);
        std::memcpy(bytes.data(), &stored, sizeof stored);
        WriteBytes(path, bytes);
    }
    auto headerOf = [](const std::string& p) { return ReadBytes(p); };
    for (TShiftFileAccess access : {faReadOnly, faReadWrite, faRecover}) {
        View.Notes.clear();
        TSessionManager r;
        ASSERT_TRUE(r.OpenShiftFile(path, access)) << int(access);
        EXPECT_EQ(StructureNotes(), std::vector<std::string>{kStructure + "s0070001.cur"}) << int(access);
        // The document's number is taken, its amounts are not.
        TShiftRecord stored;
        std::memcpy(&stored, headerOf(path).data(), sizeof stored);
        EXPECT_EQ(r.Header.DocCounter, 1202) << int(access);
        EXPECT_EQ(std::memcmp(r.Header.Totals, stored.Totals, sizeof stored.Totals), 0) << int(access);
    }
}

// Rewrites the amount of the last document's first payment (or its change).
void PatchLast(const std::string& path, std::size_t fromEnd, TMoney value) {
    TBytes bytes = ReadBytes(path);
    std::memcpy(bytes.data() + bytes.size() - fromEnd, &value, sizeof value);
    WriteBytes(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TornHeader,
    ::testing::Values(
        TCatchUpCase{"CashOutOfTheSmallestAmount", [](TShiftRecord&) {},
                     [](THistoryManager& h) {
                         TShiftRecord d;
                         ASSERT_TRUE(h.WriteCashOut(d, Cash(Rub(5))));
                         PatchLast(h.FileName(), 32 - 8, kMinMoney);
                     }},
        TCatchUpCase{"ReturnOfTheSmallestPayment", [](TShiftRecord&) {},
                     [](THistoryManager& h) {
                         TShiftRecord d;
                         ASSERT_TRUE(h.WriteReturnDocument(d, Return(smReturn, Rub(30))));
                         PatchLast(h.FileName(), 80 - 8, kMinMoney);
                     }},
        TCatchUpCase{"SaleWithTheSmallestChange", [](TShiftRecord&) {},
                     [](THistoryManager& h) {
                         TShiftRecord d;
                         ASSERT_TRUE(h.WriteReceiptPart(d, Receipt({MakeLine(1, "A", 10000, Rub(10))},
                                                                   {MakePayment(pmCash, Rub(50))}, Rub(10), Rub(40))));
                         // Change at offset 24 of the last document's header.
                         const std::size_t docSize = 128 + 112 + 80;
                         PatchLast(h.FileName(), docSize - 24, kMinMoney + Rub(1));
                     }},
        TCatchUpCase{"SaleOverTheLargestSalesTotal", [](TShiftRecord& s) { s.Totals[0] = kMaxMoney - Rub(1); },
                     [](THistoryManager& h) {
                         TShiftRecord d;
                         ASSERT_TRUE(h.WriteReceiptPart(d, Receipt({MakeLine(1, "A", 10000, Rub(10))},
                                                                   {MakePayment(pmCash, Rub(10))}, Rub(10), 0)));
                     }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stored receipt whose amounts cannot be summed or netted by its readers is
// refused by the document check.
TEST_F(StoredValues, StoredDocumentWithOutOfRangeAmountsIsRefused) {
    const TBytes good = MakeReceipt({MakeLine(1, "A", 10000, Rub(10)), MakeLine(2, "B", 10000, Rub(10))}, nullptr,
                                    {MakePayment(pmCash, Rub(10)), MakePayment(pmCard, Rub(10))}, Rub(20), 0, 57);
    auto whole = [](TBytes d) {
        const std::uint32_t tag = MakeTag(3, static_cast<std::uint32_t>(d.size()));
        std::memcpy(d.data(), &tag, 4);
        return d;
    };
    TStoredDocument out;
    ASSERT_TRUE(ParseStoredDocument(whole(good).data(), good.size(), out));
    const std::size_t line0 = 128, line1 = 128 + 112, pay0 = 128 + 224, pay1 = pay0 + 80;
    struct TDamage {
        const char* What;
        std::vector<std::pair<std::size_t, TMoney>> Values;
    };
    const std::vector<TDamage> damages = {
        {"sum of the header", {{16, kMinMoney}}},
        {"change", {{24, kMinMoney}}},
        {"line sums", {{line0 + 80, kMaxMoney}, {line1 + 80, Rub(1)}}},
        {"net sums", {{line0 + 88, kMinMoney + 1}, {line1 + 88, -Rub(1)}}},
        {"quantities", {{line0 + 56, kMaxMoney}, {line1 + 56, kMaxMoney}}},
        {"returned against quantity", {{line0 + 104, kMaxMoney}}},
        {"payment amounts", {{pay0 + 8, kMaxMoney}, {pay1 + 8, kMaxMoney}}},
        {"refunded part of a payment", {{pay0 + 8, kMinMoney + 1}, {pay0 + 16, kMaxMoney}}},
    };
    for (const TDamage& d : damages) {
        TBytes bad = whole(good);
        for (const auto& [offset, value] : d.Values) std::memcpy(bad.data() + offset, &value, sizeof value);
        EXPECT_FALSE(ParseStoredDocument(bad.data(), bad.size(), out)) << d.What;
    }
}

}  // namespace
