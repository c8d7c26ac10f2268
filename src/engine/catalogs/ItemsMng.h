// The goods catalogue: the newest catalogue file in the program folder,
// indexed by goods key, and the look-up of goods by the code that a goods
// button, the keypad or an input device delivers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "Notifier.h"
#include "POSTypes.h"

// A key keeps the number of digits of its code: key = number + digits x 10^14.
constexpr std::int64_t kCodeLengthFactor = 100000000000000LL;
constexpr std::int64_t CodeLengthFactor = kCodeLengthFactor;

// Catalogue line layout: fixed columns, then an optional tail of time-of-day prices.
constexpr std::size_t kCatCodeAt = 6, kCatCodeLen = 13;
constexpr std::size_t kCatNameAt = 19, kCatNameLen = 50;
constexpr std::size_t kCatPriceAt = 69, kCatPriceLen = 15;
constexpr std::size_t kCatFixedLen = 84;

struct TBarcodeTemplate {
    TMoney MaxDiscount;  // largest discount percent (1,000,000 = 100 %)
    std::string Mask;    // one letter per character of the code
};

// The key of a catalogue code field (13 characters in a line).
std::int64_t CodeToKey(const char* field, std::size_t length);
// The code has exactly as many characters as the mask and each one matches its letter.
bool MatchBarcodeTemplate(const TBarcodeTemplate& tmpl, std::string_view code);
// A price field: right-aligned decimal number with "." (sign, fraction and
// exponent allowed) as a money value; 0 when it is not such a number.
TMoney ParseCatalogPrice(std::string_view field);
// A time field "hh:mm:ss" as seconds of the day; any other length is 00:00:00.
int ParseCatalogTime(std::string_view field);

// (check, value): the sale line's quantity or sum setter; true when taken.
using TLineValueCallback = std::function<bool(bool check, std::int64_t value)>;

class TItemsManager : public TNotifyObject {
public:
    // Chooses the newest catalogue in `folder` (deleting the older ones) and loads it.
    explicit TItemsManager(std::string folder);
    ~TItemsManager() override;

    // Watcher thread: claims "X????????_??????.txt" unless it is older than the
    // pending catalogue (or, with none pending, the one in use).
    std::string AcceptFile(const std::string& name) override;
    // Watcher thread: the arrived file becomes the pending catalogue when it is the newest.
    void FileArrived(const std::string& name) override;

    // GUI thread. True when the code's goods are in the catalogue; the Found*
    // fields then hold them. `moment` chooses the time-of-day price. A code
    // that carries a weight has passed it to QuantityCallback first.
    bool FindItem(std::string_view code, double moment);
    // GUI thread: takes the pending catalogue into use. False (with a note)
    // when there is no catalogue or it cannot be taken into use.
    bool SwitchToNewCatalog();

    // The key of a code by the first template that matches; 0 when none does.
    std::int64_t BarcodeToKey(std::string_view code);
    std::int64_t DecodeBarcode(const TBarcodeTemplate& tmpl, std::string_view code);

    void SelectNewestCatalog();
    bool LoadCatalog();
    void CloseCatalog();

    std::string CurrentName() const;
    std::string PendingName() const;
    bool Loaded() const { return File.IsOpen(); }
    std::size_t LineCount() const { return LineStarts.empty() ? 0 : LineStarts.size() - 1; }
    const std::vector<TBarcodeTemplate>& Templates() const { return BarcodeTemplates; }

    // Result of the last successful look-up. The name is in Windows-1251.
    std::int64_t FoundKey = 0;
    TMoney FoundPrice = 0;
    TMoney FoundMaxDiscount = 0;
    std::string FoundName;

    TLineValueCallback QuantityCallback;
    // Swapped together with QuantityCallback by the return look-up; decoding never makes a sum.
    TLineValueCallback SumCallback;

private:
    void BuildIndex();
    // The first line of the key, or -1.
    std::int64_t FindLine(std::int64_t key) const;
    // The line's bytes up to its line end, copied from Contents into LineBuf.
    bool ReadLine(std::uint32_t line);

    plat::TFile File;
    // The index: per line its key and offset (then the end of the data), and a
    // hash table of line numbers + 1 (0: empty) with the high half of their
    // key's hash, in which the first line of a key wins.
    std::vector<std::int64_t> Keys;
    std::vector<std::uint32_t> LineStarts;
    std::vector<std::uint64_t> Slots;
    std::string Current;                     // guarded by Lock
    std::string Pending;                     // guarded by Lock
    std::vector<TBarcodeTemplate> BarcodeTemplates;
    std::string LineBuf;
    // The catalogue's bytes as loaded: look-ups read their line from here, so
    // a sale never waits on the disk.
    std::unique_ptr<char[]> Contents;
};
