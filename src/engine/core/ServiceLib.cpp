/*
 * Converts numbers to fixed-layout text and reads them back, along with small helpers for padding
 * and replacing characters. The readers first cut the text to the wanted prefix, then accept it
 * only if the whole prefix converts; otherwise the caller gets 0, false or its own default. The
 * writers check or clamp their arguments before handing them to printf and cap the result at the
 * buffer size. Apart from ScreenClass, nothing is remembered between calls.
 */
#include "ServiceLib.h"

#include "POSTypes.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::uint8_t ScreenClass = 1;

std::uint8_t GetScreenClass(int width) {
    ScreenClass = width == 640 ? 0 : width == 800 ? 1 : 2;
    return ScreenClass;
}

namespace {

// The attribute lets the compiler check the arguments of each call against its format.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return std::string();
    // vsnprintf returns the length the full text would need, which can exceed the buffer, so the
    // copy is limited to the 511 characters that fit.
    return std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

std::string ReplaceDecimalPoint(std::string s, char sep) {
    if (sep != '.')
        for (char& c : s)
            if (c == '.') c = sep;
    return s;
}

// Strict 32-bit integer: leading blanks, optional sign, at least one digit, nothing after.
bool ParseInt32(const std::string& text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Refuses empty text, blanks alone and a sign without digits.
    if (i == text.size()) return false;
    // 64 bits wide, because the digits of -2147483648 exceed the 32-bit range until the sign is
    // applied.
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
        // Lets 2147483648 through for the negative case and stops longer input before the 64-bit
        // value can overflow. Without a minus sign that number is refused by the range check
        // below.
        if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::string Prefix(const std::string& text, int count) {
    // Tested before the cast, which would turn a negative count into a huge one.
    if (count <= 0) return std::string();
    return text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(count)));
}

// One printf conversion in format that suits kind, with its precision; surrounding text allowed.
bool CheckFormat(const char* format, int kind, int& precision) {
    int conversions = 0;
    // -1 tells the caller that the format names no precision.
    precision = -1;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (IsDigit(*p)) ++p;
        if (*p == '.') {
            ++p;
            int prec = 0;
            while (IsDigit(*p)) prec = std::min(prec * 10 + (*p++ - '0'), 100);
            // A point without digits counts as precision 0, as in printf.
            precision = prec;
        }
        // Needed before the strchr below, which also matches the terminating zero and would accept
        // a format ending in an unfinished conversion.
        if (!*p) return false;
        const char* allowed = kind == nkInteger ? "diuxXo" : "fFeEgG";
        // Length modifiers and '*' are refused here too: "%ld" or "%*d" would make printf read an
        // argument other than the one passed.
        if (!std::strchr(allowed, *p)) return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

std::string FloatToMaskText(int precision, int digits, double value, char decimalSeparator) {
    if (precision < 0) return std::string();
    // The width comes from the precision as given, while the digits used for conversion are
    // clamped separately.
    const std::size_t width = static_cast<std::size_t>(precision) + 1;
    int prec = std::clamp(precision, 1, 18);
    int decimals = std::clamp(digits, 0, 18);
    std::string text;
    if (!std::isfinite(value)) {
        text = std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF";
    } else if (value != 0 && std::fabs(value) >= std::pow(10.0, prec)) {
        // More whole digits than the precision allows: scientific notation.
        text = Printf("%.*E", prec - 1, value);
        std::size_t e = text.find('E');
        if (e != std::string::npos && e + 2 < text.size()) {
            // Skips the 'E' and the sign, then widens the exponent to at least three digits:
            // "1.23E+04" becomes "1.23E+004".
            std::string exp = text.substr(e + 2);
            while (exp.size() < 3) exp = "0" + exp;
            text = text.substr(0, e + 2) + exp;
        }
    } else {
        // Round to `prec` significant digits first, then write the decimals.
        double rounded = std::strtod(Printf("%.*e", prec - 1, value).c_str(), nullptr);
        text = Printf("%.*f", decimals, rounded);
    }
    text = ReplaceDecimalPoint(text, decimalSeparator);
    // Precision 5 asks for 6 characters, so "1.50" becomes "001.50".
    if (text.size() < width) return std::string(width - text.size(), '0') + text;
    return text.substr(0, width);
}

std::string ReplaceChar(const std::string& text, char oldCh, char newCh) {
    std::string out = text;
    std::replace(out.begin(), out.end(), oldCh, newCh);
    return out;
}

bool IsInteger(const std::string& text) {
    std::int32_t v;
    return ParseInt32(text, v);
}

bool IsNotBlank(const std::string& text) { return !text.empty() && text[0] != ' '; }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

std::int32_t PrefixToInt(const std::string& text, int count) {
    std::int32_t v = 0;
    // The whole prefix must convert: "12a" gives 12 for count 2 but 0 for count 3.
    return ParseInt32(Prefix(text, count), v) ? v : 0;
}

double PrefixToFloat(const std::string& text, int count, double def, char decimalSeparator) {
    std::string s = Prefix(text, count);
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return def;
    std::size_t e = s.find_last_not_of(' ');
    s = s.substr(b, e - b + 1);
    // Only the separator in force is a decimal point; the text is then read
    // in the one neutral form from_chars knows.
    std::string neutral;
    std::size_t i = 0;
    // The text is trimmed and not empty at this point, so s[0] exists.
    if (s[i] == '+' || s[i] == '-') neutral += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (IsDigit(c)) {
            digits = true;
            neutral += c;
        } else if (c == decimalSeparator && !point) {
            point = true;
            neutral += '.';
        } else {
            // A second separator or any other character ends the mantissa; what follows must be an
            // exponent or the text is refused.
            break;
        }
    }
    // "5." and ".5" pass with '.' as separator, a lone "." does not.
    if (!digits) return def;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return def;
        neutral += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) neutral += s[i++];
        // An exponent mark needs at least one digit after it, so "1e" gives the default.
        if (i == s.size()) return def;
        for (; i < s.size(); ++i) {
            if (!IsDigit(s[i])) return def;
            neutral += s[i];
        }
    }
    const char* first = neutral.data();
    if (*first == '+') ++first;  // from_chars takes no '+'
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, neutral.data() + neutral.size(), v);
    // Also catches numbers out of range, such as 1e999. With ',' as separator "-1,5e+2" arrives
    // here as "-1.5e+2" and gives -150.
    if (ec != std::errc() || ptr != neutral.data() + neutral.size() || !std::isfinite(v)) return def;
    return v;
}

