/*
 * Turns payment means, money and quantities into display text. The two label functions go through
 * one bounds-checked table look-up and give an empty string where it finds nothing. The two
 * formatters build ASCII digits in a local buffer, then put in the regional separator.
 */
#include "ReceiptText.h"

#include <cstdio>

#include "BaseCalc.h"
#include "Locale.h"

// The row position is the means' numeric value, so rows must keep their order; means 5 and 6 share
// their texts.
const TPaymentMeansLabel PaymentMeansLabels[kPaymentMeansCount] = {
    {nullptr, nullptr},
    {"РЕЖИМ ОПЛАТЫ ЧЕКА (магн. карта)", "магн. карта"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"РЕЖИМ ОПЛАТЫ ЧЕКА (обеды)", "обеды руб"},
    {"РЕЖИМ ОПЛАТЫ ЧЕКА (обеды)", "обеды руб"},
    {nullptr, nullptr},
    {"РЕЖИМ ОПЛАТЫ ЧЕКА (наличные)", "наличные руб"},
};

namespace {

const TPaymentMeansLabel* LabelsOf(TPaymentMeans means) {
    if (means < 0 || means >= kPaymentMeansCount) return nullptr;
    return &PaymentMeansLabels[means];
}

}  // namespace

std::string MeansPrompt(TPaymentMeans means) {
    const TPaymentMeansLabel* l = LabelsOf(means);
    // The null test matters: building a std::string from a null pointer is undefined.
    return l && l->Prompt ? l->Prompt : "";
}

std::string MeansLabel(TPaymentMeans means) {
    const TPaymentMeansLabel* l = LabelsOf(means);
    return l && l->Short ? l->Short : "";
}

std::string FormatMoney2(TMoney value, int width) {
    const TMoney kopecks = RoundToKopeck(value, rrHalfUp) / kKopeck;
    const bool negative = kopecks < 0;
    // Negated as unsigned, because negating the lowest signed value would overflow.
    const unsigned long long mag =
        negative ? 0ull - static_cast<unsigned long long>(kopecks) : static_cast<unsigned long long>(kopecks);
    char buf[48];
    // The sign is printed apart from the digits, so -5 kopecks keeps its minus: "-", 0, separator,
    // 05.
    std::snprintf(buf, sizeof buf, "%s%llu%c%02llu", negative ? "-" : "", mag / 100, plat::DecimalSeparator(),
                  mag % 100);
    std::string s = buf;
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string FormatQuantity(TMoney quantity) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(quantity) / static_cast<double>(kMoneyScale));
    std::string s = buf;
    // "%g" writes the C locale's decimal point, so both forms are replaced.
    for (char& c : s)
        if (c == '.' || c == ',') c = plat::DecimalSeparator();
    return s;
}
