// A whole shift through the real driver code to the report file: sales in
// cash and by card, an X1 report, cash in and out, a return and an annulment
// by receipt, and the close with its Z report. The report written at the
// close is checked line by line against its layout, and its totals against
// the registrar's.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Cp1251.h"
#include "DateTime.h"
#include "SoakBench.h"
#include "StoredDocuments.h"

namespace soak {
namespace {

std::string Fmt(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}
std::string Money(TMoney v, const char* format) { return Fmt(format, static_cast<double>(v) / 10000.0); }
std::string Digits(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}
// The user number in six characters, a negative one too.
std::string UserNumber(std::int32_t n) { return n < 0 ? "-" + Digits(-static_cast<long long>(n), 5) : Digits(n, 6); }
// Cut or padded with blanks to `width` characters (UTF-8).
std::string Padded(std::string s, std::size_t width) {
    std::size_t chars = 0, at = 0;
    for (; at < s.size() && chars < width; ++chars) {
        ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    }
    s.resize(at);
    return s + std::string(width - chars, ' ');
}
std::string Total(const char* label, TMoney v) { return Padded(label, 22) + Money(v, "%-20.2f"); }

// Splits a Windows-1251 report into its lines, each of which must end in CR LF.
std::vector<std::string> ReportLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "the last line does not end in CR LF";
        if (end == std::string::npos) break;
        lines.push_back(plat::Cp1251ToUtf8(text.substr(at, end - at)));
        at = end + 2;
    }
    return lines;
}

bool Sell(std::vector<TSaleLine> lines, std::vector<TPaymentLine> payments) {
    TSaleDocument& sale = CurrentSaleDocument();
    if (!OpenSaleDocument(PosShift, sale)) return false;
    sale.StartTime = plat::NowDateTime();  // the first goods look-up, as the sale screen's
    for (const TSaleLine& l : lines)
        if (!AddDocLine(&sale, l, false)) return false;
    for (const TPaymentLine& p : payments)
        if (!AddDocPayment(&sale, p)) return false;
    return FinishSaleDocument(PosShift, &sale);
}

// A return (one piece of the first line) or the annulment of everything left
// of a stored receipt, refunded in cash.
bool GiveBack(TSoakBench& bench, std::int32_t receipt, bool annul) {
    TArchivedReceipt archived;
    if (!archived.Load(bench.History->FileName(), receipt)) return false;
    LastBrowseArguments = [receipt] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };
    if (!StartReturnDocument(PosShift, PosReturnDocument, annul ? smAnnulReceipt : smReturn)) return false;
    TReturnDocument& d = *PosReturnDocument;
    const bool added = annul ? AddAllOpenLines(&d, *archived.Part)
                             : AddReturnLine(&d, ReturnOf(*archived.Part->Lines[0], Qty(1)));
    const bool ok = added && AddRefundPayment(&d, RefundOf(*archived.Part->Payments[0], -d.Balance)) &&
                    FinishReturnDocument(&d) && archived.Save();
    FreeReturnDocument(PosReturnDocument);
    return ok;
}

