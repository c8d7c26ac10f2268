// Registrar documents: sale, annulment, return refund, cash in and out and
// text documents. The driver sends no opening command: it records the kind
// it is building, checks that the registrar has no unfinished document, and
// the registrar begins the document with its first line or payment.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "FPtrCommands.h"

using TFPtrDocType = std::uint8_t;
enum : TFPtrDocType {
    fdNone = 0,
    fdSale = 1,
    fdText = 2,
    fdReturn = 3,
    fdAnnul = 4,
    fdCashOut = 5,
    fdCashIn = 6,
};

class TFPtrDocs : public TFPtrCommands {
public:
    using TFPtrCommands::TFPtrCommands;

    TFPtrDocType CurrentDocType = fdNone;
    // True while the last goods line or payment was accepted: the next one
    // goes without the login frame.
    bool SkipLogin = false;
    // A line, discount or payment of the document under way went to the
    // registrar (accepted or not): from then on the registrar may have begun
    // it, and may also have ended it (the payment that covers a receipt
    // closes it even when its answer is lost).
    bool DocumentTouched = false;
    // A payment of the document under way went to the registrar (accepted or
    // not): a goods line after it belongs to a receipt of its own.
    bool PaymentTouched = false;
    // Set when the registrar was found to have ended a document that was
    // under way here: its totals moved without the driver reading them.
    bool EndedByRegistrar = false;

    bool FPtrOpenDocument(TFPtrDocType kind);
    // Cancels the registrar's open document with "7". When the registrar
    // refuses, only a text document is closed instead; any other document is
    // left open and the failure reported, so that a receipt the workstation
    // cancelled is never closed as registered. An undecided refund or
    // annulment that the registrar's counter shows registered, or whose
    // counter cannot be read, is not cancelled: the failure is reported once.
    bool FPtrCancelDocument() override;
    // The registrar has no open document: a document it began is over, so
    // the kind under way and its counts go back to none. A document begun
    // here that nothing was sent in yet (a return before its refund) stays.
    void FPtrNoDocumentOpen() override;
    bool FPtrCloseDocument();
    // Goods line: amount in kopecks (8 digits), quantity in thousandths (8 digits).
    bool FPtrSendItem(std::string_view text, bool positive, TMoney amount, TMoney quantity);
    // Payment: amount in kopecks (10 digits); text and document number are not sent.
    bool FPtrSendPayment(std::uint8_t means, std::string_view text, std::string_view docNumber,
                         TMoney amount);
    // Discount (amount > 0) or markup line of a sale, new firmware only.
    bool FPtrSendDiscount(std::string_view text, TMoney amount);
    bool FPtrSendText(std::string_view text, bool last);
    // A line (or payment) that was not confirmed, shown taken by the registrar's counts.
    bool TakenAfterAll(bool line);

    // The registrar's document counter read before the first refund of a
    // return or the first payment of an annulment: each refund, and the
    // payment that covers an annulment, ends a registrar document of its own.
    TDocumentCount EndingCount;
    // A refund or an annulment's payment that failed while the registrar may
    // hold the document, or some of a return's refunds: its answer failed and
    // its taking could not be read, or earlier refunds of the return went
    // through. The kind stays until a new document begins or the cancel that
    // follows has read the registrar again.
    TFPtrDocType UndecidedKind = fdNone;
    // The undecided return or annulment left nothing registered: the
    // registrar still holds the annulment open, or its counter did not move
    // since the document's first refund or payment.
    bool EndingUnregistered();

    static constexpr int kOpenPauseMs = 500;
};
