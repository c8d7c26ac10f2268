#include "FPtrCopy.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Locale.h"

namespace {

constexpr char kDescription[] = "\xD4\xE8\xF1\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xF0\xE5\xE3\xE8\xF1\xF2"
                                "\xF0\xE0\xF2\xEE\xF0 \xC7\xC5\xCB\xD2\xC0-240\xCC\xCA";  // Фискальный регистратор ЗЕЛТА-240МК

TDeviceInfo MakeInfo() {
    TDeviceInfo info{};
    info.CommandMask = kDriverCommandMask;
    info.Required = -1;
    info.SettingsSize = sizeof(TFPtrSettings);
    std::memcpy(info.Description, kDescription, sizeof kDescription - 1);
    return info;
}

TMoney Abs(TMoney v) { return v < 0 ? -v : v; }

// Rounds value / divisor to the nearest integer, halves away from zero.
std::int64_t RoundNearest(__int128 value, __int128 divisor) {
    bool neg = (value < 0) != (divisor < 0);
    __int128 a = value < 0 ? -value : value, d = divisor < 0 ? -divisor : divisor;
    __int128 q = (2 * a + d) / (2 * d);
    return static_cast<std::int64_t>(neg ? -q : q);
}

// "i.fff" (decimals digits) of a non-negative value given in units of 10^-decimals.
std::string Fixed(std::int64_t units, int decimals, char separator) {
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld%c%0*lld", static_cast<long long>(units / scale), separator,
                  decimals, static_cast<long long>(units % scale));
    return buf;
}

// Length of a text of at most `bound` bytes, up to its first zero.
std::size_t BoundedLength(const char* text, std::size_t bound) {
    const void* zero = std::memchr(text, 0, bound);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : bound;
}

