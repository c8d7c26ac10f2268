// Windows-1251 <-> UTF-8 (iconv). Records and files hold Windows-1251 bytes;
// screens and the engine's messages use UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace plat {
std::string Cp1251ToUtf8(std::string_view text);
// Characters without a Windows-1251 form become '?'.
std::string Utf8ToCp1251(std::string_view text);
// Upper-case of one Windows-1251 byte (ASCII and Cyrillic letters).
char Cp1251Upper(char c);
}  // namespace plat
