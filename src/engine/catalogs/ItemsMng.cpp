#include "ItemsMng.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "DateTime.h"
#include "FilesLib.h"
#include "PosView.h"
#include "ShowNote.h"

namespace {

const char* const kCatalogTxtMask = "X????????_??????.txt";
const char* const kCatalogDatMask = "X????????_??????.dat";
const char* const kLoadCaption = "Загрузка каталога товаров...";
const char* const kNoCatalog = "Не подключен каталог товаров !";
const char* const kLoadFailed = "Ошибка при загрузке каталога товаров !";

constexpr std::size_t kLinesPerStep = 100;
constexpr int kProgressStep = 100;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWeightLetter(char m) { return m == 'Q' || m == 'q'; }

// Whether the template reads a weight from the code.
bool CarriesWeight(const TBarcodeTemplate& tmpl) {
    return std::any_of(tmpl.Mask.begin(), tmpl.Mask.end(), IsWeightLetter);
}

// A code is weighed only when its weight positions hold digits: letters there
// would make up a weight, so such a code is not taken by a weighed template.
bool WeightIsDigits(const TBarcodeTemplate& tmpl, std::string_view code) {
    const std::size_t n = std::min(code.size(), tmpl.Mask.size());
    for (std::size_t i = 0; i < n; ++i)
        if (IsWeightLetter(tmpl.Mask[i]) && !IsDigit(code[i])) return false;
    return true;
}

// The two stamps of a catalogue name, in the order that makes one catalogue newer:
// the 8 characters after "X", then the 6 after "_". Names are checked by the masks.
std::string_view Stamps(const std::string& name) {
    return std::string_view(name).substr(1, 15);  // "yyyymmdd_hhmmss": "_" compares equal
}
bool AtLeastAsNew(const std::string& a, const std::string& b) { return Stamps(a) >= Stamps(b); }

bool IsCatalogName(const std::string& name, const char* mask) {
    return plat::IsPlainName(name) && plat::MatchMask(name, mask);
}

// The field [at, at + len) of a line, cut at the line's end.
std::string_view Field(std::string_view line, std::size_t at, std::size_t len) {
    if (at >= line.size()) return {};
    return line.substr(at, len);
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A signed decimal integer filling all of s; false when it is not one or does not fit.
bool ParseInt64(std::string_view s, std::int64_t& out) {
    if (s.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        const int d = s[i] - '0';
        if (__builtin_mul_overflow(v, 10, &v)) return false;
        if (__builtin_add_overflow(v, negative ? -d : d, &v)) return false;
    }
    out = v;
    return true;
}

// Two characters as a decimal number; 0 when they are not two digits.
int TwoDigits(std::string_view s) {
    if (s.size() != 2 || !IsDigit(s[0]) || !IsDigit(s[1])) return 0;
    return (s[0] - '0') * 10 + (s[1] - '0');
}

// value / divisor rounded to the nearest integer, ties to even.
std::int64_t DivRoundEven(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor;
    std::int64_t r = value % divisor;
    if (r < 0) {
        r += divisor;
        --q;
    }
    if (2 * r > divisor || (2 * r == divisor && (q & 1) != 0)) ++q;
    return q;
}

// Eight decimal digits at p as a number; false when they are not all digits.
inline bool EightDigits(const char* p, std::int64_t& out) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    constexpr std::uint64_t k30 = 0x3030303030303030ull, kF0 = 0xF0F0F0F0F0F0F0F0ull, k06 = 0x0606060606060606ull;
    if ((x & kF0) != k30 || ((x + k06) & kF0) != k30) return false;
    x -= k30;  // byte values 0..9, first digit in the lowest byte
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    out = static_cast<std::int64_t>(x);
    return true;
}

// Five decimal digits at p as a number; false when they are not all digits.
inline bool FiveDigits(const char* p, std::int64_t& out) {
    std::int64_t v = 0;
    for (int i = 0; i < 5; ++i) {
        if (!IsDigit(p[i])) return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

// Length of the line at p (at most n bytes) up to its CR or LF.
std::size_t LineEnd(const char* p, std::size_t n) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const std::size_t upTo = lf ? static_cast<std::size_t>(lf - p) : n;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', upTo));
    return cr ? static_cast<std::size_t>(cr - p) : upTo;
}

// The offset after the LF at `lf`; kept out of line, so that the walk's
// guess of the next line start is a branch the processor can run ahead on.
__attribute__((noinline)) std::size_t PastLineEnd(const char* base, const char* lf) {
    return static_cast<std::size_t>(lf - base) + 1;
}

std::uint64_t HashKey(std::int64_t key) {
    std::uint64_t z = static_cast<std::uint64_t>(key) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

std::int64_t CodeToKey(const char* field, std::size_t length) {
    // The usual forms first: a full field of digits, or digits from the first
    // column followed by blanks.
    std::int64_t high = 0, low = 0;
    if (length == kCatCodeLen && EightDigits(field, high) && FiveDigits(field + 8, low)) {
        const std::int64_t n = high * 100000 + low;
        return n == 0 ? 0 : n + 13 * kCodeLengthFactor;
    }
    {
        std::size_t i = 0;
        std::int64_t n = 0;
        while (i < length && i < 18 && IsDigit(field[i])) n = n * 10 + (field[i++] - '0');
        std::size_t digits = i;
        while (i < length && field[i] == ' ') ++i;
        if (i == length && digits > 1) return n == 0 ? 0 : n + static_cast<std::int64_t>(digits) * kCodeLengthFactor;
    }
    const std::string_view t = Trim(std::string_view(field, length));
    if (t.empty()) return 0;
    // A one-character code is written in the field's first column.
    if (t.size() == 1) return -static_cast<std::int64_t>(static_cast<unsigned char>(field[0]));
    std::int64_t n = 0;
    if (!ParseInt64(t, n) || n == 0) return 0;
    std::int64_t key;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(t.size()), kCodeLengthFactor, &key) ||
        __builtin_add_overflow(key, n, &key))
        return 0;
    return key;
}

bool MatchBarcodeTemplate(const TBarcodeTemplate& tmpl, std::string_view code) {
    if (code.size() != tmpl.Mask.size()) return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char m = tmpl.Mask[i];
        if (IsDigit(m)) {
            if (code[i] != m) return false;
        } else if (m == 'n') {
            if (!IsDigit(code[i])) return false;
        } else if (m != 'Q' && m != 'q' && m != 'a' && m != 'S' && m != 's' && m != 'T') {
            return false;
        }
    }
    return true;
}

