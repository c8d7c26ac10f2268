// Users and login: the three built-in users, the users configured in
// "POS.dat" and the users of the back office's users file "users.dat".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The user's level; 0 stands for no user.
using TUserLevel = std::int32_t;
enum : TUserLevel {
    ulNone = 0,
    ulCashier = 1,
    ulSeniorCashier = 2,
    ulAdministrator = 3,
};

// Rights bits: bit n allows a login through POS command n (the login channel).
constexpr std::uint32_t urKeyboard = 0x00000001;        // pcEnter
constexpr std::uint32_t urCard = 0x00000100;            // pcCardData
constexpr std::uint32_t urScanner = 0x00000200;         // pcScanData
constexpr std::uint32_t urManualDiscount = 0x20000000;  // may grant a manual discount or surcharge

constexpr std::uint32_t kTagUserRecord = 0x02000080;
constexpr int kMaxLoginCode = 43;  // characters; LoginCode holds a terminator after them

// A user (128 bytes): the body of user records in "POS.dat", the header of
// user blocks in shift files and the data of dcCashierLogin/dcCashierLogout.
struct TUserRecord {
    std::uint32_t Tag;          // 0x02000080 in built-in and users-file records
    std::uint32_t Rights;       // ur* bits
    std::int32_t Level;         // TUserLevel
    std::int32_t ConfigOffset;  // key in "POS.dat"; 0 not stored; -1..-3 built-in
    char Name[40];              // Windows-1251; no terminator at 40 characters
    char LoginCode[44];         // 1..43 characters, zero-terminated
    std::uint8_t Reserved1[12];
    double CloseTime;           // shift files only
    std::int32_t UserNumber;
    std::uint8_t Reserved2[4];
};
static_assert(sizeof(TUserRecord) == 128);
static_assert(offsetof(TUserRecord, Tag) == 0);
static_assert(offsetof(TUserRecord, Rights) == 4);
static_assert(offsetof(TUserRecord, Level) == 8);
static_assert(offsetof(TUserRecord, ConfigOffset) == 12);
static_assert(offsetof(TUserRecord, Name) == 16);
static_assert(offsetof(TUserRecord, LoginCode) == 56);
static_assert(offsetof(TUserRecord, Reserved1) == 100);
static_assert(offsetof(TUserRecord, CloseTime) == 112);
static_assert(offsetof(TUserRecord, UserNumber) == 120);
static_assert(offsetof(TUserRecord, Reserved2) == 124);

// The user registered on the devices.
extern TUserRecord PosCashier;

// Field helpers: the text up to its terminator (or the field's end).
std::string UserName(const TUserRecord& user);
std::string UserLoginCode(const TUserRecord& user);
// Store a text, cut to the field, zero-padded.
void SetUserName(TUserRecord& user, std::string_view name);
void SetUserLoginCode(TUserRecord& user, std::string_view code);

// The login codes of the built-in users: program settings, never stored in
// "POS.dat", never written to a log, a shift file or a message.
struct TBuiltInCodes {
    std::string Administrator = "358460183";
    std::string SeniorCashier = "846305291";
    std::string Cashier = "530948162";
};
// Reads AdministratorCode=, SeniorCashierCode= and CashierCode= from the
// key=value file at `path` (the program folder's "Torvane.ini"); a missing
// file, a missing key or a value that is not 1..43 characters keeps the default.
TBuiltInCodes ReadBuiltInCodes(const std::string& path);
// "Torvane.ini" in the given folder.
std::string BuiltInCodesPath(const std::string& programFolder);

class TConfigManager;

class TUserManager {
public:
    using TUserList = std::vector<std::unique_ptr<TUserRecord>>;

    explicit TUserManager(const TBuiltInCodes& codes = {});
    ~TUserManager();
    TUserManager(const TUserManager&) = delete;
    TUserManager& operator=(const TUserManager&) = delete;

    // The current user, or nullptr. Stays valid until the next successful
    // login, DeleteUser of that user, FreeCurrentUser or destruction.
    TUserRecord* CurrentUser() const;
    bool FromTextList() const;
    std::int32_t CurrentUserNumber() const;
    TUserLevel CurrentUserLevel() const;
    std::string CurrentUserName() const;  // Windows-1251, at most 40 bytes

    // True when a user with `code` may log in through `channel` (the POS
    // command code); that user becomes current. Search order: built-in,
    // configured (first added first), users file (file order).
    bool Login(std::uint8_t channel, const char* code, std::int32_t length);
    bool Login(std::uint8_t channel, std::string_view code);

    // True when no user other than `except` holds `code`.
    bool IsCodeUnique(std::string_view code, const TUserRecord* except) const;

    // Configured users.
    TUserRecord* AddUser(const TUserRecord& record);
    bool DeleteUser(std::int32_t configOffset);
    std::int32_t NextUserNumber() const;
    // Moves every configured user's number from the old desk's block to the
    // new one's and rewrites its record through `config`.
    void RenumberUsers(std::int32_t oldDesk, std::int32_t newDesk, TConfigManager& config);

    // Current user, built-in, configured (last first), users file (last first).
    TUserRecord* FindUserByNumber(std::int32_t number) const;
    // Configured users, then users-file users, in list order; true ends the list in hand.
    void ForEachUser(const std::function<bool(TUserRecord&)>& callback);

    // Reads a users file (its whole contents) into the users-file list; a
    // current users-file user survives. True when the whole file was read.
    // Notes about bad lines are shown after the lists are unlocked.
    bool LoadTextUsers(std::string_view contents, bool reload);
    // Releases a current users-file user; CurrentUser becomes nullptr.
    void FreeCurrentUser();

    // The built-in users in their fixed order: administrator, senior cashier, cashier.
    const TUserRecord& BuiltInUser(int index) const { return BuiltIn[index]; }
    // The administrator's code, for the automatic first login after "POS.dat" was created.
    const char* AdministratorCode() const { return BuiltIn[0].LoginCode; }

    // Direct access for the administrator form; hold LockLists() while using
    // the lists or records taken from them (the users file may be reloaded
    // from the incoming-folder watcher thread).
    std::unique_lock<std::recursive_mutex> LockLists() const {
        return std::unique_lock<std::recursive_mutex>(Lock);
    }
    TUserList& ConfigUsers() { return Configured; }
    TUserList& TextUsers() { return FileUsers; }

private:
    bool IsCodeUniqueLocked(std::string_view code, const TUserRecord* except) const;
    bool InTextList(const TUserRecord* user) const;

    TUserRecord BuiltIn[3];
    TUserRecord* Current = nullptr;
    bool CurrentFromText = false;
    TUserList Configured;
    TUserList FileUsers;
    // A users-file user that stayed current over a reload; the manager alone owns it.
    std::unique_ptr<TUserRecord> KeptCurrent;
    mutable std::recursive_mutex Lock;
};

// The rights bits of a users-file line's columns 31-33 (keyboard, scanner,
// card); false when one of them is not a digit.
bool ParseRights(std::string_view text, std::uint32_t& rights);
