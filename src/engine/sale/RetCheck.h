// The return document: goods taken back by a senior cashier, as an annulment
// of one line or of a whole earlier receipt, or as a return (with or without
// the receipt). It collects the lines and the refunds by payment means,
// checks them against the shift's money, sends them to the devices,
// reconciles the shift with the registrar and stores the document in the
// shift file. While lines and refunds are taken, the archived receipt's
// ReturnedQty and Used follow them, so that writing that receipt back after a
// finished document records what has been given back. GUI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BaseCalc.h"
#include "Cmds.h"
#include "POSTypes.h"

struct TReceiptPart;
struct TShiftRecord;

// Status of a return document.
using TReturnStatus = std::int32_t;
enum : TReturnStatus {
    rsNone = 0,             // allocated, not started
    rsOpen = 1,             // started, lines and refunds being taken
    rsDeviceFailed = 2,     // the devices refused a line or a refund while finishing
    rsArchiveFailed = 3,    // storing the document failed
    rsReconcileFailed = 4,  // the reconciliation with the registrar failed
    rsCancelled = 5,        // cancelled
};

struct TReturnDocument {
    TSeniorMode Kind = smNone;          // smAnnulLine, smAnnulReceipt or smReturn
    std::int32_t RefDesk = 0;           // the source receipt: the browser's latest arguments
    std::int32_t RefShift = 0;
    std::int32_t RefReceipt = 0;
    TDateTime FirstSendTime = 0;        // first line sent to the devices; the stored time
    bool Reconciled = false;            // the devices confirmed the document
    TReturnStatus Status = rsNone;
    std::int32_t DocNumber = 0;         // DocCounter + 1 of the shift when started (shown)
    std::vector<TReturnLine> Lines;     // the lines taken back, each with its archived line
    TClientBlock* Client = nullptr;     // always none: no client block is stored with a return
    TMoney Total = 0;                   // sum of the lines' NetSum
    std::vector<TRefundPayment> Refunds;  // ascending by Means, each with its archived payment
    TMoney Balance = 0;                 // refunds - Total: negative while money is still due
    TMoney ManualDiscount = 0;          // stored with the document; left zero
    std::string DiscountUserName;       // Windows-1251, at most 19 characters; left empty
    std::int32_t DiscountUserNumber = 0;
};

// ---- the return form as the return document reaches it -------------------------
//
// The form's list is PosView().ReturnList(): from index 0 the header, the
// separator, one line per return line (line i at i + 1), the separator, the
// total line, then the refund lines (refund i at lines + 3 + i). The labels
// are the form's document number and total. Texts are UTF-8.
class TReturnView {
public:
    virtual ~TReturnView() = default;
    virtual void ShowReturnNumber(const std::string& /*text*/) {}
    virtual void ShowReturnTotal(const std::string& /*text*/) {}
    // Refund line `index` inserted at, or replacing, its place in the list,
    // which is repainted at once; by default written into PosView().ReturnList().
    virtual void InsertRefundLine(const TReturnDocument& document, int index);
    virtual void UpdateRefundLine(const TReturnDocument& document, int index);
    virtual void DeleteRefundLine(const TReturnDocument& document, int index);
};

// The current return view: never null (the default writes only the list).
TReturnView& ReturnView();
// Installs a view (nullptr restores the default). Not owned.
void SetReturnView(TReturnView* view);

// The list texts of the form (UTF-8).
std::string FormatReturnHeader(std::int32_t docNumber, const char* registrarSerial);
std::string FormatReturnLine(int number, const TSaleLine& line);
std::string FormatReturnTotal(TMoney total);
std::string FormatRefundLine(const TPaymentLine& refund);
extern const char* const kReturnSeparator;   // 52 dashes
extern const char* const kReturnCancelMark;  // appended to the list when cancelled

// The archive browser's latest browse arguments: the source receipt of a
// document started now. Installed by the browser; without it a document
// refers to no receipt.
struct TBrowseArguments {
    std::int32_t Desk = 0;
    std::int32_t Shift = 0;
    std::int32_t Receipt = 0;
};
extern std::function<TBrowseArguments()> LastBrowseArguments;

// ---- the document ----------------------------------------------------------------

