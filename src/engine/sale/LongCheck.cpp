/*
 * Keeps one sale as a document made of a first receipt part and, once a part has no lines left,
 * follow-on parts with consecutive receipt numbers. Lines go to the current part, and the change
 * in that part's sums is carried into the document's totals, where a negative change is the amount
 * still owed. The state runs from dsOpen through dsPaying and dsClosing to dsClosed, and lines are
 * accepted in dsOpen alone. Finishing shares the payments out among the parts, closes them in
 * order and, for certain payments, prints a duplicate. A part that fails to close, or a duplicate
 * that fails to print, blocks the shift.
 */
#include "LongCheck.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "BaseCalc.h"
#include "Cash.h"
#include "Cp1251.h"
#include "DevMng.h"
#include "DscntMng.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "Locale.h"
#include "POSSet.h"
#include "POSStat.h"
#include "ScrCfg.h"
#include "ShowNote.h"
#include "unEmplMgr.h"

namespace {

// Owns the document handed out by CurrentSaleDocument. PosDocument may point to the same object
// without owning it, so the two have to be released together.
std::unique_ptr<TSaleDocument> gCurrentDocument;

const char* const kNoEmployee = "0000000000000000000";  // nineteen "0"
constexpr std::size_t kShortStringMax = 19;

std::string Cut(const std::string& text, std::size_t max) { return text.size() > max ? text.substr(0, max) : text; }

// Copies at most max - 1 characters with a terminating zero; true when the
// field's text changed.
template <std::size_t N>
bool SetZeroText(char (&field)[N], const std::string& text) {
    // The buffer starts zeroed, so the comparison covers the whole field including the bytes after
    // the text, and at least one terminating zero remains. With N = 20 at most 19 bytes are
    // copied.
    char next[N] = {};
    std::memcpy(next, text.data(), std::min(text.size(), N - 1));
    if (std::memcmp(field, next, N) == 0) return false;
    std::memcpy(field, next, N);
    return true;
}

// Compares addresses only and never reads through the pointer, so a part that does not belong to
// the document is turned away before its fields are used.
bool IsDocPart(const TSaleDocument& d, const TReceiptPart* part) {
    if (!part) return false;
    if (d.FirstPart.get() == part) return true;
    for (const auto& p : d.FollowParts)
        if (p.get() == part) return true;
    return false;
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything.
void ForEachPart(TSaleDocument& d, void (*fn)(TReceiptPart&)) {
    if (d.FirstPart) fn(*d.FirstPart);
    for (auto& p : d.FollowParts) fn(*p);
}

// After a part's lines changed: the document's lines total, the client
// discount for it, and the document total and change.
bool AfterPartLines(TSaleDocument& d, TReceiptPart& part, TMoney sumBefore, TMoney totalBefore, bool result) {
    // Moves the document total by the part's difference instead of adding up all the parts: with
    // 500,000 in the document and a part going from 200,000 to 250,000, the new total is 550,000.
    // The caller must therefore take sumBefore and totalBefore before it touches the part. The
    // caller's result is passed through unchanged and does not decide whether the totals are
    // updated.
    if (!SetDocLinesTotal(d, d.LinesTotal + part.LinesSum - sumBefore)) return result;
    const TMoney percent = PosDiscounts ? PosDiscounts->GetDiscount(d.LinesTotal) : 0;
    // The client discount depends on the lines total of the whole document, so one more line can
    // change the percent for parts filled earlier. In that case every part is recalculated; with
    // the same percent it is enough to apply this part's difference.
    if (SetClientDiscount(d, percent)) {
        RecalcDocument(&d);
    } else {
        SetDocumentTotal(d, d.TotalToPay + part.Total - totalBefore);
        SetDocumentChange(d, -d.TotalToPay);
    }
    return result;
}

// Keeps the list in ascending order of Means and puts a new payment before existing ones of the
// same means. FinishSaleDocument relies on this order when it takes the front entry as the lowest
// means. The index returned is also the row at which the payment line is inserted on the screen.
TPaymentLine* InsertPayment(std::vector<std::unique_ptr<TPaymentLine>>& list, const TPaymentLine& payment,
                            std::size_t& index) {
    auto copy = std::make_unique<TPaymentLine>(payment);
    copy->Tag = kTagPaymentLineNew;
    index = 0;
    while (index < list.size() && list[index]->Means < payment.Means) ++index;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(copy));
    return list[index].get();
}

// ---- the duplicate's texts (Windows-1251) ----------------------------------------------

std::string W(const char* utf8) { return plat::Utf8ToCp1251(utf8); }

// The width is counted in bytes, which equals characters because the texts are in single-byte
// Windows-1251. Longer text is left uncut.
std::string PadRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// printf's "." becomes the regional decimal separator.
std::string Regional(std::string text) {
    // A separator that is zero or outside ASCII is ignored and the point stays. The cast is needed
    // because char may be signed, which would make bytes from 0x80 up compare as negative.
    const char sep = plat::DecimalSeparator();
    if (sep && static_cast<unsigned char>(sep) < 0x80)
        for (char& c : text)
            if (c == '.') c = sep;
    return text;
}

std::string Fmt(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return Regional(buf);
}

// Converts for printing only; the sums themselves are kept as scaled integers, so 125,000 becomes
// 12.5.
double Units(TMoney value) { return static_cast<double>(value) / static_cast<double>(kMoneyScale); }

// "%-14.2n": the grouped money text, left-aligned in 14 characters.
std::string Grouped14(TMoney value) { return PadRight(FormatMoneyGrouped(value), 14); }

}  // namespace

