/*
 * Turns changes in a sale into row edits of the receipt list, and POS states, status texts and
 * refunds into form captions, visibility and repaints. Rows are never searched for: a position is
 * computed from a part's ListPos, the sizes of its Lines and Payments vectors and its flag bits,
 * so records and list have to change in step. A change in one part's row count goes through
 * ShiftPartLines, which moves the start of the later parts and the document's insert position. A
 * document starts with ResetDocumentView; each part then needs ShowPartSeparator before
 * ShowPartHeader, and only after that do goods, discount, total and payment rows have a place.
 * Texts are padded in Windows-1251, where one byte is one column, and handed to the list as UTF-8.
 */
#include "ScreenView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Autorize.h"
#include "Cp1251.h"
#include "LongCheck.h"
#include "POSStat.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ShowNote.h"

const char* const kHeaderSeparator = "---------------------------------------------------------";
const char* const kPartCancelMark = "***  О Т М Е Н А  *** ";
const char* const kPartSeparator = "      * * * * *       ";
const char* const kEndOfParts = "======================";

namespace {

const char* const kPartNotInDocument = "Запись о продаже не содержится в чеке !";
const char* const kStatusLabel = "StatusLabel";
const char* const kHeaderPanel = "Panel8";
const char* const kReturnNumberLabel = "Label2";
const char* const kReturnTotalLabel = "Label4";

// Windows-1251 text cut to `width` characters and blank-padded to it, on
// the left or on the right.
std::string Fit(std::string text, int width, bool left) {
    // A negative width counts as zero, so the text comes out empty instead of the cast producing a
    // huge size.
    const auto w = static_cast<std::size_t>(std::max(0, width));
    if (text.size() > w) text.resize(w);
    if (text.size() < w) {
        // Here `left` means the text stands at the left and the blanks follow it; otherwise the
        // blanks go in front, as for right-aligned labels.
        if (left)
            text.append(w - text.size(), ' ');
        else
            text.insert(0, w - text.size(), ' ');
    }
    return text;
}

std::string Cp(const char* utf8) { return plat::Utf8ToCp1251(utf8 ? utf8 : ""); }
std::string Utf(const std::string& cp1251) { return plat::Cp1251ToUtf8(cp1251); }

// The goods name up to its first zero byte (Windows-1251).
std::string NameOf(const TSaleLine& line) {
    // The length is bounded by the array, so a name that fills it completely without a zero byte
    // is still read correctly.
    return std::string(line.Name, strnlen(line.Name, sizeof line.Name));
}

int CountOf(std::size_t n) { return static_cast<int>(n); }

// Symbols of a part's block: n lines, d subtotal rows, m payment rows, T the total row.
int LinesOf(const TReceiptPart& p) { return CountOf(p.Lines.size()); }
// The subtotal and discount rows come and go together, so the count is 0 or 2; it follows the
// flag, not DiscountAmount, because the flag tells what is in the list now.
int SubtotalRows(const TReceiptPart& p) { return (p.ListFlags & kListSubtotalShown) ? 2 : 0; }
bool HasFollowParts(const TSaleDocument* d) { return d && !d->FollowParts.empty(); }
// A part shows its own payments only when it has no owner or when its document has follow-on
// parts. In a single-part document the payments stand at document level, so they take no rows
// here.
int PaymentRows(const TReceiptPart& p) {
    return (!p.Owner || HasFollowParts(p.Owner)) ? CountOf(p.Payments.size()) : 0;
}
// Rows of a block run: header, goods, dashes, subtotal and discount if shown, total, payments,
// change or cancel mark. With ListPos 0, two goods and a discount, the header is row 0, goods 1
// and 2, dashes 3, subtotal 4, discount 5, and the total is 0 + 2 + 2 + 2 = 6.
int TotalRow(const TReceiptPart& p) { return p.ListPos + LinesOf(p) + 2 + SubtotalRows(p); }

}  // namespace

// ---- texts ------------------------------------------------------------------------------------

