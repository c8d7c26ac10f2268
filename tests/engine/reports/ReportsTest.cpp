// Shift report files: the whole text of a small shift, file names of X and T
// reports, the reports and copies folders, damaged documents and files, the
// message list and the interim report read through its own view.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <limits>
#include <map>

#include "Cp1251.h"
#include "Reports.h"
#include "ShiftTestUtil.h"

using namespace shifttest;

namespace {

// The archive and the reports hold Windows-1251 while this source is UTF-8, so text that reaches
// either goes through here. A Cyrillic letter is two bytes before the call and one after it, and
// the column widths in these tests count the bytes after it.
std::string Cp(const std::string& utf8) { return plat::Utf8ToCp1251(utf8); }
std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Each document in the scripted shifts falls on 9 December 2025, which is why the expected files
// are named X2512097.001: year 25, month 12, day 09, desk 7, shift 001.
TDateTime At(int hour, int minute, int second) {
    return plat::EncodeDateTime({2025, 12, 9, hour, minute, second, 0, 0});
}

// A goods key packs the number of digits of the code above the code itself: digits * 10^14 + code.
// The digit count keeps codes that differ only in leading zeros apart. 123 becomes 3 * 10^14 +
// 123, and the report drops the count and pads the code with zeros to 13 places, 0000000000123.
constexpr std::int64_t kFactor = 100000000000000LL;
constexpr std::int64_t kMilk = 13 * kFactor + 4601234567890LL;  // code 4601234567890
constexpr std::int64_t kBread = 3 * kFactor + 123;              // code 123

// Nineteen zeros, the employee code that the payment lines print when a document carries no other
// one. Returns get it without being told, so the expected refund lines use it too.
const std::string kEmployee(19, '0');
const std::string kNoReportsFolder = "Не задана папка для отчетов - отчетность не создается!";
const std::string kNoCopiesFolder = "Не задана папка для копий отчетов - дубликаты не созданы!";
const std::string kBadDocument = "Некорректная запись продажи !";

// The user numbers are chosen for the printed column: 3 prints as 000003 and -5 as -00005, the
// sign taking one of the six places.
TUserRecord Senior() { return MakeUser(ulSeniorCashier, Cp("Иванова Мария"), "846305291", 3); }
TUserRecord Cashier() { return MakeUser(ulCashier, Cp("Петров"), "530948162", -5); }

// MakeLine works out the sum from quantity and price; the net sum is set separately so that a test
// can give a line a discount, as in 2 * 30.00 = 60.00 with 57.00 net.
TSaleLine Line(std::int64_t key, TMoney qty, TMoney price, TMoney net) {
    TSaleLine l = MakeLine(key, "x", qty, price);
    l.NetSum = net;
    return l;
}

// Value-initialised first, so fields not set here are zero. Registered is set because a cash
// record without it counts as unconfirmed; the large shift clears it at random to cover that case.
TCashRecord Cash(TMoney amount, TDateTime time) {
    TCashRecord c{};
    c.Tag = kTagCashRecord;
    c.Means = pmCash;
    c.Amount = amount;
    c.Time = time;
    c.Registered = 1;
    return c;
}

// Fixture with one shift archive in a temporary folder and a reports and a copies folder beside
// it. A test starts the shift, writes documents through the helpers, calls the report function and
// compares the file. Damage tests patch the stored file at offsets found by walking it, then
// report from a separate reader. H is built from Dir, which belongs to the base class and
// therefore exists before it and outlives it.
class ReportTest : public TShiftTest {
protected:
    void SetUp() override {
        TShiftTest::SetUp();
        // The sequence is global to the process and T file names are built from it, so without the
        // reset the names would depend on which tests ran before.
        ReportRunSequence = 0;
        SetFolders(Dir / "rep", Dir / "copy");
    }
    void TearDown() override {
        // One test switches the locale of the whole process; putting it back here also covers the
        // ways out of that test through a failed assertion or a skip.
        std::setlocale(LC_ALL, "C");
        TShiftTest::TearDown();
    }

    static void SetFolders(const std::string& reports, const std::string& copies) {
        // The fields are fixed character arrays. Clearing them first removes the tail of a longer
        // earlier path and supplies the terminating zero, since the copies below bring none. A
        // path must therefore be shorter than its field.
        std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
        std::memset(PosSettings.ReportCopiesFolder, 0, sizeof PosSettings.ReportCopiesFolder);
        std::memcpy(PosSettings.ReportsFolder, reports.data(), reports.size());
        std::memcpy(PosSettings.ReportCopiesFolder, copies.data(), copies.size());
    }
    // Reports land in an "otchet" folder below the configured one, and copies likewise, so a test
    // that sets the folders names only the parent.
    std::string ReportPath(const std::string& name) const { return Dir / ("rep/otchet/" + name); }
    std::string CopyPath(const std::string& name) const { return Dir / ("copy/otchet/" + name); }
    std::string ReadText(const std::string& path) const {
        TBytes b = ReadBytes(path);
        return std::string(b.begin(), b.end());
    }
    std::vector<std::string> Files(const std::string& folder) const {
        std::vector<std::string> names;
        // With an error code the iterator of a missing folder is simply at its end, so a folder
        // that was never made gives an empty list instead of an exception. The names are sorted
        // because directory order is unspecified.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    void StartShift() {
        // The status gives last numbers, and the shift goes on from them: 41 makes the printed Z
        // number 000042, and the first document written after this helper is 1202. A failed
        // assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(H.NewShift(7, MakeStatus(41, 1200, 56, Rub(1000))));
        ASSERT_TRUE(H.OpenUser(Senior()));
    }
    // A sale receipt part as the sale core hands it over.
    bool Sale(std::vector<TSaleLine> lines, std::vector<TPaymentLine> payments, TMoney total, TMoney change,
              TDateTime time, const TClientBlock* client = nullptr, bool completed = true) {
        // The arrays are moved into Keep first and the record is filled from there, because the
        // parameters are empty after the move. Keep lives as long as the fixture, and when it
        // grows the inner vectors are moved without relocating their elements.
        Keep.push_back({std::move(lines), std::move(payments)});
        TReceiptPartData p;
        p.ReceiptNumber = 1;
        p.Total = total;
        p.Change = change;
        p.Lines = Keep.back().first;
        p.Payments = Keep.back().second;
        p.Client = client;
        p.StartTime = time;
        p.Completed = completed;
        p.EmployeeCode = kEmployee;
        return Part(p);
    }
    bool Part(const TReceiptPartData& p) {
        TShiftRecord dst;
        return H.WriteReceiptPart(dst, p);
    }
    bool Return(std::vector<TSaleLine> lines, std::vector<TPaymentLine> refunds, TMoney total, TDateTime time) {
        Keep.push_back({std::move(lines), std::move(refunds)});
        TReturnDocumentData r;
        // The three references come back in the report as receipt, desk and shift, "00001201 07
        // 011". A total of 0 with refunds present stands for a return that was cancelled on the
        // devices.
        r.Kind = smReturn;
        r.RefDesk = 7;
        r.RefShift = 11;
        r.RefReceipt = 1201;
        r.FirstSendTime = time;
        r.Reconciled = true;
        r.Total = total;
        r.Lines = Keep.back().first;
        r.Refunds = Keep.back().second;
        TShiftRecord dst;
        return H.WriteReturnDocument(dst, r);
    }
    bool CashIn(TMoney amount, TDateTime time) {
        TShiftRecord dst;
        return H.WriteCashIn(dst, Cash(amount, time));
    }
    // Offsets of the stored documents by number.
    std::map<std::int32_t, std::int64_t> DocumentOffsets() {
        std::map<std::int32_t, std::int64_t> offsets;
        // A second manager walks the file, so the position of H is not disturbed. Returning false
        // from a callback lets the walk go on. The file must still be intact: take the offsets
        // before patching. Looking up a number that is not in the map yields 0, and a patch there
        // would hit the start of the file.
        TSessionManager r;
        EXPECT_TRUE(r.OpenShiftFile(H.FileName(), faReadOnly));
        r.EnumUsers([&](TSessionManager& u) {
            u.EnumDocuments([&](TSessionManager& d) {
                offsets[d.DocHeader.DocNumber] = d.DocOffset;
                return false;
            });
            return false;
        });
        return offsets;
    }
    // Writes bytes into the current shift file at `offset`.
    void Patch(std::int64_t offset, const void* data, std::size_t size) {
        // The whole file is read, changed in memory and written back, so its length stays the
        // same. The range check keeps the copy inside the buffer; when it fails, only this helper
        // ends and the test continues with an undamaged file.
        TBytes bytes = ReadBytes(H.FileName());
        ASSERT_LE(offset + static_cast<std::int64_t>(size), static_cast<std::int64_t>(bytes.size()));
        std::memcpy(bytes.data() + offset, data, size);
        WriteBytes(H.FileName(), bytes);
    }
    // A reader of the current shift file, as the administrator form holds one.
    std::unique_ptr<TSessionManager> Reader() {
        auto r = std::make_unique<TSessionManager>();
        EXPECT_TRUE(r->OpenShiftFile(H.FileName(), faReadOnly));
        return r;
    }

