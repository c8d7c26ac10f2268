// The archive browser over stored values at the ends of their range: the
// receipt number taken from two stored counters, and a payment whose refunded
// part cannot be taken from its amount.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "POSStat.h"
#include "ViewerFixture.h"
#include "ViewerLogic.h"

using namespace viewertest;

namespace {

const std::string kStructure = "Некорректная структура файла данных смены : ";

template <class T>
void Patch(const std::string& path, std::int64_t offset, T value) {
    TBytes bytes = ReadBytes(path);
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    WriteBytes(path, bytes);
}

std::int64_t OffsetOf(const std::string& path, std::int32_t number) {
    TSessionManager file;
    EXPECT_TRUE(file.OpenShiftFile(path, faReadOnly));
    EXPECT_TRUE(file.FindDocument(number));
    return file.DocOffset;
}

}  // namespace

// The receipt's number counts from the shift's opening fiscal number; a
// damaged opening number cannot carry the difference out of range.
TEST_F(ViewerTest, ReceiptNumberFromADamagedOpeningNumberStaysInRange) {
    Patch(Sessions("s0070001.dat"), offsetof(TShiftRecord, OpenFiscalNumber), std::numeric_limits<std::int32_t>::min());
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_EQ(G().RowCount(), 3);
    EXPECT_EQ(G().Cell(0, 1), "2147483647");
    EXPECT_EQ(G().Cell(0, 2), "2147483647");
}

// A payment whose refunded part would carry "amount less refunded" out of
// range is damage: the receipt is not loaded and the file's note says why.
TEST_F(ViewerTest, PaymentWhoseRefundedPartDoesNotFitIsReported) {
    const std::string path = Sessions("s0070001.dat");
    const std::int64_t used = OffsetOf(path, Receipt1) + 128 + 3 * 112 + offsetof(TPaymentLine, Used);
    Patch(path, used, std::numeric_limits<TMoney>::min() + 1);
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_FALSE(BrowseArchive(7, 1, Receipt1));
    EXPECT_EQ(PosBrowsePart, nullptr);
    const auto errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), kStructure + "s0070001.dat");
}

// A stored return document carries nothing its readers use in the refunded
// part of a refund; one damaged into a fiscal document and loaded by its
// number as a receipt must not carry "amount less refunded" out of range.
TEST_F(ViewerTest, ReturnDocumentLoadedByItsNumberIgnoresWhatItsRefundsCarry) {
    const std::vector<TSaleLine> lines = {MakeLine(9, "Tea", 10000, Rub(7))};
    const std::vector<TPaymentLine> refunds = {MakePayment(pmCash, Rub(7))};
    TReturnDocumentData r;
    r.Kind = smReturn;
    r.Total = Rub(7);
    r.Lines = lines;
    r.Refunds = refunds;
    r.Reconciled = true;
    TShiftRecord dst{};
    ASSERT_TRUE(History->WriteReturnDocument(dst, r));
    const std::int32_t number = dst.DocCounter;
    const std::string path = History->FileName();
    const std::int64_t at = OffsetOf(path, number);
    Patch(path, at + offsetof(TDocumentHeader, FiscalNumber), std::int32_t{1024});
    Patch(path, at + 128 + 112 + offsetof(TPaymentLine, Used), std::numeric_limits<TMoney>::min());
    ASSERT_TRUE(BrowseArchive(7, 2, 0));
    BrowseArchive(7, 2, number);
    if (PosBrowsePart) {
        ASSERT_EQ(PosBrowsePart->Payments.size(), 1u);
        EXPECT_EQ(PosBrowsePart->Payments[0]->Amount, Rub(7));
    }
}
