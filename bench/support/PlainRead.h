// The baseline of the load and report benchmarks: a plain read of a file,
// as the loaders' own first step makes it: open, size, a buffer of that size
// (not filled), one read into it, close.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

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

}  // namespace bench