template <class T>
T ReadRecord(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

const TDeviceInfo DriverInfo = MakeInfo();

// ---- TFDoc ---------------------------------------------------------------

bool TFDoc::Clear() {
    if (Replaying) return true;
    Items.clear();
    Payments.clear();
    Total = Paid = Discount = 0;
    return true;
}

bool TFDoc::AddItem(const TSaleLine& line) {
    if (Replaying) return true;
    try {
        Items.push_back(line);
    } catch (const std::exception& e) {
        LastError = e.what();
        return false;
    }
    // A compensating line (negative quantity) lowers the total whatever the
    // sign of its sum.
    Total += line.Quantity >= 0 ? line.NetSum : -Abs(line.NetSum);
    Paid = 0;
    return true;
}

bool TFDoc::AddPayment(const TPaymentLine& payment) {
    if (Replaying) return true;
    try {
        Payments.push_back(payment);
    } catch (const std::exception& e) {
        LastError = e.what();
        return false;
    }
    Paid += payment.Amount;
    return true;
}

// ---- goods-line text -----------------------------------------------------

std::string BuildLineText(const TSaleLine& line, bool withPrice, bool newFirmware,
                          std::uint32_t options) {
    std::string text(line.Name, BoundedLength(line.Name, sizeof line.Name));
    text.resize(35, ' ');

    TMoney price;
    if (withPrice && line.NetSum != line.Sum && newFirmware && !(options & foPrintPrice))
        price = line.Price;
    else if (line.Quantity != 0)
        price = RoundNearest(static_cast<__int128>(line.NetSum) * kMoneyScale, line.Quantity);
    else
        price = line.Price;  // a line of no quantity has no unit price of its own

    TMoney qty = Abs(line.Quantity);
    if (line.NetSum != 0 && (qty != kMoneyScale || (options & foPrintQuantity))) {
        char sep = plat::DecimalSeparator();
        std::string suffix = Fixed(FPtrRoundDiv(qty, 10), 3, sep) + " * " +
                             Fixed(FPtrRoundDiv(Abs(price), 100), 2, sep);
        if (suffix.size() > text.size()) suffix.erase(0, suffix.size() - text.size());
        text.replace(text.size() - suffix.size(), suffix.size(), suffix);
    }
    return text;
}

// ---- driver --------------------------------------------------------------

TZeltaDriver::TZeltaDriver(IFPtrStream& stream, IFPtrClock& clock, IFPtrErrorDialog* dialog)
    : Link(stream, clock, dialog), Docs(Link, CurrentSettings, Ini) {}

TFDoc& TZeltaDriver::Copy() {
    if (!ReceiptCopy) ReceiptCopy = std::make_unique<TFDoc>();
    return *ReceiptCopy;
}

void TZeltaDriver::CopyFailed(const TFDoc& doc) {
    Link.ShowError(feSystemError, dsOk, doc.LastError);
}

bool TZeltaDriver::ReleaseReceiptCopy() {
    if (ReceiptCopy && ReceiptCopy->Replaying) {
        Link.ShowError(feSystemError, dsOk, "<Destroy> in <Resale> !!!");
        return false;
    }
    ReceiptCopy.reset();
    return true;
}

bool TZeltaDriver::Open(const void* settings) {
    if (ReleaseReceiptCopy()) ReceiptCopy = std::make_unique<TFDoc>();
    if (!IniPath.empty()) Ini = LoadDriverIni(IniPath);
    if (!settings) return true;
    std::memcpy(&CurrentSettings, settings, sizeof CurrentSettings);
    return Docs.FPtrInit();
}

void TZeltaDriver::Close() {
    Docs.FPtrClose();
    ReleaseReceiptCopy();
}

bool TZeltaDriver::Check() { return Docs.FPtrCheck(); }

std::int32_t TZeltaDriver::GetInfo(void* buffer, std::int32_t size) {
    if (!buffer || size != static_cast<std::int32_t>(sizeof(TDeviceInfo))) return 0;
    std::memcpy(buffer, &DriverInfo, sizeof DriverInfo);
    return sizeof DriverInfo;
}

bool TZeltaDriver::GetDefaults(void* settings, std::int32_t size) {
    if (!settings || size != kFPtrSettingsSize) return false;
    std::memcpy(settings, &CurrentSettings, sizeof CurrentSettings);
    return true;
}

bool TZeltaDriver::Setup(void* settings, std::int32_t size) {
    // Without a dialog that can be shown nothing is edited and nothing changes.
    if (!SetupDialog || !SetupDialog->CanShow()) return false;
    const bool block = settings && size == kFPtrSettingsSize;
    if (block) std::memcpy(&CurrentSettings, settings, sizeof CurrentSettings);
    bool ok = false;
    try {
        ok = SetupDialog->Run(CurrentSettings, IniPath, KeyboardCallback);
    } catch (const std::exception& e) {
        SetupDialog->ShowFailure(e.what());
        return false;
    } catch (...) {
        SetupDialog->ShowFailure(kSetupFailedText);
        return false;
    }
    // Cancel answers true as well; only OK hands the block back.
    if (ok && block) std::memcpy(settings, &CurrentSettings, sizeof CurrentSettings);
    return true;
}

bool TZeltaDriver::Execute(std::uint32_t command, void* data, std::int32_t size) {
    const std::uint8_t code = static_cast<std::uint8_t>(command & 0xFF);
    if (code > dcPrintText || !((kDriverCommandMask >> code) & 1)) return false;

    auto exactly = [&](std::int32_t n) { return data != nullptr && size == n; };
    bool accepted;
    switch (code) {
    case dcOpenShift: accepted = exactly(192); break;
    case dcCashierLogin:
    case dcCashierLogout: accepted = exactly(128); break;
    case dcSaleLine:
    case dcReturnLine:
    case dcAnnulLine: accepted = exactly(sizeof(TSaleLine)); break;
    case dcReceiptDiscount: accepted = exactly(sizeof(TMoney)); break;
    case dcSalePayment:
    case dcReturnPayment:
    case dcAnnulPayment: accepted = exactly(sizeof(TPaymentLine)); break;
    case dcCashIn:
    case dcCashOut: accepted = exactly(sizeof(TCashRecord)); break;
    case dcGetStatus: accepted = exactly(sizeof(TRegistrarStatus)); break;
    case dcPrintText:
        // An array of pointers: its size is a multiple of this platform's pointer.
        accepted = data != nullptr && size >= 0 && size % static_cast<std::int32_t>(sizeof(void*)) == 0;
        break;
    default: accepted = true; break;  // close shift, cancel, X report: data not looked at
    }
    if (!accepted) return false;

    Docs.NumberRefused = false;
    // The state read when the last receipt completed holds only until the
    // next command: a status fill after it asks the registrar again.
    if (code != dcGetStatus) StatusFresh = false;
    bool ok = Dispatch(code, data, size);
    if (!ok && code != dcGetStatus && Link.Info.ErrorCode != 0)
        Link.ShowError(Link.Info.ErrorCode, dsOk, Docs.NumberRefused ? Link.Info.Message : std::string());
    return ok;
}

bool TZeltaDriver::Dispatch(std::uint8_t code, void* data, std::int32_t size) {
    switch (code) {
    case dcOpenShift: return Docs.FPtrOpenShift();
    case dcCloseShift: {
        bool cancelled = Docs.FPtrCancelDocument();
        bool closed = Docs.FPtrCloseShift();
        return cancelled && closed;
    }
    case dcCashierLogin: {
        const char* name = static_cast<const char*>(data) + 16;
        std::string text(name, BoundedLength(name, 40));
        return Docs.FPtrRegisterCashier(Link.Info.CashierNumber, text.substr(0, 25));
    }
    case dcCashierLogout: return Docs.FPtrRegisterCashier(Link.Info.CashierNumber, std::string());
    case dcSaleLine: return SaleLine(ReadRecord<TSaleLine>(data));
    case dcReceiptDiscount: return ReceiptDiscount(ReadRecord<TMoney>(data));
    case dcSalePayment:
    case dcReturnPayment:
    case dcAnnulPayment: return Payment(ReadRecord<TPaymentLine>(data));
    case dcCancelDocument: return Docs.FPtrCancelDocument();
    case dcCashIn: return CashDocument(fdCashIn, ReadRecord<TCashRecord>(data));
    case dcCashOut: return CashDocument(fdCashOut, ReadRecord<TCashRecord>(data));
    case dcGetStatus: {
        TRegistrarStatus status = ReadRecord<TRegistrarStatus>(data);
        bool ok = FillRegistrarState(status);
        std::memcpy(data, &status, sizeof status);
        return ok;
    }
    case dcXReport: return Docs.FPtrPrintReport(rkX);
    case dcReturnLine: return Docs.FPtrOpenDocument(fdReturn);
    case dcAnnulLine: return AnnulLine(ReadRecord<TSaleLine>(data));
    case dcPrintText: {
        std::size_t n = static_cast<std::size_t>(size) / sizeof(void*);
        std::vector<const char*> texts(n);
        if (n) std::memcpy(texts.data(), data, n * sizeof(void*));
        return PrintText(texts.data(), n);
    }
    default: return false;
    }
}

bool TZeltaDriver::SaleLine(const TSaleLine& line) {
    TFDoc& doc = Copy();
    // A line after a payment begins the next receipt: it never joins one the
    // registrar may still hold open (whose payment failed), and the check
    // for an unfinished document refuses it while that one stands.
    const bool newDoc = Docs.CurrentDocType != fdSale || Docs.PaymentTouched;
    if (newDoc) doc.Clear();
    const bool printPrice = CurrentSettings.Options & foPrintPrice;
    const TMoney amount = (printPrice || !Docs.NewFirmware) ? Abs(line.NetSum) : Abs(line.Sum);
    if (!doc.AddItem(line)) CopyFailed(doc);
    if (newDoc && (SalesTotalStale || Docs.EndedByRegistrar) && Docs.FPtrRefreshInfo(true)) {
        SalesTotalStale = false;
        Docs.EndedByRegistrar = false;
    }
    if (newDoc && !Docs.FPtrOpenDocument(fdSale)) return false;

    std::string text = BuildLineText(line, true, Docs.NewFirmware, CurrentSettings.Options);
    bool ok = Docs.FPtrSendItem(text, line.Quantity > 0, amount, kMoneyScale);
    if (!ok && Link.LinesSent == 0) AbandonBegunDocument();
    if (ok && Abs(line.Sum) != Abs(line.NetSum) && Docs.NewFirmware &&
        (CurrentSettings.Options & foDetailedDiscount) && !printPrice) {
        double percent = line.Sum != 0
            ? std::fabs((1.0 - std::fabs(static_cast<double>(line.NetSum) / static_cast<double>(line.Sum))) * 100.0)
            : 0.0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "(%.0f%%) %s", percent, "");
        ok = Docs.FPtrSendDiscount(buf, Abs(line.Sum) - Abs(line.NetSum));
    }
    return ok;
}

