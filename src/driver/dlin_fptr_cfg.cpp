/*
 * Supplies the default settings block, converts length-prefixed text fields to and from
 * std::string, and reads the cashier password from the driver's own settings. ParseDriverIni takes
 * text and LoadDriverIni a path; both end in FromIni, which starts from the defaults and replaces
 * the password only when the value found passes its check.
 */
#include "dlin_fptr_cfg.h"

#include <algorithm>
#include <cstring>

#include "IniFile.h"

namespace {

TFPtrSettings MakeDefaults() {
    TFPtrSettings s;
    std::memset(&s, 0, sizeof s);
    s.DeskNumber = 1;
    SetShortString(s.DevicePassword, sizeof s.DevicePassword, "480736");
    SetShortString(s.PortName, sizeof s.PortName, "COM1");
    const std::uint8_t params[kDeviceParamCount] = {0x02, 0x01, 0x00, 0x80, 0xFF,
                                                    0x00, 0x00, 0xBF, 0x00, 0xF0};
    std::memcpy(s.DeviceParams, params, sizeof params);
    s.Options = foPrintPrice;
    s.ShiftHours = 24;
    return s;
}

bool IsCashierPassword(std::string_view v) {
    return v.size() == 5 &&
           std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TDriverIni FromIni(const plat::TIniFile& file) {
    TDriverIni ini;
    std::string pw = file.Get(kIniCashierPassword);
    if (IsCashierPassword(pw)) ini.CashierPassword = pw;
    return ini;
}

}  // namespace

const TFPtrSettings& FPtrDefaultSettings() {
    static const TFPtrSettings defaults = MakeDefaults();
    return defaults;
}

std::string ShortString(const char* field, std::size_t fieldSize) {
    if (fieldSize == 0) return {};
    // Read as unsigned, since a plain char of 128 or more could turn negative. A length byte of
    // 200 in a 7-byte field yields 6 characters.
    std::size_t n = static_cast<unsigned char>(field[0]);
    n = std::min(n, fieldSize - 1);
    return std::string(field + 1, n);
}

void SetShortString(char* field, std::size_t fieldSize, std::string_view text) {
    if (fieldSize == 0) return;
    std::size_t n = std::min(text.size(), fieldSize - 1);
    // Clears the tail left by a longer text. As this runs before the copy, `text` must not point
    // into `field`.
    std::memset(field, 0, fieldSize);
    field[0] = static_cast<char>(n);
    std::memcpy(field + 1, text.data(), n);
}

TDriverIni ParseDriverIni(std::string_view content) {
    plat::TIniFile file;
    file.Parse(content);
    return FromIni(file);
}

TDriverIni LoadDriverIni(const std::string& path) {
    plat::TIniFile file;
    if (path.empty() || !file.Load(path)) return TDriverIni{};
    return FromIni(file);
}
