/*
 * Keeps the sale line being entered, the payment being entered and the document on screen in step
 * with the POS devices and the sale view. The setters write the shared records PosSaleLine,
 * PosPayment and PosDocument first, then tell the devices, the view or both, so a listener that
 * reads the record finds the new value. Values typed by a person pass a limit check that shows one
 * note and leaves the record alone when it refuses. The reconciliation compares a shift with the
 * fiscal registrar and either takes over the registrar's figures or blocks PosShift.
 */
#include "Cash.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "BaseCalc.h"
#include "Cp1251.h"
#include "DevEntrs.h"
#include "DevMng.h"
#include "DscntMng.h"
#include "LongCheck.h"
#include "Locale.h"
#include "POSSet.h"
#include "POSStat.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ShowNote.h"

namespace {

TSaleView gSilentSaleView;
// Null stands for the silent default, so SaleView() can always return a reference. The pointer is
// not owned: a view must be uninstalled before it is destroyed.
TSaleView* gSaleView = nullptr;

// The four notes of one check: negative, too large, too small, too many decimals.
struct TCheckNotes {
    const char* Negative;
    const char* TooLarge;
    const char* TooSmall;
    const char* Fraction;
};

constexpr TCheckNotes kPriceNotes{
    "Ошибка цены - ввод игнорируется!",
    "Цена слишком велика - ввод игнорируется!",
    "Цена слишком мала - ввод игнорируется!",
    "В цене слишком много знаков после запятой - ввод игнорируется!",
};
constexpr TCheckNotes kItemSumNotes{
    "Ошибка суммы покупки - ввод игнорируется!",
    "Сумма покупки слишком велика - ввод игнорируется!",
    "Сумма покупки слишком мала - ввод игнорируется!",
    "В сумме покупки слишком много знаков после запятой - ввод игнорируется!",
};
constexpr TCheckNotes kPaySumNotes{
    "Ошибка суммы оплаты - ввод игнорируется!",
    "Сумма оплаты слишком велика - ввод игнорируется!",
    "Сумма оплаты слишком мала - ввод игнорируется!",
    "Слишком много знаков после запятой в сумме оплаты - ввод игнорируется!",
};

const char* const kHardwareNote = "Ошибка оборудования при сверке данных!\r\nСмена заблокирована по причине сбоя.";

// Zero is always accepted; the limits and the kopeck rule apply to the rest.
bool CheckMoney(TMoney value, TMoney minimum, TMoney maximum, const TCheckNotes& notes) {
    // The rules run in a fixed order and the first one broken shows its note, so one input gives
    // one note at the most.
    const double v = static_cast<double>(value);
    if (v < 0) {
        ShowInfo(notes.Negative);
        return false;
    }
    // Zero leaves before the limits are looked at; otherwise a minimum above zero would refuse it.
    if (value == 0) return true;
    if (v > static_cast<double>(maximum)) {
        ShowInfo(notes.TooLarge);
        return false;
    }
    if (v < static_cast<double>(minimum)) {
        ShowInfo(notes.TooSmall);
        return false;
    }
    if (!IsWholeKopecks(value)) {
        ShowInfo(notes.Fraction);
        return false;
    }
    return true;
}

bool SendMoney(std::uint8_t code, TMoney value) {
    // The broadcast takes a writable buffer, so it gets a local one; whatever is written into it
    // is dropped.
    TMoney data = value;
    return BroadcastToPosDevices(code, &data, sizeof data);
}

// Up to `max` bytes of a fixed field, up to its terminator.
std::string Bounded(const char* field, std::size_t max) { return std::string(field, strnlen(field, max)); }

// Zero means that the region has no such separator and stays zero. A byte of 0x80 or above, such
// as the no-break space 0xA0, would not be valid alone in UTF-8 text, so the fallback replaces it.
char AsciiSeparator(char c, char fallback) {
    if (c == 0) return 0;
    return static_cast<unsigned char>(c) < 0x80 ? c : fallback;
}

std::string FormatMoney(TMoney value, bool grouped) {
    // Two decimals, half away from zero.
    const bool negative = value < 0;
    // The negation is done unsigned, because negating the smallest signed 64-bit value would
    // overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Raw money counts 1/10,000 of a unit. 12,350 gives (12,350 + 50) / 100 = 124 cents, shown as
    // 1.24, while 12,349 gives 123.
    const std::uint64_t cents = (magnitude + 50) / 100;
    std::string whole = std::to_string(cents / 100);
    const char thousands = grouped ? AsciiSeparator(plat::ThousandSeparator(), ' ') : 0;
    if (thousands) {
        std::string g;
        const std::size_t n = whole.size();
        for (std::size_t i = 0; i < n; ++i) {
            g += whole[i];
            // Digits still to come after this one: in "1234567" six are left after the 1 and three
            // after the 4, which gives 1 234 567. None is added after the last digit.
            const std::size_t left = n - 1 - i;
            if (left > 0 && left % 3 == 0) g += thousands;
        }
        whole = g;
    }
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(cents % 100));
    char dec = AsciiSeparator(plat::DecimalSeparator(), '.');
    if (!dec) dec = '.';
    // The sign depends on the rounded value: -49 raw rounds to 0 cents and prints without a minus,
    // -50 prints as -0.01.
    std::string out = negative && cents != 0 ? "-" : "";
    return out + whole + dec + frac;
}

}  // namespace

