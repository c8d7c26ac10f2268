// Regional number separators, read once from the process locale (localeconv).
#pragma once

namespace plat {
char DecimalSeparator();
char ThousandSeparator();   // 0 when the locale has none
// Reads them again (tests set the locale they need first).
void ReloadLocale();
}  // namespace plat
