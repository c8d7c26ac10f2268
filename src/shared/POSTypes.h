// Money values and the fixed-layout records of a sale that are stored in the
// shift files and handed to the device drivers. Little-endian, no padding
// beyond what the layouts name.
#pragma once
#include <cstddef>
#include <cstdint>

// Amounts, prices, quantities and percents: the value times 10,000.
using TMoney = std::int64_t;
constexpr TMoney kMoneyScale = 10000;      // 1.0000
constexpr TMoney kKopeck = 100;            // 0.01
constexpr TMoney kPercent = 10000;         // 1 %
constexpr TMoney kHundredPercent = 1000000;

// Date-time: days since 30 December 1899, the fraction is the time of day.
using TDateTime = double;

// Record tags: type in the high byte, length in the low 24 bits.
constexpr std::uint32_t kTagSaleLine = 0x04000070;
constexpr std::uint32_t kTagClientBlock = 0x05000068;
constexpr std::uint32_t kTagPaymentLine = 0x06000050;
constexpr std::uint32_t kTagCashRecord = 0x07000020;
constexpr std::uint32_t kTagSaleLineNew = 0x04000000;     // not yet registered
constexpr std::uint32_t kTagPaymentLineNew = 0x06000000;  // not yet registered

constexpr std::uint32_t TagType(std::uint32_t tag) { return tag >> 24; }
constexpr std::uint32_t TagLength(std::uint32_t tag) { return tag & 0xFFFFFFu; }
constexpr std::uint32_t MakeTag(std::uint32_t type, std::uint32_t length) {
    return (type << 24) | (length & 0xFFFFFFu);
}

// Payment means; also the index of the shift's per-means totals.
using TPaymentMeans = std::int32_t;
enum : TPaymentMeans {
    pmNone = 0,
    pmCard = 1,
    pmVoucher = 5,
    pmDinner = 6,
    pmCash = 8,
};

// State of a receipt part and of a sale document.
using TDocState = std::int32_t;
enum : TDocState {
    dsNone = 0,
    dsOpen = 1,
    dsPaying = 2,
    dsClosing = 3,
    dsCheckFailed = 4,
    dsClosed = 5,
    dsCancelled = 6,
};

// One goods line of a sale, a return or an annulment (112 bytes).
struct TSaleLine {
    std::uint32_t Tag;        // 0x04000000 not yet registered, 0x04000070 registered
    std::uint32_t Reserved1;
    std::int64_t ItemKey;     // catalogue key; 0 in a text line
    char Name[40];            // blank-padded, no terminator (text line: zero-terminated when shorter)
    TMoney Quantity;          // negative in a compensating line
    TMoney Price;
    TMoney MaxDiscount;       // largest discount percent the goods may take
    TMoney Sum;               // Quantity x Price, half up to 0.01
    TMoney NetSum;            // after the receipt discount is spread
    std::int32_t LineGroup;
    std::uint32_t Reserved2;
    std::int64_t ReturnedQty; // sale line: quantity already returned or annulled.
                              // Return-document lines keep their source reference
                              // beside the record; these bytes go out as zero.
};
static_assert(sizeof(TSaleLine) == 112);
static_assert(offsetof(TSaleLine, Tag) == 0);
static_assert(offsetof(TSaleLine, Reserved1) == 4);
static_assert(offsetof(TSaleLine, ItemKey) == 8);
static_assert(offsetof(TSaleLine, Name) == 16);
static_assert(offsetof(TSaleLine, Quantity) == 56);
static_assert(offsetof(TSaleLine, Price) == 64);
static_assert(offsetof(TSaleLine, MaxDiscount) == 72);
static_assert(offsetof(TSaleLine, Sum) == 80);
static_assert(offsetof(TSaleLine, NetSum) == 88);
static_assert(offsetof(TSaleLine, LineGroup) == 96);
static_assert(offsetof(TSaleLine, Reserved2) == 100);
static_assert(offsetof(TSaleLine, ReturnedQty) == 104);

// One payment or refund (80 bytes).
struct TPaymentLine {
    std::uint32_t Tag;      // 0x06000000 not yet registered, 0x06000050 registered
    TPaymentMeans Means;
    TMoney Amount;
    std::int64_t Used;      // part already handed out / refunded. A refund's
                            // reference to its source lives beside the record.
    char Text[44];          // card data, zero-terminated; card number before the first '='
    char DocNumber[12];     // card transaction number
};
static_assert(sizeof(TPaymentLine) == 80);
static_assert(offsetof(TPaymentLine, Tag) == 0);
static_assert(offsetof(TPaymentLine, Means) == 4);
static_assert(offsetof(TPaymentLine, Amount) == 8);
static_assert(offsetof(TPaymentLine, Used) == 16);
static_assert(offsetof(TPaymentLine, Text) == 24);
static_assert(offsetof(TPaymentLine, DocNumber) == 68);

// One cash-in or cash-out (32 bytes).
struct TCashRecord {
    std::uint32_t Tag;        // 0x07000020
    TPaymentMeans Means;      // always pmCash
    TMoney Amount;            // not negative
    TDateTime Time;
    std::uint8_t Registered;  // 1 when the devices accepted it
    std::uint8_t Reserved[7];
};
static_assert(sizeof(TCashRecord) == 32);
static_assert(offsetof(TCashRecord, Means) == 4);
static_assert(offsetof(TCashRecord, Amount) == 8);
static_assert(offsetof(TCashRecord, Time) == 16);
static_assert(offsetof(TCashRecord, Registered) == 24);
static_assert(offsetof(TCashRecord, Reserved) == 25);

// The discount client of a sale (104 bytes).
struct TClientBlock {
    std::uint32_t Tag;        // 0x05000068
    char CardCode[44];        // zero-terminated
    char ClientName[40];      // zero-terminated
    TMoney DiscountPercent;
    std::uint8_t Reserved[8];
};
static_assert(sizeof(TClientBlock) == 104);
static_assert(offsetof(TClientBlock, CardCode) == 4);
static_assert(offsetof(TClientBlock, ClientName) == 48);
static_assert(offsetof(TClientBlock, DiscountPercent) == 88);
static_assert(offsetof(TClientBlock, Reserved) == 96);
