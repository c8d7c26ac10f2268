/*
 * Runs the commands of the cash desk as a state machine: ProcessPosCommand hands a command code
 * and its text to the handler of the current PosState. A handler checks the input, calls the sale,
 * shift or return functions and moves to the next state. Its result tells whether the command
 * succeeded, while CommandDone tells the gate whether to run the same command again in the new
 * state. The return and archive screens share PosReturnDocument, PosReturnLine, SeniorMode and
 * ArchiveLevel, which must be reset when the senior menu is reached again. Several handlers send
 * further commands from inside themselves, so they set the state before they do so.
 */
#include "CashProc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Autorize.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "CashSale.h"
#include "CashShift.h"
#include "Cp1251.h"
#include "Locale.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RetCheck.h"
#include "SalesDoc.h"
#include "ServiceLib.h"
#include "SessnMng.h"
#include "ShowNote.h"

// Depth of the archive browser: 0 chooses a desk, 1 a shift of that desk, 2 a receipt of that
// shift, and 3 shows the chosen receipt.
std::int32_t ArchiveLevel = 0;

namespace {

TProcessorView gDefaultView;
// Never null: SetProcessorView puts the default view back when it is given nullptr, so View()
// needs no check.
TProcessorView* gView = &gDefaultView;

TProcessorView& View() { return *gView; }

// ---- notes -------------------------------------------------------------------------
const char* const kWrongPassword = "Неправильный пароль !";
const char* const kCashierImpossible = "Работа кассира невозможна !";
const char* const kCashierAfterOpen = "Работа кассира возможна после открытия смены !";
const char* const kCashierAfterUnblock = "Работа кассира возможна после разблокирования смены !";
const char* const kCloseReceiptFirst = "Для выхода необходимо закрыть чек !";
const char* const kSeniorOnly = "Имеет смысл только пароль старшего кассира !";
const char* const kBadDiscount = "Скидка введена неправильно";
const char* const kLineExhausted = "Позиция исчерпана !";
const char* const kBadQuantity = "Введите допустимое количество !";
const char* const kQuantityAboveMax = "Количество превышает масимально допустимое !";
const char* const kAlreadyCovered = "Чек уже полностью покрыт оплатой !";
const char* const kCashAllReturned = "Наличные уже полностью возвращены !";
const char* const kBadSum = "Сумма неверна !";
const char* const kSumAboveNeed = "Сумма превышает потребность в оплате !";
const char* const kSumAboveCash = "Сумма превышает остаток\r\nневозвращенных наличных!";
const char* const kNoCashPaid = "Наличные не использовались при оплате чека !";
const char* const kCardNotUsed = "Данная карта не участвовала при оплате чека !";
const char* const kNoGoods = "Нет данных по товару!\r\n код : ";
const char* const kRefundMode = "режим возврата оплаты...";
const char* const kFinishAsk = "Завершить чек?";
const char* const kFinishFailed = "Неудача при попытке завершения чека!";

// The nine command buttons of the senior-cashier form.
const char* const kSeniorButtons[] = {"btnSessControl", "btnImport",     "btnExport",
                                      "btnItemRet",     "btnItemAnn",    "btnCheckAnn",
                                      "btnRetItemUnk",  "btnStartView",  "btnX1Report"};

// ---- command texts ----------------------------------------------------------------

bool IsEmpty(const char* text, std::int32_t length) { return text == nullptr || length <= 0; }

// The command's text up to its terminator or its length (Windows-1251).
std::string TextOf(const char* text, std::int32_t length) {
    if (IsEmpty(text, length)) return std::string();
    // The length is an upper bound: the text ends earlier at a zero byte, and a buffer without a
    // terminator is not read past its end.
    return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

// A grid cell as a whole number; `def` when it is not one.
std::int32_t StrToIntDef(const std::string& cell, std::int32_t def) {
    // The cell is tested as a whole first, because strtol would accept "12abc" as 12.
    if (!IsInteger(cell)) return def;
    return static_cast<std::int32_t>(std::strtol(cell.c_str(), nullptr, 10));
}

// A raw money value from a floating-point one: to the raw unit, ties to even.
// A value beyond what the money type holds is kept at its edge, where every
// input check refuses it.
TMoney RoundRawEven(double value) {
    constexpr double kLimit = 9.0e18;
    // A value that is not a number becomes minus one unit, which the input checks refuse as
    // negative.
    if (!(value == value)) return -kMoneyScale;
    // The limit lies below the largest 64-bit integer, about 9.22e18, because converting a larger
    // double would be undefined.
    if (value >= kLimit) return static_cast<TMoney>(kLimit);
    if (value <= -kLimit) return -static_cast<TMoney>(kLimit);
    double r = std::round(value);
    // std::round takes halves away from zero, so exact halves are redone: 2.5 gives 2 *
    // round(1.25) = 2 and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2.0 * std::round(value / 2.0);
    return static_cast<TMoney>(r);
}

// printf of a money value in units (raw / 10,000) with the regional separator.
std::string FormatUnits(const char* format, TMoney raw) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(raw) / static_cast<double>(kMoneyScale));
    std::string s = buf;
    // printf writes the decimal mark of the C locale, which may be a point or a comma, so both are
    // replaced.
    for (char& c : s)
        if (c == '.' || c == ',') c = plat::DecimalSeparator();
    return s;
}

std::string CurrentUserNameUtf8() {
    return PosUsers ? plat::Cp1251ToUtf8(PosUsers->CurrentUserName()) : std::string();
}

// "Старший кассир %s%s" with the current user's name and a caption suffix.
std::string SeniorCaption(const char* suffix) {
    return "Старший кассир " + CurrentUserNameUtf8() + (suffix ? suffix : "");
}

