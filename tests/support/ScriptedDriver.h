// The control block of the scripted test driver (ScriptedDriver.cpp): the
// function that answers every device command and its context.
#pragma once
#include <dlfcn.h>

#include <cstdint>

struct TScriptedDriverControl {
    std::uint8_t (*Handler)(void* context, std::uint32_t command, void* data, std::int32_t size) = nullptr;
    void* Context = nullptr;
};

// The control block of the scripted driver built as `library`; null when it
// does not load (dlerror() tells why).
inline TScriptedDriverControl* ScriptedDriver(const char* library) {
    void* h = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<TScriptedDriverControl* (*)()>(::dlsym(h, "ScriptedDriverControl"));
    return fn ? fn() : nullptr;
}
