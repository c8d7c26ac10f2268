// Engine time of one goods line added to an open receipt, with a device on the
// bus that answers at once. Target: at most 50 us per line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "BaseCalc.h"
#include "Cash.h"
#include "DevMng.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "SessnMng.h"

namespace {

std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

// Lines per receipt before the sale starts again (a long receipt, one part).
constexpr int kLinesPerSale = 60;

struct TBench {
    TDeviceManager Bus{&HostCallback};
    TSaleLine Line{};
    bool Ready = false;

    TBench() {
        ResetPosStat();
        PosSettings = DefaultPosSettings();
        PosSettings.SyncPrinting = 1;  // every line goes to the devices at once
        PosShift = TShiftRecord{};
        PosShift.Status = ssOpen;
        Ready = Bus.AddDevice(NULL_DRIVER) != nullptr;
        Bus.OpenAll();
        PosDevices = &Bus;
        Line.Tag = kTagSaleLine;
        Line.ItemKey = 4600000000123;
        std::memset(Line.Name, ' ', sizeof Line.Name);
        std::memcpy(Line.Name, "Bread", 5);
        Line.Quantity = 2 * kMoneyScale;
        Line.Price = 122000;
        Line.MaxDiscount = kHundredPercent;
        Line.Sum = Line.NetSum = LineSum(Line.Quantity, Line.Price);
    }
    ~TBench() {
        FreeCurrentSaleDocument();
        PosDevices = nullptr;
    }
    void NewSale() {
        TSaleDocument& d = CurrentSaleDocument();
        OpenSaleDocument(PosShift, d);
        SetDocManualDiscount(d, "Senior", 1, 5 * kPercent);
    }
};

void BM_AddDocLine(benchmark::State& state) {
    TBench b;
    if (!b.Ready) {
        state.SkipWithError("the null device did not load");
        return;
    }
    b.NewSale();
    int lines = 0;
    for (auto _ : state) {
        if (lines == kLinesPerSale) {
            state.PauseTiming();
            b.NewSale();
            lines = 0;
            state.ResumeTiming();
        }
        if (!AddDocLine(PosDocument, b.Line, true)) {
            state.SkipWithError("the line was not added");
            break;
        }
        ++lines;
    }
}
BENCHMARK(BM_AddDocLine)->Unit(benchmark::kMicrosecond);

// The same with the current line filled through its setters first, as the
// sale does for every goods code.
void BM_GoodsLineWithSetters(benchmark::State& state) {
    TBench b;
    if (!b.Ready) {
        state.SkipWithError("the null device did not load");
        return;
    }
    b.NewSale();
    int lines = 0;
    for (auto _ : state) {
        if (lines == kLinesPerSale) {
            state.PauseTiming();
            b.NewSale();
            lines = 0;
            state.ResumeTiming();
        }
        ClearLine();
        SetLineQuantity(true, b.Line.Quantity);
        SetLineKey(b.Line.ItemKey);
        SetLineMaxDiscount(b.Line.MaxDiscount);
        SetLineText("Bread");
        SetLinePrice(true, b.Line.Price);
        SetLineSum(true, LineSum(PosSaleLine.Quantity, PosSaleLine.Price));
        PosSaleLine.LineGroup = PosSettings.LineGroup;
        if (!AddDocLine(PosDocument, PosSaleLine, true)) {
            state.SkipWithError("the line was not added");
            break;
        }
        ++lines;
    }
}
BENCHMARK(BM_GoodsLineWithSetters)->Unit(benchmark::kMicrosecond);

}  // namespace
