// The four sale records byte for byte: each is built field by field and
// compared with the bytes a shift file or a driver expects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BaseCalc.h"
#include "POSTypes.h"

namespace {

// Gives two digits per byte in memory order, so on a little-endian machine numbers appear with the
// low byte first: 123000 is 0x1E078 and an 8-byte field shows 78e0010000000000.
std::string Hex(const void* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string r;
    // The bytes must be unsigned: with a signed char, a value above 0x7F would give a negative
    // index into the digits.
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        r += digits[b[i] >> 4];
        r += digits[b[i] & 15];
    }
    return r;
}

// `hex` followed by `fill` bytes up to `size` bytes in all.
std::string Padded(const std::string& hex, const char* fill, std::size_t size) {
    // The size counts bytes and each takes two digits, so the fill must be exactly one byte in
    // hex. Four letters padded to 40 bytes get 36 fills.
    std::string r = hex;
    while (r.size() < size * 2) r += fill;
    return r;
}

// Fills the record with 0xEE, not with zeros, so a field that the test forgets to set appears as
// "ee" in the dump. This works only for plain records that may be overwritten byte by byte.
template <typename T>
T Zeroed() {
    T r;
    std::memset(&r, 0xEE, sizeof r);  // reserved bytes must be written, not inherited
    return r;
}

}  // namespace

TEST(Records, SaleLineGoldenBytes) {
    TSaleLine l = Zeroed<TSaleLine>();
    l.Tag = kTagSaleLine;
    l.Reserved1 = 0;
    // The digit count keeps codes with leading zeros apart: "0123" would give 400000000000123.
    l.ItemKey = 300000000000123;  // code "123": 123 + 3 digits x 10^14
    // The name is padded with spaces and has no closing zero, so it must be read by its fixed
    // length of 40 bytes.
    std::memset(l.Name, ' ', sizeof l.Name);
    std::memcpy(l.Name, "\xD5\xEB\xE5\xE1", 4);  // "Хлеб" in Windows-1251
    l.Quantity = 15000;      // 1.500
    l.Price = 123000;        // 12.30
    l.MaxDiscount = 1000000; // 100 %
    // Quantity and money both count in 1/10000, so the product is divided by 10000 once: 15000 x
    // 123000 / 10000 = 184500.
    l.Sum = 184500;          // 18.45
    l.NetSum = 175300;       // 17.53
    l.LineGroup = 7;
    l.Reserved2 = 0;
    l.ReturnedQty = 5000;    // 0.500
    // The strings follow the fields in order. The reserved words after the tag and after the line
    // group keep the 8-byte fields on multiples of 8, which puts ReturnedQty at offset 104 of 112.
    const std::string expected = std::string("70000004") + "00000000" + "7bc06e31d9100100" +
                                 Padded("d5ebe5e1", "20", 40) + "983a000000000000" + "78e0010000000000" +
                                 "40420f0000000000" + "b4d0020000000000" + "c4ac020000000000" + "07000000" +
                                 "00000000" + "8813000000000000";
    EXPECT_EQ(Hex(&l, sizeof l), expected);
}

TEST(Records, PaymentLineGoldenBytes) {
    TPaymentLine p = Zeroed<TPaymentLine>();
    p.Tag = kTagPaymentLine;
    p.Means = pmCard;
    p.Amount = 1000000;  // 100.00
    p.Used = 250000;     // 25.00
    // strcpy writes just the characters and one zero. Without this clearing, the other 22 of the
    // 44 bytes would still hold 0xEE.
    std::memset(p.Text, 0, sizeof p.Text);
    std::strcpy(p.Text, "4276123412341234=2512");
    std::memset(p.DocNumber, 0, sizeof p.DocNumber);
    std::strcpy(p.DocNumber, "000123");
    const std::string expected = std::string("50000006") + "01000000" + "40420f0000000000" + "90d0030000000000" +
                                 Padded("343237363132333431323334313233343d32353132", "00", 44) +
                                 Padded("303030313233", "00", 12);
    EXPECT_EQ(Hex(&p, sizeof p), expected);
}

