// The shift report against reading its shift file. Shifts of 1,000, 10,000
// and 50,000 receipts (five goods lines, a card and a cash payment, a client
// block in every third, a cash document every hundredth, five user blocks)
// are written through the archive's own writers. Timed: the report's text
// built from the open shift file (the walk of its blocks and documents and
// the formatting), and, as the baseline, a plain read of the same file, both
// in wall time, with the CPU time of all the process's threads beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "HistrMng.h"
#include "POSSet.h"
#include "PlainRead.h"
#include "Reports.h"

namespace {

constexpr int kUsers = 5;
constexpr int kLinesPerReceipt = 5;

// The archive without a flush after every write: the same bytes, written in
// a fraction of the time.
class TQuickHistory final : public THistoryManager {
public:
    using THistoryManager::THistoryManager;

protected:
    bool WriteDurable(std::int64_t offset, const void* buffer, std::int64_t count) override {
        return FFile.WriteAt(offset, buffer, count);
    }
};

TUserRecord User(int number) {
    TUserRecord u{};
    u.Tag = 0x02000080;
    u.Rights = 1;
    u.Level = ulCashier;
    std::strcpy(u.Name, "Cashier");
    u.UserNumber = number;
    return u;
}

bool WriteReceipt(THistoryManager& history, std::int32_t number, bool withClient) {
    std::vector<TSaleLine> lines;
    TMoney sum = 0;
    for (int i = 0; i < kLinesPerReceipt; ++i) {
        TSaleLine l{};
        l.Tag = kTagSaleLine;
        l.ItemKey = 13 * 100000000000000LL + 4600000000000LL + (number * 7 + i) % 20000;
        std::memset(l.Name, ' ', sizeof l.Name);
        std::memcpy(l.Name, "Goods", 5);
        l.Quantity = (i + 1) * 2500;
        l.Price = 1000000 + i * 1250;
        l.MaxDiscount = kHundredPercent;
        l.Sum = l.Quantity * l.Price / 10000 / 100 * 100;
        l.NetSum = l.Sum;
        sum += l.Sum;
        lines.push_back(l);
    }
    TClientBlock client{};
    client.Tag = kTagClientBlock;
    std::strcpy(client.CardCode, "2000000012345");
    std::strcpy(client.ClientName, "Client");
    client.DiscountPercent = 50000;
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
    const TPaymentLine payments[] = {card, cash};

    TReceiptPartData p;
    p.ReceiptNumber = number;
    p.Total = sum;
    p.Lines = lines;
    p.Client = withClient ? &client : nullptr;
    p.Payments = payments;
    p.StartTime = 46000.4 + number * 1e-5;
    p.Completed = true;
    p.EmployeeCode = "0000000000000000000";
    TShiftRecord dst;
    return history.WriteReceiptPart(dst, p);
}

// One shift of `receipts` receipts in a folder of its own, removed at exit.
struct TShift {
    std::string Folder;
    std::string Path;
    bool Ready = false;

    explicit TShift(int receipts) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "reports-bench-XXXXXX").string();
        Folder = ::mkdtemp(tmpl.data());
        PosSettings = DefaultPosSettings();
        TQuickHistory history(Folder);
        TRegistrarStatus status{};
        std::strcpy(status.RegistrarSerial, "ZT000123");
        status.ZCounter = 41;
        status.DocCounter = 1000;
        if (!history.NewShift(7, status)) return;
        std::int32_t number = 0;
        for (int u = 0; u < kUsers; ++u) {
            if (!history.OpenUser(User(u + 1))) return;
            for (int r = 0; r < receipts / kUsers; ++r) {
                if (!WriteReceipt(history, ++number, r % 3 == 0)) return;
                if (r % 100 == 0) {
                    TCashRecord c{};
                    c.Tag = kTagCashRecord;
                    c.Means = pmCash;
                    c.Amount = 1000000;
                    c.Time = 46000.4;
                    c.Registered = 1;
                    TShiftRecord dst;
                    if (!history.WriteCashIn(dst, c)) return;
                }
            }
        }
        if (!history.CloseUser()) return;
        Path = history.FileName();
        Ready = true;
    }
    ~TShift() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

TShift& Shift(int receipts) {
    static std::map<int, std::unique_ptr<TShift>> shifts;
    auto& s = shifts[receipts];
    if (!s) s = std::make_unique<TShift>(receipts);
    return *s;
}

void Counters(benchmark::State& state, const TShift& shift) {
    state.counters["receipts"] = static_cast<double>(state.range(0));
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(shift.Path));
}

// The report's text of the open shift file.
void BM_ShiftReport(benchmark::State& state) {
    TShift& shift = Shift(static_cast<int>(state.range(0)));
    TSessionManager file;
    if (!shift.Ready || !file.OpenShiftFile(shift.Path, faReadOnly)) {
        state.SkipWithError("shift file not written");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        if (!BuildShiftReport(file, {}, text)) state.SkipWithError("walk failed");
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    Counters(state, shift);
    state.counters["report_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ShiftReport)->Arg(1000)->Arg(10000)->Arg(50000)->Apply(bench::InWallTime);

// Baseline: a plain read of the same shift file.
void BM_ReadShiftFile(benchmark::State& state) {
    TShift& shift = Shift(static_cast<int>(state.range(0)));
    if (!shift.Ready) {
        state.SkipWithError("shift file not written");
        return;
    }
    for (auto _ : state) {
        if (bench::PlainRead(shift.Path) <= 0) state.SkipWithError("read failed");
    }
    Counters(state, shift);
}
BENCHMARK(BM_ReadShiftFile)->Arg(1000)->Arg(10000)->Arg(50000)->Apply(bench::InWallTime);

}  // namespace
