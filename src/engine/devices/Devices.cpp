/*
 * Binds one driver library through entry points exported as "1" to "8" and forwards device calls
 * to them. The constructor decides whether the driver is usable: load, bind, read the information
 * block, then fetch default settings if it has any. A failure at any step leaves its reason in
 * Error and IsLoaded false, which the forwarding methods test before they call the driver.
 */
#include "Devices.h"

#include <cstring>

namespace {
constexpr std::size_t kMaxPath = 259;
}

TDevice::TDevice(const std::string& path, const std::string& programFolder)
    : Path(path.substr(0, kMaxPath)) {
    const std::string file = plat::ResolveDriverPath(Path, programFolder);
    if (!Module.Load(file, &Error)) return;

    FnOpen = reinterpret_cast<TDriverOpen>(Module.Symbol("1"));
    FnClose = reinterpret_cast<TDriverClose>(Module.Symbol("2"));
    FnCheck = reinterpret_cast<TDriverCheck>(Module.Symbol("3"));
    FnGetInfo = reinterpret_cast<TDriverGetInfo>(Module.Symbol("4"));
    FnExecute = reinterpret_cast<TDriverExecute>(Module.Symbol("5"));
    FnSetHostCallback = reinterpret_cast<TDriverSetHostCallback>(Module.Symbol("6"));
    FnSetup = reinterpret_cast<TDriverSetup>(Module.Symbol("7"));
    FnGetDefaults = reinterpret_cast<TDriverGetDefaults>(Module.Symbol("8"));

    bool accepted = false;
    // Entry points 5 to 7 may be absent: without 5 or 7, Execute or Setup answers false; without
    // 6, no callback is handed over.
    if (!FnOpen || !FnClose || !FnCheck || !FnGetInfo) {
        Error = "not a device driver (entry points 1-4 missing): " + file;
    } else if (FnGetInfo(&InfoBlock, sizeof(InfoBlock)) != static_cast<std::int32_t>(sizeof(InfoBlock))) {
        // Any answer but the block's exact size ends here, before SettingsSize is used.
        Error = "the driver gave no information block: " + file;
    } else if (InfoBlock.SettingsSize == 0) {
        accepted = true;
    } else if (!FnGetDefaults) {
        Error = "the driver has a settings block but no entry point 8: " + file;
    } else {
        SettingsBlock.assign(InfoBlock.SettingsSize, 0);
        if (FnGetDefaults(SettingsBlock.data(), static_cast<std::int32_t>(SettingsBlock.size())))
            accepted = true;
        else {
            SettingsBlock.clear();
            Error = "the driver gave no default settings: " + file;
        }
    }
    if (!accepted) {
        Module.Unload();
        // These addresses lie in the library just unloaded, so none may stay callable.
        FnOpen = nullptr; FnClose = nullptr; FnCheck = nullptr; FnGetInfo = nullptr;
        FnExecute = nullptr; FnSetHostCallback = nullptr; FnSetup = nullptr; FnGetDefaults = nullptr;
        return;
    }
    IsLoaded = true;
}

TDevice::~TDevice() {
    // Must precede the unload, because it calls into the library.
    Close();
    SettingsBlock.clear();
    Module.Unload();
}

std::string TDevice::Description() const {
    const char* d = InfoBlock.Description;
    // A description that fills the whole field has no terminator; the bound stops the scan there.
    return std::string(d, strnlen(d, sizeof(InfoBlock.Description)));
}

bool TDevice::Open(void* settings) {
    if (!IsLoaded) return false;
    if (FnSetHostCallback) FnSetHostCallback(HostCallback);
    IsOpened = FnOpen(settings) != 0;
    return IsOpened;
}

void TDevice::Close() {
    if (IsLoaded) {
        if (FnClose) FnClose();
        if (FnSetHostCallback) FnSetHostCallback(HostCallback);
    }
    IsOpened = false;
}

bool TDevice::Check() {
    if (!IsLoaded) return false;
    // An answer of 0 marks the device as not opened, without Close being called.
    if (FnCheck) IsOpened = FnCheck() != 0;
    return IsOpened;
}

bool TDevice::Execute(std::uint8_t command, void* data, std::int32_t size) {
    // IsOpened isn't tested, so a loaded but unopened driver still receives the command.
    if (!IsLoaded || !FnExecute) return false;
    return FnExecute(command, data, size) != 0;
}

bool TDevice::Setup(void* settings, std::int32_t size) {
    if (!IsLoaded || !FnSetup) return false;
    return FnSetup(settings, size) != 0;
}
