// The configuration file "POS.dat" and the users file hand-over.
//
// "POS.dat" is a little-endian sequence of records without gaps: a 32-bit
// header (type in the high byte, body length in the low 24 bits) and the body.
// A record's key is the file offset of its header. The settings record comes
// first; device, user and deleted records follow in the order added. Records
// never move and the file never shrinks: deleting clears the type byte.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Autorize.h"
#include "Files.h"
#include "Notifier.h"
#include "POSSet.h"

using TConfigRecordType = std::uint8_t;
enum : TConfigRecordType {
    crDeleted = 0,
    crSettings = 1,
    crDevice = 2,
    crUser = 3,
};

constexpr std::uint32_t kConfigSettingsHeader = 0x01000370;  // type 1, 880 bytes
constexpr std::int64_t kConfigMaxBodyLength = 0xFFFFFF;
constexpr std::size_t kDriverPathSize = 260;  // zero-terminated path before a device's settings block

// One record of a scan: key, type, a copy of the body (valid during the call)
// and its length. Answers true to end the scan.
using TConfigRecordHandler =
    std::function<bool(std::int32_t key, std::uint8_t type, const std::uint8_t* body, std::int32_t length)>;

class TConfigManager : public TNotifyObject {
public:
    // programFolder receives "users.txt" and holds "users.dat"; "POS.dat" lies
    // in workFolder. Opens "POS.dat", or creates it with the defaults when there
    // is none; an existing file that cannot be opened is left as it is and the
    // following LoadConfig fails. Then reads "users.dat" if present.
    TConfigManager(std::string programFolder, std::string workFolder, TUserManager& users);
    ~TConfigManager() override;

    // --- the users file, claimed from the incoming folder ---
    std::string AcceptFile(const std::string& name) override;
    void FileArrived(const std::string& name) override;
    // Takes the pending users file into use, or with reload reads "users.dat"
    // again; true when the users were read.
    bool ApplyUsersFile(bool reload);
    bool LoadUsers(bool reload);
    static std::string UsersDatName() { return "users.dat"; }

    // --- records ---
    // The new record's key, or 0 when type or length is out of range or a write fails
    // (a partial append is cut back).
    std::int32_t AppendRecord(std::int32_t type, const void* body, std::int64_t length);
    // Writes body over the record at key when its stored length equals length.
    bool RewriteRecord(std::int32_t key, const void* body, std::int64_t length);
    // Clears the type byte of the record at key when its stored length equals length.
    bool DeleteRecord(std::int32_t key, std::int64_t length);

    bool WriteDefaultSettings(const TPosSettings& settings);  // only into an empty file
    bool SaveSettings(const TPosSettings& settings);

    // Device records: the driver path (at most 259 bytes) and the settings block.
    std::int32_t AppendDeviceRecord(const std::string& driverPath, const std::vector<std::uint8_t>& settings);
    bool RewriteDeviceRecord(std::int32_t key, const std::string& driverPath,
                             const std::vector<std::uint8_t>& settings);
    bool DeleteDeviceRecord(std::int32_t key, std::uint32_t settingsSize);
    // The same for a device object (OwnerKey, SetOwnerKey, DriverPath, Settings, Info).
    template <class TDev> bool AddDeviceRecord(TDev& device);
    template <class TDev> bool UpdateDeviceRecord(TDev& device);
    template <class TDev> bool DeleteDeviceRecord(TDev& device);

    // User records. AddUserRecord stores a user not stored yet (ConfigOffset 0)
    // with the next configured user number and answers its key, else 0.
    std::int32_t AddUserRecord(TUserRecord& user);
    bool UpdateUserRecord(const TUserRecord& user);
    bool DeleteUserRecord(const TUserRecord& user);

    // Reads and checks the file, fills PosSettings and hands every further
    // record to handler in file order. True when the configuration counts as
    // loaded: the end of the file was reached, or the handler ended the scan
    // (the records after it stay unread; see ScanStoppedAt).
    bool LoadConfig(const TConfigRecordHandler& handler);
    // Creates a new "POS.dat" holding the defaults.
    void CreateDefaultConfig();

    bool NewFile() const { return Created; }
    bool IsOpen() const { return File.IsOpen(); }
    std::uint32_t FileSize() const { return Size; }
    const std::string& ConfigPath() const { return Path; }
    // Key of the record at which the handler ended the last scan, -1 when it did not.
    std::int32_t ScanStoppedAt() const { return StoppedAt; }

private:
    bool CreateConfigFile();
    bool OpenConfigFile();
    void CloseConfigFile();
    bool ReadAt(std::int64_t offset, void* buffer, std::int64_t count);
    bool WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    bool ReadHeader(std::int32_t key, std::uint32_t& header);

    TUserManager& Users;
    std::string Path;
    std::string WorkFolder;
    plat::TFile File;
    std::uint32_t Size = 0;
    bool Created = false;
    std::int32_t StoppedAt = -1;
    const std::string AcceptedName = "users.txt";
    std::string PendingName;  // guarded by Lock
    std::string CurrentName;  // guarded by Lock
    // One hand-over at a time (watcher thread and a cashier's log-out).
    std::mutex ApplyMutex;
};

template <class TDev> bool TConfigManager::AddDeviceRecord(TDev& device) {
    if (device.OwnerKey() != 0) return false;
    std::vector<std::uint8_t> block = device.Settings();
    block.resize(device.Info().SettingsSize);
    std::int32_t key = AppendDeviceRecord(device.DriverPath(), block);
    if (key == 0) return false;
    device.SetOwnerKey(key);
    return true;
}

template <class TDev> bool TConfigManager::UpdateDeviceRecord(TDev& device) {
    if (device.OwnerKey() == 0) return false;
    std::vector<std::uint8_t> block = device.Settings();
    block.resize(device.Info().SettingsSize);
    return RewriteDeviceRecord(device.OwnerKey(), device.DriverPath(), block);
}

template <class TDev> bool TConfigManager::DeleteDeviceRecord(TDev& device) {
    if (device.OwnerKey() == 0) return false;
    return DeleteDeviceRecord(device.OwnerKey(), device.Info().SettingsSize);
}
