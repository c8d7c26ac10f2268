// What the driver's settings dialogs show and store, as plain values, and the
// runner through which the setup entry point shows them. The Qt forms sit on
// top of these functions; the rules (filtering, validation, what OK writes,
// the option bits) live here so they can be checked without a screen.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "DevEntrs.h"
#include "PortMap.h"
#include "dlin_fptr_cfg.h"

constexpr int kPasswordLength = 6;   // the registrar's device password, digits
constexpr int kDeskDigits = 2;       // desk number 1..99
constexpr int kPortNameMax = 4;      // "COMn"
constexpr int kShiftHoursMax = 24;   // longest shift, hours
constexpr int kKeyboardBufferSize = 256;

// A failure that keeps the settings dialog from opening; what() is the UTF-8
// text shown to the user.
class TFPtrSetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The port names to offer ("COM1".."COM9", in the order given). Throws
// TFPtrSetupError "Нет информации о доступных п/портах" when there is none:
// the machine has no serial port and the port map names none.
std::vector<std::string> OfferedPortNames(const std::vector<plat::TPortEntry>& ports);

// Only the digits 0-9 of a text.
std::string DigitsOnly(std::string_view text);
// A UTF-8 text cut to at most `max` characters.
std::string CutChars(std::string_view utf8, std::size_t max);
// Characters of a UTF-8 text.
std::size_t CharCount(std::string_view utf8);

// Longest text of a header row: bold rows print at double width.
constexpr std::size_t HeaderRowMax(bool bold) { return bold ? kHeaderBoldMax : kHeaderTextMax; }

// ---- the main dialog -------------------------------------------------------

// The controls of the main dialog; texts in UTF-8, as the dialog shows them.
struct TFPtrHeaderRow {
    std::string Text;
    bool Bold = false;
};

struct TFPtrCfgValues {
    int PortIndex = -1;  // into the offered port names; -1 = none selected
    std::string Password;
    std::string Desk;
    TFPtrHeaderRow Rows[kHeaderLines];
};

// How the dialog opens on a block: the first port, or the first one equal to
// the stored port name; password and desk through the digit filter; the desk
// as two digits; each header row cut to its limit (17 when bold).
TFPtrCfgValues LoadCfgValues(const TFPtrSettings& block, const std::vector<std::string>& ports);

// The message of the first failing rule, in UTF-8; empty when every rule
// passes and OK may be pressed.
std::string ValidateSettings(const TFPtrCfgValues& values);

// What OK writes: port, password, desk and the eight header rows; every other
// field of the block is kept. Writes nothing and answers false while
// ValidateSettings has a message.
bool StoreCfgValues(const TFPtrCfgValues& values, const std::vector<std::string>& ports, TFPtrSettings& block);

// ---- the extra dialog ------------------------------------------------------

struct TFPtrExtValues {
    bool ForcedZ = false;
    bool PrintPrice = false;
    bool PrintQuantity = false;
    bool DetailedDiscount = false;
    bool CompleteParting = false;  // bit 0 of registrar parameter 03
    int ShiftIndex = kShiftHoursMax - 1;  // into ShiftHourItems()
};

// "01" .. "24".
std::vector<std::string> ShiftHourItems();

// The check boxes and the shift length as the extra dialog loads them. A
// stored shift length outside 1..24 leaves "24" selected.
TFPtrExtValues LoadExtValues(const TFPtrSettings& block);

// The per-line discount option is offered only while the price option is clear.
constexpr bool DetailedDiscountEnabled(bool printPrice) { return !printPrice; }

// What "Ok" writes: Options made of the four option bits alone, bit 0 of
// registrar parameter 03 (its other bits kept), and the shift length.
void StoreExtValues(const TFPtrExtValues& values, TFPtrSettings& block);

// ---- the runner ------------------------------------------------------------

// Shows the settings dialogs. The driver's setup entry point goes through it,
// so the driver logic does not depend on any screen.
class IFPtrSetupDialog {
public:
    virtual ~IFPtrSetupDialog() = default;
    // Whether the dialogs can be shown now (a widget application runs on this thread).
    virtual bool CanShow() const = 0;
    // Runs the dialogs modally on `block`; true when they ended with OK.
    // Throws when the dialog cannot be opened.
    virtual bool Run(TFPtrSettings& block, const std::string& portMapFile, TKeyboardCallback keyboard) = 0;
    // Shows the UTF-8 text of what made Run fail.
    virtual void ShowFailure(const std::string& message) = 0;
};

// Text of a failure that carries none of its own.
constexpr const char* kSetupFailedText = "Ошибка при настройке фискального регистратора";
