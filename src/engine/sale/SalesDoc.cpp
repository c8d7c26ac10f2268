#include "SalesDoc.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "BaseCalc.h"
#include "Cash.h"
#include "DateTime.h"
#include "DevMng.h"
#include "DscntMng.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "ShowNote.h"
#include "unEmplMgr.h"

namespace {

constexpr TMoney kPercentStep = 100;  // 0.01 %

const char* const kLimitNote =
    "Достигнуто максимальное количество покупок в чеке!\r\nЗакройте текущий чек и продолжите следующий...";

// Appends the part to the current shift file and copies the header into dst.
// A blocked PosShift stays blocked: only the senior cashier's continuation
// of the shift lifts a block, never a write.
bool WritePart(TShiftRecord& dst, const TReceiptPart& part) {
    if (!PosHistory) return false;
    const bool blocked = &dst == &PosShift && PosShift.Status == ssBlocked;
    const TPartRecords records(part);
    const bool ok = PosHistory->WriteReceiptPart(dst, PartArchiveData(part, records));
    if (blocked) BlockShift();
    return ok;
}

// A receipt part the registrar completed while the shift file refused it, as
// the archive would have stored it: stored when the shift is continued.
struct TUnstoredPart {
    TPartRecords Records;
    TClientBlock Client{};
    TReceiptPartData Data;
    std::string File;  // the shift file it belongs in
    explicit TUnstoredPart(const TReceiptPart& part) : Records(part), Data(PartArchiveData(part, Records)) {
        if (part.Client) {
            Client = *part.Client;
            Data.Client = &Client;
        }
        if (PosHistory) File = PosHistory->FileName();
    }
    TUnstoredPart(const TUnstoredPart&) = delete;
    TUnstoredPart& operator=(const TUnstoredPart&) = delete;
};
std::vector<std::unique_ptr<TUnstoredPart>> gUnstoredParts;

// Parts kept for another shift file than the current one wait for nothing any more.
bool PartsWaiting() {
    if (!gUnstoredParts.empty() && (!PosHistory || PosHistory->FileName() != gUnstoredParts.front()->File))
        gUnstoredParts.clear();
    return !gUnstoredParts.empty();
}

// The registrar's sales total grew by something else than this receipt
// although no difference was flagged (the driver registered the receipt
// again): the archive gets the receipt as sold, its annulment, and then the
// receipt once more. Nothing here stops the closing.
void StoreSoldAndAnnulled(TReceiptPart& part) {
    if (!PosHistory) return;
    TShiftRecord& header = PosHistory->Header;
    for (auto& l : part.Lines) l->ReturnedQty = l->Quantity;
    WritePart(header, part);
    for (auto& l : part.Lines) l->ReturnedQty = 0;

    TPartRecords records(part);
    TReturnDocumentData annul;
    annul.Kind = smAnnulReceipt;
    annul.DocNumber = part.ReceiptNumber + 1;
    annul.Total = part.Total;
    annul.RefDesk = header.DeskNumber;
    annul.RefShift = header.ShiftNumber;
    annul.RefReceipt = part.ReceiptNumber;
    annul.Lines = records.Lines;
    annul.Refunds = records.Payments;
    PosHistory->WriteReturnDocument(header, annul);
    part.ReceiptNumber += 2;
}

// Lines, client or discount could not be registered: the receipt is cancelled
// on the devices, its lines would be sent again, and the shift is blocked.
bool FailClosing(TReceiptPart& part, const char* note) {
    ShowInfo(note);
    if (CancelReceiptPart(&part, false)) ClearLinesRegistered(part);
    BlockShift();
    return false;
}

// A line that takes part in the discount: sold and not taken back.
bool Discountable(const TSaleLine& line) { return SaturatingSub(line.Quantity, line.ReturnedQty) > 0; }

}  // namespace

// ---- archive records ----------------------------------------------------------------

TPartRecords::TPartRecords(const TReceiptPart& part) {
    Lines.reserve(part.Lines.size());
    for (const auto& l : part.Lines) Lines.push_back(*l);
    Payments.reserve(part.Payments.size());
    for (const auto& p : part.Payments) Payments.push_back(*p);
}