// ---- the document's life -----------------------------------------------------------------

std::unique_ptr<TSaleDocument> NewSaleDocument() {
    auto d = std::make_unique<TSaleDocument>();
    d->FirstPart = NewReceiptPart();
    return d;
}

// The document is created on first use, and again on the first use after FreeCurrentSaleDocument.
TSaleDocument& CurrentSaleDocument() {
    if (!gCurrentDocument) gCurrentDocument = NewSaleDocument();
    return *gCurrentDocument;
}

void FreeCurrentSaleDocument() {
    // The global pointer is cleared before the document is destroyed, and only if it refers to
    // this document; one that points elsewhere is left alone.
    if (PosDocument == gCurrentDocument.get()) PosDocument = nullptr;
    gCurrentDocument.reset();
}

void ResetSaleDocument(TSaleDocument& d) {
    PosLinesSent = 0;
    d.State = dsNone;
    d.ManualDiscount = 0;
    d.DiscountUserName.clear();
    d.DiscountUserNumber = 0;
    ResetClientBlock(d);
    ResetReceiptPart(d.FirstPart);
    d.FollowParts.clear();
    SetDocLinesTotal(d, 0);
    SetClientName(d, std::string());
    SetClientDiscount(d, 0);
    SetDocumentTotal(d, 0);
    d.Payments.clear();
    SetDocumentChange(d, 0);
    SaleView().ClearReceiptList();
    SetShownDocument(&d);
    SetCurrentReceiptPart(d, nullptr);
    d.StartTime = 0;
}

bool OpenSaleDocument(TShiftRecord& shift, TSaleDocument& d) {
    PosEmployeeCardRead = false;
    if (shift.Status == ssBlocked) {
        ShowInfo("Смена заблокирована - работа кассира невозможна !");
        return false;
    }
    // The reset puts the state back to dsNone, so it has to come before the shift and the open
    // state are set.
    ResetSaleDocument(d);
    if (PosDiscounts) PosDiscounts->ResetClient();
    d.Shift = &shift;
    d.State = dsOpen;
    d.Reserved4 = 0;
    SaleView().ResetDocumentView(shift, d);
    if (!OpenReceiptPart(shift, d.FirstPart, PosSettings.SyncPrinting != 0)) return false;
    d.FirstPart->Owner = &d;
    // The part keeps a pointer into this document, so the client's data is shared rather than
    // copied, and the document must stay at the same address while its parts are in use.
    d.FirstPart->Client = &d.Client;
    d.EmployeeCode = kNoEmployee;
    SaleView().ShowPartSeparator(d, *d.FirstPart);
    SaleView().ShowPartHeader(shift, *d.FirstPart);
    SetCurrentReceiptPart(d, d.FirstPart.get());
    return true;
}