bool Done(bool result) {
    // The flag is set after the argument has been worked out, so a command sent from inside a
    // handler cannot leave its own value behind.
    CommandDone = true;
    return result;
}

// Leaves CommandDone false: the gate runs the same command in the new state.
bool Again(bool result) {
    // A caller must change PosState or ArchiveLevel first; otherwise the same branch would receive
    // the same command over and over.
    CommandDone = false;
    return result;
}

bool FirstPartHasLines() {
    return PosDocument && PosDocument->FirstPart && !PosDocument->FirstPart->Lines.empty();
}

// ---- the senior-cashier form and the return form -----------------------------------

void DisableAllButtons() {
    TSeniorFormView& form = SeniorFormView();
    // Buttons that are already disabled are skipped. They become available again through the
    // refresh of the form when the operation ends.
    for (const char* name : kSeniorButtons)
        if (form.ButtonEnabled(name)) form.SetButtonEnabled(name, false);
}

void ShowArchivePanel() {
    TSeniorFormView& form = SeniorFormView();
    form.SetPanelVisible("Panel1", true);
    form.SetPanelEnabled("Panel1", true);
    form.SetActiveControl("sgView");
}

// Clearing the return line: the line and its returnable quantity, the value
// labels emptied and the name labels hidden; the status label too when asked.
void ClearReturnLine(bool clearStatus) {
    PosReturnLine = TReturnLine{};
    PosReturnMaxQuantity = 0;
    TProcessorView& v = View();
    for (TReturnLabel l : {rlQuantity, rlPrice, rlDiscount, rlSum, rlReturnable}) v.SetReturnLabel(l, std::string());
    for (TReturnLabel l : {rlQuantityName, rlPriceName, rlDiscountName, rlSumName, rlReturnableName, rlAddName})
        v.SetReturnLabelVisible(l, false);
    if (clearStatus) v.SetReturnLabel(rlStatus, std::string());
}

// Ending on the form: the document freed, the return form hidden and freed.
void EndOnForm() {
    // The state and SeniorMode are left to the caller, which needs BackToMenu or its own steps to
    // leave the operation completely.
    FreeReturnDocument(PosReturnDocument);
    View().FreeReturnForm();
}

// Back to the menu.
void BackToMenu() {
    SetPosState(psSeniorMenu);
    View().CloseArchiveBrowser();
    SeniorMode = smNone;
    // The refresh comes last, so it runs with the menu state and the mode already reset.
    RefreshSeniorCashierForm();
}

// Starts the return document when there is none. A start that fails leaves
// no document behind (its note has been shown).
bool EnsureReturnDocument() {
    // A document already started is reused, which lets several picked lines gather in one return.
    if (PosReturnDocument) return true;
    if (StartReturnDocument(PosShift, PosReturnDocument, SeniorMode)) return true;
    FreeReturnDocument(PosReturnDocument);
    return false;
}

bool ReturnDocumentHasLines() { return PosReturnDocument && !PosReturnDocument->Lines.empty(); }

// The balance is covered: the closing question on the form.
void AskFinishReturn(bool activate) {
    // With `activate` off only the label and the state change: the card refund uses this and
    // leaves the input mode and the focus as they are. With it on, the form is activated after the
    // state has changed, so its activation finds psReturnConfirm.
    View().SetReturnLabel(rlStatus, kFinishAsk);
    if (activate) View().SetReturnInputMode(rimConfirm);
    SetPosState(psReturnConfirm);
    if (activate) View().ActivateReturnForm();
}

// ---- psStart -------------------------------------------------------------------------

bool Login(std::uint32_t code, const char* text, std::int32_t length) {
    View().CancelNumInput();
    // A missing user list, a refused login and a login that leaves no current user all end in the
    // same note, so the note does not tell which it was.
    if (!PosUsers || !PosUsers->Login(static_cast<std::uint8_t>(code), text, length) || !PosUsers->CurrentUser()) {
        ShowInfo(kWrongPassword);
        return false;
    }
    // Taken by value, so the calls below do not depend on the current user's record staying
    // unchanged.
    const TUserRecord user = *PosUsers->CurrentUser();
    switch (PosUsers->CurrentUserLevel()) {
    case ulCashier:
        // A cashier can work only on an open shift. The state is pushed, not set, so the cashier's
        // Esc pops back to where the login was made.
        if (PosShift.Status == ssOpen) {
            if (RegisterCashier(user)) {
                PushPosState(psCashierIdle);
                return true;
            }
            ShowInfo(kCashierImpossible);
            return false;
        }
        // Any status other than open or closed is reported as one that needs unblocking.
        ShowInfo(PosShift.Status == ssClosed ? kCashierAfterOpen : kCashierAfterUnblock);
        return false;
    case ulSeniorCashier:
        PushPosState(psSeniorMenu);
        LoginSeniorCashier(user);
        ShowSeniorCashierForm();
        return true;
    case ulAdministrator:
        // No state is pushed for the administrator: PosState stays as it was, and the start form
        // returns once ShowAdministratorForm has come back.
        View().HideStartForm();
        View().ShowAdministratorForm();
        View().ShowStartForm();
        return true;
    default:
        return false;
    }
}

bool OnStart(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
    case pcCardData:
    case pcScanData:
        // An empty input is refused before Login, so it brings up no wrong-password note.
        if (IsEmpty(text, length)) return Done(false);
        return Done(Login(code, text, length));
    default:  // pcEscape and anything else
        return Done(false);
    }
}

// ---- psCashierIdle ----------------------------------------------------------------