// document := a new empty document of that kind (a document held before is
// freed); PosLinesSent := 0.
void NewReturnDocument(TReturnDocument*& document, TSeniorMode kind);
// Frees the document (nothing for none); document := nullptr; PosLinesSent := 0.
void FreeReturnDocument(TReturnDocument*& document);
// Starts a document on `shift` (the engine's PosShift): refused on a blocked
// shift; reconciles with the registrar (false leaves the document allocated
// for the caller to free); numbers it and writes the form's header.
bool StartReturnDocument(TShiftRecord& shift, TReturnDocument*& document, TSeniorMode kind);

// Adds a copy of the line (unregistered) and adds its quantity to the archived
// line's ReturnedQty. At the purchase limit nothing is added, a note is shown
// and the answer is still true.
bool AddReturnLine(TReturnDocument* document, const TReturnLine& line);
// Removes line `index`, giving its quantity back to the archived line.
bool DeleteReturnLine(TReturnDocument* document, int index);
// Adds every line of the archived receipt that still has quantity to give back,
// each prorated to that quantity. False when none had any, or at the first
// line that could not be added.
bool AddAllOpenLines(TReturnDocument* document, TReceiptPart& part);
// DeleteReturnLine from the last line to the first; false at the first failure.
bool DeleteAllReturnLines(TReturnDocument* document);
// The line's Sum and NetSum for its quantity, in proportion to the source
// line's (half up to a kopeck); 0 for a source of quantity 0.
void ProrateReturnLine(const TSaleLine& source, TSaleLine& line);
// Total, Balance (= -Total) and the total on the form.
void RecalcReturnDocument(TReturnDocument* document);

// May this refund be made: cash within the drawer (when the settings limit
// it), any other means after the devices accepted a probe of 0.01.
bool CheckRefundMeans(const TPaymentLine& refund);
// Adds the refund, merged with an entry of the same means, card data and
// transaction number, else in the order of the means; the archived payment's
// Used follows.
bool AddRefundPayment(TReturnDocument* document, const TRefundPayment& refund);
bool DeleteRefundPayment(TReturnDocument* document, int index);
bool DeleteLastRefundPayment(TReturnDocument* document);

// Sends the lines and refunds, reconciles and stores the document. A device
// refusal cancels and stores it; a failed reconciliation still stores it
// (true, the shift blocked). Only an open document is finished.
bool FinishReturnDocument(TReturnDocument* document);
// Cancels the document on the devices (when its first line went out) and
// stores it with a total of 0.
bool CancelReturnDocument(TReturnDocument* document);

// Fills `line` (PosReturnLine, its Quantity preset) from the goods catalogue for
// a return without a receipt. A weighed-goods code sets the quantity.
bool FindReturnGoods(const std::string& code, TReturnLine& line);
// Setters of PosReturnLine; with check set the value must pass the input check.
bool SetReturnLineQuantity(bool check, TMoney value);
bool SetReturnLinePrice(bool check, TMoney value);
bool SetReturnLineSum(bool check, TMoney value);

// A return the devices registered but the shift file could not store is kept
// (without its references into the archive) until the shift is continued:
// StorePendingReturn stores it then, and sends its card reversals. True when
// nothing is waiting or it was stored.
extern const char* const kReturnNotStoredNote;
bool ReturnDocumentPending();
bool StorePendingReturn();
// A return the devices could not cancel after one of its refunds failed
// (its status rsArchiveFailed, the shift blocked) waits as well:
// StoreUndecidedReturn, given the registrar's document counter when the shift
// is continued, stores it as registered when the registrar counted all its
// refunds, as cancelled when it counted none; otherwise it lets it go and sets
// `unexplained` (the registrar printed documents the shift file lacks). False
// only when the store failed.
bool StoreUndecidedReturn(std::uint32_t registrarDocCounter, bool& unexplained);
void ClearPendingReturn();

// The steps of the finishing. The card reversals (ReverseRefundPayment) are
// sent only after the document is registered and stored.
bool CheckDrawerForRefunds(const TReturnDocument& document);
bool SendReturnLine(TReturnDocument& document, TReturnLine& line);
bool SendReturnLines(TReturnDocument& document);
bool ReverseRefundPayment(const TRefundPayment& refund);
bool SendRefundPayment(TReturnDocument& document, TRefundPayment& refund);
bool SendRefunds(TReturnDocument& document);