std::string FormatPartHeader(std::int32_t receiptNumber) {
    char buf[64];
    // The number is zero-padded to at least six digits, so 42 prints as 000042.
    std::snprintf(buf, sizeof buf, "%6.6u", static_cast<unsigned>(receiptNumber));
    return "  Чек № " + std::string(buf) + "        ";
}

std::string FormatFollowPartHeader(std::int32_t receiptNumber, int ordinal) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%6.6u (%2u)   ", static_cast<unsigned>(receiptNumber),
                  static_cast<unsigned>(ordinal));
    return "  Чек № " + std::string(buf);
}

std::string FormatGoodsLine(const TSaleLine& line) {
    const std::string name = NameOf(line);
    // A quantity equal to kMoneyScale is left out and the name gets all 22 columns.
    if (line.Quantity == kMoneyScale) return Utf(Fit(name, 22, true));
    const std::string q = FormatQuantity(line.Quantity);
    // Name, " x " and quantity together fill 22 columns: a quantity of 5 characters leaves 14 for
    // the name, and 14 + 3 + 5 = 22. A quantity longer than 19 characters makes this negative,
    // which Fit turns into an empty name.
    const int w = 19 - static_cast<int>(q.size());
    return Utf(Fit(name, w, true)) + " x " + q;
}

std::string FormatSubtotal(TMoney linesSum) { return "   ПОДИТОГ:  " + FormatMoney2(linesSum, 9); }

std::string FormatDiscount(TMoney percent, TMoney amount) {
    // The sign is turned round for the customer: a discount of 15.00 prints as -15.00, while a
    // surcharge, stored as a negative amount, prints as positive.
    return "СКИДКА " + FormatMoney2(percent, 5) + "%:" + FormatMoney2(-amount, 8);
}

std::string FormatPartTotal(TMoney total) { return "      ИТОГ:  " + FormatMoney2(total, 9); }

std::string FormatPaymentLine(const TPaymentLine& payment) {
    // The label is cut or padded to 13 columns in Windows-1251 before going back to UTF-8; padding
    // the UTF-8 text would count each Cyrillic letter as two bytes and break the alignment with
    // the amounts.
    return Utf(Fit(Cp(MeansLabel(payment.Means).c_str()), 13, true)) + FormatMoney2(payment.Amount, 9);
}

std::string FormatPartChange(TMoney change) { return "     СДАЧА:  " + FormatMoney2(change, 9); }

std::string FormatGrandTotal(TMoney totalToPay) {
    // An empty text still occupies its row, so the rows below the grand total keep their positions
    // while there is nothing to pay.
    if (totalToPay <= 0) return std::string();
    return "ОБЩИЙ ИТОГ:  " + FormatMoney2(totalToPay, 9);
}

std::string FormatDocumentChange(TMoney change) {
    // Right-aligning the 8-character label in 13 columns gives the same look as FormatPartChange.
    return Utf(Fit(Cp("СДАЧА:  "), 13, false)) + FormatMoney2(change, 9);
}

std::string FormatHeaderLine(std::int32_t desk, std::int32_t shift, const std::string& cashierUtf8) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2.2u смена %5.5u   кассир ", static_cast<unsigned>(desk),
                  static_cast<unsigned>(shift));
    return "Касса " + std::string(buf) + cashierUtf8;
}

// ---- form switching ------------------------------------------------------------------------------

TPosStateDisplay PosStateDisplay(TPosState state, TPosState old) {
    // The new state and the state being left are looked at separately, and their effects add up.
    // States without a case keep the defaults, which leave the screens as they are.
    TPosStateDisplay r;
    switch (state) {
    case psStart:
        r.StartVisible = 1;
        r.CashierVisible = 0;
        break;
    case psCashierIdle:
        r.StartVisible = 0;
        r.CashierVisible = 1;
        break;
    case psSeniorAuth:
        r.SetStatus = true;
        r.Status = "Необходима авторизация ст.кассира...";
        break;
    case psConfirmClose:
        r.SetStatus = true;
        r.Status = "Завершить чек ?";
        r.AskCloseCheck = true;
        break;
    default:
        break;
    }
    switch (old) {
    case psStart: r.RepaintStart = true; break;
    // Going from the choice of means to entering the amount stays within payment, so no repaint is
    // asked for; leaving psPayMeans for another state repaints the sale screen.
    case psPayMeans: r.RepaintCashier = state != psPayAmount; break;
    case psConfirmClose: r.RepaintCashier = true; break;
    default: break;
    }
    return r;
}

