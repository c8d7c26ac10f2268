// "POS.dat" as the configuration manager opens and scans it, each record
// handed to the start-up's own record handler (devices are not loaded: no
// device manager exists). Property: a file that loads whole still loads whole
// after a user record is appended by the manager's own writer.
#include <cstring>

#include "Autorize.h"
#include "CashPrcs.h"
#include "CfgMngr.h"
#include "FuzzSupport.h"
#include "POSSet.h"
#include "POSStat.h"

namespace {
bool LoadWhole(TUserManager& users) {
    TConfigManager config(fuzz::Folder(), fuzz::Folder(), users);
    PosUsers = &users;
    const bool ok = config.LoadConfig(LoadConfigRecord) && config.ScanStoppedAt() < 0;
    PosUsers = nullptr;
    return ok;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    if (size == 0) return 0;  // a missing file is created with the defaults
    fuzz::WriteFile(fuzz::PathOf("POS.dat"), fuzz::Bytes(data, size));
    bool whole;
    {
        TUserManager users;
        whole = LoadWhole(users);
        if (whole) {
            TConfigManager config(fuzz::Folder(), fuzz::Folder(), users);
            PosUsers = &users;
            config.LoadConfig(LoadConfigRecord);
            TUserRecord u{};
            u.Tag = kTagUserRecord;
            u.Rights = 1;
            u.Level = ulCashier;
            SetUserName(u, "Appended");
            SetUserLoginCode(u, "918273645");
            whole = config.AddUserRecord(u) != 0;
            PosUsers = nullptr;
        }
    }
    PosSettings = DefaultPosSettings();
    if (!whole) return 0;
    TUserManager users;
    FUZZ_CHECK(LoadWhole(users));
    PosSettings = DefaultPosSettings();
    return 0;
}