// Resolved on each call, so a newly installed view is used from the next call on.
TSaleView& SaleView() { return gSaleView ? *gSaleView : gSilentSaleView; }
void SetSaleView(TSaleView* view) { gSaleView = view; }

std::string FormatMoneyGrouped(TMoney value) { return FormatMoney(value, true); }
std::string FormatMoneyFixed(TMoney value) { return FormatMoney(value, false); }

// ---- input checks ----------------------------------------------------------------

bool CheckQuantity(TMoney value) {
    // Zero has no exemption here, unlike in the money checks: it is refused as soon as MinQuantity
    // is above zero.
    const double q = static_cast<double>(value);
    if (q < 0) {
        ShowInfo("Ошибка ввода количества - ввод игнорируется!");
        return false;
    }
    // The settings hold quantity limits in whole units and the value is raw, hence the factor: a
    // maximum of 100 is compared as 1,000,000.
    if (q > PosSettings.MaxQuantity * 10000.0) {
        ShowInfo("Количество слишком велико - ввод игнорируется!");
        return false;
    }
    if (q < PosSettings.MinQuantity * 10000.0) {
        ShowInfo("Количество слишком мало - ввод игнорируется!");
        return false;
    }
    // The remainder is the fractional part: 1.5 is 15,000 raw and leaves 5,000, so it is refused
    // when only whole quantities are allowed.
    if (!PosSettings.FractionalQty && value % kMoneyScale != 0) {
        ShowInfo("Допустимо лишь целое количество - ввод игнорируется!");
        return false;
    }
    return true;
}

bool CheckPrice(TMoney value) { return CheckMoney(value, PosSettings.MinPrice, PosSettings.MaxPrice, kPriceNotes); }
bool CheckItemSum(TMoney value) {
    return CheckMoney(value, PosSettings.MinItemSum, PosSettings.MaxItemSum, kItemSumNotes);
}
bool CheckPaySum(TMoney value) { return CheckMoney(value, PosSettings.MinPaySum, PosSettings.MaxPaySum, kPaySumNotes); }

// ---- the current sale line ----------------------------------------------------------

bool SetLineQuantity(bool check, TMoney value) {
    if (check && !CheckQuantity(value)) return false;
    PosSaleLine.Quantity = value;
    // The result of the broadcast is not looked at: the line keeps its quantity even when a device
    // fails. Price and sum work the same way.
    SendMoney(dcItemQuantity, value);
    return true;
}

