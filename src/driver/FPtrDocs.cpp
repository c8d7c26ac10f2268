#include "FPtrDocs.h"

bool TFPtrDocs::FPtrOpenDocument(TFPtrDocType kind) {
    Link.LinesSent = 0;
    Link.PaymentsSent = 0;
    ErrorShownInDocument = false;
    SkipLogin = false;
    DocumentTouched = false;
    PaymentTouched = false;
    Link.Clock().SleepMs(kOpenPauseMs);
    bool ok = Link.FPtrQueryStatus(false);
    if (ok) {
        if (Info().DocumentOpen) Link.SetFPtrState(lsError, feDocumentCreate);
        else if (kind >= fdSale && kind <= fdCashIn) CurrentDocType = kind;
        else Link.SetFPtrState(lsError, feBadDocumentType);
    }
    // A failed status query is a failure too, even when the kind was already set.
    return ok && !Info().DocumentOpen && CurrentDocType == kind;
}

bool TFPtrDocs::FPtrCancelDocument() {
    bool ok = Link.FPtrQueryStatus(false);
    if (ok && Info().DocumentOpen) {
        ok = FPtrSendCommand("7", true);
        if (!ok && CurrentDocType == fdText) ok = FPtrCloseDocument();
    }
    if (ok) CurrentDocType = fdNone;
    return ok;
}

// A line or payment of a sale or an annulment receipt that was not confirmed
// was carried out all the same when the registrar holds the receipt open with
// exactly one line (or payment) more than were confirmed: its answer was lost.
bool TFPtrDocs::TakenAfterAll(bool line) {
    if (CurrentDocType != fdSale && CurrentDocType != fdAnnul) return false;
    const std::uint16_t code = Info().ErrorCode;
    if (code >= 1 && code < 1000 && code != feCommandFailed) return false;  // refused by the registrar
    const TFPtrLinkState state = Info().State;
    const std::string message = Info().Message;
    TFPtrCounters c;
    if (Link.FPtrQueryStatus(true) && Info().DocumentOpen && Link.FPtrReadCounters(c)) {
        const auto count = static_cast<std::uint32_t>(line ? c.Lines : c.Payments);
        if (count == (line ? Link.LinesSent : Link.PaymentsSent) + 1) {
            Link.SetFPtrState(lsReady, feNone);
            return true;
        }
    }
    Link.SetFPtrState(state, code, message);
    return false;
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
