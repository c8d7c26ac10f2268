#include "FPtrDocs.h"

bool TFPtrDocs::FPtrOpenDocument(TFPtrDocType kind) {
    Link.LinesSent = 0;
    Link.PaymentsSent = 0;
    ErrorShownInDocument = false;
    SkipLogin = false;
    DocumentTouched = false;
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

void TFPtrDocs::FPtrNoDocumentOpen() {
    if (CurrentDocType == fdNone || !DocumentTouched) return;
    CurrentDocType = fdNone;
    Link.LinesSent = 0;
    Link.PaymentsSent = 0;
    SkipLogin = false;
    DocumentTouched = false;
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
    bool ok = FPtrSendCommand(command, !positive || SkipLogin);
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
    bool ok = FPtrSendCommand(prefix + sum, SkipLogin);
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