bool OnCashierIdle(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
    case pcQuantity:
    case pcGoodsCode:
    case pcScanData:
        if (IsEmpty(text, length)) return Done(false);
        // The document is opened by the first real input, not by the login. If it cannot be
        // opened, the state stays and the input is not passed on.
        if (!OpenPosSaleDocument()) return Done(false);
        // A scanned code goes the way of a goods code: psReceiptOpen sets
        // the quantity and psItemEntry applies an employee card, whose closing
        // Esc then returns to the open sale instead of ending the cashier's work.
        SetPosState(psReceiptOpen);
        return Again(false);
    case pcEscape:
        UnregisterCashier();
        PopPosState();
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psReceiptOpen ----------------------------------------------------------------

bool OnReceiptOpen(std::uint32_t code, const char* text, std::int32_t length) {
    // Runs for every command, refused ones included, so nothing of an earlier line reaches the
    // next one.
    ClearLine();
    switch (code) {
    case pcEnter:
    case pcGoodsCode:
    case pcScanData:
        // Goods entered without a quantity count as one piece: kMoneyScale is 1.0 in raw units.
        // The same command then runs again in psItemEntry, which makes the sale.
        SetLineQuantity(false, kMoneyScale);
        SetPosState(psItemEntry);
        return Again(false);
    case pcQuantity:
        // A refused quantity keeps this state, with the line left cleared.
        if (!SetLineQuantity(true, AmountOfText(text, length))) return Done(false);
        SetPosState(psItemEntry);
        return Done(true);
    case pcPay:
        // Payment needs at least one sold line in the first part of the document.
        if (!FirstPartHasLines()) return Done(false);
        ClearLine();
        // The means chosen here is a preset that Enter in psPayMeans keeps: dinner with the
        // employee's code after an employee card, cash otherwise.
        if (PosEmployeeCardRead)
            SetPaymentMeans(pmDinner, PosDocument->EmployeeCode);
        else
            SetPaymentMeans(pmCash, std::string());
        SetPosState(psPayMeans);
        return Done(true);
    case pcCancelSelected:
        // CancelSelected is returned as it is, so CommandDone is left to it.
        return CancelSelected();
    case pcVoucher:
    case pcDinner:
    case pcDiscountSurcharge: {
        if (!FirstPartHasLines()) return Done(false);
        // The action is only named here. It runs from OnSeniorAuth after a senior cashier has
        // logged in.
        const TAuthAction action = code == pcVoucher  ? &StartVoucherPayment
                                   : code == pcDinner ? &StartDinnerPayment
                                                      : &StartDiscountEntry;
        return Done(RequestSeniorAuthorization(action));
    }
    case pcEscape:
        // A sale with nothing to pay may be dropped with Esc; one with a total above or below zero
        // must be closed or emptied first.
        if (!PosDocument || PosDocument->TotalToPay == 0) {
            SetPosState(psCashierIdle);
            AbortSaleDocument(PosShift, PosDocument);
            return Done(true);
        }
        ShowInfo(kCloseReceiptFirst);
        return Done(false);
    default:
        return Done(false);
    }
}

// ---- psItemEntry, psItemPending -------------------------------------------------------

bool OnItemEntry(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
    case pcGoodsCode:
        return SellByCode(text, IsEmpty(text, length) ? 0 : length);
    case pcQuantity:
        // A second quantity replaces the first; a refused one leaves the earlier quantity in
        // force.
        return Done(SetLineQuantity(true, AmountOfText(text, length)));
    case pcScanData:
        return Done(ApplyEmployeeCard(text, IsEmpty(text, length) ? 0 : length));
    case pcEscape:
        // Drops the line being entered only; the document and its sold lines stay.
        ClearLine();
        SetPosState(psReceiptOpen);
        return Done(true);
    default:
        return Done(false);
    }
}

// The state's mask lets no command through; should one arrive all the same,
// Esc drops the looked-up line and returns to the open sale.
bool OnItemPending(std::uint32_t code) {
    if (code != pcEscape) return Done(false);
    ClearLine();
    SetPosState(psReceiptOpen);
    return Done(true);
}

// ---- payment ---------------------------------------------------------------------------

bool OnPayMeans(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
        // Only an unset means becomes cash; a preset or a card read before is kept. The same Enter
        // then runs again in psPayAmount, so its text is taken as the amount.
        if (PosPayment.Means == pmNone) SetPaymentMeans(pmCash, std::string());
        SetPosState(psPayAmount);
        return Again(false);
    case pcCardData:
        // The card data becomes the payment's text. The amount is asked for separately, because
        // this command is finished here.
        SetPaymentMeans(pmCard, TextOf(text, length));
        SetPosState(psPayAmount);
        return Done(true);
    case pcEscape:
        // Esc undoes payments one by one and leaves the state only when none is left: after two
        // payments the third Esc returns to the open sale.
        if (!PosDocument || PosDocument->Payments.empty()) {
            ClearPayment();
            SetPosState(psReceiptOpen);
            return Done(true);
        }
        CancelLastDocPayment(PosDocument);
        return Done(false);
    default:
        return Done(false);
    }
}

bool TakePayment(const char* text, std::int32_t length) {
    if (!PosDocument) return Done(false);
    // Change is negative while money is still owed, so an empty input pays exactly the rest: with
    // Change at -150.00 the amount becomes 150.00. With a positive Change the amount turns
    // negative and the check refuses it.
    PosPayment.Amount = IsEmpty(text, length) ? -PosDocument->Change : AmountOfText(text, length);
    if (!CheckPaySum(PosPayment.Amount)) return Done(false);
    // Set before the payment is added, so a refused or partial payment leaves the cashier where
    // the next means is chosen.
    SetPosState(psPayMeans);
    const bool r = AddDocPayment(PosDocument, PosPayment);
    CommandDone = true;
    // The document is tested again because AddDocPayment was handed the global pointer. A Change
    // of zero or more means that the receipt is covered.
    if (r && PosDocument && PosDocument->Change >= 0) {
        ClearPayment();
        // The view asks "Завершить чек ?" on entering the state; the answer
        // is handled before SetPosState returns.
        SetPosState(psConfirmClose);
    } else {
        // Not covered yet, or refused: cash with no amount is made ready for the next payment.
        SetPaymentMeans(pmCash, std::string());
        SetPaymentAmount(0);
    }
    return Done(r);
}

