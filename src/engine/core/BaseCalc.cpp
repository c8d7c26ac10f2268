/*
 * Does the sale model's rounding on integers alone. DivRound turns a quotient into a whole number,
 * RoundRaw builds on it to reach multiples of a step, and line sums, discounts and percents go
 * through one or the other. Factors are widened to 128 bits before they are multiplied, and
 * results narrow to TMoney at the end.
 */
#include "BaseCalc.h"

namespace {

TWideMoney Abs(TWideMoney v) { return v < 0 ? -v : v; }

}  // namespace

TWideMoney DivRound(TWideMoney num, TWideMoney den, TRoundRule rule) {
    // The remainder tests below need a positive divisor, so its sign moves to the numerator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    const TWideMoney mag = Abs(num);
    TWideMoney q = mag / den;
    const TWideMoney r = mag % den;
    switch (rule) {
    // For -5 / 2, q is 2 and r is 1: half up gives -3, half even keeps the even 2 and gives -2.
    case rrHalfUp:
        if (2 * r >= den) ++q;
        break;
    case rrHalfEven:
        if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
        break;
    case rrTruncate:
        break;
    }
    return negative ? -q : q;
}

TMoney RoundRaw(TWideMoney num, TWideMoney den, TMoney step, TRoundRule rule) {
    // Dividing by den x step rounds once; rounding to raw units first could create a false tie.
    return static_cast<TMoney>(DivRound(num, den * step, rule) * step);
}

TMoney LineSum(TMoney quantity, TMoney price) {
    return RoundRaw(static_cast<TWideMoney>(quantity) * price, kMoneyScale, kKopeck, rrHalfUp);
}

TMoney CalcLineDiscount(const TSaleLine& line, TMoney percent) {
    TMoney p = percent;
    if (percent > 0 && percent > line.MaxDiscount) p = line.MaxDiscount;
    // |Sum| x p in raw units over 10^8 is the discount in kopecks.
    const TWideMoney kopecks = DivRound(Abs(line.Sum) * static_cast<TWideMoney>(p), 100000000, rrHalfEven);
    // 12.50 at 5% is 125000 x 50000 / 10^8 = 62.5 kopecks, to the even 62, so 6200 raw.
    const TMoney raw = static_cast<TMoney>(kopecks * kKopeck);
    return line.Sum < 0 ? -raw : raw;
}

bool FindDiscountPercent(TMoney base, TMoney amount, TMoney& percent) {
    if (base <= 0) {
        percent = 0;
        return true;
    }
    const TWideMoney a = amount;
    const TWideMoney b = base;
    // Raw percents that reproduce the amount to within half a kopeck.
    const TWideMoney lo = DivRound((a - kKopeck / 2) * kHundredPercent, b, rrHalfEven);
    const TWideMoney hi = DivRound((a + kKopeck / 2) * kHundredPercent, b, rrHalfEven);
    // Whole percents, tenths, hundredths: amount x 10^k / base steps of 10^(4-k) raw.
    struct TStep { TWideMoney Scale; TWideMoney Raw; };
    static constexpr TStep kSteps[] = {{100, 10000}, {1000, 1000}, {10000, 100}};
    TWideMoney candidate = 0;
    // Coarsest step first, so the shortest percent wins: 25.00 of 200.00 tries 12%, outside
    // 124975..125025, then accepts 12.5% (125000).
    for (const TStep& s : kSteps) {
        candidate = DivRound(a * s.Scale, b, rrHalfEven) * s.Raw;
        if (lo <= candidate && candidate < hi) {
            percent = static_cast<TMoney>(candidate);
            return true;
        }
    }
    percent = static_cast<TMoney>(candidate);
    return false;
}

bool PercentOfAmount(TMoney amount, TMoney percent, TMoney& value) {
    // t / 10,000 is the exact value in kopecks, kept to the raw unit.
    const TWideMoney t = DivRound(static_cast<TWideMoney>(amount) * percent, kMoneyScale, rrHalfEven);
    // 0.50 at 1% gives t = 5000, half a kopeck: value becomes 0 and the answer is false.
    if ((t + kMoneyScale / 2) % kMoneyScale == 0) {
        value = static_cast<TMoney>(DivRound(t, kMoneyScale, rrTruncate) * kKopeck);
        return false;
    }
    value = static_cast<TMoney>(DivRound(t, kMoneyScale, rrHalfUp) * kKopeck);
    return true;
}

TSaleLine StoredCopy(const TReturnLine& line) {
    TSaleLine r = line.Line;
    r.ReturnedQty = 0;
    return r;
}

TPaymentLine StoredCopy(const TRefundPayment& refund) {
    TPaymentLine r = refund.Payment;
    r.Used = 0;
    return r;
}