bool TZeltaDriver::ReceiptDiscount(TMoney value) {
    Copy().Discount = value;
    if (Docs.NewFirmware && !(CurrentSettings.Options & (foPrintPrice | foDetailedDiscount)))
        return Docs.FPtrSendDiscount({}, value);
    return true;
}

bool TZeltaDriver::Payment(const TPaymentLine& payment) {
    PaymentSinceLine = true;
    std::string text(payment.Text, BoundedLength(payment.Text, sizeof payment.Text));
    std::string number(payment.DocNumber, BoundedLength(payment.DocNumber, sizeof payment.DocNumber));
    if (!Docs.FPtrSendPayment(static_cast<std::uint8_t>(payment.Means & 0xFF), text, number, payment.Amount))
        return Docs.CurrentDocType == fdSale && CoveringPaymentTaken(payment);
    if (Docs.CurrentDocType != fdSale) return true;
    TFDoc& doc = Copy();
    if (!doc.AddPayment(payment)) CopyFailed(doc);
    if (doc.Paid < doc.Total) return true;
    return VerifyReceipt();
}

// The payment that covers the receipt failed, yet the registrar may have
// carried it out (its answer lost, garbled or NAK'd), and then it closed the
// receipt. The payment counts as taken only when the registrar holds no
// document open and its sales total grew by exactly the receipt's total;
// otherwise its failure stands.
bool TZeltaDriver::CoveringPaymentTaken(const TPaymentLine& payment) {
    TFDoc& doc = Copy();
    if (doc.Replaying || Link.LinesSent == 0 || doc.Paid + payment.Amount < doc.Total) return false;
    const TFPtrLinkState state = Link.Info.State;
    const std::uint16_t code = Link.Info.ErrorCode;
    const std::string message = Link.Info.Message;
    const TMoney before = Link.Info.SalesTotal;
    bool taken = false;
    if (Link.FPtrQueryStatus(true) && !Link.Info.DocumentOpen) {
        // The receipt is over on the registrar, whatever its total says.
        Docs.FPtrNoDocumentOpen();
        const bool refreshed = Docs.FPtrRefreshInfo(true);
        SalesTotalStale = !refreshed;
        if (refreshed) Docs.EndedByRegistrar = false;
        taken = refreshed && Link.Info.SalesTotal == before + doc.Total;
    }
    if (!taken) {
        Link.SetFPtrState(state, code, message);
        return false;
    }
    Link.SetFPtrState(lsReady, feNone);
    doc.Clear();
    StatusFresh = true;
    return true;
}