TMoney ParseCatalogPrice(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    if (i == field.size() || !(IsDigit(field[i]) || field[i] == '.')) return 0;
    double v = 0;
    const char* end = field.data() + field.size();
    auto [stop, ec] = std::from_chars(field.data() + i, end, v, std::chars_format::general);
    // Nothing may follow the number inside its field.
    if (ec != std::errc() || stop != end) return 0;
    double scaled = (negative ? -v : v) * static_cast<double>(kMoneyScale);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return 0;
    return static_cast<TMoney>(std::nearbyint(scaled));  // the default rounding: ties to even
}

int ParseCatalogTime(std::string_view field) {
    if (field.size() != 8) return 0;
    return TwoDigits(field.substr(0, 2)) * 3600 + TwoDigits(field.substr(3, 2)) * 60 + TwoDigits(field.substr(6, 2));
}

TItemsManager::TItemsManager(std::string folder) : TNotifyObject(std::move(folder)) {
    BarcodeTemplates = {
        {0, "299nnnnQQqqqT"},                   // weighed goods "299" + 4 digits, no discount
        {kHundredPercent, "29nnnnnQQqqqT"},     // weighed goods "29" + 5 digits
        {kHundredPercent, "nnnnnnnnnnnnn"},
        {kHundredPercent, "nnnnnnnnnnnn"},
        {kHundredPercent, "nnnnnnnn"},
        {kHundredPercent, "nnnnnn"},
        {kHundredPercent, "nnnnnnnnnn"},
        {kHundredPercent, "a"},                 // one-character code
    };
    SelectNewestCatalog();
    LoadCatalog();
}

TItemsManager::~TItemsManager() { CloseCatalog(); }

std::string TItemsManager::CurrentName() const {
    std::lock_guard<std::recursive_mutex> lock(Lock);
    return Current;
}

std::string TItemsManager::PendingName() const {
    std::lock_guard<std::recursive_mutex> lock(Lock);
    return Pending;
}

