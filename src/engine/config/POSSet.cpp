/*
 * Fills the settings record with built-in values and initialises the global one from them, so that
 * usable settings exist before a configuration is loaded.
 */
#include "POSSet.h"

#include <cstring>

namespace {
void SetText(char (&field)[260], const char* text) {
    // Zeroed first: strncpy copies at most 259 characters here, so the last byte stays the
    // terminator.
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}
}  // namespace

TPosSettings DefaultPosSettings() {
    TPosSettings s;
    std::memset(&s, 0, sizeof s);
    s.WordA = 0x00010000;
    s.WordB = 1;
    s.DeskNumber = 7;
    s.LineGroup = 1;
    s.MaxLines = 67;
    s.StopAfterLookup = 0;
    s.SyncPrinting = 0;
    s.FractionalQty = 0;
    s.CheckDrawerCash = 0;
    s.CancelMode = cmAllowed;
    SetText(s.IncomingFolder, "C:\\SPISOK\\SPISOKNEW");
    SetText(s.ReportsFolder, "C:\\");
    SetText(s.ReportCopiesFolder, "");
    s.MinQuantity = 0.001;
    s.MaxQuantity = 999.999;
    // Raw money: 100 is 0.01, one kopeck.
    s.MinPrice = 100;
    s.MaxPrice = 999999900;
    s.MinItemSum = 100;
    s.MaxItemSum = 999999999900;
    s.MinPaySum = 100;
    s.MaxPaySum = 199999900;
    s.PackButtons = 1;
    return s;
}

TPosSettings PosSettings = DefaultPosSettings();