    TReportMessages Collect() {
        // The returned function appends to the fixture's own list, so it must not outlive the
        // fixture. Tests pass {} in its place to act as a caller that has no message list.
        return [this](const std::string& text) { Messages.push_back(text); };
    }

    THistoryManager H{Dir.Path};
    std::vector<std::string> Messages;
    std::vector<std::pair<std::vector<TSaleLine>, std::vector<TPaymentLine>>> Keep;
};

// Lines joined with CR LF after each, as Windows-1251.
std::string Report(const std::vector<std::string>& utf8Lines) {
    std::string text;
    for (const std::string& l : utf8Lines) text += Cp(l) + "\r\n";
    return text;
}

// The four header lines, the totals (T0..T9 as printed) and the blank line.
std::vector<std::string> Head(const std::vector<std::string>& totals, const char* shift = "001") {
    // Labels are 22 characters wide and values are padded on the right to 20. The order is the
    // index order of the totals: 0 sales, 1 returns, then pairs of sale and return for cash, card,
    // voucher and dinner. A value longer than 20 characters would make the padding count wrap
    // around, so the callers keep theirs short.
    static const char* const labels[10] = {
        "ИтогПродаж            ", "Возврат/аннулирование ", "ПродажаНал            ", "ВозвратНал            ",
        "ПродажаКарта          ", "ВозвратКарта          ", "ПродажаКупоны         ", "ВозвратКупоны         ",
        "ПродажаОбеды          ", "ВозвратОбеды          "};
    std::vector<std::string> lines = {"Касса 07", std::string("Смена ") + shift, "ФРZT000123",
                                      "Zномер                000042"};
    for (int i = 0; i < 10; ++i) lines.push_back(labels[i] + totals[i] + Blanks(20 - totals[i].size()));
    // The separator after the totals is a line with one space, not an empty line.
    lines.push_back(" ");
    return lines;
}
const std::vector<std::string> kZeroTotals(10, "0.00");

}  // namespace

// ------------------------------------------------------------- whole report

