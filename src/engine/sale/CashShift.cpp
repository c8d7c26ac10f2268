#include "CashShift.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "Autorize.h"
#include "BaseCalc.h"
#include "Cash.h"
#include "Cp1251.h"
#include "CfgMngr.h"
#include "DateTime.h"
#include "DevMng.h"
#include "DscntMng.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "Reports.h"
#include "RetCheck.h"
#include "SalesDoc.h"
#include "ScrCfg.h"
#include "ServiceLib.h"
#include "SessnMng.h"
#include "ShowNote.h"
#include "unEmplMgr.h"

const char* const kHardwareFailureText =
    "Ошибка оборудования при сверке данных!\r\nСмена заблокирована по причине сбоя.";

namespace {

const char* const kCashierLoginFailedText = "Не удалось зарегистрировать кассира !";
const char* const kSeniorLoginFailedText = "Не удалось зарегистрировать\r\nстаршего кассира !";
const char* const kOpenFailedText = "Не удалось открыть смену !";
const char* const kNotOpenedText = "Невозможно продолжить неоткрытую смену !";
const char* const kAlreadyOpenText = "Попытка продолжить открытую смену ?!";
const char* const kUnknownDocumentText = "Смена не может быть продолжена.\r\nБыл проведен неизвестный документ !";
const char* const kForcedZReportText = "Смена не может быть продолжена.\r\nПринудительно был снят Z1-отчет !";
const char* const kBadAmountText = "Сумма неверна !";
const char* const kDrawerShortText = "Сумма наличных в кассе недостаточна !";
const char* const kKopecksText = "Сумма неверна !\r\nДопускается не более двух знаков после запятой.";
const char* const kNewShiftFileText = "Не удалось создать файл данных смены : ";
const char* const kZReportNotTakenText = "Z1-отчет не снят, смена не закрыта !";
const char* const kShiftBlockedSuffix = "\r\nСмена заблокирована.";
const char* const kOtherRegistrarText =
    "Смена не может быть продолжена.\r\nПодключен другой фискальный регистратор !\r\nФР смены: ";
const char* const kCashNotStoredText = "Неудача при записи кассового документа в архив!!!";
const char* const kCashPendingText = "Предыдущий документ не записан в архив !\r\nПродолжите смену.";
const char* const kPartNotStoredText = "Неудача при записи чека в архив!!!";
const char* const kX1NotStoredText = "Неудача при записи X1-отчета в архив!!!";

constexpr std::uint32_t kTagCashRecord = 0x07000020;
constexpr std::size_t kSerialLength = 16;

TShiftWaitFn gShiftWait;

// A cash document the registrar took but the shift file could not store: it
// is stored when the shift is continued, and until then no further cash
// document is sent.
struct TPendingCash {
    bool Set = false;
    bool Out = false;
    TCashRecord Record{};
    std::string File;  // the shift file it belongs in
};
TPendingCash gPendingCash;

// A cash document kept for another shift file than the current one waits for nothing any more.
bool CashWaiting() {
    if (gPendingCash.Set && (!PosHistory || PosHistory->FileName() != gPendingCash.File)) gPendingCash = TPendingCash{};
    return gPendingCash.Set;
}

// An X1 report the registrar printed while the shift file refused its
// marker: the marker is stored when the shift is continued, so that the file
// counts the registrar's documents. The shift file it belongs in; empty: none.
std::string gPendingX1File;

bool X1Waiting() {
    if (!gPendingX1File.empty() && (!PosHistory || PosHistory->FileName() != gPendingX1File)) gPendingX1File.clear();
    return !gPendingX1File.empty();
}

void ShiftPause() {
    if (gShiftWait)
        gShiftWait(kShiftStartPauseMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kShiftStartPauseMs));
}

bool Send(std::uint8_t code, void* data, std::int32_t size) { return BroadcastToPosDevices(code, data, size); }

// A serial number field up to its terminator, at most 16 characters.
std::string SerialText(const char* field) { return std::string(field, strnlen(field, kSerialLength)); }

