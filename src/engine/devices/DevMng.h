// The device bus: every loaded driver, ordered by description, and the
// broadcast of device commands to those that take them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Devices.h"

class TDeviceManager {
public:
    explicit TDeviceManager(TPosCommandCallback callback, std::string programFolder = {});
    ~TDeviceManager();
    TDeviceManager(const TDeviceManager&) = delete;
    TDeviceManager& operator=(const TDeviceManager&) = delete;

    // Loads a driver and lists it under its description; nullptr when it did
    // not load as a driver or its description is listed already (letter case
    // ignored). *error (when given) says why; *duplicate (when given) tells
    // the second case from the first.
    TDevice* AddDevice(const std::string& path, std::string* error = nullptr, bool* duplicate = nullptr);
    // Closes and removes every device stored under `key` (0: not stored).
    void RemoveDevices(std::int32_t key);
    void OpenAll();
    void CheckAll();
    void CloseAll();
    // Sends the command to every device whose command set holds it; false
    // when a required device failed it, could not be re-opened, or a
    // configured driver is missing.
    bool SendCommand(std::uint8_t command, void* data, std::int32_t size);
    // True while a bus operation runs (nested ones included).
    bool Busy() const { return BusyCount > 0; }

    // A configured driver that could not be loaded: the bus then refuses
    // every command whose answer matters, so that nothing is reported as
    // registered without its printer.
    void MarkMissingDevice(const std::string& path) { Missing.push_back(path); }
    const std::vector<std::string>& MissingDevices() const { return Missing; }

    int Count() const { return static_cast<int>(List.size()); }
    TDevice* Device(int index) const { return List.at(index).get(); }
    TPosCommandCallback HostCallback() const { return Callback; }

private:
    struct TBusyScope;
    TPosCommandCallback Callback;
    std::string ProgramFolder;
    std::vector<std::unique_ptr<TDevice>> List;  // ascending description
    std::vector<std::string> Missing;
    int BusyCount = 0;
};

// Sends a command on PosDevices (true when there is no bus); installed as the
// state layer's broadcast hook by the start-up.
bool BroadcastToPosDevices(std::uint8_t command, void* data, std::int32_t size);
