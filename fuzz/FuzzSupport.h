// Shared pieces of the fuzz targets: one scratch folder per process, files
// written into it, and a property check that stops the run with a report.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// The process's scratch folder, removed when the process ends.
inline const std::string& Folder() {
    struct TFolder {
        std::string Path;
        TFolder() {
            std::string tmpl = (std::filesystem::temp_directory_path() / "torvane-fuzz-XXXXXX").string();
            if (!::mkdtemp(tmpl.data())) std::abort();
            Path = tmpl;
        }
        ~TFolder() {
            std::error_code ec;
            std::filesystem::remove_all(Path, ec);
        }
    };
    static TFolder folder;
    return folder.Path;
}

inline std::string PathOf(const std::string& name) { return Folder() + "/" + name; }

// Empties the scratch folder (a run starts from nothing).
inline void Clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) std::filesystem::remove_all(e.path(), ec);
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A property that must hold for every input: a failure ends the run with
// the input saved by the fuzzer.
#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

}  // namespace fuzz