// ---- lines -----------------------------------------------------------------------------------

bool AddDocLine(TSaleDocument* document, const TSaleLine& line, bool registerNow) {
    // The first accepted payment moves the document to dsPaying, and from then on lines are
    // refused until the payments have been cancelled again.
    if (!document || document->State != dsOpen || !document->CurrentPart) return false;
    TSaleDocument& d = *document;
    if (d.CurrentPart->LinesLeft <= 0) {
        // The new part is opened before it joins the list, so a failed opening leaves the
        // document's parts as they were.
        std::unique_ptr<TReceiptPart> p = NewReceiptPart();
        if (!OpenReceiptPart(PosShift, p, false)) return false;
        p->Owner = &d;
        // A manual discount given earlier was copied only to the parts that existed then, so a new
        // part has to take it over from the document.
        p->ManualDiscount = d.ManualDiscount;
        p->DiscountUserName = d.DiscountUserName;
        p->DiscountUserNumber = d.DiscountUserNumber;
        p->Client = &d.Client;
        d.FollowParts.push_back(std::move(p));
        TReceiptPart& added = *d.FollowParts.back();
        // The part is already in the list, so the size counts it: with first receipt 120, the
        // second follow-on part gets 120 + 2 = 122.
        added.ReceiptNumber = d.FirstPart->ReceiptNumber + static_cast<std::int32_t>(d.FollowParts.size());
        SaleView().ShowPartSeparator(d, added);
        SaleView().ShowPartHeader(d.Shift ? *d.Shift : PosShift, added);
        SetCurrentReceiptPart(d, &added);
    }
    TReceiptPart& c = *d.CurrentPart;
    // AddPartLine changes both sums, so the old values are saved for the differences that
    // AfterPartLines works out.
    const TMoney sumBefore = c.LinesSum;
    const TMoney totalBefore = c.Total;
    // Lines of follow-on parts are registered when the sale is finished.
    const bool r = AddPartLine(c, line, registerNow && &c == d.FirstPart.get());
    return AfterPartLines(d, c, sumBefore, totalBefore, r);
}

bool VoidDocLine(TSaleDocument* document, TReceiptPart* part, int index) {
    // Both the part and the index come from the caller and are checked before a line is touched; a
    // part of another document is refused just like a null one.
    if (!document || !IsDocPart(*document, part)) return false;
    if (index < 0 || index >= static_cast<int>(part->Lines.size())) return false;
    const TMoney sumBefore = part->LinesSum;
    const TMoney totalBefore = part->Total;
    const bool r = VoidPartLine(*part, index);
    return AfterPartLines(*document, *part, sumBefore, totalBefore, r);
}

// The discount is kept in the document and copied to each part, because parts are calculated from
// their own fields. The full recalculation has to follow the copying. Parts added later take the
// values from the document in AddDocLine.
bool SetDocManualDiscount(TSaleDocument& d, const std::string& userName, std::int32_t userNumber, TMoney percent) {
    d.ManualDiscount = percent;
    d.DiscountUserName = Cut(userName, kShortStringMax);
    d.DiscountUserNumber = userNumber;
    auto copy = [&](TReceiptPart& p) {
        p.ManualDiscount = d.ManualDiscount;
        p.DiscountUserName = d.DiscountUserName;
        p.DiscountUserNumber = d.DiscountUserNumber;
    };
    if (d.FirstPart) copy(*d.FirstPart);
    for (auto& p : d.FollowParts) copy(*p);
    RecalcDocument(&d);
    return true;
}

// The parts are recalculated first because the document total is the sum of their fresh totals.
// The addition saturates, so a sum out of range stops at the limit instead of wrapping round.
void RecalcDocument(TSaleDocument* document) {
    if (!document) return;
    TSaleDocument& d = *document;
    ForEachPart(d, [](TReceiptPart& p) { RecalcPart(&p); });
    TMoney total = d.FirstPart ? d.FirstPart->Total : 0;
    for (const auto& p : d.FollowParts) total = SaturatingAdd(total, p->Total);
    SetDocumentTotal(d, total);
    SetDocumentChange(d, -d.TotalToPay);
}

