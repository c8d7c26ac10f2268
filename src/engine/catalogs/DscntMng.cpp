/*
 * Keeps the clients' discount catalogue in memory: one store-wide scale that turns an amount into
 * a discount, further schemes, and a list of card codes. An arriving file is only noted as pending
 * until ApplyPendingCatalog drops the old data and LoadCurrent renames the new file over the
 * working one. LoadCurrent then reads it in chunks and gives each line to ParseLine, which takes
 * lines before "$$$$$" as schemes and lines after it as card codes. Lock covers only the current
 * and pending names, so loading must not overlap with a reader of the loaded data.
 */
#include "DscntMng.h"

#include <cstring>
#include <limits>

#include "Cp1251.h"
#include "FilesLib.h"
#include "PosView.h"
#include "ShowNote.h"

namespace {

const char kArrivingName[] = "newcurclient.txt";
const char kWorkingName[] = "newcurclient.dat";
constexpr int kTextFieldMax = 13;

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A decimal integer with leading blanks and an optional sign; 0 when the text is not one.
std::int32_t ParseSchemeNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return 0;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        // Anything after the digits, even a trailing blank, makes the whole number 0.
        if (!IsDigitChar(s[i])) return 0;
        v = v * 10 + (s[i] - '0');
        // Stops a long digit string before v can overflow. One more than the maximum is let
        // through because -2147483648 needs it; the range test after the sign refuses the positive
        // 2147483648.
        if (v > std::numeric_limits<std::int32_t>::max() + std::int64_t{1}) return 0;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(v);
}

// The fields of a line split at '$'; a '$' at the end opens no further field.
std::vector<std::string_view> SplitFields(std::string_view line) {
    // The fields are views into the line and are valid only as long as its buffer. "1$Gold$5$"
    // gives three fields and "a$$b" gives three with an empty one in the middle. An empty line
    // gives one empty field, so fields[0] exists for any input.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t p = line.find('$', start);
        if (p == std::string_view::npos) {
            if (start < line.size() || fields.empty()) fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, p - start));
        start = p + 1;
        if (start == line.size()) break;
    }
    return fields;
}

// Cuts the text to size - 1 bytes and terminates it. The size must be at least 1, since size - 1
// would wrap around for 0.
void CopyText(char* dest, std::size_t size, std::string_view text) {
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

}  // namespace

// Works on the digits as text instead of in floating point, so scaling is exact. With '.' as
// separator and scaleDigits 4, "12.5" becomes the digits 125 with exponent -1; adding 4 gives 3,
// and three appended zeros make 125000. Malformed or too large text gives 0, which the caller
// cannot tell from a written zero.
std::int64_t ParseCatalogNumber(std::string_view text, char decimalSeparator, int scaleDigits) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string_view s = text.substr(b, e - b);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string digits;   // the significant digits
    int exponent = 0;     // value = digits x 10^exponent
    bool any = false;
    for (; i < s.size() && IsDigitChar(s[i]); ++i) {
        digits += s[i];
        any = true;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        for (++i; i < s.size() && IsDigitChar(s[i]); ++i) {
            digits += s[i];
            --exponent;
            any = true;
        }
    }
    // Either side of the separator may be empty, as in "12." or ".5", but not both.
    if (!any) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        if (i >= s.size()) return 0;
        int x = 0;
        for (; i < s.size() && IsDigitChar(s[i]); ++i) {
            x = x * 10 + (s[i] - '0');
            // The cap keeps x from overflowing on a long exponent and bounds the strings of zeros
            // built below.
            if (x > 1000) return 0;
        }
        exponent += expNegative ? -x : x;
    }
    if (i != s.size()) return 0;

    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    // Leading zeros go, so that the length limits below count significant digits only.
    digits.erase(0, first);
    exponent += scaleDigits;
    // Split into the kept integer digits and the dropped fraction digits.
    std::string kept = digits, dropped;
    if (exponent >= 0) {
        // Any 19 digits fit an unsigned 64-bit number; whether they also fit the signed result is
        // tested at the end.
        if (kept.size() + exponent > 19) return 0;
        kept.append(static_cast<std::size_t>(exponent), '0');
    } else {
        // With scaleDigits 4, "0.00015" leaves kept "1" and dropped "5", a tie that rounds to the
        // even 2. "0.00005" leaves nothing kept and dropped "5", a tie that stays 0. When the cut
        // is longer than the digits, zeros are put in front so that dropped[0] is still the first
        // digit after the cut.
        std::size_t cut = static_cast<std::size_t>(-exponent);
        if (cut >= kept.size()) {
            dropped = std::string(cut - kept.size(), '0') + kept;
            kept.clear();
        } else {
            dropped = kept.substr(kept.size() - cut);
            kept.erase(kept.size() - cut);
        }
    }
    if (kept.size() > 19) return 0;
    unsigned long long v = 0;
    for (char c : kept) v = v * 10 + static_cast<unsigned>(c - '0');
    if (!dropped.empty()) {
        bool up;
        if (dropped[0] > '5') up = true;
        else if (dropped[0] < '5') up = false;
        else if (dropped.find_first_not_of('0', 1) != std::string::npos) up = true;
        else up = (v % 2) == 1;  // a tie goes to the even neighbour
        if (up) ++v;
    }
    if (v > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) return 0;
    std::int64_t r = static_cast<std::int64_t>(v);
    return negative ? -r : r;
}