bool OnPayAmount(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
        return TakePayment(text, length);
    case pcCardData:
        // A card read while the amount is awaited replaces the means and keeps waiting for the
        // amount.
        SetPaymentMeans(pmCard, TextOf(text, length));
        return Done(true);
    case pcEscape:
        // The means falls back to none, so a plain Enter in psPayMeans takes cash again.
        ClearPayment();
        SetPosState(psPayMeans);
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- authorisation, note, closing question, discount -----------------------------------

void DropAuthorization() {
    PopPosState();
    ShowStatus(std::string());
    SaleInputView().ClearReceiptSelection();
}

bool OnSeniorAuth(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
    case pcCardData:
    case pcScanData: {
        // Kept apart from the level test, so the note can tell a wrong password from a valid user
        // who is not a senior cashier.
        const bool ok = PosUsers && !IsEmpty(text, length) &&
                        PosUsers->Login(static_cast<std::uint8_t>(code), text, length);
        if (ok && PosUsers->CurrentUserLevel() == ulSeniorCashier) {
            // The state is popped before the action runs, so the action starts in the state that
            // asked for the authorisation.
            PopPosState();
            const TAuthAction action = PendingAuthAction;
            // Cleared before the call: an action that asks for another authorisation would
            // otherwise lose its new request.
            PendingAuthAction = nullptr;
            if (action) return action();
            return Done(true);
        }
        DropAuthorization();
        PendingAuthAction = nullptr;
        ShowInfo(ok ? kSeniorOnly : kWrongPassword);
        return Done(true);
    }
    case pcEscape:
        DropAuthorization();
        return Done(true);
    default:
        return Done(false);
    }
}

bool OnConfirmClose(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
        // Enter with text is not taken as a yes: it is swallowed and the question stays open.
        if (!IsEmpty(text, length)) return Done(true);
        ClearLine();
        ClearPayment();
        // The state turns idle before the document is finished, and it stays so whatever
        // FinishSaleDocument answers.
        SetPosState(psCashierIdle);
        FinishSaleDocument(PosShift, PosDocument);
        return Done(true);
    case pcEscape:
        SetPaymentMeans(pmCash, std::string());
        SetPaymentAmount(0);
        SetPosState(psPayMeans);
        CommandDone = true;
        // The first Esc cancels the last payment, the second goes on from there.
        SendPosCommand(pcEscape, nullptr, 0);
        // With one payment taken, this second Esc finds none left and returns to the open sale.
        // With two, it cancels the other one and stays in psPayMeans.
        SendPosCommand(pcEscape, nullptr, 0);
        return Done(true);
    default:
        return Done(false);
    }
}

