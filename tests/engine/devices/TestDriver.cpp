// A scripted driver library for the device-layer tests. Built several times
// with different definitions (description, required flag, settings size,
// entry points left out) so that the tests load distinct libraries.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "DevEntrs.h"
#include "TestDriverControl.h"

#ifndef TD_DESC
#define TD_DESC "Test device"
#endif
#ifndef TD_REQUIRED
#define TD_REQUIRED -1
#endif
#ifndef TD_SETTINGS
#define TD_SETTINGS 0
#endif
#ifndef TD_MASK
// Forty bits set, one for each command code from 0 to 39, so code 40 is not announced by a driver
// built with this default.
#define TD_MASK 0xFFFFFFFFFFull
#endif
#ifndef TD_INFO_ANSWER
#define TD_INFO_ANSWER 80
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))
// A C++ function cannot be named "1", so the assembler gives it a second exported name. This
// relies on extern "C": #fn must be the unmangled symbol.
#define ALIAS(name, fn) asm(".globl \"" name "\"\n.set \"" name "\", " #fn)

// One block per loaded library; the tests and the device under test reach the same copy.
static TTestDriverControl gCtl;

static void Emit(const char* event) {
    // Until a test installs a sink, events are dropped.
    if (gCtl.Sink) gCtl.Sink(TD_DESC, event);
}

EXPORT TTestDriverControl* TestDriverControl() { return &gCtl; }

EXPORT std::uint8_t TdOpen(void* settings) {
    ++gCtl.OpenCalls;
    gCtl.LastOpenHadSettings = settings != nullptr;
    // At most 64 bytes are kept for the tests to inspect.
    if (settings && TD_SETTINGS > 0)
        std::memcpy(gCtl.LastOpenSettings, settings, TD_SETTINGS < 64 ? TD_SETTINGS : 64);
    Emit(settings ? "open" : "open(nil)");
    return gCtl.OpenAnswer;
}
EXPORT void TdClose() {
    ++gCtl.CloseCalls;
    Emit("close");
}
EXPORT std::uint8_t TdCheck() {
    Emit("check");
    return gCtl.CheckAnswer;
}
EXPORT std::int32_t TdGetInfo(void* buffer, std::int32_t size) {
    // A size other than 80 is refused with 0 and the buffer stays untouched.
    if (size != 80) return 0;
    TDeviceInfo info{};
    info.CommandMask = TD_MASK;
    info.Required = TD_REQUIRED;
    info.SettingsSize = TD_SETTINGS;
    // Copies one byte less than the field holds; the zeroed structure supplies the terminator.
    std::strncpy(info.Description, TD_DESC, sizeof info.Description - 1);
    std::memcpy(buffer, &info, sizeof info);
    return TD_INFO_ANSWER;
}
EXPORT std::uint8_t TdExecute(std::uint32_t command, void* data, std::int32_t size) {
    // Only the low byte is the code, which keeps the index below 256 and the event text short
    // enough for its buffer.
    std::uint8_t code = command & 0xFF;
    ++gCtl.ExecCalls[code];
    char ev[16];
    std::snprintf(ev, sizeof ev, "exec%u", code);
    Emit(ev);
    return gCtl.ExecAnswer[code];
}
EXPORT void TdSetHostCallback(TPosCommandCallback cb) {
    gCtl.Callback = cb;
    Emit("callback");
}
EXPORT std::uint8_t TdSetup(void*, std::int32_t) { return 1; }
EXPORT std::uint8_t TdGetDefaults(void* settings, std::int32_t size) {
    if (!settings || size != TD_SETTINGS) return 0;
    // A recognisable fill that lets tests tell defaults from stored settings.
    std::memset(settings, 0x5A, size);
    return gCtl.DefaultsAnswer;
}

ALIAS("1", TdOpen);
ALIAS("2", TdClose);
ALIAS("3", TdCheck);
#ifndef TD_NO4
ALIAS("4", TdGetInfo);
#endif
ALIAS("5", TdExecute);
ALIAS("6", TdSetHostCallback);
ALIAS("7", TdSetup);
#ifndef TD_NO8
ALIAS("8", TdGetDefaults);
#endif
