#include "Reports.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "Autorize.h"
#include "BaseCalc.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "FilesLib.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "POSSet.h"
#include "POSTypes.h"
#include "ServiceLib.h"
#include "SessnMng.h"
#include "ShowNote.h"

namespace {

const char* const kNoReportsFolderText = "Не задана папка для отчетов - отчетность не создается!";
const char* const kNoCopiesFolderText = "Не задана папка для копий отчетов - дубликаты не созданы!";
const char* const kBadDocumentText = "Некорректная запись продажи !";
const char* const kReportSubfolder = "otchet";
const char* const kIncompleteText =
    "Отчет по смене неполный !\r\nФайл данных смены поврежден, в отчет вошли только\r\n"
    "документы до места повреждения.\r\nДокументов в отчете: ";
const char* const kIncompleteFileText = "\r\nфайл : ";

constexpr std::int64_t kSaleLineSize = sizeof(TSaleLine);
constexpr std::int64_t kClientSize = sizeof(TClientBlock);
constexpr std::int64_t kPaymentSize = sizeof(TPaymentLine);

// The ten totals of a report.
enum : int {
    rtSales = 0,
    rtReturns,
    rtSaleCash,
    rtReturnCash,
    rtSaleCard,
    rtReturnCard,
    rtSaleVoucher,
    rtReturnVoucher,
    rtSaleDinner,
    rtReturnDinner,
    rtTotalCount
};

// Pieces of a line are copied in blocks of this fixed size, which the
// compiler turns into a few moves instead of a call; what a block writes past
// its piece is overwritten by the next piece, and the room made for a block
// of lines leaves space for it.
constexpr std::size_t kSlack = 64;

// A text of the report in Windows-1251, held in one such block.
struct TText {
    char Bytes[kSlack] = {};
    std::size_t Size = 0;
    TText() = default;
    explicit TText(const std::string& cp1251) : Size(std::min(cp1251.size(), kSlack)) {
        std::memcpy(Bytes, cp1251.data(), Size);
    }
};

// The report's own texts in Windows-1251, converted once.
struct TReportTexts {
    TText Desk, Shift, Registrar, ZNumber;
    TText TotalLabels[rtTotalCount];
    TText Receipt, Client, Discount, ReturnOf, Payment;

    TReportTexts() {
        auto cp = [](const char* utf8) { return TText(plat::Utf8ToCp1251(utf8)); };
        auto label = [&](const char* utf8) { return TText(PadString(plat::Utf8ToCp1251(utf8), 22, ' ', psdRight)); };
        Desk = cp("Касса ");
        Shift = cp("Смена ");
        Registrar = cp("ФР");
        ZNumber = label("Zномер");
        const char* const totals[rtTotalCount] = {"ИтогПродаж",   "Возврат/аннулирование",
                                                  "ПродажаНал",   "ВозвратНал",
                                                  "ПродажаКарта", "ВозвратКарта",
                                                  "ПродажаКупоны", "ВозвратКупоны",
                                                  "ПродажаОбеды", "ВозвратОбеды"};
        for (int i = 0; i < rtTotalCount; ++i) TotalLabels[i] = label(totals[i]);
        Receipt = cp("Чек ");
        Client = cp("Клиент ");
        Discount = cp("Скидка ");
        ReturnOf = cp("Возврат по чеку ");
        Payment = cp("Оплата ");
    }
};

const TReportTexts& Texts() {
    static const TReportTexts texts;
    return texts;
}

// ---------------------------------------------------------------- formatting
// Numbers and dates are formatted here with std::to_chars, which knows no
// locale, so the report looks the same whatever the process locale says
// about separators. Every piece is written straight into the report's
// buffer; the room for a whole block is made before it is written.

// The room made for every line: more than the longest line (the widest
// numbers in every field of the widest line) and a copy block after it.
constexpr std::size_t kMaxLine = 256;
// Room for the head: its four lines, ten totals and the blank line.
constexpr std::size_t kHeadRoom = (4 + 10 + 1) * kMaxLine;
// The report's size grows by at least this much at a time.
constexpr std::size_t kGrowStep = 64 * 1024;

// The number of decimal digits of `value` (1 for 0): log10 from log2, then
// one comparison with the power of ten to correct it.
std::size_t DecimalDigits(std::uint64_t value) {
    static constexpr std::uint64_t kPowers[20] = {1ull,
                                                  10ull,
                                                  100ull,
                                                  1000ull,
                                                  10000ull,
                                                  100000ull,
                                                  1000000ull,
                                                  10000000ull,
                                                  100000000ull,
                                                  1000000000ull,
                                                  10000000000ull,
                                                  100000000000ull,
                                                  1000000000000ull,
                                                  10000000000000ull,
                                                  100000000000000ull,
                                                  1000000000000000ull,
                                                  10000000000000000ull,
                                                  100000000000000000ull,
                                                  1000000000000000000ull,
                                                  10000000000000000000ull};
    value |= 1;
    const std::size_t guess = static_cast<std::size_t>(std::bit_width(value)) * 1233 >> 12;
    return guess + 1 - (value < kPowers[guess] ? 1 : 0);
}

// Writes the `n` = DecimalDigits(value) digits of `value` at `at` and answers
// their end. Values of 32 bits are converted as such: that conversion takes
// half the time of the 64-bit one.
char* PutDigits(char* at, std::uint64_t value, std::size_t n) {
    if (value <= 0xFFFFFFFFull) return std::to_chars(at, at + n, static_cast<std::uint32_t>(value)).ptr;
    return std::to_chars(at, at + n, value).ptr;
}

// A writer into a buffer with room for what is written.
struct TCursor {
    char* P;