std::string TItemsManager::AcceptFile(const std::string& name) {
    if (!IsCatalogName(name, kCatalogTxtMask)) return {};
    std::lock_guard<std::recursive_mutex> lock(Lock);
    const std::string& ref = Pending.empty() ? Current : Pending;
    if (!ref.empty() && !AtLeastAsNew(name, ref)) return {};
    return Folder;
}

void TItemsManager::FileArrived(const std::string& name) {
    if (!IsCatalogName(name, kCatalogTxtMask)) return;
    std::string stale;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock);
        if (Pending.empty()) {
            Pending = name;
        } else if (Pending != name) {
            if (AtLeastAsNew(name, Pending)) {
                stale = Pending;
                Pending = name;
            } else {
                stale = name;
            }
        }
    }
    if (!stale.empty()) DeleteFileRetry(Folder, stale);
}

void TItemsManager::SelectNewestCatalog() {
    std::vector<std::string> found;
    auto collect = [&](const plat::TDirEntry& e) {
        if (!e.IsDir) found.push_back(e.Name);
        return false;
    };
    EnumFiles(JoinPath(Folder, kCatalogDatMask), collect);
    EnumFiles(JoinPath(Folder, kCatalogTxtMask), collect);
    std::string kept;
    for (const std::string& name : found) {
        if (kept.empty()) {
            kept = name;
        } else if (AtLeastAsNew(name, kept)) {
            // When the newer file takes the kept one's name on loading, the
            // rename replaces it in one step; otherwise the kept one goes now.
            const std::string asDat = name.substr(0, name.size() - 4) + ".dat";
            if (asDat != kept) DeleteFileRetry(Folder, kept);
            kept = name;
        } else {
            DeleteFileRetry(Folder, name);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(Lock);
    Current = kept;
}

bool TItemsManager::LoadCatalog() {
    CloseCatalog();
    std::string name = CurrentName();
    if (name.empty()) return false;
    const bool renamed = RenameToExt(Folder, name, ".dat");
    {
        std::lock_guard<std::recursive_mutex> lock(Lock);
        Current = name;
    }
    if (!renamed) return false;
    if (!File.Open(JoinPath(Folder, name), plat::TOpenMode::Read)) return false;
    const std::int64_t size = File.Size();
    // Offsets are 32-bit; two bytes are added after the data.
    if (size < 0 || size > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()) - 2) {
        File.Close();
        return false;
    }

    PosView().ProgressOpen(kLoadCaption, static_cast<int>(size / 100));
    auto data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size) + 2);
    std::int64_t got = 0;
    while (got < size) {
        const std::int64_t n = File.ReadAt(got, data.get() + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    if (got != size) {
        PosView().ProgressClose();
        File.Close();
        return false;
    }
    // The CR LF put after the data ends the last line.
    data[size] = '\r';
    data[size + 1] = '\n';
    const char* base = data.get();
    const std::size_t total = static_cast<std::size_t>(size);

    // A line ends at its LF (a CR before it is not part of the line); a short
    // line is read as if blank-padded, never past its end.
    const std::size_t lines = total / (kCatFixedLen + 2) + 16;  // most lines are 84 columns and CR LF
    Keys.reserve(lines);
    LineStarts.reserve(lines);
    std::size_t pos = 0;
    while (pos < total) {
        const char* p = base + pos;
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', total + 2 - pos));
        std::size_t len = static_cast<std::size_t>(lf - p);
        if (len > 0 && p[len - 1] == '\r') --len;
        std::int64_t key = 0;
        std::int64_t high = 0, low = 0;
        if (len >= kCatCodeAt + kCatCodeLen && EightDigits(p + kCatCodeAt, high) &&
            FiveDigits(p + kCatCodeAt + 8, low)) {
            // A full field of 13 digits, as bar codes are written.
            const std::int64_t n = high * 100000 + low;
            key = n == 0 ? 0 : n + 13 * kCodeLengthFactor;
        } else if (len > kCatCodeAt) {
            key = CodeToKey(p + kCatCodeAt, std::min(kCatCodeLen, len - kCatCodeAt));
        }
        Keys.push_back(key);
        LineStarts.push_back(static_cast<std::uint32_t>(pos));
        // Most lines are their fixed columns and CR LF: the next line is
        // taken to start there, so the walk need not wait for each search;
        // any other line takes the position of its LF.
        if (__builtin_expect(lf == p + kCatFixedLen + 1, 1))
            pos += kCatFixedLen + 2;
        else
            pos = PastLineEnd(base, lf);
        if (Keys.size() % kLinesPerStep == 0)
            PosView().ProgressStep(static_cast<int>(Keys.size() / kLinesPerStep) * kProgressStep);
    }
    LineStarts.push_back(static_cast<std::uint32_t>(total));
    BuildIndex();
    Contents = std::move(data);
    PosView().ProgressClose();
    return true;
}

// A slot holds the line number + 1 in its low half and the high half of the
// key's hash in its high half, so that a slot of another key is passed over
// without looking at that key's line.
constexpr std::uint64_t SlotOf(std::uint64_t hash, std::size_t line) {
    return (hash & 0xFFFFFFFF00000000ull) | (static_cast<std::uint64_t>(line) + 1);
}
constexpr bool SameHash(std::uint64_t slot, std::uint64_t hash) {
    return ((slot ^ hash) & 0xFFFFFFFF00000000ull) == 0;
}
constexpr std::size_t LineOf(std::uint64_t slot) { return static_cast<std::size_t>((slot & 0xFFFFFFFFull) - 1); }

void TItemsManager::BuildIndex() {
    std::size_t capacity = 16;
    while (capacity < Keys.size() * 2) capacity <<= 1;
    Slots.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    // Lines go in batches: the slots of the next batch are fetched while the
    // current one is put in, so that their cache misses overlap the work.
    constexpr std::size_t kBatch = 32;
    std::uint64_t hashes[2][kBatch];
    auto fetch = [&](std::size_t first, std::uint64_t* into) {
        const std::size_t count = std::min(kBatch, Keys.size() - first);
        for (std::size_t k = 0; k < count; ++k) {
            into[k] = HashKey(Keys[first + k]);
            __builtin_prefetch(&Slots[into[k] & mask], 1);
        }
    };
    if (!Keys.empty()) fetch(0, hashes[0]);
    for (std::size_t first = 0, b = 0; first < Keys.size(); first += kBatch, b ^= 1) {
        if (first + kBatch < Keys.size()) fetch(first + kBatch, hashes[b ^ 1]);
        const std::size_t count = std::min(kBatch, Keys.size() - first);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t line = first + k;
            const std::int64_t key = Keys[line];
            if (key == 0) continue;  // key 0 is never found
            const std::uint64_t hash = hashes[b][k];
            for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
                if (Slots[i] == 0) {
                    Slots[i] = SlotOf(hash, line);
                    break;
                }
                if (SameHash(Slots[i], hash) && Keys[LineOf(Slots[i])] == key) break;  // the first line of a code wins
            }
        }
    }
}

