// Sale and payment records as the sale screens build them, for the suites
// that put documents together by hand.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "BaseCalc.h"
#include "POSTypes.h"

// A goods line of one group, its sum the line sum of quantity and price.
inline TSaleLine Goods(const std::string& name, TMoney quantity, TMoney price, std::int64_t key = 1001) {
    TSaleLine l{};
    l.Tag = kTagSaleLine;
    l.ItemKey = key;
    std::memset(l.Name, ' ', sizeof l.Name);
    std::memcpy(l.Name, name.data(), std::min(name.size(), sizeof l.Name));
    l.Quantity = quantity;
    l.Price = price;
    l.MaxDiscount = kHundredPercent;
    l.Sum = LineSum(quantity, price);
    l.NetSum = l.Sum;
    l.LineGroup = 1;
    return l;
}

inline TPaymentLine Payment(TPaymentMeans means, TMoney amount, const std::string& text = "",
                            const std::string& docNumber = "") {
    TPaymentLine p{};
    p.Tag = kTagPaymentLine;
    p.Means = means;
    p.Amount = amount;
    std::memcpy(p.Text, text.data(), std::min<std::size_t>(text.size(), 43));
    std::memcpy(p.DocNumber, docNumber.data(), std::min<std::size_t>(docNumber.size(), 12));
    return p;
}