// PosShift as a closed shift on the registrar's counters.
void TakeRegistrarFields(const TRegistrarStatus& status) {
    PosShift = TShiftRecord{};
    PosShift.DeskNumber = PosSettings.DeskNumber;
    const std::string serial = SerialText(status.RegistrarSerial);
    std::memcpy(PosShift.RegistrarSerial, serial.data(), serial.size());
    PosShift.ZCounter = static_cast<std::int32_t>(status.ZCounter);
    PosShift.DocCounter = static_cast<std::int32_t>(status.DocCounter);
    PosShift.Totals[0] = status.SalesTotal;
}

// Appending a document copies the archive's header into PosShift; a block
// is lifted only by continuing the shift, never by a write.
template <class TWrite>
bool WriteKeepingBlock(TWrite write) {
    const bool blocked = PosShift.Status == ssBlocked;
    const bool ok = PosHistory && write(*PosHistory);
    if (blocked) PosShift.Status = ssBlocked;
    return ok;
}

void BlockIfOpen() {
    if (PosShift.Status == ssOpen) PosShift.Status = ssBlocked;
}

bool WriteCashDocument(bool out, const TCashRecord& cash) {
    return WriteKeepingBlock([&](THistoryManager& h) {
        return out ? h.WriteCashOut(PosShift, cash) : h.WriteCashIn(PosShift, cash);
    });
}

// The cash document waiting since its store failed, stored now.
bool StorePendingCash() {
    if (!CashWaiting()) return true;
    if (!WriteCashDocument(gPendingCash.Out, gPendingCash.Record)) return false;
    gPendingCash = TPendingCash{};
    return true;
}

bool WriteX1Marker() {
    return WriteKeepingBlock([](THistoryManager& h) { return h.WriteX1Report(PosShift); });
}

// The X1 marker waiting since its store failed, stored now.
bool StorePendingX1() {
    if (!X1Waiting()) return true;
    if (!WriteX1Marker()) return false;
    gPendingX1File.clear();
    return true;
}

// The catalogues and the screen layout that arrived through the incoming
// folder; their answers do not stop the registration.
void TakeArrivedDataIntoUse() {
    if (PosScreenLayout) PosScreenLayout->LoadScreen(ScreenSections, "Screen.dat");
    if (PosItems) PosItems->SwitchToNewCatalog();
    if (PosDiscounts) PosDiscounts->ApplyPendingCatalog();
    if (PosEmployees) PosEmployees->ReloadCatalog();
}

// The archive's current header becomes PosShift with the given status.
void StoreShiftStatus(TShiftStatus status) {
    PosShift.Status = status;
    if (PosHistory) PosHistory->Header = PosShift;
}

// The receipt part that the registrar completed although its closing was not
// confirmed: stored as completed, so that the shift's totals and counters
// agree with the registrar again.
bool StoreRecoveredPart(TReceiptPart& part) {
    if (!PosHistory) return false;
    const TPartRecords records(part);
    TReceiptPartData data = PartArchiveData(part, records);
    data.Completed = true;
    return PosHistory->WriteReceiptPart(PosShift, data);
}

// The registrar completed the current part of the sale being closed.
bool RegistrarCompletedPart(const TRegistrarStatus& s) {
    TSaleDocument* d = PosDocument;
    if (!d || d->State != dsClosing || !d->CurrentPart) return false;
    return SaturatingSub(s.SalesTotal, PosShift.Totals[0]) == d->CurrentPart->Total &&
           s.LastFiscalNumber == static_cast<std::uint32_t>(PosShift.LastFiscalNumber) + 1;
}

// After a refused Z report: the registrar took it all the same (its answer was
// lost) when its Z counter is the one after this shift's.
bool ZReportTaken() {
    TRegistrarStatus s;
    if (!ReadRegistrarStatus(s)) return false;
    return SerialText(s.RegistrarSerial) == SerialText(PosShift.RegistrarSerial) &&
           s.ZCounter == static_cast<std::uint32_t>(PosShift.ZCounter) + 1;
}

}  // namespace

