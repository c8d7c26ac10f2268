// The procedures a sale runs through: selling a goods code, an employee card
// that turns the sale into a staff meal, cancelling the selected line or the
// whole sale, a senior cashier's authorisation before an action and the
// actions run after it; and the senior-cashier form filled from the current
// shift. Each tells the command gate through CommandDone whether the POS
// command is finished. GUI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "Cmds.h"

struct TSaleDocument;
struct TReceiptPart;

// The input kinds of the number keypad.
using TNumInputKind = std::uint8_t;
enum : TNumInputKind {
    nikPassword = 0,
    nikSum = 1,
    nikQuantity = 2,
    nikGoodsCode = 3,
    nikDiscount = 4,
    nikSurcharge = 5,
};

// What the sale-time procedures need of the sale screen and the keypad. Texts
// are UTF-8. The default implementation shows nothing and selects nothing.
class TSaleInputView {
public:
    virtual ~TSaleInputView() = default;
    // The modal keypad for one input kind; the typed text arrives as a POS
    // command before the call returns.
    virtual void ShowNumInput(TNumInputKind /*kind*/, bool /*cancelSendsEscape*/) {}
    // The selected line of the receipt list: its document, part (nullptr with
    // line −1 for the first part's header, which stands for the whole sale) and
    // line index. False when nothing usable is selected.
    virtual bool GetSelectedReceiptLine(TSaleDocument*& /*document*/, TReceiptPart*& /*part*/,
                                        int& /*line*/) {
        return false;
    }
    virtual void ClearReceiptSelection() {}
    // +1 after the discount button, −1 after the surcharge button.
    virtual int DiscountSign() const { return 1; }
    // The sale screen's header panel (desk, shift, cashier, employee).
    virtual void SetHeaderCaption(const std::string& /*text*/) {}
};

// The senior-cashier form as the engine fills it. Controls are named as on
// the form ("Label2", "btnSessControl", "Panel1", "Button11"). Texts are UTF-8.
class TSeniorFormView {
public:
    virtual ~TSeniorFormView() = default;
    virtual void SetCaption(const std::string& /*text*/) {}
    virtual void SetLabel(const std::string& /*name*/, const std::string& /*text*/) {}
    // The archive browser panel.
    virtual void SetPanelEnabled(const std::string& /*name*/, bool /*enabled*/) {}
    virtual void SetPanelVisible(const std::string& /*name*/, bool /*visible*/) {}
    virtual void SetButtonCaption(const std::string& /*name*/, const std::string& /*text*/) {}
    virtual bool ButtonEnabled(const std::string& /*name*/) const { return false; }
    virtual void SetButtonEnabled(const std::string& /*name*/, bool /*enabled*/) {}
    virtual void SetActiveControl(const std::string& /*name*/) {}
    // Shows the form (not modally).
    virtual void ShowForm() {}
};

// The current views: never null (silent defaults). Not owned; nullptr
// restores the default.
TSaleInputView& SaleInputView();
void SetSaleInputView(TSaleInputView* view);
TSeniorFormView& SeniorFormView();
void SetSeniorFormView(TSeniorFormView* view);

// ---- variables of the sale-time procedures (zero at start) -------------------
extern TSeniorMode SeniorMode;            // set by the command processor
extern TSaleDocument* SelectedDocument;   // as GetSelectedReceiptLine last reported
extern TReceiptPart* SelectedPart;
extern int SelectedLine;                  // −1: the part's header line (the whole sale)

// An action run once a senior cashier has authorised it.
using TAuthAction = bool (*)();
// The action waiting for authorisation, or nullptr. The command processor
// runs it in psSeniorAuth after a senior cashier's login and clears it.
extern TAuthAction PendingAuthAction;

// Goods names that are never sold (Windows-1251).
bool IsUnsellableGoodsName(const std::string& name);

// ---- procedures ----------------------------------------------------------------
// Looks the code (Windows-1251) up, fills the current line, checks price and
// sum and adds the line to PosDocument.
bool SellByCode(const char* code, std::int32_t length);
// An employee card read during a sale; always true.
bool ApplyEmployeeCard(const char* text, std::int32_t length);
// Cancels the selected receipt line or the whole sale by the cancel mode.
bool CancelSelected();
// Always true.
bool CancelSaleDocument();
bool CancelSaleLine();
// Asks for a senior cashier; "Да" pushes psSeniorAuth with Action pending and
// opens the password keypad.
bool RequestSeniorAuthorization(TAuthAction action);
// Actions after authorisation.
bool StartVoucherPayment();   // true
bool StartDinnerPayment();    // true
bool StartDiscountEntry();    // false
// Fills the senior-cashier form from PosShift.
void RefreshSeniorCashierForm();
// RefreshSeniorCashierForm, then shows the form.
void ShowSeniorCashierForm();
// Opens a new sale document (PosDocument) on PosShift.
bool OpenPosSaleDocument();

// Puts the variables of this unit back to their start values (tests).
void ResetCashSaleState();
