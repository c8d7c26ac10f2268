// The start-up side of the engine's entrance: the configuration records
// handed to the device and user managers.
#include <cstring>
#include <string>

#include "Autorize.h"
#include "CashPrcs.h"
#include "Cp1251.h"
#include "DevMng.h"
#include "POSStat.h"
#include "ShowNote.h"

namespace {
constexpr std::int32_t kDevicePathSize = 260;

// The zero-terminated driver path at the start of a device record.
std::string DevicePath(const std::uint8_t* body, std::int32_t length) {
    const std::int32_t n = length < kDevicePathSize ? length : kDevicePathSize;
    if (n <= 0 || !body) return {};
    const char* p = reinterpret_cast<const char*>(body);
    return std::string(p, strnlen(p, static_cast<std::size_t>(n)));
}
}  // namespace

bool LoadConfigRecord(std::int32_t key, std::uint8_t type, const std::uint8_t* body, std::int32_t length) {
    switch (type) {
    case 0:  // deleted
        return false;
    case 2: {
        const std::string path = DevicePath(body, length);
        TDevice* dev = PosDevices ? PosDevices->AddDevice(path) : nullptr;
        if (!dev) {
            // Remembered so that the bus does not answer for the missing driver.
            if (PosDevices) PosDevices->MarkMissingDevice(path);
            ShowError("Устройство не проинсталировано: " + plat::Cp1251ToUtf8(path));
            return true;
        }
        const std::int64_t stored = static_cast<std::int64_t>(length) - kDevicePathSize;
        if (stored == static_cast<std::int64_t>(dev->Info().SettingsSize)) {
            if (stored > 0) std::memcpy(dev->Settings().data(), body + kDevicePathSize, static_cast<std::size_t>(stored));
            dev->SetOwnerKey(key);
            return false;
        }
        ShowError("Неверные данные конфигурации устройства :\r\n" + plat::Cp1251ToUtf8(dev->Description()));
        return true;
    }
    case 3: {
        if (length == static_cast<std::int32_t>(sizeof(TUserRecord)) && body) {
            TUserRecord user;
            std::memcpy(&user, body, sizeof user);
            if (PosUsers) PosUsers->AddUser(user);
            return false;
        }
        ShowError("Некорректная запись о пользователе в файле конфигурации");
        return true;
    }
    default:
        ShowError("Недопустимый тип записи в файле конфигурации");
        return true;
    }
}
