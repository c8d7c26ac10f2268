/*
 * Moves the workstation from one state to the next: a change loads the new state's command mask,
 * tells the device bus when a hook is set, and then tells the view. A nested step saves the
 * current state on a fixed-size stack, and the matching pop returns through the same path, so
 * mask, devices and screen follow in both directions. The other variables are plain shared data
 * without locking, and ResetPosStat gives them back the values they have at load.
 */
#include "POSStat.h"

#include "PosView.h"

// Bit n set means command n is accepted: 0x80000301 has bits 0, 8, 9 and 31. The position in the
// table is the state number, so the zero rows must stay; dropping one would hand every later state
// its neighbour's mask.
const std::uint32_t PosStateMasks[kPosStateCount] = {
    0x80000301,  // psStart: 0, 8, 9, 31
    0x83EFC001,  // psSeniorMenu: 0, 14-19, 21-25, 31
    0x80001207,  // psCashierIdle: 0, 1, 2, 9, 12, 31
    0x9C100287,  // psReceiptOpen: 0, 1, 2, 7, 9, 20, 26, 27, 28, 31
    0x00000000,  // 4
    0x80000207,  // psItemEntry: 0, 1, 2, 9, 31
    0x00000000,  // 6
    0x80000000,  // psItemPending: 31 (drops the looked-up line)
    0x00000000,  // 8
    0x00000000,  // 9
    0x80000101,  // psPayMeans: 0, 8, 31
    0x80000101,  // psPayAmount: 0, 8, 31
    0x80000301,  // psSeniorAuth: 0, 8, 9, 31
    0x80000000,  // psMessage: 31
    0x80000001,  // psConfirmClose: 0, 31
    0x80000001,  // psCashAmount: 0, 31
    0x80000001,  // psArchive: 0, 31
    0x80000081,  // psReturnPick: 0, 7, 31
    0x80000003,  // psReturnQuantity: 0, 1, 31
    0x80000001,  // psReturnConfirm: 0, 31
    0x80000101,  // psRefund: 0, 8, 31
    0x80000205,  // psReturnGoodsCode: 0, 2, 9, 31
    0x00000000,  // 22
    0x00000000,  // 23
    0x00000000,  // 24
    0x80000001,  // psDiscountEntry: 0, 31
};

std::uint32_t PosStateMask(TPosState state) {
    // A number outside the table gets a mask that accepts nothing instead of a read past the
    // array.
    return state >= 0 && state < kPosStateCount ? PosStateMasks[state] : 0;
}

TPosState PosState = psStart;
// Stays 0 although PosState already holds psStart: the mask of psStart is loaded only when
// SetPosState(psStart) runs.
std::uint32_t PosCommandMask = 0;
TPosState PosStateStack[kPosStateStackSize] = {};
int PosStateStackTop = 0;

bool (*PosBroadcastHook)(TDeviceCommandCode code, void* data, std::int32_t size) = nullptr;
int PosDevicesBusy = 0;

void SetPosState(TPosState state) {
    // Kept before the overwrite because the view is given both the new and the old state.
    const TPosState old = PosState;
    // Mask and state are both stored before the hook and the view are called, so code reached from
    // either one already finds the new pair.
    PosCommandMask = PosStateMask(state);
    PosState = state;
    // The state number travels in the data argument itself.
    if (PosBroadcastHook)
        PosBroadcastHook(dcPosState, reinterpret_cast<void*>(static_cast<std::intptr_t>(state)), 0);
    PosView().ShowPosState(state, old);
}

bool PushState(TPosState value) {
    // The top is the next free slot: with 16 saved states it is 16, one past the last index, and
    // nothing is written.
    if (PosStateStackTop >= kPosStateStackSize) return false;
    PosStateStack[PosStateStackTop] = value;
    ++PosStateStackTop;
    return true;
}

bool PopState(TPosState& value) {
    // On an empty stack `value` is left untouched, so the caller must check the result before
    // using it.
    if (PosStateStackTop <= 0) return false;
    --PosStateStackTop;
    value = PosStateStack[PosStateStackTop];
    return true;
}

bool PushPosState(TPosState state) {
    // What is saved is the state being left, not the new one. From psReceiptOpen,
    // PushPosState(psMessage) stores psReceiptOpen and makes psMessage current; the next
    // PopPosState brings psReceiptOpen back. A caller that got false must not pop, or it would
    // take a state saved by someone else.
    if (!PushState(PosState)) {
        PosView().PlainErrorBox("Status stack overflow! Command rejected...");
        return false;
    }
    SetPosState(state);
    return true;
}

