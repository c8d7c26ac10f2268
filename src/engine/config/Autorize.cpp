/*
 * Decides who is logged in at the desk, by matching a login code and the channel it came through
 * against three groups of users: three built-in ones, configured ones added one by one, and those
 * of a text list that is replaced whole on each load. Current points into one of these groups or
 * at KeptCurrent, which owns the current user's record once its text list is gone. Lock guards the
 * groups and the current user, so whatever frees a record must deal with Current under the same
 * lock.
 */
#include "Autorize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BaseCalc.h"
#include "CfgMngr.h"
#include "Files.h"
#include "FilesLib.h"
#include "POSSet.h"
#include "ShowNote.h"

TUserRecord PosCashier{};

namespace {

// A field filled to its last byte has no terminating zero, so the length search is bounded by the
// field's size.
std::string FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// The whole field is zeroed first, so a shorter text leaves no tail of the previous one. Longer
// text is cut at maxLength, which must not exceed N.
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text, std::size_t maxLength) {
    std::memset(field, 0, N);
    const std::size_t n = std::min(text.size(), maxLength);
    if (n > 0) std::memcpy(field, text.data(), n);
}

// Blanks and control characters at both ends.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Columns first..last (1-based) of a line; shorter where the line ends, and
// empty (still inside the line, never a null view) past its end.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return line.substr(line.size());
    // Columns 3 to 8 become offset 2 and length 6.
    return line.substr(first - 1, last - first + 1);
}

// A decimal integer with an optional sign, nothing else.
bool ParseInt(std::string_view s, std::int32_t& out) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Ten digits at most keep the sum far inside 64 bits; the range check below then refuses
    // values such as 4294967296. Leading zeros count as digits, so eleven characters of them are
    // refused too.
    if (s.empty() || s.size() > 10) return false;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// Built-in users get the keyboard right alone, so Login refuses their codes on other channels.
// Their negative offsets and fixed numbers tell the three apart.
TUserRecord MakeBuiltIn(const char* name, TUserLevel level, std::int32_t offset, std::int32_t number,
                        const std::string& code) {
    TUserRecord u{};
    u.Tag = kTagUserRecord;
    u.Rights = urKeyboard;
    u.Level = level;
    u.ConfigOffset = offset;
    SetUserName(u, name);
    SetUserLoginCode(u, code);
    u.UserNumber = number;
    return u;
}

// Login applies the same limits, so a code refused here could not be used to log in.
bool ValidCode(const std::string& code) {
    return !code.empty() && code.size() <= static_cast<std::size_t>(kMaxLoginCode);
}

}  // namespace

std::string UserName(const TUserRecord& user) { return FieldText(user.Name, sizeof user.Name); }
std::string UserLoginCode(const TUserRecord& user) { return FieldText(user.LoginCode, sizeof user.LoginCode); }
void SetUserName(TUserRecord& user, std::string_view name) { SetField(user.Name, name, sizeof user.Name); }
void SetUserLoginCode(TUserRecord& user, std::string_view code) {
    SetField(user.LoginCode, code, kMaxLoginCode);
}

std::string BuiltInCodesPath(const std::string& programFolder) { return plat::Join(programFolder, "Torvane.ini"); }

// Starts from the default codes and replaces one for each usable line. An empty or overlong value
// is skipped, keeping what was there; of two usable lines with the same key the later wins. Keys
// are compared with their letter case.
TBuiltInCodes ReadBuiltInCodes(const std::string& path) {
    TBuiltInCodes codes;
    std::string text;
    if (!plat::ReadWholeFile(path, text)) return codes;
    ForEachTextLine(text, [&](std::string_view raw) {
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') return false;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view key = Trim(line.substr(0, eq));
        std::string value(Trim(line.substr(eq + 1)));
        if (!ValidCode(value)) return false;
        if (key == "AdministratorCode") codes.Administrator = value;
        else if (key == "SeniorCashierCode") codes.SeniorCashier = value;
        else if (key == "CashierCode") codes.Cashier = value;
        return false;
    });
    return codes;
}