TEST_F(ReportTest, SmallShiftGoldenText) {
    StartShift();
    ASSERT_TRUE(CashIn(Rub(500), At(8, 30, 0)));
    TClientBlock client = MakeClient("20000000123456789", Cp("ООО Ромашка"), 5 * kPercent);
    TPaymentLine card = MakePayment(pmCard, Rub(50), "4276123456789012=2512101");
    std::memcpy(card.DocNumber, "000123456", 9);
    // The second milk line is a storno of one of the two pieces. The receipt total counts it,
    // 60.00 - 30.00 + 104.50 = 134.50, while the report prints no line for it and leaves the first
    // line at 2.000.
    Keep.push_back({{Line(kMilk, Rub(2), Rub(30), Rub(57)), Line(kMilk, Rub(-1), Rub(30), Rub(-28.5)),
                     Line(kBread, Rub(0.5), Rub(209), Rub(99.28))},
                    {card, MakePayment(pmCash, Rub(100))}});
    TReceiptPartData p;
    p.Total = Rub(134.5);
    // Paid 50.00 by card and 100.00 in cash, less 15.50 change, gives the 134.50 due. The change
    // comes off the cash total, which is therefore 84.50, while the payment line keeps the 100.00
    // handed over.
    p.Change = Rub(15.5);
    p.Lines = Keep.back().first;
    p.Payments = Keep.back().second;
    p.Client = &client;
    // Printed after the slash behind the document number, 00001203/000005; the documents that
    // leave it unset show 000000.
    p.Reserved4 = 5;
    p.StartTime = At(9, 5, 7);
    p.Completed = true;
    p.EmployeeCode = kEmployee;
    ASSERT_TRUE(Part(p));
    ASSERT_TRUE(Return({Line(kMilk, Rub(1), Rub(50), Rub(50))}, {MakePayment(pmCash, Rub(50))}, Rub(50),
                       At(10, 0, 0)));
    TShiftRecord dst;
    // The X1 report and the change of user leave no line in the text. The printed numbers jump
    // from 1204 to 1206, so a gap in the numbering is normal.
    ASSERT_TRUE(H.WriteX1Report(dst));
    ASSERT_TRUE(H.OpenUser(Cashier()));
    // The third payment has a means that the report does not know. It gives no payment line and
    // goes to no total, so only 5.00 and 4.00 are listed against the total of 9.00.
    Keep.push_back({{Line(kMilk, Rub(1), Rub(10), Rub(9))},
                    {MakePayment(pmVoucher, Rub(5)), MakePayment(pmDinner, Rub(4)), MakePayment(2, Rub(1))}});
    TReceiptPartData q;
    q.Total = Rub(9);
    q.Lines = Keep.back().first;
    q.Payments = Keep.back().second;
    q.ManualDiscount = 10 * kPercent;
    q.DiscountUserName = Cp("Сидоров");
    q.DiscountUserNumber = 12;
    q.StartTime = At(11, 15, 0);
    // An unconfirmed document is printed in full and counted in the totals, and only its closing
    // line differs, "-" where a confirmed one has "+". Sales of 143.50 are 134.50 + 9.00.
    q.Completed = false;
    q.EmployeeCode = "77001234";
    ASSERT_TRUE(Part(q));

    ASSERT_TRUE(WriteShiftReport(H, Collect(), false));

    std::vector<std::string> expected =
        Head({"143.50", "50.00", "84.50", "50.00", "50.00", "0.00", "5.00", "0.00", "4.00", "0.00"});
    const std::string ivanova = "Иванова Мария" + Blanks(7);
    // A block is the document line, then client or discount or return reference where there is
    // one, goods, payments and the closing sign. The client card is cut to 13 characters, a bank
    // card is cut at its "=" and padded to 20, and the return carries a minus in its document line
    // but not in its goods and refund lines.
    for (const std::string& line : {
             "Чек 00001202/000000 09.12.25 08:30:00 3" + Blanks(7) + "500.00 000003 " + ivanova,
             std::string("+"),
             "Чек 00001203/000005 09.12.25 09:05:07 1" + Blanks(7) + "134.50 000003 " + ivanova,
             "Клиент  5.00% 2000000012345 ООО Ромашка" + Blanks(39),
             "4601234567890" + Blanks(7) + "2.000" + Blanks(6) + "60.00" + Blanks(6) + "57.00",
             "0000000000123" + Blanks(7) + "0.500" + Blanks(5) + "104.50" + Blanks(6) + "99.28",
             "Оплата 2" + Blanks(8) + "50.00 " + kEmployee + " 4276123456789012" + Blanks(4) + " 000123456" +
                 Blanks(11),
             "Оплата 1" + Blanks(7) + "100.00 " + kEmployee,
             std::string("+"),
             "Чек 00001204/000000 09.12.25 10:00:00 2" + Blanks(7) + "-50.00 000003 " + ivanova,
             std::string("Возврат по чеку 00001201 07 011"),
             "4601234567890" + Blanks(7) + "1.000" + Blanks(6) + "50.00" + Blanks(6) + "50.00",
             "Оплата 1" + Blanks(8) + "50.00 " + kEmployee,
             std::string("+"),
             "Чек 00001206/000000 09.12.25 11:15:00 1" + Blanks(9) + "9.00 -00005 Петров" + Blanks(14),
             "Скидка  10.00%" + Blanks(5) + "12" + Blanks(14) + "Сидоров",
             "4601234567890" + Blanks(7) + "1.000" + Blanks(6) + "10.00" + Blanks(7) + "9.00",
             "Оплата 3" + Blanks(9) + "5.00 77001234",
             "Оплата 4" + Blanks(9) + "4.00 77001234",
             std::string("-"),
         })
        expected.push_back(line);

    const std::string text = ReadText(ReportPath("X2512097.001"));
    EXPECT_EQ(text, Report(expected));
    // Windows-1251 bytes, CR LF line ends.
    EXPECT_EQ(Hex("ca e0 f1 f1 e0 20 30 37 0d 0a"), TBytes(text.begin(), text.begin() + 10));
    // The copy has to be the same bytes as the report, and a clean run leaves neither messages for
    // the caller nor notes for the cashier.
    EXPECT_EQ(ReadText(CopyPath("X2512097.001")), text);
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(View.Notes.empty());
}