TReceiptPartData PartArchiveData(const TReceiptPart& part, const TPartRecords& records) {
    TReceiptPartData data;
    data.ReceiptNumber = part.ReceiptNumber;
    data.Total = part.Total;
    data.Change = part.Change;
    data.Lines = records.Lines;
    data.Client = part.Client;
    data.Payments = records.Payments;
    data.ManualDiscount = part.ManualDiscount;
    data.DiscountUserName = part.DiscountUserName;
    data.DiscountUserNumber = part.DiscountUserNumber;
    if (const TSaleDocument* d = part.Owner) {
        data.Reserved4 = d->Reserved4;
        data.StartTime = d->StartTime;
        data.Completed = d->Completed;
        data.EmployeeCode = d->EmployeeCode;
    }
    return data;
}

// ---- life of a part --------------------------------------------------------------------

std::unique_ptr<TReceiptPart> NewReceiptPart() {
    auto part = std::make_unique<TReceiptPart>();
    part->Lines.reserve(128);
    part->Payments.reserve(16);
    return part;
}

void ResetReceiptPart(TReceiptPart& part) {
    part.LinesLeft = PosSettings.MaxLines;
    part.ListPos = 0;
    part.ListFlags = 0;
    part.State = dsNone;
    part.ReceiptNumber = 0;
    part.Lines.clear();
    part.LinesSum = 0;
    part.Client = nullptr;
    part.DiscountAmount = 0;
    part.DiscountPercent = 0;
    part.Total = 0;
    part.ManualDiscount = 0;
    part.DiscountUserName.clear();
    part.DiscountUserNumber = 0;
    part.Payments.clear();
    part.Change = 0;
    part.StoredCopy.clear();
    part.StoredCopy.shrink_to_fit();
}

void ResetReceiptPart(std::unique_ptr<TReceiptPart>& part) {
    if (!part) part = NewReceiptPart();
    ResetReceiptPart(*part);
}

void FreeReceiptPart(std::unique_ptr<TReceiptPart>& part) { part.reset(); }

// ---- values with their display -------------------------------------------------------------

bool SetPartSum(TReceiptPart& part, TMoney value) {
    if (part.LinesSum == value) return false;
    part.LinesSum = value;
    SaleView().ShowPartSum(part);
    return true;
}

bool SetPartTotal(TReceiptPart& part, TMoney value) {
    if (part.Total == value) return false;
    part.Total = value;
    SaleView().ShowPartTotal(part);
    return true;
}

bool SetPartChange(TReceiptPart& part, TMoney value) {
    if (part.Change == value) return false;
    part.Change = value;
    SaleView().ShowPartChange(part);
    return true;
}

bool SetPartDiscount(TReceiptPart& part, TMoney amount, TMoney percent) {
    if (part.DiscountAmount == amount && part.DiscountPercent == percent) return false;
    part.DiscountAmount = amount;
    part.DiscountPercent = percent;
    SaleView().ShowSubtotalDiscount(part);
    return true;
}

// ---- lines ------------------------------------------------------------------------------------

bool AddPartLine(TReceiptPart& part, const TSaleLine& line, bool registerNow) {
    if (part.State != dsOpen) return false;
    if (part.LinesLeft <= 0) {
        ShowInfo(kLimitNote);
        return false;
    }
    TMoney linesSum = 0;
    if (!CheckedAdd(part.LinesSum, line.Sum, linesSum)) {
        ShowInfo("Сумма покупки слишком велика - ввод игнорируется!");
        return false;
    }
    auto copy = std::make_unique<TSaleLine>(line);
    copy->Tag = kTagSaleLineNew;
    if (registerNow && !RegisterPartLine(*copy)) return false;
    part.Lines.push_back(std::move(copy));
    part.LinesLeft -= 1;
    SaleView().InsertItemLine(part, *part.Lines.back());
    SetPartSum(part, linesSum);
    RecalcPart(&part);
    return true;
}

bool VoidPartLine(TReceiptPart& part, int index) {
    if (index < 0 || index >= static_cast<int>(part.Lines.size())) return false;
    // Lines change only while the part is open: once a payment is held the
    // change and the payments would no longer agree with the lines.
    if (part.State != dsOpen) return false;
    TSaleLine& line = *part.Lines[static_cast<std::size_t>(index)];

    if (!IsRegistered(line.Tag)) {
        SaleView().DeleteItemLine(part, index);
        const TMoney sum = line.Sum;
        part.Lines.erase(part.Lines.begin() + index);
        SetPartSum(part, SaturatingSub(part.LinesSum, sum));
        RecalcPart(&part);
        return true;
    }

    const TMoney left = SaturatingSub(line.Quantity, line.ReturnedQty);
    if (left <= 0) return false;
    TSaleLine back = line;
    back.Quantity = -left;
    back.Sum = -LineSum(left, line.Price);
    back.ReturnedQty = 0;

    const TSaleLine before = line;
    const std::int32_t linesLeftBefore = part.LinesLeft;
    line.ReturnedQty += left;
    line.Quantity = 0;
    part.LinesLeft += 1;
    if (AddPartLine(part, back, true)) return true;
    *part.Lines[static_cast<std::size_t>(index)] = before;
    part.LinesLeft = linesLeftBefore;
    return false;
}

