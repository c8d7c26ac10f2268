// The sale suites' fixture: an open shift of desk 7 in a temporary archive
// with the cashier's block, the scripted registrar as the only device, and the
// recording views (the sale view installed).
#pragma once
#include "ScriptedSale.h"

namespace saletest {

using namespace saleutil;
using ::Goods;

inline TUserRecord Cashier() { return MakeUser(ulCashier, "Ivanova", "1111", 12); }

class TSaleTest : public TScriptedSaleTest<> {
protected:
    TSaleTest() {
        Options.ShiftUser = Cashier();
        Options.ShowSale = true;
    }

    // An open sale on the current document.
    TSaleDocument& OpenSale() {
        TSaleDocument& d = CurrentSaleDocument();
        EXPECT_TRUE(OpenSaleDocument(PosShift, d));
        return d;
    }
};

}  // namespace saletest