bool TZeltaDriver::VerifyReceipt() {
    TFDoc& doc = Copy();
    const TMoney before = Link.Info.SalesTotal;
    bool refreshed;
    for (;;) {
        refreshed = Docs.FPtrRefreshInfo(true);
        if (refreshed || Link.Info.ErrorCode == feShiftLimit) break;
        if (Link.ShowError(Link.Info.ErrorCode, dsRetryCancel) != drRetry) break;
        Docs.FPtrSendE();
    }
    const bool totalsAgree = refreshed && Link.Info.SalesTotal == before + doc.Total;

    bool result;
    if (!refreshed && Link.Info.ErrorCode == feShiftLimit) {
        result = false;
    } else if (totalsAgree && !ErrorShownInDocument) {
        result = true;
    } else if (ReprintDepth > 0) {
        // The receipt being registered again: its check offers no further
        // re-print, it only says whether the registrar took it.
        result = totalsAgree;
    } else if (Link.ShowError(feReprintOffer, dsYesNo) != drYes) {
        result = true;
    } else {
        const TMoney total = doc.Total;
        ++ReprintDepth;
        result = ReplayReceipt(dcAnnulLine);
        // A failed refresh left no sales total to check the receipt registered
        // again against: read it once more now that the annulment went through.
        if (result && !refreshed) Docs.FPtrRefreshInfo(true);
        result = result && ReplayReceipt(dcSaleLine);
        --ReprintDepth;
        // What the registrar's sales total grew by beyond this receipt's own
        // total (the receipt registered twice, once before and once after the
        // annulment), so the next status fill can tell it from a real difference.
        if (result) ReprintExcess += Link.Info.SalesTotal - before - total;
        else ReprintExcessKnown = false;
    }
    doc.Clear();
    Docs.CurrentDocType = fdNone;
    // Fresh only when the registrar's state was read: a failed refresh left
    // the record cleared, and the next status fill must ask the registrar.
    StatusFresh = result && refreshed;
    SalesTotalStale = !refreshed;
    return result;
}