// Returns whether the value changed; AfterPartLines stops without touching the discount or the
// totals when it did not.
bool SetDocLinesTotal(TSaleDocument& d, TMoney value) {
    if (d.LinesTotal == value) return false;
    d.LinesTotal = value;
    return true;
}

// ---- client -----------------------------------------------------------------------------------

bool SetClientCard(TSaleDocument& d, const std::string& text) { return SetZeroText(d.Client.CardCode, text); }

bool SetClientName(TSaleDocument& d, const std::string& text) {
    if (!SetZeroText(d.Client.ClientName, text)) return false;
    SaleView().ShowClientName(d);
    return true;
}

// The result matters beyond the screen: true tells AfterPartLines that the parts were calculated
// with another percent and must be recalculated.
bool SetClientDiscount(TSaleDocument& d, TMoney percent) {
    if (d.Client.DiscountPercent == percent) return false;
    d.Client.DiscountPercent = percent;
    SaleView().ShowClientDiscount(d);
    return true;
}

void ResetClientBlock(TSaleDocument& d) {
    d.Client.Tag = kTagClientBlock;
    SetClientCard(d, std::string());
    SetClientName(d, std::string());
    SetClientDiscount(d, 0);
}

// ---- payments ---------------------------------------------------------------------------------

bool AddDocPayment(TSaleDocument* document, const TPaymentLine& payment) {
    if (!document) return false;
    TSaleDocument& d = *document;
    if (d.State != dsOpen && d.State != dsPaying) return false;
    if (payment.Means != pmCash) {
        // The change is negative while money is owed, so a positive sum means overpayment: with
        // 500.00 owed, a payment of 600.00 gives -500.00 + 600.00 = 100.00 and is refused. Exactly
        // 500.00 gives zero and passes. Cash skips this test, since change can be given from it.
        if (SaturatingAdd(payment.Amount, d.Change) > 0) {
            ShowInfo("Оплата этого вида не может превышать задолженности по оплате!");
            return false;
        }
        TPaymentLine data = payment;
        // The devices must accept the payment before it enters the document, so a refusal leaves
        // the list, the change and the state as they were.
        if (!BroadcastToPosDevices(dcAuthorizePayment, &data, sizeof data)) {
            ShowInfo("Оплата не принята!");
            return false;
        }
    }
    bool merged = false;
    // Cash is gathered in a single entry, while other payments stay separate so that each can be
    // refunded on the devices by itself.
    if (payment.Means == pmCash) {
        for (std::size_t i = 0; i < d.Payments.size(); ++i) {
            TPaymentLine& entry = *d.Payments[i];
            if (entry.Means != pmCash) continue;
            const TMoney sum = SaturatingAdd(entry.Amount, payment.Amount);
            // The merged sum is checked before it is stored, so a refused amount leaves the
            // existing cash entry untouched.
            if (!CheckPaySum(sum)) return false;
            entry.Amount = sum;
            SaleView().UpdatePaymentLine(d, static_cast<int>(i));
            merged = true;
            break;
        }
    }
    if (!merged) {
        std::size_t index = 0;
        InsertPayment(d.Payments, payment, index);
        SaleView().InsertPaymentLine(d, static_cast<int>(index));
    }
    // Raises the change towards zero and past it: with 120.00 owed, 200.00 in cash gives -120.00 +
    // 200.00 = 80.00 to hand back.
    SetDocumentChange(d, SaturatingAdd(d.Change, payment.Amount));
    d.State = dsPaying;
    return true;
}

