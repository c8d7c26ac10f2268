/*
 * Prepares what a trial run starts from: a configuration with one device, a delivery of goods,
 * screen layout, clients and employees, random login codes and a port map. The delivery is built
 * in memory from the tables below; text becomes Windows-1251 before it is cut or padded, because
 * field widths count bytes. SeedConfig and WriteTrialCodes leave an existing file alone and tell
 * through created whether they made one.
 */
#include "TrialSeed.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "CfgMngr.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DevMng.h"
#include "Files.h"
#include "IniFile.h"
#include "POSSet.h"

namespace {

// Stores the name as zero-terminated Windows-1251 text. The limit is 259 bytes after conversion,
// so that the terminator fits; a longer name is refused with the field untouched. Clearing the
// whole field first leaves no remains of an earlier name.
bool SetFolder(char (&field)[260], const std::string& utf8) {
    const std::string text = plat::Utf8ToCp1251(utf8);
    if (text.size() >= sizeof field) return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size());
    return true;
}

std::uint8_t NoHost(std::uint32_t, const char*, std::int32_t) { return 0; }

// `text` (Windows-1251) cut or blank-padded to `width` bytes.
std::string Left(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}
// Blanks go in front, so prices line up on their last digit: "45.90" at width 15 gets ten blanks.
// Text that is too long loses its beginning, unlike Left, which drops the end.
std::string Right(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text.substr(text.size() - width);
    return std::string(width - text.size(), ' ') + text;
}

struct TTrialGoods {
    const char* Code;   // the catalogue's code field
    const char* Name;   // UTF-8
    const char* Price;  // money units, "." as separator
    const char* Tail;   // time-of-day prices, or ""
};

// Piece goods with EAN-13 codes, and weighed goods by their weighed-goods
// numbers ("29" + five digits; "299" + four digits takes no discount).
const TTrialGoods kGoods[] = {
    {"4607123000014", "Хлеб Бородинский 400 г", "45.90", ""},
    {"4607123000021", "Батон нарезной 350 г", "39.50", ""},
    {"4607123000038", "Хлеб пшеничный 500 г", "42.00", ""},
    {"4607123000045", "Булочка с маком", "18.90", ""},
    {"4607123000052", "Багет французский", "55.00", ""},
    {"4607123000069", "Лаваш армянский", "49.90", ""},
    {"4607123000076", "Сушки ванильные 200 г", "64.00", ""},
    {"4607123000083", "Молоко 3,2% 1 л", "89.90", ""},
    {"4607123000090", "Кефир 2,5% 1 л", "84.50", ""},
    {"4607123000106", "Сметана 20% 300 г", "96.00", ""},
    {"4607123000113", "Творог 9% 200 г", "112.00", ""},
    {"4607123000120", "Масло сливочное 82% 180 г", "189.00", ""},
    {"4607123000137", "Йогурт питьевой 270 г", "56.90", ""},
    {"4607123000144", "Ряженка 4% 0,5 л", "62.40", ""},
    {"4607123000151", "Вода питьевая 0,5 л", "35.00", ""},
    {"4607123000168", "Вода газированная 1,5 л", "59.00", ""},
    {"4607123000175", "Сок яблочный 1 л", "129.00", ""},
    {"4607123000182", "Сок апельсиновый 1 л", "139.00", ""},
    {"4607123000199", "Чай чёрный 100 пакетиков", "249.00", ""},
    // Cheaper in the morning.
    {"4607123000205", "Кофе молотый 250 г", "389.00", "$07:00:00$10:00:00$349.00"},
    {"4607123000212", "Лимонад 0,5 л", "79.90", ""},
    {"4607123000229", "Сахар 1 кг", "89.00", ""},
    {"4607123000236", "Соль поваренная 1 кг", "25.00", ""},
    {"4607123000243", "Гречка 900 г", "119.00", ""},
    {"4607123000250", "Рис круглозёрный 900 г", "99.00", ""},
    {"4607123000267", "Макароны 450 г", "74.90", ""},
    {"4607123000274", "Масло подсолнечное 1 л", "149.00", ""},
    {"4607123000281", "Мука пшеничная 2 кг", "109.00", ""},
    {"4607123000298", "Яйцо куриное 10 шт", "119.90", ""},
    {"2900101", "Яблоки, кг", "129.90", ""},
    {"2900102", "Бананы, кг", "149.90", ""},
    {"2900103", "Огурцы, кг", "199.00", ""},
    {"2990201", "Сыр Российский, кг", "799.00", ""},
};

