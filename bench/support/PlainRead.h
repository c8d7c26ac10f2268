// What the load and report benchmarks share: their baseline, a plain read of
// a file as the loaders' own first step makes it (open, size, a buffer of that
// size, not filled, one read into it, close), and the way both are timed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Files.h"

namespace bench {

// Answers the number of bytes read; 0 when the file cannot be read.
inline std::int64_t PlainRead(const std::string& path) {
    plat::TFile file;
    if (!file.Open(path, plat::TOpenMode::Read)) return 0;
    const std::int64_t size = file.Size();
    if (size <= 0) return 0;
    auto data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
    std::int64_t got = 0;
    while (got < size) {
        const std::int64_t n = file.ReadAt(got, data.get() + got, size - got);
        if (n <= 0) return 0;
        got += n;
    }
    return got;
}

// A load and the plain read it is compared with are timed the same way: in
// milliseconds of wall time, with the CPU time of all the process's threads
// beside it (scripts/bench reads them under "<name>/process_time/real_time").
inline void InWallTime(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

}  // namespace bench
