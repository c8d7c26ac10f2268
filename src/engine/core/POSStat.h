// The POS state with its command masks and state stack, and the program-wide
// variables through which the managers and the current documents are reached.
// GUI thread only: the watcher thread never reads or writes these.
#pragma once
#include <cstdint>
#include <string>

#include "BaseCalc.h"
#include "Cmds.h"
#include "POSTypes.h"

class TConfigManager;
class TDeviceManager;
class TUserManager;
class TItemsManager;
class TDiscontManager;
class THistoryManager;
class TNetManager;
class TScreenManager;
class TNotifyThread;
class TEmployeesManager;
class TSessionManager;
struct TSaleDocument;
struct TReturnDocument;
struct TReceiptPart;
struct TShiftRecord;
struct TUserRecord;
struct TPosSettings;

// ---- POS state --------------------------------------------------------------

// Command mask of every state, indexed by the state; unused states accept nothing.
extern const std::uint32_t PosStateMasks[kPosStateCount];
// The mask of a state; 0 for a number outside the table.
std::uint32_t PosStateMask(TPosState state);

extern TPosState PosState;            // 0 at load
extern std::uint32_t PosCommandMask;  // mask of PosState once SetPosState ran; 0 at load

constexpr int kPosStateStackSize = 16;
extern TPosState PosStateStack[kPosStateStackSize];
extern int PosStateStackTop;  // number of saved states, 0..16

// Makes `state` current: loads its mask, broadcasts dcPosState (the state
// number in the data argument, size 0; the result is ignored) and calls the
// view's ShowPosState. Done every time, also when the state does not change.
void SetPosState(TPosState state);
// Saves the current state, then SetPosState(state). A full stack shows the
// plain box "Status stack overflow! Command rejected...", leaves the state
// as it is and answers false.
bool PushPosState(TPosState state);
// SetPosState with the saved state. An empty stack asks the application to
// quit and answers false.
bool PopPosState();
// The stack primitives under the two above.
bool PushState(TPosState value);
bool PopState(TPosState& value);

// The device bus as the state layer reaches it: set by the device manager's
// owner (nullptr: no bus yet, nothing is sent).
extern bool (*PosBroadcastHook)(TDeviceCommandCode code, void* data, std::int32_t size);
// Nesting count of device commands on the bus; non-zero = the bus is busy and
// the command gate refuses every POS command.
extern int PosDevicesBusy;

// Caption suffix of a senior cashier's operation (UTF-8); empty for smNone
// and for a number outside the table.
const char* SeniorModeCaption(TSeniorMode mode);

// ---- managers (owned by the engine's start-up; nullptr until it runs) -------
extern TConfigManager* PosConfig;
extern TDeviceManager* PosDevices;
extern TUserManager* PosUsers;
extern TItemsManager* PosItems;
extern TDiscontManager* PosDiscounts;
extern THistoryManager* PosHistory;
extern TNetManager* PosNet;
extern TScreenManager* PosScreenLayout;
extern TNotifyThread* PosWatcher;
extern TEmployeesManager* PosEmployees;

// ---- records defined by their own areas -----------------------------------
extern TShiftRecord PosShift;      // copy of the current shift's header (shift area)
extern TUserRecord PosCashier;     // the user registered on the devices (users area)
extern TPosSettings PosSettings;   // the workstation's settings (configuration area)

// ---- sale -------------------------------------------------------------------
extern bool PosEmployeeCardRead;     // an employee card was read for the open sale
extern std::string PosEmployeeName;  // employee of the card read last (Windows-1251)
extern TSaleDocument* PosDocument;   // the current sale document
extern std::uint8_t PosLinesSent;    // a line of the current document reached the devices
extern TSaleLine PosSaleLine;        // current sale line: Tag 0x04000070, all else zero at load
extern TPaymentLine PosPayment;      // current payment: Tag 0x06000050, all else zero at load

// ---- archive browser and returns ---------------------------------------------
extern TSessionManager* PosBrowseFile;  // the browser's own shift-file object, or none
extern std::int32_t PosBrowseDesk;
extern std::int32_t PosBrowseShift;
extern std::int32_t PosBrowseReceipt;
extern TReceiptPart* PosBrowsePart;     // the browsed receipt, or none
extern std::int32_t PosReturnLineIndex; // picked line in PosBrowsePart
extern TReturnLine PosReturnLine;       // the return line being entered, with its source
extern TPaymentLine* PosRefundSource;   // the archived payment being refunded
extern TRefundPayment PosRefundPayment; // the refund being entered, with its source
extern TMoney PosReturnClientDiscount;  // client discount percent of the archived receipt
extern TMoney PosReturnMaxQuantity;     // quantity of the picked line still returnable
extern TReturnDocument* PosReturnDocument;  // the return or annulment in progress, or none

// Puts every variable of this unit back to its load value (tests). Frees
// nothing: the pointers are only cleared. Records of other areas are not touched.
void ResetPosStat();
