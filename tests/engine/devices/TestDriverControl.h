// The control block of the scripted test driver: what a test scripts and reads
// back. One declaration for the driver and the tests, so that the function that
// hands it out is called through the type it was defined with.
#pragma once
#include <cstdint>
#include <cstring>

#include "DevEntrs.h"

struct TTestDriverControl {
    std::uint8_t OpenAnswer = 1;
    std::uint8_t CheckAnswer = 1;
    std::uint8_t DefaultsAnswer = 1;
    std::uint8_t ExecAnswer[256];
    int ExecCalls[256];
    int OpenCalls = 0;
    int CloseCalls = 0;
    std::uint8_t LastOpenHadSettings = 0;
    std::uint8_t LastOpenSettings[64];
    TPosCommandCallback Callback = nullptr;
    // Every call as "<desc>:<event>", sent to the test's sink in order.
    void (*Sink)(const char* desc, const char* event) = nullptr;
    TTestDriverControl() {
        std::memset(ExecAnswer, 1, sizeof ExecAnswer);
        std::memset(ExecCalls, 0, sizeof ExecCalls);
        std::memset(LastOpenSettings, 0, sizeof LastOpenSettings);
    }
};

// The driver's export "TestDriverControl".
extern "C" {
using TTestDriverControlFn = TTestDriverControl* (*)();
}
