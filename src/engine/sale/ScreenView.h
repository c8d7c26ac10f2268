// The view layer: how the engine's sale documents, receipt parts, payments and
// refunds appear on the cashier's screens, and which form a POS state shows.
// Written against text lists and named captions only, so it runs without Qt;
// the Qt screens hand it their receipt list, return list and captions.
//
// The receipt list is never rebuilt: each change inserts, replaces or deletes
// exactly the lines it concerns. Where each receipt part's block begins is kept
// in the records' view fields (TReceiptPart::ListPos/ListFlags,
// TSaleDocument::ListInsertPos/ListFlags), written only here.
// GUI thread only. Texts are UTF-8.
#pragma once
#include <cstdint>
#include <string>

#include "Cash.h"
#include "CashSale.h"
#include "Cmds.h"
#include "POSTypes.h"
#include "PosView.h"
#include "ReceiptText.h"  // means labels, FormatMoney2, FormatQuantity
#include "RetCheck.h"

struct TReceiptPart;
struct TSaleDocument;
struct TShiftRecord;

// Bits of the view fields.
constexpr std::uint32_t kListSubtotalShown = 1;  // part: subtotal and discount lines are in the list
constexpr std::uint32_t kListClosingShown = 2;   // part: its change line or cancel mark is in the list
constexpr std::uint32_t kListChangeShown = 4;    // document: its change line is in the list

// ---- line texts of the receipt list (UTF-8) ----------------------------------------
constexpr int kVisibleReceiptLines = 18;
extern const char* const kHeaderSeparator;   // 57 '-'
extern const char* const kPartCancelMark;    // "***  О Т М Е Н А  *** "
extern const char* const kPartSeparator;     // "      * * * * *       "
extern const char* const kEndOfParts;        // "======================"

std::string FormatPartHeader(std::int32_t receiptNumber);
std::string FormatFollowPartHeader(std::int32_t receiptNumber, int ordinal);
std::string FormatGoodsLine(const TSaleLine& line);
std::string FormatSubtotal(TMoney linesSum);
std::string FormatDiscount(TMoney percent, TMoney amount);
std::string FormatPartTotal(TMoney total);
std::string FormatPaymentLine(const TPaymentLine& payment);
std::string FormatPartChange(TMoney change);
std::string FormatGrandTotal(TMoney totalToPay);  // blank while not positive
std::string FormatDocumentChange(TMoney change);
// The sale screen's header line: desk, shift and cashier.
std::string FormatHeaderLine(std::int32_t desk, std::int32_t shift, const std::string& cashierUtf8);

// ---- forms and their captions --------------------------------------------------------
using TScreenForm = std::uint8_t;
enum : TScreenForm {
    sfStart = 0,    // the start form
    sfCashier = 1,  // the sale screen
    sfReturn = 2,   // the return form
};

// Captions by form and component name ("StatusLabel", "Panel8", "Label2", ...),
// form visibility and immediate repaints, as the Qt screens apply them.
class IScreenForms {
public:
    virtual ~IScreenForms() = default;
    virtual void SetCaption(TScreenForm form, const std::string& name, const std::string& text) = 0;
    virtual void SetFormVisible(TScreenForm form, bool visible) = 0;
    // Repaints one component at once; an empty name repaints the whole form.
    virtual void RepaintNow(TScreenForm form, const std::string& name) = 0;
};

// What a change of the POS state does to the screens, in this order: the
// forms' visibility, the status line, the closing question, the repaints.
struct TPosStateDisplay {
    int StartVisible = -1;      // -1 unchanged, 0 hidden, 1 visible
    int CashierVisible = -1;
    bool SetStatus = false;
    std::string Status;
    bool AskCloseCheck = false;  // "Завершить чек ?", answered as a POS command
    bool RepaintStart = false;
    bool RepaintCashier = false;
};
TPosStateDisplay PosStateDisplay(TPosState state, TPosState old);