// ---- the receipt discount -----------------------------------------------------------------------

void ComputePartDiscount(TReceiptPart& part) {
    const TMoney md = part.ManualDiscount;
    TMoney amount = 0;
    for (const auto& l : part.Lines)
        if (Discountable(*l)) amount = SaturatingAdd(amount, CalcLineDiscount(*l, md));
    TMoney percent = 0;
    if (part.LinesSum != 0) FindDiscountPercent(part.LinesSum, amount, percent);
    // The amount is recomputed from the percent on the whole lines sum; an
    // exact half kopeck lowers the percent by 0.01 % until it is gone.
    while (percent > 0) {
        if (PercentOfAmount(part.LinesSum, percent, amount)) break;
        percent -= kPercentStep;
    }
    SetPartDiscount(part, amount, percent);
}

void RecalcPart(TReceiptPart* part) {
    if (!part) return;
    ComputePartDiscount(*part);
    SetPartTotal(*part, SaturatingSub(part->LinesSum, part->DiscountAmount));
    SetPartChange(*part, SaturatingSub(TMoney{0}, part->Total));
}

void SpreadPartDiscount(TReceiptPart& part) {
    const TMoney md = part.ManualDiscount;
    TMoney net = 0;
    bool any = false;
    for (auto& l : part.Lines) {
        if (l->Quantity <= 0) continue;
        l->NetSum = SaturatingSub(l->Sum, CalcLineDiscount(*l, md));
        net = SaturatingAdd(net, l->NetSum);
        any = true;
    }
    TMoney rest = SaturatingSub(part.Total, net);
    // The remainder goes only to the lines whose net sums make up the total:
    // a kopeck given to a compensated or compensating line would be lost to
    // the registrar, which takes the receipt's total from the net sums.
    if (rest == 0 || !any) return;
    const TMoney step = rest > 0 ? kKopeck : -kKopeck;
    TMoney threshold = net;
    while (rest != 0) {
        threshold = RoundRaw(threshold, 2, 1, rrHalfEven);
        bool changed = false;
        for (auto& l : part.Lines) {
            if (l->Quantity <= 0 || l->NetSum < threshold) continue;
            l->NetSum += step;
            rest -= step;
            changed = true;
            if (rest == 0) break;
        }
        if (!changed && threshold == 0) break;  // no line can take it
    }
}

// ---- payments -------------------------------------------------------------------------------------

bool AddPartPayment(TReceiptPart& part, const TPaymentLine& payment) {
    if (payment.Means != pmCash && SaturatingAdd(SaturatingSub(payment.Amount, payment.Used), part.Change) > 0) {
        ShowInfo("Оплата этого вида не может превышать задолженности по чеку!");
        return false;
    }
    std::size_t i = 0;
    bool placed = false;
    for (; i < part.Payments.size(); ++i) {
        TPaymentLine& entry = *part.Payments[i];
        if (entry.Means == payment.Means && payment.Means == pmCash) {
            const TMoney merged = SaturatingAdd(entry.Amount, payment.Amount);
            if (!CheckPaySum(merged)) return false;
            entry.Amount = merged;
            SaleView().UpdatePartPaymentLine(part.Owner, part, static_cast<int>(i));
            placed = true;
            break;
        }
        if (entry.Means >= payment.Means) {
            auto copy = std::make_unique<TPaymentLine>(payment);
            copy->Tag = kTagPaymentLineNew;
            part.Payments.insert(part.Payments.begin() + static_cast<std::ptrdiff_t>(i), std::move(copy));
            SaleView().InsertPartPaymentLine(part.Owner, part, static_cast<int>(i));
            placed = true;
            break;
        }
    }
    if (!placed) {
        auto copy = std::make_unique<TPaymentLine>(payment);
        copy->Tag = kTagPaymentLineNew;
        part.Payments.push_back(std::move(copy));
        SaleView().InsertPartPaymentLine(part.Owner, part, static_cast<int>(part.Payments.size()) - 1);
    }
    SetPartChange(part, SaturatingAdd(part.Change, payment.Amount));
    part.State = dsPaying;
    return true;
}