bool CancelLastDocPayment(TSaleDocument* document) {
    if (!document || document->State != dsPaying || document->Payments.empty()) return false;
    TSaleDocument& d = *document;
    // Takes the entry at the end of the list, which is ordered by Means and not by time of entry.
    // It is copied because its amount is still needed after pop_back has destroyed the entry.
    const TPaymentLine last = *d.Payments.back();
    if (last.Means != pmCash) {
        // The payment to reverse, then its reversal.
        TPaymentLine pair[2] = {last, last};
        // The refund comes before any change to the document, so if the devices refuse it the
        // payment stays in the list and still counts.
        if (!BroadcastToPosDevices(dcRefundPayment, pair, sizeof pair)) {
            ShowInfo("Отмена оплаты не произведена!");
            return false;
        }
    }
    // The screen row is removed while the list still holds the entry, so its index is the size
    // less one.
    SaleView().DeletePaymentLine(d, static_cast<int>(d.Payments.size()) - 1);
    d.Payments.pop_back();
    SetDocumentChange(d, d.Change - last.Amount);
    // With no payments left the sale is open again and AddDocLine accepts further lines.
    if (d.Payments.empty()) d.State = dsOpen;
    return true;
}

// Covers the part's total from the payments in list order, with Used recording how much of each
// has already been given out. For parts of 300 and 200 paid with 400 by card and 150 in cash, the
// card listed first, the first part gets 300 from the card and the second gets 100 from the card
// and 100 in cash. The 50 left over is for DistributeRemainder.
void DistributePayments(std::vector<std::unique_ptr<TPaymentLine>>& payments, TReceiptPart& part) {
    TMoney due = part.Total;
    // A part with nothing to pay is given a cash payment of zero, and no payment of the document
    // is used up.
    if (due == 0) {
        TPaymentLine zero{};
        zero.Means = pmCash;
        AddPartPayment(part, zero);
        return;
    }
    for (auto& p : payments) {
        const TMoney open = SaturatingSub(p->Amount, p->Used);
        if (open <= 0) continue;
        TPaymentLine share = *p;
        share.Used = 0;
        share.Amount = open < due ? open : due;
        // A share the part refuses stays with the payment for a later part.
        if (!AddPartPayment(part, share)) continue;
        p->Used = SaturatingAdd(p->Used, share.Amount);
        due = SaturatingSub(due, share.Amount);
        if (due <= 0) return;
    }
}

// Hands whatever is still unused to one part, so that money paid above the total is recorded too.
// It has to run after every part has been through DistributePayments, or it would take money that
// a later part still needs. A share the part refuses leaves Used as it was.
void DistributeRemainder(std::vector<std::unique_ptr<TPaymentLine>>& payments, TReceiptPart& part) {
    for (auto& p : payments) {
        if (p->Used >= p->Amount) continue;
        TPaymentLine share = *p;
        share.Used = 0;
        share.Amount = SaturatingSub(p->Amount, p->Used);
        if (AddPartPayment(part, share)) p->Used = p->Amount;
    }
}

// ---- finishing -----------------------------------------------------------------------------------

TReceiptPart* LastReceiptPart(TSaleDocument& d) {
    return d.FollowParts.empty() ? d.FirstPart.get() : d.FollowParts.back().get();
}

// Returns null both after the last part and for a part that is not in the document, which is what
// ends the closing loop in FinishSaleDocument.
TReceiptPart* NextReceiptPart(TSaleDocument* document, TReceiptPart* part) {
    if (!document || !part) return nullptr;
    TSaleDocument& d = *document;
    if (part == d.FirstPart.get()) return d.FollowParts.empty() ? nullptr : d.FollowParts.front().get();
    for (std::size_t i = 0; i < d.FollowParts.size(); ++i)
        if (d.FollowParts[i].get() == part)
            return i + 1 < d.FollowParts.size() ? d.FollowParts[i + 1].get() : nullptr;
    return nullptr;
}

