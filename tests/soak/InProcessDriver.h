// The control block of the in-process driver library (InProcessDriver.cpp):
// a driver library whose entry points hand every call to functions the test
// installs, so that the engine's device bus drives a fiscal printer driver
// object living in the test program (the real driver code over an in-memory
// line on the test's clock).
#pragma once
#include <dlfcn.h>

#include <cstdint>

#include "DevEntrs.h"

struct TInProcessDriverControl {
    void* Context = nullptr;
    std::uint8_t (*Open)(void* context, void* settings) = nullptr;
    void (*Close)(void* context) = nullptr;
    std::uint8_t (*Check)(void* context) = nullptr;
    std::int32_t (*GetInfo)(void* context, void* buffer, std::int32_t size) = nullptr;
    std::uint8_t (*Execute)(void* context, std::uint32_t command, void* data, std::int32_t size) = nullptr;
    std::uint8_t (*GetDefaults)(void* context, void* settings, std::int32_t size) = nullptr;
};

// The control block of the library built as `library`; null when it does not
// load (dlerror() tells why).
inline TInProcessDriverControl* InProcessDriver(const char* library) {
    void* h = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<TInProcessDriverControl* (*)()>(::dlsym(h, "InProcessDriverControl"));
    return fn ? fn() : nullptr;
}
