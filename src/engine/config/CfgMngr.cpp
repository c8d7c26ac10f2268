/*
 * Stores settings, devices and users as records in one file and puts an arriving users file into
 * service. The constructor opens or creates the record file and reads the users file; LoadConfig
 * is a separate, later call that fills PosSettings and passes the remaining records to its
 * handler. Appending answers a key, and that key is what later rewrites or deletes the record.
 * Size mirrors the file's length in memory: it bounds reads and rewrites and gives the next key.
 * Record methods take no lock, while the users file hand-over runs under ApplyMutex and takes Lock
 * briefly for the two file names.
 */
#include "CfgMngr.h"

#include <cstring>
#include <memory>

#include "ShowNote.h"

namespace {

const char* const kConfigName = "POS.dat";
const char* const kReadError = "Ошибка чтения файла кофигурации !\r\nКонфигурация не загружена!";
const char* const kFormatError = "Некорректный формат файла кофигурации !";
const char* const kCreateError = "Невозможно создать файл конфигурации !\r\nПриняты установки по умолчанию.";
const char* const kCreatedNote = "Не обнаружен файл конфигурации !\r\nПриняты установки по умолчанию.";
const char* const kDeskNumberError =
    "Недопустимый номер кассы в файле конфигурации !\r\nПринят номер кассы по умолчанию.";
const char* const kNoUserNumberError = "Нет свободного номера пользователя !\r\nПользователь не добавлен.";
const char* const kUsersRenameError = "Ошибка при обновлении каталога пользователей !";

// Builds the value byte by byte, so the result does not depend on the machine's byte order: 70 03
// 00 01 gives 0x01000370.
std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void StoreLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Folds only A-Z of the first argument; the second must already be lower case, or nothing matches.
bool SameLower(const std::string& name, const std::string& lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The device record body: the zero-padded path, then the settings block.
bool BuildDeviceBody(const std::string& path, const std::vector<std::uint8_t>& settings,
                     std::vector<std::uint8_t>& body) {
    // At 260 characters there would be no room for the terminator, and an embedded zero would cut
    // the path short when it is read back.
    if (path.size() >= kDriverPathSize || path.find('\0') != std::string::npos) return false;
    body.assign(kDriverPathSize, 0);
    std::memcpy(body.data(), path.data(), path.size());
    body.insert(body.end(), settings.begin(), settings.end());
    return true;
}

}  // namespace

// Path must be set before the file is opened or created. A failure in either leaves the file
// closed with Size 0, so the object still exists and LoadConfig reports the error. The result of
// reading the users file is ignored, because running without one is allowed.
TConfigManager::TConfigManager(std::string programFolder, std::string workFolder, TUserManager& users)
    : TNotifyObject(std::move(programFolder)), Users(users), WorkFolder(std::move(workFolder)) {
    Path = plat::Join(WorkFolder, kConfigName);
    // Only a missing file is created; an existing one that cannot be opened
    // stays untouched, and loading then fails.
    if (!plat::FileExists(Path) && !plat::DirExists(Path)) {
        CreateDefaultConfig();
    } else {
        OpenConfigFile();
    }
    LoadUsers(true);
}

TConfigManager::~TConfigManager() { CloseConfigFile(); }

// ---------------------------------------------------------------- file access

bool TConfigManager::CreateConfigFile() {
    CloseConfigFile();
    // CreateNew refuses a file that already exists, so an existing configuration is not
    // overwritten here.
    if (!File.Open(Path, plat::TOpenMode::CreateNew, true)) return false;
    Size = 0;
    plat::SyncDir(WorkFolder.empty() ? std::string(".") : WorkFolder);
    return true;
}

bool TConfigManager::OpenConfigFile() {
    CloseConfigFile();
    if (!File.Open(Path, plat::TOpenMode::ReadWrite, true)) return false;
    std::int64_t size = File.Size();
    // Keys are signed 32-bit offsets, so a file beyond 2147483647 bytes would hold records no key
    // can reach.
    if (size < 0 || size > INT32_MAX) {
        File.Close();
        return false;
    }
    Size = static_cast<std::uint32_t>(size);
    return true;
}

void TConfigManager::CloseConfigFile() {
    File.Close();
    Size = 0;
}

bool TConfigManager::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
    // The sum is formed in 64 bits and cannot wrap for 32-bit keys and 24-bit lengths. With the
    // file closed, Size is 0 and the call fails as well.
    if (!File.IsOpen() || offset < 0 || count < 0 || offset + count > Size) return false;
    return File.ReadAt(offset, buffer, count) == count;
}

