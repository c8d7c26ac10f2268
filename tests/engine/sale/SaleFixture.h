// The sale suites' fixture: an open shift of desk 7 in a temporary archive
// with the cashier's block, the scripted registrar as the only device, and the
// recording views (the sale view installed).
#pragma once
#include "ScriptedSale.h"

namespace saletest {

using namespace saleutil;
using TFakeRegistrar = TScriptedRegistrar;
using TTestHistory = TFailingHistory;
using ::Goods;

inline TUserRecord Cashier() {
    TUserRecord u{};
    u.Tag = 0x02000080;
    u.Rights = 1;
    u.Level = 1;
    std::memcpy(u.Name, "Ivanova", 7);
    std::memcpy(u.LoginCode, "1111", 4);
    u.UserNumber = 12;
    return u;
}

class TSaleTest : public TScriptedSaleTest<> {
protected:
    TSaleTest() : TScriptedSaleTest(Options()) {}
    static TScriptedSaleOptions Options() {
        TScriptedSaleOptions o;
        o.ShiftUser = Cashier();
        o.ShowSale = true;
        return o;
    }

    // An open sale on the current document.
    TSaleDocument& OpenSale() {
        TSaleDocument& d = CurrentSaleDocument();
        EXPECT_TRUE(OpenSaleDocument(PosShift, d));
        return d;
    }
};

}  // namespace saletest