bool RemoveLastPartPayment(TReceiptPart& part) {
    if (part.Payments.empty()) return false;
    SaleView().DeletePartPaymentLine(part.Owner, part, static_cast<int>(part.Payments.size()) - 1);
    const TMoney amount = part.Payments.back()->Amount;
    part.Payments.pop_back();
    SetPartChange(part, SaturatingSub(part.Change, amount));
    if (part.Payments.empty()) part.State = dsOpen;
    return true;
}

// ---- registering ---------------------------------------------------------------------------------------

bool RegisterPartLine(TSaleLine& line) {
    if (IsRegistered(line.Tag)) return true;
    if (!BroadcastToPosDevices(dcSaleLine, &line, sizeof line)) return false;
    if (PosLinesSent == 0) PosLinesSent = 1;
    line.Tag |= sizeof(TSaleLine);
    return true;
}

bool RegisterPartLines(TReceiptPart& part) {
    for (auto& l : part.Lines)
        if (!RegisterPartLine(*l)) return false;
    return true;
}

bool RegisterPartDiscount(TReceiptPart& part) {
    if (part.DiscountPercent == 0) return true;
    TMoney amount = part.DiscountAmount;
    return BroadcastToPosDevices(dcReceiptDiscount, &amount, sizeof amount);
}

bool RegisterPartPayment(TPaymentLine& payment) {
    if (IsRegistered(payment.Tag)) return true;
    if (!BroadcastToPosDevices(dcSalePayment, &payment, sizeof payment)) return false;
    payment.Tag |= sizeof(TPaymentLine);
    return true;
}

bool RegisterPartPayments(TReceiptPart& part) {
    for (auto& p : part.Payments)
        if (!RegisterPartPayment(*p)) return false;
    return true;
}

void ClearLinesRegistered(TReceiptPart& part) {
    for (auto& l : part.Lines) ClearRegistered(l->Tag);
}

// ---- opening, closing, cancelling ---------------------------------------------------------------------------

bool OpenReceiptPart(TShiftRecord& shift, std::unique_ptr<TReceiptPart>& part, bool reconcile) {
    if (shift.Status == ssBlocked) {
        ShowInfo("Смена заблокирована - работа кассира невозможна!");
        return false;
    }
    // Catalogues that arrived since the last receipt.
    if (PosDiscounts) PosDiscounts->ApplyPendingCatalog();
    if (PosEmployees) PosEmployees->ReloadCatalog();
    if (PosItems && !PosItems->SwitchToNewCatalog()) return false;
    ResetReceiptPart(part);
    if (reconcile) {
        bool tolerated = false;
        if (!ReconcileWithRegistrar(shift, kReconcileReceiptMask, tolerated)) return false;
    }
    part->State = dsOpen;
    part->ReceiptNumber = SaturatingAdd(shift.DocCounter, 1);  // the shift file gives the final number
    return true;
}