TEST(Records, CashRecordGoldenBytes) {
    TCashRecord c = Zeroed<TCashRecord>();
    c.Tag = kTagCashRecord;
    // The number behind each means of payment is part of the stored format: pmCash is written as 8
    // and pmCard, above, as 1.
    c.Means = pmCash;
    c.Amount = 5000000;  // 500.00
    // The time is a double counting days from 30.12.1899, with the time of day as the fraction; .5
    // is noon.
    c.Time = 45000.5;    // 15.03.2023 12:00
    c.Registered = 1;
    std::memset(c.Reserved, 0, sizeof c.Reserved);
    const std::string expected =
        std::string("20000007") + "08000000" + "404b4c0000000000" + "0000000010f9e540" + "0100000000000000";
    EXPECT_EQ(Hex(&c, sizeof c), expected);
}

TEST(Records, ClientBlockGoldenBytes) {
    TClientBlock b = Zeroed<TClientBlock>();
    b.Tag = kTagClientBlock;
    std::memset(b.CardCode, 0, sizeof b.CardCode);
    std::strcpy(b.CardCode, "7770001");
    std::memset(b.ClientName, 0, sizeof b.ClientName);
    std::strcpy(b.ClientName, "\xC8\xE2\xE0\xED\xEE\xE2");  // "Иванов"
    // The same scale as the sale line's MaxDiscount, where 1000000 is 100 %.
    b.DiscountPercent = 50000;  // 5 %
    std::memset(b.Reserved, 0, sizeof b.Reserved);
    const std::string expected = std::string("68000005") + Padded("37373730303031", "00", 44) +
                                 Padded("c8e2e0edeee2", "00", 40) + "50c3000000000000" + "0000000000000000";
    EXPECT_EQ(Hex(&b, sizeof b), expected);
}

// The memory-only references of return records never reach a file or a driver.
TEST(Records, StoredCopiesZeroTheMemoryOnlyBytes) {
    TSaleLine archived{};
    TReturnLine rl;
    rl.Line.Tag = kTagSaleLineNew;
    rl.Line.Quantity = 20000;
    rl.Line.Sum = 246000;
    // No byte of this value is zero, so a byte that StoredCopy failed to clear would show in the
    // dump.
    rl.Line.ReturnedQty = 0x1122334455667788;  // whatever was in memory
    rl.SourceLine = &archived;
    const TSaleLine stored = StoredCopy(rl);
    // Offset 104 is ReturnedQty, the last field. The 104 bytes before it must be copied unchanged.
    EXPECT_EQ(Hex(reinterpret_cast<const char*>(&stored) + 104, 8), "0000000000000000");
    EXPECT_EQ(Hex(&stored, 104), Hex(&rl.Line, 104));

    TPaymentLine paid{};
    TRefundPayment rf;
    rf.Payment.Tag = kTagPaymentLineNew;
    rf.Payment.Means = pmCard;
    rf.Payment.Amount = -500000;
    rf.Payment.Used = 0x0102030405060708;
    std::strcpy(rf.Payment.Text, "4276=1");
    rf.Source = &paid;
    const TPaymentLine storedRefund = StoredCopy(rf);
    // In a payment the cleared field is Used, at offset 16, in the middle of the record. The parts
    // on both sides, 16 and 56 bytes, are therefore compared separately.
    EXPECT_EQ(Hex(reinterpret_cast<const char*>(&storedRefund) + 16, 8), "0000000000000000");
    EXPECT_EQ(Hex(&storedRefund, 16), Hex(&rf.Payment, 16));
    EXPECT_EQ(Hex(reinterpret_cast<const char*>(&storedRefund) + 24, 56),
              Hex(reinterpret_cast<const char*>(&rf.Payment) + 24, 56));
}
