// Texts shared by the receipt list of the sale screen and the list of the
// return form: the payment means' prompts and short labels, money and
// quantities with the regional decimal separator. Texts are UTF-8.
#pragma once
#include <string>

#include "POSTypes.h"

// The payment-mode prompt of the status line and the short label of payment
// and refund lines, by payment means 0..8; nullptr where a means has none.
struct TPaymentMeansLabel {
    const char* Prompt;
    const char* Short;
};
constexpr int kPaymentMeansCount = 9;
extern const TPaymentMeansLabel PaymentMeansLabels[kPaymentMeansCount];
// The texts of one means; empty for a means outside the table or without one.
std::string MeansPrompt(TPaymentMeans means);
std::string MeansLabel(TPaymentMeans means);

// A money value with two decimals and the regional separator, right-aligned in
// `width` characters (never cut). Exact for whole kopecks; a fraction of a
// kopeck is rounded half up.
std::string FormatMoney2(TMoney value, int width);
// A quantity in the shortest general form ("%g") with the regional separator.
std::string FormatQuantity(TMoney quantity);
