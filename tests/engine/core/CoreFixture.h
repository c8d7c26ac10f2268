// A clean engine core for each test: load values of the POS state and the
// gate, a recording view, a recording device bus and a scripted processor.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "CashPrcs.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "ShowNote.h"

struct TBusCall {
    TDeviceCommandCode Code;
    std::intptr_t Data;
    std::int32_t Size;
};

inline std::vector<TBusCall>& BusCalls() {
    static std::vector<TBusCall> calls;
    return calls;
}

inline bool RecordBusCall(TDeviceCommandCode code, void* data, std::int32_t size) {
    BusCalls().push_back({code, reinterpret_cast<std::intptr_t>(data), size});
    return false;  // the state layer ignores the answer
}

// One run of the processor as the gate made it.
struct TRun {
    std::uint32_t Code;
    const char* Text;
    std::int32_t Length;
    TPosState State;
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        BusCalls().clear();
        PosBroadcastHook = &RecordBusCall;
        CommandDone = true;
        CommandsEnabled = true;
        SetPosCommandProcessor([this](std::uint32_t code, const char* text, std::int32_t length) {
            Runs.push_back({code, text, length, PosState});
            if (Handler) return Handler(code, text, length);
            CommandDone = true;
            return true;
        });
    }
    void TearDown() override {
        DestroyPosWindow();
        SetPosCommandProcessor({});
        ResetPosStat();
        CommandDone = true;
        CommandsEnabled = true;
    }

    TRecordingView View;
    std::vector<TRun> Runs;
    // The scripted processor; empty: every command finishes with true.
    std::function<bool(std::uint32_t, const char*, std::int32_t)> Handler;
};
