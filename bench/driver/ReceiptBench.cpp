// The driver's time for one receipt of ten lines and one payment against the
// registrar simulator paced at 9600 baud, against what the line and the
// protocol make unavoidable: the wire time of every byte that was actually
// exchanged (both directions, 11 bits a byte with even parity) plus the
// pauses the protocol prescribes (the fixed pauses before commands and
// status requests, and the 200 ms quiet window that ends every drain of the
// line). Both are measured in the same run on a
// virtual clock, so the ratio shows the time the driver loses on its own.
#include <benchmark/benchmark.h>

#include <cstring>

#include "FPtrCopy.h"
#include "RegSim.h"

namespace {

constexpr double kByteMs = 11.0 * 1000.0 / 9600.0;

// The clock the driver sees: every pause it takes is counted.
class TPauseClock final : public IFPtrClock {
public:
    explicit TPauseClock(TManualClock& inner) : Inner(inner) {}
    std::int64_t NowMs() override { return Inner.NowMs(); }
    void SleepMs(std::int64_t ms) override {
        if (ms > 0) PausedMs += ms;
        Inner.SleepMs(ms);
    }
    bool IsVirtual() const override { return true; }
    std::int64_t PausedMs = 0;

private:
    TManualClock& Inner;
};

// The driver's end of the line: writing takes the bytes' wire time; every
// byte written and read is counted.
class TPacedStream final : public IFPtrStream {
public:
    TPacedStream(IFPtrStream& inner, TManualClock& clock) : Inner(inner), Clock(clock) {}
    bool Open(std::string& e) override { return Inner.Open(e); }
    void Close() override { Inner.Close(); }
    bool IsOpen() const override { return Inner.IsOpen(); }
    int Read(std::uint8_t* b, std::size_t n, int t) override {
        const std::int64_t before = Clock.NowMs();
        int r = Inner.Read(b, n, t);
        if (r > 0) BytesRead += r;
        // The drain waits for a quiet line: that window is the protocol's.
        if (r == 0 && t == TFPtrLink::kDrainTimeoutMs) QuietMs += Clock.NowMs() - before;
        return r;
    }
    int Write(const std::uint8_t* d, std::size_t n, int t) override {
        Owed += static_cast<double>(n) * kByteMs;
        auto whole = static_cast<std::int64_t>(Owed);
        Owed -= static_cast<double>(whole);
        Clock.SleepMs(whole);
        int r = Inner.Write(d, n, t);
        if (r > 0) BytesWritten += r;
        return r;
    }
    bool Purge() override { return Inner.Purge(); }
    bool ModemStatus(std::uint32_t& s) override { return Inner.ModemStatus(s); }
    std::int64_t BytesRead = 0, BytesWritten = 0, QuietMs = 0;

private:
    IFPtrStream& Inner;
    TManualClock& Clock;
    double Owed = 0;
};

TSaleLine Line(int i) {
    TSaleLine l{};
    std::memset(l.Name, ' ', sizeof l.Name);
    std::memcpy(l.Name, "Goods", 5);
    l.Name[6] = static_cast<char>('0' + i);
    l.Quantity = 10000;
    l.Price = l.Sum = l.NetSum = (i + 1) * 10000;
    return l;
}

void BM_ReceiptAt9600(benchmark::State& state) {
    double elapsed = 0, wire = 0, pauses = 0, quiet = 0, ratio = 0;
    for (auto _ : state) {
        TManualClock clock;
        TMemoryPipe pipe(clock);
        TRegSimOptions options;
        options.BaudPacing = true;
        options.CloseOnFullPayment = true;
        options.StartClock = 46374.5;
        TRegSim sim(pipe.B(), clock, options);
        sim.AttachPumped(pipe);
        TPauseClock pauseClock(clock);
        TPacedStream port(pipe.A(), clock);
        TScriptedErrorDialog dialog;
        TZeltaDriver driver(port, pauseClock, &dialog);
        TFPtrSettings settings = FPtrDefaultSettings();
        std::uint8_t shift[192] = {};
        if (!driver.Open(&settings) || !driver.Execute(dcOpenShift, shift, sizeof shift)) {
            state.SkipWithError("set-up failed");
            return;
        }

        const std::int64_t t0 = clock.NowMs(), p0 = pauseClock.PausedMs, q0 = port.QuietMs;
        const std::int64_t b0 = port.BytesRead + port.BytesWritten;
        TMoney total = 0;
        for (int i = 0; i < 10; ++i) {
            TSaleLine l = Line(i);
            total += l.NetSum;
            benchmark::DoNotOptimize(driver.Execute(dcSaleLine, &l, sizeof l));
        }
        TPaymentLine cash{};
        cash.Means = pmCash;
        cash.Amount = total;
        if (!driver.Execute(dcSalePayment, &cash, sizeof cash)) {
            state.SkipWithError("the receipt failed");
            return;
        }
        elapsed = static_cast<double>(clock.NowMs() - t0);
        pauses = static_cast<double>(pauseClock.PausedMs - p0);
        wire = static_cast<double>(port.BytesRead + port.BytesWritten - b0) * kByteMs;
        quiet = static_cast<double>(port.QuietMs - q0);
        ratio = elapsed / (wire + pauses + quiet);
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.counters["elapsed_ms"] = elapsed;
    state.counters["wire_ms"] = wire;
    state.counters["pauses_ms"] = pauses;
    state.counters["drain_ms"] = quiet;
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_ReceiptAt9600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