bool PopPosState() {
    TPosState value = psStart;
    if (!PopState(value)) {
        PosView().Quit();
        return false;
    }
    // Going through SetPosState reloads the mask and notifies devices and view again; the stack
    // holds only state numbers.
    SetPosState(value);
    return true;
}

namespace {
// Indexed by the TSeniorMode value, so the order of the rows must follow that enumeration.
const char* const kSeniorModeCaptions[] = {
    "",                                           // smNone
    " - введите сумму для внесения в кассу...",  // smCashIn
    " - введите сумму выплаты из кассы...",      // smCashOut
    "Чек аннулирования",                         // smAnnulLine
    "Чек аннулирования",                         // smAnnulReceipt
    "Возврат товара",                            // smReturn
};
}  // namespace

const char* SeniorModeCaption(TSeniorMode mode) {
    constexpr int count = static_cast<int>(sizeof kSeniorModeCaptions / sizeof kSeniorModeCaptions[0]);
    return mode >= 0 && mode < count ? kSeniorModeCaptions[mode] : "";
}

namespace {
// The braces zero every field before the tag is set. The same helper gives the load value and the
// reset value, which keeps the two equal.
TSaleLine FreshSaleLine() {
    TSaleLine l{};
    l.Tag = kTagSaleLine;
    return l;
}
TPaymentLine FreshPayment() {
    TPaymentLine p{};
    p.Tag = kTagPaymentLine;
    return p;
}
}  // namespace

TConfigManager* PosConfig = nullptr;
TDeviceManager* PosDevices = nullptr;
TUserManager* PosUsers = nullptr;
TItemsManager* PosItems = nullptr;
TDiscontManager* PosDiscounts = nullptr;
THistoryManager* PosHistory = nullptr;
TNetManager* PosNet = nullptr;
TScreenManager* PosScreenLayout = nullptr;
TNotifyThread* PosWatcher = nullptr;
TEmployeesManager* PosEmployees = nullptr;

bool PosEmployeeCardRead = false;
std::string PosEmployeeName;
TSaleDocument* PosDocument = nullptr;
std::uint8_t PosLinesSent = 0;
TSaleLine PosSaleLine = FreshSaleLine();
TPaymentLine PosPayment = FreshPayment();

TSessionManager* PosBrowseFile = nullptr;
std::int32_t PosBrowseDesk = 0;
std::int32_t PosBrowseShift = 0;
std::int32_t PosBrowseReceipt = 0;
TReceiptPart* PosBrowsePart = nullptr;
std::int32_t PosReturnLineIndex = 0;
TReturnLine PosReturnLine;
TPaymentLine* PosRefundSource = nullptr;
TRefundPayment PosRefundPayment;
TMoney PosReturnClientDiscount = 0;
TMoney PosReturnMaxQuantity = 0;
TReturnDocument* PosReturnDocument = nullptr;

// Writes the state directly instead of calling SetPosState, so neither the bus nor the view hears
// of the reset. Whoever owns the objects behind the pointers must release them separately, since
// the addresses are lost here.
void ResetPosStat() {
    PosState = psStart;
    PosCommandMask = 0;
    for (TPosState& s : PosStateStack) s = 0;
    PosStateStackTop = 0;
    PosBroadcastHook = nullptr;
    PosDevicesBusy = 0;

    PosConfig = nullptr;
    PosDevices = nullptr;
    PosUsers = nullptr;
    PosItems = nullptr;
    PosDiscounts = nullptr;
    PosHistory = nullptr;
    PosNet = nullptr;
    PosScreenLayout = nullptr;
    PosWatcher = nullptr;
    PosEmployees = nullptr;

    PosEmployeeCardRead = false;
    PosEmployeeName.clear();
    PosDocument = nullptr;
    PosLinesSent = 0;
    PosSaleLine = FreshSaleLine();
    PosPayment = FreshPayment();

    PosBrowseFile = nullptr;
    PosBrowseDesk = 0;
    PosBrowseShift = 0;
    PosBrowseReceipt = 0;
    PosBrowsePart = nullptr;
    PosReturnLineIndex = 0;
    PosReturnLine = TReturnLine{};
    PosRefundSource = nullptr;
    PosRefundPayment = TRefundPayment{};
    PosReturnClientDiscount = 0;
    PosReturnMaxQuantity = 0;
    PosReturnDocument = nullptr;
}
