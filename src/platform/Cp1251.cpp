#include "Cp1251.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

namespace plat {

namespace {

constexpr const char* kCharset = "CP1251";

// The UTF-8 form of every Windows-1251 byte, made once with iconv; a byte that
// the code page leaves undefined reads as '?'.
const std::array<std::string, 256>& DecodeTable() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        iconv_t cd = ::iconv_open("UTF-8", kCharset);
        for (int b = 0; b < 256; ++b) {
            if (b < 0x80) {
                t[b] = std::string(1, static_cast<char>(b));
                continue;
            }
            t[b] = "?";
            if (cd == reinterpret_cast<iconv_t>(-1)) continue;
            char in = static_cast<char>(b);
            char out[8];
            char* inp = &in;
            size_t inLeft = 1;
            char* outp = out;
            size_t outLeft = sizeof out;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0)
                t[b].assign(out, static_cast<size_t>(outp - out));
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
        return t;
    }();
    return table;
}

// Length of the UTF-8 sequence that starts with byte c (1 for a stray byte).
std::size_t Utf8SeqLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

// One iconv handle per thread for UTF-8 -> Windows-1251.
struct TEncoder {
    iconv_t Cd;
    TEncoder() : Cd(::iconv_open(kCharset, "UTF-8")) {}
    ~TEncoder() {
        if (Ok()) ::iconv_close(Cd);
    }
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;
    bool Ok() const { return Cd != reinterpret_cast<iconv_t>(-1); }
};

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    const auto& table = DecodeTable();
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) out += table[static_cast<unsigned char>(c)];
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    thread_local TEncoder enc;
    std::string out;
    out.reserve(text.size());
    if (!enc.Ok()) {
        // Without the converter only ASCII survives.
        for (std::size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i;
            } else {
                out += '?';
                i += Utf8SeqLength(c);
            }
        }
        return out;
    }
    ::iconv(enc.Cd, nullptr, nullptr, nullptr, nullptr);
    char* inp = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[1024];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t rc = ::iconv(enc.Cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, static_cast<size_t>(outp - buf));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ (no Windows-1251 form, or a malformed sequence) or EINVAL (cut
        // short at the end): one '?' for the character, then go on after it.
        out += '?';
        std::size_t skip = Utf8SeqLength(static_cast<unsigned char>(*inp));
        // Stop at the first byte that cannot continue the sequence.
        std::size_t k = 1;
        while (k < skip && k < inLeft && (static_cast<unsigned char>(inp[k]) & 0xC0) == 0x80) ++k;
        inp += k;
        inLeft -= k;
        ::iconv(enc.Cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

char Cp1251Upper(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    if (b >= 0xE0) return static_cast<char>(b - 0x20);  // а..я -> А..Я
    switch (b) {
    case 0xB8: return static_cast<char>(0xA8);  // ё
    case 0x90: return static_cast<char>(0x80);  // ђ
    case 0x83: return static_cast<char>(0x81);  // ѓ
    case 0x9A: return static_cast<char>(0x8A);  // љ
    case 0x9C: return static_cast<char>(0x8C);  // њ
    case 0x9D: return static_cast<char>(0x8D);  // ќ
    case 0x9E: return static_cast<char>(0x8E);  // ћ
    case 0x9F: return static_cast<char>(0x8F);  // џ
    case 0xA2: return static_cast<char>(0xA1);  // ў
    case 0xBC: return static_cast<char>(0xA3);  // ј
    case 0xB4: return static_cast<char>(0xA5);  // ґ
    case 0xBA: return static_cast<char>(0xAA);  // є
    case 0xBF: return static_cast<char>(0xAF);  // ї
    case 0xB3: return static_cast<char>(0xB2);  // і
    case 0xBE: return static_cast<char>(0xBD);  // ѕ
    default: return c;
    }
}

}  // namespace plat
