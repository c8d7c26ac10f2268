#include "RetCheck.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "Cash.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DevMng.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "POSSet.h"
#include "POSStat.h"
#include "PosView.h"
#include "ReceiptText.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ShowNote.h"

const char* const kReturnSeparator = "----------------------------------------------------";
const char* const kReturnCancelMark = "             * * *  О Т М Е Н А  * * *";
const char* const kReturnNotStoredNote =
    "Неудача при записи документа возврата в архив!!!\r\nСмена заблокирована.";
const char* const kReturnUndecidedNote =
    "Возврат не отменен: ФР мог его зарегистрировать !\r\nСмена заблокирована, продолжите смену.";

std::function<TBrowseArguments()> LastBrowseArguments;

namespace {

const char* const kBlockedNote = "Смена заблокирована - работа кассира невозможна !";
const char* const kLimitNote =
    "Достигнуто максимальное количество покупок в чеке!\r\nЗакройте текущий чек и продолжите следующий...";
const char* const kCashAboveDrawerNote = "Возвращаемая сумма превышает сумму наличных в кассе !";
const char* const kMeansRefusedNote = "Средство оплаты недоступно!";
const char* const kMeansAboveTotalNote =
    "Возвращаемая сумма превышает\r\nсумму наличных в кассе !\r\n(внесите наличность в кассу)";
const char* const kReversalRefusedNote = "Оплата не принята!";
const char* const kFinishFailedNote = "Чек завершен с ошибкой!";
const char* const kMeansAbovePaidNote =
    "Возвращаемая сумма превышает сумму,\r\nоплаченную по чеку этим средством оплаты !";
const char* const kReversalMissingNote =
    "Возврат зарегистрирован, но оплата по карте не отменена !\r\nВерните на карту покупателя вручную сумму ";

constexpr std::uint32_t kLineSentBits = 0x70;
constexpr std::uint32_t kRefundSentBits = 0x50;
constexpr std::size_t kNameLength = sizeof(TSaleLine{}.Name);

// `text` (Windows-1251) cut to `width` characters and blank-padded to it.
std::string FitCp1251(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The line's name up to its first zero (Windows-1251).
std::string LineName(const TSaleLine& line) {
    const void* zero = std::memchr(line.Name, 0, kNameLength);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - line.Name) : kNameLength;
    return std::string(line.Name, n);
}

ITextList* List() { return PosView().ReturnList(); }

void RepaintList() {
    if (ITextList* l = List()) l->RepaintNow();
}

TReturnView gDefaultView;
TReturnView* gView = &gDefaultView;

// The line and refund commands of a document's kind.
bool IsAnnulment(TSeniorMode kind) { return kind == smAnnulLine || kind == smAnnulReceipt; }
TDeviceCommandCode LineCommand(const TReturnDocument& d) { return IsAnnulment(d.Kind) ? dcAnnulLine : dcReturnLine; }
TDeviceCommandCode RefundCommand(const TReturnDocument& d) {
    return IsAnnulment(d.Kind) ? dcAnnulPayment : dcReturnPayment;
}

bool Send(TDeviceCommandCode code, void* data, std::int32_t size) {
    return PosDevices ? PosDevices->SendCommand(code, data, size) : false;
}

// The 160 bytes of a card reversal: the archived payment being refunded, then the refund.
std::array<TPaymentLine, 2> ReversalOf(const TRefundPayment& refund) {
    std::array<TPaymentLine, 2> pair{};
    if (refund.Source) pair[0] = *refund.Source;
    pair[1] = StoredCopy(refund);
    return pair;
}

// A return or annulment as the shift file stores it: its records without
// their references into the archive, and the card reversals it owes once it
// is stored.
struct TStoredReturn {
    TReturnDocumentData Data;
    std::vector<TSaleLine> Lines;
    std::vector<TPaymentLine> Refunds;
    std::vector<std::array<TPaymentLine, 2>> Reversals;
    std::string File;  // the shift file it belongs in

