// The start-up side of the engine's entrance: the managers created and freed
// in their fixed order, and the configuration records handed to them.
#include <cstring>
#include <string>
#include <vector>

#include "Autorize.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "CashProc.h"
#include "CfgMngr.h"
#include "Cp1251.h"
#include "DevMng.h"
#include "DscntMng.h"
#include "FilesLib.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "NetMan.h"
#include "Notifier.h"
#include "POSSet.h"
#include "POSStat.h"
#include "PosView.h"
#include "Reports.h"
#include "ScrCfg.h"
#include "ShowNote.h"
#include "unEmplMgr.h"

namespace {
// Width of the path field, and so also the offset at which the driver's settings begin: a 300-byte
// record holds 260 bytes of path and 40 of settings.
constexpr std::int32_t kDevicePathSize = 260;

// The zero-terminated driver path at the start of a device record.
std::string DevicePath(const std::uint8_t* body, std::int32_t length) {
    // A record shorter than the path field is read only to its own end, and a path that fills the
    // field without a terminator stops at 260 bytes.
    const std::int32_t n = length < kDevicePathSize ? length : kDevicePathSize;
    if (n <= 0 || !body) return {};
    const char* p = reinterpret_cast<const char*>(body);
    return std::string(p, strnlen(p, static_cast<std::size_t>(n)));
}
}  // namespace

// True means the record could not be used. False covers loaded and deleted records, and also a
// second record of a loaded driver, although that one still shows the error.
bool LoadConfigRecord(std::int32_t key, std::uint8_t type, const std::uint8_t* body, std::int32_t length) {
    switch (type) {
    case 0:  // deleted
        return false;
    case 2: {
        const std::string path = DevicePath(body, length);
        bool duplicate = false;
        TDevice* dev = PosDevices ? PosDevices->AddDevice(path, nullptr, &duplicate) : nullptr;
        if (!dev) {
            ShowError("Устройство не проинсталировано: " + plat::Cp1251ToUtf8(path));
            // A second record of a driver that is loaded already is skipped:
            // the loaded one carries the commands.
            if (duplicate) return false;
            // Remembered so that the bus does not answer for the missing driver.
            if (PosDevices) PosDevices->MarkMissingDevice(path);
            return true;
        }
        // Worked out in 64 bits with a sign, so a record shorter than the path field gives a
        // negative number (100 bytes give -160) that matches no real settings size and is refused
        // before the copy.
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
        // The size must match exactly, because the bytes are copied over the structure as they
        // stand; the copy also avoids reading the fields from a possibly unaligned buffer.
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

// --- start-up and shut-down ---

namespace {
// Takes the variable itself by reference so that it can be cleared. Deleting null does nothing, so
// a manager that was never created, or is already freed, may be passed.
template <class T> void FreeManager(T*& manager) {
    delete manager;
    // Cleared so that nothing reaches a freed manager through its variable.
    manager = nullptr;
}

// An empty folder stays empty; adding a slash would turn it into the file system's root.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}
}  // namespace

// The order matters: the configuration manager is given a reference to the user manager, and
// loading the configuration fills both the users and the devices. On failure the managers made so
// far stay allocated until FreeManagers.
bool CreateManagers(const TStartupFolders& folders) {
    const std::string program = WithSlash(folders.ProgramFolder.empty() ? plat::ProgramFolder() : folders.ProgramFolder);
    const std::string work = folders.WorkFolder.empty() ? std::string(".") : folders.WorkFolder;

    PosUsers = new TUserManager(ReadBuiltInCodes(BuiltInCodesPath(program)));
    PosConfig = new TConfigManager(program, work, *PosUsers);
    PosDevices = new TDeviceManager(&SendPosCommand, program);
    PosBroadcastHook = &BroadcastToPosDevices;
    PosItems = new TItemsManager(program);
    PosItems->QuantityCallback = &SetLineQuantity;
    PosItems->SumCallback = &SetLineSum;
    PosDiscounts = new TDiscontManager(program);
    PosHistory = new THistoryManager(program);
    PosEmployees = new TEmployeesManager(program);
    PosNet = new TNetManager(program);
    PosScreenLayout = new TScreenManager(program);

    if (!PosConfig->LoadConfig(&LoadConfigRecord)) {
        ShowError("В результате ошибки при загрузке конфигурации дальнейшая работа невозможна.");
        PosView().Quit();
        return false;
    }

    // The order here decides who gets a file: the watcher moves it to the first manager whose
    // AcceptFile returns a folder. The pointers are borrowed, so these managers must outlive the
    // watcher.
    PosWatcher = new TNotifyThread(
        std::vector<TNotifyObject*>{PosItems, PosDiscounts, PosConfig, PosScreenLayout, PosEmployees});
    // Set before SetFolder, which starts the thread that reads the hook.
    PosWatcher->SetReportHook([] {
        if (PosHistory) WriteInterimReport(*PosHistory);
    });
    const char* incoming = PosSettings.IncomingFolder;
    // The setting is read no further than its array, even without a terminator. An empty folder
    // still starts the thread, which then idles until it is given another.
    PosWatcher->SetFolder(plat::Cp1251ToUtf8(std::string(incoming, strnlen(incoming, sizeof PosSettings.IncomingFolder))));

    CreatePosWindow();
    SetPosCommandProcessor(&ProcessPosCommand);
    PosDevices->OpenAll();
    SetPosState(psStart);

    if (PosConfig->NewFile()) {
        // The administrator logs in at once so that the settings can be made.
        const char* code = PosUsers->AdministratorCode();
        // The length leaves out the terminator: a four-character code is passed with 4.
        PostPosCommand(pcEnter, code, static_cast<std::int32_t>(std::strlen(code)));
    }
    return true;
}

void FreeManagers() {
    DestroyPosWindow();
    // Goes before the managers it points to, since its destructor joins the thread that calls
    // them. A report still queued for the GUI thread is dropped on the stop, so the join does not
    // wait for a call that this thread would have to run.
    FreeManager(PosWatcher);
    FreeManager(PosScreenLayout);
    FreeManager(PosNet);
    FreeManager(PosHistory);
    FreeManager(PosDiscounts);
    FreeManager(PosItems);
    FreeManager(PosDevices);
    PosBroadcastHook = nullptr;
    // Freed before the user manager, to which it was given a reference when it was created.
    FreeManager(PosConfig);
    FreeManager(PosUsers);
    FreeManager(PosEmployees);
}
