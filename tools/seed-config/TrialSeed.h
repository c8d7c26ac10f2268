// What a trial run of the workstation starts from: the first "POS.dat" with
// the fiscal printer driver and the run's folders, the login codes of the
// built-in users in the run's own "Torvane.ini", a small back-office delivery
// for the incoming folder (goods catalogue, screen layout, discount clients,
// employees) in the files the back office sends, and the driver's port map
// naming the simulator. Used by the seed-config tool and by the tests that
// sell from the same data.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Autorize.h"

// Folders of a trial run's configuration; empty optional folders keep the
// settings' defaults.
struct TSeedFolders {
    std::string Work;      // where "POS.dat" lies
    std::string Driver;    // the driver library's path
    std::string Incoming;  // optional
    std::string Reports;   // optional
};

// Writes "POS.dat" in `Work` when it has none: default settings with the
// given folders and a device record for the driver with its default settings
// block. An existing "POS.dat" is left exactly as it is (`created` false).
// False with the reason in `error`.
bool SeedConfig(const TSeedFolders& folders, bool& created, std::string& error);

// One file of the delivery: its name in the incoming folder and its bytes
// (Windows-1251, lines ended by CR LF).
struct TTrialFile {
    std::string Name;
    std::string Bytes;
};

// The goods buttons of the trial layout, in layout order, with the code each
// one sends and its caption (UTF-8).
struct TTrialButton {
    int Page, Row, Column;
    std::string Code;
    std::string Caption;
};
const std::vector<TTrialButton>& TrialButtons();

// The delivery: the goods catalogue "X<date>_<time>.txt" with `stamp` as its
// two stamps ("20261219_063000"), "screen.txt", "newcurclient.txt" and
// "employees.txt".
std::vector<TTrialFile> TrialDelivery(std::string_view stamp);
// "yyyymmdd_hhmmss" of the present local time.
std::string TrialStamp();
// Writes the delivery into `incoming` (made when missing).
bool WriteTrialDelivery(const std::string& incoming, std::string_view stamp, std::string& error);

// Three distinct random six-digit login codes, none of them a built-in default.
TBuiltInCodes NewTrialCodes();
// "Torvane.ini" text naming the three codes.
std::string TrialCodesText(const TBuiltInCodes& codes);
// Writes `codes` into the "Torvane.ini" at `path`, readable by its owner
// only, when there is no such file; an existing one is kept (`created` false).
bool WriteTrialCodes(const std::string& path, const TBuiltInCodes& codes, bool& created, std::string& error);

// The driver's port map with COM1 naming `port`: COM1's line first, then every
// other line of `old` as it was (another port, the cashier password, remarks).
std::string PortMapWithCom1(std::string_view old, const std::string& port);
// Rewrites the port map file at `path` so (a missing file is made).
bool WritePortMap(const std::string& path, const std::string& port, std::string& error);
