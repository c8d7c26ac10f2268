// Report writing for a large shift: 5,000 receipts of five goods lines and
// two payments in five user blocks, with a cash document now and then. The
// text alone, and the whole report with its copy written durably.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files.h"
#include "POSSet.h"
#include "Reports.h"
#include "SessnMng.h"

namespace {

constexpr int kReceipts = 5000;
constexpr int kUsers = 5;
constexpr int kLinesPerReceipt = 5;

using TBytes = std::vector<std::uint8_t>;

template <class T>
void Append(TBytes& out, const T& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    out.insert(out.end(), p, p + sizeof record);
}

TBytes Receipt(std::int32_t number, bool withClient) {
    TDocumentHeader h{};
    h.DocNumber = number;
    h.FiscalNumber = number;
    h.LineCount = kLinesPerReceipt;
    h.PaymentCount = 2;
    h.Kind = dkSale;
    h.DocTime = 46000.4 + number * 1e-5;
    SetShortString(h.EmployeeCode, "0000000000000000000");
    TBytes body;
    TMoney sum = 0;
    for (int i = 0; i < kLinesPerReceipt; ++i) {
        TSaleLine l{};
        l.Tag = kTagSaleLine;
        l.ItemKey = 13 * 100000000000000LL + 4600000000000LL + (number * 7 + i) % 20000;
        std::memset(l.Name, ' ', sizeof l.Name);
        l.Quantity = (i + 1) * 2500;
        l.Price = 1000000 + i * 1250;
        l.Sum = l.Quantity * l.Price / 10000 / 100 * 100;
        l.NetSum = l.Sum;
        sum += l.Sum;
        Append(body, l);
    }
    if (withClient) {
        TClientBlock c{};
        c.Tag = kTagClientBlock;
        std::strcpy(c.CardCode, "2000000012345");
        std::strcpy(c.ClientName, "Client");
        c.DiscountPercent = 50000;
        Append(body, c);
    }
    TPaymentLine card{};
    card.Tag = kTagPaymentLine;
    card.Means = pmCard;
    card.Amount = sum / 2;
    std::strcpy(card.Text, "4276123456789012=2512101");
    std::strcpy(card.DocNumber, "000123456");
    TPaymentLine cash{};
    cash.Tag = kTagPaymentLine;
    cash.Means = pmCash;
    cash.Amount = sum - card.Amount;
    Append(body, card);
    Append(body, cash);
    h.Sum = sum;
    h.Tag = MakeTag(rtDocument, static_cast<std::uint32_t>(kDocumentHeaderSize + body.size()));
    TBytes doc;
    Append(doc, h);
    doc.insert(doc.end(), body.begin(), body.end());
    return doc;
}

TBytes CashIn(std::int32_t number) {
    TDocumentHeader h{};
    h.DocNumber = number;
    h.Kind = dkCashIn;
    h.Sum = 1000000;
    h.DocTime = 46000.4;
    TCashRecord c{};
    c.Tag = kTagCashRecord;
    c.Means = pmCash;
    c.Amount = h.Sum;
    c.Registered = 1;
    h.Tag = MakeTag(rtDocument, static_cast<std::uint32_t>(kDocumentHeaderSize + sizeof c));
    TBytes doc;
    Append(doc, h);
    Append(doc, c);
    return doc;
}

// One shift file and report folders for the whole run, removed at exit.
struct TShift {
    std::string Folder;
    std::string Path;
    TShift() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "reports-bench-XXXXXX").string();
        Folder = ::mkdtemp(tmpl.data());
        Path = Folder + "/s0070001.dat";
        TShiftRecord s{};
        s.Tag = kTagShiftRecord;
        s.DeskNumber = 7;
        s.ShiftNumber = 1;
        s.ZCounter = 41;
        std::strcpy(s.RegistrarSerial, "ZT000123");
        s.LastDocTime = 46000.9;
        TBytes file;
        Append(file, s);
        std::int32_t number = 1000;
        for (int u = 0; u < kUsers; ++u) {
            TBytes block;
            TUserRecord user{};
            user.Level = 1;
            std::strcpy(user.Name, "Cashier");
            user.UserNumber = u + 1;
            for (int r = 0; r < kReceipts / kUsers; ++r) {
                TBytes doc = Receipt(++number, r % 3 == 0);
                block.insert(block.end(), doc.begin(), doc.end());
                if (r % 100 == 0) {
                    TBytes cash = CashIn(++number);
                    block.insert(block.end(), cash.begin(), cash.end());
                }
            }
            user.Tag = MakeTag(rtUserBlock, static_cast<std::uint32_t>(kUserBlockHeaderSize + block.size()));
            Append(file, user);
            file.insert(file.end(), block.begin(), block.end());
        }
        plat::WriteWholeFile(Path, std::string(file.begin(), file.end()));
    }
    ~TShift() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

TShift& Shift() {
    static TShift shift;
    return shift;
}

void BM_BuildReportText(benchmark::State& state) {
    TSessionManager file;
    if (!file.OpenShiftFile(Shift().Path, faReadOnly)) {
        state.SkipWithError("shift file does not open");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        if (!BuildShiftReport(file, {}, text)) state.SkipWithError("walk failed");
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["receipts"] = kReceipts;
    state.counters["report_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildReportText)->Unit(benchmark::kMillisecond);

void BM_WriteShiftReport(benchmark::State& state) {
    TSessionManager file;
    if (!file.OpenShiftFile(Shift().Path, faReadOnly)) {
        state.SkipWithError("shift file does not open");
        return;
    }
    const TReportFolders folders{Shift().Folder + "/rep", Shift().Folder + "/copy"};
    for (auto _ : state) {
        if (!WriteShiftReport(file, {}, false, folders)) state.SkipWithError("report not written");
    }
    state.counters["receipts"] = kReceipts;
}
BENCHMARK(BM_WriteShiftReport)->Unit(benchmark::kMillisecond);

}  // namespace