void SetShiftWait(TShiftWaitFn wait) { gShiftWait = std::move(wait); }

bool ReadRegistrarStatus(TRegistrarStatus& status) {
    status = TRegistrarStatus{};
    return Send(dcGetStatus, &status, sizeof status);
}

TMoney ParseCashAmount(const char* text, std::int32_t length, char decimalSeparator) {
    bool wholeKopecks = true;
    return ParseCashAmount(text, length, decimalSeparator, wholeKopecks);
}

TMoney ParseCashAmount(const char* text, std::int32_t length, char decimalSeparator, bool& wholeKopecks) {
    wholeKopecks = true;
    if (!text || length <= 0) return -1;
    const std::string s(text, strnlen(text, static_cast<std::size_t>(length)));
    const double units =
        PrefixToFloat(s, static_cast<int>(s.size()), std::numeric_limits<double>::quiet_NaN(), decimalSeparator);
    // A value no money field can hold is no amount either.
    if (!std::isfinite(units) || std::fabs(units) >= 9.0e14) return -1;
    // The registrar takes whole kopecks: a finer amount would be rounded there
    // and kept with its fraction here. The tolerance only absorbs the binary
    // error of the decimal text.
    const double kopecks = units * 100.0;
    wholeKopecks = std::fabs(kopecks - std::nearbyint(kopecks)) <= std::max(1e-7, std::fabs(kopecks) * 1e-15);
    return static_cast<TMoney>(std::nearbyint(units * static_cast<double>(kMoneyScale)));
}

// ---- registration ----------------------------------------------------------------------

bool RegisterCashier(const TUserRecord& user) {
    if (user.Level == ulNone) return false;
    TUserRecord u = user;  // the caller may pass PosCashier itself
    PosCashier = u;
    const TShiftStatus status = PosShift.Status;
    if (status == ssClosed || status == ssBlocked || status == ssEmergencyArchived) return true;
    if (status == ssOpen) {
        bool tolerated = false;
        if (!ReconcileWithRegistrar(PosShift, kReconcileShiftMask, tolerated)) {
            PosShift.Status = ssBlocked;
            return false;
        }
        TakeArrivedDataIntoUse();
    }
    if (!Send(dcCashierLogin, &u, sizeof u)) {
        ShowInfo(kCashierLoginFailedText);
        return false;
    }
    if (!PosHistory || !PosHistory->OpenUser(u)) {
        TUserRecord logout = u;
        Send(dcCashierLogout, &logout, sizeof logout);
        return false;
    }
    return true;
}

bool UnregisterCashier() {
    bool result = true;
    if (PosShift.Status == ssOpen) {
        result = false;
        if (PosCashier.Level != ulNone) {
            TUserRecord u = PosCashier;
            if (Send(dcCashierLogout, &u, sizeof u)) {
                if (PosHistory) PosHistory->CloseUser();
                result = true;
            }
        }
    }
    PosCashier = TUserRecord{};
    if (PosUsers && PosUsers->FromTextList()) {
        PosUsers->FreeCurrentUser();
        if (PosConfig) PosConfig->ApplyUsersFile(true);
    }
    return result;
}

void ResetShiftFromRegistrar() {
    PosShift = TShiftRecord{};
    TRegistrarStatus s;
    if (!ReadRegistrarStatus(s)) {
        ShowInfo(kHardwareFailureText);
        PosShift = TShiftRecord{};
        return;
    }
    TakeRegistrarFields(s);
}

bool LoginSeniorCashier(const TUserRecord& user) {
    if (user.Level == ulNone) return false;
    const TUserRecord u = user;
    if (PosShift.Status != ssClosed) {
        RegisterCashier(u);
        return true;
    }
    PosShift = TShiftRecord{};
    TRegistrarStatus s;
    if (!ReadRegistrarStatus(s)) {
        ShowInfo(kHardwareFailureText);
        return false;
    }
    if (!PosHistory || !PosHistory->ResumeShift(PosSettings.DeskNumber, s)) {
        TakeRegistrarFields(s);
        RegisterCashier(u);
        return false;
    }
    PosShift = PosHistory->Header;
    TShiftRecord sent = PosShift;
    if (Send(dcResumeShift, &sent, sizeof sent)) {
        ShiftPause();
        if (RegisterCashier(u)) return true;
        BlockIfOpen();
        ShowInfo(kSeniorLoginFailedText);
        return false;
    }
    BlockIfOpen();
    ShowInfo(kOpenFailedText);
    return false;
}