    explicit TStoredReturn(const TReturnDocument& d) {
        if (PosHistory) File = PosHistory->FileName();
        Lines.reserve(d.Lines.size());
        for (const TReturnLine& l : d.Lines) Lines.push_back(StoredCopy(l));
        Refunds.reserve(d.Refunds.size());
        for (const TRefundPayment& r : d.Refunds) {
            Refunds.push_back(StoredCopy(r));
            if (r.Payment.Means != pmCash) Reversals.push_back(ReversalOf(r));
        }
        Data.Kind = d.Kind;
        Data.RefDesk = d.RefDesk;
        Data.RefShift = d.RefShift;
        Data.RefReceipt = d.RefReceipt;
        Data.FirstSendTime = d.FirstSendTime;
        Data.Reconciled = d.Reconciled;
        Data.DocNumber = d.DocNumber;
        Data.Total = d.Total;
        Data.Client = d.Client;
        Data.ManualDiscount = d.ManualDiscount;
        Data.DiscountUserName = d.DiscountUserName;
        Data.DiscountUserNumber = d.DiscountUserNumber;
    }
    TStoredReturn(const TStoredReturn&) = delete;
    TStoredReturn& operator=(const TStoredReturn&) = delete;

    // Appends the document to the current shift file and copies the header
    // into PosShift. A blocked shift stays blocked: a write never lifts a block.
    bool Store() {
        if (!PosHistory) return false;
        const bool blocked = PosShift.Status == ssBlocked;
        Data.Lines = Lines;
        Data.Refunds = Refunds;
        const bool ok = PosHistory->WriteReturnDocument(PosShift, Data);
        if (blocked) BlockShift();
        return ok;
    }
};

// A return the devices registered while the shift file refused it: stored
// when the shift is continued, never lost.
std::unique_ptr<TStoredReturn> gPendingReturn;

// A return kept for another shift file than the current one waits for nothing any more.
bool ReturnWaiting() {
    if (gPendingReturn && (!PosHistory || PosHistory->FileName() != gPendingReturn->File)) gPendingReturn.reset();
    return gPendingReturn != nullptr;
}

// A return one of whose refunds failed and that the devices then would not
// cancel (the registrar could not tell whether it took the refund, or holds
// earlier refunds of it): the registrar may hold its refunds, each a document
// of its own. Kept with the registrar's
// document counter before the refunds and the shift file's at the failure;
// the continuation stores it as registered when the registrar counted all its
// refunds since, or as cancelled when it counted none.
struct TUndecidedReturn {
    std::unique_ptr<TStoredReturn> Stored;
    std::int64_t RegistrarBefore = 0;
    std::int64_t FileBefore = 0;
    std::int64_t Refunds = 0;
};
std::unique_ptr<TUndecidedReturn> gUndecidedReturn;

// The registrar's document counter before the refunds of the return being
// finished (taken at its start's reconciliation); none outside the finishing.
std::optional<std::int64_t> gRegistrarBeforeRefunds;

bool UndecidedWaiting() {
    if (gUndecidedReturn && (!PosHistory || PosHistory->FileName() != gUndecidedReturn->Stored->File))
        gUndecidedReturn.reset();
    return gUndecidedReturn != nullptr;
}

bool StoreDocument(const TReturnDocument& d) {
    TStoredReturn stored(d);
    return stored.Store();
}

// One card reversal (the archived payment, then the refund), sent only for a
// return that is registered and stored. Refused, the money has not gone back
// to the card: the senior cashier is told to return it there by hand, so that
// the stored card refund holds.
bool SendReversal(std::array<TPaymentLine, 2> pair) {
    static_assert(sizeof pair == 160);
    if (Send(dcRefundPayment, pair.data(), sizeof pair)) return true;
    ShowInfo(kReversalRefusedNote);
    ShowInfo(kReversalMissingNote + FormatMoney2(pair[1].Amount, 0));
    return false;
}

bool SameRefund(const TPaymentLine& a, const TPaymentLine& b) {
    return a.Means == b.Means && std::strncmp(a.Text, b.Text, sizeof a.Text) == 0 &&
           std::memcmp(a.DocNumber, b.DocNumber, sizeof a.DocNumber) == 0;
}

// Swaps the catalogue's quantity and sum callbacks for the return line's
// setters while a look-up runs; the old ones come back on every way out.
class TReturnLookupScope {
public:
    explicit TReturnLookupScope(TItemsManager& items)
        : Items(items), Quantity(std::move(items.QuantityCallback)), Sum(std::move(items.SumCallback)) {
        Items.QuantityCallback = &SetReturnLineQuantity;
        Items.SumCallback = &SetReturnLineSum;
    }
    ~TReturnLookupScope() {
        Items.QuantityCallback = std::move(Quantity);
        Items.SumCallback = std::move(Sum);
    }
    TReturnLookupScope(const TReturnLookupScope&) = delete;
    TReturnLookupScope& operator=(const TReturnLookupScope&) = delete;

private:
    TItemsManager& Items;
    TLineValueCallback Quantity;
    TLineValueCallback Sum;
};

}  // namespace

