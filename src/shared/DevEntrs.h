// The driver library interface: the information block, the registrar status
// exchanged for reconciliation, the host callback and the entry-point types.
// A driver exports its entry points under the names "1" to "9".
#pragma once
#include <cstddef>
#include <cstdint>
#include "Cmds.h"

// What a driver announces (80 bytes across the library boundary).
struct TDeviceInfo {
    std::uint64_t CommandMask;   // bit n = device command n is accepted
    std::int32_t Required;       // non-zero: the device is required
    std::uint32_t SettingsSize;  // size of the settings block, 0 = none
    char Description[64];        // zero-padded Windows-1251 text; the device's key
};
static_assert(sizeof(TDeviceInfo) == 80);
static_assert(offsetof(TDeviceInfo, CommandMask) == 0);
static_assert(offsetof(TDeviceInfo, Required) == 8);
static_assert(offsetof(TDeviceInfo, SettingsSize) == 12);
static_assert(offsetof(TDeviceInfo, Description) == 16);

// In/out data of dcGetStatus (88 bytes; offsets are part of the interface).
#pragma pack(push, 4)
struct TRegistrarStatus {
    std::uint32_t DiffMask;          // bit per compared field that changed
    char RegistrarSerial[16];        // 0x1
    char AuxText[16];                // 0x2
    std::uint32_t Reserved1;
    std::int64_t AuxNumber;          // 0x4
    std::uint32_t ZCounter;          // 0x8
    std::uint32_t Reserved2;
    std::int64_t SalesTotal;         // 0x10, money
    std::uint32_t DocCounter;        // 0x20 (tested by the host, never set by the fiscal driver)
    std::uint32_t LastFiscalNumber;  // 0x40
    std::uint32_t AuxCounter;        // never set
    std::uint32_t Reserved3;
    double Clock;                    // 0x100, days since 30.12.1899
};
#pragma pack(pop)
static_assert(sizeof(TRegistrarStatus) == 88);
static_assert(offsetof(TRegistrarStatus, RegistrarSerial) == 4);
static_assert(offsetof(TRegistrarStatus, AuxText) == 20);
static_assert(offsetof(TRegistrarStatus, AuxNumber) == 40);
static_assert(offsetof(TRegistrarStatus, ZCounter) == 48);
static_assert(offsetof(TRegistrarStatus, SalesTotal) == 56);
static_assert(offsetof(TRegistrarStatus, DocCounter) == 64);
static_assert(offsetof(TRegistrarStatus, LastFiscalNumber) == 68);
static_assert(offsetof(TRegistrarStatus, AuxCounter) == 72);
static_assert(offsetof(TRegistrarStatus, Clock) == 80);

enum : std::uint32_t {
    rsDiffSerial = 0x1,
    rsDiffAuxText = 0x2,
    rsDiffAuxNumber = 0x4,
    rsDiffZCounter = 0x8,
    rsDiffSalesTotal = 0x10,
    rsDiffDocCounter = 0x20,
    rsDiffLastFiscal = 0x40,
    rsDiffClock = 0x100,
};

// A device command as the engine sends it on the bus.
struct TDeviceCommand {
    TDeviceCommandCode Code;
    void* Data;
    std::int32_t Size;
};

// The host's POS command entry handed to every driver (entry point "6").
// Booleans across the boundary are one byte: 0 false, anything else true.
extern "C" {
typedef std::uint8_t (*TPosCommandCallback)(std::uint32_t code, const char* text, std::int32_t length);
// Called with the main window handle, a 256-byte buffer and 255; answers a text.
typedef const char* (*TKeyboardCallback)(void* window, char* buffer, std::int32_t size);

typedef std::uint8_t (*TDriverOpen)(void* settings);                                   // "1"
typedef void (*TDriverClose)();                                                        // "2"
typedef std::uint8_t (*TDriverCheck)();                                                // "3"
typedef std::int32_t (*TDriverGetInfo)(void* buffer, std::int32_t size);               // "4"
typedef std::uint8_t (*TDriverExecute)(std::uint32_t command, void* data, std::int32_t size);  // "5"
typedef void (*TDriverSetHostCallback)(TPosCommandCallback callback);                  // "6"
typedef std::uint8_t (*TDriverSetup)(void* settings, std::int32_t size);               // "7"
typedef std::uint8_t (*TDriverGetDefaults)(void* settings, std::int32_t size);         // "8"
typedef void (*TDriverSetKeyboardCallback)(TKeyboardCallback callback);                // "9"
}
