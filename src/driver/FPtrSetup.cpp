/*
 * Converts a stored settings block into the plain values that two dialogs edit, and writes the
 * edited values back. Header texts are cp1251 in the block and UTF-8 in the values, so lengths are
 * counted in characters, not bytes. The port is held as an index into a list of names, so loading
 * and storing must be given the same list. StoreCfgValues runs the validation again itself and
 * does not rely on the caller having done so. No state is kept between calls.
 */
#include "FPtrSetup.h"

#include <algorithm>
#include <cstdio>

#include "Cp1251.h"

namespace {

// The fixed length of four rules out "COM10", and the digit range rules out "COM0". Case matters
// here, unlike in the later comparison with the stored name.
bool IsPortName(const std::string& name) {
    return name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '9';
}

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// UTF-8 bytes of the form 10xxxxxx continue a character; every other byte is taken as the start of
// one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The desk number of digits only; -1 when empty or too long to be one.
int DeskOf(const std::string& digits) {
    // Nine digits give at most 999999999, so the sum below cannot overflow an int.
    if (digits.empty() || digits.size() > 9) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

std::vector<std::string> OfferedPortNames(const std::vector<plat::TPortEntry>& ports) {
    std::vector<std::string> names;
    for (const plat::TPortEntry& p : ports)
        if (IsPortName(p.Name)) names.push_back(p.Name);
    if (names.empty()) throw TFPtrSetupError("Нет информации о доступных п/портах");
    return names;
}

std::string DigitsOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::size_t CharCount(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if (!IsContinuation(c)) ++n;
    return n;
}

// The cut falls on the first byte of character number max + 1, so a multi-byte character is never
// split. "Чек" with max 2 is cut at byte 4, since each letter takes two bytes.
std::string CutChars(std::string_view utf8, std::size_t max) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (IsContinuation(utf8[i])) continue;
        if (chars == max) return std::string(utf8.substr(0, i));
        ++chars;
    }
    return std::string(utf8);
}

TFPtrCfgValues LoadCfgValues(const TFPtrSettings& block, const std::vector<std::string>& ports) {
    TFPtrCfgValues v;
    // Preselects the first port; the loop below replaces it only when the stored name is found.
    // With an empty list the index stays -1, which ValidateSettings reports.
    if (!ports.empty()) v.PortIndex = 0;
    const std::string port = ShortString(block.PortName, sizeof block.PortName);
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (SameAsciiNoCase(ports[i], port)) {
            v.PortIndex = static_cast<int>(i);
            break;
        }
    v.Password = CutChars(DigitsOnly(ShortString(block.DevicePassword, sizeof block.DevicePassword)),
                          kPasswordLength);
    char desk[16];
    // The precision pads to two digits, so 5 becomes "05". A larger number such as 123 is printed
    // whole and then cut to "12" by the next step.
    std::snprintf(desk, sizeof desk, "%.2d", static_cast<int>(block.DeskNumber));
    v.Desk = CutChars(DigitsOnly(desk), kDeskDigits);
    for (int i = 0; i < kHeaderLines; ++i) {
        const TFPtrHeaderLine& line = block.Header[i];
        // Must be set before the text, because the row's length limit depends on it.
        v.Rows[i].Bold = line.Bold != 0;
        v.Rows[i].Text = CutChars(plat::Cp1251ToUtf8(ShortString(line.Text, sizeof line.Text)),
                                  HeaderRowMax(v.Rows[i].Bold));
    }
    return v;
}

namespace {
// The characters of the header rows that the code page of the printer's
// texts has no form for, each once, in the order they first appear,
// separated by blanks.
std::string UnprintableHeaderChars(const TFPtrCfgValues& values) {
    std::vector<std::string> found;
    for (const TFPtrHeaderRow& row : values.Rows) {
        const std::string_view text = row.Text;
        for (std::size_t i = 0; i < text.size();) {
            // Collects one whole character: its first byte and the continuation bytes after it.
            std::size_t n = 1;
            while (i + n < text.size() && IsContinuation(text[i + n])) ++n;
            const std::string ch(text.substr(i, n));
            i += n;
            // The conversion's "?" is read as "no such character in the code page", so a real
            // question mark has to be let through first.
            if (ch == "?" || plat::Utf8ToCp1251(ch) != "?") continue;
            if (std::find(found.begin(), found.end(), ch) == found.end()) found.push_back(ch);
        }
    }
    std::string list;
    for (const std::string& ch : found) list += (list.empty() ? "" : " ") + ch;
    return list;
}
}  // namespace