// ---- texts of the form ---------------------------------------------------------------

std::string FormatReturnHeader(std::int32_t docNumber, const char* registrarSerial) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "  Чек № %6.6u                фиск.рег. ", static_cast<unsigned>(docNumber));
    std::string serial;
    if (registrarSerial) serial.assign(registrarSerial, strnlen(registrarSerial, 20));
    return buf + plat::Cp1251ToUtf8(serial);
}

std::string FormatReturnLine(int number, const TSaleLine& line) {
    char head[16];
    std::snprintf(head, sizeof head, "%2u.", static_cast<unsigned>(number));
    const std::string name = LineName(line);
    std::string text = head;
    if (line.Quantity == kMoneyScale) {
        text += plat::Cp1251ToUtf8(FitCp1251(name, 38));
    } else {
        const std::string q = FormatQuantity(line.Quantity);
        const int w = std::max(0, 35 - static_cast<int>(q.size()));
        text += plat::Cp1251ToUtf8(FitCp1251(name, static_cast<std::size_t>(w)));
        text += " x " + q;
    }
    return text + " " + FormatMoney2(line.NetSum, 9);
}

std::string FormatReturnTotal(TMoney total) {
    return std::string(35, ' ') + "ИТОГ:  " + FormatMoney2(total, 9);
}

std::string FormatRefundLine(const TPaymentLine& refund) {
    char head[16];
    std::snprintf(head, sizeof head, "%2u:", static_cast<unsigned>(refund.Means));
    const std::string label = plat::Utf8ToCp1251(MeansLabel(refund.Means));
    return head + plat::Cp1251ToUtf8(FitCp1251(label, 38)) + " " + FormatMoney2(SaturatingSub(TMoney{0}, refund.Amount), 9);
}

// ---- the view ---------------------------------------------------------------------------

void TReturnView::InsertRefundLine(const TReturnDocument& document, int index) {
    ITextList* l = List();
    if (!l || index < 0 || index >= static_cast<int>(document.Refunds.size())) return;
    const int at = static_cast<int>(document.Lines.size()) + 3 + index;
    if (at > l->Count()) return;
    l->Insert(at, FormatRefundLine(document.Refunds[static_cast<std::size_t>(index)].Payment));
    l->RepaintNow();
}

void TReturnView::UpdateRefundLine(const TReturnDocument& document, int index) {
    ITextList* l = List();
    if (!l || index < 0 || index >= static_cast<int>(document.Refunds.size())) return;
    const int at = static_cast<int>(document.Lines.size()) + 3 + index;
    if (at >= l->Count()) return;
    l->Replace(at, FormatRefundLine(document.Refunds[static_cast<std::size_t>(index)].Payment));
    l->RepaintNow();
}

void TReturnView::DeleteRefundLine(const TReturnDocument& document, int index) {
    ITextList* l = List();
    if (!l || index < 0) return;
    const int at = static_cast<int>(document.Lines.size()) + 3 + index;
    if (at >= l->Count()) return;
    l->Remove(at);
    l->RepaintNow();
}

TReturnView& ReturnView() { return *gView; }
void SetReturnView(TReturnView* view) { gView = view ? view : &gDefaultView; }

// ---- the document -----------------------------------------------------------------------

void NewReturnDocument(TReturnDocument*& document, TSeniorMode kind) {
    FreeReturnDocument(document);
    auto d = std::make_unique<TReturnDocument>();
    d->Kind = kind;
    document = d.release();  // owned through the variable until FreeReturnDocument
    PosLinesSent = 0;
}