// ---- the view layer --------------------------------------------------------------------------------

TScreenView::TScreenView(ITextList* receiptList, ITextList* returnList, IScreenForms* forms)
    : FReceipt(receiptList), FReturn(returnList), FForms(forms) {}

// An index equal to Count() appends, which Replace and Remove do not accept. An index out of range
// or a missing list is passed over silently in all three, while the callers still update positions
// and flags, so the bookkeeping goes on without a list.
void TScreenView::Insert(ITextList* list, int index, const std::string& text) {
    if (list && index >= 0 && index <= list->Count()) list->Insert(index, text);
}

void TScreenView::Replace(ITextList* list, int index, const std::string& text) {
    if (list && index >= 0 && index < list->Count()) list->Replace(index, text);
}

void TScreenView::Remove(ITextList* list, int index) {
    if (list && index >= 0 && index < list->Count()) list->Remove(index);
}

void TScreenView::ShowPosState(TPosState state, TPosState old) {
    const TPosStateDisplay d = PosStateDisplay(state, old);
    if (FForms) {
        if (d.StartVisible >= 0) FForms->SetFormVisible(sfStart, d.StartVisible != 0);
        if (d.CashierVisible >= 0) FForms->SetFormVisible(sfCashier, d.CashierVisible != 0);
    }
    if (d.SetStatus) SetStatus(d.Status, false);
    // Answering may bring another state change before this call returns. The repaints below still
    // follow the display computed at the top for this change.
    if (d.AskCloseCheck) ConfirmCloseCheck();
    if (FForms) {
        if (d.RepaintStart) FForms->RepaintNow(sfStart, std::string());
        if (d.RepaintCashier) FForms->RepaintNow(sfCashier, std::string());
    }
}

void TScreenView::SetStatus(const std::string& text, bool repaint) {
    if (!FForms) return;
    FForms->SetCaption(sfCashier, kStatusLabel, text);
    if (repaint) FForms->RepaintNow(sfCashier, kStatusLabel);
}

void TScreenView::ShowStatusText(const std::string& text) { SetStatus(text, false); }

void TScreenView::ShowStatusNow(const std::string& text) { SetStatus(text, true); }

void TScreenView::ShowPaymentMode(const TPaymentLine& payment) {
    // Means below 1 stands for no payment means chosen and blanks the status line.
    SetStatus(payment.Means < 1 ? std::string() : MeansPrompt(payment.Means), false);
}

void TScreenView::ClearReceiptSelection() {
    if (FReceipt) FReceipt->SetSelected(-1);
}

void TScreenView::SetHeaderCaption(const std::string& text) {
    if (FForms) FForms->SetCaption(sfCashier, kHeaderPanel, text);
}

// ---- positions ------------------------------------------------------------------------------------------

TReceiptPart* TScreenView::LastReceiptPart(TSaleDocument& document) {
    if (!document.FollowParts.empty()) return document.FollowParts.back().get();
    // Null when the document has no first part yet.
    return document.FirstPart.get();
}

// The result also serves as the first FollowParts index behind the part: 0 for the first part
// means all follow-on parts come after it, and FollowParts[0] gives 1. ShiftFrom relies on this.
int TScreenView::PartIndex(const TSaleDocument* document, const TReceiptPart* part) {
    if (!document || !part) return -1;
    if (part == document->FirstPart.get()) return 0;
    for (std::size_t j = 0; j < document->FollowParts.size(); ++j)
        if (document->FollowParts[j].get() == part) return static_cast<int>(j) + 1;
    ShowError(kPartNotInDocument);
    return -1;
}

