// The goods catalogue at store scale (200,000 lines, about 18 MB): look-up
// by the key index against a linear scan of the per-line index, and loading
// against a plain read of the same file (open, one read into a buffer: the
// load's own first step), both in the same run, in wall time, with the CPU
// time of all the process's threads beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "DateTime.h"
#include "Files.h"
#include "ItemsMng.h"
#include "PlainRead.h"

namespace {

constexpr int kGoods = 200000;
const char* const kName = "X20240101_120000.dat";

std::string Line(const std::string& code, const std::string& name, const std::string& price, const std::string& tail) {
    std::string line = "000001";
    line += (code + std::string(13, ' ')).substr(0, 13);
    line += (name + std::string(50, ' ')).substr(0, 50);
    std::string p = std::string(15, ' ') + price;
    line += p.substr(p.size() - 15);
    return line + tail + "\r\n";
}

std::string Code(int i) {
    std::string digits = std::to_string(4600000000000LL + i);
    return digits;
}

// One catalogue folder for the whole run, removed at exit.
struct TCatalogue {
    std::string Folder;
    std::string Path;
    std::vector<std::string> Probe;  // codes to look up, in a random order
    TCatalogue() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "items-bench-XXXXXX").string();
        Folder = ::mkdtemp(tmpl.data());
        Path = Folder + "/" + kName;
        std::string data;
        data.reserve(static_cast<std::size_t>(kGoods) * 110);
        for (int i = 0; i < kGoods; ++i) {
            const std::string tail = i % 10 == 0 ? "$08:00:00$12:00:00$10.00$18:00:00$22:00:00$9.00" : "";
            data += Line(Code(i), "Товар номер " + std::to_string(i), std::to_string(10 + i % 900) + ".50", tail);
        }
        plat::WriteWholeFile(Path, data);
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> pick(0, kGoods - 1);
        for (int i = 0; i < 4096; ++i) Probe.push_back(Code(pick(rng)));
    }
    ~TCatalogue() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

TCatalogue& Catalogue() {
    static TCatalogue c;
    return c;
}

const double kMoment = plat::EncodeDateTime({2024, 3, 15, 10, 30, 0, 0, 0});

void BM_FindItem(benchmark::State& state) {
    TItemsManager items(Catalogue().Folder);
    const auto& probe = Catalogue().Probe;
    std::size_t i = 0;
    for (auto _ : state) {
        bool found = items.FindItem(probe[i++ & 4095], kMoment);
        benchmark::DoNotOptimize(found);
        if (!found) state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindItem);

// The per-line index searched from the start for the first equal key, then
// the same read of the line from the open file.
void BM_FindItemLinearScan(benchmark::State& state) {
    TItemsManager items(Catalogue().Folder);
    std::string data;
    plat::ReadWholeFile(Catalogue().Path, data);
    struct TEntry {
        std::int64_t Key;
        std::uint32_t Offset;
    };
    std::vector<TEntry> index;
    for (std::size_t at = 0; at < data.size();) {
        index.push_back({CodeToKey(data.data() + at + kCatCodeAt, kCatCodeLen), static_cast<std::uint32_t>(at)});
        at = data.find('\n', at) + 1;
    }
    plat::TFile file;
    file.Open(Catalogue().Path, plat::TOpenMode::Read);
    const auto& probe = Catalogue().Probe;
    std::size_t i = 0;
    char line[256];
    for (auto _ : state) {
        const std::int64_t key = items.BarcodeToKey(probe[i++ & 4095]);
        std::size_t k = 0;
        while (k < index.size() && index[k].Key != key) ++k;
        if (k == index.size()) {
            state.SkipWithError("not found");
            break;
        }
        const std::uint32_t end = k + 1 < index.size() ? index[k + 1].Offset : static_cast<std::uint32_t>(data.size());
        const std::int64_t n = file.ReadAt(index[k].Offset, line, std::min<std::int64_t>(sizeof line, end - index[k].Offset));
        TMoney price = ParseCatalogPrice(std::string_view(line + kCatPriceAt, n > 84 ? kCatPriceLen : 0));
        benchmark::DoNotOptimize(price);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindItemLinearScan);

void BM_LoadCatalog(benchmark::State& state) {
    TItemsManager items(Catalogue().Folder);
    for (auto _ : state) {
        bool ok = items.LoadCatalog();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["lines"] = static_cast<double>(items.LineCount());
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(Catalogue().Path));
}
BENCHMARK(BM_LoadCatalog)->Apply(bench::InWallTime);

// Baseline: a plain read of the same file.
void BM_ReadCatalogFile(benchmark::State& state) {
    for (auto _ : state) {
        if (bench::PlainRead(Catalogue().Path) <= 0) state.SkipWithError("read failed");
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(Catalogue().Path));
}
BENCHMARK(BM_ReadCatalogFile)->Apply(bench::InWallTime);

// The least a load does besides reading: every line's end found with
// memchr and its start kept, over the file already in memory. Read plus this
// is the floor under any load that finds its lines one by one.
void BM_LineEndsInMemory(benchmark::State& state) {
    std::string data;
    plat::ReadWholeFile(Catalogue().Path, data);
    std::vector<std::uint32_t> starts;
    starts.reserve(data.size() / (kCatFixedLen + 2) + 16);
    for (auto _ : state) {
        starts.clear();
        for (std::size_t at = 0; at < data.size();) {
            starts.push_back(static_cast<std::uint32_t>(at));
            const void* lf = std::memchr(data.data() + at, '\n', data.size() - at);
            if (!lf) break;
            at = static_cast<std::size_t>(static_cast<const char*>(lf) - data.data()) + 1;
        }
        benchmark::DoNotOptimize(starts.data());
    }
    state.counters["lines"] = static_cast<double>(starts.size());
}
BENCHMARK(BM_LineEndsInMemory)->Apply(bench::InWallTime);

}  // namespace