void FreeReturnDocument(TReturnDocument*& document) {
    if (!document) return;
    std::unique_ptr<TReturnDocument> owned(document);
    document = nullptr;
    PosLinesSent = 0;
}

bool StartReturnDocument(TShiftRecord& shift, TReturnDocument*& document, TSeniorMode kind) {
    if (shift.Status == ssBlocked) {
        ShowInfo(kBlockedNote);
        return false;
    }
    NewReturnDocument(document, kind);
    bool tolerated = false;
    if (!ReconcileWithRegistrar(PosShift, kReconcileShiftMask, tolerated)) return false;

    TReturnDocument& d = *document;
    d.Status = rsOpen;
    d.DocNumber = SaturatingAdd(shift.DocCounter, 1);  // the shift file gives the final number
    if (LastBrowseArguments) {
        const TBrowseArguments a = LastBrowseArguments();
        d.RefDesk = a.Desk;
        d.RefShift = a.Shift;
        d.RefReceipt = a.Receipt;
    }

    ReturnView().ShowReturnNumber(std::to_string(d.DocNumber));
    ReturnView().ShowReturnTotal(FormatMoney2(d.Total, 9));
    if (ITextList* l = List()) {
        l->Insert(0, FormatReturnHeader(d.DocNumber, shift.RegistrarSerial));
        l->Insert(1, kReturnSeparator);
    }
    PosLinesSent = 0;
    return true;
}

// ---- lines -------------------------------------------------------------------------------

bool AddReturnLine(TReturnDocument* document, const TReturnLine& line) {
    if (!document) return false;
    TReturnDocument& d = *document;
    if (static_cast<std::int64_t>(d.Lines.size()) >= PosSettings.MaxLines) {
        ShowInfo(kLimitNote);
        return true;
    }
    TReturnLine c = line;
    c.Line.Tag = kTagSaleLineNew;
    d.Lines.push_back(c);
    const int n = static_cast<int>(d.Lines.size());
    if (c.SourceLine) c.SourceLine->ReturnedQty = SaturatingAdd(c.SourceLine->ReturnedQty, c.Line.Quantity);

    ITextList* l = List();
    if (l && n <= l->Count()) l->Insert(n, FormatReturnLine(n, c.Line));
    if (l) l->SetSelected(-1);
    RecalcReturnDocument(document);
    RepaintList();
    return true;
}

bool DeleteReturnLine(TReturnDocument* document, int index) {
    if (!document || index < 0 || index >= static_cast<int>(document->Lines.size())) return false;
    TReturnDocument& d = *document;
    const TReturnLine& l = d.Lines[static_cast<std::size_t>(index)];
    if (l.SourceLine) l.SourceLine->ReturnedQty = SaturatingSub(l.SourceLine->ReturnedQty, l.Line.Quantity);
    d.Lines.erase(d.Lines.begin() + index);
    if (ITextList* list = List(); list && index + 1 < list->Count()) list->Remove(index + 1);
    RecalcReturnDocument(document);
    RepaintList();
    return true;
}

bool AddAllOpenLines(TReturnDocument* document, TReceiptPart& part) {
    bool result = false;
    for (const auto& source : part.Lines) {
        if (!source) continue;
        const TMoney open = SaturatingSub(source->Quantity, source->ReturnedQty);
        if (open <= 0) continue;
        TReturnLine c;
        c.Line = *source;
        c.Line.ReturnedQty = 0;
        c.Line.Quantity = open;
        c.SourceLine = source.get();
        ProrateReturnLine(*source, c.Line);
        result = AddReturnLine(document, c);
        if (!result) break;
    }
    return result;
}

bool DeleteAllReturnLines(TReturnDocument* document) {
    if (!document) return true;
    for (int i = static_cast<int>(document->Lines.size()) - 1; i >= 0; --i)
        if (!DeleteReturnLine(document, i)) return false;
    return true;
}

void ProrateReturnLine(const TSaleLine& source, TSaleLine& line) {
    if (source.Quantity == 0) {
        line.Sum = 0;
        line.NetSum = 0;
        return;
    }
    line.Sum = RoundRaw(static_cast<TWideMoney>(line.Quantity) * source.Sum, source.Quantity, kKopeck, rrHalfUp);
    line.NetSum =
        RoundRaw(static_cast<TWideMoney>(line.Quantity) * source.NetSum, source.Quantity, kKopeck, rrHalfUp);
}