bool CloseReceiptPart(TReceiptPart* part) {
    if (!part) return false;
    TSaleDocument* owner = part->Owner;
    if (owner) owner->Completed = false;
    ShowStatus("Завершение чека ...");
    SpreadPartDiscount(*part);

    if (!RegisterPartLines(*part)) return FailClosing(*part, "Неудача при регистрации покупки!");
    if (const TClientBlock* c = part->Client; c && c->DiscountPercent != 0 && c->ClientName[0] != 0) {
        const std::string name(c->ClientName, strnlen(c->ClientName, sizeof c->ClientName));
        if (!RegisterTextLine(name, kMoneyScale)) return FailClosing(*part, "Неудача при регистрации клиента!");
    }
    if (!RegisterPartDiscount(*part)) return FailClosing(*part, "Неудача при регистрации скидки!");

    part->State = dsClosing;
    SpreadPartDiscount(*part);
    if (!RegisterPartPayments(*part)) {
        ShowInfo("Неудача при регистрации оплаты!");
        BlockShift();
        return false;
    }

    // The shift as the registrar should now hold it.
    // A stored counter at its limit stays there: the registrar then disagrees.
    PosShift.DocCounter = SaturatingAdd(PosShift.DocCounter, 1);
    PosShift.LastFiscalNumber = SaturatingAdd(PosShift.LastFiscalNumber, 1);
    PosShift.Totals[0] = SaturatingAdd(PosShift.Totals[0], part->Total);
    const TMoney expected = PosShift.Totals[0];
    bool tolerated = true;
    if (!ReconcileWithRegistrar(PosShift, kReconcileReceiptMask, tolerated)) {
        ShowInfo("Ошибка при сверке текущих итогов смены!");
        part->State = dsCheckFailed;
        BlockShift();
        ShowStatus("Ошибка сверки итогов смены!");
    } else {
        if (PosShift.Totals[0] == expected) {
            // The archive numbers the receipt with the registrar's document
            // counter and fiscal number, but never at or below a number the
            // file holds already (a registrar that left a document uncounted):
            // numbers only rise.
            // While a part waits to be stored the archive keeps counting on its
            // own: the waiting part takes its number when it is stored.
            if (PosHistory && !PartsWaiting()) {
                TShiftRecord& h = PosHistory->Header;
                h.DocCounter = std::max(h.DocCounter, SaturatingSub(PosShift.DocCounter, 1));
                h.LastFiscalNumber = std::max(h.LastFiscalNumber, SaturatingSub(PosShift.LastFiscalNumber, 1));
            }
        } else {
            StoreSoldAndAnnulled(*part);
        }
        if (tolerated) AdjustPartByKopeck(*part);
        if (owner) owner->Completed = true;
        part->State = dsClosed;
    }

    // The shift as the registrar holds it now, for the next part of the sale.
    const TShiftRecord registrar = PosShift;
    // Behind a part that waits to be stored, the next waits too: the shift
    // file gets them in the registrar's order.
    const bool behind = PartsWaiting();
    if (behind || !WritePart(PosShift, *part)) {
        ShowInfo("Неудача при записи чека в архив!!!");
        // The registrar completed it: kept for the continuation of the shift,
        // and the next part of the sale is reconciled on top of it.
        if (behind || part->State == dsClosed) gUnstoredParts.push_back(std::make_unique<TUnstoredPart>(*part));
        if (part->State == dsClosed) {
            PosShift.DocCounter = registrar.DocCounter;
            PosShift.LastFiscalNumber = registrar.LastFiscalNumber;
            PosShift.Totals[0] = registrar.Totals[0];
        }
        BlockShift();
        ShowStatus("Чек не попадет в итоговый отчет!!!");
        return false;
    }
    ShowStatus("Чек закрыт");
    return true;
}

bool CancelReceiptPart(TReceiptPart* part, bool removePayments) {
    if (!part) return false;
    if (part->State == dsNone || part->State == dsCancelled || part->Lines.empty()) return true;
    if (part->State > dsPaying) return false;
    if (removePayments)
        while (RemoveLastPartPayment(*part)) {
        }
    // The receipt is open on the registrar once its first line went there.
    if (IsRegistered(part->Lines.front()->Tag)) {
        if (!BroadcastToPosDevices(dcCancelDocument, nullptr, 0)) {
            BlockShift();
            ShowStatus("Неудача при отмене чека");
            return false;
        }
        part->Total = 0;
        part->LinesSum = 0;
        part->Change = 0;
        PosShift.LastDocTime = plat::NowDateTime();
        if (!WritePart(PosShift, *part)) {
            BlockShift();
            ShowStatus("Чек не записан в архив");
            return false;
        }
    }
    if (part->State == dsOpen) part->State = dsCancelled;
    SaleView().ShowPartCancelled(*part);
    bool tolerated = false;
    if (!ReconcileWithRegistrar(PosShift, kReconcileShiftMask, tolerated)) {
        BlockShift();
        ShowStatus("Ошибка сверки итогов смены");
        return false;
    }
    ShowStatus("Чек отменен");
    return true;
}

void AdjustPartByKopeck(TReceiptPart& part) {
    SetPartDiscount(part, part.DiscountAmount + kKopeck, part.DiscountPercent);
    SetPartTotal(part, part.Total - kKopeck);
    SetPartChange(part, part.Change + kKopeck);
}

bool ConfirmRecoveredPart(TReceiptPart&) { return true; }

bool ReceiptPartsPending() { return PartsWaiting(); }

bool StorePendingReceiptParts() {
    while (PartsWaiting()) {
        if (!PosHistory) return false;
        const TUnstoredPart& part = *gUnstoredParts.front();
        const bool blocked = PosShift.Status == ssBlocked;
        const bool ok = PosHistory->WriteReceiptPart(PosShift, part.Data);
        if (blocked) BlockShift();
        if (!ok) return false;
        gUnstoredParts.erase(gUnstoredParts.begin());
    }
    return true;
}

void ClearPendingReceiptParts() { gUnstoredParts.clear(); }
