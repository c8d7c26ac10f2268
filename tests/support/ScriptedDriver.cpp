// A driver library whose every device command is handed to a function that
// the test installs: how the engine tests put a scripted registrar on the bus.
// Built once (torvane_scripted_driver) for every engine suite: its control
// block lives in the process, so each test program scripts its own.
#include <cstdint>
#include <cstring>

#include "DevEntrs.h"
#include "ScriptedDriver.h"

#ifndef SD_DESC
#define SD_DESC "Sale test registrar"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))
#define ALIAS(name, fn) asm(".globl \"" name "\"\n.set \"" name "\", " #fn)

static TScriptedDriverControl gCtl;

EXPORT TScriptedDriverControl* ScriptedDriverControl() { return &gCtl; }

EXPORT std::uint8_t SdOpen(void*) { return 1; }
EXPORT void SdClose() {}
EXPORT std::uint8_t SdCheck() { return 1; }
EXPORT std::int32_t SdGetInfo(void* buffer, std::int32_t size) {
    if (size != 80) return 0;
    TDeviceInfo info{};
    info.CommandMask = 0xFFFFFFFFFFull;
    info.Required = -1;
    std::strncpy(info.Description, SD_DESC, sizeof info.Description - 1);
    std::memcpy(buffer, &info, sizeof info);
    return 80;
}
EXPORT std::uint8_t SdExecute(std::uint32_t command, void* data, std::int32_t size) {
    return gCtl.Handler ? gCtl.Handler(gCtl.Context, command, data, size) : 1;
}
EXPORT void SdSetHostCallback(TPosCommandCallback) {}
EXPORT std::uint8_t SdSetup(void*, std::int32_t) { return 1; }
EXPORT std::uint8_t SdGetDefaults(void*, std::int32_t) { return 1; }

ALIAS("1", SdOpen);
ALIAS("2", SdClose);
ALIAS("3", SdCheck);
ALIAS("4", SdGetInfo);
ALIAS("5", SdExecute);
ALIAS("6", SdSetHostCallback);
ALIAS("7", SdSetup);
ALIAS("8", SdGetDefaults);
