// A driver library whose entry points call the functions the test installed
// in its control block; without them it answers as a driver that is absent.
#include <cstdint>

#include "InProcessDriver.h"

// Unmangled C names and default visibility let the entry points and the control block getter be
// found by dlsym, even when the build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))
// A number cannot be a C++ function name, so the assembler defines it: ALIAS("1", IpOpen) makes
// global symbol 1 share IpOpen's address. The target must have C linkage and be defined in this
// file.
#define ALIAS(name, fn) asm(".globl \"" name "\"\n.set \"" name "\", " #fn)

// Every pointer starts null, so calls made before the test fills the block return 0 or do nothing.
static TInProcessDriverControl gCtl;

EXPORT TInProcessDriverControl* InProcessDriverControl() { return &gCtl; }

EXPORT std::uint8_t IpOpen(void* settings) { return gCtl.Open ? gCtl.Open(gCtl.Context, settings) : 0; }
EXPORT void IpClose() {
    if (gCtl.Close) gCtl.Close(gCtl.Context);
}
EXPORT std::uint8_t IpCheck() { return gCtl.Check ? gCtl.Check(gCtl.Context) : 0; }
EXPORT std::int32_t IpGetInfo(void* buffer, std::int32_t size) {
    return gCtl.GetInfo ? gCtl.GetInfo(gCtl.Context, buffer, size) : 0;
}
EXPORT std::uint8_t IpExecute(std::uint32_t command, void* data, std::int32_t size) {
    return gCtl.Execute ? gCtl.Execute(gCtl.Context, command, data, size) : 0;
}
// The callback is dropped, so this library never calls the host back.
EXPORT void IpSetHostCallback(TPosCommandCallback) {}
EXPORT std::uint8_t IpSetup(void*, std::int32_t) { return 0; }
EXPORT std::uint8_t IpGetDefaults(void* settings, std::int32_t size) {
    return gCtl.GetDefaults ? gCtl.GetDefaults(gCtl.Context, settings, size) : 0;
}

ALIAS("1", IpOpen);
ALIAS("2", IpClose);
ALIAS("3", IpCheck);
ALIAS("4", IpGetInfo);
ALIAS("5", IpExecute);
ALIAS("6", IpSetHostCallback);
ALIAS("7", IpSetup);
ALIAS("8", IpGetDefaults);