void RecalcReturnDocument(TReturnDocument* document) {
    if (!document) return;
    TReturnDocument& d = *document;
    TMoney total = 0;
    for (const TReturnLine& l : d.Lines) total = SaturatingAdd(total, l.Line.NetSum);
    d.Total = total;
    ReturnView().ShowReturnTotal(FormatMoney2(d.Total, 9));
    d.Balance = SaturatingSub(TMoney{0}, d.Total);
    ITextList* l = List();
    if (!l) return;
    const int k = static_cast<int>(d.Lines.size()) + 2;
    if (l->Count() == k) l->Insert(k, std::string());
    if (k < l->Count()) l->Replace(k, FormatReturnTotal(d.Total));
}

// ---- refunds ----------------------------------------------------------------------------

bool CheckRefundMeans(const TPaymentLine& refund) {
    if (refund.Means == pmCash) {
        if (PosSettings.CheckDrawerCash && refund.Amount > PosShift.Totals[pmCash]) {
            ShowInfo(kCashAboveDrawerNote);
            return false;
        }
        return true;
    }
    TPaymentLine probe = refund;
    probe.Used = 0;
    probe.Amount = kKopeck;
    if (!Send(dcCheckRefundMeans, &probe, sizeof probe)) {
        ShowInfo(kMeansRefusedNote);
        return false;
    }
    return true;
}

bool AddRefundPayment(TReturnDocument* document, const TRefundPayment& refund) {
    if (!document) return false;
    if (!CheckRefundMeans(refund.Payment)) return false;
    TReturnDocument& d = *document;
    if (refund.Source) refund.Source->Used = SaturatingAdd(refund.Source->Used, refund.Payment.Amount);
    d.Balance = SaturatingAdd(d.Balance, refund.Payment.Amount);
    TRefundPayment c = refund;
    c.Payment.Tag = kTagPaymentLineNew;

    auto& list = d.Refunds;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameRefund(list[i].Payment, c.Payment)) {
            list[i].Payment.Amount = SaturatingAdd(list[i].Payment.Amount, c.Payment.Amount);
            ReturnView().UpdateRefundLine(d, static_cast<int>(i));
            return true;
        }
    }
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const TRefundPayment& r) { return r.Payment.Means >= c.Payment.Means; });
    const int index = static_cast<int>(at - list.begin());
    list.insert(at, c);
    ReturnView().InsertRefundLine(d, index);
    return true;
}

bool DeleteRefundPayment(TReturnDocument* document, int index) {
    if (!document || index < 0 || index >= static_cast<int>(document->Refunds.size())) return false;
    TReturnDocument& d = *document;
    const TRefundPayment& r = d.Refunds[static_cast<std::size_t>(index)];
    if (r.Source) r.Source->Used = SaturatingSub(r.Source->Used, r.Payment.Amount);
    d.Balance = SaturatingSub(d.Balance, r.Payment.Amount);
    d.Refunds.erase(d.Refunds.begin() + index);
    ReturnView().DeleteRefundLine(d, index);
    return true;
}

bool DeleteLastRefundPayment(TReturnDocument* document) {
    if (!document || document->Refunds.empty()) return false;
    return DeleteRefundPayment(document, static_cast<int>(document->Refunds.size()) - 1);
}

// ---- finishing ----------------------------------------------------------------------------

bool CheckDrawerForRefunds(const TReturnDocument& document) {
    // Cash leaves the drawer: the cash refunds together must be there.
    TMoney cash = 0;
    for (const TRefundPayment& r : document.Refunds)
        if (r.Payment.Means == pmCash) cash = SaturatingAdd(cash, r.Payment.Amount);
    // A drawer that went below zero must not stop a refund by other means.
    if (cash > 0 && cash > PosShift.Totals[pmCash]) {
        ShowInfo(kMeansAboveTotalNote);
        return false;
    }
    // Other means go back the way the receipt was paid: never more than the
    // archived payment they refund (its Used holds every refund of it so far).
    for (const TRefundPayment& r : document.Refunds) {
        if (r.Payment.Means == pmCash) continue;
        if (!r.Source || r.Source->Means != r.Payment.Means || r.Source->Used > r.Source->Amount) {
            ShowInfo(kMeansAbovePaidNote);
            return false;
        }
    }
    return true;
}

