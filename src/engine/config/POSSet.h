// The workstation's settings record: the body of the first record of "POS.dat".
#pragma once
#include <cstddef>
#include <cstdint>
#include "POSTypes.h"

// The desk numbers the administrator form offers.
constexpr std::int32_t kMinDeskNumber = 1;
constexpr std::int32_t kMaxDeskNumber = 12;

// Fixed 880-byte layout; money fields are TMoney (value x 10,000).
struct TPosSettings {
    std::int32_t WordA;              // copied into the header of every new shift file
    std::int32_t WordB;              // copied into the header of every new shift file
    std::int32_t DeskNumber;         // this cash desk, 1..12
    std::int32_t LineGroup;          // copied into every sale line
    std::int32_t MaxLines;           // sale lines per fiscal receipt, 1..90
    std::uint8_t StopAfterLookup;    // non-zero: a look-up leaves the line pending
    std::uint8_t SyncPrinting;       // non-zero: lines registered as they are added
    std::uint8_t FractionalQty;      // non-zero: fractional quantities accepted
    std::uint8_t CheckDrawerCash;    // non-zero: cash refunds limited by the drawer
    std::int32_t CancelMode;         // 0 forbidden, 1 with a senior cashier, 2 allowed
    char IncomingFolder[260];        // Windows-1251, zero-terminated
    char ReportsFolder[260];         // empty = no reports
    char ReportCopiesFolder[260];    // empty = no copies
    double MinQuantity;
    double MaxQuantity;
    TMoney MinPrice;
    TMoney MaxPrice;
    TMoney MinItemSum;
    TMoney MaxItemSum;
    TMoney MinPaySum;
    TMoney MaxPaySum;
    std::uint8_t PackButtons;        // non-zero: the touch-screen layout is packed
    std::uint8_t Reserved[7];
};
static_assert(sizeof(TPosSettings) == 880);
static_assert(offsetof(TPosSettings, WordA) == 0);
static_assert(offsetof(TPosSettings, WordB) == 4);
static_assert(offsetof(TPosSettings, DeskNumber) == 8);
static_assert(offsetof(TPosSettings, LineGroup) == 12);
static_assert(offsetof(TPosSettings, MaxLines) == 16);
static_assert(offsetof(TPosSettings, StopAfterLookup) == 20);
static_assert(offsetof(TPosSettings, SyncPrinting) == 21);
static_assert(offsetof(TPosSettings, FractionalQty) == 22);
static_assert(offsetof(TPosSettings, CheckDrawerCash) == 23);
static_assert(offsetof(TPosSettings, CancelMode) == 24);
static_assert(offsetof(TPosSettings, IncomingFolder) == 28);
static_assert(offsetof(TPosSettings, ReportsFolder) == 288);
static_assert(offsetof(TPosSettings, ReportCopiesFolder) == 548);
static_assert(offsetof(TPosSettings, MinQuantity) == 808);
static_assert(offsetof(TPosSettings, MaxQuantity) == 816);
static_assert(offsetof(TPosSettings, MinPrice) == 824);
static_assert(offsetof(TPosSettings, MaxPrice) == 832);
static_assert(offsetof(TPosSettings, MinItemSum) == 840);
static_assert(offsetof(TPosSettings, MaxItemSum) == 848);
static_assert(offsetof(TPosSettings, MinPaySum) == 856);
static_assert(offsetof(TPosSettings, MaxPaySum) == 864);
static_assert(offsetof(TPosSettings, PackButtons) == 872);
static_assert(offsetof(TPosSettings, Reserved) == 873);

// Cancelling lines and receipts (TPosSettings.CancelMode).
enum : std::int32_t { cmForbidden = 0, cmSeniorOnly = 1, cmAllowed = 2 };

// Cash desks own blocks of this many user numbers.
constexpr std::int32_t kUsersPerDesk = 330;

// The built-in defaults: the settings of every new "POS.dat" and of
// PosSettings until the configuration is loaded. Every unlisted byte is zero.
TPosSettings DefaultPosSettings();

// The settings in force. Holds the defaults until the configuration is loaded.
extern TPosSettings PosSettings;
