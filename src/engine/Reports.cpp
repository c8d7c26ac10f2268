/*
 * Turns one shift's session file into a text report with CR LF line ends and writes it to the
 * reports folder and, when one is set, a copies folder. WriteShiftReport chooses the folder and
 * name, then BuildShiftReport walks the users and their documents and hands each document to a
 * TReportBuilder. The builder gathers the printed blocks and the ten totals in the same pass;
 * because the totals stand above the blocks in the text, the two are joined only after the walk.
 * Damage does not discard the work: a bad document is reported and left out, and when the walk
 * breaks off, the part before the break is still written.
 */
#include "Reports.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Autorize.h"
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

// Records lie back to back in a document body, so these sizes serve as strides: line i starts at
// kSaleLineSize * i. They are 64-bit so that a product with a 32-bit count from the file cannot
// overflow.
constexpr std::int64_t kSaleLineSize = sizeof(TSaleLine);
constexpr std::int64_t kClientSize = sizeof(TClientBlock);
constexpr std::int64_t kPaymentSize = sizeof(TPaymentLine);

// The ten totals of a report.
enum : int {
    // Each sale total is followed directly by its return counterpart, and Document relies on that
    // when it picks total + 1. The order is also the print order and must match the labels in
    // TReportTexts.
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

// The report's own texts in Windows-1251, converted once.
struct TReportTexts {
    std::string Desk, Shift, Registrar, ZNumber;
    std::string TotalLabels[rtTotalCount];
    std::string Receipt, Client, Discount, ReturnOf, Payment;

