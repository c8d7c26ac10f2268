// Small pieces the sale-engine suites share: money and quantities in the
// engine's units, a fixed clock, a quiet device host, payments, catalogue
// lines, users, and the clearing of the engine's state between tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "Autorize.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "CashProc.h"
#include "CashSale.h"
#include "CashShift.h"
#include "DateTime.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RetCheck.h"
#include "SaleRecords.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ShowNote.h"

namespace saleutil {

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }
constexpr TMoney Qty(double q) { return Rub(q); }
constexpr TMoney Pct(double p) { return Rub(p); }

constexpr TDateTime kNow = 46000.5;
inline double FixedNow() { return kNow; }

// A host that takes every command a driver sends and does nothing.
inline std::uint8_t QuietHost(std::uint32_t, const char*, std::int32_t) { return 1; }

inline TPaymentLine Pay(TPaymentMeans means, TMoney amount, const std::string& text = "",
                        const std::string& docNumber = "") {
    return Payment(means, amount, text, docNumber);
}

// One line of the goods catalogue in its fixed columns: 6 unread characters,
// the code in 13, the name in 50, the price right-aligned in 15, then `tail`.
inline std::string CatalogLine(const std::string& code, const std::string& name, const std::string& price,
                               const std::string& tail = "") {
    std::string line = "000001";
    line += (code + std::string(13, ' ')).substr(0, 13);
    line += (name + std::string(50, ' ')).substr(0, 50);
    std::string p = std::string(15, ' ') + price;
    return line + p.substr(p.size() - 15) + tail + "\r\n";
}

inline TUserRecord MakeUser(TUserLevel level, const char* name, const char* code, std::int32_t number,
                            std::uint32_t rights = urKeyboard) {
    TUserRecord u{};
    u.Tag = kTagUserRecord;
    u.Rights = rights;
    u.Level = level;
    SetUserName(u, name);
    SetUserLoginCode(u, code);
    u.UserNumber = number;
    return u;
}

// Clears what the engine keeps between commands: the state machine and its
// pointers to the managers (nothing is freed), the sale's, the procedures' and
// the processor's state, the documents waiting to be stored, the settings, the
// shift and the registered user.
inline void ResetEngineState() {
    ResetPosStat();
    ResetCashSaleState();
    ResetCashProcState();
    ClearPendingReceiptParts();
    ClearPendingCashDocument();
    ClearPendingReturn();
    PosSettings = DefaultPosSettings();
    PosShift = TShiftRecord{};
    PosCashier = TUserRecord{};
    CommandDone = true;
    CommandsEnabled = true;
}

// The settings' reports folder at `path` (made), with no copies folder.
inline void UseReportsFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
    std::memcpy(PosSettings.ReportsFolder, path.data(), std::min(path.size(), sizeof PosSettings.ReportsFolder - 1));
    std::memset(PosSettings.ReportCopiesFolder, 0, sizeof PosSettings.ReportCopiesFolder);
}

// Lets go of what a test left open: the command window and its processor, the
// return and sale documents, the sale view, the archive browser's source.
inline void CloseEngine() {
    DestroyPosWindow();
    SetPosCommandProcessor({});
    FreeReturnDocument(PosReturnDocument);
    FreeCurrentSaleDocument();
    SetSaleView(nullptr);
    LastBrowseArguments = nullptr;
}

}  // namespace saleutil
