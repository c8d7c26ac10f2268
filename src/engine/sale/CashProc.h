// The POS command processor: the workstation's state machine. The command
// gate runs it for every POS command the current state's mask lets through;
// it acts by PosState first and by the command code second, moves the state
// and tells the gate through CommandDone whether the command is finished or
// must run again in the new state. GUI thread only, always inside the gate.
#pragma once
#include <cstdint>
#include <string>

#include "Cmds.h"
#include "POSTypes.h"

struct TReceiptPart;
class TSessionManager;

// The input the return form asks for on its next activation.
using TReturnInputMode = std::uint8_t;
enum : TReturnInputMode {
    rimGoodsCode = 0,  // goods-code keypad
    rimSum = 1,        // sum keypad
    rimQuantity = 2,   // quantity keypad
    rimConfirm = 3,    // "Завершить чек ?"
    rimNone = 4,       // nothing
};

// The labels of the return form that the processor writes, by their number
// on the form (Label6 .. Label17).
using TReturnLabel = int;
enum : TReturnLabel {
    rlQuantityName = 6,
    rlQuantity = 7,
    rlPriceName = 8,
    rlPrice = 9,
    rlDiscountName = 10,
    rlDiscount = 11,
    rlSumName = 12,
    rlSum = 13,
    rlStatus = 14,        // goods name or a prompt
    rlReturnableName = 15,
    rlReturnable = 16,
    rlAddName = 17,       // "Добавить:"
};

// What the processor needs of the screens beyond the sale view, the sale
// input view and the senior-cashier form view: the start form, the keypad's
// cancel, the administrator form, the archive browser in the senior form's
// grid and the return form. Texts are UTF-8. The default implementation shows
// nothing and answers as a user who cancelled: no grid row, no archive level,
// no payment found.
class TProcessorView {
public:
    virtual ~TProcessorView() = default;

    // Closes a keypad that is still open, as cancelled (a card or scanner login
    // while the password keypad is shown).
    virtual void CancelNumInput() {}
    virtual void ShowStartForm() {}
    virtual void HideStartForm() {}
    // The administrator form, modal: returns when it is closed.
    virtual void ShowAdministratorForm() {}

    // The senior-cashier form.
    virtual void HideSeniorForm() {}
    virtual void FocusSeniorForm() {}

    // The archive browser in the senior form's grid. A level is reached when
    // BrowseArchive answers true and PosBrowseDesk, PosBrowseShift or
    // PosBrowseReceipt (by the level) is above 0.
    virtual bool BrowseArchive(std::int32_t /*desk*/, std::int32_t /*shift*/, std::int32_t /*receipt*/) {
        return false;
    }
    virtual void CloseArchiveBrowser() {}
    // Writes the browsed receipt back into its shift file after a finished
    // return or annulment.
    virtual bool SaveArchivedPart(TSessionManager* /*file*/, TReceiptPart* /*part*/) { return false; }
    // The browsed receipt's payment by the card that was read, still refundable.
    virtual TPaymentLine* FindCardPayment(TReceiptPart* /*part*/, const char* /*text*/, std::int32_t /*length*/) {
        return nullptr;
    }
    // The browsed receipt's first payment other than by card.
    virtual TPaymentLine* FindNonCardPayment(TReceiptPart* /*part*/) { return nullptr; }
    // The grid's selected row (row 0 is the header; usable when above 0), or -1.
    virtual int SelectedGridRow() { return -1; }
    virtual std::string GridCell(int /*column*/, int /*row*/) { return {}; }

    // The return form. It stores the input mode; its activation (by the focus
    // or by ActivateReturnForm) opens the keypad or the question of that mode
    // once, the answer arriving as a POS command, then the mode is rimNone.
    virtual void CreateReturnForm() {}
    virtual void FreeReturnForm() {}  // hidden and freed
    virtual void SetReturnCaption(const std::string& /*text*/) {}
    virtual void SetReturnInputMode(TReturnInputMode /*mode*/) {}
    // Made visible (when hidden); with focus it also becomes the active form.
    virtual void ShowReturnForm(bool /*focus*/) {}
    virtual void FocusReturnForm() {}
    // The form's activation handler, called directly.
    virtual void ActivateReturnForm() {}
    virtual void SetReturnLabel(TReturnLabel /*label*/, const std::string& /*text*/) {}
    virtual void SetReturnLabelVisible(TReturnLabel /*label*/, bool /*visible*/) {}
};

// The current view: never null (the default above). Not owned; nullptr
// restores the default.
TProcessorView& ProcessorView();
void SetProcessorView(TProcessorView* view);

// What the archive grid shows in psArchive: 0 desks, 1 the shifts of
// PosBrowseDesk, 2 the receipts of PosBrowseShift, 3 the lines of PosBrowseReceipt.
extern std::int32_t ArchiveLevel;

// The processor as the gate calls it (install it with SetPosCommandProcessor).
// Text is Windows-1251, zero-terminated or nullptr; a text of length 0 (or
// below, or nullptr) counts as empty.
bool ProcessPosCommand(std::uint32_t code, const char* text, std::int32_t length);

// The money value of a typed amount: the first `length` characters read as a
// decimal number in the regional notation, x 10,000, rounded to the raw unit
// with ties to even; a text that does not convert gives `def` x 10,000.
TMoney AmountOfText(const char* text, std::int32_t length, double def = -1.0);

// Puts the variables of this unit back to their start values (tests).
void ResetCashProcState();