    void Put(char c) { *P++ = c; }
    void Put(const TText& t) {
        std::memcpy(P, t.Bytes, kSlack);
        P += t.Size;
    }
    void Put(std::string_view s) {
        std::memcpy(P, s.data(), s.size());
        P += s.size();
    }
    void EndLine() {
        P[0] = '\r';
        P[1] = '\n';
        P += 2;
    }
    // `n` (at most kSlack) blanks.
    void Blanks(std::size_t n) {
        std::memset(P, ' ', kSlack);
        P += n;
    }
    // A piece of `n` bytes held in a block of kSlack bytes.
    void PutBlock(const char* block, std::size_t n) {
        std::memcpy(P, block, kSlack);
        P += n;
    }
    // An unsigned decimal with at least Min digits ("%N.Nu"), converted in place.
    template <std::size_t Min>
    void Digits(std::uint64_t value) {
        static_assert(Min <= 20);
        const std::size_t n = DecimalDigits(value);
        if (n < Min) {
            std::memset(P, '0', 32);
            P += Min - n;
        }
        P = PutDigits(P, value, n);
    }
    template <std::size_t Min>
    void Digits32(std::int32_t value) {
        Digits<Min>(static_cast<std::uint32_t>(value));
    }
    // A character field of N bytes up to its terminator, cut to `width` or
    // padded with blanks on the right.
    template <std::size_t N>
    void Field(const char* field, std::size_t width) {
        static_assert(N <= kSlack);
        FieldUpTo<N>(field, strnlen(field, N), width);
    }
    // The first `length` bytes of a field of N bytes, cut or padded to `width` (at most kSlack).
    template <std::size_t N>
    void FieldUpTo(const char* field, std::size_t length, std::size_t width) {
        std::memcpy(P, field, N);
        const std::size_t n = std::min(length, width);
        std::memset(P + n, ' ', kSlack);
        P += width;
    }
    // A length-prefixed short string of the document header (a damaged length
    // byte is clamped), padded with blanks on the left to `width` when given.
    void ShortText(const char (&field)[20], std::size_t width = 0) {
        const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(field[0]), 19);
        if (n < width) Blanks(width - n);
        std::memcpy(P, field + 1, 19);
        P += n;
    }
    // A money value with Decimals (2 or 3) decimals and '.' as the separator,
    // rounded half away from zero, in at least `width` characters: right-aligned
    // ("%W.2f") or left-aligned with trailing blanks ("%-W.2f").
    template <int Decimals>
    void Money(TMoney raw, std::size_t width, bool leftAlign = false) {
        static_assert(Decimals == 2 || Decimals == 3);
        constexpr std::uint64_t unit = Decimals == 2 ? 100 : 10;
        std::uint64_t mag = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
        mag = (mag + unit / 2) / unit;  // in units of the last printed decimal
        const bool minus = raw < 0 && mag != 0;
        // At least one digit before the point.
        const std::size_t n = DecimalDigits(mag);
        const std::size_t digits = std::max<std::size_t>(n, Decimals + 1);
        const std::size_t length = (minus ? 1 : 0) + digits + 1;
        const std::size_t pad = length < width ? width - length : 0;
        if (!leftAlign) Blanks(pad);
        if (minus) Put('-');
        std::memset(P, '0', 8);
        char* end = PutDigits(P + (digits - n), mag, n);
        // The point goes before the last Decimals digits.
        for (int i = 0; i < Decimals; ++i) end[-i] = end[-i - 1];
        end[-Decimals] = '.';
        P = end + 1;
        if (leftAlign) Blanks(pad);
    }
    // A signed decimal padded with blanks on the left to `width` ("%Ns" of "%d").
    void Signed(std::int32_t value, std::size_t width = 0) {
        char buf[kSlack] = {};
        const auto n = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
        if (n < width) Blanks(width - n);
        PutBlock(buf, n);
    }
    // The user's number as "%6.6d" with a minus sign taking one of the six
    // places (the service utilities' number format).
    void UserNumber(std::int32_t value) {
        if (value >= 0) {
            Digits<6>(static_cast<std::uint32_t>(value));
            return;
        }
        const std::uint32_t mag = 0u - static_cast<std::uint32_t>(value);
        Put('-');
        if (mag < 100000)
            Digits<5>(mag);
        else
            Digits<6>(mag);
    }
};

