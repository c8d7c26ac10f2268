// One loaded driver library: its bound entry points, its information block and
// its settings block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "DevEntrs.h"
#include "DynLib.h"

class TDevice {
public:
    // Loads and binds the library; the device exists even when that fails
    // (Loaded() false, LoadError() says why).
    explicit TDevice(const std::string& path, const std::string& programFolder = {});
    ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    // Hands the host callback to the driver, then opens it with `settings`
    // (nil re-opens with the settings the driver holds). Answers what the
    // driver answered; false when not loaded.
    bool Open(void* settings);
    void Close();
    bool Check();
    bool Execute(std::uint8_t command, void* data, std::int32_t size);
    bool Setup(void* settings, std::int32_t size);

    void SetOwnerKey(std::int32_t key) { OwnerKeyValue = key; }
    std::int32_t OwnerKey() const { return OwnerKeyValue; }
    const std::string& DriverPath() const { return Path; }
    // Info.Description up to its terminator (Windows-1251).
    std::string Description() const;
    const TDeviceInfo& Info() const { return InfoBlock; }
    std::vector<std::uint8_t>& Settings() { return SettingsBlock; }
    bool Loaded() const { return IsLoaded; }
    bool Opened() const { return IsOpened; }
    bool Required() const { return InfoBlock.Required != 0; }
    const std::string& LoadError() const { return Error; }

    TPosCommandCallback HostCallback = nullptr;

private:
    std::string Path;
    std::string Error;
    plat::TDynLib Module;
    std::int32_t OwnerKeyValue = 0;
    TDriverOpen FnOpen = nullptr;
    TDriverClose FnClose = nullptr;
    TDriverCheck FnCheck = nullptr;
    TDriverGetInfo FnGetInfo = nullptr;
    TDriverExecute FnExecute = nullptr;
    TDriverSetHostCallback FnSetHostCallback = nullptr;
    TDriverSetup FnSetup = nullptr;
    TDriverGetDefaults FnGetDefaults = nullptr;
    TDeviceInfo InfoBlock{};
    std::vector<std::uint8_t> SettingsBlock;
    bool IsLoaded = false;
    bool IsOpened = false;
};