// ---- the view layer ------------------------------------------------------------------------
// Implements the sale engine's view, the sale-time procedures' selection and
// header access, and the return document's refund lines. Lists and forms are
// not owned; a missing one (nullptr) is simply not written. The keypad and the
// discount button's sign belong to the Qt screens, which override them.
class TScreenView : public TSaleView, public TSaleInputView, public TReturnView {
public:
    TScreenView(ITextList* receiptList, ITextList* returnList, IScreenForms* forms);

    // The document whose lines the receipt list holds; nullptr when none.
    TSaleDocument* ShownDocument() const { return FShown; }

    // Form switching: applies PosStateDisplay. For psConfirmClose the answer
    // is handled as a new POS command before this returns.
    void ShowPosState(TPosState state, TPosState old);

    // Status line.
    void ShowStatusText(const std::string& text) override;
    void ShowStatusNow(const std::string& text) override;
    void ShowPaymentMode(const TPaymentLine& payment) override;

    // Receipt list, document level.
    void ShowSaleDocument(TSaleDocument* document) override;
    void ShowCurrentPart(TSaleDocument& document) override;
    void ClearReceiptList() override;
    void ResetDocumentView(const TShiftRecord& shift, TSaleDocument& document) override;
    void ShowPartSeparator(TSaleDocument& document, TReceiptPart& part) override;
    void ShowPartHeader(const TShiftRecord& shift, TReceiptPart& part) override;
    void ShowGrandTotal(TSaleDocument& document) override;
    void ShowDocumentChange(TSaleDocument& document) override;
    void InsertPaymentLine(TSaleDocument& document, int index) override;
    void UpdatePaymentLine(TSaleDocument& document, int index) override;
    void DeletePaymentLine(TSaleDocument& document, int index) override;

    // Receipt list, part level.
    void InsertItemLine(TReceiptPart& part, const TSaleLine& line) override;
    void DeleteItemLine(TReceiptPart& part, int index) override;
    void ShowSubtotalDiscount(TReceiptPart& part) override;
    void ShowPartTotal(TReceiptPart& part) override;
    void ShowPartChange(TReceiptPart& part) override;
    void ShowPartCancelled(TReceiptPart& part) override;
    void InsertPartPaymentLine(TSaleDocument* document, TReceiptPart& part, int index) override;
    void UpdatePartPaymentLine(TSaleDocument* document, TReceiptPart& part, int index) override;
    void DeletePartPaymentLine(TSaleDocument* document, TReceiptPart& part, int index) override;

    // Selection and header line.
    bool GetSelectedReceiptLine(TSaleDocument*& document, TReceiptPart*& part, int& line) override;
    void ClearReceiptSelection() override;
    void SetHeaderCaption(const std::string& text) override;

    // The return form.
    void ShowReturnNumber(const std::string& text) override;
    void ShowReturnTotal(const std::string& text) override;
    void InsertRefundLine(const TReturnDocument& document, int index) override;
    void UpdateRefundLine(const TReturnDocument& document, int index) override;
    void DeleteRefundLine(const TReturnDocument& document, int index) override;

    // Keeps the current part in view and selects the line under its goods.
    void ScrollReceiptList(TSaleDocument* document);
    // −1 for a nil document or part, 0 for the first part, j + 1 for follow-on
    // part j; a part that is not in the document gets an error note and −1.
    static int PartIndex(const TSaleDocument* document, const TReceiptPart* part);
    // Moves the follow-on parts after `part` and the document's insert position.
    static void ShiftPartLines(TSaleDocument* document, const TReceiptPart* part, int delta);
    static TReceiptPart* LastReceiptPart(TSaleDocument& document);
    static int PaymentLinePos(const TSaleDocument& document, int index);

private:
    void SetStatus(const std::string& text, bool repaint);
    void Insert(ITextList* list, int index, const std::string& text);
    void Replace(ITextList* list, int index, const std::string& text);
    void Remove(ITextList* list, int index);
    static void ShiftFrom(TSaleDocument& document, int partIndex, int delta);

    ITextList* FReceipt;
    ITextList* FReturn;
    IScreenForms* FForms;
    TSaleDocument* FShown = nullptr;
};
