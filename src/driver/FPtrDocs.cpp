#include "FPtrDocs.h"

bool TFPtrDocs::FPtrOpenDocument(TFPtrDocType kind) {
    Link.LinesSent = 0;
    Link.PaymentsSent = 0;
    ErrorShownInDocument = false;
    SkipLogin = false;
    Link.Clock().SleepMs(kOpenPauseMs);
    bool ok = Link.FPtrQueryStatus(false);
    if (ok) {
        if (Info().DocumentOpen) {
            Link.SetFPtrState(lsError, feDocumentCreate);
        } else if (kind >= fdSale && kind <= fdCashIn) {
            CurrentDocType = kind;
            // Only a document begun here ends the one before: while the
            // registrar holds that one open, it stays the one under way, so
            // that no later line takes it for a receipt of its own.
            DocumentTouched = false;
            PaymentTouched = false;
            UndecidedKind = fdNone;
            EndingCount = TDocumentCount{};
        } else {
            Link.SetFPtrState(lsError, feBadDocumentType);
        }
    }
    // A failed status query is a failure too, even when the kind was already set.
    return ok && !Info().DocumentOpen && CurrentDocType == kind;
}

bool TFPtrDocs::FPtrCancelDocument() {
    if (UndecidedKind != fdNone) {
        const bool unregistered = EndingUnregistered();
        UndecidedKind = fdNone;
        if (!unregistered) {
            if (Info().ErrorCode == feNone) Link.SetFPtrState(lsError, feCommandFailed);
            return false;
        }
    }
    bool ok = Link.FPtrQueryStatus(false);
    if (ok && Info().DocumentOpen) {
        ok = FPtrSendCommand("7", true);
        if (!ok && CurrentDocType == fdText) ok = FPtrCloseDocument();
    }
    if (ok) CurrentDocType = fdNone;
    return ok;
}

// A line or payment that was not confirmed was carried out all the same when
// the registrar's counts show it: a sale or an annulment receipt it still
// holds open has exactly one line (or payment) more than were confirmed; a
// refund moved the document counter by one more than the return's confirmed
// refunds did, and an annulment's payment after which no document is open
// any more (the payment covered the annulment and closed it) by one. A return
// or an annulment that may have been registered, wholly or in part, although
// this does not show it, is left undecided for the cancel that follows.
bool TFPtrDocs::TakenAfterAll(bool line) {
    UndecidedKind = fdNone;
    const TFPtrDocType kind = CurrentDocType;
    if (kind != fdSale && kind != fdAnnul && kind != fdReturn) return false;
    const std::uint16_t code = Info().ErrorCode;
    // The return's earlier refunds stay registered whatever became of this one.
    const bool refundsBefore = kind == fdReturn && Link.PaymentsSent > 0;
    if (RefusedByRegistrar(code)) {
        if (refundsBefore) UndecidedKind = kind;
        return false;
    }
    const TFPtrLinkState state = Info().State;
    const std::string message = Info().Message;
    bool taken = false;
    bool open = false;
    TCounted counted = cnUnread;
    if (kind == fdReturn) {
        counted = FPtrDocumentCounted(EndingCount, static_cast<std::int32_t>(Link.PaymentsSent) + 1);
    } else if (Link.FPtrQueryStatus(true)) {
        open = Info().DocumentOpen;
        TFPtrCounters c;
        if (open && Link.FPtrReadCounters(c)) {
            const auto count = static_cast<std::uint32_t>(line ? c.Lines : c.Payments);
            taken = count == (line ? Link.LinesSent : Link.PaymentsSent) + 1;
        } else if (!open && !line && kind == fdAnnul) {
            counted = FPtrDocumentCounted(EndingCount);
        }
    }
    taken = taken || counted == cnMoved;
    const bool mayHaveEnded = !line && kind != fdSale && !open && (counted != cnUnmoved || refundsBefore);
    if (!taken && mayHaveEnded) UndecidedKind = kind;
    if (taken) Link.SetFPtrState(lsReady, feNone);
    else Link.SetFPtrState(state, code, message);
    return taken;
}

bool TFPtrDocs::EndingUnregistered() {
    const TFPtrLinkState state = Info().State;
    const std::uint16_t code = Info().ErrorCode;
    const std::string message = Info().Message;
    if (UndecidedKind == fdAnnul && Link.FPtrQueryStatus(true) && Info().DocumentOpen) {
        Link.SetFPtrState(state, code, message);
        return true;
    }
    const TCounted counted = FPtrDocumentCounted(EndingCount, 0);
    if (counted == cnUnread) Link.SetFPtrState(lsError, feNoState);
    else Link.SetFPtrState(state, code, message);
    return counted == cnUnmoved;
}