bool TConfigManager::WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) {
    if (!File.IsOpen() || offset < 0 || count < 0 || offset + count > Size) return false;
    return File.WriteAt(offset, buffer, count);
}

bool TConfigManager::ReadHeader(std::int32_t key, std::uint32_t& header) {
    std::uint8_t raw[4];
    if (!ReadAt(key, raw, 4)) return false;
    header = LoadLE32(raw);
    return true;
}

// ---------------------------------------------------------------- records

std::int32_t TConfigManager::AppendRecord(std::int32_t type, const void* body, std::int64_t length) {
    // Answers the old end of the file as the key. The length must fit the header's low 24 bits, or
    // it would spill into the type byte. Because 0 also means failure, a settings record written
    // at offset 0 cannot be told from an error by the result alone.
    if (type < 0 || type > 255 || length < 0 || length > kConfigMaxBodyLength) return 0;
    if (!File.IsOpen() || (length > 0 && body == nullptr)) return 0;
    const std::int64_t key = Size;
    if (key + 4 + length > INT32_MAX) return 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 + length));
    // A user record, type 3 with 128 bytes, gets the header 0x03000080. Header and body then go
    // out in a single write.
    StoreLE32(bytes.data(), std::uint32_t(type) << 24 | std::uint32_t(length));
    if (length > 0) std::memcpy(bytes.data() + 4, body, static_cast<std::size_t>(length));
    if (!File.WriteAt(key, bytes.data(), static_cast<std::int64_t>(bytes.size())) || !File.Flush()) {
        // Cut a partial record back so that the file stays a valid sequence.
        File.Truncate(key);
        File.Flush();
        return 0;
    }
    // Size grows only after the flush succeeded; after a failure the next append starts at the
    // same key again.
    Size = static_cast<std::uint32_t>(key + 4 + length);
    return static_cast<std::int32_t>(key);
}

// The stored length must match exactly, since a different one would shift or overlap the records
// behind it and break their keys. The type is not checked, so the caller must pass a key of the
// right kind.
bool TConfigManager::RewriteRecord(std::int32_t key, const void* body, std::int64_t length) {
    std::uint32_t header = 0;
    if (!ReadHeader(key, header)) return false;
    if (std::int64_t(header & 0xFFFFFF) != length) return false;
    if (length > 0 && body == nullptr) return false;
    if (!WriteAt(std::int64_t(key) + 4, body, length)) return false;
    return File.Flush();
}

bool TConfigManager::DeleteRecord(std::int32_t key, std::int64_t length) {
    // The settings record is the file's signature; clearing it would make the
    // whole configuration unreadable.
    if (key <= 0) return false;
    std::uint32_t header = 0;
    if (!ReadHeader(key, header)) return false;
    if (std::int64_t(header & 0xFFFFFF) != length) return false;
    std::uint8_t raw[4];
    // Only the type is cleared: 0x03000080 becomes 0x00000080. The length has to stay, because
    // LoadConfig uses it to step to the next record.
    StoreLE32(raw, header & 0xFFFFFF);
    if (!WriteAt(key, raw, 4)) return false;
    return File.Flush();
}

bool TConfigManager::WriteDefaultSettings(const TPosSettings& settings) {
    if (!File.IsOpen() || Size != 0) return false;
    // The first record's key is 0 whether or not it was written; the size tells.
    AppendRecord(crSettings, &settings, sizeof settings);
    // 4 header bytes plus the 880-byte body make 884.
    return Size == 4 + sizeof(TPosSettings);
}

bool TConfigManager::SaveSettings(const TPosSettings& settings) {
    return RewriteRecord(0, &settings, sizeof settings);
}

std::int32_t TConfigManager::AppendDeviceRecord(const std::string& driverPath,
                                                const std::vector<std::uint8_t>& settings) {
    std::vector<std::uint8_t> body;
    if (!BuildDeviceBody(driverPath, settings, body)) return 0;
    return AppendRecord(crDevice, body.data(), static_cast<std::int64_t>(body.size()));
}

