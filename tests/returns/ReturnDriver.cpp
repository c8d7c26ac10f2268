// A driver library whose every device command goes to a function that the
// test installs: how the return tests put a scripted registrar on the bus.
#include <cstdint>
#include <cstring>

#include "DevEntrs.h"

#ifndef RD_DESC
// Exports the driver entry points under the numeric names "1" to "8" and forwards device commands
// to a replaceable handler. A test fetches the shared control block through ReturnDriverControl
// and fills in Handler and Context; RdExecute then passes Context back with each command. With no
// handler set, commands just return 1.
#define RD_DESC "Return test registrar"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))
// A C++ function can't be named "1", so the assembler defines that symbol as a second name; extern
// "C" keeps fn unmangled for it.
#define ALIAS(name, fn) asm(".globl \"" name "\"\n.set \"" name "\", " #fn)

struct TReturnDriverControl {
    std::uint8_t (*Handler)(void* context, std::uint32_t command, void* data, std::int32_t size) = nullptr;
    void* Context = nullptr;
};

static TReturnDriverControl gCtl;

EXPORT TReturnDriverControl* ReturnDriverControl() { return &gCtl; }

EXPORT std::uint8_t RdOpen(void*) { return 1; }
EXPORT void RdClose() {}
EXPORT std::uint8_t RdCheck() { return 1; }
EXPORT std::int32_t RdGetInfo(void* buffer, std::int32_t size) {
    if (size != 80) return 0;
    TDeviceInfo info{};
    info.CommandMask = 0xFFFFFFFFFFull;
    info.Required = -1;
    std::strncpy(info.Description, RD_DESC, sizeof info.Description - 1);
    std::memcpy(buffer, &info, sizeof info);
    return 80;
}
EXPORT std::uint8_t RdExecute(std::uint32_t command, void* data, std::int32_t size) {
    return gCtl.Handler ? gCtl.Handler(gCtl.Context, command, data, size) : 1;
}
EXPORT void RdSetHostCallback(TPosCommandCallback) {}
EXPORT std::uint8_t RdSetup(void*, std::int32_t) { return 1; }
EXPORT std::uint8_t RdGetDefaults(void*, std::int32_t) { return 1; }

ALIAS("1", RdOpen);
ALIAS("2", RdClose);
ALIAS("3", RdCheck);
ALIAS("4", RdGetInfo);
ALIAS("5", RdExecute);
ALIAS("6", RdSetHostCallback);
ALIAS("7", RdSetup);
ALIAS("8", RdGetDefaults);