// One screen page. Color is copied unchanged into the page's own layout line and those of its
// buttons, so it has to stay six characters long or the columns after it shift.
struct TTrialPage {
    int Number;
    const char* Caption;  // UTF-8
    const char* Color;    // BBGGRR
};
const TTrialPage kPages[] = {
    {1, "Хлеб", "A0E8FF"},
    {2, "Молочное", "FFE6C8"},
    {3, "Напитки", "C8F0C8"},
    {4, "Бакалея", "B0D8FF"},
    {5, "Весовой", "DCC8FF"},
};

// Weighed goods are sold by a scale's label: "29" + goods number + the weight
// in grams (five digits) + a check digit.
const std::vector<TTrialButton> kButtons = {
    {1, 1, 1, "4607123000014", "Бородинский"},   {1, 1, 2, "4607123000021", "Батон"},
    {1, 1, 3, "4607123000038", "Пшеничный"},     {1, 2, 1, "4607123000045", "Булочка с маком"},
    {1, 2, 2, "4607123000052", "Багет"},         {1, 2, 3, "4607123000069", "Лаваш"},
    {2, 1, 1, "4607123000083", "Молоко 1 л"},    {2, 1, 2, "4607123000090", "Кефир 1 л"},
    {2, 1, 3, "4607123000106", "Сметана"},       {2, 2, 1, "4607123000113", "Творог"},
    {2, 2, 2, "4607123000120", "Масло сливочное"}, {2, 2, 3, "4607123000137", "Йогурт"},
    {2, 3, 1, "4607123000144", "Ряженка"},
    {3, 1, 1, "4607123000151", "Вода 0,5 л"},    {3, 1, 2, "4607123000168", "Вода газ. 1,5 л"},
    {3, 1, 3, "4607123000175", "Сок яблочный"},  {3, 2, 1, "4607123000182", "Сок апельсиновый"},
    {3, 2, 2, "4607123000199", "Чай чёрный"},    {3, 2, 3, "4607123000205", "Кофе молотый"},
    {3, 3, 1, "4607123000212", "Лимонад"},
    {4, 1, 1, "4607123000229", "Сахар 1 кг"},    {4, 1, 2, "4607123000236", "Соль 1 кг"},
    {4, 1, 3, "4607123000243", "Гречка"},        {4, 2, 1, "4607123000250", "Рис"},
    {4, 2, 2, "4607123000267", "Макароны"},      {4, 2, 3, "4607123000274", "Масло подсолн."},
    {4, 3, 1, "4607123000281", "Мука 2 кг"},     {4, 3, 2, "4607123000298", "Яйцо 10 шт"},
    {5, 1, 1, "2900101012507", "Яблоки 1,250 кг"}, {5, 1, 2, "2900102009803", "Бананы 0,980 кг"},
    {5, 2, 1, "2900103005606", "Огурцы 0,560 кг"}, {5, 2, 2, "2990201003505", "Сыр 0,350 кг"},
};

// Each record has 84 bytes of fixed columns (number 6, code 13, name 50, price 15), then the
// optional tail and CR LF. Numbers start at 000001 in table order, so inserting an entry renumbers
// those after it.
std::string CatalogText() {
    std::string out;
    int n = 0;
    for (const TTrialGoods& g : kGoods) {
        char number[8];
        std::snprintf(number, sizeof number, "%06d", ++n);
        out += number;
        out += Left(g.Code, 13);
        out += Left(plat::Utf8ToCp1251(g.Name), 50);
        out += Right(g.Price, 15);
        out += g.Tail;
        out += "\r\n";
    }
    return out;
}