bool TZeltaDriver::AnnulLine(const TSaleLine& line) {
    bool ok = true;
    if (Docs.CurrentDocType != fdAnnul || PaymentSinceLine) ok = Docs.FPtrOpenDocument(fdAnnul);
    if (ok) {
        std::string text = BuildLineText(line, false, Docs.NewFirmware, CurrentSettings.Options);
        // The sign travels in the storno letter; the digit field holds the magnitude.
        ok = Docs.FPtrSendItem(text, line.Quantity > 0, Abs(line.NetSum), kMoneyScale);
        if (!ok && Link.LinesSent == 0) AbandonBegunDocument();
    }
    PaymentSinceLine = false;
    return ok;
}

// The first line of a document failed, so the workstation holds no document
// open; one the registrar began with that line all the same (its answer was
// lost) is cancelled, so that no later line joins it, and one it never began
// is over here too, so that the next line begins a document of its own. The
// line's own failure stays the one reported.
void TZeltaDriver::AbandonBegunDocument() {
    const TFPtrLinkState state = Link.Info.State;
    const std::uint16_t code = Link.Info.ErrorCode;
    const std::string message = Link.Info.Message;
    if (Link.FPtrQueryStatus(true)) {
        if (Link.Info.DocumentOpen) Docs.FPtrCancelDocument();
        else Docs.FPtrNoDocumentOpen();
    }
    Link.SetFPtrState(state, code, message);
}

bool TZeltaDriver::PrintText(const char* const* texts, std::size_t count) {
    bool ok = Docs.FPtrOpenDocument(fdText);
    bool begun = false;  // a line was accepted: the registrar holds the text open
    for (std::size_t i = 0; i < count; ++i) {
        // A nil entry is an empty line; a text is read up to its zero, at most 35 bytes.
        std::string line = texts[i] ? std::string(texts[i], BoundedLength(texts[i], 35)) : std::string();
        line.resize(35, ' ');
        if (!ok) continue;
        const bool last = i + 1 == count;
        ok = Docs.FPtrSendText(line, last);
        // The closing line's answer failed: the registrar's status tells
        // whether it took it (the text it held open is no longer open).
        if (!ok && last && begun && Link.FPtrQueryStatus(true) && !Link.Info.DocumentOpen) {
            Link.SetFPtrState(lsReady, feNone);
            Docs.CurrentDocType = fdNone;
            ok = true;
        }
        begun = begun || ok;
    }
    return ok;
}

// Closes the cash document; a close whose answer failed was taken when the
// registrar no longer holds the document open.
bool TZeltaDriver::CloseCashDocument() {
    if (Docs.FPtrCloseDocument()) return true;
    const TFPtrLinkState state = Link.Info.State;
    const std::uint16_t code = Link.Info.ErrorCode;
    const std::string message = Link.Info.Message;
    if (Link.FPtrQueryStatus(true) && !Link.Info.DocumentOpen) {
        Link.SetFPtrState(lsReady, feNone);
        Docs.CurrentDocType = fdNone;
        return true;
    }
    Link.SetFPtrState(state, code, message);
    return false;
}

bool TZeltaDriver::CashDocument(TFPtrDocType kind, const TCashRecord& record) {
    if (!Docs.FPtrOpenDocument(kind)) return false;
    if (Docs.FPtrSendPayment(static_cast<std::uint8_t>(record.Means & 0xFF), {}, {}, record.Amount)) {
        if (CloseCashDocument()) return true;
        // Not closed: it is cancelled, so that nothing is left open.
        const TFPtrLinkState state = Link.Info.State;
        const std::uint16_t code = Link.Info.ErrorCode;
        const std::string message = Link.Info.Message;
        Docs.FPtrCancelDocument();
        Link.SetFPtrState(state, code, message);
        return false;
    }
    // The amount's answer failed: a cash document the registrar holds open
    // with the amount in it is closed (it was taken); one without it is
    // cancelled, so that nothing is left open either way.
    const TFPtrLinkState state = Link.Info.State;
    const std::uint16_t code = Link.Info.ErrorCode;
    const std::string message = Link.Info.Message;
    if (Link.FPtrQueryStatus(true) && Link.Info.DocumentOpen) {
        TFPtrCounters c;
        if (Link.FPtrReadCounters(c) && static_cast<std::uint32_t>(c.Payments) == Link.PaymentsSent + 1) {
            ++Link.PaymentsSent;
            if (CloseCashDocument()) return true;
        }
        Docs.FPtrCancelDocument();
    }
    Link.SetFPtrState(state, code, message);
    return false;
}