namespace {

// The archive without a flush after every write: the same bytes, written fast
// enough for a shift of thousands of documents.
class TQuickHistory : public THistoryManager {
public:
    using THistoryManager::THistoryManager;

protected:
    // Replaces the archive's durable write with a plain positioned one. The result is still passed
    // on, so a failed write makes the writer fail as before.
    bool WriteDurable(std::int64_t offset, const void* buffer, std::int64_t count) override {
        return FFile.WriteAt(offset, buffer, count);
    }
};

// FNV-1a of the report's bytes.
std::uint64_t Digest(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The loop variable must be unsigned: Cyrillic letters lie above 0x7F in Windows-1251, and as
    // signed values they would be sign-extended and flip the upper bits, giving a different digest
    // on platforms where char is signed.
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

}  // namespace

// A large shift written through the archive's writers, with every kind of
// block and field the report has: sale receipts with storno and zero lines,
// client blocks with and without a percent, manual discounts, every payment
// means (and one without a line), card texts with and without "=", change,
// unconfirmed documents, returns, cash in and out, users with long and
// negative numbers and names, money past its column widths and values that
// round at the last printed decimal. The report's bytes are pinned: any
// change of the formatting shows here.
TEST_F(ReportTest, LargeShiftGoldenDigest) {
    TQuickHistory q(Dir.Path);
    ASSERT_TRUE(q.NewShift(7, MakeStatus(41, 1200, 56, Rub(1000))));
    const TUserRecord users[] = {Senior(), Cashier(),
                                 MakeUser(ulCashier, Cp(Repeat("Щ", 40)), "1", 1234567),
                                 MakeUser(ulCashier, "Anna", "2", 0)};
    std::uint64_t seed = 12345;
    auto next = [&seed](std::uint64_t n) {
        // A linear congruential generator modulo 2^64 with a fixed seed, so the draws are the same
        // on each platform, which the standard distributions do not promise. Its low bits repeat
        // after short periods, hence the shift by 33. The result is 0 to n - 1. Adding, removing
        // or reordering a draw changes all later documents and so the pinned values at the end.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int64_t>((seed >> 33) % n);
    };
    const char* const cards[] = {"4276123456789012=2512101", "5469000011112222", "=", ""};
    const char* const names[] = {"ООО Ромашка", "", "Клиент с длинным именем для отчета ABC", "Z"};
    int documents = 0;
    // Eight blocks over four users, so each user comes back once after the others. With 250
    // documents a block the shift holds 2000.
    for (int block = 0; block < 8; ++block) {
        ASSERT_TRUE(q.OpenUser(users[block % 4]));
        for (int d = 0; d < 250; ++d, ++documents) {
            // Every draw in its own statement: the order of a call's arguments
            // (or of an operator's operands) differs between compilers.
            const std::int64_t day = next(400);
            const std::int64_t second = next(86400);
            const std::int64_t milli = next(1000);
            // A time is a day number plus a fraction of a day: 46000 plus 0 to 399 days, plus
            // seconds / 86400 and milliseconds / 86400000. Document times are not in order here,
            // which the report has to accept.
            const TDateTime time = 46000.0 + day + second / 86400.0 + milli / 86400000.0;
            const std::int64_t kind = next(20);
            TShiftRecord dst;
            // Of the 20 values 0 is a cash document, 1 an annulment, 2 and 3 are returns and the
            // remaining 16 are sales. The continue still runs the loop's increments, so cash
            // documents count towards the 2000.
            if (kind == 0) {
                TCashRecord c = Cash(next(3) == 0 ? Rub(10) * next(100000000) : next(100000000), time);
                c.Registered = next(4) != 0;
                ASSERT_TRUE(next(2) ? q.WriteCashIn(dst, c) : q.WriteCashOut(dst, c));
                continue;
            }
            std::vector<TSaleLine> lines;
            const int count = 1 + static_cast<int>(next(6));
            for (int i = 0; i < count; ++i) {
                const std::int64_t digits = 1 + next(13);
                std::int64_t number = 1;
                // The number starts with 1, so it has exactly the drawn count of digits and agrees
                // with the count packed into the key. One key in about thirty is negative instead,
                // from -65 to -90, and has no digit count.
                for (std::int64_t k = 1; k < digits; ++k) number = number * 10 + next(10);
                const std::int64_t key = next(30) == 0 ? -(65 + next(26)) : number + digits * kFactor;
                // About one line in eight is a storno of 1 to 3 pieces, and one in ten of the
                // others has quantity 0. The rest run from 0.0001 to 5000 in units of a
                // ten-thousandth, so many do not end on the third decimal that is printed.
                TMoney qty = next(8) == 0 ? -Rub(1) * (1 + next(3)) : next(10) == 0 ? 0 : 1 + next(50000000);
                TSaleLine l = MakeLine(key, "x", qty, 1 + next(100000000));
                // Overrides the sum that MakeLine worked out. About one in fifty is 100000000.00
                // or slightly more, wider than its column; the others run from -100.00 to just
                // under 19900.00.
                l.Sum = next(50) == 0 ? Rub(100000000) + next(1000) : next(200000000) - 1000000;
                l.NetSum = l.Sum - next(5000);
                lines.push_back(l);
            }
            std::vector<TPaymentLine> payments;
            const int paid = static_cast<int>(next(4));
            for (int i = 0; i < paid; ++i) {
                // The means run from 1 to 9, so several have no line and no total in the report. A
                // document can also have no payment at all, since the count above starts at 0.
                const TPaymentMeans means = static_cast<TPaymentMeans>(1 + next(9));
                const std::string text = means == pmCard ? cards[next(4)] : "";
                const TMoney amount = next(20) == 0 ? -next(100000) : next(300000000);
                TPaymentLine p = MakePayment(means, amount, text);
                if (next(2)) std::memcpy(p.DocNumber, "12345678901", 1 + next(11));
                payments.push_back(p);
            }
            const TMoney total = 1 + next(900000000);
            const TMoney percent = next(3) == 0 ? 0 : next(1000001);
            const std::string clientName = Cp(names[next(4)]);
            const auto digit = static_cast<char>('0' + next(10));
            const auto cardLength = static_cast<std::size_t>(next(44));
            // Built whether or not the document uses it, so the draws do not depend on the choice
            // below. Card lengths run from 0 to 43, on both sides of the 13 characters printed.
            TClientBlock client = MakeClient(std::string(cardLength, digit), clientName, percent);
            const bool withClient = next(3) == 0;
            if (kind <= 3) {
                TReturnDocumentData r;
                r.Kind = kind == 1 ? smAnnulReceipt : smReturn;
                r.RefDesk = static_cast<std::int32_t>(next(13));
                r.RefShift = static_cast<std::int32_t>(next(2000));
                r.RefReceipt = static_cast<std::int32_t>(next(100000));
                r.FirstSendTime = time;
                r.Reconciled = next(5) != 0;
                r.Total = total;
                r.Lines = lines;
                r.Refunds = payments;
                r.Client = withClient ? &client : nullptr;
                r.ManualDiscount = next(3) == 0 ? next(1000001) : 0;
                r.DiscountUserName = Cp("Старший");
                r.DiscountUserNumber = static_cast<std::int32_t>(next(1000)) - 10;
                ASSERT_TRUE(q.WriteReturnDocument(dst, r)) << documents;
            } else {
                TReceiptPartData p;
                p.ReceiptNumber = 1;
                p.Total = total;
                p.Change = next(3) == 0 ? next(100000) : 0;
                p.Lines = lines;
                p.Payments = payments;
                p.Client = withClient ? &client : nullptr;
                p.ManualDiscount = next(4) == 0 ? next(1000001) : 0;
                p.DiscountUserName = Cp(next(2) ? "Сидоров" : "Иванова-Петрова Анна");
                p.DiscountUserNumber = static_cast<std::int32_t>(next(100000)) - 50;
                p.Reserved4 = static_cast<std::int32_t>(next(1000000));
                p.StartTime = time;
                p.Completed = next(6) != 0;
                p.EmployeeCode = next(2) ? kEmployee : "77001234";
                ASSERT_TRUE(q.WriteReceiptPart(dst, p)) << documents;
            }
        }
    }

    std::string text;
    // Building returns the text alone, and writing must put exactly that text into the file. The
    // empty message list shows that none of the odd values above is taken for damage.
    ASSERT_TRUE(BuildShiftReport(q, Collect(), text));
    EXPECT_TRUE(Messages.empty());
    ASSERT_TRUE(WriteShiftReport(q, {}, false));
    // The name is computed because the date in it comes from the last document, whose time is
    // drawn at random.
    EXPECT_EQ(ReadText(ReportPath(ReportFileName(q.Header, false, 0))), text);
    // Line count and size are checked beside the digest because they tell more when they fail: an
    // equal size points to a changed character, a different one to a changed width or a missing
    // line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11826);
    EXPECT_EQ(text.size(), 558578u);
    EXPECT_EQ(Digest(text), 11876611642359874521ull);
}

// Cash put into the drawer is neither a sale nor a payment, so the document is listed as kind 3
// while all ten totals stay at 0.00.
TEST_F(ReportTest, CashInOnlyGivesItsLineAndPlusAndNoTotals) {
    StartShift();
    ASSERT_TRUE(CashIn(Rub(1234.56), At(7, 0, 1)));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    std::vector<std::string> expected = Head(kZeroTotals);
    expected.push_back("Чек 00001202/000000 09.12.25 07:00:01 3" + Blanks(6) + "1234.56 000003 Иванова Мария" +
                       Blanks(7));
    expected.push_back("+");
    EXPECT_EQ(ReadText(ReportPath("X2512097.001")), Report(expected));
}

TEST_F(ReportTest, ShiftWithoutDocumentsGivesTheHeadAlone) {
    ASSERT_TRUE(H.NewShift(7, MakeStatus(41, 1200, 56, Rub(1000))));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    EXPECT_EQ(ReadText(ReportPath("X2512097.001")), Report(Head(kZeroTotals)));
}

// What each payment means adds to which total, for a sale and for a return.
struct TMeansCase {
    const char* Name;
    TPaymentMeans Means;
    bool IsReturn;
    int Total;          // index of the total that shows the amount; -1 none
    const char* Line;   // the payment line, or empty
};

// One test body for sales and returns of each means. A case names the total it expects to move, so
// a payment booked to a wrong total fails twice: at the total left out and at the one wrongly
// raised.
class MeansTotals : public ReportTest, public ::testing::WithParamInterface<TMeansCase> {};

TEST_P(MeansTotals, PaymentGoesToItsTotal) {
    const TMeansCase& c = GetParam();
    StartShift();
    // The card number is given for each means, which also checks that a payment other than by card
    // does not print it.
    TPaymentLine pay = MakePayment(c.Means, Rub(12.34), "1111222233334444");
    if (c.IsReturn)
        ASSERT_TRUE(Return({Line(kMilk, Rub(1), Rub(12.34), Rub(12.34))}, {pay}, Rub(12.34), At(9, 0, 0)));
    else
        ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(12.34), Rub(12.34))}, {pay}, Rub(12.34), 0, At(9, 0, 0)));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));

    std::vector<std::string> totals = kZeroTotals;
    // The document's own total moves whatever the means, even when the payment itself is counted
    // nowhere.
    totals[c.IsReturn ? 1 : 0] = "12.34";
    if (c.Total >= 0) totals[static_cast<std::size_t>(c.Total)] = "12.34";
    std::vector<std::string> expected = Head(totals);
    expected.push_back(std::string("Чек 00001202/000000 09.12.25 09:00:00 ") + (c.IsReturn ? "2" : "1") + Blanks(7) +
                       (c.IsReturn ? "-12.34" : " 12.34") + " 000003 Иванова Мария" + Blanks(7));
    if (c.IsReturn) expected.push_back("Возврат по чеку 00001201 07 011");
    expected.push_back("4601234567890" + Blanks(7) + "1.000" + Blanks(6) + "12.34" + Blanks(6) + "12.34");
    // Returns are stored with an employee code of zeros as well.
    if (*c.Line)
        expected.push_back(c.Line + kEmployee +
                           (c.Means == pmCard ? " 1111222233334444" + Blanks(4) + " " + Blanks(20) : ""));
    expected.push_back("+");
    EXPECT_EQ(ReadText(ReportPath("X2512097.001")), Report(expected));
}