// Date-times far outside the calendar (a damaged field) are shown as day 0.
plat::TDateParts DateParts(TDateTime dt) {
    if (!std::isfinite(dt) || dt < -657434.0 || dt > 2958466.0) dt = 0;
    return plat::DecodeDateTime(dt);
}

// "dd.mm.yy hh:mm:ss": each part is given a leading 1 so that one conversion
// gives all three with their leading zeros ("1dd1mm1yy").
void PutDateAndTime(TCursor& out, TDateTime dt) {
    const plat::TDateParts p = DateParts(dt);
    auto three = [&out](int a, int b, int c, char separator) {
        // Every part is below 100 (a calendar date and a time of day).
        const std::uint32_t v = (100u + static_cast<unsigned>(a)) * 1000000u +
                                (100u + static_cast<unsigned>(b)) * 1000u + (100u + static_cast<unsigned>(c));
        char buf[16] = {};
        std::to_chars(buf, buf + sizeof buf, v);
        const char text[8] = {buf[1], buf[2], separator, buf[4], buf[5], separator, buf[7], buf[8]};
        std::memcpy(out.P, text, 8);
        out.P += 8;
    };
    three(p.Day, p.Month, ((p.Year % 100) + 100) % 100, '.');
    out.Put(' ');
    three(p.Hour, p.Minute, p.Second, ':');
}

// The text of a fixed character field up to its terminator.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Exact 64-bit addition; a total of a damaged file stops at the limit.
void AddTo(TMoney& total, TMoney amount) { total = SaturatingAdd(total, amount); }

template <class T>
T RecordAt(const std::vector<std::uint8_t>& body, std::int64_t offset) {
    T r;
    std::memcpy(&r, body.data() + offset, sizeof r);
    return r;
}
std::uint32_t TagAt(const std::vector<std::uint8_t>& body, std::int64_t offset) {
    return RecordAt<std::uint32_t>(body, offset);
}

// ----------------------------------------------------------- document blocks

class TReportBuilder {
public:
    explicit TReportBuilder(const TReportMessages& messages) : Messages(messages) {}

