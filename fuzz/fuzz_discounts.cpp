// The discount-client catalogue "newcurclient.txt" as it arrives and is taken
// into use. Property: the discount a sale gets from the store-wide scale is
// never negative, and applied to a line it stays within 0-100 % of the line.
#include <cstring>

#include "BaseCalc.h"
#include "DscntMng.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    if (size == 0) return 0;
    // The first byte chooses the regional decimal separator.
    const char separator = (data[0] & 1) ? ',' : '.';
    fuzz::WriteFile(fuzz::PathOf("newcurclient.txt"), fuzz::Bytes(data + 1, size - 1));
    TDiscontManager m(fuzz::Folder(), separator);
    m.FileArrived("newcurclient.txt");
    m.ApplyPendingCatalog();
    for (TMoney amount : {TMoney{0}, TMoney{100}, TMoney{1000000}, TMoney{123456789000}, TMoney{-5000},
                          std::numeric_limits<TMoney>::max(), std::numeric_limits<TMoney>::min()}) {
        const TMoney percent = m.GetDiscount(amount);
        FUZZ_CHECK(percent >= 0);
        TSaleLine line{};
        line.Quantity = kMoneyScale;
        line.Price = line.Sum = line.NetSum = 1234500;
        line.MaxDiscount = kHundredPercent;
        const TMoney discount = CalcLineDiscount(line, percent);
        FUZZ_CHECK(discount >= 0 && discount <= line.Sum);
    }
    return 0;
}
