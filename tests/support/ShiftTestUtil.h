// Shared pieces of the shift-file tests: a temporary folder, a fixed clock,
// and builders for users, lines, payments and documents.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "DateTime.h"
#include "HistrMng.h"
#include "POSSet.h"
#include "RecordingView.h"
#include "SaleRecords.h"
#include "SessnMng.h"

namespace shifttest {

using TBytes = std::vector<std::uint8_t>;

constexpr TDateTime kNow = 46000.5;  // 8 December 2025, 12:00
// Has the plain function signature that plat::SetClockForTests takes a pointer to, so code reading
// the platform clock gets kNow at each call and times written by a test don't vary between runs.
inline double FixedNow() { return kNow; }

// The cast cuts toward zero, so half a unit is added away from zero first: Rub(1.5) is 15000.5 cut
// to 15000, and Rub(-1.5) is -15000.5 cut to -15000. It also mends products that fall just under a
// whole number in binary floating point.
constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }

class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp replaces the six X's in place, so the template has to be a writable string.
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/torvane-shift-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        Path = made ? made : "";
    }
    ~TTempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor; the code itself is ignored.
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    // Empty when the folder could not be made; the destructor then has nothing to remove.
    std::string Path;
};

inline TBytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that doesn't open gives no bytes, just like an empty one, so a test that must tell
    // them apart has to check for the file itself.
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Writes only the first `count` bytes, which lets a test store a file cut off in the middle.
// `count` must not exceed bytes.size(), and what the file held before is replaced.
inline void WriteBytes(const std::string& path, const TBytes& bytes, std::size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
}
inline void WriteBytes(const std::string& path, const TBytes& bytes) { WriteBytes(path, bytes, bytes.size()); }

template <class T>
void AppendRecord(TBytes& out, const T& record) {
    // Copies the record's memory as it lies, padding included and with no length in front, so T
    // must be a plain structure without pointers or strings of its own.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    out.insert(out.end(), p, p + sizeof record);
}

// "0a 1b ..." to bytes; blanks and line breaks are ignored.
inline TBytes Hex(const std::string& text) {
    TBytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // Digits are taken in pairs after everything else has been dropped, so "0a 1b" and "0a1b" give
    // the same two bytes. A lone digit at the end is ignored: "0a1" gives just 0a.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline TUserRecord MakeUser(std::int32_t level, const std::string& cp1251Name, const std::string& code,
                            std::int32_t number) {
    TUserRecord u{};
    u.Tag = 0x02000080;
    u.Rights = 1;
    u.Level = level;
    u.ConfigOffset = level == 1 ? -3 : 0;
    // Name and code are cut to fit, and the bytes after them stay zero from the initialisation
    // above. A name as long as the field leaves no closing zero.
    std::memcpy(u.Name, cp1251Name.data(), std::min<std::size_t>(cp1251Name.size(), sizeof u.Name));
    std::memcpy(u.LoginCode, code.data(), std::min<std::size_t>(code.size(), 43));
    u.UserNumber = number;
    return u;
}

inline TSaleLine MakeLine(std::int64_t key, const std::string& name, TMoney qty, TMoney price) {
    TSaleLine l{};
    l.Tag = kTagSaleLine;
    l.ItemKey = key;
    // The name is padded with blanks, not zeros, so the fill must come before the copy.
    std::memset(l.Name, ' ', sizeof l.Name);
    std::memcpy(l.Name, name.data(), std::min<std::size_t>(name.size(), sizeof l.Name));
    l.Quantity = qty;
    l.Price = price;
    l.MaxDiscount = kHundredPercent;
    // Quantity and price both carry the money scale, so one factor is divided out again: 1.250
    // (12500) at 129.90 (1299000) gives 1623750, which is 162.375. The integer division drops what
    // is left over; nothing is rounded to kopecks.
    l.Sum = qty * price / kMoneyScale;
    l.NetSum = l.Sum;
    return l;
}

inline TPaymentLine MakePayment(TPaymentMeans means, TMoney amount, const std::string& text = "") {
    return Payment(means, amount, text);
}

inline TClientBlock MakeClient(const std::string& card, const std::string& name, TMoney percent) {
    TClientBlock c{};
    c.Tag = kTagClientBlock;
    // Longer codes and names are cut without notice at 43 and 39 bytes.
    std::memcpy(c.CardCode, card.data(), std::min<std::size_t>(card.size(), 43));
    std::memcpy(c.ClientName, name.data(), std::min<std::size_t>(name.size(), 39));
    c.DiscountPercent = percent;
    return c;
}

// A whole sale document as AddDocument takes it (tag 0x03000000).
inline TBytes MakeReceipt(const std::vector<TSaleLine>& lines, const TClientBlock* client,
                          const std::vector<TPaymentLine>& payments, TMoney sum, TMoney change,
                          std::int32_t fiscal, std::int32_t callerNumber = 0) {
    TDocumentHeader h{};
    h.Tag = kTagDocumentNew;
    h.DocNumber = callerNumber;
    h.FiscalNumber = fiscal;
    h.Sum = sum;
    h.Change = change;
    // Both counts come from the vectors, so the header agrees with the records that follow. The
    // sum and the change are taken as given and not checked against the lines, which lets a test
    // build a document that doesn't add up.
    h.LineCount = static_cast<std::int32_t>(lines.size());
    h.PaymentCount = static_cast<std::int32_t>(payments.size());
    h.Kind = dkSale;
    TBytes out;
    AppendRecord(out, h);
    for (const auto& l : lines) AppendRecord(out, l);
    // The client block stands between the goods lines and the payments, and a null pointer leaves
    // it out altogether. No header field set here tells of it; it is marked by its own tag.
    if (client) AppendRecord(out, *client);
    for (const auto& p : payments) AppendRecord(out, p);
    return out;
}

// A registrar status with the given counters.
inline TRegistrarStatus MakeStatus(std::uint32_t z, std::uint32_t docs, std::uint32_t fiscal, TMoney total,
                                   const char* serial = "ZT000123") {
    TRegistrarStatus s{};
    // Zero-fills the rest of the field after a short serial; one that fills the field is stored
    // without a closing zero.
    std::strncpy(s.RegistrarSerial, serial, sizeof s.RegistrarSerial);
    s.ZCounter = z;
    s.DocCounter = docs;
    s.LastFiscalNumber = fiscal;
    s.SalesTotal = total;
    return s;
}

// The fixture of every suite: a temporary data folder, a fixed clock, default
// settings and a view that records the notes.
class TShiftTest : public ::testing::Test {
protected:
    // Clock and settings are global, so they are set anew before each test and one test's changes
    // don't reach the next. A suite with its own SetUp has to call this one first.
    void SetUp() override {
        plat::SetClockForTests(&FixedNow);
        PosSettings = DefaultPosSettings();
        PosSettings.DeskNumber = 7;
    }
    void TearDown() override { plat::SetClockForTests(nullptr); }

    std::vector<std::string> Errors() const { return View.NoteTexts(nkError); }
    std::vector<std::string> Questions() const { return View.NoteTexts(nkQuestion); }

    TTempFolder Dir;
    TRecordingView View;
};

}  // namespace shifttest
