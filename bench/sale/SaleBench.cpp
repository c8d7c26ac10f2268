// One goods command as the cashier's press makes it: SendPosCommand with a
// goods code, through the command window's gate and the POS command
// processor, the look-up in a catalogue of 200,000 goods, the line's name,
// price and sum sent to the devices and the line added to the open receipt
// (registered at once: synchronous printing), with a device on the bus that
// answers every command at once. Goal: at most 50 us per command.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "Autorize.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "CashProc.h"
#include "CashSale.h"
#include "DevMng.h"
#include "Files.h"
#include "ItemsMng.h"
#include "LongCheck.h"
#include "SalesDoc.h"
#include "POSSet.h"
#include "POSStat.h"
#include "SessnMng.h"

namespace {

constexpr int kGoods = 200000;
// Presses per receipt before the sale starts again (a long receipt, one part).
constexpr int kLinesPerSale = 60;

std::string CatalogLine(const std::string& code, const std::string& name, const std::string& price) {
    std::string line = "000001";
    line += (code + std::string(13, ' ')).substr(0, 13);
    line += (name + std::string(50, ' ')).substr(0, 50);
    std::string p = std::string(15, ' ') + price;
    return line + p.substr(p.size() - 15) + "\r\n";
}

std::string Code(int i) { return std::to_string(4600000000000LL + i); }

struct TBench {
    std::string Folder;
    std::unique_ptr<TDeviceManager> Bus;
    std::unique_ptr<TItemsManager> Items;
    std::vector<std::string> Probe;  // goods codes in a random order
    bool Ready = false;

    TBench() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "sale-bench-XXXXXX").string();
        Folder = ::mkdtemp(tmpl.data());
        std::string data;
        data.reserve(static_cast<std::size_t>(kGoods) * 90);
        for (int i = 0; i < kGoods; ++i)
            data += CatalogLine(Code(i), "Goods " + std::to_string(i), std::to_string(10 + i % 900) + ".50");
        plat::WriteWholeFile(Folder + "/X20240101_120000.dat", data);
        std::mt19937 rng(42);
        for (int i = 0; i < 4096; ++i) Probe.push_back(Code(static_cast<int>(rng() % kGoods)));

        ResetPosStat();
        ResetCashSaleState();
        ResetCashProcState();
        PosSettings = DefaultPosSettings();
        PosSettings.SyncPrinting = 1;  // every line goes to the devices at once
        PosShift = TShiftRecord{};
        PosShift.Status = ssOpen;
        PosCashier = TUserRecord{};
        PosCashier.Tag = kTagUserRecord;
        PosCashier.Level = ulCashier;
        PosCashier.Rights = urKeyboard | urCard | urScanner;
        PosCashier.UserNumber = 12;
        SetUserName(PosCashier, "Cashier");
        CommandDone = true;

        Bus = std::make_unique<TDeviceManager>(&SendPosCommand);
        if (!Bus->AddDevice(NULL_DRIVER)) return;
        Bus->OpenAll();
        PosDevices = Bus.get();
        Items = std::make_unique<TItemsManager>(Folder);
        if (!Items->Loaded() || Items->LineCount() != static_cast<std::size_t>(kGoods)) return;
        Items->QuantityCallback = [](bool check, std::int64_t v) { return SetLineQuantity(check, v); };
        Items->SumCallback = [](bool check, std::int64_t v) { return SetLineSum(check, v); };
        PosItems = Items.get();
        if (!CreatePosWindow()) return;
        SetPosCommandProcessor(&ProcessPosCommand);
        Ready = true;
    }
    ~TBench() {
        DestroyPosWindow();
        SetPosCommandProcessor({});
        FreeCurrentSaleDocument();
        PosItems = nullptr;
        PosDevices = nullptr;
        Items.reset();
        Bus.reset();
        ResetPosStat();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    // Lines of the open sale, over all its receipt parts.
    static std::size_t SaleLines() {
        if (!PosDocument || !PosDocument->FirstPart) return 0;
        std::size_t n = PosDocument->FirstPart->Lines.size();
        for (const auto& part : PosDocument->FollowParts) n += part->Lines.size();
        return n;
    }
    // The cashier on the idle sale screen, no receipt open.
    void NewSale() {
        FreeCurrentSaleDocument();
        SetPosState(psCashierIdle);
    }
};

void BM_GoodsCommand(benchmark::State& state) {
    TBench b;
    if (!b.Ready) {
        state.SkipWithError("set-up failed");
        return;
    }
    b.NewSale();
    int lines = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        if (lines == kLinesPerSale) {
            state.PauseTiming();
            if (TBench::SaleLines() != static_cast<std::size_t>(kLinesPerSale)) {
                state.SkipWithError("a press did not add exactly one line");
                break;
            }
            b.NewSale();
            lines = 0;
            state.ResumeTiming();
        }
        const std::string& code = b.Probe[i++ & 4095];
        if (!SendPosCommand(pcEnter, code.c_str(), static_cast<std::int32_t>(code.size())) ||
            PosState != psReceiptOpen) {
            state.SkipWithError("the goods command did not add its line");
            break;
        }
        ++lines;
    }
    state.counters["catalogue_goods"] = kGoods;
}
BENCHMARK(BM_GoodsCommand)->Unit(benchmark::kMicrosecond);

}  // namespace
