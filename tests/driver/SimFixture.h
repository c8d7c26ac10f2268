// A driver wired to the registrar simulator in-process (pumped pipe, manual
// clock) with a scripted error dialog.
#pragma once
#include <gtest/gtest.h>

#include "DriverFixture.h"
#include "RegSim.h"

class TSimDriverTest : public ::testing::Test {
public:
    TManualClock Clock;
    TMemoryPipe Pipe{Clock};
    TRegSim Sim{Pipe.B(), Clock, SimOptions()};
    TScriptedErrorDialog Dialog;
    TZeltaDriver Drv{Pipe.A(), Clock, &Dialog};

    // The simulator's own defaults (the covering payment closes the receipt,
    // as on the printer), with a fixed clock.
    static TRegSimOptions SimOptions() {
        TRegSimOptions o;
        o.StartClock = 46374.5;  // 18.12.2026 12:00
        return o;
    }
    void SetUp() override { Sim.AttachPumped(Pipe); }

    // Opens the driver, opens the shift on the registrar and forgets the traffic.
    void OpenDriver(const TFPtrSettings* settings = nullptr, bool openShift = true) {
        TFPtrSettings s = settings ? *settings : FPtrDefaultSettings();
        ASSERT_TRUE(Drv.Open(&s));
        if (openShift) {
            std::vector<std::uint8_t> shift(192, 0);
            ASSERT_TRUE(Exec(dcOpenShift, shift.data(), 192));
        }
        Mark();
    }
    // Everything before this point is left out of Commands() and Printed().
    void Mark() {
        ExecutedMark = Sim.Executed().size();
        ReceivedMark = Sim.Received().size();
        JournalMark = Sim.Journal().size();
        Dialog.Shown.clear();
    }
    bool Exec(std::uint32_t code, const void* data, std::int32_t size) {
        return Drv.Execute(code, const_cast<void*>(data), size);
    }
    bool Line(const TSaleLine& l) { return Exec(dcSaleLine, &l, sizeof l); }
    bool Pay(const TPaymentLine& p, std::uint32_t code = dcSalePayment) { return Exec(code, &p, sizeof p); }

    // Commands the registrar carried out since the mark, login frames left out.
    std::vector<std::string> Commands() const {
        std::vector<std::string> r, all = Sim.Executed();
        for (std::size_t i = ExecutedMark; i < all.size(); ++i)
            if (all[i].rfind("W  ", 0) != 0 && all[i] != "e") r.push_back(all[i]);
        return r;
    }
    // Every command frame received since the mark (queries and status requests left out).
    std::vector<std::string> Received() const {
        std::vector<std::string> r, all = Sim.Received();
        for (std::size_t i = ReceivedMark; i < all.size(); ++i) {
            const std::string& c = all[i];
            if (c == "\x05" || c == "\x11" || c == "S1" || c == "S2" || c == "S3" || c == "SV") continue;
            r.push_back(c);
        }
        return r;
    }
    std::vector<std::string> Printed() const {
        std::vector<std::string> all = Sim.Journal();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(JournalMark, all.size())), all.end());
    }
    // Each fragment is found in a journal line after the line of the one before.
    void ExpectPrinted(const std::vector<std::string>& fragments) const {
        std::vector<std::string> j = Printed();
        std::size_t at = 0;
        for (const std::string& f : fragments) {
            while (at < j.size() && j[at].find(f) == std::string::npos) ++at;
            EXPECT_LT(at, j.size()) << "not printed in order: " << f << "\n" << ::testing::PrintToString(j);
            if (at >= j.size()) return;
        }
    }

private:
    std::size_t ExecutedMark = 0, ReceivedMark = 0, JournalMark = 0;
};
