#include "Locale.h"

#include "Cp1251.h"

#include <atomic>
#include <clocale>
#include <mutex>
#include <string>

namespace plat {

namespace {

std::atomic<char> Decimal{'.'};
std::atomic<char> Thousand{0};
std::once_flag Loaded;

// One Windows-1251 byte for a separator that the locale gives as a UTF-8 text.
// A space-like separator without a Windows-1251 form (such as U+202F) becomes
// the no-break space, as Russian regional settings group digits with it.
char SeparatorByte(const char* text, char fallback) {
    if (!text || !*text) return fallback;
    std::string s(text);
    if (s.size() == 1) return s[0];
    std::string b = Utf8ToCp1251(s);
    if (b.size() == 1 && b[0] != '?') return b[0];
    return static_cast<char>(0xA0);
}

void Load() {
    // localeconv's result is only stable until the next setlocale; copy it out at once.
    const lconv* lc = std::localeconv();
    char dec = lc ? SeparatorByte(lc->decimal_point, '.') : '.';
    char th = lc ? SeparatorByte(lc->thousands_sep, 0) : 0;
    if (static_cast<unsigned char>(dec) == 0xA0) dec = '.';
    Decimal.store(dec);
    Thousand.store(th);
}

void EnsureLoaded() { std::call_once(Loaded, Load); }

}  // namespace

char DecimalSeparator() {
    EnsureLoaded();
    return Decimal.load();
}

char ThousandSeparator() {
    EnsureLoaded();
    return Thousand.load();
}

void ReloadLocale() {
    EnsureLoaded();
    Load();
}

}  // namespace plat