    // Labels are padded after the conversion, because a Cyrillic letter is one byte in
    // Windows-1251 but two in UTF-8; padding first would break the column. The longest label has
    // 21 letters, so 22 leaves one blank before the amount.
    TReportTexts() {
        auto cp = [](const char* utf8) { return plat::Utf8ToCp1251(utf8); };
        auto label = [&](const char* utf8) { return PadString(cp(utf8), 22, ' ', psdRight); };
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

// Built on the first call; the language guarantees a single construction even when two threads
// arrive together.
const TReportTexts& Texts() {
    static const TReportTexts texts;
    return texts;
}

// ---------------------------------------------------------------- formatting
// Numbers and dates are formatted here by hand, so the report looks the same
// whatever the process locale says about separators.

// An unsigned decimal with at least `digits` digits ("%N.Nu").
std::string Digits(std::uint64_t value, int digits) {
    // A 64-bit value has at most 20 digits and the widest request here is 13, so the buffer is
    // large enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*" PRIu64, digits, value);
    return buf;
}
// The value is read as unsigned, so a negative number from a damaged record prints as a large one,
// wider than its column: -1 gives 4294967295.
std::string Digits32(std::int32_t value, int digits) { return Digits(static_cast<std::uint32_t>(value), digits); }

// Text cut to `width` or padded with blanks on the right.
std::string Fit(const std::string& text, int width) { return PadString(text, width, ' ', psdRight); }

// Text padded with blanks on the left to at least `width` ("%Ns").
std::string RightAlign(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A money value with `decimals` (2 or 3) decimals and '.' as the separator,
// rounded half away from zero, in at least `width` characters: right-aligned
// ("%W.2f") or left-aligned with trailing blanks ("%-W.2f").
std::string Money(TMoney raw, int decimals, std::size_t width, bool leftAlign = false) {
    // The sign is taken off in 128 bits, since the most negative 64-bit amount has no positive
    // counterpart in 64 bits.
    unsigned __int128 mag = raw < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(raw))
                                    : static_cast<unsigned __int128>(raw);
    // A raw amount carries four decimals, so unit becomes 100 for two printed decimals and 10 for
    // three. With two decimals, raw 12345 gives (12345 + 50) / 100 = 123 and prints 1.23, while
    // raw 12350 gives 124 and prints 1.24.
    std::uint64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    mag = (mag + unit / 2) / unit;  // in units of the last printed decimal
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const auto whole = static_cast<std::uint64_t>(mag / scale);
    const auto frac = static_cast<std::uint64_t>(mag % scale);
    // An amount that rounds to nothing loses its minus: raw -49 with two decimals prints 0.00.
    std::string text = (raw < 0 && mag != 0) ? "-" : "";
    text += Digits(whole, 1);
    text += '.';
    text += Digits(frac, decimals);
    if (text.size() >= width) return text;
    return leftAlign ? text + std::string(width - text.size(), ' ') : RightAlign(text, width);
}

// Date-times far outside the calendar (a damaged field) are shown as day 0.
plat::TDateParts DateParts(TDateTime dt) {
    // The finiteness test is needed besides the range: both comparisons are false for a NaN, which
    // would otherwise reach the decoder.
    if (!std::isfinite(dt) || dt < -657434.0 || dt > 2958466.0) dt = 0;
    return plat::DecodeDateTime(dt);
}

// "dd.mm.yy".
std::string DateText(TDateTime dt) {
    const plat::TDateParts p = DateParts(dt);
    // The double remainder keeps the year's two digits within 0..99 for a negative year too: -1 %
    // 100 is -1, and (-1 + 100) % 100 is 99.
    return Digits(static_cast<unsigned>(p.Day), 2) + "." + Digits(static_cast<unsigned>(p.Month), 2) + "." +
           Digits(static_cast<unsigned>(((p.Year % 100) + 100) % 100), 2);
}

// "hh:mm:ss".
std::string TimeText(TDateTime dt) {
    const plat::TDateParts p = DateParts(dt);
    return Digits(static_cast<unsigned>(p.Hour), 2) + ":" + Digits(static_cast<unsigned>(p.Minute), 2) + ":" +
           Digits(static_cast<unsigned>(p.Second), 2);
}

// The text of a fixed character field up to its terminator.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    // A field filled to its last character has no terminator, so the search is bounded by N and
    // the whole field is then the text.
    return std::string(field, strnlen(field, N));
}

// Exact 64-bit addition; an overflow wraps instead of being undefined.
void AddTo(TMoney& total, TMoney amount) {
    total = static_cast<TMoney>(static_cast<std::uint64_t>(total) + static_cast<std::uint64_t>(amount));
}

// Copies the record out, because a record inside a byte buffer may not be aligned for its type.
// There is no bounds check here: the caller must already know that the offset plus the record size
// lies within the body.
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
    std::string Text(const TShiftRecord& header) const;

private:
    void Line(const std::string& text) {
        Blocks += text;
        Blocks += "\r\n";
    }
    void Skipped() {
        if (Messages) Messages(kBadDocumentText);
    }
    // Where the payments begin (after the lines and a client block); -1 when
    // the records named by the header do not lie within the body.
    static std::int64_t PaymentsAt(const TDocumentHeader& h, const std::vector<std::uint8_t>& body, bool& client);
    // Every line slot holds a sale line and every payment slot a payment line.
    static bool RecordsOfTheirKinds(const TDocumentHeader& h, const std::vector<std::uint8_t>& body,
                                    std::int64_t payAt);