    // Appends the block of the document loaded in `file`.
    void Document(TSessionManager& file);
    // Header lines, totals and the document blocks.
    // Moves the text out; the builder is spent.
    std::string Text(const TShiftRecord& header);

private:
    // A cursor at the end of the blocks with room for `lines` more lines.
    TCursor Room(std::size_t lines);
    void Grow(std::size_t need);
    // The header lines and totals (Windows-1251, CR LF lines) into `head`; their size.
    std::size_t Head(const TShiftRecord& header, char* head) const;
    void Skipped() {
        if (Messages) Messages(kBadDocumentText);
    }
    // Where the payments begin (after the lines and a client block); -1 when
    // the records named by the header do not lie within the body.
    static std::int64_t PaymentsAt(const TDocumentHeader& h, const std::vector<std::uint8_t>& body, bool& client);
    // Every line slot holds a sale line and every payment slot a payment line.
    static bool RecordsOfTheirKinds(const TDocumentHeader& h, const std::vector<std::uint8_t>& body,
                                    std::int64_t payAt);

    const TReportMessages& Messages;
    TMoney Totals[rtTotalCount] = {};
    // The report: room for its head (HeadSize bytes), then the document
    // blocks, up to Used bytes; the rest is room still free.
    std::string Out;
    std::size_t HeadSize = 0;
    std::size_t Used = 0;
    std::vector<std::uint8_t> Body;
};

// The string's room is reserved in large steps, but its size grows in small
// ones: what a resize fills with zeros is written over while it is still in
// the cache, instead of the whole room being filled at first.
void TReportBuilder::Grow(std::size_t need) {
    if (need > Out.capacity()) {
        std::size_t capacity = std::max<std::size_t>(Out.capacity() * 2, 1 << 16);
        while (capacity < need) capacity *= 2;
        Out.reserve(capacity);
    }
    Out.resize(std::min(Out.capacity(), std::max(need, Out.size() + kGrowStep)));
}

TCursor TReportBuilder::Room(std::size_t lines) {
    const std::size_t need = Used + lines * kMaxLine;
    if (need > Out.size()) Grow(need);
    return TCursor{Out.data() + Used};
}

bool TReportBuilder::RecordsOfTheirKinds(const TDocumentHeader& h, const std::vector<std::uint8_t>& body,
                                         std::int64_t payAt) {
    for (std::int32_t i = 0; i < h.LineCount; ++i)
        if (TagType(TagAt(body, kSaleLineSize * i)) != TagType(kTagSaleLine)) return false;
    for (std::int32_t i = 0; i < h.PaymentCount; ++i)
        if (TagType(TagAt(body, payAt + kPaymentSize * i)) != TagType(kTagPaymentLine)) return false;
    return true;
}

std::int64_t TReportBuilder::PaymentsAt(const TDocumentHeader& h, const std::vector<std::uint8_t>& body,
                                        bool& client) {
    client = false;
    const auto size = static_cast<std::int64_t>(body.size());
    if (h.LineCount < 0 || h.PaymentCount < 0) return -1;
    std::int64_t pos = kSaleLineSize * h.LineCount;
    if (pos > size) return -1;
    if (size - pos >= kClientSize && TagAt(body, pos) == kTagClientBlock) {
        client = true;
        pos += kClientSize;
    }
    if (kPaymentSize * h.PaymentCount > size - pos) return -1;
    return pos;
}