// Sales use the even totals and returns the odd ones next to them. The last two cases take means 3
// and 9, which have neither a total nor a payment line.
INSTANTIATE_TEST_SUITE_P(
    Table, MeansTotals,
    ::testing::Values(TMeansCase{"SaleCash", pmCash, false, 2, "Оплата 1        12.34 "},
                      TMeansCase{"ReturnCash", pmCash, true, 3, "Оплата 1        12.34 "},
                      TMeansCase{"SaleCard", pmCard, false, 4, "Оплата 2        12.34 "},
                      TMeansCase{"ReturnCard", pmCard, true, 5, "Оплата 2        12.34 "},
                      TMeansCase{"SaleVoucher", pmVoucher, false, 6, "Оплата 3        12.34 "},
                      TMeansCase{"ReturnVoucher", pmVoucher, true, 7, "Оплата 3        12.34 "},
                      TMeansCase{"SaleDinner", pmDinner, false, 8, "Оплата 4        12.34 "},
                      TMeansCase{"ReturnDinner", pmDinner, true, 9, "Оплата 4        12.34 "},
                      TMeansCase{"SaleOtherMeans", 3, false, -1, ""},
                      TMeansCase{"ReturnOtherMeans", 9, true, -1, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// 100.00 handed over less 84.50 change leaves 15.50 in the cash total, the same as the sales
// total. The payment line still shows the 100.00.
TEST_F(ReportTest, CashChangeLowersTheCashTotal) {
    StartShift();
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(15.5), Rub(15.5))}, {MakePayment(pmCash, Rub(100))}, Rub(15.5),
                     Rub(84.5), At(9, 0, 0)));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string text = ReadText(ReportPath("X2512097.001"));
    EXPECT_NE(text.find(Cp("ИтогПродаж            15.50") + Blanks(15) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find(Cp("ПродажаНал            15.50") + Blanks(15) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find(Cp("Оплата 1       100.00 ") + kEmployee + "\r\n+\r\n"), std::string::npos);
}

TEST_F(ReportTest, FieldsAreCutToTheirWidths) {
    StartShift();
    // 12345 ten-thousandths are 1.2345 and print as 1.23%. The 43 card characters are cut to 13,
    // while the name of 39 fits its 50 and is padded with 11 blanks.
    TClientBlock client = MakeClient(std::string(43, '9'), Cp(Repeat("Ж", 39)), 12345);
    TPaymentLine card = MakePayment(pmCard, Rub(1), std::string(30, '4') + "=99");
    std::memcpy(card.DocNumber, "12345678901", 11);
    // Opened after the user of StartShift, so the sale belongs to this one. The number has seven
    // digits and is printed whole in a field of six, whereas the name is cut from 40 to 20
    // characters: numbers widen their column, text does not.
    ASSERT_TRUE(H.OpenUser(MakeUser(ulSeniorCashier, Cp(Repeat("Я", 40)), "1", 1234567)));
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(1), Rub(1))}, {card}, Rub(1), 0, At(9, 0, 0), &client));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string text = ReadText(ReportPath("X2512097.001"));
    EXPECT_NE(text.find(" 1234567 " + Cp(Repeat("Я", 20)) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find(Cp("Клиент  1.23% ") + std::string(13, '9') + " " + Cp(Repeat("Ж", 39)) + Blanks(11) + "\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(std::string(20, '4') + " 12345678901" + Blanks(9) + "\r\n"), std::string::npos);
}

// Values at the ends of their range (a damaged line) keep every digit.
TEST_F(ReportTest, ExtremeValuesKeepAllTheirDigits) {
    StartShift();
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(1), Rub(1))}, {MakePayment(pmCash, Rub(1))}, Rub(1), 0, At(9, 0, 0)));
    const std::int64_t line = DocumentOffsets()[1202] + kDocumentHeaderSize;
    // Money has four decimals, so the largest value is 922337203685477.5807, printed as .581 with
    // three decimals and .58 with two. The smallest has no positive counterpart in 64 bits, so a
    // formatter that simply negates it overflows.
    const TMoney most = std::numeric_limits<TMoney>::max(), least = std::numeric_limits<TMoney>::min();
    Patch(line + offsetof(TSaleLine, Quantity), &most, sizeof most);
    Patch(line + offsetof(TSaleLine, Sum), &least, sizeof least);
    Patch(line + offsetof(TSaleLine, NetSum), &most, sizeof most);
    auto reader = Reader();
    ASSERT_TRUE(WriteShiftReport(*reader, {}, false));
    EXPECT_NE(ReadText(ReportPath("X2512097.001"))
                  .find("\r\n4601234567890 922337203685477.581 -922337203685477.58 922337203685477.58\r\n"),
              std::string::npos);
}

TEST_F(ReportTest, ClientWithoutPercentGivesNoClientLine) {
    StartShift();
    // The client is stored with the receipt, but the line exists to show a discount, so a percent
    // of 0 suppresses it. The payment line is checked to show that the rest of the receipt is
    // still printed.
    TClientBlock client = MakeClient("123", "N", 0);
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(1), Rub(1))}, {MakePayment(pmCash, Rub(1))}, Rub(1), 0, At(9, 0, 0),
                     &client));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string text = ReadText(ReportPath("X2512097.001"));
    EXPECT_EQ(text.find(Cp("Клиент")), std::string::npos);
    EXPECT_NE(text.find(Cp("Оплата 1         1.00")), std::string::npos);
}