// `partIndex` is a PartIndex result and must not be negative, since the cast would turn -1 into a
// huge index. The part that changed keeps its own ListPos because its header does not move.
void TScreenView::ShiftFrom(TSaleDocument& document, int partIndex, int delta) {
    for (std::size_t j = static_cast<std::size_t>(partIndex); j < document.FollowParts.size(); ++j)
        document.FollowParts[j]->ListPos += delta;
    // Moved even when the last part grows, as the insert position lies directly behind the last
    // part's block.
    document.ListInsertPos += delta;
}

void TScreenView::ShiftPartLines(TSaleDocument* document, const TReceiptPart* part, int delta) {
    const int j = PartIndex(document, part);
    // A part without an owner, such as one from the archive, ends here: there are no neighbours to
    // move.
    if (j < 0) return;
    ShiftFrom(*document, j, delta);
}

int TScreenView::PaymentLinePos(const TSaleDocument& document, int index) {
    // With follow-on parts, the end-of-parts line and the grand total stand between the last block
    // and the payments, hence the 2. For an insert position of 9 the first payment is row 11; in a
    // single-part document it would be row 9.
    return document.ListInsertPos + index + (HasFollowParts(&document) ? 2 : 0);
}

void TScreenView::ScrollReceiptList(TSaleDocument* document) {
    if (!document || !FReceipt) return;
    const TReceiptPart* part = document->CurrentPart;
    int sel = -1;
    int bottom = FReceipt->Count();
    if (part) {
        // The row of dashes right under the goods, which is where the next item will be inserted.
        sel = part->ListPos + 1 + LinesOf(*part);
        // For an earlier part the window ends near that part's own closing rows. For the last part
        // it ends at the end of the list, so the document's totals and payments are in view.
        if (part != LastReceiptPart(*document))
            bottom = sel + 1 + CountOf(part->Payments.size()) + ((part->ListFlags & kListClosingShown) ? 2 : 0);
    }
    // With 25 rows and 18 visible the top becomes row 7; a shorter list starts at row 0.
    FReceipt->SetTopIndex(bottom > kVisibleReceiptLines ? bottom - kVisibleReceiptLines : 0);
    FReceipt->SetSelected(-1);
    if (sel >= 0) FReceipt->SetSelected(sel);
    if (FForms) FForms->RepaintNow(sfCashier, std::string());
}

// ---- document level ----------------------------------------------------------------------------------------

void TScreenView::ShowSaleDocument(TSaleDocument* document) {
    if (!document) {
        if (FReceipt) FReceipt->Clear();
        FShown = nullptr;
        return;
    }
    // The list is not filled here: it must already hold this document's rows. The pointer is kept
    // without ownership and GetSelectedReceiptLine reads through it later, so it has to be
    // replaced or cleared before the document is destroyed.
    FShown = document;
    ScrollReceiptList(document);
}

void TScreenView::ShowCurrentPart(TSaleDocument& document) { ScrollReceiptList(&document); }

void TScreenView::ClearReceiptList() {
    // FShown and the records' view fields keep their values; a new document gets its positions
    // from ResetDocumentView.
    if (FReceipt) FReceipt->Clear();
}

void TScreenView::ResetDocumentView(const TShiftRecord& /*shift*/, TSaleDocument& document) {
    document.ListInsertPos = 0;
    document.ListFlags = 0;
}

void TScreenView::ShowPartSeparator(TSaleDocument& document, TReceiptPart& part) {
    // The first part starts at row 0 and needs no separator.
    if (&part == document.FirstPart.get()) {
        part.ListPos = 0;
        part.ListFlags = 0;
        return;
    }
    Insert(FReceipt, document.ListInsertPos, kPartSeparator);
    document.ListInsertPos += 1;
    // The part begins below the separator, so the separator row belongs to no part's goods when a
    // row is looked up.
    part.ListPos = document.ListInsertPos;
    part.ListFlags = 0;
    // True only for the first follow-on part, which must already be in FollowParts. If the first
    // block ended at 5, the separator takes row 5 and the part starts at 6, with these two rows
    // below it. ListInsertPos is not moved past them, so the header's three rows push them to 9
    // and 10 and ListInsertPos becomes 9.
    if (document.FollowParts.size() == 1) {
        // The end-of-parts line goes above the blank line that becomes the grand total.
        Insert(FReceipt, document.ListInsertPos, std::string());
        Insert(FReceipt, document.ListInsertPos, kEndOfParts);
    }
}

