// The driver library of the Зелта-240МК: nine entry points exported under the
// literal names "1" to "9". All state lives in one driver instance created at
// the first call; the serial port is opened at the first exchange.
#include <cstdint>
#include <cstring>
#include <memory>

#include "DevEntrs.h"
#include "FPtrCopy.h"
#include "FPtrStream.h"
#include "PortMap.h"
#ifdef ZELTA_QT_DIALOGS
#include "dlin_fptr_cfg_ext.h"
#include "dlin_fptr_dlg.h"
#endif

extern "C" {
__attribute__((visibility("default"))) std::uint8_t DriverOpen(void* settings);
__attribute__((visibility("default"))) void DriverClose();
__attribute__((visibility("default"))) std::uint8_t DriverCheck();
__attribute__((visibility("default"))) std::int32_t DriverGetInfo(void* buffer, std::int32_t size);
__attribute__((visibility("default"))) std::uint8_t DriverExecute(std::uint32_t command, void* data, std::int32_t size);
__attribute__((visibility("default"))) void DriverSetHostCallback(TPosCommandCallback callback);
__attribute__((visibility("default"))) std::uint8_t DriverSetup(void* settings, std::int32_t size);
__attribute__((visibility("default"))) std::uint8_t DriverGetDefaults(void* settings, std::int32_t size);
__attribute__((visibility("default"))) void DriverSetKeyboardCallback(TKeyboardCallback callback);
}

#define ZELTA_EXPORT(name, fn) asm(".globl \"" name "\"\n.set \"" name "\", " #fn)
ZELTA_EXPORT("1", DriverOpen);
ZELTA_EXPORT("2", DriverClose);
ZELTA_EXPORT("3", DriverCheck);
ZELTA_EXPORT("4", DriverGetInfo);
ZELTA_EXPORT("5", DriverExecute);
ZELTA_EXPORT("6", DriverSetHostCallback);
ZELTA_EXPORT("7", DriverSetup);
ZELTA_EXPORT("8", DriverGetDefaults);
ZELTA_EXPORT("9", DriverSetKeyboardCallback);

// Pointer types must match the declarations the host binds to.
static_assert(sizeof(&DriverOpen) == sizeof(TDriverOpen));

namespace {

struct TDriverInstance {
    std::string IniFile = plat::PortMapFileBeside(reinterpret_cast<const void*>(&DriverOpen));
    TSerialStream Port{"COM1", IniFile};
    TZeltaDriver Driver{Port, TSystemClock::Instance()};

    TDriverInstance() {
#ifdef ZELTA_QT_DIALOGS
        // The error dialog of the workstation's screens (a message box, or the
        // error stream when the host runs no Qt application).
        InstallFPtrQtDialogs();
        // The settings dialogs; without a running Qt application the setup
        // entry point answers false and changes nothing.
        Driver.SetupDialog = &FPtrQtSetupDialog();
#endif
        Driver.IniPath = IniFile;
        Driver.Ini = LoadDriverIni(IniFile);
        UsePortOfSettings();
    }
    void UsePortOfSettings() {
        Port.SetPortName(ShortString(Driver.CurrentSettings.PortName, sizeof Driver.CurrentSettings.PortName));
    }
};

TDriverInstance& Instance() {
    static TDriverInstance instance;
    return instance;
}

}  // namespace

extern "C" {

std::uint8_t DriverOpen(void* settings) {
    TDriverInstance& d = Instance();
    if (settings) {
        // The new block may name another port: close the old one first, then
        // open lazily with the new name.
        d.Driver.Docs.FPtrClose();
        std::memcpy(&d.Driver.CurrentSettings, settings, sizeof(TFPtrSettings));
        d.UsePortOfSettings();
    }
    return d.Driver.Open(settings) ? 1 : 0;
}

void DriverClose() { Instance().Driver.Close(); }

std::uint8_t DriverCheck() { return Instance().Driver.Check() ? 1 : 0; }

std::int32_t DriverGetInfo(void* buffer, std::int32_t size) { return Instance().Driver.GetInfo(buffer, size); }

std::uint8_t DriverExecute(std::uint32_t command, void* data, std::int32_t size) {
    return Instance().Driver.Execute(command, data, size) ? 1 : 0;
}

void DriverSetHostCallback(TPosCommandCallback callback) { Instance().Driver.StoredHostCallback = callback; }

std::uint8_t DriverSetup(void* settings, std::int32_t size) {
    TDriverInstance& d = Instance();
    bool ok = d.Driver.Setup(settings, size);
    d.UsePortOfSettings();
    return ok ? 1 : 0;
}

std::uint8_t DriverGetDefaults(void* settings, std::int32_t size) {
    return Instance().Driver.GetDefaults(settings, size) ? 1 : 0;
}

void DriverSetKeyboardCallback(TKeyboardCallback callback) { Instance().Driver.KeyboardCallback = callback; }

}  // extern "C"