TEST_F(ReportTest, DecimalPointWhateverTheLocale) {
    const char* chosen = nullptr;
    // Locale names differ between systems, so the first one installed is taken. Each of them
    // writes a decimal comma, which would show up in the report if its numbers went through
    // locale-dependent formatting.
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma installed";
    StartShift();
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1.5), Rub(2), Rub(3))}, {MakePayment(pmCash, Rub(3))}, Rub(3), 0, At(9, 0, 0)));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string text = ReadText(ReportPath("X2512097.001"));
    EXPECT_NE(text.find("4601234567890       1.500       3.00       3.00\r\n"), std::string::npos);
    EXPECT_EQ(text.find(','), std::string::npos);
}

// ------------------------------------------------------------- file names

TEST(ReportFileNameTest, XAndTNames) {
    struct TCase {
        std::int32_t Desk, Shift;
        int Year, Month, Day;
        bool Final;
        std::uint8_t Sequence;
        const char* Name;
    };
    // X names are year, month, day, desk and shift: X 26 12 17 7 .012. T names put the two-digit
    // run number where the year was: T 01 12 17 7 .012. The desk is not padded, so 12 and 100
    // lengthen the name, and the shift has at least three digits, 000 for 0 and 1234 in full.
    for (const TCase& c : {TCase{7, 12, 2026, 12, 17, false, 0, "X2612177.012"},
                           TCase{7, 12, 2026, 12, 17, true, 1, "T0112177.012"},
                           TCase{12, 3, 2025, 1, 5, false, 0, "X25010512.003"},
                           TCase{12, 3, 2025, 1, 5, true, 99, "T99010512.003"},
                           TCase{1, 1234, 2000, 2, 29, false, 0, "X0002291.1234"},
                           TCase{100, 0, 2031, 10, 1, true, 7, "T071001100.000"}}) {
        TShiftRecord h{};
        h.DeskNumber = c.Desk;
        h.ShiftNumber = c.Shift;
        // One second before midnight, so a conversion that rounds the time up would give the next
        // day's name.
        h.LastDocTime = plat::EncodeDateTime({c.Year, c.Month, c.Day, 23, 59, 59, 0, 0});
        EXPECT_EQ(ReportFileName(h, c.Final, c.Sequence), c.Name) << c.Name;
    }
}

TEST_F(ReportTest, TReportsOfARunAreNumberedOneToNinetyNine) {
    StartShift();
    for (const char* name : {"T0112097.001", "T0212097.001", "T0312097.001"}) {
        ASSERT_TRUE(WriteShiftReport(H, {}, true));
        EXPECT_TRUE(std::filesystem::exists(ReportPath(name))) << name;
    }
    // Moves the run close to its end without writing 95 more reports. The next one takes 99, and
    // the one after it starts again at 1 and replaces the first file of that name.
    ReportRunSequence = 98;
    ASSERT_TRUE(WriteShiftReport(H, {}, true));
    EXPECT_TRUE(std::filesystem::exists(ReportPath("T9912097.001")));
    ASSERT_TRUE(WriteShiftReport(H, {}, true));  // the hundredth of the run
    EXPECT_TRUE(std::filesystem::exists(ReportPath("T0112097.001")));
    // T01 is already on disk from the loop, so the wrap is read from the sequence itself.
    EXPECT_EQ(ReportRunSequence.load(), 1);
    // X reports leave the sequence alone.
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    EXPECT_EQ(ReportRunSequence.load(), 1);
}

TEST_F(ReportTest, AReportOfTheSameNameIsReplaced) {
    StartShift();
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string first = ReadText(ReportPath("X2512097.001"));
    ASSERT_TRUE(CashIn(Rub(1), At(9, 0, 0)));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string second = ReadText(ReportPath("X2512097.001"));
    EXPECT_GT(second.size(), first.size());
    // The folder must hold exactly one file, so neither a second version nor a temporary one stays
    // behind after the replacement.
    EXPECT_EQ(Files(Dir / "rep/otchet"), std::vector<std::string>{"X2512097.001"});
}

// ----------------------------------------------------------------- folders

TEST_F(ReportTest, CopiesFolderCases) {
    struct TCase {
        const char* Name;
        std::string Copies;  // relative to the temporary folder; "=" the reports folder
        bool CopyWritten;
        bool Message;
    };
    // An unset copies folder, or one equal to the reports folder, is reported in the message list.
    // One that cannot be made, here because its parent is a plain file, gives no message. In each
    // case the report itself is written and the call succeeds.
    for (const TCase& c : {TCase{"Other", "copy", true, false}, TCase{"Same", "=", false, true},
                           TCase{"Empty", "", false, true}, TCase{"CannotBeMade", "file/sub", false, false},
                           TCase{"TrailingSeparator", "copy/", true, false}}) {
        SCOPED_TRACE(c.Name);
        // Both folders are removed for each case, otherwise a copy from an earlier case would
        // still be found in this one.
        std::filesystem::remove_all(Dir / "rep");
        std::filesystem::remove_all(Dir / "copy");
        WriteBytes(Dir / "file", TBytes{1});
        Messages.clear();
        const std::string copies = c.Copies == "=" ? Dir / "rep" : c.Copies.empty() ? "" : Dir / c.Copies;
        SetFolders(Dir / "rep", copies);
        // The shift is started in the first round only and serves all cases; the archive has no
        // file name until then.
        if (H.FileName().empty()) StartShift();
        ASSERT_TRUE(WriteShiftReport(H, Collect(), false));
        EXPECT_TRUE(std::filesystem::exists(ReportPath("X2512097.001")));
        EXPECT_EQ(Files(Dir / "rep/otchet"), std::vector<std::string>{"X2512097.001"});
        EXPECT_EQ(std::filesystem::exists(CopyPath("X2512097.001")), c.CopyWritten);
        if (c.CopyWritten) {
            EXPECT_EQ(ReadText(CopyPath("X2512097.001")), ReadText(ReportPath("X2512097.001")));
        }
        EXPECT_EQ(Messages, c.Message ? std::vector<std::string>{kNoCopiesFolder} : std::vector<std::string>{});
    }
}

TEST_F(ReportTest, NoReportsFolderWritesNothing) {
    StartShift();
    for (bool final : {false, true}) {
        Messages.clear();
        // The copies folder stays valid, to show that no copy is made when there is no report. The
        // final reports of the second round must not use up a number either.
        SetFolders("", Dir / "copy");
        EXPECT_FALSE(WriteShiftReport(H, Collect(), final));
        EXPECT_EQ(Messages, std::vector<std::string>{kNoReportsFolder});
        EXPECT_FALSE(WriteShiftReport(H, {}, final));  // no list: nothing to tell
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "copy"));
    EXPECT_EQ(ReportRunSequence.load(), 0);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ReportTest, ReportsFolderThatCannotBeMadeFailsQuietly) {
    StartShift();
    WriteBytes(Dir / "file", TBytes{1});
    // The first folder is a plain file, the second has a parent that does not exist. The
    // configured folder and the one below it are created when absent, as the other tests show, but
    // not the levels above.
    for (const std::string& folder : {Dir / "file", Dir / "missing/deeper"}) {
        Messages.clear();
        SetFolders(folder, Dir / "copy");
        EXPECT_FALSE(WriteShiftReport(H, Collect(), false)) << folder;
        EXPECT_TRUE(Messages.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "copy"));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ReportTest, WindowsPathsAreMappedAndTheFoldersMade) {
    StartShift();
    ::setenv("TORVANE_DRIVE_R", Dir.Path.c_str(), 1);
    // The drive letter is looked up in the environment without regard to case, so "R:" and "r:"
    // both lead to the temporary folder. Backslashes become separators and the one at the end is
    // ignored.
    SetFolders("R:\\REPORTS", "r:\\COPIES\\");
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    ::unsetenv("TORVANE_DRIVE_R");
    EXPECT_TRUE(std::filesystem::exists(Dir / "REPORTS/otchet/X2512097.001"));
    EXPECT_TRUE(std::filesystem::exists(Dir / "COPIES/otchet/X2512097.001"));
}