// Each of the first three characters must be a digit, and any digit but 0 grants its right: "105"
// gives urKeyboard and urCard. Text shorter than three leaves `rights` untouched, while a
// non-digit may leave it partly filled, so use it only after true.
bool ParseRights(std::string_view text, std::uint32_t& rights) {
    static constexpr std::uint32_t bits[3] = {urKeyboard, urScanner, urCard};
    if (text.size() < 3) return false;
    rights = 0;
    for (int i = 0; i < 3; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        if (c != '0') rights |= bits[i];
    }
    return true;
}

TUserManager::TUserManager(const TBuiltInCodes& codes) {
    const TBuiltInCodes defaults;
    // Codes are checked again because the caller may pass ones that did not come from
    // ReadBuiltInCodes; each bad one falls back to its own default.
    auto pick = [](const std::string& c, const std::string& d) { return ValidCode(c) ? c : d; };
    BuiltIn[0] = MakeBuiltIn("\xE0\xE4\xEC\xE8\xED\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0\x20\xF1\xE8\xF1\xF2\xE5\xEC\xFB",
                             ulAdministrator, -1, 65533, pick(codes.Administrator, defaults.Administrator));
    BuiltIn[1] = MakeBuiltIn("\xF1\xF2\xE0\xF0\xF8\xE8\xE9\x20\xEA\xE0\xF1\xF1\xE8\xF0", ulSeniorCashier, -2, 65534,
                             pick(codes.SeniorCashier, defaults.SeniorCashier));
    BuiltIn[2] = MakeBuiltIn("\xEA\xE0\xF1\xF1\xE8\xF0", ulCashier, -3, 65535, pick(codes.Cashier, defaults.Cashier));
}

TUserManager::~TUserManager() = default;

// The manager keeps ownership, and the lock is released on return: DeleteUser, FreeCurrentUser or
// a later list load can free the record behind the pointer.
TUserRecord* TUserManager::CurrentUser() const {
    std::lock_guard g(Lock);
    return Current;
}

// Tells about the last login attempt: a failed one makes this false even while a user of the text
// list stays current.
bool TUserManager::FromTextList() const {
    std::lock_guard g(Lock);
    return CurrentFromText;
}

std::int32_t TUserManager::CurrentUserNumber() const {
    std::lock_guard g(Lock);
    return Current ? Current->UserNumber : 0;
}

TUserLevel TUserManager::CurrentUserLevel() const {
    std::lock_guard g(Lock);
    return Current ? Current->Level : ulNone;
}

std::string TUserManager::CurrentUserName() const {
    std::lock_guard g(Lock);
    return Current ? UserName(*Current) : std::string();
}

bool TUserManager::Login(std::uint8_t channel, const char* code, std::int32_t length) {
    if (code == nullptr || length < 1) {
        std::lock_guard g(Lock);
        CurrentFromText = false;
        return false;
    }
    return Login(channel, std::string_view(code, static_cast<std::size_t>(length)));
}

// The first match wins, in the order built-in, configured, text list. A failed attempt leaves the
// previous user current and clears only CurrentFromText.
bool TUserManager::Login(std::uint8_t channel, std::string_view code) {
    std::lock_guard g(Lock);
    CurrentFromText = false;
    if (code.empty() || code.size() > static_cast<std::size_t>(kMaxLoginCode)) return false;
    // Shifting a 32-bit value by 32 or more is undefined, so such channels are refused before the
    // shift.
    if (channel > 31) return false;
    const std::uint32_t bit = 1u << channel;
    // Channel n needs bit n of the user's rights; the right code on a channel the user lacks does
    // not match.
    auto matches = [&](const TUserRecord& u) {
        return (u.Rights & bit) != 0 && FieldText(u.LoginCode, sizeof u.LoginCode) == code;
    };
    for (auto& u : BuiltIn) {
        if (matches(u)) {
            Current = &u;
            return true;
        }
    }
    for (auto& u : Configured) {
        if (matches(*u)) {
            Current = u.get();
            return true;
        }
    }
    for (auto& u : FileUsers) {
        if (matches(*u)) {
            Current = u.get();
            CurrentFromText = true;
            return true;
        }
    }
    return false;
}

bool TUserManager::IsCodeUnique(std::string_view code, const TUserRecord* except) const {
    std::lock_guard g(Lock);
    return IsCodeUniqueLocked(code, except);
}