bool TZeltaDriver::ReplayReceipt(int code) {
    TFDoc& doc = Copy();
    if (doc.Payments.empty()) return false;
    ReprintDone = true;
    doc.Replaying = true;
    const std::vector<TSaleLine> items = doc.Items;
    const std::vector<TPaymentLine> payments = doc.Payments;

    const TMoney total = doc.Total;
    doc.Total = doc.Paid + kReplayGap;  // no replayed payment but the last completes the receipt
    bool ok = true;
    for (const TSaleLine& item : items) {
        if (!ok) break;
        TSaleLine line = item;
        ok = Execute(static_cast<std::uint32_t>(code), &line, sizeof line);
    }
    if (ok && code == dcSaleLine && doc.Discount != 0) {
        TMoney discount = doc.Discount;
        ok = Execute(dcReceiptDiscount, &discount, sizeof discount);
    }
    for (std::size_t i = 0; ok && i + 1 < payments.size(); ++i) {
        TPaymentLine p = payments[i];
        ok = Execute(dcSalePayment, &p, sizeof p);
    }
    doc.Total = total;
    TPaymentLine last = payments.back();
    if (code == dcAnnulLine) last.Amount -= doc.Paid - doc.Total;  // refund exactly the receipt's total
    if (ok) ok = Execute(dcSalePayment, &last, sizeof last);
    doc.Replaying = false;
    return ok;
}

bool TZeltaDriver::FillRegistrarState(TRegistrarStatus& status) {
    bool ok = StatusFresh ? true : Docs.FPtrRefreshInfo(false);
    // The registrar's own word on the open document: one it has ended (a
    // payment that closed the receipt although its answer was lost) is no
    // longer under way here either.
    if (ok && !StatusFresh && !Link.Info.DocumentOpen) Docs.FPtrNoDocumentOpen();
    if (!StatusFresh) {
        // A refresh that failed left the record cleared.
        SalesTotalStale = !ok;
        Docs.EndedByRegistrar = false;
    }
    try {
        const TFPtrInfo& info = Link.Info;
        status.DiffMask = 0;
        auto text = [&](char* field, const std::string& value, std::uint32_t bit) {
            std::size_t n = std::min(value.size(), std::size_t{16});
            if (std::memcmp(field, value.data(), n) != 0) status.DiffMask |= bit;
            std::size_t copy = std::min(value.size(), std::size_t{15});
            std::memset(field, 0, 16);
            std::memcpy(field, value.data(), copy);
        };
        text(status.RegistrarSerial, info.RegistrarSerial, rsDiffSerial);
        text(status.AuxText, info.AuxText, rsDiffAuxText);

        const TMoney salesDiff = info.SalesTotal - status.SalesTotal;
        if (salesDiff != 0) status.DiffMask |= rsDiffSalesTotal;
        status.SalesTotal = info.SalesTotal;

        std::int64_t aux = 0;
        int digits = 0;
        for (char c : info.AuxNumberText)
            if (c >= '0' && c <= '9' && digits < 18) { aux = aux * 10 + (c - '0'); ++digits; }
        if (status.AuxNumber != aux) status.DiffMask |= rsDiffAuxNumber;
        status.AuxNumber = aux;

        auto counter = [&](std::uint32_t& field, std::int32_t value, std::uint32_t bit) {
            if (field != static_cast<std::uint32_t>(value)) status.DiffMask |= bit;
            field = static_cast<std::uint32_t>(value);
        };
        counter(status.ZCounter, info.ZCounter, rsDiffZCounter);
        counter(status.LastFiscalNumber, info.LastFiscalNumber, rsDiffLastFiscal);
        counter(status.AuxCounter, info.AuxCounter, 0);
        counter(status.DocCounter, info.DocCounter, 0);

        if (std::fabs(status.Clock - info.Clock) > 1.0 / 1440.0) {
            status.DiffMask |= rsDiffClock;
            status.Clock = info.Clock;
        }

        if (ReprintDone) {
            status.DiffMask &= ~static_cast<std::uint32_t>(rsDiffLastFiscal);
            // The sales total moved by what the re-prints added: no difference.
            // Anything else is a real one and stays reported.
            if (ReprintExcessKnown && salesDiff == ReprintExcess)
                status.DiffMask &= ~static_cast<std::uint32_t>(rsDiffSalesTotal);
        }
    } catch (const std::exception&) {
        ok = false;
    }
    ReprintDone = false;
    StatusFresh = false;
    ReprintExcess = 0;
    ReprintExcessKnown = true;
    return ok;
}