// ---- the shift ---------------------------------------------------------------------------

bool OpenShift(const TUserRecord& user) {
    if (PosShift.Status != ssClosed) return false;
    const TUserRecord u = user;
    // A shift still open on the registrar is closed there first.
    Send(dcCloseShift, nullptr, 0);
    if (PosDevices) PosDevices->CheckAll();
    PosShift = TShiftRecord{};
    TRegistrarStatus s;
    if (!ReadRegistrarStatus(s)) {
        ShowInfo(kHardwareFailureText);
        return false;
    }
    // Whatever waited for the old shift's file does not belong to a new one.
    ClearPendingReceiptParts();
    ClearPendingCashDocument();
    ClearPendingReturn();
    if (!PosHistory || !PosHistory->NewShift(PosSettings.DeskNumber, s)) {
        std::string name;
        if (PosHistory)
            name = PosHistory->ShiftFolder() +
                   THistoryManager::ShiftFileName(PosSettings.DeskNumber, PosHistory->Header.ShiftNumber, ".cur");
        TakeRegistrarFields(s);
        ShowInfo(kNewShiftFileText + name);
        return false;
    }
    PosShift = PosHistory->Header;
    TShiftRecord sent = PosShift;
    if (Send(dcOpenShift, &sent, sizeof sent)) {
        ShiftPause();
        if (RegisterCashier(u)) return true;
        BlockIfOpen();
        return false;
    }
    PosShift.Status = ssBlocked;
    ShowInfo(kOpenFailedText);
    return false;
}

