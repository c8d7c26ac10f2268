/*
 * Carries a sale from a scanned code to a document line, and handles staff cards, cancelling and
 * the senior cashier's approval. The procedures work on the shared PosShift, PosDocument and
 * PosSaleLine. A cancel stores the selection in globals and passes a parameterless action, which
 * either runs at once or waits in PendingAuthAction until a senior cashier has logged in. Screen
 * output goes through two replaceable views with silent defaults, so the same steps run without a
 * form. The senior-cashier form is refilled from the shift record at each refresh.
 */
#include "CashSale.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "Autorize.h"
#include "BaseCalc.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "ItemsMng.h"
#include "Locale.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ShowNote.h"
#include "unEmplMgr.h"

TSeniorMode SeniorMode = smNone;
TSaleDocument* SelectedDocument = nullptr;
TReceiptPart* SelectedPart = nullptr;
int SelectedLine = 0;
TAuthAction PendingAuthAction = nullptr;

namespace {

// The silent views stand in while no real view is set, so callers use the returned reference
// without a null check.
TSaleInputView gSilentInputView;
TSaleInputView* gInputView = nullptr;
TSeniorFormView gSilentSeniorView;
TSeniorFormView* gSeniorView = nullptr;

const char* const kNoGoodsText = "Нет данных по товару!\r\n код : ";
const char* const kLineFailedText =
    "Ошибка при регистрации покупки !\r\nТекущий чек будет отменен.\r\nСмена заблокирована.";
const char* const kNoEmployeeText = "Сотрудник не найден !\r\nкод : ";
// The employee code of a sale without an employee card: nineteen "0".
const char* const kNoEmployeeCode = "0000000000000000000";
const char* const kQuantityTooSmallText = "Количество слишком мало - ввод игнорируется!";
const char* const kAuthQuestion = "Требуется авторизация\r\nстаршего кассира !\r\nАвторизоваться ?";
const char* const kNoDiscountRightText = "Этому пользователю скидка.наценка не разрешена.";

// The same length as kNoEmployeeCode, so a stored card code is never longer than the "no employee"
// code.
constexpr std::size_t kMaxEmployeeCode = 19;

// Windows-1251 goods names that are never sold.
const std::string& UnusedBarcodeName() {
    // Converted once, at the first call, and then compared as Windows-1251 bytes, so looked-up
    // names need no conversion.
    static const std::string name = plat::Utf8ToCp1251("Неиспользуемые ШТРИХКОД");
    return name;
}
const std::string& WrongBarcodeName() {
    static const std::string name = plat::Utf8ToCp1251("Неправильный ШТРИХКОД");
    return name;
}

std::string CurrentUserNameUtf8() { return PosUsers ? plat::Cp1251ToUtf8(PosUsers->CurrentUserName()) : std::string(); }

// A text up to its terminator and at most `length` bytes (length < 0: to the terminator).
std::string TextOf(const char* text, std::int32_t length) {
    if (!text) return std::string();
    if (length < 0) return std::string(text);
    // strnlen keeps the read inside `length` bytes when the buffer has no terminator there.
    return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

// Blanks and control characters around a scanned code.
std::string Trimmed(const std::string& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// "%9.2f" of a money value with the regional decimal separator.
std::string Money92(TMoney value) {
    // Rounding comes before the split, so rubles and kopecks agree. An amount of 1234.50 gives
    // 123450 kopecks, then 1234 and 50, and the seven characters are padded to nine.
    const TMoney kopecks = RoundToKopeck(value, rrHalfUp) / kKopeck;
    // The negation is done unsigned, where it cannot overflow. The sign is printed separately,
    // because minus five kopecks has a ruble part of 0 that would lose it.
    const std::uint64_t magnitude = kopecks < 0 ? 0 - static_cast<std::uint64_t>(kopecks) : static_cast<std::uint64_t>(kopecks);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%" PRIu64 "%c%02u", kopecks < 0 ? "-" : "", magnitude / 100,
                  plat::DecimalSeparator(), static_cast<unsigned>(magnitude % 100));
    std::string text = buf;
    // Nine is a minimum width: a longer amount is kept whole and only widens the column.
    if (text.size() < 9) text.insert(0, 9 - text.size(), ' ');
    return text;
}

// Pushes a state for a keypad; a full stack leaves the keypad closed.
bool PushForKeypad(TPosState state) { return PushPosState(state); }

void SetButton(TSeniorFormView& view, const char* name, bool enabled) {
    // Only where the state changes, so that a button under the finger does not flicker.
    if (view.ButtonEnabled(name) != enabled) view.SetButtonEnabled(name, enabled);
}

// btnSessControl is not listed because it stays enabled in every shift status and only its caption
// changes.
const char* const kCommandButtons[] = {
    "btnImport", "btnExport", "btnItemRet", "btnItemAnn", "btnCheckAnn", "btnRetItemUnk", "btnStartView", "btnX1Report",
};

}  // namespace

TSaleInputView& SaleInputView() { return gInputView ? *gInputView : gSilentInputView; }
void SetSaleInputView(TSaleInputView* view) { gInputView = view; }
TSeniorFormView& SeniorFormView() { return gSeniorView ? *gSeniorView : gSilentSeniorView; }
void SetSeniorFormView(TSeniorFormView* view) { gSeniorView = view; }

// The whole name must match byte for byte; a name that merely contains one of these texts is still
// sold.
bool IsUnsellableGoodsName(const std::string& name) { return name == UnusedBarcodeName() || name == WrongBarcodeName(); }

// ---- selling ---------------------------------------------------------------------------

bool SellByCode(const char* code, std::int32_t length) {
    const std::string c = TextOf(code, length);
    TSaleDocument* d = PosDocument;
    // TextOf would read a negative length up to the terminator, but here zero and negative lengths
    // are both refused as no code.
    if (length <= 0 || c.empty() || !d) {
        ClearLine();
        SetPosState(psReceiptOpen);
        CommandDone = true;
        return false;
    }
    // The whole sale is priced at its first look-up.
    if (d->StartTime == 0) d->StartTime = plat::NowDateTime();
    // A failed look-up does not take StartTime back, so the next code is priced at the time of the
    // first attempt.
    if (!PosItems || !PosItems->FindItem(c, d->StartTime)) {
        ClearLine();
        SetPosState(psReceiptOpen);
        ShowInfo(kNoGoodsText + plat::Cp1251ToUtf8(c));
        CommandDone = true;
        return false;
    }
    const std::string name = PosItems->FoundName;
    SetLineKey(PosItems->FoundKey);
    SetLineText(name.c_str());
    SetLineMaxDiscount(PosItems->FoundMaxDiscount);
    // The order matters: LineSum reads the price from PosSaleLine, so the sum is formed only after
    // SetLinePrice has accepted it. The quantity is whatever the line already holds. A refusal
    // still returns true, but no line reaches the document.
    if (!SetLinePrice(true, PosItems->FoundPrice) ||
        !SetLineSum(true, LineSum(PosSaleLine.Quantity, PosSaleLine.Price))) {
        SetPosState(psReceiptOpen);
        CommandDone = true;
        return true;
    }
    if (IsUnsellableGoodsName(name)) {
        SetPosState(psReceiptOpen);
        CommandDone = true;
        return true;
    }
    // A weighed label that weighs nothing sells nothing: a line of quantity 0
    // would reach the registrar as a storno line.
    if (PosSaleLine.Quantity <= 0) {
        ShowInfo(kQuantityTooSmallText);
        SetPosState(psReceiptOpen);
        CommandDone = true;
        return true;
    }
    // The filled line stays in PosSaleLine under psItemPending and is not added to the document
    // here.
    if (PosSettings.StopAfterLookup) {
        SetPosState(psItemPending);
        CommandDone = true;
        return true;
    }
    PosSaleLine.LineGroup = PosSettings.LineGroup;
    SetPosState(psReceiptOpen);
    if (AddDocLine(PosDocument, PosSaleLine, PosSettings.SyncPrinting != 0)) {
        CommandDone = true;
        return true;
    }
    AbortSaleDocument(PosShift, PosDocument);
    // Only an open shift becomes blocked; other statuses are kept. ContinueShift accepts a blocked
    // shift and compares it with the registrar before reopening it.
    if (PosShift.Status == ssOpen) PosShift.Status = ssBlocked;
    SetPosState(psCashierIdle);
    ShowInfo(kLineFailedText);
    CommandDone = true;
    return false;
}

bool ApplyEmployeeCard(const char* text, std::int32_t /*length*/) {
    // The length is ignored, so the text must be null-terminated. A null pointer becomes an empty
    // code.
    const std::string code = Trimmed(TextOf(text, -1));
    if (!PosEmployees || !PosEmployees->FindEmployee(code)) {
        PosEmployeeCardRead = false;
        // An earlier card's code must not stay with the sale either.
        if (PosDocument) PosDocument->EmployeeCode = kNoEmployeeCode;
        ShowInfo(kNoEmployeeText + plat::Cp1251ToUtf8(code));
        SendPosCommand(pcEscape, nullptr, 0);
        return true;
    }
    TSaleDocument* d = PosDocument;
    // Without a sale the known card is not recorded and no pcEscape is sent.
    if (!d || d->State == dsNone) return true;
    PosEmployeeCardRead = true;
    d->EmployeeCode = code.substr(0, kMaxEmployeeCode);
    PosEmployeeName = PosEmployees->GetCurrentEmployeeName();
    // The fixed UTF-8 text takes 39 bytes, as each Cyrillic letter needs two. Even two ten-digit
    // numbers make 59 bytes plus the terminator, which fits.
    char head[64];
    std::snprintf(head, sizeof head, "Касса %2.2u смена %5.5u   кассир ", static_cast<unsigned>(PosShift.DeskNumber),
                  static_cast<unsigned>(PosShift.ShiftNumber));
    SaleInputView().SetHeaderCaption(std::string(head) + CurrentUserNameUtf8() + " | сотрудник : " +
                                     plat::Cp1251ToUtf8(PosEmployeeName));
    SendPosCommand(pcEscape, nullptr, 0);
    return true;
}

// ---- cancelling ----------------------------------------------------------------------------

bool CancelSelected() {
    const std::int32_t mode = PosSettings.CancelMode;
    TSaleDocument* document = nullptr;
    TReceiptPart* part = nullptr;
    int line = -1;
    // Mode 0 forbids cancelling and does not even ask the view for a selection. Mode 2 cancels
    // without a senior cashier, and other modes ask for one where it matters.
    if (mode == 0 || !SaleInputView().GetSelectedReceiptLine(document, part, line)) {
        SaleInputView().ClearReceiptSelection();
        CommandDone = true;
        return false;
    }
    // Kept in globals because the cancel actions take no arguments and may run only after a later
    // login.
    SelectedDocument = document;
    SelectedPart = part;
    SelectedLine = line;
    if (line == -1) {
        const TSaleDocument* d = PosDocument;
        // A sale that is closed, cancelled or still without a positive sum is cancelled without
        // authorisation in any permitted mode.
        const bool hasSum = d && d->State != dsClosed && d->State != dsCancelled && d->FirstPart &&
                            d->FirstPart->Total > 0;
        if (hasSum && mode != 2) return RequestSeniorAuthorization(CancelSaleDocument);
        return CancelSaleDocument();
    }
    return mode == 2 ? CancelSaleLine() : RequestSeniorAuthorization(CancelSaleLine);
}

bool CancelSaleDocument() {
    ClearLine();
    ClearPayment();
    AbortSaleDocument(PosShift, SelectedDocument);
    SetPosState(psCashierIdle);
    CommandDone = true;
    return true;
}

bool CancelSaleLine() {
    ClearLine();
    ClearPayment();
    // Unlike cancelling the whole sale, this leaves the POS state alone and passes on the answer
    // of VoidDocLine.
    const bool ok = VoidDocLine(SelectedDocument, SelectedPart, SelectedLine);
    CommandDone = true;
    return ok;
}

// ---- authorisation -----------------------------------------------------------------------------

bool RequestSeniorAuthorization(TAuthAction action) {
    // Declining finishes the command and returns true, with no action left pending.
    if (!AskYesNo(kAuthQuestion)) {
        CommandDone = true;
        return true;
    }
    // The action and the state must be in place before the keypad opens, because the modal keypad
    // delivers the password as a POS command before ShowNumInput returns.
    PendingAuthAction = action;
    if (!PushForKeypad(psSeniorAuth)) {
        // No state to take the password in: nothing is authorised.
        PendingAuthAction = nullptr;
        CommandDone = true;
        return false;
    }
    SaleInputView().ShowNumInput(nikPassword, false);
    // The command stays unfinished while the authorisation is under way.
    CommandDone = false;
    return false;
}

bool StartVoucherPayment() {
    ClearLine();
    // The means is chosen with an empty text before the state moves to psPayMeans; the dinner
    // payment follows the same order.
    SetPaymentMeans(pmVoucher, std::string());
    SetPosState(psPayMeans);
    CommandDone = true;
    return true;
}

bool StartDinnerPayment() {
    ClearLine();
    SetPaymentMeans(pmDinner, std::string());
    SetPosState(psPayMeans);
    CommandDone = true;
    return true;
}

bool StartDiscountEntry() {
    const TUserRecord* user = PosUsers ? PosUsers->CurrentUser() : nullptr;
    // No current user counts as a user without the right.
    if (user && (user->Rights & urManualDiscount) != 0) {
        // A sign of 1 means discount; any other value opens the surcharge keypad.
        const TNumInputKind kind = SaleInputView().DiscountSign() == 1 ? nikDiscount : nikSurcharge;
        if (PushForKeypad(psDiscountEntry)) SaleInputView().ShowNumInput(kind, true);
    } else {
        ShowInfo(kNoDiscountRightText);
    }
    CommandDone = true;
    return false;
}

// ---- the senior-cashier form ---------------------------------------------------------------------

void RefreshSeniorCashierForm() {
    TSeniorFormView& view = SeniorFormView();
    view.SetCaption("Старший кассир " + CurrentUserNameUtf8() + SeniorModeCaption(SeniorMode));

    const TShiftRecord& s = PosShift;
    view.SetLabel("Label2", std::to_string(s.DeskNumber));
    view.SetLabel("Label4", std::to_string(s.ShiftNumber));
    // A status outside the name table gives an empty label instead of an index past its end.
    view.SetLabel("Label6", s.Status >= 0 && s.Status < kShiftStatusCount ? ShiftStatusNames[s.Status] : "");
    // The serial may fill all 16 characters without a terminator, so its length is bounded.
    view.SetLabel("Label16", plat::Cp1251ToUtf8(std::string(s.RegistrarSerial, strnlen(s.RegistrarSerial, 16))));
    view.SetLabel("Label19", std::to_string(s.ZCounter));
    view.SetLabel("Label20", std::to_string(s.DocCounter));
    view.SetLabel("Label8", Money92(s.Totals[0]));
    view.SetLabel("Label10", Money92(s.ReturnTotal));
    view.SetLabel("Label12", Money92(s.AnnulTotal));
    // This is the same total that limits a cash withdrawal in CashOperation.
    view.SetLabel("Label14", Money92(s.Totals[pmCash]));

    view.SetPanelEnabled("Panel1", false);
    view.SetPanelVisible("Panel1", false);

    const TSaleDocument* d = PosDocument;
    // The range test relies on the order of the state values: everything from dsOpen to dsClosing
    // counts as a sale in progress.
    const bool saleOpen = d && d->State >= dsOpen && d->State <= dsClosing;
    const char* caption = nullptr;
    bool all = false;        // every command button enabled
    bool viewOnly = false;   // only the archive view
    switch (s.Status) {
    case ssClosed:
        caption = "Новая смена";
        break;
    case ssOpen:
        // With a sale in progress only the session button stays enabled, so the sale must be ended
        // before the shift. Without one, the command buttons are enabled too.
        caption = saleOpen ? "Отменить чек" : "Завершить смену ( Z1-отчет )";
        all = !saleOpen;
        break;
    case ssBlocked:
        caption = "Разблокировать";
        break;
    case ssEmergencyCurrent:
    case ssEmergencyArchived:
        caption = "Закрыть";
        viewOnly = true;
        break;
    default:
        break;
    }
    // A status the switch does not know leaves the previous caption in place.
    if (caption) view.SetButtonCaption("btnSessControl", caption);
    SetButton(view, "btnSessControl", true);
    for (const char* name : kCommandButtons) {
        bool on = all || (viewOnly && std::strcmp(name, "btnStartView") == 0);
        // Export is the exception among the buttons of an open shift: it also needs
        // CheckDrawerCash to be set.
        if (all && std::strcmp(name, "btnExport") == 0) on = PosSettings.CheckDrawerCash != 0;
        SetButton(view, name, on);
    }
    view.SetActiveControl("Button11");
}

void ShowSeniorCashierForm() {
    RefreshSeniorCashierForm();
    SeniorFormView().ShowForm();
}

// Before PosDocument points anywhere, the document from CurrentSaleDocument is opened instead.
bool OpenPosSaleDocument() { return OpenSaleDocument(PosShift, PosDocument ? *PosDocument : CurrentSaleDocument()); }

void ResetCashSaleState() {
    // The installed views are not touched; they are restored by passing nullptr to their setters.
    SeniorMode = smNone;
    SelectedDocument = nullptr;
    SelectedPart = nullptr;
    SelectedLine = 0;
    PendingAuthAction = nullptr;
}