TEST_F(ReportTest, TReportWithNoShiftOpenDoesNothing) {
    ASSERT_TRUE(H.NewShift(7, MakeStatus(41, 1200, 56, Rub(1000))));
    // Shift number 0 in the header means that no shift is open. A final report then stops before
    // it takes a number or makes a folder, while an X report does not look at it.
    H.Header.ShiftNumber = 0;
    EXPECT_FALSE(WriteShiftReport(H, Collect(), true));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ReportRunSequence.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(Dir / "rep"));
    // An X report of the same file is written.
    EXPECT_TRUE(WriteShiftReport(H, {}, false));
}

// --------------------------------------------------------- damaged input

TEST_F(ReportTest, DamagedDocumentsAreSkippedAndListed) {
    StartShift();
    // The amounts 1, 2, 4, 8 and 16 are powers of two, so a wrong total tells at once which
    // documents were counted. Here only the 1.00 of the first sale may remain.
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(1), Rub(1))}, {MakePayment(pmCash, Rub(1))}, Rub(1), 0, At(9, 0, 0)));
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(2), Rub(2))}, {MakePayment(pmCash, Rub(2))}, Rub(2), 0, At(9, 1, 0)));
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(4), Rub(4))}, {MakePayment(pmCash, Rub(4))}, Rub(4), 0, At(9, 2, 0)));
    ASSERT_TRUE(Sale({Line(kMilk, Rub(1), Rub(8), Rub(8))}, {MakePayment(pmCard, Rub(8))}, Rub(8), 0, At(9, 3, 0)));
    ASSERT_TRUE(CashIn(Rub(16), At(9, 4, 0)));
    auto at = DocumentOffsets();
    ASSERT_EQ(at.size(), 5u);
    // 1203: more lines than the body holds; 1204: a first line not registered;
    // 1205: a payment where a payment line must be is something else.
    const std::int32_t lines = 1000;
    // The three patches change the inside of documents and leave their lengths alone, so the walk
    // still finds the next document. That is why 1206, behind the damaged ones, is reported.
    Patch(at[1203] + offsetof(TDocumentHeader, LineCount), &lines, sizeof lines);
    const std::uint32_t unregistered = kTagSaleLineNew;
    Patch(at[1204] + kDocumentHeaderSize, &unregistered, sizeof unregistered);
    const std::uint32_t other = kTagClientBlock;
    // The document has one goods line, so its payment starts one TSaleLine behind the header. The
    // damage sits after a valid line, and still nothing of the document may reach the text or the
    // totals.
    Patch(at[1205] + kDocumentHeaderSize + sizeof(TSaleLine), &other, sizeof other);

    auto reader = Reader();
    ASSERT_TRUE(WriteShiftReport(*reader, Collect(), false));
    EXPECT_EQ(Messages, (std::vector<std::string>{kBadDocument, kBadDocument, kBadDocument}));
    std::vector<std::string> totals = kZeroTotals;
    totals[0] = "1.00";
    totals[2] = "1.00";
    std::vector<std::string> expected = Head(totals);
    for (const std::string& line :
         {"Чек 00001202/000000 09.12.25 09:00:00 1" + Blanks(9) + "1.00 000003 Иванова Мария" + Blanks(7),
          "4601234567890" + Blanks(7) + "1.000" + Blanks(7) + "1.00" + Blanks(7) + "1.00",
          "Оплата 1" + Blanks(9) + "1.00 " + kEmployee, std::string("+"),
          "Чек 00001206/000000 09.12.25 09:04:00 3" + Blanks(8) + "16.00 000003 Иванова Мария" + Blanks(7),
          std::string("+")})
        expected.push_back(line);
    EXPECT_EQ(ReadText(ReportPath("X2512097.001")), Report(expected));
}

TEST_F(ReportTest, BodyOfAnotherKindIsSkipped) {
    StartShift();
    ASSERT_TRUE(CashIn(Rub(5), At(9, 0, 0)));
    ASSERT_TRUE(CashIn(Rub(6), At(9, 1, 0)));
    auto at = DocumentOffsets();
    const std::uint32_t payment = kTagPaymentLine;
    // The tag is a valid one but belongs to a payment, while the header announces a cash document.
    // The body has to match the kind of the document, not just be readable.
    Patch(at[1202] + kDocumentHeaderSize, &payment, sizeof payment);
    auto reader = Reader();
    ASSERT_TRUE(WriteShiftReport(*reader, Collect(), false));
    EXPECT_EQ(Messages, std::vector<std::string>{kBadDocument});
    const std::string text = ReadText(ReportPath("X2512097.001"));
    EXPECT_EQ(text.find("00001202/"), std::string::npos);
    EXPECT_NE(text.find("00001203/"), std::string::npos);
}

TEST_F(ReportTest, SkippedDocumentsComeBeforeTheCopiesMessage) {
    StartShift();
    ASSERT_TRUE(CashIn(Rub(5), At(9, 0, 0)));
    auto at = DocumentOffsets();
    const std::uint32_t junk = 0x12345678;
    Patch(at[1202] + kDocumentHeaderSize, &junk, sizeof junk);
    SetFolders(Dir / "rep", "");
    auto reader = Reader();
    ASSERT_TRUE(WriteShiftReport(*reader, Collect(), false));
    // The order matters to whoever reads the list: documents are checked while the text is built,
    // and the copies folder is looked at only when the text is written.
    EXPECT_EQ(Messages, (std::vector<std::string>{kBadDocument, kNoCopiesFolder}));
}