// Picks one file to start with and loads it at once. When neither file is there, the name stays
// empty and the manager starts without a catalogue.
TDiscontManager::TDiscontManager(std::string folder, char decimalSeparator)
    : TNotifyObject(std::move(folder)), DecimalSeparator(decimalSeparator) {
    // The ".dat" file is listed first, so a ".txt" found after it wins. The
    // file that loses is deleted, except a ".dat" that the winner's rename to
    // ".dat" replaces in one step: it stays until the new catalogue is in place.
    std::string chosen;
    for (const char* mask : {kWorkingName, kArrivingName}) {
        EnumFiles(JoinPath(Folder, mask), [&](const plat::TDirEntry& entry) {
            if (!chosen.empty() && chosen != kWorkingName) DeleteFileRetry(Folder, chosen);
            chosen = entry.Name;
            return false;
        });
    }
    CurrentName = chosen;
    LoadCurrent();
}

TDiscontManager::~TDiscontManager() { ClearCatalog(); }

// The steps must stand in ascending order of threshold, because the loop stops at the first one
// above the amount. With thresholds 0, 1000 and 5000 and values 1, 3 and 5, an amount of 1500
// gives 3. No scale, an amount below the first threshold or a negative value gives 0.
TMoney TDiscontManager::GetDiscount(TMoney amount) const {
    if (!StoreScale) return 0;
    TMoney value = 0;
    for (const TDiscountStep& step : StoreScale->Steps) {
        if (step.Threshold > amount) break;
        value = step.Value;
    }
    return value > 0 ? value : 0;
}

void TDiscontManager::ResetClient() {}

// Claims only the arriving name, in any letter case, and keeps the file in this manager's own
// folder.
std::string TDiscontManager::AcceptFile(const std::string& name) {
    return LowerAscii(name) == kArrivingName ? Folder : std::string();
}

void TDiscontManager::FileArrived(const std::string& name) {
    RecordPending(PendingName, name);
}

std::string TDiscontManager::GetCurrentName() const {
    return LockedName(CurrentName);
}

std::string TDiscontManager::GetPendingName() const {
    return LockedName(PendingName);
}

void TDiscontManager::ClearCatalog() {
    StoreScale.reset();
    ClientSchemes.clear();
    CardCodes.clear();
    CatalogFile.Close();
}