bool TConfigManager::RewriteDeviceRecord(std::int32_t key, const std::string& driverPath,
                                         const std::vector<std::uint8_t>& settings) {
    // RewriteRecord itself accepts key 0, which is the settings record; a device not stored yet
    // also has key 0 and must not reach it.
    if (key == 0) return false;
    std::vector<std::uint8_t> body;
    if (!BuildDeviceBody(driverPath, settings, body)) return false;
    return RewriteRecord(key, body.data(), static_cast<std::int64_t>(body.size()));
}

bool TConfigManager::DeleteDeviceRecord(std::int32_t key, std::uint32_t settingsSize) {
    if (key == 0) return false;
    // The stored body is the 260-byte path field plus the settings, so a block of 40 bytes needs a
    // record length of 300.
    return DeleteRecord(key, std::int64_t(kDriverPathSize) + settingsSize);
}

// Changes the caller's record: on success it keeps its new key and number, on failure both are put
// back.
std::int32_t TConfigManager::AddUserRecord(TUserRecord& user) {
    if (user.ConfigOffset != 0 || !File.IsOpen()) return 0;
    const std::int32_t oldNumber = user.UserNumber;
    const std::int32_t number = Users.NextUserNumber();
    if (number == 0) {
        ShowError(kNoUserNumberError);
        return 0;
    }
    // The stored body contains its own key, so the key must be known before the write.
    // AppendRecord uses the same Size as the record's offset, which makes the two agree.
    user.ConfigOffset = static_cast<std::int32_t>(Size);
    user.UserNumber = number;
    const std::int32_t key = AppendRecord(crUser, &user, sizeof user);
    if (key == 0) {
        user.ConfigOffset = 0;
        user.UserNumber = oldNumber;
    }
    return key;
}

bool TConfigManager::UpdateUserRecord(const TUserRecord& user) {
    // Turns away users without a record here: 0 is not stored, and built-in users carry -1 to -3.
    if (user.ConfigOffset <= 0) return false;
    return RewriteRecord(user.ConfigOffset, &user, sizeof user);
}

bool TConfigManager::DeleteUserRecord(const TUserRecord& user) {
    if (user.ConfigOffset <= 0) return false;
    return DeleteRecord(user.ConfigOffset, sizeof user);
}

// ---------------------------------------------------------------- loading

bool TConfigManager::LoadConfig(const TConfigRecordHandler& handler) {
    StoppedAt = -1;
    std::uint32_t header = 0;
    if (!ReadHeader(0, header)) {
        ShowError(kReadError);
        return false;
    }
    // Comparing the whole header checks type and body length at once, so the read into
    // TPosSettings below fits exactly.
    if (header != kConfigSettingsHeader) {
        ShowError(kFormatError);
        return false;
    }
    TPosSettings settings;
    if (!ReadAt(4, &settings, sizeof settings)) {
        ShowError(kReadError);
        return false;
    }
    // Takes effect before the other records are checked, so the settings stay in PosSettings even
    // if the scan fails later.
    PosSettings = settings;
    // A desk number the administrator form cannot give comes from a damaged
    // file; it would name shift files and number users outside their range.
    // The file keeps it until the settings are saved again.
    if (settings.DeskNumber < kMinDeskNumber || settings.DeskNumber > kMaxDeskNumber) {
        ShowError(kDeskNumberError);
        PosSettings.DeskNumber = DefaultPosSettings().DeskNumber;
    }

    std::int64_t position = 4 + sizeof(TPosSettings);
    while (position < Size) {
        // Also fails when fewer than 4 bytes remain, so a cut-off header at the end is an error
        // and not a normal end.
        if (!ReadHeader(static_cast<std::int32_t>(position), header)) {
            ShowError(kReadError);
            return false;
        }
        const std::int64_t length = header & 0xFFFFFF;
        if (position + 4 + length > Size) {
            ShowError(kFormatError);
            return false;
        }
        const std::uint8_t type = static_cast<std::uint8_t>(header >> 24);
        std::vector<std::uint8_t> body(static_cast<std::size_t>(length));
        // The start-up names a failed load itself; a body read has no note of its own.
        if (!ReadAt(position + 4, body.data(), length)) return false;
        // Deleted records are handed over too, with type 0, and the handler has to pass over them.
        // Without a handler the scan just checks the file to its end.
        const bool stop = handler && handler(static_cast<std::int32_t>(position), type, body.data(),
                                             static_cast<std::int32_t>(length));
        if (stop) {
            // The handler has named the record it could not use; the
            // workstation goes on with what was read so far, so that the
            // administrator can still log in and put the configuration right.
            StoppedAt = static_cast<std::int32_t>(position);
            return true;
        }
        position += 4 + length;
    }
    return true;
}