void TFPtrDocs::FPtrNoDocumentOpen() {
    if (CurrentDocType == fdNone || !DocumentTouched) return;
    CurrentDocType = fdNone;
    Link.LinesSent = 0;
    Link.PaymentsSent = 0;
    SkipLogin = false;
    DocumentTouched = false;
    PaymentTouched = false;
    EndedByRegistrar = true;
}

bool TFPtrDocs::FPtrCloseDocument() {
    bool ok;
    switch (CurrentDocType) {
    case fdSale: ok = FPtrSendCommand("18", true); break;
    case fdText: ok = FPtrSendCommand("81", true); break;
    case fdReturn: ok = true; break;
    case fdAnnul: ok = FPtrSendCommand("f80000000000", true); break;
    case fdCashOut:
    case fdCashIn: ok = FPtrSendCommand("t", true); break;
    default:
        ok = FPtrSendCommand("18", true) || FPtrSendCommand("f80000000000", true) ||
             FPtrSendCommand("t", true) || FPtrSendText("", true);
        break;
    }
    if (ok) CurrentDocType = fdNone;
    return ok;
}

bool TFPtrDocs::FPtrSendItem(std::string_view text, bool positive, TMoney amount, TMoney quantity) {
    Link.SetFPtrState(lsError, feBadDocumentType);
    char letter;
    if (CurrentDocType == fdSale) letter = positive ? ' ' : '\xA0';
    else if (CurrentDocType == fdAnnul) letter = positive ? 'd' : '\xE4';
    else return false;

    std::string sum, qty;
    if (!FPtrFormatKopecks(amount, 8, sum)) {
        RefuseNumber("Сумма строки не помещается в команду ФР");
        return false;
    }
    if (!FPtrFormatThousandths(quantity, 8, qty)) {
        RefuseNumber("Количество не помещается в команду ФР");
        return false;
    }
    std::string command = letter + sum + qty + "01" + FPtrToDeviceText(text, 40);
    DocumentTouched = true;
    bool ok = FPtrSendCommand(command, !positive || SkipLogin) || TakenAfterAll(true);
    if (ok) ++Link.LinesSent;
    SkipLogin = ok;
    return ok;
}

bool TFPtrDocs::FPtrSendPayment(std::uint8_t means, std::string_view, std::string_view,
                                TMoney amount) {
    Link.SetFPtrState(lsError, feBadDocumentType);
    std::string prefix;
    switch (CurrentDocType) {
    case fdSale: prefix = "2" + std::to_string(means); break;
    case fdReturn: prefix = "s8"; break;
    case fdAnnul: prefix = "f" + std::to_string(means); break;
    case fdCashOut: prefix = "908"; break;
    case fdCashIn: prefix = "918"; break;
    default: return false;
    }
    std::string sum;
    if (!FPtrFormatKopecks(amount, 10, sum)) {
        RefuseNumber("Сумма оплаты не помещается в команду ФР");
        return false;
    }
    DocumentTouched = true;
    PaymentTouched = true;
    if ((CurrentDocType == fdReturn || CurrentDocType == fdAnnul) && Link.PaymentsSent == 0)
        EndingCount = FPtrCountDocuments();
    bool ok = FPtrSendCommand(prefix + sum, SkipLogin) || TakenAfterAll(false);
    if (ok) ++Link.PaymentsSent;
    SkipLogin = ok;
    return ok;
}

bool TFPtrDocs::FPtrSendDiscount(std::string_view text, TMoney amount) {
    Link.SetFPtrState(lsError, feNotSupported);
    std::string device = text.empty() ? std::string() : FPtrToDeviceText(text, 27);
    if (!NewFirmware || CurrentDocType != fdSale) return false;
    std::string sum;
    if (!FPtrFormatKopecks(amount < 0 ? -amount : amount, 10, sum)) {
        RefuseNumber("Сумма скидки не помещается в команду ФР");
        return false;
    }
    DocumentTouched = true;
    bool ok = FPtrSendCommand((amount > 0 ? "q-" : "q ") + sum + device, SkipLogin);
    if (ok) ++Link.LinesSent;
    return ok;
}

bool TFPtrDocs::FPtrSendText(std::string_view text, bool last) {
    return FPtrSendCommand((last ? "81" : "80") + FPtrToDeviceText(text, 41), true);
}
