// The driver's time for one receipt of ten goods lines and a cash payment
// against the registrar simulator paced at 9600 baud (on a virtual clock),
// against the floor the protocol itself sets for that receipt: the wire time
// of every byte of its exchanges (11 bits a byte: 9600 8E1) plus the pauses
// and quiet windows the protocol prescribes. The floor is counted here from
// the protocol's rules, exchange by exchange, not from what the driver did,
// so a pause or an exchange the driver adds shows in the ratio. Above 1.02
// the benchmark reports "over budget" and fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FPtrCopy.h"
#include "RegSim.h"

namespace {

constexpr double kByteMs = 11.0 * 1000.0 / 9600.0;
constexpr double kBudget = 1.02;

// The driver's end of the line: writing takes the bytes' wire time.
class TPacedStream final : public IFPtrStream {
public:
    TPacedStream(IFPtrStream& inner, TManualClock& clock) : Inner(inner), Clock(clock) {}
    bool Open(std::string& e) override { return Inner.Open(e); }
    void Close() override { Inner.Close(); }
    bool IsOpen() const override { return Inner.IsOpen(); }
    int Read(std::uint8_t* b, std::size_t n, int t) override { return Inner.Read(b, n, t); }
    int Write(const std::uint8_t* d, std::size_t n, int t) override {
        Owed += static_cast<double>(n) * kByteMs;
        auto whole = static_cast<std::int64_t>(Owed);
        Owed -= static_cast<double>(whole);
        Clock.SleepMs(whole);
        return Inner.Write(d, n, t);
    }
    bool Purge() override { return Inner.Purge(); }
    bool ModemStatus(std::uint32_t& s) override { return Inner.ModemStatus(s); }

private:
    IFPtrStream& Inner;
    TManualClock& Clock;
    double Owed = 0;
};

// The protocol's floor of one exchange pattern: bytes on the wire (both
// directions) and prescribed pauses and quiet windows, in milliseconds.
struct TFloor {
    int Bytes = 0;
    int PauseMs = 0;
    int QuietMs = 0;
    TFloor& operator+=(const TFloor& o) {
        Bytes += o.Bytes;
        PauseMs += o.PauseMs;
        QuietMs += o.QuietMs;
        return *this;
    }
    double Ms() const { return Bytes * kByteMs + PauseMs + QuietMs; }
};

constexpr int kFrameOverhead = 3;  // STX, ETX, check byte
constexpr int kDrainQuietMs = 200;  // a drain ends with a read that waits this long for nothing

// A command of `data` bytes sent for the first time: a 50 ms pause, the
// frame, and the one ACK byte back.
TFloor Command(int data) { return {data + kFrameOverhead + 1, 50, 0}; }
// A status query: a 500 ms pause, a drain, ACK, ENQ and its 2-byte reply
// frame, a 500 ms pause, ACK, DC1 and its 2-byte reply frame, a closing ACK.
TFloor StatusQuery() { return {1 + 1 + (2 + kFrameOverhead) + 1 + 1 + (2 + kFrameOverhead) + 1, 1000, kDrainQuietMs}; }
// A query of a pre-built 5-byte frame: the 500 ms busy-wait pause, a drain,
// the frame, a reply of `replyBytes` and an ACK.
TFloor Query(int replyBytes) { return {5 + replyBytes + 1, 500, kDrainQuietMs}; }

// The receipt of this benchmark after the shift is open, by the protocol:
// the document is begun (a 500 ms pause and a status query); the first goods
// line goes with the login frame ("W", two blanks, the device password), the
// other nine without; each goods line is a 59-byte command; the cash payment
// ("2", "8", ten digits) completes the receipt, which is then verified by a
// refresh: a status query and the "S1" query, whose reply frame ends with
// its ETX at position 111 (113 bytes).
TFloor ReceiptFloor(const TFPtrSettings& settings, int lines) {
    const int password = std::min<int>(static_cast<unsigned char>(settings.DevicePassword[0]), 6);
    TFloor f;
    f += {0, 500, 0};
    f += StatusQuery();
    f += Command(3 + password);
    for (int i = 0; i < lines; ++i) f += Command(59);
    f += Command(12);
    f += StatusQuery();
    f += Query(113);
    return f;
}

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
    constexpr int kLines = 10;
    const TFPtrSettings defaults = FPtrDefaultSettings();
    const TFloor floor = ReceiptFloor(defaults, kLines);
    double elapsed = 0, ratio = 0;
    for (auto _ : state) {
        TManualClock clock;
        TMemoryPipe pipe(clock);
        TRegSimOptions options;
        options.BaudPacing = true;
        options.CloseOnFullPayment = true;
        options.StartClock = 46374.5;
        TRegSim sim(pipe.B(), clock, options);
        sim.AttachPumped(pipe);
        TPacedStream port(pipe.A(), clock);
        TScriptedErrorDialog dialog;
        TZeltaDriver driver(port, clock, &dialog);
        TFPtrSettings settings = defaults;
        std::uint8_t shift[192] = {};
        if (!driver.Open(&settings) || !driver.Execute(dcOpenShift, shift, sizeof shift)) {
            state.SkipWithError("set-up failed");
            return;
        }

        const std::int64_t t0 = clock.NowMs();
        TMoney total = 0;
        for (int i = 0; i < kLines; ++i) {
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
        ratio = elapsed / floor.Ms();
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.counters["elapsed_ms"] = elapsed;
    state.counters["floor_ms"] = floor.Ms();
    state.counters["wire_ms"] = floor.Bytes * kByteMs;
    state.counters["pauses_ms"] = floor.PauseMs + floor.QuietMs;
    state.counters["ratio"] = ratio;
    if (ratio > kBudget) {
        std::fprintf(stderr, "over budget: the receipt took %.0f ms, %.4f times the protocol's floor of %.0f ms (budget %.2f)\n",
                     elapsed, ratio, floor.Ms(), kBudget);
        state.SkipWithError("over budget");
    }
}
BENCHMARK(BM_ReceiptAt9600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
