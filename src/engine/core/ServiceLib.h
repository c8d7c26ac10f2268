// Text and number helpers shared by the engine and the screens, and the
// screen-size class chosen at start. None of them shows a message; a text that
// does not convert gives 0, the given default or false.
#pragma once
#include <cstdint>
#include <string>

#include "FilesLib.h"
#include "Locale.h"

// 0: a 640-pixel-wide screen (640x480 forms); 1: 800 pixels; 2: any other width
// (the 800x600 forms are used for every value but 0). Set once at start.
extern std::uint8_t ScreenClass;

// Stores the class of a screen `width` pixels wide into ScreenClass and answers it.
std::uint8_t GetScreenClass(int width);

// The fixed-point text of value with `digits` decimals and at most `precision`
// significant digits, made exactly precision + 1 characters long: padded on
// the left with '0', or cut to its first precision + 1 characters.
std::string FloatToMaskText(int precision, int digits, double value,
                            char decimalSeparator = plat::DecimalSeparator());

// A copy of text with every oldCh replaced by newCh.
std::string ReplaceChar(const std::string& text, char oldCh, char newCh);

// True when text is a 32-bit integer: leading blanks, an optional sign, decimal digits.
bool IsInteger(const std::string& text);
// True when text is not empty and does not begin with a blank.
bool IsNotBlank(const std::string& text);
bool IsDigit(char ch);

// The first `count` characters of text as a 32-bit integer; 0 when they do not convert.
std::int32_t PrefixToInt(const std::string& text, int count);
// The first `count` characters as a decimal number (blanks around it allowed,
// an optional sign, fraction and exponent); `def` when they do not convert.
double PrefixToFloat(const std::string& text, int count, double def,
                     char decimalSeparator = plat::DecimalSeparator());

enum TPadSide : int { psdLeft = 0, psdRight = 1 };
// Text cut to `length` characters when it has at least that many; otherwise
// padded with padChar on the left (side 0) or the right (side 1). Any other side: "".
std::string PadString(const std::string& text, int length, char padChar, int side);

enum TNumberKind : int { nkInteger = 0, nkMoney = 1 };
// Kind 0: the std::int32_t at value with a printf integer format ("%6.6d"); a
// result beginning with "-0" loses that '0', so -5 keeps the width ("-00005").
// Kind 1: the money value (TMoney) at value as a decimal number ("%12.2f"),
// rounded half away from zero to the format's decimals.
// The format must hold exactly one conversion that suits the kind; any other
// format or kind gives "".
std::string FormatNumber(const void* value, int kind, const char* format);

// The value of the sale document's reserved field: always 0.
std::int32_t DocReservedValue();