std::string PadString(const std::string& text, int length, char padChar, int side) {
    if (side != psdLeft && side != psdRight) return std::string();
    std::size_t len = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Long text loses its end whichever side is chosen, and a zero or negative length gives an
    // empty string.
    if (text.size() >= len) return text.substr(0, len);
    std::string pad(len - text.size(), padChar);
    return side == psdLeft ? pad + text : text + pad;
}

std::string FormatNumber(const void* value, int kind, const char* format) {
    // `kind` decides the type read through the pointer, so it must match what `value` really
    // points to.
    if (!value || !format || (kind != nkInteger && kind != nkMoney)) return std::string();
    int precision;
    if (!CheckFormat(format, kind, precision)) return std::string();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (kind == nkInteger) {
        std::int32_t v = *static_cast<const std::int32_t*>(value);
        char buf[256];
        // The format is known only at run time; CheckFormat has made sure that it consumes exactly
        // this one argument.
        int n = std::snprintf(buf, sizeof buf, format, v);
        if (n < 0) return std::string();
        std::string s(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
        // "%6.6d" prints -5 as "-000005", seven characters; dropping one zero restores the width
        // of six.
        if (s.size() >= 2 && s[0] == '-' && s[1] == '0') s.erase(1, 1);
        return s;
    }
    TMoney raw = *static_cast<const TMoney*>(value);
    // Round the raw value to the printed decimals in integer arithmetic, so a
    // half (0.125 at two decimals) rounds away from zero as on a receipt.
    int decimals = precision < 0 ? 6 : precision;
    // Money is handled with four decimals here, so only a shorter output needs rounding. For two
    // decimals the unit is 100: 1250 (0.125) becomes (1250 + 50) / 100 * 100 = 1300, printed as
    // 0.13.
    if (decimals < 4) {
        TMoney unit = 1;
        for (int i = decimals; i < 4; ++i) unit *= 10;
        // Rounding the magnitude and restoring the sign afterwards treats -1250 like 1250, giving
        // -1300.
        TMoney mag = raw < 0 ? -raw : raw;
        mag = (mag + unit / 2) / unit * unit;
        raw = raw < 0 ? -mag : mag;
    }
    double v = static_cast<double>(raw) / static_cast<double>(kMoneyScale);
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, format, v);
#pragma GCC diagnostic pop
    if (n < 0) return std::string();
    return std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

std::int32_t DocReservedValue() { return 0; }