void TReportBuilder::Document(TSessionManager& file) {
    const TReportTexts& tx = Texts();
    const TDocumentHeader& h = file.DocHeader;
    const std::int64_t bodySize = file.DocLength - kDocumentHeaderSize;
    if (bodySize < 4) {
        Skipped();
        return;
    }
    Body.resize(static_cast<std::size_t>(bodySize));
    if (!file.ReadDocumentBody(Body.data(), Body.size())) {
        Skipped();
        return;
    }
    const std::uint32_t first = TagAt(Body, 0);
    if (first == kTagX1Marker) return;
    if (first != kTagSaleLine && first != kTagCashRecord) {
        Skipped();
        return;
    }
    const bool goods = h.Kind == dkSale || h.Kind == dkReturn;
    bool client = false;
    const std::int64_t payAt = PaymentsAt(h, Body, client);
    if (payAt < 0) {
        Skipped();
        return;
    }
    // Records of another kind where lines or payments must be: a damaged document.
    if (goods && !RecordsOfTheirKinds(h, Body, payAt)) {
        Skipped();
        return;
    }

    // The report is about half as long as the shift file: room for somewhat
    // more at first, so that it seldom has to grow. The head comes first; its
    // size does not depend on the totals (each is written in 20 characters),
    // so its room is known before the totals are.
    if (Out.empty()) {
        Grow(static_cast<std::size_t>(std::max<std::int64_t>(file.FileSize(), 0)) / 8 * 5);
        char head[kHeadRoom];
        HeadSize = Head(file.Header, head);
        Used = HeadSize;
    }
    // The counts lie within the body, so the block's size is bounded by them.
    TCursor out = Room(5 + static_cast<std::size_t>(goods ? h.LineCount + h.PaymentCount : 0));
    const TUserRecord& user = file.UserHeader;
    out.Put(tx.Receipt);
    out.Digits32<8>(h.DocNumber);
    out.Put('/');
    out.Digits32<6>(h.Reserved44);
    out.Put(' ');
    PutDateAndTime(out, h.DocTime);
    out.Put(' ');
    out.Digits<1>(static_cast<unsigned>(h.Kind) + 1u);
    out.Put(' ');
    out.Money<2>(h.Sum, 12);
    out.Put(' ');
    out.UserNumber(user.UserNumber);
    out.Put(' ');
    out.Field<sizeof user.Name>(user.Name, 20);
    out.EndLine();

    if (goods) {
        const bool sale = h.Kind == dkSale;
        if (client) {
            const auto c = RecordAt<TClientBlock>(Body, payAt - kClientSize);
            if (c.DiscountPercent != 0) {
                out.Put(tx.Client);
                out.Money<2>(c.DiscountPercent, 5);
                out.Put("% ");
                out.Field<sizeof c.CardCode>(c.CardCode, 13);
                out.Put(' ');
                out.Field<sizeof c.ClientName>(c.ClientName, 50);
                out.EndLine();
            }
        }
        if (h.ManualDiscount != 0) {
            out.Put(tx.Discount);
            out.Money<2>(h.ManualDiscount, 6);
            out.Put("% ");
            out.Signed(h.DiscountUserNumber, 6);
            out.Put(' ');
            out.ShortText(h.DiscountUserName, 20);
            out.EndLine();
        }
        if (!sale) {
            out.Put(tx.ReturnOf);
            out.Digits32<8>(h.RefReceipt);
            out.Put(' ');
            out.Digits32<2>(h.RefDesk);
            out.Put(' ');
            out.Digits32<3>(h.RefShift);
            out.EndLine();
        }
        for (std::int32_t i = 0; i < h.LineCount; ++i) {
            const auto l = RecordAt<TSaleLine>(Body, kSaleLineSize * i);
            if (l.Quantity <= 0) continue;
            // The code's number without its digit count; a one-character code
            // (a negative key) shows its character's value.
            std::int64_t code = l.ItemKey % CodeLengthFactor;
            if (code < 0) code = -code;
            out.Digits<13>(static_cast<std::uint64_t>(code));
            out.Put(' ');
            out.Money<3>(l.Quantity, 11);
            out.Put(' ');
            out.Money<2>(l.Sum, 10);
            out.Put(' ');
            out.Money<2>(l.NetSum, 10);
            out.EndLine();
        }
        // As in the shift file's own totals, a document of sum 0 (a cancelled
        // return or annulment) moves no money: its payments count nowhere.
        const bool movesMoney = h.Sum != 0;
        for (std::int32_t i = 0; i < h.PaymentCount; ++i) {
            const auto p = RecordAt<TPaymentLine>(Body, payAt + kPaymentSize * i);
            int total;
            char kind;
            switch (p.Means) {
                case pmCash:
                    kind = '1';
                    total = rtSaleCash;
                    break;
                case pmCard:
                    kind = '2';
                    total = rtSaleCard;
                    break;
                case pmVoucher:
                    kind = '3';
                    total = rtSaleVoucher;
                    break;
                case pmDinner:
                    kind = '4';
                    total = rtSaleDinner;
                    break;
                default:
                    continue;
            }
            out.Put(tx.Payment);
            out.Put(kind);
            out.Put(' ');
            out.Money<2>(p.Amount, 12);
            out.Put(' ');
            out.ShortText(h.EmployeeCode);
            if (p.Means == pmCard) {
                // The card number: the card text up to its first "=".
                const char* record = reinterpret_cast<const char*>(Body.data() + payAt + kPaymentSize * i);
                const char* text = record + offsetof(TPaymentLine, Text);
                const std::size_t length = strnlen(text, sizeof p.Text);
                const void* equals = std::memchr(text, '=', length);
                out.Put(' ');
                out.FieldUpTo<sizeof p.Text>(
                    text, equals ? static_cast<std::size_t>(static_cast<const char*>(equals) - text) : length, 20);
                out.Put(' ');
                out.Field<sizeof p.DocNumber>(record + offsetof(TPaymentLine, DocNumber), 20);
            }
            out.EndLine();
            if (movesMoney) AddTo(Totals[sale ? total : total + 1], p.Amount);
        }
        if (sale) {
            if (movesMoney) AddTo(Totals[rtSaleCash], SaturatingSub(TMoney{0}, h.Change));
            AddTo(Totals[rtSales], h.Sum);
        } else {
            if (movesMoney) AddTo(Totals[rtReturnCash], SaturatingSub(TMoney{0}, h.Change));
            AddTo(Totals[rtReturns], SaturatingSub(TMoney{0}, h.Sum));
        }
    }
    out.Put(h.NotConfirmed == 0 ? '+' : '-');
    out.EndLine();
    Used = static_cast<std::size_t>(out.P - Out.data());
}