bool FinishSaleDocument(TShiftRecord& /*shift*/, TSaleDocument* document) {
    // Only a sale that is being filled or paid is finished; a finished one is
    // never registered or stored twice.
    if (!document || (document->State != dsOpen && document->State != dsPaying) || !document->FirstPart)
        return false;
    TSaleDocument& d = *document;
    // Leaving dsOpen and dsPaying before any work starts makes a repeated call fail at the check
    // above.
    d.State = dsClosing;

    // The first part is served first and the follow-on parts in receipt order. The remainder goes
    // to the last part once all of them have had their share.
    DistributePayments(d.Payments, *d.FirstPart);
    for (auto& p : d.FollowParts) DistributePayments(d.Payments, *p);
    DistributeRemainder(d.Payments, *LastReceiptPart(d));

    // Every part is closed even when one before it failed (that failure has
    // blocked the shift); the sale succeeds only when all of them closed.
    bool allClosed = true;
    for (TReceiptPart* p = d.FirstPart.get(); p; p = NextReceiptPart(&d, p)) {
        SetCurrentReceiptPart(d, p);
        const bool stored = CloseReceiptPart(d.CurrentPart);
        if (!stored || p->State != dsClosed) allClosed = false;
    }
    SetCurrentReceiptPart(d, nullptr);
    // The failed state is set in advance, so every early return below leaves it in place; only a
    // run that reaches the end replaces it with dsClosed.
    d.State = dsCheckFailed;
    if (!allClosed) BlockShift();

    // A card paid when the lowest means is not one of voucher, staff meal, cash.
    if (!d.Payments.empty() && (d.Payments.front()->Means < pmVoucher || d.Payments.front()->Means > pmCash)) {
        if (!PrintDuplicate(d)) {
            ShowStatus("Ошибка при печати дубликата!");
            return false;
        }
    }
    // Tested after the duplicate, so the duplicate is printed even when a part could not be
    // closed.
    if (!allClosed) return false;

    d.State = dsClosed;
    ShowStatus("Чек завершен");

    // The screen layout and the catalogues that arrived during the sale.
    if (PosScreenLayout) PosScreenLayout->LoadScreen(ScreenSections, "Screen.dat");
    // The new catalogues are taken into use only once the sale is closed, so the switch made here
    // does not fall between two lines of the same sale.
    if (PosItems) PosItems->SwitchToNewCatalog();
    if (PosEmployees) PosEmployees->ReloadCatalog();
    SaleView().SetSelectedSection(INT_MAX);
    SaleView().ShowSections(ScreenSections, 0);
    SaleView().SelectSection(ScreenSections, 0);
    return true;
}

bool AbortSaleDocument(TShiftRecord& /*shift*/, TSaleDocument* document) {
    if (!document) return true;
    TSaleDocument& d = *document;
    // Cancels the parts from the newest back to the first, making each one current before it is
    // cancelled. A null document has nothing to cancel and counts as success.
    for (auto it = d.FollowParts.rbegin(); it != d.FollowParts.rend(); ++it) {
        SetCurrentReceiptPart(d, it->get());
        CancelReceiptPart(d.CurrentPart, true);
    }
    if (d.FirstPart) {
        SetCurrentReceiptPart(d, d.FirstPart.get());
        CancelReceiptPart(d.CurrentPart, true);
    }
    SetCurrentReceiptPart(d, nullptr);
    d.State = dsCancelled;
    return true;
}

// ---- duplicate ----------------------------------------------------------------------------------------

std::string MaskedCardNumber(const TPaymentLine& payment) {
    // The length is bounded by the field size because the text may fill the field without a
    // terminating zero.
    std::string text(payment.Text, strnlen(payment.Text, sizeof payment.Text));
    // Everything from the equals sign on is dropped before masking, so it never reaches the paper:
    // "1234567890=99" becomes "******7890". A number of four characters or fewer is left as it is.
    const std::size_t eq = text.find('=');
    std::string number = eq == std::string::npos ? text : text.substr(0, eq);
    // The card number is not printed in the clear: only its last four characters.
    if (number.size() > 4)
        for (std::size_t i = 0; i + 4 < number.size(); ++i) number[i] = '*';
    return number;
}