void TConfigManager::CreateDefaultConfig() {
    // Set before the attempt, so NewFile() answers true even when creating the file failed.
    Created = true;
    if (!CreateConfigFile()) {
        ShowError(kCreateError);
        return;
    }
    const TPosSettings defaults = DefaultPosSettings();
    if (!WriteDefaultSettings(defaults)) {
        // A file without its settings record would refuse every later start.
        CloseConfigFile();
        plat::RemoveFile(Path);
        ShowError(kCreateError);
        return;
    }
    ShowError(kCreatedNote);
}

// ---------------------------------------------------------------- users file

std::string TConfigManager::AcceptFile(const std::string& name) {
    // The comparison ignores letter case, so "Users.TXT" is claimed as well; an empty answer
    // declines the file.
    return SameLower(name, AcceptedName) ? Folder : std::string();
}

void TConfigManager::FileArrived(const std::string& name) {
    RecordPending(PendingName, name);
    ApplyUsersFile(false);
}

bool TConfigManager::ApplyUsersFile(bool reload) {
    // Held through deletion, renaming and loading, so two hand-overs cannot mix their steps. Lock
    // is taken inside it and released before the file work. ApplyMutex is not recursive, so
    // nothing called from here may enter this method again.
    std::lock_guard apply(ApplyMutex);
    std::string pending, current;
    {
        std::lock_guard g(Lock);
        // A pending arrival takes precedence over a plain reload. Otherwise "users.dat" itself is
        // made pending, and clearing CurrentName means nothing is deleted; LoadUsers(false) then
        // finds the name already right and skips the rename.
        if (reload && PendingName.empty()) {
            PendingName = UsersDatName();
            CurrentName.clear();
        }
        if (PendingName.empty()) return false;
        pending = PendingName;
        current = CurrentName;
    }
    // The old file is deleted only when it is neither the file the new one is
    // renamed over nor the new one itself: "users.dat" is replaced in one step,
    // so a users file exists at every moment.
    if (!current.empty() && current != UsersDatName() && current != pending && plat::IsPlainName(current)) {
        plat::RemoveFile(plat::Join(Folder, current));
    }
    {
        std::lock_guard g(Lock);
        CurrentName = PendingName;
        PendingName.clear();
    }
    return LoadUsers(false);
}

// With reload the file is read directly and CurrentName is not consulted; otherwise the current
// file is first moved to its fixed name. False can mean no current file, a failed rename, an
// unreadable file or contents not read completely.
bool TConfigManager::LoadUsers(bool reload) {
    std::string path;
    if (reload) {
        path = plat::Join(Folder, UsersDatName());
    } else {
        std::string current;
        {
            std::lock_guard g(Lock);
            current = CurrentName;
        }
        if (current.empty() || !plat::IsPlainName(current)) return false;
        const std::string target = plat::Join(Folder, UsersDatName());
        if (current != UsersDatName()) {
            // The arriving name may differ in letter case; the file in use is always "users.dat".
            {
                std::lock_guard g(Lock);
                // Set before the rename and kept if it fails, so the next hand-over does not
                // delete the file under the arriving name.
                CurrentName = UsersDatName();
            }
            if (!plat::RenameReplace(plat::Join(Folder, current), target)) {
                ShowError(kUsersRenameError);
                return false;
            }
            plat::SyncDir(Folder);
        }
        path = target;
    }
    std::string contents;
    if (!plat::ReadWholeFile(path, contents)) return false;
    return Users.LoadTextUsers(contents, reload);
}