std::int64_t TItemsManager::FindLine(std::int64_t key) const {
    if (Slots.empty() || key == 0) return -1;
    const std::size_t mask = Slots.size() - 1;
    const std::uint64_t hash = HashKey(key);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (Slots[i] == 0) return -1;
        if (SameHash(Slots[i], hash) && Keys[LineOf(Slots[i])] == key) return static_cast<std::int64_t>(LineOf(Slots[i]));
    }
}

void TItemsManager::CloseCatalog() {
    Keys.clear();
    Keys.shrink_to_fit();
    Slots.clear();
    Slots.shrink_to_fit();
    LineStarts.clear();
    LineStarts.shrink_to_fit();
    Contents.reset();
    File.Close();
}

bool TItemsManager::ReadLine(std::uint32_t line) {
    const std::uint32_t from = LineStarts[line];
    const std::uint32_t to = LineStarts[line + 1];
    if (!Contents) return false;
    LineBuf.assign(Contents.get() + from, LineEnd(Contents.get() + from, to - from));
    return true;
}

std::int64_t TItemsManager::DecodeBarcode(const TBarcodeTemplate& tmpl, std::string_view code) {
    std::int64_t number = 0;
    std::int64_t digits = 0;
    std::int64_t quantity = 0;
    std::int64_t divisor = 1;
    const std::size_t n = std::min(code.size(), tmpl.Mask.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char m = tmpl.Mask[i];
        const unsigned char c = static_cast<unsigned char>(code[i]);
        if (IsDigit(m) || m == 'n') {
            number = number * 10 + (static_cast<int>(c) - '0');
            ++digits;
        } else if (m == 'Q' || m == 'q') {
            quantity = quantity * 10 + (static_cast<int>(c) - '0') * kMoneyScale;
            if (m == 'q') divisor *= 10;
        } else if (m == 'a') {
            number = number * 256 - static_cast<int>(c);
        }
    }
    FoundMaxDiscount = tmpl.MaxDiscount;
    // A weighed code sets the line's quantity to its weight, a weight of 0
    // included; any other code leaves the quantity the sale has already chosen.
    if (CarriesWeight(tmpl)) {
        if (quantity > 0) quantity = DivRoundEven(quantity, divisor);
        if (QuantityCallback) QuantityCallback(false, quantity);
    }
    if (number > 0) return number + digits * kCodeLengthFactor;
    return number;
}

