// The current sale line and payment, the input checks against the settings'
// limits, the display helpers of a sale document, free text lines on the
// receipt and the reconciliation of the shift with the fiscal registrar.
// GUI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "POSTypes.h"
#include "ScrCfg.h"

struct TSaleDocument;
struct TReceiptPart;
struct TShiftRecord;

// ---- the sale screen as the sale model reaches it ------------------------------
//
// Every display operation of a sale: the status line, the receipt list's
// document-level and part-level edits, the payment lines and the goods
// sections. The engine calls them after each change of its records; the view
// layer keeps its list positions in the records' view fields. Texts are UTF-8.
// The default implementation shows nothing.
class TSaleView {
public:
    virtual ~TSaleView() = default;

    // Status line.
    virtual void ShowStatusText(const std::string& /*text*/) {}
    virtual void ShowStatusNow(const std::string& /*text*/) {}
    virtual void ShowPaymentMode(const TPaymentLine& /*payment*/) {}

    // Receipt list, document level.
    virtual void ShowSaleDocument(TSaleDocument* /*document*/) {}
    virtual void ShowCurrentPart(TSaleDocument& /*document*/) {}
    virtual void ClearReceiptList() {}
    virtual void ResetDocumentView(const TShiftRecord& /*shift*/, TSaleDocument& /*document*/) {}
    virtual void ShowPartSeparator(TSaleDocument& /*document*/, TReceiptPart& /*part*/) {}
    virtual void ShowPartHeader(const TShiftRecord& /*shift*/, TReceiptPart& /*part*/) {}
    virtual void ShowGrandTotal(TSaleDocument& /*document*/) {}
    virtual void ShowDocumentChange(TSaleDocument& /*document*/) {}
    virtual void InsertPaymentLine(TSaleDocument& /*document*/, int /*index*/) {}
    virtual void UpdatePaymentLine(TSaleDocument& /*document*/, int /*index*/) {}
    virtual void DeletePaymentLine(TSaleDocument& /*document*/, int /*index*/) {}
    virtual void ShowClientName(TSaleDocument& /*document*/) {}
    virtual void ShowClientDiscount(TSaleDocument& /*document*/) {}

    // Receipt list, part level. The document is the part's owner (nullptr for
    // a part of the archive).
    virtual void InsertItemLine(TReceiptPart& /*part*/, const TSaleLine& /*line*/) {}
    virtual void DeleteItemLine(TReceiptPart& /*part*/, int /*index*/) {}
    virtual void ShowPartSum(TReceiptPart& /*part*/) {}
    virtual void ShowSubtotalDiscount(TReceiptPart& /*part*/) {}
    virtual void ShowPartTotal(TReceiptPart& /*part*/) {}
    virtual void ShowPartChange(TReceiptPart& /*part*/) {}
    virtual void ShowPartCancelled(TReceiptPart& /*part*/) {}
    virtual void InsertPartPaymentLine(TSaleDocument* /*document*/, TReceiptPart& /*part*/, int /*index*/) {}
    virtual void UpdatePartPaymentLine(TSaleDocument* /*document*/, TReceiptPart& /*part*/, int /*index*/) {}
    virtual void DeletePartPaymentLine(TSaleDocument* /*document*/, TReceiptPart& /*part*/, int /*index*/) {}

    // Goods sections of the sale screen, redrawn after a sale.
    virtual void SetSelectedSection(int /*index*/) {}
    virtual void ShowSections(const TScreenSections& /*pages*/, int /*first*/) {}
    virtual void SelectSection(const TScreenSections& /*pages*/, int /*index*/) {}
};

// The current sale view: never null (a silent default answers every call).
TSaleView& SaleView();
// Installs a view (nullptr restores the silent default). Not owned.
void SetSaleView(TSaleView* view);

// ---- input checks ----------------------------------------------------------------
// Each shows the note of the rule that failed and answers false.
bool CheckQuantity(TMoney value);
bool CheckPrice(TMoney value);
bool CheckItemSum(TMoney value);
bool CheckPaySum(TMoney value);

// ---- the current sale line (PosSaleLine) --------------------------------------------
// With check set a refused value changes nothing (false). Each tells the devices.
bool SetLineQuantity(bool check, TMoney value);
bool SetLinePrice(bool check, TMoney value);
bool SetLineSum(bool check, TMoney value);  // Sum and NetSum
void SetLineMaxDiscount(TMoney value);
void SetLineKey(std::int64_t key);
// Name := the text blank-padded (or cut) to 40 characters; the devices get the
// whole text. nullptr: all blanks. Windows-1251.
void SetLineText(const char* text);
void ClearLine();

// ---- the current payment (PosPayment) ------------------------------------------------
// Text (Windows-1251) is cut to 43 characters.
void SetPaymentMeans(TPaymentMeans means, const std::string& text);
void SetPaymentAmount(TMoney value);
void ClearPayment();

// ---- display helpers of a sale document ------------------------------------------------
void SetShownDocument(TSaleDocument* document);
void SetCurrentReceiptPart(TSaleDocument& document, TReceiptPart* part);
void SetDocumentTotal(TSaleDocument& document, TMoney value);
void SetDocumentChange(TSaleDocument& document, TMoney value);
// The status line, repainted at once (UTF-8).
void ShowStatus(const std::string& text);

// ---- the registrar ------------------------------------------------------------------------
// Sends a free text (Windows-1251, at most 40 characters) as a receipt line.
bool RegisterTextLine(const std::string& text, TMoney quantity);

// Fields of the registrar status compared by the reconciliation.
constexpr std::uint32_t kReconcileShiftMask = 0x19;    // serial, Z counter, sales total
constexpr std::uint32_t kReconcileReceiptMask = 0x39;  // the same and the document counter

// Compares the shift with the registrar over the fields of `mask`. No
// difference: PosShift takes the registrar's sales total, document counter
// and last fiscal number; tolerated := false; true. Only the sales total
// differs, tolerated came in true and the shift is exactly 0.01 above: true,
// tolerated stays true, PosShift unchanged. Anything else blocks PosShift
// with a note naming the differences; false.
bool ReconcileWithRegistrar(const TShiftRecord& shift, std::uint32_t mask, bool& tolerated);

// Blocks the current shift (PosShift.Status := ssBlocked).
void BlockShift();

// A money value in units with two decimals and the regional separators
// ("1 234,50"). Windows-1251-safe: a separator outside ASCII becomes a blank.
std::string FormatMoneyGrouped(TMoney value);
// The same without the thousands separator ("1234,50").
std::string FormatMoneyFixed(TMoney value);