void TScreenView::ShowPartHeader(const TShiftRecord& shift, TReceiptPart& part) {
    const std::string cashier = PosUsers ? plat::Cp1251ToUtf8(PosUsers->CurrentUserName()) : std::string();
    SetHeaderCaption(FormatHeaderLine(shift.DeskNumber, shift.ShiftNumber, cashier));

    TSaleDocument* owner = part.Owner;
    const bool follow = owner && &part != owner->FirstPart.get();
    // One look-up serves the ordinal and the shift, so a stray part is reported once.
    const int j = PartIndex(owner, &part);
    // The first follow-on part has j = 1 and is numbered 2, as the first part counts as number 1.
    const std::string header =
        follow ? FormatFollowPartHeader(part.ReceiptNumber, j + 1) : FormatPartHeader(part.ReceiptNumber);
    Insert(FReceipt, part.ListPos, header);
    Insert(FReceipt, part.ListPos + 1, kHeaderSeparator);
    // Placeholder that ShowPartTotal later overwrites: with no goods and no discount TotalRow is
    // ListPos + 2. It has to exist because the total is only ever replaced, never inserted.
    Insert(FReceipt, part.ListPos + 2, std::string());
    // Must follow PartIndex and use its result: the part's three new rows move the insert position
    // and the parts behind it.
    if (j >= 0) ShiftFrom(*owner, j, 3);
}

void TScreenView::ShowGrandTotal(TSaleDocument& document) {
    if (!HasFollowParts(&document)) return;
    // The row after the end-of-parts line, created blank by ShowPartSeparator with the first
    // follow-on part.
    Replace(FReceipt, document.ListInsertPos + 1, FormatGrandTotal(document.TotalToPay));
}

void TScreenView::ShowDocumentChange(TSaleDocument& document) {
    // The change stands right below the last payment, so the payment rows in the list must match
    // document.Payments when this runs.
    const int s = PaymentLinePos(document, CountOf(document.Payments.size()));
    // Zero change is shown too; only a negative value, an amount still due, takes the row away.
    if (document.Change >= 0) {
        if (document.ListFlags & kListChangeShown) {
            Replace(FReceipt, s, FormatDocumentChange(document.Change));
        } else {
            Insert(FReceipt, s, FormatDocumentChange(document.Change));
            document.ListFlags |= kListChangeShown;
        }
    } else if (document.ListFlags & kListChangeShown) {
        Remove(FReceipt, s);
        document.ListFlags &= ~kListChangeShown;
    }
}

void TScreenView::InsertPaymentLine(TSaleDocument& document, int index) {
    // The payment must already be in the document. A new last payment lands on the row of the
    // change line, if shown, and pushes it down, which keeps the change below all payments.
    if (index < 0 || index >= CountOf(document.Payments.size())) return;
    Insert(FReceipt, PaymentLinePos(document, index),
           FormatPaymentLine(*document.Payments[static_cast<std::size_t>(index)]));
    ScrollReceiptList(&document);
}

void TScreenView::UpdatePaymentLine(TSaleDocument& document, int index) {
    if (index < 0 || index >= CountOf(document.Payments.size())) return;
    Replace(FReceipt, PaymentLinePos(document, index),
            FormatPaymentLine(*document.Payments[static_cast<std::size_t>(index)]));
    ScrollReceiptList(&document);
}

void TScreenView::DeletePaymentLine(TSaleDocument& document, int index) {
    // No check against Payments here: the removed payment may already have left the vector, and
    // Remove tests the row itself.
    Remove(FReceipt, PaymentLinePos(document, index));
    ScrollReceiptList(&document);
}