std::vector<std::string> BuildDuplicateText(const TSaleDocument& d) {
    std::vector<std::string> out;
    const TReceiptPart& first = *d.FirstPart;
    if (d.FollowParts.empty())
        out.push_back(W("ДУБЛИКАТ чека № ") + std::to_string(first.ReceiptNumber));
    else
        out.push_back(W("ДУБЛИКАТ чеков №№ ") + std::to_string(first.ReceiptNumber) + " - " +
                      std::to_string(d.FollowParts.back()->ReceiptNumber));

    auto partLines = [&](const TReceiptPart& p) {
        for (const auto& l : p.Lines) {
            // Lines whose quantity is zero or negative are left out of the duplicate.
            if (l->Quantity <= 0) continue;
            out.push_back(PadRight(std::string(l->Name, strnlen(l->Name, sizeof l->Name)), 40));
            out.push_back(W("Кол ") + Fmt("%-6g", Units(l->Quantity)) + W(" Ц ") + Fmt("%-10.2f", Units(l->Price)) +
                          W(" Сум ") + Fmt("%-12.2f", Units(l->Sum)));
        }
    };
    partLines(first);
    for (const auto& p : d.FollowParts) partLines(*p);

    // The discount is not stored as a sum but found as the difference between the lines total and
    // the amount to pay. When it is zero or negative, the total and discount lines are left out.
    const TMoney discount = d.LinesTotal - d.TotalToPay;
    if (discount > 0) {
        // The percent truncated to two decimals; no lines total, no percent.
        TMoney percent = 0;
        // The check avoids a division by zero, and the product is formed in the wider type so that
        // it cannot overflow the money type. A discount of 10.00 on 300.00 is 3.3333 percent and
        // prints as 3.33.
        if (d.LinesTotal > 0)
            percent = RoundRaw(static_cast<TWideMoney>(discount) * kHundredPercent, d.LinesTotal, kKopeck, rrTruncate);
        out.push_back(W("ВСЕГО по чеку = ") + Grouped14(d.LinesTotal));
        out.push_back(W("СКИДКА ") + Fmt("%-5g", Units(percent)) + "% = " + Grouped14(discount));
    }
    out.push_back(W("ВСЕГО к оплате = ") + Grouped14(d.TotalToPay));
    for (const auto& p : d.Payments) {
        if (p->Means == pmCash) {
            out.push_back(W("НАЛИЧНЫЕ СУММА ") + Grouped14(p->Amount));
        } else {
            out.push_back(W("КАРТА № ") + PadRight(Cut(MaskedCardNumber(*p), 40), 40));
            out.push_back(W("СУММА ") + Grouped14(p->Amount) + W(" ДОК № ") +
                          std::string(p->DocNumber, strnlen(p->DocNumber, sizeof p->DocNumber)));
        }
    }
    out.push_back(W("СДАЧА ") + Grouped14(d.Change));
    out.push_back(W("ФИО"));
    out.push_back(std::string());
    out.push_back(std::string());
    out.push_back(W("ПОДПИСЬ"));
    out.push_back(std::string());
    out.push_back(std::string());
    return out;
}

bool PrintDuplicate(TSaleDocument& d) {
    ShowStatus("Печать дубликата...");
    // The pointers passed to the devices refer to the characters of these strings, so the vector
    // must stay alive and unchanged until the broadcast returns.
    const std::vector<std::string> lines = BuildDuplicateText(d);
    std::vector<const char*> refs;
    refs.reserve(lines.size());
    // An empty line is passed as a null pointer, not as an empty string.
    for (const std::string& l : lines) refs.push_back(l.empty() ? nullptr : l.c_str());
    // The size is that of the pointer array in bytes, not the length of the text: 20 lines with
    // 8-byte pointers give 160.
    const auto size = static_cast<std::int32_t>(refs.size() * sizeof(const char*));
    if (!BroadcastToPosDevices(dcPrintText, refs.data(), size)) {
        ShowInfo("По причине ошибки при печати дубликата\r\nсмена заблокирована !");
        BlockShift();
        return false;
    }
    // The text document took a number on the registrar.
    const bool blocked = PosShift.Status == ssBlocked;
    if (PosHistory) {
        // The counter is raised and written before the comparison with the registrar, which would
        // otherwise find the shift one document behind.
        PosHistory->Header.DocCounter = SaturatingAdd(PosHistory->Header.DocCounter, 1);
        PosHistory->WriteHeader();
        PosShift = PosHistory->Header;
    }
    if (blocked) BlockShift();
    bool tolerated = false;
    // The reconciliation decides the result, so a duplicate that was printed can still be reported
    // as failed. The tolerated flag is not used here.
    return ReconcileWithRegistrar(PosShift, kReconcileReceiptMask, tolerated);
}
