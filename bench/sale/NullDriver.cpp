// A driver library that takes every device command and answers it at once:
// the device on the bus of the goods-command benchmark, so that only the
// workstation's own work is timed.
#include <cstdint>
#include <cstring>

#include "DevEntrs.h"

#define EXPORT extern "C" __attribute__((visibility("default")))
#define ALIAS(name, fn) asm(".globl \"" name "\"\n.set \"" name "\", " #fn)

EXPORT std::uint8_t NdOpen(void*) { return 1; }
EXPORT void NdClose() {}
EXPORT std::uint8_t NdCheck() { return 1; }
EXPORT std::int32_t NdGetInfo(void* buffer, std::int32_t size) {
    if (size != static_cast<std::int32_t>(sizeof(TDeviceInfo))) return 0;
    TDeviceInfo info{};
    info.CommandMask = 0xFFFFFFFFFFull;
    info.Required = -1;
    std::strncpy(info.Description, "Null device", sizeof info.Description - 1);
    std::memcpy(buffer, &info, sizeof info);
    return static_cast<std::int32_t>(sizeof info);
}
EXPORT std::uint8_t NdExecute(std::uint32_t, void*, std::int32_t) { return 1; }
EXPORT void NdSetHostCallback(TPosCommandCallback) {}
EXPORT std::uint8_t NdSetup(void*, std::int32_t) { return 1; }
EXPORT std::uint8_t NdGetDefaults(void*, std::int32_t) { return 1; }

ALIAS("1", NdOpen);
ALIAS("2", NdClose);
ALIAS("3", NdCheck);
ALIAS("4", NdGetInfo);
ALIAS("5", NdExecute);
ALIAS("6", NdSetHostCallback);
ALIAS("7", NdSetup);
ALIAS("8", NdGetDefaults);
