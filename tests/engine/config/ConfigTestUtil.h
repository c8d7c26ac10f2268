// Temp folders, byte builders and file helpers of the configuration tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "POSSet.h"

namespace cfgtest {

using TBytes = std::vector<std::uint8_t>;

// A fresh folder under the system temp folder, removed with everything in it.
class TTempDir {
public:
    TTempDir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        // create_directory answers false when the name is already taken, and the loop then draws
        // another one. Other failures throw, so it does not spin on a folder that cannot be
        // written.
        for (;;) {
            Path = base / ("torvane-config-" + std::to_string(rd()) + "-" + std::to_string(rd()));
            if (std::filesystem::create_directory(Path)) break;
        }
    }
    ~TTempDir() {
        // The error_code overload reports instead of throwing, as an exception leaving a
        // destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Str() const { return Path.string(); }
    std::string File(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

inline TBytes ReadFile(const std::string& path) {
    // A missing file reads as an empty vector, the same as an empty file, so a test that cares
    // must check for existence itself.
    std::ifstream f(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const TBytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Little-endian writers into a byte buffer, for golden layouts built by hand.
inline void Put32(TBytes& b, std::size_t at, std::uint32_t v) {
    // Overwrites bytes that must already exist. Put32(f, 0, 0x01000371) writes 71 03 00 01.
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void Put64(TBytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void PutDouble(TBytes& b, std::size_t at, double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    Put64(b, at, v);
}
// Copies no terminating zero; the text ends properly because the buffer was filled with zeros.
inline void PutText(TBytes& b, std::size_t at, const char* s) { std::memcpy(&b[at], s, std::strlen(s)); }

// The 880 default settings bytes, written field by field from the layout table.
inline TBytes GoldenDefaultSettings() {
    // Starting from zeros covers the fields and gaps not named below, which must be zero in the
    // real settings as well.
    TBytes b(880, 0);
    Put32(b, 0, 0x00010000);
    Put32(b, 4, 1);
    Put32(b, 8, 7);
    Put32(b, 12, 1);
    Put32(b, 16, 67);
    Put32(b, 24, 2);
    PutText(b, 28, "C:\\SPISOK\\SPISOKNEW");
    PutText(b, 288, "C:\\");
    PutDouble(b, 808, 0.001);
    PutDouble(b, 816, 999.999);
    Put64(b, 824, 100);
    Put64(b, 832, 999999900);
    Put64(b, 840, 100);
    Put64(b, 848, 999999999900);
    Put64(b, 856, 100);
    Put64(b, 864, 199999900);
    b[872] = 1;
    return b;
}

// A record: header then body.
inline TBytes Record(std::uint32_t type, const TBytes& body) {
    TBytes r(4);
    // The length shares the word with the type, so a body must stay below 2^24 bytes. Type 3 with
    // 128 bytes gives 0x03000080, stored as 80 00 00 03.
    Put32(r, 0, type << 24 | std::uint32_t(body.size()));
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

inline TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A valid file holding the defaults.
inline TBytes DefaultFile() { return Record(1, GoldenDefaultSettings()); }

inline TBytes Filled(std::size_t n, std::uint8_t seed) {
    TBytes b(n);
    // The values wrap at 256 and depend on the seed: seed 1 gives 1, 8, 15 and so on. Different
    // seeds make bodies that a test can tell apart.
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed + i * 7);
    return b;
}

}  // namespace cfgtest