TEST(ShiftReport, AWholeShiftReachesTheReportFileLineByLine) {
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    const TUserRecord user = PosCashier;
    const std::string file = bench.History->FileName();

    ASSERT_TRUE(Sell({Goods("Bread", Qty(2), Rub(12.20), 101), Goods("Milk", Qty(1), Rub(58.90), 102)},
                     {Payment(pmCash, Rub(100))}))
        << bench.Notes();
    ASSERT_TRUE(PrintX1Report()) << bench.Notes();
    ASSERT_TRUE(Sell({Goods("Tea", Qty(1), Rub(40.00), 103)}, {Payment(pmCard, Rub(40), "4276000011112222=2512")}))
        << bench.Notes();
    ASSERT_TRUE(CashIn("100", 3)) << bench.Notes();
    std::vector<TStoredDocument> docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 4u);
    const std::int32_t first = docs[0].Header.DocNumber;
    ASSERT_TRUE(GiveBack(bench, first, false)) << bench.Notes();
    ASSERT_TRUE(GiveBack(bench, first, true)) << bench.Notes();
    ASSERT_TRUE(CashOut("30.5", 4)) << bench.Notes();
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(69.50));
    EXPECT_EQ(bench.Sim.State().CashInDrawer * kKopeck, Rub(69.50));
    docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 7u);
    const TShiftRecord shift = PosShift;

    ASSERT_TRUE(CloseShift(PosCashier)) << bench.Notes();
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_EQ(bench.Sim.State().ZCounter, shift.ZCounter + 1);

    char name[64];
    std::snprintf(name, sizeof name, "X261218%d.%03d", shift.DeskNumber, shift.ShiftNumber);
    const std::vector<std::string> got = ReportLines(bench.Dir.Path + "/reports/otchet/" + name);

    const std::string who = UserNumber(user.UserNumber) + " " +
                            Padded(plat::Cp1251ToUtf8(std::string(user.Name, strnlen(user.Name, sizeof user.Name))), 20);
    const std::string when = "18.12.26 12:00:00";
    const std::string noEmployee(19, '0');
    auto head = [&](const TStoredDocument& d, int kind) {
        return "Чек " + Digits(d.Header.DocNumber, 8) + "/000000 " + when + " " + std::to_string(kind) + " " +
               Money(d.Header.Sum, "%12.2f") + " " + who;
    };
    auto line = [&](long long code, double qty, TMoney sum) {
        return Digits(code, 13) + " " + Fmt("%11.3f", qty) + " " + Money(sum, "%10.2f") + " " + Money(sum, "%10.2f");
    };
    const std::string back = "Возврат по чеку " + Digits(first, 8) + " " + Digits(shift.DeskNumber, 2) + " " +
                             Digits(shift.ShiftNumber, 3);
    const std::vector<std::string> want = {
        "Касса " + Digits(shift.DeskNumber, 2),
        "Смена " + Digits(shift.ShiftNumber, 3),
        "ФР" + std::string(shift.RegistrarSerial),
        "Zномер                " + Digits(shift.ZCounter + 1, 6),
        Total("ИтогПродаж", Rub(83.30) + Rub(40.00)),
        Total("Возврат/аннулирование", Rub(12.20) + Rub(71.10)),
        Total("ПродажаНал", Rub(100.00) - Rub(16.70)),
        Total("ВозвратНал", Rub(12.20) + Rub(71.10)),
        Total("ПродажаКарта", Rub(40.00)),
        Total("ВозвратКарта", 0),
        Total("ПродажаКупоны", 0),
        Total("ВозвратКупоны", 0),
        Total("ПродажаОбеды", 0),
        Total("ВозвратОбеды", 0),
        " ",
        // the first sale, in cash with change
        head(docs[0], 1),
        line(101, 2, Rub(24.40)),
        line(102, 1, Rub(58.90)),
        "Оплата 1 " + Money(Rub(100), "%12.2f") + " " + noEmployee,
        "+",
        // (the X1 marker has no block) the card sale
        head(docs[2], 1),
        line(103, 1, Rub(40.00)),
        "Оплата 2 " + Money(Rub(40), "%12.2f") + " " + noEmployee + " " + Padded("4276000011112222", 20) + " " +
            std::string(20, ' '),
        "+",
        // cash in
        head(docs[3], 3),
        "+",
        // the return of one loaf
        head(docs[4], 2),
        back,
        line(101, 1, Rub(12.20)),
        "Оплата 1 " + Money(Rub(12.20), "%12.2f") + " " + noEmployee,
        "+",
        // the annulment of the rest
        head(docs[5], 2),
        back,
        line(101, 1, Rub(12.20)),
        line(102, 1, Rub(58.90)),
        "Оплата 1 " + Money(Rub(71.10), "%12.2f") + " " + noEmployee,
        "+",
        // cash out
        head(docs[6], 4),
        "+",
    };
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_TRUE(docs[1].IsX1Marker);

    // The report's sales, returns, annulments and drawer are the registrar's
    // Z report's.
    EXPECT_EQ(Rub(83.30) + Rub(40.00), bench.Sim.State().GrandTotal * kKopeck - shift.OpenRegistrarTotal);
    const std::vector<std::string> journal = bench.Sim.Journal();
    const auto z = std::find_if(journal.begin(), journal.end(),
                                [](const std::string& l) { return l.find("Z-ОТЧЕТ") != std::string::npos; });
    ASSERT_NE(z, journal.end());
    EXPECT_EQ((std::vector<std::string>{"ПРОДАЖИ  123.30", "ВОЗВРАТЫ 12.20", "АННУЛ.   71.10", "В КАССЕ  69.50"}),
              std::vector<std::string>(z + 1, z + 5));
}

}  // namespace
}  // namespace soak