// A walk that breaks off still gives the report of what was walked, and says
// that it is incomplete: in the message list when there is one, else in a note.
TEST_F(ReportTest, FileDamagedAfterOpeningGivesTheWalkedPartAndSaysSo) {
    StartShift();
    ASSERT_TRUE(CashIn(Rub(5), At(9, 0, 0)));
    ASSERT_TRUE(CashIn(Rub(6), At(9, 1, 0)));
    // Opened before the damage, as the administrator form holds its file.
    auto reader = Reader();
    // One reader for each of the two reports below, both opened while the file is still intact.
    // The offsets are also taken before the patch, because finding them needs a complete walk.
    auto second = Reader();
    auto at = DocumentOffsets();
    const std::uint32_t broken = 0x03FFFFFF;  // a length that runs past the file
    // The patch hits the start of the document header, unlike the damage inside a body above.
    // Without a usable length the next document cannot be found, so the walk ends after 1202 and
    // the count in the note is 1.
    Patch(at[1203], &broken, sizeof broken);
    const std::string note = "Отчет по смене неполный !\r\nФайл данных смены поврежден, в отчет вошли только\r\n"
                             "документы до места повреждения.\r\nДокументов в отчете: 1\r\nфайл : " +
                             std::filesystem::path(H.FileName()).filename().string();
    std::vector<std::string> expected = Head(kZeroTotals);
    expected.push_back("Чек 00001202/000000 09.12.25 09:00:00 3" + Blanks(9) + "5.00 000003 Иванова Мария" +
                       Blanks(7));
    expected.push_back("+");

    // The call succeeds although the walk broke off, so a true result alone does not mean a
    // complete report. The message or the note carries that information.
    EXPECT_TRUE(WriteShiftReport(*reader, Collect(), false));
    EXPECT_EQ(ReadText(ReportPath("X2512097.001")), Report(expected));
    EXPECT_EQ(ReadText(CopyPath("X2512097.001")), Report(expected));
    ASSERT_FALSE(Errors().empty());
    // A search from the end limited to position 0 is a test for the beginning of the text; what
    // follows the prefix is left open.
    for (const std::string& e : Errors()) EXPECT_EQ(e.rfind("Некорректная структура файла данных смены : ", 0), 0u);
    EXPECT_EQ(Messages, std::vector<std::string>{note});
    EXPECT_TRUE(View.NoteTexts(nkInformation).empty());

    // The X report at the close has no message list: the senior cashier gets the note.
    std::filesystem::remove(ReportPath("X2512097.001"));
    // The file of the first call was removed, so the text compared next can only come from this
    // one.
    EXPECT_TRUE(WriteShiftReport(*second, {}, false));
    EXPECT_EQ(ReadText(ReportPath("X2512097.001")), Report(expected));
    EXPECT_EQ(View.NoteTexts(nkInformation), std::vector<std::string>{note});
}

// A return or annulment cancelled on the devices is stored with its refunds and
// sum 0: like the shift file's own totals, the report counts those refunds nowhere.
TEST_F(ReportTest, CancelledReturnsRefundsCountNowhere) {
    StartShift();
    ASSERT_TRUE(Sale({Line(kMilk, Rub(2), Rub(50), Rub(100))},
                     {MakePayment(pmCash, Rub(60)), MakePayment(pmCard, Rub(40), "4276=1")}, Rub(100), 0,
                     At(9, 0, 0)));
    TPaymentLine cash = MakePayment(pmCash, Rub(60));
    TPaymentLine card = MakePayment(pmCard, Rub(40), "4276=1");
    cash.Tag = card.Tag = 0x06000050;
    // The total of 0 marks the cancellation. Were its refunds counted, the cash returns would show
    // 70.00 instead of 10.00 and the card returns 40.00 instead of 0.00.
    ASSERT_TRUE(Return({Line(kMilk, Rub(2), Rub(50), Rub(100))}, {card, cash}, 0, At(9, 5, 0)));  // cancelled
    ASSERT_TRUE(Return({Line(kMilk, Rub(1), Rub(50), Rub(10))}, {MakePayment(pmCash, Rub(10))}, Rub(10),
                       At(9, 6, 0)));
    ASSERT_TRUE(WriteShiftReport(H, {}, false));
    const std::string text = ReadText(ReportPath("X2512097.001"));
    auto total = [&](const char* label, const char* value) {
        // The label, the value and its padding up to the line end are searched as one piece, so
        // 10.00 cannot match the beginning of a longer value.
        return text.find(Cp(label) + value + Blanks(20 - std::strlen(value)) + "\r\n") != std::string::npos;
    };
    EXPECT_TRUE(total("Возврат/аннулирование ", "10.00"));
    EXPECT_TRUE(total("ВозвратНал            ", "10.00")) << text;
    EXPECT_TRUE(total("ВозвратКарта          ", "0.00")) << text;
    EXPECT_TRUE(total("ПродажаНал            ", "60.00"));
    // The shift file's own means totals tell the same: sales less the refunds counted.
    EXPECT_EQ(H.Header.Totals[pmCash], Rub(60) - Rub(10));
    EXPECT_EQ(H.Header.Totals[pmCard], Rub(40));
    // The cancelled document is still listed with its refunds.
    EXPECT_NE(text.find(Cp("Оплата 2        40.00 ")), std::string::npos);
}

// -------------------------------------------------------- interim report

TEST_F(ReportTest, InterimReportReadsItsOwnViewOfTheCurrentShift) {
    // Without a shift there is nothing to report on, and the refused call must not use up a
    // number: the first real report below is still T01.
    EXPECT_FALSE(WriteInterimReport(H));  // no shift held
    EXPECT_EQ(ReportRunSequence.load(), 0);
    StartShift();
    ASSERT_TRUE(CashIn(Rub(5), At(9, 0, 0)));
    // Taken from the writer just before the report. If the report walked the file with H itself,
    // these positions would move and the next document could be attached to the wrong place.
    const std::int64_t userOffset = H.UserOffset, docOffset = H.DocOffset, size = H.FileSize();

    ASSERT_TRUE(WriteInterimReport(H));
    const std::string first = ReadText(ReportPath("T0112097.001"));
    EXPECT_NE(first.find("00001202/"), std::string::npos);
    EXPECT_EQ(ReadText(CopyPath("T0112097.001")), first);
    // The writer's loaded block and document are as they were, and it goes on.
    EXPECT_EQ(H.UserOffset, userOffset);
    EXPECT_EQ(H.DocOffset, docOffset);
    EXPECT_EQ(H.FileSize(), size);
    ASSERT_TRUE(CashIn(Rub(6), At(9, 1, 0)));

    ASSERT_TRUE(WriteInterimReport(H));
    const std::string second = ReadText(ReportPath("T0212097.001"));
    EXPECT_NE(second.find("00001203/"), std::string::npos);
    // Cash documents move no total: the second report is the first and one more block.
    EXPECT_EQ(second.substr(0, first.size()), first);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ReportTest, InterimReportSeesOnlyCompletedWrites) {
    StartShift();
    ASSERT_TRUE(CashIn(Rub(5), At(9, 0, 0)));
    // Bytes past the last completed write (an append in progress) are not read.
    TBytes bytes = ReadBytes(H.FileName());
    // The bytes are added behind the archive's back, so H still knows the length up to its last
    // completed write. Read as a document they would break the walk and raise the note about an
    // incomplete report, and the empty note list shows that they were not reached.
    bytes.resize(bytes.size() + 200, 0xAB);
    WriteBytes(H.FileName(), bytes);
    ASSERT_TRUE(WriteInterimReport(H));
    EXPECT_TRUE(View.Notes.empty());
    const std::string text = ReadText(ReportPath("T0112097.001"));
    EXPECT_NE(text.find("00001202/"), std::string::npos);
}