std::size_t TReportBuilder::Head(const TShiftRecord& header, char* head) const {
    const TReportTexts& tx = Texts();
    TCursor out{head};
    out.Put(tx.Desk);
    out.Digits32<2>(header.DeskNumber);
    out.EndLine();
    out.Put(tx.Shift);
    out.Digits32<3>(header.ShiftNumber);
    out.EndLine();
    out.Put(tx.Registrar);
    out.Put(FieldText(header.RegistrarSerial));
    out.EndLine();
    out.Put(tx.ZNumber);
    out.Digits<6>(static_cast<std::uint32_t>(header.ZCounter) + 1u);
    out.EndLine();
    for (int i = 0; i < rtTotalCount; ++i) {
        out.Put(tx.TotalLabels[i]);
        out.Money<2>(Totals[i], 20, true);
        out.EndLine();
    }
    out.Put(' ');
    out.EndLine();
    return static_cast<std::size_t>(out.P - head);
}

std::string TReportBuilder::Text(const TShiftRecord& header) {
    char head[kHeadRoom];
    const std::size_t size = Head(header, head);
    if (size == HeadSize) {
        // The head goes into the room left for it in front of the blocks.
        std::memcpy(Out.data(), head, size);
        Out.resize(Used);
        return std::move(Out);
    }
    // No document (no room made), or a header that changed its size meanwhile.
    std::string text(head, size);
    text.append(Out, HeadSize, Used - HeadSize);
    return text;
}

// The folder (Windows-1251 setting) mapped onto this machine, without a trailing separator.
std::string MappedFolder(const std::string& setting) {
    std::string path = plat::MapWindowsPath(plat::Cp1251ToUtf8(setting));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "otchet" under the folder, each level made when missing; a failure shows
// itself when the file is written.
std::string ReportFolder(const std::string& setting) {
    const std::string base = MappedFolder(setting);
    EnsureDirectory(base);
    const std::string folder = plat::Join(base, kReportSubfolder);
    EnsureDirectory(folder);
    return folder;
}

}  // namespace