// The rules run in a fixed order and the first failure ends the check, so the user sees one
// message at a time.
std::string ValidateSettings(const TFPtrCfgValues& values) {
    if (values.PortIndex < 0) return "Выберите п/порт";
    if (CharCount(values.Password) != static_cast<std::size_t>(kPasswordLength)) {
        char text[96];
        std::snprintf(text, sizeof text, "Длина пароля ФР должна быть %d символов", kPasswordLength);
        return text;
    }
    if (values.Desk.empty()) return "Укажите номер кассы";
    // Catches "0" and "00". Text with a non-digit gives -1 and passes this test; StoreCfgValues
    // turns it away.
    if (DeskOf(values.Desk) == 0) return "Нумерация касс начинается с единицы";
    // Stored, such a character would print as '?'.
    if (const std::string chars = UnprintableHeaderChars(values); !chars.empty())
        return "Эти символы клише не могут быть напечатаны: " + chars;
    return {};
}

bool StoreCfgValues(const TFPtrCfgValues& values, const std::vector<std::string>& ports, TFPtrSettings& block) {
    if (!ValidateSettings(values).empty()) return false;
    const int desk = DeskOf(values.Desk);
    // Covers what the validation does not look at: an index past the end of this list, a desk that
    // is not a number, and one longer than two digits such as "123". All refusals come before the
    // first write, so a block is never left half updated.
    if (values.PortIndex >= static_cast<int>(ports.size()) || desk < 1 ||
        values.Desk.size() > static_cast<std::size_t>(kDeskDigits))
        return false;
    SetShortString(block.PortName, sizeof block.PortName,
                   std::string_view(ports[values.PortIndex]).substr(0, kPortNameMax));
    SetShortString(block.DevicePassword, sizeof block.DevicePassword,
                   plat::Utf8ToCp1251(CutChars(values.Password, kPasswordLength)));
    block.DeskNumber = desk;
    for (int i = 0; i < kHeaderLines; ++i) {
        const TFPtrHeaderRow& row = values.Rows[i];
        TFPtrHeaderLine& line = block.Header[i];
        // The cut is made on the UTF-8 text, before conversion, because CutChars recognises
        // characters by their UTF-8 bytes.
        SetShortString(line.Text, sizeof line.Text,
                       plat::Utf8ToCp1251(CutChars(row.Text, HeaderRowMax(row.Bold))));
        line.Bold = row.Bold ? 1 : 0;
    }
    return true;
}

// Item i stands for i + 1 hours; the load and store functions below rely on that offset.
std::vector<std::string> ShiftHourItems() {
    std::vector<std::string> items;
    for (int h = 1; h <= kShiftHoursMax; ++h) {
        char text[8];
        std::snprintf(text, sizeof text, "%.2d", h);
        items.push_back(text);
    }
    return items;
}

TFPtrExtValues LoadExtValues(const TFPtrSettings& block) {
    TFPtrExtValues v;
    v.ForcedZ = (block.Options & foForcedZ) != 0;
    v.PrintPrice = (block.Options & foPrintPrice) != 0;
    v.PrintQuantity = (block.Options & foPrintQuantity) != 0;
    // Loaded after the price option, so a stored per-line discount bit stays
    // ticked even where the price option disables its box.
    v.DetailedDiscount = (block.Options & foDetailedDiscount) != 0;
    v.CompleteParting = (block.DeviceParams[1] & 1) != 0;
    // A stored 8 selects index 7. For 0 or 25 the index keeps its default of 23.
    if (block.ShiftHours >= 1 && block.ShiftHours <= kShiftHoursMax) v.ShiftIndex = block.ShiftHours - 1;
    return v;
}

void StoreExtValues(const TFPtrExtValues& values, TFPtrSettings& block) {
    std::uint32_t options = 0;
    if (values.PrintQuantity) options |= foPrintQuantity;
    if (values.PrintPrice) options |= foPrintPrice;
    if (values.ForcedZ) options |= foForcedZ;
    if (values.DetailedDiscount) options |= foDetailedDiscount;
    block.Options = options;
    // Clears bit 0 and then sets it from the check box: 0x07 with the box clear becomes 0x06.
    block.DeviceParams[1] = static_cast<std::uint8_t>((block.DeviceParams[1] & ~1u) | (values.CompleteParting ? 1u : 0u));
    int index = values.ShiftIndex;
    // An index outside the list, such as -1 for no selection, is stored as the longest shift, 24.
    if (index < 0 || index >= kShiftHoursMax) index = kShiftHoursMax - 1;
    block.ShiftHours = static_cast<std::uint8_t>(index + 1);
}