// The caller holds Lock. `except` is the record being edited, whose own code may stay: one holder
// of the code is accepted if it is that record, two are not. It is recognised by address, so a
// copy of the record does not count as the exception.
bool TUserManager::IsCodeUniqueLocked(std::string_view code, const TUserRecord* except) const {
    int found = 0;
    bool exceptFound = false;
    auto check = [&](const TUserRecord& u) {
        if (FieldText(u.LoginCode, sizeof u.LoginCode) != code) return;
        ++found;
        if (&u == except) exceptFound = true;
    };
    for (auto& u : BuiltIn) check(u);
    for (auto& u : Configured) check(*u);
    for (auto& u : FileUsers) check(*u);
    return found == 0 || (found == 1 && exceptFound);
}

TUserRecord* TUserManager::AddUser(const TUserRecord& record) {
    std::lock_guard g(Lock);
    // Records are allocated one by one, so the returned pointer and Current stay valid when the
    // vector grows.
    Configured.push_back(std::make_unique<TUserRecord>(record));
    return Configured.back().get();
}

bool TUserManager::DeleteUser(std::int32_t configOffset) {
    std::lock_guard g(Lock);
    auto it = std::find_if(Configured.begin(), Configured.end(),
                           [&](const auto& u) { return u->ConfigOffset == configOffset; });
    if (it == Configured.end()) return false;
    // Cleared before the erase, which frees the record Current points to.
    if (Current == it->get()) Current = nullptr;
    Configured.erase(it);
    return true;
}

// One more than the largest configured number, so gaps are not refilled: 3 and 7 give 8. With no
// positive number stored, counting starts at DeskNumber x kUsersPerDesk + 1. A result of 0 means
// no number is available.
std::int32_t TUserManager::NextUserNumber() const {
    std::lock_guard g(Lock);
    std::int32_t largest = 0;
    for (auto& u : Configured) largest = std::max(largest, u->UserNumber);
    // A stored number at the end of the range leaves none after it: 0.
    if (largest > 0) return CheckedIncrement(largest) ? largest : 0;
    std::int32_t first = 0;
    if (!CheckedMul(PosSettings.DeskNumber, kUsersPerDesk, first) || !CheckedIncrement(first) || first <= 0)
        return 0;
    return first;
}

// Each user keeps the position within the desk's block of numbers: going from desk 2 to desk 5
// adds 3 x kUsersPerDesk. The sum is made in 64 bits so that it can be range-checked before it is
// stored.
void TUserManager::RenumberUsers(std::int32_t oldDesk, std::int32_t newDesk, TConfigManager& config) {
    std::lock_guard g(Lock);
    for (auto& u : Configured) {
        // A stored number the move would carry out of range keeps its value.
        const std::int64_t moved = static_cast<std::int64_t>(u->UserNumber) -
                                   static_cast<std::int64_t>(oldDesk) * kUsersPerDesk +
                                   static_cast<std::int64_t>(newDesk) * kUsersPerDesk;
        if (moved >= INT32_MIN && moved <= INT32_MAX) u->UserNumber = static_cast<std::int32_t>(moved);
        config.UpdateUserRecord(*u);
    }
}

TUserRecord* TUserManager::FindUserByNumber(std::int32_t number) const {
    std::lock_guard g(Lock);
    // The current user comes first, so a number held twice resolves to the person logged in. This
    // is also how a user held only by KeptCurrent is found.
    if (Current && Current->UserNumber == number) return Current;
    for (auto& u : BuiltIn) {
        if (u.UserNumber == number) return const_cast<TUserRecord*>(&u);
    }
    // Searched from the end, so of several records with one number the latest added is returned.
    for (auto it = Configured.rbegin(); it != Configured.rend(); ++it) {
        if ((*it)->UserNumber == number) return it->get();
    }
    for (auto it = FileUsers.rbegin(); it != FileUsers.rend(); ++it) {
        if ((*it)->UserNumber == number) return it->get();
    }
    return nullptr;
}

// Built-in users are not visited. The callback runs with Lock held and must not add or delete
// users, which would invalidate the iteration.
void TUserManager::ForEachUser(const std::function<bool(TUserRecord&)>& callback) {
    std::lock_guard g(Lock);
    for (auto& u : Configured) {
        if (callback(*u)) break;
    }
    for (auto& u : FileUsers) {
        if (callback(*u)) break;
    }
}