std::int64_t TItemsManager::BarcodeToKey(std::string_view code) {
    for (const TBarcodeTemplate& t : BarcodeTemplates)
        if (MatchBarcodeTemplate(t, code) && WeightIsDigits(t, code)) return DecodeBarcode(t, code);
    return 0;
}

bool TItemsManager::FindItem(std::string_view code, double moment) {
    FoundKey = BarcodeToKey(code);
    if (FoundKey == 0) return false;
    const std::int64_t found = FindLine(FoundKey);
    if (found < 0 || !ReadLine(static_cast<std::uint32_t>(found))) return false;
    const std::string_view line = LineBuf;
    FoundName = std::string(Trim(Field(line, kCatNameAt, kCatNameLen)));
    FoundPrice = ParseCatalogPrice(Field(line, kCatPriceAt, kCatPriceLen));
    if (line.size() <= kCatFixedLen) return true;

    // Tail: an ignored field up to the first "$", then (start, end, price)
    // triples; the last triple whose start <= moment < end gives the price.
    std::string_view tail = line.substr(kCatFixedLen);
    std::size_t at = tail.find('$');
    if (at == std::string_view::npos) return true;
    tail.remove_prefix(at + 1);
    const plat::TDateParts parts = plat::DecodeDateTime(moment);
    const std::int64_t nowMs =
        ((static_cast<std::int64_t>(parts.Hour) * 60 + parts.Minute) * 60 + parts.Second) * 1000 + parts.Millisecond;
    // Takes the next field; false when the line ends before a "$".
    auto next = [&tail](std::string_view& field) {
        const std::size_t d = tail.find('$');
        field = tail.substr(0, d);
        if (d == std::string_view::npos) {
            tail = {};
            return false;
        }
        tail.remove_prefix(d + 1);
        return true;
    };
    for (;;) {
        std::string_view start, end, price;
        if (!next(start) || !next(end)) break;  // a triple cut short is not used
        const bool more = next(price);
        const std::int64_t fromMs = static_cast<std::int64_t>(ParseCatalogTime(start)) * 1000;
        const std::int64_t toMs = static_cast<std::int64_t>(ParseCatalogTime(end)) * 1000;
        if (fromMs <= nowMs && nowMs < toMs) FoundPrice = ParseCatalogPrice(price);
        if (!more) break;
    }
    return true;
}

bool TItemsManager::SwitchToNewCatalog() {
    std::string pending, old;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock);
        pending = Pending;
        old = Current;
    }
    if (pending.empty()) {
        if (old.empty()) {
            ShowError(kNoCatalog);
            return false;
        }
        if (Loaded()) return true;
        // Named but not loaded: one more try, and a note when it fails again.
        if (LoadCatalog()) return true;
        ShowError(kLoadFailed);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(Lock);
        Current = pending;
        Pending.clear();
    }
    if (LoadCatalog()) {
        // The old file goes only once the new one is in use; a new file of
        // the same name has replaced it in one rename already.
        const std::string now = CurrentName();
        if (!old.empty() && old != now) DeleteFileRetry(Folder, old);
        return true;
    }
    const std::string failed = CurrentName();
    ShowError(kLoadFailed);
    // Work goes on with the catalogue that was in use, while its file is still there.
    if (!old.empty() && old != failed) {
        {
            std::lock_guard<std::recursive_mutex> lock(Lock);
            Current = old;
        }
        LoadCatalog();
    }
    return false;
}