// One layout line: page, row, column, colours, goods code, caption and the
// weekday flags (every day).
std::string LayoutLine(int page, int row, int column, const char* color, const std::string& code,
                       const std::string& caption) {
    // Room for six digits and the terminating zero, so page, row and column each have to stay
    // within two digits. Page 5, row 2, column 1 gives "050201".
    char head[8];
    std::snprintf(head, sizeof head, "%02d%02d%02d", page, row, column);
    return std::string(head) + " " + color + " 000000 " + Left(code, 13) + " " +
           Left(plat::Utf8ToCp1251(caption), 27) + " 1111111\r\n";
}

// Row 0, column 0 with a blank code is the page's own line, carrying its caption; the page's
// buttons follow it directly. A button whose page is not in kPages is left out without notice.
std::string LayoutText() {
    std::string out;
    for (const TTrialPage& p : kPages) {
        out += LayoutLine(p.Number, 0, 0, p.Color, "", p.Caption);
        for (const TTrialButton& b : kButtons)
            if (b.Page == p.Number) out += LayoutLine(b.Page, b.Row, b.Column, p.Color, b.Code, b.Caption);
    }
    return out;
}

// Two client schemes, the store-wide scale (3 % from 1,000.00, 5 % from
// 5,000.00, in hundredths) and three client cards.
std::string ClientsText() {
    return plat::Utf8ToCp1251(
        "1$Постоянный$5\r\n"
        "2$Накопительная$500$3$2000$5\r\n"
        "3$Магазин$100000$3$500000$5\r\n"
        "$$$$$\r\n"
        "2770000000017\r\n"
        "2770000000024\r\n"
        "2770000000031\r\n");
}

std::string EmployeesText() {
    return plat::Utf8ToCp1251(
        "00012$Иванова Мария Петровна\r\n"
        "00015$Петров Сергей Иванович\r\n"
        "00021$Сидорова Анна Викторовна\r\n");
}

}  // namespace

bool SeedConfig(const TSeedFolders& folders, bool& created, std::string& error) {
    created = false;
    const std::string path = plat::Join(folders.Work, "POS.dat");
    // The file's presence alone counts as a finished configuration, so a later run does not
    // overwrite it; created stays false.
    if (plat::FileExists(path)) return true;
    TPosSettings settings = DefaultPosSettings();
    // Empty folder names keep the defaults. Names are checked before anything is created, so this
    // failure needs no clean-up.
    if ((!folders.Incoming.empty() && !SetFolder(settings.IncomingFolder, folders.Incoming)) ||
        (!folders.Reports.empty() && !SetFolder(settings.ReportsFolder, folders.Reports))) {
        error = "a folder name is too long";
        return false;
    }
    bool made = false;
    {
        // The managers live in a block of their own so that they are destroyed before POS.dat may
        // be removed below. users comes first because config is built on it and has to go before
        // it.
        TUserManager users;
        TConfigManager config(folders.Work, folders.Work, users);
        if (!config.IsOpen()) {
            error = "cannot create " + path;
            return false;
        }
        TDeviceManager devices(&NoHost);
        if (!config.SaveSettings(settings)) {
            error = "cannot write the settings";
        } else if (TDevice* device = devices.AddDevice(folders.Driver, &error)) {
            made = config.AddDeviceRecord(*device);
            if (!made) error = "cannot store the device record";
        }
    }
    // A half-made configuration is not left behind: the next run makes it again.
    if (!made) plat::RemoveFile(path);
    created = made;
    return made;
}

const std::vector<TTrialButton>& TrialButtons() { return kButtons; }

// The stamp goes into the catalogue's name alone, so catalogues with different stamps can lie side
// by side, while the other three names are the same in every delivery.
std::vector<TTrialFile> TrialDelivery(std::string_view stamp) {
    return {
        {"X" + std::string(stamp) + ".txt", CatalogText()},
        {"screen.txt", LayoutText()},
        {"newcurclient.txt", ClientsText()},
        {"employees.txt", EmployeesText()},
    };
}