    // Held by reference, so the callback must outlive the builder. It may be empty, which is why
    // Skipped tests it before calling.
    const TReportMessages& Messages;
    // Raw four-decimal amounts, rounded only when Text prints them, so rounding errors do not add
    // up over the shift.
    TMoney Totals[rtTotalCount] = {};
    std::string Blocks;
    // Kept between documents so that its storage is reused. Document resizes it to the exact body
    // size, which the bounds checks in PaymentsAt rely on.
    std::vector<std::uint8_t> Body;
};

// Compares only the type part of each tag. It must run after PaymentsAt has accepted the counts,
// because it reads the tags without checking the bounds itself.
bool TReportBuilder::RecordsOfTheirKinds(const TDocumentHeader& h, const std::vector<std::uint8_t>& body,
                                         std::int64_t payAt) {
    for (std::int32_t i = 0; i < h.LineCount; ++i)
        if (TagType(TagAt(body, kSaleLineSize * i)) != TagType(kTagSaleLine)) return false;
    for (std::int32_t i = 0; i < h.PaymentCount; ++i)
        if (TagType(TagAt(body, payAt + kPaymentSize * i)) != TagType(kTagPaymentLine)) return false;
    return true;
}

// Walks the layout region by region: the lines, an optional client block, then the payments. With
// 3 lines and 2 payments the body must hold at least that many records of each; bytes left over
// after the payments are tolerated.
std::int64_t TReportBuilder::PaymentsAt(const TDocumentHeader& h, const std::vector<std::uint8_t>& body,
                                        bool& client) {
    client = false;
    const auto size = static_cast<std::int64_t>(body.size());
    // A negative count would give an offset before the start of the buffer, so it is refused
    // before any position is computed.
    if (h.LineCount < 0 || h.PaymentCount < 0) return -1;
    std::int64_t pos = kSaleLineSize * h.LineCount;
    if (pos > size) return -1;
    // The size is tested first, since a body that ends with its lines has no tag to read here. The
    // block is recognised by its tag, and the client flag tells the caller that it lies just
    // before the returned offset.
    if (size - pos >= kClientSize && TagAt(body, pos) == kTagClientBlock) {
        client = true;
        pos += kClientSize;
    }
    if (kPaymentSize * h.PaymentCount > size - pos) return -1;
    return pos;
}

// All checks come before any output: nothing is added to Blocks or Totals until the body has been
// read, its first tag recognised and its records located. A refused document therefore leaves no
// half-printed block behind.
void TReportBuilder::Document(TSessionManager& file) {
    const TReportTexts& tx = Texts();
    const TDocumentHeader& h = file.DocHeader;
    const std::int64_t bodySize = file.DocLength - kDocumentHeaderSize;
    // The first tag alone takes 4 bytes. A negative size, from a document length smaller than the
    // header, also has to stop here, before the cast to an unsigned size turns it into a huge one.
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
    // Left out without a message, unlike the damaged documents around it.
    if (first == kTagX1Marker) return;
    if (first != kTagSaleLine && first != kTagCashRecord) {
        Skipped();
        return;
    }
    // Only sales and returns get lines, payments and totals. Another kind prints just its first
    // line and the closing sign, but the counts in its header must still fit the body.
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

    const TUserRecord& user = file.UserHeader;
    std::int32_t userNumber = user.UserNumber;
    // The number after the time is the kind, printed one higher than it is stored, so a stored 0
    // shows as 1. Names are cut or padded to a fixed width to keep the columns in place.
    Line(tx.Receipt + Digits32(h.DocNumber, 8) + "/" + Digits32(h.Reserved44, 6) + " " + DateText(h.DocTime) +
         " " + TimeText(h.DocTime) + " " + Digits(static_cast<unsigned>(h.Kind) + 1u, 1) + " " +
         Money(h.Sum, 2, 12) + " " + FormatNumber(&userNumber, nkInteger, "%6.6d") + " " +
         Fit(FieldText(user.Name), 20));

    if (goods) {
        const bool sale = h.Kind == dkSale;
        if (client) {
            // PaymentsAt returned the offset just past the client block, so one record back is
            // where the block starts.
            const auto c = RecordAt<TClientBlock>(Body, payAt - kClientSize);
            // A client without a discount gets no line. The percentage has four decimals like
            // money, so a stored 50000 prints as 5.00.
            if (c.DiscountPercent != 0)
                Line(tx.Client + Money(c.DiscountPercent, 2, 5) + "% " + Fit(FieldText(c.CardCode), 13) + " " +
                     Fit(FieldText(c.ClientName), 50));
        }
        if (h.ManualDiscount != 0)
            Line(tx.Discount + Money(h.ManualDiscount, 2, 6) + "% " +
                 RightAlign(std::to_string(h.DiscountUserNumber), 6) + " " +
                 RightAlign(ShortString(h.DiscountUserName), 20));
        if (!sale)
            Line(tx.ReturnOf + Digits32(h.RefReceipt, 8) + " " + Digits32(h.RefDesk, 2) + " " +
                 Digits32(h.RefShift, 3));
        for (std::int32_t i = 0; i < h.LineCount; ++i) {
            const auto l = RecordAt<TSaleLine>(Body, kSaleLineSize * i);
            // A line without a positive quantity is not printed. The totals are not affected,
            // because they are built from the header and the payments, not from the lines.
            if (l.Quantity <= 0) continue;
            // The code's number without its digit count; a one-character code
            // (a negative key) shows its character's value.
            std::int64_t code = l.ItemKey % CodeLengthFactor;
            if (code < 0) code = -code;
            Line(Digits(static_cast<std::uint64_t>(code), 13) + " " + Money(l.Quantity, 3, 11) + " " +
                 Money(l.Sum, 2, 10) + " " + Money(l.NetSum, 2, 10));
        }
        const std::string employee = ShortString(h.EmployeeCode);
        // As in the shift file's own totals, a document of sum 0 (a cancelled
        // return or annulment) moves no money: its payments count nowhere.
        const bool movesMoney = h.Sum != 0;
        for (std::int32_t i = 0; i < h.PaymentCount; ++i) {
            const auto p = RecordAt<TPaymentLine>(Body, payAt + kPaymentSize * i);
            const std::string amount = Money(p.Amount, 2, 12);
            int total;
            // Each known means of payment prints its own line and selects the sale-side total; the
            // choice between sale and return is made once, after the switch.
            switch (p.Means) {
                case pmCash:
                    Line(tx.Payment + "1 " + amount + " " + employee);
                    total = rtSaleCash;
                    break;
                case pmCard: {
                    std::string card = FieldText(p.Text);
                    // Only the part before the first '=' is printed: "1234=56" gives "1234".
                    // Without a '=' find returns npos and substr keeps the whole text.
                    card = card.substr(0, card.find('='));
                    Line(tx.Payment + "2 " + amount + " " + employee + " " + Fit(card, 20) + " " +
                         Fit(FieldText(p.DocNumber), 20));
                    total = rtSaleCard;
                    break;
                }
                case pmVoucher:
                    Line(tx.Payment + "3 " + amount + " " + employee);
                    total = rtSaleVoucher;
                    break;
                case pmDinner:
                    Line(tx.Payment + "4 " + amount + " " + employee);
                    total = rtSaleDinner;
                    break;
                default:
                    // This continues the payment loop, not just the switch, so an unknown means is
                    // not printed and the addition below is not reached with total unset.
                    continue;
            }
            // For a return, cash selected as rtSaleCash lands in rtSaleCash + 1, which is
            // rtReturnCash.
            if (movesMoney) AddTo(Totals[sale ? total : total + 1], p.Amount);
        }
        if (sale) {
            // Change goes back out of the cash, so it is taken off the cash total: 1000.00 paid in
            // cash with a Change of 150.00 leaves 850.00.
            if (movesMoney) AddTo(Totals[rtSaleCash], -h.Change);
            AddTo(Totals[rtSales], h.Sum);
        } else {
            if (movesMoney) AddTo(Totals[rtReturnCash], -h.Change);
            // The sum enters with its sign turned, so a return whose Sum is -500.00 adds 500.00 to
            // the returns.
            AddTo(Totals[rtReturns], -h.Sum);
        }
    }
    // Written for every document that passed the checks, including kinds without lines, so it also
    // marks the end of each block.
    Line(h.NotConfirmed == 0 ? "+" : "-");
}

std::string TReportBuilder::Text(const TShiftRecord& header) const {
    const TReportTexts& tx = Texts();
    std::string text;
    text.reserve(Blocks.size() + 1024);
    auto line = [&](const std::string& s) {
        text += s;
        text += "\r\n";
    };
    line(tx.Desk + Digits32(header.DeskNumber, 2));
    line(tx.Shift + Digits32(header.ShiftNumber, 3));
    line(tx.Registrar + FieldText(header.RegistrarSerial));
    // Printed one higher than stored: a counter of 41 appears as 000042. The cast comes before the
    // addition so that the largest value cannot overflow a signed integer.
    line(tx.ZNumber + Digits(static_cast<std::uint32_t>(header.ZCounter) + 1u, 6));
    for (int i = 0; i < rtTotalCount; ++i) line(tx.TotalLabels[i] + Money(Totals[i], 2, 20, true));
    line(" ");
    text += Blocks;
    return text;
}

// The folder (Windows-1251 setting) mapped onto this machine, without a trailing separator.
std::string MappedFolder(const std::string& setting) {
    // The loop below drops trailing separators but leaves a lone "/", since cutting that would
    // turn the root into an empty path.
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

// The settings are fixed character arrays, so each read is bounded by the array size in case there
// is no terminator. The names stay in Windows-1251 here; MappedFolder converts them later.
TReportFolders SettingsReportFolders() {
    TReportFolders f;
    f.Reports = std::string(PosSettings.ReportsFolder, strnlen(PosSettings.ReportsFolder, sizeof PosSettings.ReportsFolder));
    f.Copies = std::string(PosSettings.ReportCopiesFolder,
                           strnlen(PosSettings.ReportCopiesFolder, sizeof PosSettings.ReportCopiesFolder));
    return f;
}

// Counts from 1 to 99 and then starts again at 1, which keeps the number at two digits in the file
// name. It does not return 0, the value WriteShiftReport uses when a report has no number.
std::uint8_t NextReportSequence() {
    std::uint8_t current = ReportRunSequence.load();
    std::uint8_t next;
    do {
        // When another thread has changed the counter meanwhile, the failed exchange loads the
        // fresh value into current and next is worked out again, so overlapping callers get
        // different numbers.
        next = current >= 99 ? 1 : static_cast<std::uint8_t>(current + 1);
    } while (!ReportRunSequence.compare_exchange_weak(current, next));
    return next;
}

// The date is that of the shift's last document, not of the clock. With sequence 7, a last
// document on 5 March 2024, desk 2 and shift 41, a final report is named T0703052.041 and any
// other X2403052.041. An X name has no sequence, so it repeats for the same day, desk and shift.
std::string ReportFileName(const TShiftRecord& header, bool final, std::uint8_t sequence) {
    const plat::TDateParts p = DateParts(header.LastDocTime);
    const auto day = static_cast<unsigned>(p.Day);
    const auto month = static_cast<unsigned>(p.Month);
    std::string name;
    if (final)
        name = "T" + Digits(sequence, 2) + Digits(month, 2) + Digits(day, 2);
    else
        name = "X" + Digits(static_cast<unsigned>(((p.Year % 100) + 100) % 100), 2) + Digits(month, 2) +
               Digits(day, 2);
    return name + std::to_string(header.DeskNumber) + "." + Digits32(header.ShiftNumber, 3);
}

bool BuildShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, std::string& text) {
    int documents = 0;
    return BuildShiftReport(shiftFile, messages, text, documents);
}

// The text is filled whether or not the walk succeeds; the result says only whether everything was
// walked.
bool BuildShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, std::string& text,
                      int& documents) {
    text.clear();
    documents = 0;
    TReportBuilder builder(messages);
    // Remembers that an inner walk failed, so the result does not depend on what EnumUsers answers
    // when its visitor stops it. A visitor stops its walk by returning true.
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

// True means that the main report file was written. Damage in the shift file or trouble with the
// copy does not change that; damage is announced by a note instead.
bool WriteShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, bool final,
                      const TReportFolders& folders) {
    if (final && shiftFile.Header.ShiftNumber == 0) return false;
    if (folders.Reports.empty()) {
        if (messages) messages(kNoReportsFolderText);
        return false;
    }
    const std::string folder = ReportFolder(folders.Reports);
    // Taken after the early returns above, so a refused call does not use up a number.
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
        // Other messages are dropped when there is no callback, but this one then goes to the
        // operator through ShowInfo.
        if (messages)
            messages(note);
        else
            ShowInfo(note);
    }

    // If both settings hold the same text, a copy would land on the report just written, under the
    // same name, so none is made.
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

// Reads through a session manager of its own and leaves the history object unchanged. The empty
// callback silences the messages about single documents and folders, but the note about an
// incomplete report is still shown.
bool WriteInterimReport(const THistoryManager& history, const TReportFolders& folders) {
    TSessionManager view;
    if (!history.OpenReader(view)) return false;
    return WriteShiftReport(view, {}, true, folders);
}