TReportFolders SettingsReportFolders() {
    TReportFolders f;
    f.Reports = std::string(PosSettings.ReportsFolder, strnlen(PosSettings.ReportsFolder, sizeof PosSettings.ReportsFolder));
    f.Copies = std::string(PosSettings.ReportCopiesFolder,
                           strnlen(PosSettings.ReportCopiesFolder, sizeof PosSettings.ReportCopiesFolder));
    return f;
}

std::uint8_t NextReportSequence() {
    std::uint8_t current = ReportRunSequence.load();
    std::uint8_t next;
    do {
        next = current >= 99 ? 1 : static_cast<std::uint8_t>(current + 1);
    } while (!ReportRunSequence.compare_exchange_weak(current, next));
    return next;
}

std::string ReportFileName(const TShiftRecord& header, bool final, std::uint8_t sequence) {
    const plat::TDateParts p = DateParts(header.LastDocTime);
    const auto day = static_cast<unsigned>(p.Day);
    const auto month = static_cast<unsigned>(p.Month);
    char name[kMaxLine];  // the cursor writes whole blocks past each piece
    TCursor out{name};
    if (final) {
        out.Put('T');
        out.Digits<2>(sequence);
    } else {
        out.Put('X');
        out.Digits<2>(static_cast<unsigned>(((p.Year % 100) + 100) % 100));
    }
    out.Digits<2>(month);
    out.Digits<2>(day);
    out.Signed(header.DeskNumber);
    out.Put('.');
    out.Digits32<3>(header.ShiftNumber);
    return std::string(name, out.P);
}

bool BuildShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, std::string& text) {
    int documents = 0;
    return BuildShiftReport(shiftFile, messages, text, documents);
}

bool BuildShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, std::string& text,
                      int& documents) {
    text.clear();
    documents = 0;
    TReportBuilder builder(messages);
    bool walked = true;
    const bool ok = shiftFile.EnumUsers([&](TSessionManager& file) {
        const bool docs = file.EnumDocuments([&](TSessionManager& f) {
            builder.Document(f);
            ++documents;
            return false;
        });
        if (!docs) walked = false;
        return !docs;  // a damaged block stops the walk
    }, true);
    // What was walked is reported; the caller says that it is not all.
    text = builder.Text(shiftFile.Header);
    return ok && walked;
}

bool WriteShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, bool final) {
    return WriteShiftReport(shiftFile, messages, final, SettingsReportFolders());
}

bool WriteShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, bool final,
                      const TReportFolders& folders) {
    if (final && shiftFile.Header.ShiftNumber == 0) return false;
    if (folders.Reports.empty()) {
        if (messages) messages(kNoReportsFolderText);
        return false;
    }
    const std::string folder = ReportFolder(folders.Reports);
    const std::uint8_t sequence = final ? NextReportSequence() : 0;
    const std::string name = ReportFileName(shiftFile.Header, final, sequence);

    std::string text;
    int documents = 0;
    const bool complete = BuildShiftReport(shiftFile, messages, text, documents);
    if (!plat::WriteWholeFile(plat::Join(folder, name), text)) return false;
    if (!complete) {
        // The report holds the documents before the damage; whoever reads it must know.
        const std::string note = kIncompleteText + std::to_string(documents) + kIncompleteFileText +
                                 plat::BaseName(shiftFile.FileName());
        if (messages)
            messages(note);
        else
            ShowInfo(note);
    }

    if (!folders.Copies.empty() && folders.Copies != folders.Reports) {
        plat::WriteWholeFile(plat::Join(ReportFolder(folders.Copies), name), text);
    } else if (messages) {
        messages(kNoCopiesFolderText);
    }
    return true;
}

bool WriteInterimReport(const THistoryManager& history) {
    return WriteInterimReport(history, SettingsReportFolders());
}

bool WriteInterimReport(const THistoryManager& history, const TReportFolders& folders) {
    TSessionManager view;
    if (!history.OpenReader(view)) return false;
    return WriteShiftReport(view, {}, true, folders);
}