// ---- part level ------------------------------------------------------------------------------------------------

void TScreenView::InsertItemLine(TReceiptPart& part, const TSaleLine& line) {
    // The line must already be in part.Lines. The first one makes the count 1 and goes to ListPos
    // + 1, between header and dashes; calling this before adding it would put the row above the
    // header.
    Insert(FReceipt, part.ListPos + LinesOf(part), FormatGoodsLine(line));
    ShiftPartLines(part.Owner, &part, 1);
}

void TScreenView::DeleteItemLine(TReceiptPart& part, int index) {
    // The row depends only on the index, so it is the same whether or not the line has already
    // left part.Lines.
    Remove(FReceipt, part.ListPos + index + 1);
    ShiftPartLines(part.Owner, &part, -1);
}

void TScreenView::ShowSubtotalDiscount(TReceiptPart& part) {
    // Two rows below the last good, just under the dashes. The flag plays no part in it, so the
    // same row serves for inserting, replacing and removing.
    const int s = part.ListPos + LinesOf(part) + 2;
    const bool shown = (part.ListFlags & kListSubtotalShown) != 0;
    if (part.DiscountAmount != 0 && shown) {
        Replace(FReceipt, s, FormatSubtotal(part.LinesSum));
        Replace(FReceipt, s + 1, FormatDiscount(part.DiscountPercent, part.DiscountAmount));
    } else if (part.DiscountAmount != 0) {
        part.ListFlags |= kListSubtotalShown;
        Insert(FReceipt, s, FormatSubtotal(part.LinesSum));
        Insert(FReceipt, s + 1, FormatDiscount(part.DiscountPercent, part.DiscountAmount));
        // The flag and the two rows change together, because TotalRow counts the rows by the flag.
        ShiftPartLines(part.Owner, &part, 2);
    } else if (shown) {
        part.ListFlags &= ~kListSubtotalShown;
        Remove(FReceipt, s);
        // The same index again: after the subtotal is gone the discount has moved up into its row.
        Remove(FReceipt, s);
        ShiftPartLines(part.Owner, &part, -2);
    }
}

void TScreenView::ShowPartTotal(TReceiptPart& part) {
    // Works for a total not yet written as well, since the blank row from ShowPartHeader stands in
    // the same place.
    Replace(FReceipt, TotalRow(part), FormatPartTotal(part.Total));
    ScrollReceiptList(part.Owner);
}

void TScreenView::ShowPartChange(TReceiptPart& part) {
    // For a single-part document the change is shown once, by ShowDocumentChange.
    if (part.Owner && !HasFollowParts(part.Owner)) return;
    // The row after the total and those payments of the part that are shown; the payment rows have
    // to be up to date first.
    const int s = TotalRow(part) + 1 + PaymentRows(part);
    const bool shown = (part.ListFlags & kListClosingShown) != 0;
    if (part.Change >= 0) {
        if (shown) {
            Replace(FReceipt, s, FormatPartChange(part.Change));
        } else {
            part.ListFlags |= kListClosingShown;
            Insert(FReceipt, s, FormatPartChange(part.Change));
            ShiftPartLines(part.Owner, &part, 1);
        }
    } else if (shown) {
        part.ListFlags &= ~kListClosingShown;
        Remove(FReceipt, s);
        ShiftPartLines(part.Owner, &part, -1);
    }
}

void TScreenView::ShowPartCancelled(TReceiptPart& part) {
    const int s = TotalRow(part) + 1 + PaymentRows(part);
    if (part.ListFlags & kListClosingShown) {
        // The mark takes the row of the change line and shares its flag, so a part shows one or
        // the other. A later ShowPartChange on the same part would overwrite or remove the mark
        // where it draws at all.
        Replace(FReceipt, s, kPartCancelMark);
    } else {
        part.ListFlags |= kListClosingShown;
        Insert(FReceipt, s, kPartCancelMark);
        // In a single-part document this moves the insert position too, so the document's payments
        // come below the mark.
        ShiftPartLines(part.Owner, &part, 1);
    }
}