// Zero-padded with the largest unit first, so sorting stamps as text sorts them by time. Two calls
// within one second give the same stamp.
std::string TrialStamp() {
    const plat::TDateParts t = plat::DecodeDateTime(plat::NowDateTime());
    char out[32];
    std::snprintf(out, sizeof out, "%04d%02d%02d_%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
    return out;
}

bool WriteTrialDelivery(const std::string& incoming, std::string_view stamp, std::string& error) {
    if (!plat::MakeDirs(incoming)) {
        error = "cannot make " + incoming;
        return false;
    }
    for (const TTrialFile& f : TrialDelivery(stamp)) {
        const std::string path = plat::Join(incoming, f.Name);
        if (!plat::WriteWholeFile(path, f.Bytes)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

// Draws three six-digit codes that differ from one another and from the built-in defaults, which
// start out in the taken list. Starting the range at 100000 rules out leading zeros. At most five
// of 900,000 values are ever taken, so repeated draws are rare.
TBuiltInCodes NewTrialCodes() {
    const TBuiltInCodes defaults;
    std::random_device seed;
    std::uniform_int_distribution<int> digits(100000, 999999);
    std::vector<std::string> taken{defaults.Administrator, defaults.SeniorCashier, defaults.Cashier};
    auto next = [&] {
        for (;;) {
            std::string code = std::to_string(digits(seed));
            bool used = false;
            for (const std::string& t : taken) used = used || t == code;
            if (used) continue;
            taken.push_back(code);
            return code;
        }
    };
    TBuiltInCodes codes;
    codes.Administrator = next();
    codes.SeniorCashier = next();
    codes.Cashier = next();
    return codes;
}

std::string TrialCodesText(const TBuiltInCodes& codes) {
    return "; Login codes of the built-in users of this trial run.\n"
           "AdministratorCode=" + codes.Administrator + "\n"
           "SeniorCashierCode=" + codes.SeniorCashier + "\n"
           "CashierCode=" + codes.Cashier + "\n";
}

bool WriteTrialCodes(const std::string& path, const TBuiltInCodes& codes, bool& created, std::string& error) {
    created = false;
    std::error_code ec;
    // With a file already there the codes passed in are not stored; created stays false, and the
    // caller has to take the codes in force from the file.
    if (std::filesystem::exists(path, ec)) return true;
    // Made empty and closed to the others first, then filled in place, so
    // the codes are never readable by anyone but the owner.
    std::ofstream(path, std::ios::binary);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    if (!ec) {
        // Truncating reopens the same file and so keeps the permissions just set.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << TrialCodesText(codes);
        out.close();
        // Tested after close, because buffered text may be written, and fail, only then.
        if (out) {
            created = true;
            return true;
        }
    }
    // An empty or partial file left here would pass for finished codes on the next call.
    std::filesystem::remove(path, ec);
    error = "cannot write " + path;
    return false;
}

// Puts the new COM1 line first and keeps the other lines in their order. An old map with COM2,
// COM1 and COM3 comes out as the new COM1, COM2, COM3. A last line without a newline is taken
// whole and gains one.
std::string PortMapWithCom1(std::string_view old, const std::string& port) {
    std::string out = "COM1=" + port + "\n";
    while (!old.empty()) {
        const std::size_t eol = old.find('\n');
        const std::string_view line = old.substr(0, eol);
        old = eol == std::string_view::npos ? std::string_view{} : old.substr(eol + 1);
        // The line's key as the driver reads it: blanks around it, any case.
        plat::TIniFile one;
        one.Parse(line);
        if (one.Has("COM1")) continue;
        out += line;
        out += '\n';
    }
    return out;
}

// A missing file counts as empty and yields a map with COM1 alone. An existing file that cannot be
// read stops the call, since writing then would lose the entries for other ports.
bool WritePortMap(const std::string& path, const std::string& port, std::string& error) {
    std::string old;
    if (plat::FileExists(path) && !plat::ReadWholeFile(path, old)) {
        error = "cannot read " + path;
        return false;
    }
    if (!plat::WriteWholeFile(path, PortMapWithCom1(old, port))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
