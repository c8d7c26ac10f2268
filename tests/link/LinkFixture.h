// A link on a virtual clock talking to the simulator over an in-memory pipe.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FPtrLink.h"
#include "RegSim.h"

class LinkFixture : public testing::Test {
protected:
    TManualClock Clock;
    TMemoryPipe Pipe{Clock};
    TScriptedErrorDialog Dialog;
    std::unique_ptr<TRegSim> Sim;
    TFPtrLink Link{Pipe.A(), Clock, &Dialog};

    void SetUp() override {
        TRegSimOptions o;
        o.StartClock = 45000.5;  // 15.03.2023 12:00
        // These tests send the closing commands ("18", "f80000000000") themselves.
        o.CloseOnFullPayment = false;
        Sim = std::make_unique<TRegSim>(Pipe.B(), Clock, o);
        Sim->AttachPumped(Pipe);
    }
    void TearDown() override { Pipe.SetPump(nullptr); }

    // A shift open with the cashier logged in, as after the driver's shift opening.
    void OpenShift() {
        Sim->Modify([](TRegSimState& st) {
            st.ShiftOpen = true;
            st.ShiftStart = st.Clock;
            st.CashierLoggedIn = true;
        });
    }
    // Sends one command the way the command layer does and counts it.
    bool Send(const std::string& cmd) { return Link.FPtrSendFrame(cmd, 0); }

    // How many times the registrar received / carried out a command.
    int Received(const std::string& cmd) const { return Count(Sim->Received(), cmd); }
    int Executed(const std::string& cmd) const { return Count(Sim->Executed(), cmd); }
    static int Count(const std::vector<std::string>& v, const std::string& s) {
        int n = 0;
        for (const auto& x : v)
            n += x == s;
        return n;
    }
};

// A sale line of `kopecks` with quantity 1.000 and a 40-character text.
inline std::string SaleLine(long kopecks, char letter = ' ') {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%c%08ld%08d01%-40s", letter, kopecks, 1000, "ITEM");
    return buf;
}