bool SetLinePrice(bool check, TMoney value) {
    if (check && !CheckPrice(value)) return false;
    PosSaleLine.Price = value;
    SendMoney(dcItemPrice, value);
    return true;
}

bool SetLineSum(bool check, TMoney value) {
    if (check && !CheckItemSum(value)) return false;
    PosSaleLine.Sum = value;
    // The net sum restarts at the full sum, so any reduction has to be applied after this call.
    PosSaleLine.NetSum = value;
    SendMoney(dcItemSum, value);
    return true;
}

void SetLineMaxDiscount(TMoney value) { PosSaleLine.MaxDiscount = value; }
void SetLineKey(std::int64_t key) { PosSaleLine.ItemKey = key; }

void SetLineText(const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    // Blanks fill the whole field and no terminator is kept, so readers must take the name by the
    // size of the field, not as a C string.
    std::memset(PosSaleLine.Name, ' ', sizeof PosSaleLine.Name);
    if (text) std::memcpy(PosSaleLine.Name, text, std::min(length, sizeof PosSaleLine.Name));
    // The devices get the whole text: a display may show more than the record holds.
    BroadcastToPosDevices(dcItemName, text ? const_cast<char*>(text) : nullptr, static_cast<std::int32_t>(length));
    SaleView().ShowStatusText(text ? plat::Cp1251ToUtf8(std::string_view(text, length)) : std::string());
}

void ClearLine() {
    // The checks are off because a minimum above zero would refuse the clearing zero. Going
    // through the setters also clears the values on the devices.
    SetLineQuantity(false, 0);
    SetLineMaxDiscount(0);
    SetLineKey(0);
    SetLineText(nullptr);
    SetLinePrice(false, 0);
    SetLineSum(false, 0);
    PosSaleLine.ReturnedQty = 0;
}

// ---- the current payment -----------------------------------------------------------------

void SetPaymentMeans(TPaymentMeans means, const std::string& text) {
    // Only the means and the text change here. An amount entered earlier stays until
    // SetPaymentAmount or ClearPayment replaces it.
    PosPayment.Means = means;
    std::memset(PosPayment.Text, 0, sizeof PosPayment.Text);
    // One byte less than the field is copied, so the zero fill always leaves a terminator.
    std::memcpy(PosPayment.Text, text.data(), std::min(text.size(), sizeof PosPayment.Text - 1));
    SaleView().ShowPaymentMode(PosPayment);
}

void SetPaymentAmount(TMoney value) { PosPayment.Amount = value; }

void ClearPayment() {
    SetPaymentMeans(pmNone, std::string());
    SetPaymentAmount(0);
    PosPayment.Used = 0;
    PosPayment.DocNumber[0] = 0;
}

// ---- display helpers ------------------------------------------------------------------------

void SetShownDocument(TSaleDocument* document) {
    PosDocument = document;
    // Without a document, or with one that carries no client card, the discount manager must not
    // go on with the previous client.
    if ((!document || document->Client.CardCode[0] == 0) && PosDiscounts) PosDiscounts->ResetClient();
    SaleView().ShowSaleDocument(document);
}

void SetCurrentReceiptPart(TSaleDocument& document, TReceiptPart* part) {
    if (document.CurrentPart == part) return;
    document.CurrentPart = part;
    SaleView().ShowCurrentPart(document);
}

void SetDocumentTotal(TSaleDocument& document, TMoney value) {
    // An unchanged total stops here, which spares the devices and the view a repeated message.
    if (document.TotalToPay == value) return;
    document.TotalToPay = value;
    SendMoney(dcDocumentTotal, value);
    SaleView().ShowGrandTotal(document);
}

void SetDocumentChange(TSaleDocument& document, TMoney value) {
    // The change goes to the view alone; the devices are not told, unlike with the total.
    if (document.Change == value) return;
    document.Change = value;
    SaleView().ShowDocumentChange(document);
}

void ShowStatus(const std::string& text) { SaleView().ShowStatusNow(text); }

