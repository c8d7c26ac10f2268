// The shift and sale-time procedure suites' fixture: desk 7, the scripted
// registrar keeping a fiscal shift of its own as the only device, a real
// archive and the reports folder in a temporary folder, the user manager, the
// recording view, no shift yet. The pauses after the registrar opened its
// shift are counted, not waited.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedSale.h"

namespace procstest {

namespace fs = std::filesystem;

using namespace saleutil;
using TShiftRegistrar = TScriptedRegistrar;
using TTestHistory = TFailingHistory;

inline TUserRecord Cashier() { return MakeUser(ulCashier, "Ivanova", "1111", 12); }
inline TUserRecord Senior() { return MakeUser(ulSeniorCashier, "Petrova", "2222", 2); }

class TProcsTest : public TScriptedSaleTest<> {
protected:
    TProcsTest() : TScriptedSaleTest("procs") {
        Options.Users = TBuiltInCodes{};
        Options.ReportsInFolder = true;
        // The registrar's own fiscal shift: serial, Z counter, sales total,
        // document counter, last fiscal number.
        Reg.Serial = "ZT240MK0000042";
        Reg.ZCounter = 17;
        Reg.SalesTotal = 0;
        Reg.DocCounter = 300;
        Reg.LastFiscal = 120;
        Reg.KeepsShift = true;
    }

    // A shift opened through the procedure, with `user` registered.
    void OpenTheShift(const TUserRecord& user) {
        ASSERT_TRUE(OpenShift(user)) << (View.Notes.empty() ? std::string() : View.Notes.back().Text);
        ASSERT_EQ(PosShift.Status, ssOpen);
        Reg.ClearCalls();
        View.Notes.clear();
        Pauses.clear();
    }

    // Logs the built-in senior cashier in on the user manager.
    const TUserRecord& LoginBuiltInSenior() {
        const TBuiltInCodes codes;
        EXPECT_TRUE(Users->Login(pcEnter, codes.SeniorCashier));
        return *Users->CurrentUser();
    }

    // The documents of a shift file as stored, in order.
    static std::vector<TStoredDocument> StoredIn(const std::string& path) { return StoredDocuments(path); }
    // The user blocks of a shift file: (user number, closed).
    static std::vector<std::pair<std::int32_t, bool>> UserBlocksIn(const std::string& path) {
        std::vector<std::pair<std::int32_t, bool>> out;
        TSessionManager r;
        EXPECT_TRUE(r.OpenShiftFile(path, faReadOnly)) << path;
        r.EnumUsers([&](TSessionManager& m) {
            out.emplace_back(m.UserHeader.UserNumber, !m.UserOpen);
            return false;
        });
        return out;
    }

    std::string ShiftPath(const char* ext) const {
        return History->ShiftFolder() + THistoryManager::ShiftFileName(7, PosShift.ShiftNumber, ext);
    }
};

}  // namespace procstest