void TScreenView::InsertPartPaymentLine(TSaleDocument* document, TReceiptPart& part, int index) {
    // The payment must already be in part.Payments, and nothing is drawn while the document has
    // one part.
    if (!HasFollowParts(document) || index < 0 || index >= CountOf(part.Payments.size())) return;
    Insert(FReceipt, TotalRow(part) + 1 + index, FormatPaymentLine(*part.Payments[static_cast<std::size_t>(index)]));
    ShiftPartLines(document, &part, 1);
}

void TScreenView::UpdatePartPaymentLine(TSaleDocument* document, TReceiptPart& part, int index) {
    if (!HasFollowParts(document) || index < 0 || index >= CountOf(part.Payments.size())) return;
    Replace(FReceipt, TotalRow(part) + 1 + index, FormatPaymentLine(*part.Payments[static_cast<std::size_t>(index)]));
}

void TScreenView::DeletePartPaymentLine(TSaleDocument* document, TReceiptPart& part, int index) {
    // The index is not compared with Payments, as the payment may already be gone from it.
    if (!HasFollowParts(document)) return;
    Remove(FReceipt, TotalRow(part) + 1 + index);
    ShiftPartLines(document, &part, -1);
}

// ---- selection --------------------------------------------------------------------------------------------------

bool TScreenView::GetSelectedReceiptLine(TSaleDocument*& document, TReceiptPart*& part, int& line) {
    const int i = FReceipt ? FReceipt->Selected() : -1;
    if (i < 0) return false;
    document = FShown;
    // Row 0, the first header, stands for the whole document: no part and line -1. This comes
    // before the test of FShown, so the document returned with true can be null.
    if (i == 0) {
        part = nullptr;
        line = -1;
        return true;
    }
    if (!FShown || !FShown->FirstPart) return false;
    // The first part is the starting guess; each follow-on part whose block begins at or above the
    // selected row replaces it. This relies on ListPos rising in the order of FollowParts.
    TReceiptPart* p = FShown->FirstPart.get();
    int index = i - p->ListPos - 1;
    for (const auto& q : FShown->FollowParts) {
        if (i < q->ListPos) break;
        p = q.get();
        index = i - q->ListPos - 1;
    }
    if (index < 0 || index >= LinesOf(*p)) return false;
    part = p;
    line = index;
    return true;
}

// ---- the return form ----------------------------------------------------------------------------------------------

void TScreenView::ShowReturnNumber(const std::string& text) {
    if (FForms) FForms->SetCaption(sfReturn, kReturnNumberLabel, text);
}

void TScreenView::ShowReturnTotal(const std::string& text) {
    if (FForms) FForms->SetCaption(sfReturn, kReturnTotalLabel, text);
}

void TScreenView::InsertRefundLine(const TReturnDocument& document, int index) {
    if (!FReturn || index < 0 || index >= CountOf(document.Refunds.size())) return;
    // Refunds start three rows beyond the number of goods lines: with two lines the first refund
    // is row 5. Update and delete use the same formula, so the goods must not change in between
    // without their rows.
    Insert(FReturn, CountOf(document.Lines.size()) + 3 + index,
           FormatRefundLine(document.Refunds[static_cast<std::size_t>(index)].Payment));
    FReturn->RepaintNow();
}

void TScreenView::UpdateRefundLine(const TReturnDocument& document, int index) {
    if (!FReturn || index < 0 || index >= CountOf(document.Refunds.size())) return;
    Replace(FReturn, CountOf(document.Lines.size()) + 3 + index,
            FormatRefundLine(document.Refunds[static_cast<std::size_t>(index)].Payment));
    FReturn->RepaintNow();
}

void TScreenView::DeleteRefundLine(const TReturnDocument& document, int index) {
    // Only a negative index is refused, because the refund may already have been taken out of
    // Refunds.
    if (!FReturn || index < 0) return;
    Remove(FReturn, CountOf(document.Lines.size()) + 3 + index);
    FReturn->RepaintNow();
}
