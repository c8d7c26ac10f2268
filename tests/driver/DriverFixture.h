// A driver wired to the scripted registrar over the link's in-memory pipe,
// on a manual clock, with a scripted error dialog.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FPtrCopy.h"
#include "FakeRegistrar.h"

inline TSaleLine MakeLine(const char* name, TMoney quantity, TMoney price, TMoney netSum = -1) {
    TSaleLine l{};
    l.Tag = kTagSaleLineNew;
    std::memset(l.Name, ' ', sizeof l.Name);
    std::memcpy(l.Name, name, std::min(std::strlen(name), sizeof l.Name));
    l.Quantity = quantity;
    l.Price = price;
    // Sum = quantity x price, half up to a kopeck.
    __int128 p = static_cast<__int128>(quantity < 0 ? -quantity : quantity) * price;
    TMoney sum = static_cast<TMoney>((p + 500000) / 1000000 * 100);
    l.Sum = quantity < 0 ? -sum : sum;
    l.NetSum = netSum == -1 ? l.Sum : netSum;
    l.MaxDiscount = kHundredPercent;
    return l;
}

inline TPaymentLine MakePayment(TPaymentMeans means, TMoney amount) {
    TPaymentLine p{};
    p.Tag = kTagPaymentLineNew;
    p.Means = means;
    p.Amount = amount;
    return p;
}

inline TCashRecord MakeCash(TMoney amount) {
    TCashRecord c{};
    c.Tag = kTagCashRecord;
    c.Means = pmCash;
    c.Amount = amount;
    return c;
}

// A user record as the workstation sends it: the name at offset 16.
inline std::vector<std::uint8_t> MakeUser(const char* name) {
    std::vector<std::uint8_t> u(128, 0);
    std::memcpy(u.data() + 16, name, std::min<std::size_t>(std::strlen(name), 40));
    return u;
}

constexpr TMoney R(double roubles) { return static_cast<TMoney>(roubles * 10000 + (roubles < 0 ? -0.5 : 0.5)); }

class TDriverTest : public ::testing::Test {
public:
    TManualClock Clock;
    TMemoryPipe Pipe{Clock};
    TFakeRegistrar Reg;
    TScriptedErrorDialog Dialog;
    TZeltaDriver Drv{Pipe.A(), Clock, &Dialog};

    void SetUp() override { Reg.Attach(Pipe); }

    // Opens the driver with `settings` (defaults when nil) on an open shift
    // and forgets the set-up traffic.
    void OpenDriver(const TFPtrSettings* settings = nullptr, bool shiftOpen = true) {
        TFPtrSettings s = settings ? *settings : FPtrDefaultSettings();
        Reg.ShiftOpen = shiftOpen;
        ASSERT_TRUE(Drv.Open(&s));
        Forget();
    }
    void Forget() {
        Reg.Commands.clear();
        Reg.Journal.clear();
        Dialog.Shown.clear();
    }

    bool Exec(std::uint32_t code, const void* data, std::int32_t size) {
        return Drv.Execute(code, const_cast<void*>(data), size);
    }
    bool Line(const TSaleLine& l) { return Exec(dcSaleLine, &l, sizeof l); }
    bool Pay(const TPaymentLine& p, std::uint32_t code = dcSalePayment) { return Exec(code, &p, sizeof p); }
};

// The command text of a goods line as the printer receives it.
inline std::string ItemFrame(char letter, const char* kopecks8, const std::string& text35) {
    return std::string(1, letter) + kopecks8 + "00001000" + "01" + FPtrToDeviceText(text35, 40);
}
