// A receipt part: one fiscal receipt of a sale. Its lines, the receipt
// discount spread over them, its payments and change; registering it on the
// devices, reconciling with the registrar, storing it in the shift file, and
// cancelling it. The archive viewer builds parts of stored receipts too.
// GUI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "POSTypes.h"

struct TReceiptPartData;
struct TSaleDocument;
struct TShiftRecord;

struct TReceiptPart {
    TSaleDocument* Owner = nullptr;     // the sale document; nullptr for a part of the archive
    std::int32_t LinesLeft = 0;         // purchases still allowed (MaxLines at reset)
    std::int32_t ListPos = 0;           // view field
    std::uint32_t ListFlags = 0;        // view field
    TDocState State = dsNone;
    std::int32_t ReceiptNumber = 0;
    std::vector<std::unique_ptr<TSaleLine>> Lines;       // in the order added
    TMoney LinesSum = 0;                                 // sum of the lines' Sum
    TClientBlock* Client = nullptr;                      // the owner's client block
    TMoney DiscountAmount = 0;                           // positive a discount, negative a surcharge
    TMoney DiscountPercent = 0;
    TMoney Total = 0;                                    // LinesSum - DiscountAmount
    std::vector<std::unique_ptr<TPaymentLine>> Payments; // ascending by Means
    TMoney Change = 0;                                   // >= 0 change, < 0 still due
    std::vector<std::uint8_t> StoredCopy;                // the stored document of an archive part
    TMoney ManualDiscount = 0;                           // percent granted by a user
    std::string DiscountUserName;                        // Windows-1251, at most 19 characters
    std::int32_t DiscountUserNumber = 0;
};

// The records of a part as the archive stores them, in list order.
struct TPartRecords {
    std::vector<TSaleLine> Lines;
    std::vector<TPaymentLine> Payments;
    explicit TPartRecords(const TReceiptPart& part);
};
// What the archive stores of the part, over `records` (which must outlive the
// result); Completed is its sale document's.
TReceiptPartData PartArchiveData(const TReceiptPart& part, const TPartRecords& records);

// Receipt parts the registrar completed but the shift file could not store
// are kept, in order, until the shift is continued: StorePendingReceiptParts
// stores them then (true when none is left waiting).
bool ReceiptPartsPending();
bool StorePendingReceiptParts();
void ClearPendingReceiptParts();

// A new empty part (state dsNone, no lines, no payments).
std::unique_ptr<TReceiptPart> NewReceiptPart();
// Creates the part when there is none, then clears it for a new receipt.
void ResetReceiptPart(std::unique_ptr<TReceiptPart>& part);
void ResetReceiptPart(TReceiptPart& part);
void FreeReceiptPart(std::unique_ptr<TReceiptPart>& part);

// Each stores the value and redraws it when it changed (true); else false.
bool SetPartSum(TReceiptPart& part, TMoney value);
bool SetPartTotal(TReceiptPart& part, TMoney value);
bool SetPartChange(TReceiptPart& part, TMoney value);
bool SetPartDiscount(TReceiptPart& part, TMoney amount, TMoney percent);

// Adds a copy of the line (registered at once when registerNow). False when
// nothing was added: the part is not open, it is full (with the limit note), or
// the devices refused the line.
bool AddPartLine(TReceiptPart& part, const TSaleLine& line, bool registerNow);
// Cancels line `index` of an open part: an unregistered line is removed, a
// registered one is taken back by a compensating line registered at once.
// False, with nothing changed, when that cannot be done.
bool VoidPartLine(TReceiptPart& part, int index);

void ComputePartDiscount(TReceiptPart& part);
void RecalcPart(TReceiptPart* part);
void SpreadPartDiscount(TReceiptPart& part);

bool AddPartPayment(TReceiptPart& part, const TPaymentLine& payment);
bool RemoveLastPartPayment(TReceiptPart& part);

bool RegisterPartLine(TSaleLine& line);
bool RegisterPartLines(TReceiptPart& part);
bool RegisterPartDiscount(TReceiptPart& part);
bool RegisterPartPayment(TPaymentLine& payment);
bool RegisterPartPayments(TReceiptPart& part);
void ClearLinesRegistered(TReceiptPart& part);

// Prepares the part for a new receipt on `shift`; with reconcile the shift is
// first compared with the registrar.
bool OpenReceiptPart(TShiftRecord& shift, std::unique_ptr<TReceiptPart>& part, bool reconcile);
// Registers the part's lines, client, discount and payments, reconciles the
// shift with the registrar and stores the receipt. True when it was stored;
// the part is then dsClosed, or dsCheckFailed when the reconciliation failed.
bool CloseReceiptPart(TReceiptPart* part);
// Cancels the part on the devices and, when it was open there, in the archive.
bool CancelReceiptPart(TReceiptPart* part, bool removePayments);
// The registrar took the receipt 0.01 lower: the discount goes up by 0.01.
void AdjustPartByKopeck(TReceiptPart& part);
// A part found completed on the registrar after a restart: nothing to do.
bool ConfirmRecoveredPart(TReceiptPart& part);
