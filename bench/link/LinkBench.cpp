// The link's own CPU time per exchange over the in-memory pipe, with the
// simulator answering in-process on a virtual clock (no waiting at all).
// On the wire a 59-byte sale line and its ACK take about 70 ms at 9600 baud;
// the link should add a few microseconds at most.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "FPtrLink.h"
#include "RegSim.h"

namespace {

struct TBench {
    TManualClock Clock;
    TMemoryPipe Pipe{Clock};
    TScriptedErrorDialog Dialog;
    TRegSim Sim{Pipe.B(), Clock, [] {
                    TRegSimOptions o;
                    o.StartClock = 45000.5;
                    return o;
                }()};
    TFPtrLink Link{Pipe.A(), Clock, &Dialog};
    TBench() {
        Sim.AttachPumped(Pipe);
        Link.FPtrOpenPort();
    }
    ~TBench() { Pipe.SetPump(nullptr); }
};

// One command frame out, one ACK back (the simulator's own work included).
void BM_CommandRoundTrip(benchmark::State& state) {
    TBench b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Link.FPtrSendFrame("PJ1210", 0));
}
BENCHMARK(BM_CommandRoundTrip);

// One query frame out, the 113-byte "S1" reply frame back and verified.
void BM_QueryFrameRoundTrip(benchmark::State& state) {
    TBench b;
    for (auto _ : state) {
        TFPtrReply r;
        b.Link.FPtrWrite(kQueryS1.data(), kQueryS1.size());
        benchmark::DoNotOptimize(b.Link.FPtrReadFrame(r));
    }
}
BENCHMARK(BM_QueryFrameRoundTrip);

// The link alone: a reply frame already on the line, read and verified.
void BM_ReadFrameOnly(benchmark::State& state) {
    TBench b;
    b.Pipe.SetPump(nullptr);
    const std::string frame = FPtrBuildFrame(TRegSim::ReplyS1(TRegSimState{}));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    for (auto _ : state) {
        b.Pipe.B().WriteTimed(bytes, frame.size(), 0, 0);
        TFPtrReply r;
        benchmark::DoNotOptimize(b.Link.FPtrReadFrame(r));
    }
}
BENCHMARK(BM_ReadFrameOnly);

void BM_BuildFrame(benchmark::State& state) {
    char line[80];
    std::snprintf(line, sizeof line, " %08d%08d01%-40s", 1250, 1000, "ITEM");
    for (auto _ : state)
        benchmark::DoNotOptimize(FPtrBuildFrame(line));
}
BENCHMARK(BM_BuildFrame);

}  // namespace