bool SendReturnLine(TReturnDocument& document, TReturnLine& line) {
    if (IsRegistered(line.Line.Tag)) return true;
    TSaleLine record = StoredCopy(line);
    if (!Send(LineCommand(document), &record, sizeof record)) return false;
    if (PosLinesSent == 0) {
        document.FirstSendTime = plat::NowDateTime();
        PosLinesSent = 1;
    }
    line.Line.Tag |= kLineSentBits;
    return true;
}

bool SendReturnLines(TReturnDocument& document) {
    for (TReturnLine& l : document.Lines)
        if (!SendReturnLine(document, l)) return false;
    return true;
}

bool ReverseRefundPayment(const TRefundPayment& refund) {
    if (refund.Payment.Means == pmCash) return true;
    return SendReversal(ReversalOf(refund));
}

bool SendRefundPayment(TReturnDocument& document, TRefundPayment& refund) {
    if (IsRegistered(refund.Payment.Tag)) return true;
    TPaymentLine record = StoredCopy(refund);
    if (!Send(RefundCommand(document), &record, sizeof record)) return false;
    refund.Payment.Tag |= kRefundSentBits;
    return true;
}

bool SendRefunds(TReturnDocument& document) {
    for (TRefundPayment& r : document.Refunds)
        if (!SendRefundPayment(document, r)) return false;
    return true;
}

bool FinishReturnDocument(TReturnDocument* document) {
    if (!document) return false;
    TReturnDocument& d = *document;
    // A document that was cancelled, stored or sent already is never sent again:
    // that would register it twice on the printer or store it twice.
    if (d.Status != rsOpen) return false;
    d.Reconciled = false;
    struct TLinesSentReset {
        ~TLinesSentReset() {
            PosLinesSent = 0;
            gRegistrarBeforeRefunds.reset();
        }
    } reset;
    gRegistrarBeforeRefunds = PosShift.DocCounter;

    if (!CheckDrawerForRefunds(d)) return false;

    // The card reversals come last, once the return is registered and stored:
    // a refusal before that cancels the document with no card money moved.
    if (SendReturnLines(d) && SendRefunds(d)) {
        bool tolerated = false;
        d.Reconciled = ReconcileWithRegistrar(PosShift, kReconcileShiftMask, tolerated);
        if (!d.Reconciled) {
            d.Status = rsReconcileFailed;
            BlockShift();
        }
        auto stored = std::make_unique<TStoredReturn>(d);
        if (stored->Store()) {
            for (const auto& pair : stored->Reversals) SendReversal(pair);
            return true;
        }
        // Registered on the devices: kept to be stored when the shift is continued.
        gPendingReturn = std::move(stored);
        d.Status = rsArchiveFailed;
        BlockShift();
        ShowInfo(kReturnNotStoredNote);
        return false;
    }

    ShowInfo(kFinishFailedNote);
    d.Status = rsDeviceFailed;
    CancelReturnDocument(document);
    return false;
}

bool ReturnDocumentPending() { return ReturnWaiting() || UndecidedWaiting(); }

bool StorePendingReturn() {
    if (!ReturnWaiting()) return true;
    if (!gPendingReturn->Store()) return false;
    const std::unique_ptr<TStoredReturn> stored = std::move(gPendingReturn);
    for (const auto& pair : stored->Reversals) SendReversal(pair);
    return true;
}