// Takes no lock itself, so the caller must hold it. Membership goes by address, not by content.
bool TUserManager::InTextList(const TUserRecord* user) const {
    return user != nullptr && std::any_of(FileUsers.begin(), FileUsers.end(),
                                          [&](const auto& u) { return u.get() == user; });
}

// Replaces the text list. A malformed line ends the load with false, and the users read before it
// stay; a line with a wrong level or a code already in use is skipped and the result is still
// true.
bool TUserManager::LoadTextUsers(std::string_view contents, bool /*reload*/) {
    std::vector<int> badLevelLines;
    int badLine = 0;
    {
        std::lock_guard g(Lock);
        // The current user's record outlives the list it came from: it is
        // decided by ownership, since a failed login clears CurrentFromText
        // while the user stays current.
        if (InTextList(Current)) {
            for (auto& u : FileUsers) {
                // The move leaves a null entry in FileUsers, which the clear below discards before
                // anything dereferences it. The current user keeps this old record even if the new
                // list names the same person again.
                if (u.get() == Current) KeptCurrent = std::move(u);
            }
        } else if (KeptCurrent && KeptCurrent.get() != Current) {
            // Someone else is current by now, so nothing points to the kept record any more.
            KeptCurrent.reset();
        }
        // Emptied before reading, so that the uniqueness check does not compare new lines with the
        // old list.
        FileUsers.clear();

        int lineNumber = 0;
        ForEachTextLine(contents, [&](std::string_view line) {
            ++lineNumber;

            TUserRecord u{};
            u.Tag = kTagUserRecord;
            u.ConfigOffset = 0;
            std::int32_t level = 0;
            // Column 1 is the level, 3 to 8 the number, 10 to 29 the code and 31 to 33 the rights.
            // The length test comes first because line[0] is read without a check of its own.
            bool ok = line.size() >= 33 && ParseInt(Trim(Columns(line, 3, 8)), u.UserNumber) &&
                      ParseRights(Columns(line, 31, 33), u.Rights) && line[0] >= '0' && line[0] <= '9';
            if (!ok) {
                badLine = lineNumber;
                return true;
            }
            level = line[0] - '0';
            if (level < ulCashier || level > ulAdministrator) {
                badLevelLines.push_back(lineNumber);
                return false;
            }
            u.Level = level;
            // A line may end before column 40; the name is then empty.
            SetUserName(u, Trim(Columns(line, 40, 59)));
            SetUserLoginCode(u, Trim(Columns(line, 10, 29)));
            if (line.size() >= 61 && line[60] == '1') u.Rights |= urManualDiscount;
            // The earlier holder of a code wins, be it a built-in user, a configured one or a
            // previous line; the later line is dropped without a note.
            if (IsCodeUniqueLocked(UserLoginCode(u), nullptr)) FileUsers.push_back(std::make_unique<TUserRecord>(u));
            return false;
        });
    }
    // Notes after the lists are free again: a note is modal.
    if (!badLevelLines.empty()) {
        std::string numbers;
        for (int n : badLevelLines) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        ShowError(badLevelLines.size() == 1
                      ? "Неверный уровень пользователя в строке " + numbers +
                            " каталога пользователей !\r\nСтрока пропущена."
                      : "Неверный уровень пользователя в строках " + numbers +
                            " каталога пользователей !\r\nСтроки пропущены.");
    }
    if (badLine != 0) {
        ShowError("Ошибка в строке " + std::to_string(badLine) +
                  " каталога пользователей !\r\nПользователи с этой строки не загружены.");
        return false;
    }
    return true;
}

// Frees the record of a current user who came from a text list, whether it is kept aside or still
// listed. A built-in or configured user stays current, and only the flag is cleared.
void TUserManager::FreeCurrentUser() {
    std::lock_guard g(Lock);
    if (Current == nullptr) return;
    if (KeptCurrent && KeptCurrent.get() == Current) {
        KeptCurrent.reset();
        Current = nullptr;
    } else if (InTextList(Current)) {
        // InTextList has just found the record, so the search cannot return end(), which erase
        // would not accept. The search compares with Current, so Current is reset only afterwards.
        FileUsers.erase(std::find_if(FileUsers.begin(), FileUsers.end(),
                                     [&](const auto& u) { return u.get() == Current; }));
        Current = nullptr;
    }
    CurrentFromText = false;
}