// True means that a catalogue is loaded and in use. A failure after ClearCatalog leaves none in
// memory, even when the old file is still on disk.
bool TDiscontManager::ApplyPendingCatalog() {
    std::string pending;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock);
        pending = PendingName;
    }
    if (pending.empty()) {
        // The file stays open after loading, so an open file is the sign that a catalogue is in
        // use.
        if (CatalogFile.IsOpen()) return true;
        ShowError("Не подключен каталог клиентов !");
        return false;
    }
    ClearCatalog();
    // The file in use is not deleted here: the new file's rename to ".dat"
    // replaces it in one step, so a failed rename leaves the old one in place.
    {
        std::lock_guard<std::recursive_mutex> guard(Lock);
        // PendingName is read again under the lock, since a newer file may have arrived after the
        // first look; assigning and clearing together keeps that arrival from being lost.
        CurrentName = PendingName;
        PendingName.clear();
    }
    return LoadCurrent();
}

// ParseLine only appends schemes and card codes, so the old data must be cleared before this runs,
// as ApplyPendingCatalog does.
bool TDiscontManager::LoadCurrent() {
    std::string name = GetCurrentName();
    if (name.empty()) return false;
    if (name != kWorkingName) {
        // One rename over the old catalogue: at every moment one whole version exists.
        bool renamed = plat::RenameReplace(JoinPath(Folder, name), JoinPath(Folder, kWorkingName));
        {
            std::lock_guard<std::recursive_mutex> guard(Lock);
            CurrentName = kWorkingName;
        }
        if (!renamed) {
            ShowError("Ошибка при обновлении каталога клиентов !");
            return false;
        }
        plat::SyncDir(plat::MapWindowsPath(Folder));
    }
    if (!CatalogFile.Open(JoinPath(Folder, kWorkingName), plat::TOpenMode::Read)) return false;

    const std::int64_t size = CatalogFile.Size();
    std::int64_t step = size / 10;
    // The step is a divisor below, and a file under ten bytes would make it 0.
    if (step <= 0) step = 1;
    PosView().ProgressOpen("Загрузка каталога клиентов...", static_cast<int>(size));
    int position = 0;

    // ParseLine carries this state from line to line. Without the reset a second load would start
    // in the card section and take schemes for card codes.
    InCardSection = false;
    ScaleRefused = false;
    LongLines = 0;

    char buf[kClientChunk];
    std::size_t have = 0;           // bytes in buf
    std::int64_t bufOffset = 0;     // file offset of buf[0]
    std::int64_t readOffset = 0;    // file offset of the next read
    bool skipping = false;          // inside a line longer than the limit
    bool skippedCR = false;         // the last byte skipped was a CR
    bool eof = false;
    // Each turn fills buf behind the unfinished line left by the previous one, parses the complete
    // lines and moves the remainder to the front.
    while (!eof) {
        const std::int64_t want = static_cast<std::int64_t>(sizeof buf - have);
        std::int64_t got = CatalogFile.ReadAt(readOffset, buf + have, want);
        if (got < 0) got = 0;
        if (got < want) eof = true;
        readOffset += got;
        have += static_cast<std::size_t>(got);

        std::size_t start = 0;
        if (skipping) {
            // The CR may have ended the previous chunk and the LF may begin this one; the search
            // below would miss such a split pair.
            if (skippedCR && have > 0 && buf[0] == '\n') {
                start = 1;
                skipping = false;
            } else {
                std::string_view v(buf, have);
                std::size_t p = v.find("\r\n");
                if (p != std::string_view::npos) {
                    start = p + 2;
                    skipping = false;
                } else {
                    skippedCR = have > 0 && buf[have - 1] == '\r';
                    start = have;
                }
            }
        }
        if (!skipping) {
            // A CR in the last byte may be half of a CR LF, so it stays in the buffer until the
            // next read shows what follows.
            for (std::size_t i = start; i + 1 < have; ++i) {
                if (buf[i] == '\r' && buf[i + 1] == '\n') {
                    ParseLine(std::string_view(buf + start, i - start));
                    start = i + 2;
                    ++i;
                }
            }
        }
        if (eof) {
            // The last line may lack its CR LF. It is still parsed, without a lone CR at its end,
            // if it is within the length limit.
            if (!skipping && start < have) {
                std::string_view last(buf + start, have - start);
                if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
                if (last.size() > static_cast<std::size_t>(kClientLineMax)) ++LongLines;
                else ParseLine(last);
            }
            break;
        }
        if (!skipping && have - start == sizeof buf) {
            // No CR LF fits with this line: it is longer than the format allows.
            ++LongLines;
            skipping = true;
            skippedCR = buf[have - 1] == '\r';
            start = have;
        }
        // The remainder may overlap its new place, which memmove allows and memcpy does not. After
        // an overlong line nothing remains and the buffer starts empty.
        std::memmove(buf, buf + start, have - start);
        have -= start;
        bufOffset += static_cast<std::int64_t>(start);
        if (bufOffset % step == step - 1) {
            position += static_cast<int>(step);
            PosView().ProgressStep(position);
        }
    }
    PosView().ProgressClose();

    // Both troubles are only recorded while reading and shown here once per load, after the
    // progress display is closed.
    if (ScaleRefused)
        ShowError("Скидка шкалы магазина в каталоге клиентов больше 100 %, шкала не принята !");
    if (LongLines > 0)
        ShowError("В каталоге клиентов пропущены строки длиннее 130 символов: " + std::to_string(LongLines) + " !");
    return true;
}