bool OnDiscountEntry(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter: {
        // The sign comes from the input view, so the same typed number serves as a discount or a
        // surcharge. Text without a number gives 0.
        const double p = PrefixToFloat(TextOf(text, length), IsEmpty(text, length) ? 0 : length, 0.0) *
                         static_cast<double>(SaleInputView().DiscountSign());
        if (p > 100.0 || !PosDocument) {
            PopPosState();
            ShowInfo(kBadDiscount);
            return Done(true);
        }
        // The percentage is stored in raw units: 5.5 becomes 55,000. The name and number of the
        // current user go with it.
        SetDocManualDiscount(*PosDocument, PosUsers ? PosUsers->CurrentUserName() : std::string(),
                             PosUsers ? PosUsers->CurrentUserNumber() : 0,
                             RoundRawEven(p * static_cast<double>(kMoneyScale)));
        PopPosState();
        return Done(true);
    }
    case pcEscape:
        PopPosState();
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psSeniorMenu -----------------------------------------------------------------------

void StartArchiveOperation(TSeniorMode mode) {
    // The mode is set before the browser opens and is read again when a receipt is reached. With
    // smNone the archive can be looked through, but Enter on a receipt starts nothing.
    SeniorMode = mode;
    ArchiveLevel = 0;
    View().BrowseArchive(0, 0, 0);
    SetPosState(psArchive);
    DisableAllButtons();
    ShowArchivePanel();
}

void StartReturnWithoutReceipt() {
    SeniorMode = smReturn;
    DisableAllButtons();
    TProcessorView& v = View();
    v.CreateReturnForm();
    v.SetReturnCaption(SeniorModeCaption(smReturn));
    // No input is offered until the return document exists; the keypad for the goods code is
    // switched on only after the start has succeeded.
    v.SetReturnInputMode(rimNone);
    v.ShowReturnForm(false);
    if (!EnsureReturnDocument()) {
        // No return on a shift that refused it: the note has been shown.
        EndOnForm();
        BackToMenu();
        return;
    }
    // The return line starts empty, since no source receipt fills it here.
    PosReturnLine = TReturnLine{};
    SetPosState(psReturnGoodsCode);
    v.SetReturnInputMode(rimGoodsCode);
    v.ActivateReturnForm();
}

bool OnSeniorMenu(std::uint32_t code) {
    // Set at the start too, so the flag already reads done while a shift operation or report below
    // is running.
    CommandDone = true;
    switch (code) {
    case pcCashIn:
    case pcCashOut:
        // The mode is all that tells psCashAmount which way the money goes.
        SeniorMode = code == pcCashIn ? smCashIn : smCashOut;
        SeniorFormView().SetCaption(SeniorCaption(SeniorModeCaption(SeniorMode)));
        PushPosState(psCashAmount);
        return Done(true);
    case pcContinueShift:
        ContinueShift();
        RefreshSeniorCashierForm();
        return Done(true);
    case pcCloseShift: {
        // The call gets a copy, so a change of PosCashier while the shift is being closed does not
        // alter its argument. Opening does the same.
        const TUserRecord user = PosCashier;
        CloseShift(user);
        RefreshSeniorCashierForm();
        return Done(true);
    }
    case pcOpenShift: {
        const TUserRecord user = PosCashier;
        OpenShift(user);
        RefreshSeniorCashierForm();
        return Done(true);
    }
    case pcX1Report:
        PrintX1Report();
        RefreshSeniorCashierForm();
        return Done(true);
    case pcReturnByReceipt:
        StartArchiveOperation(smReturn);
        return Done(true);
    case pcBrowseArchive:
        StartArchiveOperation(smNone);
        return Done(true);
    case pcAnnulLine:
        StartArchiveOperation(smAnnulLine);
        return Done(true);
    case pcAnnulReceipt:
        StartArchiveOperation(smAnnulReceipt);
        return Done(true);
    case pcReturnNoReceipt:
        StartReturnWithoutReceipt();
        return Done(true);
    case pcEscape:
        UnregisterCashier();
        View().HideSeniorForm();
        PopPosState();
        // The menu was pushed on top of another state. The start form is shown only when that
        // state is psStart.
        if (PosState == psStart) View().ShowStartForm();
        return Done(true);
    default:  // pcEnter
        return Done(false);
    }
}

// ---- psCashAmount -----------------------------------------------------------------------

bool OnCashAmount(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter: {
        const std::int32_t n = IsEmpty(text, length) ? 0 : length;
        bool ok = false;
        // A mode other than the two cash modes leaves `ok` false, so nothing is booked.
        if (SeniorMode == smCashIn)
            ok = CashIn(text, n);
        else if (SeniorMode == smCashOut)
            ok = CashOut(text, n);
        // After a refusal the state and the mode stay, so the amount can be entered again.
        if (!ok) return Done(false);
        SeniorMode = smNone;
        RefreshSeniorCashierForm();
        PopPosState();
        return Done(true);
    }
    case pcEscape:
        SeniorMode = smNone;
        SeniorFormView().SetCaption(SeniorCaption(""));
        PopPosState();
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psArchive ----------------------------------------------------------------------------

// The number typed, or that of the grid's selected row in `column`. False
// when nothing was typed and no usable row is selected.
bool ArchiveChoice(const char* text, std::int32_t length, int column, std::int32_t& value) {
    // A typed number wins over the selected row.
    if (!IsEmpty(text, length)) {
        value = PrefixToInt(TextOf(text, length), length);
        return true;
    }
    const int row = View().SelectedGridRow();
    // Row 0 is not a choice: the data rows start at 1, as PickLine's row - 1 shows.
    if (row <= 0) return false;
    // A cell that is not a number gives 0, which the callers' tests for an identifier above zero
    // are there to catch.
    value = StrToIntDef(View().GridCell(column, row), 0);
    return true;
}

void OpenReturnForm() {
    TProcessorView& v = View();
    v.CreateReturnForm();
    v.SetReturnCaption(SeniorModeCaption(SeniorMode));
    v.SetReturnInputMode(rimNone);
    v.ShowReturnForm(SeniorMode == smReturn);
    // The state comes last, so the form is complete before psReturnPick takes commands.
    SetPosState(psReturnPick);
}

bool OnArchive(std::uint32_t code, const char* text, std::int32_t length) {
    TProcessorView& v = View();
    if (code == pcEscape) {
        // From the desk list Esc leaves the archive. From any deeper level it shows the list one
        // step up again: level 3 goes back to the receipts of the shift.
        if (ArchiveLevel <= 0) {
            SetPosState(psSeniorMenu);
            v.CloseArchiveBrowser();
            SeniorMode = smNone;
            RefreshSeniorCashierForm();
            return Done(true);
        }
        --ArchiveLevel;
        bool shown = false;
        if (ArchiveLevel == 0)
            shown = v.BrowseArchive(0, 0, 0);
        else if (ArchiveLevel == 1)
            shown = v.BrowseArchive(PosBrowseDesk, 0, 0);
        else
            shown = v.BrowseArchive(PosBrowseDesk, PosBrowseShift, 0);
        // A level that cannot be shown is left at once by the same Esc.
        CommandDone = shown;
        return true;
    }
    if (code != pcEnter) return Done(false);

    std::int32_t value = 0;
    switch (ArchiveLevel) {
    case 0:
        if (!ArchiveChoice(text, length, 0, value)) return Done(false);
        // The level rises only when the list was shown and a real desk is selected. Otherwise the
        // level stays and another choice can be made; the two levels below follow the same rule.
        if (!v.BrowseArchive(value, 0, 0) || PosBrowseDesk <= 0) return Done(false);
        ArchiveLevel = 1;
        return Done(true);
    case 1:
        if (!ArchiveChoice(text, length, 0, value)) return Done(false);
        if (!v.BrowseArchive(PosBrowseDesk, value, 0) || PosBrowseShift <= 0) return Done(false);
        ArchiveLevel = 2;
        return Done(true);
    case 2:
        // The receipt number is read from the second column of its grid, whereas desks and shifts
        // use the first.
        if (!ArchiveChoice(text, length, 1, value)) return Done(false);
        if (!v.BrowseArchive(PosBrowseDesk, PosBrowseShift, value) || PosBrowseReceipt <= 0) return Done(false);
        ArchiveLevel = 3;
        // A whole receipt to annul goes on to the return form at once.
        if (SeniorMode == smAnnulReceipt) return Again(true);
        return Done(true);
    default:
        // The form opens only for a mode that gives goods back, with no typed text and with a row
        // selected. The same Enter then runs again in psReturnPick and picks the line or takes the
        // whole receipt.
        if ((SeniorMode == smAnnulLine || SeniorMode == smAnnulReceipt || SeniorMode == smReturn) &&
            IsEmpty(text, length) && v.SelectedGridRow() > 0) {
            OpenReturnForm();
            return Again(true);
        }
        return Done(false);
    }
}

// ---- psReturnPick -----------------------------------------------------------------------

bool PickLine() {
    if (!EnsureReturnDocument()) return Done(false);
    const int row = View().SelectedGridRow();
    const int index = row - 1;
    if (!PosBrowsePart || index < 0 || index >= static_cast<int>(PosBrowsePart->Lines.size()) ||
        !PosBrowsePart->Lines[static_cast<std::size_t>(index)])
        return Done(false);
    // Points into the browsed part, so that part must stay loaded as long as the return line
    // refers to it.
    TSaleLine* source = PosBrowsePart->Lines[static_cast<std::size_t>(index)].get();
    PosReturnLineIndex = index;
    PosReturnLine = TReturnLine{};
    PosReturnLine.Line = *source;
    // What can still be returned: 3.000 sold with 1.000 already returned leaves 2.000.
    PosReturnMaxQuantity = SaturatingSub(PosReturnLine.Line.Quantity, PosReturnLine.Line.ReturnedQty);

    TProcessorView& v = View();
    if (PosReturnMaxQuantity <= 0) {
        ClearReturnLine(false);
        ShowInfo(kLineExhausted);
        v.FocusSeniorForm();
        return Done(false);
    }
    // Starts at zero, so Enter without a quantity is refused in psReturnQuantity instead of
    // returning everything.
    PosReturnLine.Line.Quantity = 0;
    PosReturnLine.SourceLine = source;
    PosReturnClientDiscount = PosBrowsePart->Client ? PosBrowsePart->Client->DiscountPercent : 0;
    // Computed from the source line for the quantity of zero, so the labels below start from a
    // consistent line. It is computed again once a quantity is typed.
    ProrateReturnLine(*source, PosReturnLine.Line);

    for (TReturnLabel l : {rlQuantityName, rlPriceName, rlDiscountName, rlSumName, rlReturnableName, rlAddName})
        v.SetReturnLabelVisible(l, true);
    const TSaleLine& line = PosReturnLine.Line;
    v.SetReturnLabel(rlQuantity, FormatUnits("%8.3f", line.Quantity));
    v.SetReturnLabel(rlPrice, FormatUnits("%8.2f", line.Price));
    // The smaller rate is shown: with a client discount of 10% and a line limit of 5% the label
    // reads 5%.
    v.SetReturnLabel(rlDiscount, FormatUnits("%5.2f%%", MinAmount(line.MaxDiscount, PosReturnClientDiscount)));
    v.SetReturnLabel(rlSum, FormatUnits("%8.2f", line.Sum));
    v.SetReturnLabel(rlReturnable, FormatUnits("%8.3f", PosReturnMaxQuantity));
    // The name fills its field without a terminator, so it is taken by size.
    v.SetReturnLabel(rlStatus, plat::Cp1251ToUtf8(std::string(line.Name, sizeof line.Name)));

    SetPosState(psReturnQuantity);
    v.SetReturnInputMode(rimQuantity);
    v.ShowReturnForm(false);
    v.ActivateReturnForm();
    return Done(true);
}

bool OnReturnPick(std::uint32_t code, const char* text, std::int32_t length) {
    TProcessorView& v = View();
    switch (code) {
    case pcEnter:
        if (SeniorMode == smAnnulReceipt) {
            if (!EnsureReturnDocument() || !PosBrowsePart) return Done(false);
            // Annulling a receipt asks for no lines: all that are still open are added together.
            // If none is left, the command fails and the state stays.
            AddAllOpenLines(PosReturnDocument, *PosBrowsePart);
            if (!ReturnDocumentHasLines()) return Done(false);
            SetPosState(psRefund);
            // The whole balance is refunded at once, as for an empty sum.
            SendPosCommand(pcEnter, nullptr, 0);
            return Done(true);
        }
        if (!IsEmpty(text, length)) return Done(false);
        return PickLine();
    case pcPay:
        // A refund needs at least one line in the return document.
        if (!ReturnDocumentHasLines()) return Done(false);
        v.SetReturnLabel(rlStatus, kRefundMode);
        v.SetReturnInputMode(rimSum);
        // The state first: the sum keypad that the form's activation opens
        // must find the refunds.
        SetPosState(psRefund);
        v.FocusReturnForm();
        return Done(true);
    case pcEscape:
        // ArchiveLevel is not touched, so the archive is still at the receipt and another Enter
        // can start again.
        SetPosState(psArchive);
        DeleteAllReturnLines(PosReturnDocument);
        EndOnForm();
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psReturnQuantity -------------------------------------------------------------------

bool EnterReturnQuantity(const char* text, std::int32_t length) {
    TProcessorView& v = View();
    PosReturnLine.Line.Quantity = AmountOfText(text, length);
    bool r = false;
    // A quantity out of range goes back to picking a line; the quantity is not asked for again.
    // Zero passes both tests here and is refused by the Enter sent below.
    if (PosReturnLine.Line.Quantity < 0) {
        ShowInfo(kBadQuantity);
        v.FocusSeniorForm();
        SetPosState(psReturnPick);
    } else if (PosReturnLine.Line.Quantity > PosReturnMaxQuantity) {
        ShowInfo(kQuantityAboveMax);
        v.FocusSeniorForm();
        SetPosState(psReturnPick);
    } else {
        // The sums follow the quantity before the line is added. A line without a source has
        // nothing to be prorated from.
        if (PosReturnLine.SourceLine) ProrateReturnLine(*PosReturnLine.SourceLine, PosReturnLine.Line);
        v.SetReturnLabel(rlQuantity, FormatUnits("%8.3f", PosReturnLine.Line.Quantity));
        v.SetReturnLabel(rlSum, FormatUnits("%8.2f", PosReturnLine.Line.Sum));
        // Adds the line at once (a quantity of 0 is refused there).
        SendPosCommand(pcEnter, text, 0);
        v.FocusSeniorForm();
        r = true;
    }
    if (!r) PosReturnLine.Line.Quantity = PosReturnMaxQuantity;
    return Done(r);
}

bool OnReturnQuantity(std::uint32_t code, const char* text, std::int32_t length) {
    TProcessorView& v = View();
    switch (code) {
    case pcEnter:
        // This is the branch that EnterReturnQuantity reaches by sending Enter with a length of
        // zero once the quantity is set.
        if (IsEmpty(text, length) && PosReturnLine.Line.Quantity > 0) {
            const bool r = AddReturnLine(PosReturnDocument, PosReturnLine);
            // If the line is refused, it stays on the form and the state does not change.
            if (r) {
                ClearReturnLine(true);
                v.FocusSeniorForm();
                SetPosState(psReturnPick);
            }
            return Done(r);
        }
        if (PosReturnLine.Line.Quantity <= 0) {
            ShowInfo(kBadQuantity);
            v.FocusSeniorForm();
            SetPosState(psReturnPick);
        }
        return Done(false);
    case pcQuantity:
        return EnterReturnQuantity(text, length);
    case pcEscape:
        ClearReturnLine(true);
        v.FocusSeniorForm();
        SetPosState(psReturnPick);
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psReturnConfirm ----------------------------------------------------------------------

bool OnReturnConfirm(std::uint32_t code) {
    switch (code) {
    case pcEnter:
        // Set before finishing, so a failed attempt leaves the return in psReturnPick, where lines
        // can be added or the refund taken up again.
        SetPosState(psReturnPick);
        // Registered on the devices but not stored yet (it is stored when the shift
        // is continued): the source receipt records what was given back all the same.
        if (FinishReturnDocument(PosReturnDocument) ||
            (PosReturnDocument && PosReturnDocument->Status == rsArchiveFailed)) {
            SetPosState(psSeniorMenu);
            // Saved before the form and the archive browser are closed, because the browsed part
            // holds the changes made by this return.
            View().SaveArchivedPart(PosBrowseFile, PosBrowsePart);
            EndOnForm();
            View().CloseArchiveBrowser();
            SeniorMode = smNone;
            RefreshSeniorCashierForm();
        } else {
            View().SetReturnLabel(rlStatus, kFinishFailed);
        }
        return Done(true);
    case pcEscape:
        EndOnForm();
        BackToMenu();
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psRefund --------------------------------------------------------------------------

TRefundPayment RefundOf(TPaymentLine* source) {
    TRefundPayment r;
    r.Payment = *source;
    // The copy is a new payment of its own, so nothing counts as used on it. The link to the
    // original tells which payment the money goes back to.
    r.Payment.Used = 0;
    r.Source = source;
    return r;
}

bool CashRefund(const char* text, std::int32_t length) {
    if (!PosReturnDocument) return Done(false);
    // The balance is negative while money is still owed to the customer and reaches zero when the
    // refunds cover it.
    if (PosReturnDocument->Balance >= 0) {
        ShowInfo(kAlreadyCovered);
        return Done(true);
    }
    PosRefundSource = View().FindNonCardPayment(PosBrowsePart);
    if (PosRefundSource) {
        TPaymentLine& src = *PosRefundSource;
        if (src.Used >= src.Amount) {
            ShowInfo(kCashAllReturned);
            return Done(true);
        }
        PosRefundPayment = RefundOf(PosRefundSource);
        // Cash of this payment not given back yet. With 100.00 paid, 20.00 returned and 150.00
        // owed, an empty input refunds the smaller of 80.00 and 150.00, which is 80.00.
        const TMoney open = SaturatingSub(src.Amount, src.Used);
        TMoney amount = 0;
        if (IsEmpty(text, length))
            amount = MinAmount(open, -PosReturnDocument->Balance);
        else
            amount = AmountOfText(text, length);
        PosRefundPayment.Payment.Amount = amount;
        // The first test that fails gives the note. With 50.00 owed, 60.00 typed makes the sum
        // with the balance 10.00, above zero, so it exceeds the need. A smaller refund is booked
        // and psRefund goes on until the balance is covered.
        if (amount <= 0)
            ShowInfo(kBadSum);
        else if (amount + PosReturnDocument->Balance > 0)
            ShowInfo(kSumAboveNeed);
        else if (amount > open)
            ShowInfo(kSumAboveCash);
        else if (AddRefundPayment(PosReturnDocument, PosRefundPayment) && PosReturnDocument->Balance >= 0)
            AskFinishReturn(true);
        return Done(true);
    }
    // Without a cash payment to go back to, a return is still paid out in cash for the whole
    // balance and has no source. The annulment modes do not allow this and end in the note below.
    if (SeniorMode == smReturn) {
        PosRefundPayment = TRefundPayment{};
        PosRefundPayment.Payment.Means = pmCash;
        PosRefundPayment.Payment.Amount = -PosReturnDocument->Balance;
        if (AddRefundPayment(PosReturnDocument, PosRefundPayment) && PosReturnDocument->Balance >= 0) {
            AskFinishReturn(true);
            return Done(true);
        }
        return Done(false);
    }
    ShowInfo(kNoCashPaid);
    return Done(true);
}

bool CardRefund(const char* text, std::int32_t length) {
    if (!PosReturnDocument) return Done(false);
    if (PosReturnDocument->Balance >= 0) {
        ShowInfo(kAlreadyCovered);
        return Done(true);
    }
    // Money goes back only to a card that paid for this receipt, so the card read must match one
    // of its payments.
    PosRefundSource = View().FindCardPayment(PosBrowsePart, text, IsEmpty(text, length) ? 0 : length);
    if (!PosRefundSource) {
        ShowInfo(kCardNotUsed);
        return Done(true);
    }
    PosRefundPayment = RefundOf(PosRefundSource);
    // No sum is typed for a card: it gets what is left on that payment, or the amount owed when
    // that is less. The subtraction from zero turns the balance positive without overflow.
    PosRefundPayment.Payment.Amount =
        MinAmount(SaturatingSub(PosRefundSource->Amount, PosRefundSource->Used),
                  SaturatingSub(TMoney{0}, PosReturnDocument->Balance));
    if (AddRefundPayment(PosReturnDocument, PosRefundPayment) && PosReturnDocument->Balance >= 0)
        AskFinishReturn(false);
    return Done(true);
}

bool OnRefund(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
        return CashRefund(text, length);
    case pcCardData:
        return CardRefund(text, length);
    case pcEscape:
        if (PosReturnDocument && !PosReturnDocument->Refunds.empty()) DeleteLastRefundPayment(PosReturnDocument);
        EndOnForm();
        BackToMenu();
        return Done(true);
    default:
        return Done(false);
    }
}

// ---- psReturnGoodsCode --------------------------------------------------------------------

bool ReturnGoodsWithoutReceipt(const char* text, std::int32_t length) {
    // A return without a receipt always takes one piece; no quantity is asked for.
    PosReturnLine.Line.Quantity = kMoneyScale;
    const std::string code = TextOf(text, length);
    if (!code.empty() && FindReturnGoods(code, PosReturnLine)) {
        // There is no source line to copy the group from, so the one from the settings is used.
        PosReturnLine.Line.LineGroup = PosSettings.LineGroup;
        if (!AddReturnLine(PosReturnDocument, PosReturnLine)) return Done(false);
        View().SetReturnLabel(rlStatus, kRefundMode);
        // The state must be psRefund before the Enter below is sent, or that Enter would be taken
        // for another goods code.
        SetPosState(psRefund);
        // A cash refund of the whole balance, handled at once.
        SendPosCommand(pcEnter, nullptr, 0);
        return Done(true);
    }
    ClearReturnLine(true);
    ShowInfo(kNoGoods + plat::Cp1251ToUtf8(code));
    // Abandons the return at once.
    SendPosCommand(pcEscape, nullptr, 0);
    return Done(false);
}

bool OnReturnGoodsCode(std::uint32_t code, const char* text, std::int32_t length) {
    switch (code) {
    case pcEnter:
    case pcGoodsCode:
    case pcScanData:
        return ReturnGoodsWithoutReceipt(text, length);
    case pcEscape:
        // Unlike BackToMenu, this does not close the archive browser, since this kind of return
        // never opened it.
        EndOnForm();
        SetPosState(psSeniorMenu);
        SeniorMode = smNone;
        RefreshSeniorCashierForm();
        return Done(true);
    default:
        return Done(false);
    }
}

}  // namespace

TProcessorView& ProcessorView() { return *gView; }
// The view is not owned. It must stay alive until another one, or nullptr, is installed.
void SetProcessorView(TProcessorView* view) { gView = view ? view : &gDefaultView; }

TMoney AmountOfText(const char* text, std::int32_t length, double def) {
    // The result is taken as whole units, the default included, and then scaled: "2" becomes
    // 20,000 raw.
    const double v = PrefixToFloat(TextOf(text, length), IsEmpty(text, length) ? 0 : length, def);
    return RoundRawEven(v * static_cast<double>(kMoneyScale));
}

bool ProcessPosCommand(std::uint32_t code, const char* text, std::int32_t length) {
    // The state is read once, so a handler that changes it does not start a second handler here.
    // Running the command again is up to the gate, through CommandDone.
    switch (PosState) {
    case psStart: return OnStart(code, text, length);
    case psCashierIdle: return OnCashierIdle(code, text, length);
    case psReceiptOpen: return OnReceiptOpen(code, text, length);
    case psItemEntry: return OnItemEntry(code, text, length);
    case psItemPending: return OnItemPending(code);
    case psPayMeans: return OnPayMeans(code, text, length);
    case psPayAmount: return OnPayAmount(code, text, length);
    case psSeniorAuth: return OnSeniorAuth(code, text, length);
    // A message accepts nothing but Esc, and this line only reports that. The state is not changed
    // here.
    case psMessage: return Done(code == pcEscape);
    case psConfirmClose: return OnConfirmClose(code, text, length);
    case psDiscountEntry: return OnDiscountEntry(code, text, length);
    case psSeniorMenu: return OnSeniorMenu(code);
    case psCashAmount: return OnCashAmount(code, text, length);
    case psArchive: return OnArchive(code, text, length);
    case psReturnPick: return OnReturnPick(code, text, length);
    case psReturnQuantity: return OnReturnQuantity(code, text, length);
    case psReturnConfirm: return OnReturnConfirm(code);
    case psRefund: return OnRefund(code, text, length);
    case psReturnGoodsCode: return OnReturnGoodsCode(code, text, length);
    default: return Done(false);
    }
}

void ResetCashProcState() {
    // Only the archive depth is reset; the installed view and the records shared with other
    // modules stay as they are.
    ArchiveLevel = 0;
}
