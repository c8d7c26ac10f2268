// The sale document: everything one customer buys and pays for at once, over
// a first receipt part and as many follow-on parts as the purchase limit of a
// receipt makes necessary; its client, payments, change, the finishing and the
// duplicate receipt of a card sale. GUI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "POSTypes.h"
#include "SalesDoc.h"

struct TShiftRecord;

struct TSaleDocument {
    TShiftRecord* Shift = nullptr;     // the shift the document was opened on
    std::int32_t Reserved4 = 0;        // always 0; stored with each receipt
    TDateTime StartTime = 0;           // first goods look-up of the sale
    TDocState State = dsNone;
    std::string EmployeeCode;          // staff-meal card; nineteen "0" when none (at most 19)
    bool Completed = false;            // a part closed with a passed reconciliation
    std::int32_t ListInsertPos = 0;    // view field
    std::uint32_t ListFlags = 0;       // view field
    TReceiptPart* CurrentPart = nullptr;
    std::unique_ptr<TReceiptPart> FirstPart;
    std::vector<std::unique_ptr<TReceiptPart>> FollowParts;
    TMoney LinesTotal = 0;             // LinesSum over all parts
    TClientBlock Client{};
    TMoney TotalToPay = 0;             // Total over all parts
    std::vector<std::unique_ptr<TPaymentLine>> Payments;  // ascending by Means
    TMoney Change = 0;                 // >= 0 change, < 0 still due
    TMoney ManualDiscount = 0;         // percent granted by a user
    std::string DiscountUserName;      // Windows-1251, at most 19 characters
    std::int32_t DiscountUserNumber = 0;
};

// A new document with its first part and no payments.
std::unique_ptr<TSaleDocument> NewSaleDocument();
// The engine's one document, created on first use; PosDocument shows it after
// the first reset. FreeCurrentSaleDocument ends it (shut-down, tests).
TSaleDocument& CurrentSaleDocument();
void FreeCurrentSaleDocument();

// Clears the document for a new sale.
void ResetSaleDocument(TSaleDocument& document);
// Opens a new sale on `shift` (the engine's PosShift).
bool OpenSaleDocument(TShiftRecord& shift, TSaleDocument& document);

// Adds a goods line, opening a follow-on part when the current one is full.
// Lines of follow-on parts are registered only at closing.
bool AddDocLine(TSaleDocument* document, const TSaleLine& line, bool registerNow);
// Cancels line `index` of one of the document's parts.
bool VoidDocLine(TSaleDocument* document, TReceiptPart* part, int index);
// The manual discount (percent > 0) or surcharge (< 0) of the document and all its parts.
bool SetDocManualDiscount(TSaleDocument& document, const std::string& userName, std::int32_t userNumber,
                          TMoney percent);
void RecalcDocument(TSaleDocument* document);
bool SetDocLinesTotal(TSaleDocument& document, TMoney value);

// Client block (Windows-1251 texts).
bool SetClientCard(TSaleDocument& document, const std::string& text);
bool SetClientName(TSaleDocument& document, const std::string& text);
bool SetClientDiscount(TSaleDocument& document, TMoney percent);
void ResetClientBlock(TSaleDocument& document);

// A payment of the sale; a non-cash one is authorised by the devices first.
bool AddDocPayment(TSaleDocument* document, const TPaymentLine& payment);
// Cancels the last payment; a non-cash one is reversed on the devices first.
bool CancelLastDocPayment(TSaleDocument* document);

// The part's share of the sale's payments, and what they still hold for the last part.
void DistributePayments(std::vector<std::unique_ptr<TPaymentLine>>& payments, TReceiptPart& part);
void DistributeRemainder(std::vector<std::unique_ptr<TPaymentLine>>& payments, TReceiptPart& part);

// Closes the sale: hands out the payments, closes every part, prints the
// duplicate of a card sale, takes the screen layout and arrived catalogues
// into use. False when any part was not registered, reconciled or stored, or
// the duplicate was not printed; the shift is then blocked.
bool FinishSaleDocument(TShiftRecord& shift, TSaleDocument* document);
// Cancels every part of the sale.
bool AbortSaleDocument(TShiftRecord& shift, TSaleDocument* document);
// The part after `part`; nullptr after the last one or for a part not in the document.
TReceiptPart* NextReceiptPart(TSaleDocument* document, TReceiptPart* part);
// The last follow-on part, or the first part when there is none.
TReceiptPart* LastReceiptPart(TSaleDocument& document);

// The lines of the duplicate receipt (Windows-1251; an empty line is empty).
std::vector<std::string> BuildDuplicateText(const TSaleDocument& document);
// Prints the duplicate receipt of a card sale and reconciles afterwards.
bool PrintDuplicate(TSaleDocument& document);
// The card number of the payment's card data as the duplicate prints it: every
// character but the last four masked with '*'.
std::string MaskedCardNumber(const TPaymentLine& payment);