bool ContinueShift() {
    switch (PosShift.Status) {
    case ssBlocked:
        break;
    case ssClosed:
        ShowInfo(kNotOpenedText);
        return false;
    case ssOpen:
        ShowInfo(kAlreadyOpenText);
        return false;
    default:
        return false;
    }
    if (PosDevices) PosDevices->CheckAll();
    TRegistrarStatus s;
    if (!ReadRegistrarStatus(s)) {
        ShowInfo(kHardwareFailureText);
        return false;
    }
    if (PosHistory) PosShift = PosHistory->Header;

    // Another registrar: its counters say nothing of this shift, and a Z
    // report taken there would close the wrong shift. The shift stays blocked
    // and its file as stored, until its own registrar is connected again.
    if (SerialText(s.RegistrarSerial) != SerialText(PosShift.RegistrarSerial)) {
        ShowInfo(kOtherRegistrarText + plat::Cp1251ToUtf8(SerialText(PosShift.RegistrarSerial)) +
                 "\r\nподключен ФР: " + plat::Cp1251ToUtf8(SerialText(s.RegistrarSerial)));
        PosShift.Status = ssBlocked;
        return false;
    }

    // The documents the registrar took while the shift file refused them are
    // stored first, so that the shift's counters include them.
    if (!StorePendingReceiptParts()) {
        ShowInfo(std::string(kPartNotStoredText) + kShiftBlockedSuffix);
        PosShift.Status = ssBlocked;
        return false;
    }
    if (!StorePendingCash()) {
        ShowInfo(std::string(kCashNotStoredText) + kShiftBlockedSuffix);
        PosShift.Status = ssBlocked;
        return false;
    }
    if (!StorePendingX1()) {
        ShowInfo(std::string(kX1NotStoredText) + kShiftBlockedSuffix);
        PosShift.Status = ssBlocked;
        return false;
    }
    bool partlyRegistered = false;
    if (!StorePendingReturn() || !StoreUndecidedReturn(s.DocCounter, partlyRegistered)) {
        ShowInfo(kReturnNotStoredNote);
        PosShift.Status = ssBlocked;
        return false;
    }

    // The cashier is registered again on the resumed shift; the shift is open
    // again only when that registration found it in agreement with the registrar.
    const auto resume = [] {
        StoreShiftStatus(ssOpen);
        RegisterCashier(PosCashier);
        return PosShift.Status == ssOpen;
    };
    const auto unexplained = [] {
        ShowInfo(kUnknownDocumentText);
        StoreShiftStatus(ssEmergencyCurrent);
        RegisterCashier(PosCashier);
        return false;
    };

    // A return the registrar holds only some refunds of.
    if (partlyRegistered) return unexplained();

    if (s.ZCounter == static_cast<std::uint32_t>(PosShift.ZCounter)) {
        if (s.SalesTotal == PosShift.Totals[0]) {
            const auto doc = static_cast<std::uint32_t>(PosShift.DocCounter);
            const auto fiscal = static_cast<std::uint32_t>(PosShift.LastFiscalNumber);
            if (s.DocCounter == doc) return resume();
            if (s.DocCounter == doc + 1 && s.LastFiscalNumber == fiscal + 1) {
                PosShift.DocCounter = static_cast<std::int32_t>(s.DocCounter);
                PosShift.LastFiscalNumber = static_cast<std::int32_t>(s.LastFiscalNumber);
                return resume();
            }
            // The shift file numbers documents the registrar never counted (a
            // return or annulment stored cancelled after the devices refused
            // it, a refused cash document stored unconfirmed): the registrar's
            // counter is then below the file's although nothing fiscal differs.
            // The file keeps its counter, for its numbers only rise; the
            // registration that follows takes the registrar's counter for the
            // next reconciliation.
            if (THistoryManager::RegistrarCountsFewerDocuments(PosShift, s)) {
                if (s.LastFiscalNumber == fiscal) return resume();
                // The registrar printed one fiscal document the file lacks, as
                // above, on top of that offset: its fiscal number is taken and
                // the file's counter goes one up, past the missing document.
                if (s.LastFiscalNumber == fiscal + 1 &&
                    PosShift.DocCounter < std::numeric_limits<std::int32_t>::max()) {
                    PosShift.DocCounter = static_cast<std::int32_t>(doc + 1);
                    PosShift.LastFiscalNumber = static_cast<std::int32_t>(s.LastFiscalNumber);
                    return resume();
                }
            }
            return unexplained();
        }
        if (RegistrarCompletedPart(s)) {
            // The registrar printed the receipt being closed: it is stored as
            // completed and the sale goes on with its next part.
            TSaleDocument& d = *PosDocument;
            TReceiptPart* part = d.CurrentPart;
            // Not stored: the part stays the one being closed, and the next
            // continuation tries again.
            if (!StoreRecoveredPart(*part)) {
                ShowInfo(kPartNotStoredText);
                PosShift.Status = ssBlocked;
                return false;
            }
            part->State = dsClosed;
            PosShift.Status = ssOpen;
            RegisterCashier(PosCashier);
            ConfirmRecoveredPart(*part);
            SetCurrentReceiptPart(d, NextReceiptPart(&d, part));
            return PosShift.Status == ssOpen;
        }
        return unexplained();
    }

    ShowInfo(kForcedZReportText);
    TSaleDocument* d = PosDocument;
    if (d && s.ZCounter == static_cast<std::uint32_t>(PosShift.ZCounter) + 1 &&
        s.DocCounter == static_cast<std::uint32_t>(PosShift.DocCounter) + 1 && s.SalesTotal == 0 &&
        (d->State == dsPaying || d->State == dsCheckFailed) && d->TotalToPay > 0) {
        d->TotalToPay = 0;
        d->Change = 0;
        ResetSaleDocument(*d);
    }
    StoreShiftStatus(ssEmergencyArchived);
    return false;
}

