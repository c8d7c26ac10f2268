// Money arithmetic of the sale model: the rounding rules, the line sum, the
// discount operations, the tag rule, and the memory-only companions of the
// return records.
//
// Money values are raw integers (value x 10,000). Products and quotients are
// taken in 128 bits, so the results are exact for every value a TMoney holds
// as long as the rounded result fits in 64 bits.
#pragma once
#include <cstdint>
#include <limits>

#include "POSTypes.h"

using TWideMoney = __int128;

// How an exact quotient becomes a whole number of steps.
enum TRoundRule : std::uint8_t {
    rrHalfUp,    // half up on the magnitude, sign kept (line sums, prorated sums, recomputed discounts)
    rrHalfEven,  // nearest, an exact half to the even step (line discount, percent steps, raw unit)
    rrTruncate,  // toward zero
};

// The exact quotient num / den (den != 0) rounded to an integer.
TWideMoney DivRound(TWideMoney num, TWideMoney den, TRoundRule rule);

// The exact raw value num / den rounded to a multiple of `step` raw units.
TMoney RoundRaw(TWideMoney num, TWideMoney den, TMoney step, TRoundRule rule);

// A raw money value brought to whole kopecks.
inline TMoney RoundToKopeck(TMoney raw, TRoundRule rule) { return RoundRaw(raw, 1, kKopeck, rule); }
// True when the raw value is a whole number of kopecks.
inline bool IsWholeKopecks(TMoney raw) { return raw % kKopeck == 0; }

// a x b / den as a stored intermediate: to the raw unit, ties to even.
inline TMoney MulDivRaw(TMoney a, TMoney b, TMoney den) {
    return RoundRaw(static_cast<TWideMoney>(a) * b, den, 1, rrHalfEven);
}
// A money product (raw a x raw b / 10,000) stored as a raw value, ties to even.
inline TMoney MulMoney(TMoney a, TMoney b) { return MulDivRaw(a, b, kMoneyScale); }

// Quantity x Price rounded half up to a kopeck (a negative product by its magnitude).
TMoney LineSum(TMoney quantity, TMoney price);

// Discount of one line at `percent`: capped by the line's MaxDiscount (a
// surcharge, percent < 0, is never capped), |Sum| x percent to a kopeck with
// ties to even, negated for a negative line.
TMoney CalcLineDiscount(const TSaleLine& line, TMoney percent);

// The percent with the fewest decimals (whole, tenths, hundredths) that
// reproduces `amount` of `base` within half a kopeck. False when none does;
// `percent` is then the hundredths candidate. A base <= 0 gives 0 and true.
bool FindDiscountPercent(TMoney base, TMoney amount, TMoney& percent);

// `percent` of `amount` in whole kopecks, half up. False when the exact value
// lies on half a kopeck; `value` is then truncated toward zero.
bool PercentOfAmount(TMoney amount, TMoney percent, TMoney& value);

// ---- checked steps over stored values -----------------------------------------
//
// Counters and money values read from a file may carry anything. Every sum and
// every counter step over them goes through these: the checked forms answer
// false and leave `out` as it was when the exact result does not fit its type
// (the caller treats that as a damaged value), the saturating forms stop at the
// type's limit where a refusal would lose the rest of a file.

template <class T>
[[nodiscard]] constexpr bool CheckedAdd(T a, T b, T& out) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) return false;
    out = r;
    return true;
}
template <class T>
[[nodiscard]] constexpr bool CheckedSub(T a, T b, T& out) {
    T r;
    if (__builtin_sub_overflow(a, b, &r)) return false;
    out = r;
    return true;
}
template <class T>
[[nodiscard]] constexpr bool CheckedMul(T a, T b, T& out) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) return false;
    out = r;
    return true;
}
// value := value + 1.
template <class T>
[[nodiscard]] constexpr bool CheckedIncrement(T& value) {
    return CheckedAdd(value, T{1}, value);
}
template <class T>
constexpr T SaturatingAdd(T a, T b) {
    T r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}
template <class T>
constexpr T SaturatingSub(T a, T b) {
    T r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}
// total + amount when `raise`, total - amount otherwise.
[[nodiscard]] constexpr bool CheckedMove(TMoney total, TMoney amount, bool raise, TMoney& out) {
    return raise ? CheckedAdd(total, amount, out) : CheckedSub(total, amount, out);
}

// b when a > b, else a.
constexpr TMoney MinAmount(TMoney a, TMoney b) { return a > b ? b : a; }

// A sale or payment line is registered when both its type byte and its length
// are non-zero.
constexpr bool IsRegistered(std::uint32_t tag) { return (tag >> 24) != 0 && (tag & 0xFFFFFFu) != 0; }
// Length back to 0; the type stays.
constexpr void ClearRegistered(std::uint32_t& tag) { tag &= 0xFF000000u; }

// ---- return records and what lives beside them --------------------------------
//
// A line of a return document refers to the archived sale line it returns, and
// a refund to the archived payment it refunds. Those references live only in
// memory, beside the record: in the record's own 8 bytes (ReturnedQty of a
// line, Used of a payment) a stored or sent return record carries zero.
// StoredCopy gives the record as it must be written to a file or handed to a
// device.

struct TReturnLine {
    TSaleLine Line{};
    TSaleLine* SourceLine = nullptr;  // the archived line, or none (return without a receipt)
};

struct TRefundPayment {
    TPaymentLine Payment{};
    TPaymentLine* Source = nullptr;   // the archived payment, or none
};

TSaleLine StoredCopy(const TReturnLine& line);
TPaymentLine StoredCopy(const TRefundPayment& refund);