bool StoreUndecidedReturn(std::uint32_t registrarDocCounter, bool& unexplained) {
    unexplained = false;
    if (!UndecidedWaiting()) return true;
    TUndecidedReturn& u = *gUndecidedReturn;
    // What the registrar counted since the refunds, less the documents the
    // shift file stored meanwhile (each of them counted by the registrar too).
    const std::int64_t file = PosHistory ? PosHistory->Header.DocCounter : 0;
    const std::int64_t counted = (static_cast<std::int64_t>(registrarDocCounter) - u.RegistrarBefore) - (file - u.FileBefore);
    TStoredReturn& stored = *u.Stored;
    if (counted == u.Refunds) {
        stored.Data.Reconciled = true;
    } else if (counted == 0) {
        // Nothing of it registered: stored as a cancelled document, and no
        // card money moves.
        stored.Data.Reconciled = true;
        stored.Data.Total = 0;
        stored.Reversals.clear();
    } else {
        // Some of its refunds, or documents of another's: the registrar
        // printed what the shift file cannot hold as it is.
        gUndecidedReturn.reset();
        unexplained = true;
        return true;
    }
    if (!stored.Store()) return false;
    const std::unique_ptr<TUndecidedReturn> done = std::move(gUndecidedReturn);
    for (const auto& pair : done->Stored->Reversals) SendReversal(pair);
    return true;
}

void ClearPendingReturn() {
    gPendingReturn.reset();
    gUndecidedReturn.reset();
}

bool CancelReturnDocument(TReturnDocument* document) {
    if (!document || document->Lines.empty()) return false;
    TReturnDocument& d = *document;
    if (IsRegistered(d.Lines.front().Line.Tag)) {
        if (!Send(dcCancelDocument, nullptr, 0)) {
            d.Reconciled = false;
            BlockShift();
            // A return being finished that the devices would not cancel: its
            // refunds may be registered. Kept for the continuation, and not
            // stored as cancelled.
            if (d.Kind == smReturn && gRegistrarBeforeRefunds && PosHistory) {
                auto u = std::make_unique<TUndecidedReturn>();
                u->Stored = std::make_unique<TStoredReturn>(d);
                u->RegistrarBefore = *gRegistrarBeforeRefunds;
                u->FileBefore = PosHistory->Header.DocCounter;
                u->Refunds = static_cast<std::int64_t>(d.Refunds.size());
                gUndecidedReturn = std::move(u);
                d.Status = rsArchiveFailed;
                ShowInfo(kReturnUndecidedNote);
            }
            return false;
        }
        d.Reconciled = true;
    }
    if (d.Status == rsOpen) d.Status = rsCancelled;
    d.Total = 0;
    d.Balance = 0;
    PosShift.LastDocTime = plat::NowDateTime();
    if (!StoreDocument(d)) {
        BlockShift();
        return false;
    }
    if (ITextList* l = List()) l->Insert(l->Count(), kReturnCancelMark);
    bool tolerated = false;
    if (!ReconcileWithRegistrar(PosShift, kReconcileShiftMask, tolerated)) {
        d.Status = rsReconcileFailed;
        BlockShift();
        return false;
    }
    return true;
}

// ---- goods without a receipt ----------------------------------------------------------------

bool SetReturnLineQuantity(bool check, TMoney value) {
    if (check && !CheckQuantity(value)) return false;
    PosReturnLine.Line.Quantity = value;
    return true;
}

bool SetReturnLinePrice(bool check, TMoney value) {
    if (check && !CheckPrice(value)) return false;
    PosReturnLine.Line.Price = value;
    return true;
}

bool SetReturnLineSum(bool check, TMoney value) {
    if (check && !CheckItemSum(value)) return false;
    PosReturnLine.Line.Sum = value;
    return true;
}

bool FindReturnGoods(const std::string& code, TReturnLine& line) {
    if (!PosItems) return false;
    TItemsManager& items = *PosItems;
    TReturnLookupScope scope(items);
    if (!items.FindItem(code, plat::NowDateTime())) return false;

    TSaleLine& l = line.Line;
    l.ItemKey = items.FoundKey;
    const std::string name = FitCp1251(items.FoundName, kNameLength);
    std::memcpy(l.Name, name.data(), kNameLength);
    l.MaxDiscount = items.FoundMaxDiscount;
    if (!SetReturnLinePrice(true, items.FoundPrice)) return false;
    if (!SetReturnLineSum(true, LineSum(l.Quantity, l.Price))) return false;

    static const std::string unused = plat::Utf8ToCp1251("Неиспользуемые ШТРИХКОД");
    static const std::string wrong = plat::Utf8ToCp1251("Неправильный ШТРИХКОД");
    if (items.FoundName == unused || items.FoundName == wrong) return false;
    l.NetSum = l.Sum;
    return true;
}