bool CloseShift(const TUserRecord& user) {
    const TShiftStatus status = PosShift.Status;
    if (status == ssClosed) return true;
    if (status == ssBlocked) return false;
    if (user.Level == ulNone) return false;
    const TUserRecord u = user;
    if (status == ssOpen) {
        if (PosCashier.Level != ulNone && std::memcmp(&PosCashier, &u, sizeof u) != 0 && !UnregisterCashier())
            return false;
        if (PosCashier.Level == ulNone && !RegisterCashier(u)) return false;
    }
    if (PosHistory) WriteShiftReport(*PosHistory, TReportMessages(), false);

    bool result = true;
    if (PosShift.Status == ssOpen || PosShift.Status == ssEmergencyCurrent) {
        TShiftRecord sent = PosShift;
        result = Send(dcCloseShift, &sent, sizeof sent) || ZReportTaken();
        // No Z report, no closed shift: the file keeps its current name and a
        // later close tries again (an open shift is continued first).
        if (!result) {
            if (PosShift.Status == ssOpen) {
                PosShift.Status = ssBlocked;
                ShowInfo(std::string(kZReportNotTakenText) + kShiftBlockedSuffix);
            } else {
                ShowInfo(kZReportNotTakenText);
            }
            return false;
        }
    }
    if (PosHistory) PosHistory->FinishShift(PosShift);
    PosShift.Status = ssClosed;
    ResetShiftFromRegistrar();

    TUserRecord current{};
    if (PosUsers)
        if (const TUserRecord* c = PosUsers->CurrentUser()) current = *c;
    LoginSeniorCashier(current);
    return result;
}

// ---- cash and the X1 report ------------------------------------------------------------------

namespace {

bool CashOperation(const char* text, std::int32_t length, bool out) {
    if (!text || length <= 0) return false;
    // A document the registrar took is not stored yet: another cash document
    // would register a second one, and would be stored before it.
    if (CashWaiting() || X1Waiting() || ReceiptPartsPending() || ReturnDocumentPending()) {
        ShowInfo(kCashPendingText);
        return false;
    }
    bool wholeKopecks = true;
    const TMoney amount = ParseCashAmount(text, length, plat::DecimalSeparator(), wholeKopecks);
    if (amount < 0) {
        ShowInfo(kBadAmountText);
        return false;
    }
    if (!wholeKopecks) {
        ShowInfo(kKopecksText);
        return false;
    }
    if (out && amount > PosShift.Totals[pmCash]) {
        ShowInfo(kDrawerShortText);
        return false;
    }
    TCashRecord cash{};
    cash.Tag = kTagCashRecord;
    cash.Means = pmCash;
    cash.Amount = amount;
    cash.Time = plat::NowDateTime();
    TCashRecord sent = cash;
    cash.Registered = Send(out ? dcCashOut : dcCashIn, &sent, sizeof sent) ? 1 : 0;
    if (WriteCashDocument(out, cash)) return true;
    if (!cash.Registered) {
        ShowInfo(kCashNotStoredText);
        return false;
    }
    // The registrar holds the document: it is kept for the continuation.
    gPendingCash = TPendingCash{true, out, cash, PosHistory ? PosHistory->FileName() : std::string()};
    PosShift.Status = ssBlocked;
    ShowInfo(std::string(kCashNotStoredText) + kShiftBlockedSuffix);
    return false;
}

}  // namespace

bool CashIn(const char* text, std::int32_t length) { return CashOperation(text, length, false); }

bool CashDocumentPending() { return CashWaiting(); }

void ClearPendingCashDocument() {
    gPendingCash = TPendingCash{};
    gPendingX1File.clear();
}

bool CashOut(const char* text, std::int32_t length) { return CashOperation(text, length, true); }

bool PrintX1Report() {
    if (!Send(dcXReport, nullptr, 0)) return false;
    if (WriteX1Marker()) return true;
    // The registrar printed the report: its marker is kept for the continuation.
    gPendingX1File = PosHistory ? PosHistory->FileName() : std::string();
    PosShift.Status = ssBlocked;
    ShowInfo(std::string(kX1NotStoredText) + kShiftBlockedSuffix);
    return false;
}
