// The driver's settings block (324 bytes, stored byte for byte by the
// workstation inside the device record), its built-in defaults, and the
// driver's own settings file "Zelta240MK.ini" for values that are not part
// of the block (the registrar's cashier password).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Option bits of TFPtrSettings.Options.
using TFPtrOption = std::uint32_t;
enum : TFPtrOption {
    foPrintQuantity = 1,     // goods-line text always carries "qty * price"
    foPrintPrice = 2,        // lines are registered with their discounted sum
    foForcedZ = 4,           // closing the shift prints the Z report first
    foDetailedDiscount = 8,  // each discounted line gets its own discount line
};

// One receipt header line: a short string (length byte + 34 characters) and a bold flag.
struct TFPtrHeaderLine {
    char Text[35];
    std::uint8_t Bold;  // non-zero = bold (double width, at most 17 characters)
};
static_assert(sizeof(TFPtrHeaderLine) == 36);

constexpr int kHeaderLines = 8;
constexpr int kHeaderTextMax = 34;
constexpr int kHeaderBoldMax = 17;
constexpr int kDeviceParamCount = 10;

// Little-endian; short strings are a length byte followed by the characters.
struct TFPtrSettings {
    std::int32_t DeskNumber;             // 1..99
    char DevicePassword[7];              // short string, at most 6 digits
    char PortName[5];                    // short string "COMn"
    TFPtrHeaderLine Header[kHeaderLines];
    std::uint8_t DeviceParams[kDeviceParamCount];  // registrar parameters 02..11
    std::uint8_t Reserved1[2];
    std::uint32_t Options;               // TFPtrOption bits
    std::uint8_t ShiftHours;             // 1..24
    std::uint8_t Reserved2[3];
};
static_assert(sizeof(TFPtrSettings) == 324);
static_assert(offsetof(TFPtrSettings, DeskNumber) == 0);
static_assert(offsetof(TFPtrSettings, DevicePassword) == 4);
static_assert(offsetof(TFPtrSettings, PortName) == 11);
static_assert(offsetof(TFPtrSettings, Header) == 16);
static_assert(offsetof(TFPtrSettings, DeviceParams) == 304);
static_assert(offsetof(TFPtrSettings, Reserved1) == 314);
static_assert(offsetof(TFPtrSettings, Options) == 316);
static_assert(offsetof(TFPtrSettings, ShiftHours) == 320);
static_assert(offsetof(TFPtrSettings, Reserved2) == 321);
static_assert(offsetof(TFPtrHeaderLine, Bold) == 35);

constexpr std::int32_t kFPtrSettingsSize = sizeof(TFPtrSettings);

// The built-in default block: desk 1, password "480736", port "COM1", no
// header, parameters 02 01 00 80 FF 00 00 BF 00 F0, options foPrintPrice, 24 hours.
const TFPtrSettings& FPtrDefaultSettings();

// Short strings: the length byte is bounded by the field's capacity, so a
// damaged block never reads past its field.
std::string ShortString(const char* field, std::size_t fieldSize);
void SetShortString(char* field, std::size_t fieldSize, std::string_view text);

// ---- Zelta240MK.ini ----------------------------------------------------

// Default password of the registrar's cashier 01.
constexpr const char* kDefaultCashierPassword = "90817";

// Settings the driver reads from its own file, beside the library.
struct TDriverIni {
    std::string CashierPassword = kDefaultCashierPassword;  // five decimal digits
};

// Key of the cashier password in "Zelta240MK.ini".
constexpr const char* kIniCashierPassword = "CashierPassword";

// Parses the file's text. A "CashierPassword" that is not exactly five
// decimal digits is ignored and the default stays: the password goes inside
// command texts, where nothing but digits may stand.
TDriverIni ParseDriverIni(std::string_view content);
// Reads the file; a missing or unreadable file gives the defaults.
TDriverIni LoadDriverIni(const std::string& path);