void TDiscontManager::ParseLine(std::string_view line) {
    // Compared before the split, because this line consists of nothing but separators.
    if (!InCardSection && line == "$$$$$") {
        InCardSection = true;
        return;
    }
    if (line.empty()) return;
    std::vector<std::string_view> fields = SplitFields(line);
    if (InCardSection) {
        // Only the first field of a card line is used, cut to 13 characters.
        CardCodes.emplace_back(fields[0].substr(0, kTextFieldMax));
        return;
    }
    TDiscountScheme scheme;
    scheme.SchemeNumber = ParseSchemeNumber(fields[0]);
    // The sign does not change the kind: -3 and 3 are both kind 3. The number is widened before it
    // is negated, because the smallest 32-bit value has no positive counterpart.
    const std::int64_t kind = scheme.SchemeNumber < 0 ? -std::int64_t{scheme.SchemeNumber} : scheme.SchemeNumber;
    if (fields.size() > 1) CopyText(scheme.SchemeName, sizeof scheme.SchemeName, fields[1].substr(0, kTextFieldMax));
    if (kind == 1) {
        // A single step from threshold 0, so the value does not depend on the amount. A field of
        // "5" is stored as 50000.
        if (fields.size() > 2) scheme.Steps.push_back({0, ParseCatalogNumber(fields[2], DecimalSeparator, 4)});
        ClientSchemes.push_back(std::move(scheme));
    } else if (kind == 2 || kind == 3) {
        // Kind 3 thresholds are written in hundredths of a money unit.
        const int thresholdDigits = kind == 3 ? 2 : 4;
        // Thresholds and values alternate from the third field on; a threshold without a value is
        // ignored. A kind 3 threshold "150000" is scaled by 100 and a kind 2 threshold "1500" by
        // 10000, and both become 15000000.
        for (std::size_t f = 2; f + 1 < fields.size(); f += 2)
            scheme.Steps.push_back({ParseCatalogNumber(fields[f], DecimalSeparator, thresholdDigits),
                                    ParseCatalogNumber(fields[f + 1], DecimalSeparator, 4)});
        if (kind == 2) {
            ClientSchemes.push_back(std::move(scheme));
            return;
        }
        // One value that is too high refuses the whole line, not just its step; a scale accepted
        // from an earlier line stays in force.
        for (const TDiscountStep& s : scheme.Steps) {
            if (s.Value > kHundredPercent) {
                // A discount above the whole price would pay the customer.
                ScaleRefused = true;
                return;
            }
        }
        // There is one store scale, so a later accepted line of kind 3 replaces an earlier one.
        // Lines of other kinds, including those whose number did not parse and became 0, are
        // ignored.
        StoreScale = std::make_unique<TDiscountScheme>(std::move(scheme));
    }
}