// ---- the registrar ---------------------------------------------------------------------------

bool RegisterTextLine(const std::string& text, TMoney quantity) {
    // A separate line is built, so PosSaleLine is not disturbed by a free text.
    TSaleLine line{};
    std::memcpy(line.Name, text.data(), std::min(text.size(), sizeof line.Name));
    line.Quantity = quantity;
    line.LineGroup = PosSettings.LineGroup;
    return BroadcastToPosDevices(dcSaleLine, &line, sizeof line);
}

void BlockShift() { PosShift.Status = ssBlocked; }

bool ReconcileWithRegistrar(const TShiftRecord& shift, std::uint32_t mask, bool& tolerated) {
    // The record works both ways: it goes out with the shift's figures and comes back with the
    // registrar's, plus DiffMask with a bit for each field that differs.
    TRegistrarStatus s{};
    s.SalesTotal = shift.Totals[0];
    s.ZCounter = static_cast<std::uint32_t>(shift.ZCounter);
    s.DocCounter = static_cast<std::uint32_t>(shift.DocCounter);
    std::memcpy(s.RegistrarSerial, shift.RegistrarSerial,
                std::min(strnlen(shift.RegistrarSerial, sizeof shift.RegistrarSerial), sizeof s.RegistrarSerial));
    // What the shift held before the bus ran: the caller may pass PosShift itself.
    const TShiftRecord before = shift;

    // Without an answer nothing can be compared, so the shift is blocked even when the caller
    // would tolerate a difference.
    if (!BroadcastToPosDevices(dcGetStatus, &s, sizeof s)) {
        ShowInfo(kHardwareNote);
        BlockShift();
        return false;
    }
    // Differences outside the caller's mask do not count as a mismatch.
    const std::uint32_t diff = s.DiffMask & mask;
    if (diff == 0) {
        // The figures go into PosShift even when the caller passed another record.
        PosShift.Totals[0] = s.SalesTotal;
        PosShift.DocCounter = static_cast<std::int32_t>(s.DocCounter);
        PosShift.LastFiscalNumber = static_cast<std::int32_t>(s.LastFiscalNumber);
        tolerated = false;
        return true;
    }
    // The tolerance test uses the wide mask, not the caller's: a document counter that differs as
    // well rules the tolerance out even if the caller did not ask for that field. The shift must
    // be exactly one kopeck above the registrar; one below is refused.
    if ((s.DiffMask & kReconcileReceiptMask) == rsDiffSalesTotal && tolerated &&
        SaturatingSub(before.Totals[0], s.SalesTotal) == kKopeck)
        return true;

    char hex[16];
    std::snprintf(hex, sizeof hex, "%08" PRIX32, diff);
    std::string text = "Обнаружено рассогласование данных!\r\nСмена заблокирована по причине сбоя.\r\nмаска полей:";
    text += hex;
    // Each pair gives the shift's value first and the registrar's second.
    if (diff & rsDiffSerial)
        text += "\r\nНе совпадает номер фискального регистратора: " +
                plat::Cp1251ToUtf8(Bounded(before.RegistrarSerial, 16)) + "/" +
                plat::Cp1251ToUtf8(Bounded(s.RegistrarSerial, 16));
    if (diff & rsDiffZCounter)
        text += "\r\nНе совпадает счетчик Z отчетов: " + std::to_string(before.ZCounter) + "/" +
                std::to_string(s.ZCounter);
    if (diff & rsDiffSalesTotal)
        text += "\r\nНе совпадает итог продаж: " + FormatMoneyGrouped(before.Totals[0]) + "/" +
                FormatMoneyGrouped(s.SalesTotal);
    if (diff & rsDiffDocCounter)
        text += "\r\nНе совпадает счетчик документов: " + std::to_string(before.DocCounter) + "/" +
                std::to_string(s.DocCounter);
    ShowInfo(text);
    BlockShift();
    return false;
}
