// The senior cashier's shift work and the registration of users on the
// devices: registering and releasing the cashier, taking up a shift left
// unfinished by a previous run, opening, continuing and closing a shift, cash
// in and out and the X1 report. Each procedure decides from PosShift.Status,
// works through the device bus and the shift archive and reports a failure in
// an information note; the POS state is left to the command processor.
// GUI thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "DevEntrs.h"
#include "Locale.h"
#include "POSTypes.h"

struct TUserRecord;
struct TShiftRecord;

// Makes User the registered user (PosCashier). With an open shift the shift
// is reconciled with the registrar first and the arrived catalogues are taken
// into use; then the devices log the user in and the shift file opens the
// user's block. A shift that is not open only records the user.
bool RegisterCashier(const TUserRecord& user);
// Logs PosCashier out of the devices and closes the user's block (open shift
// only), then clears PosCashier and brings the users file up to date.
bool UnregisterCashier();
// PosShift := the registrar's fields of a closed shift (all zero when the
// registrar cannot be read).
void ResetShiftFromRegistrar();
// A senior cashier logs in: a shift left open by the previous run is taken up
// from the archive and the registrar, and the user is registered.
bool LoginSeniorCashier(const TUserRecord& user);
// Opens a new shift on the registrar and in the archive; User is registered.
bool OpenShift(const TUserRecord& user);
// Compares a blocked shift with the registrar and opens it again when they
// agree; marks it an emergency when they do not.
bool ContinueShift();
// Writes the shift's X report, takes the registrar's Z report and gives the
// shift file its final name; then reads the registrar into a closed shift
// and registers the current user again.
bool CloseShift(const TUserRecord& user);
// Cash into or out of the drawer: Text's first Length characters are the
// amount in the regional decimal notation.
bool CashIn(const char* text, std::int32_t length);
bool CashOut(const char* text, std::int32_t length);
// The registrar's X1 report and its marker in the shift file. A marker the
// file refused after the registrar printed the report blocks the shift and
// is stored when the shift is continued.
bool PrintX1Report();

// The hardware-failure note of a registrar status that could not be read.
extern const char* const kHardwareFailureText;

// The pause after the registrar opened or resumed its shift, in milliseconds.
constexpr int kShiftStartPauseMs = 1000;
// How the pause is made: a real sleep unless replaced (tests count the calls
// instead of waiting). An empty function restores the real sleep.
using TShiftWaitFn = std::function<void(int ms)>;
void SetShiftWait(TShiftWaitFn wait);

// The registrar status as the procedures read it: zeroed, then filled by
// dcGetStatus. False when the devices did not answer.
bool ReadRegistrarStatus(TRegistrarStatus& status);
// The cash amount of the first `length` characters of text: units × 10,000,
// rounded half to even; −1 for a text that is not a number.
TMoney ParseCashAmount(const char* text, std::int32_t length, char decimalSeparator = plat::DecimalSeparator());
// The same; wholeKopecks tells whether the text names a whole number of kopecks.
TMoney ParseCashAmount(const char* text, std::int32_t length, char decimalSeparator, bool& wholeKopecks);

// Whether a cash document registered on the devices is waiting to be stored
// (the shift file refused it); it is stored when the shift is continued.
bool CashDocumentPending();
// Forgets a waiting cash document and a waiting X1 marker (a new shift, or tests).
void ClearPendingCashDocument();
