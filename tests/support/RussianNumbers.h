// Russian regional number settings for the length of a scope: decimal comma
// and digits grouped by thousands, as a Russian workstation has them. Without
// the locale on the machine the scope stays inactive and the test skips with
// the reason. The "C" settings come back when the scope ends.
#pragma once
#include <clocale>
#include <string>

#include "Locale.h"

class TRussianNumbers {
public:
    TRussianNumbers() {
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8"})
            if (std::setlocale(LC_NUMERIC, name)) {
                Active = true;
                break;
            }
        plat::ReloadLocale();
    }
    ~TRussianNumbers() {
        std::setlocale(LC_NUMERIC, "C");
        plat::ReloadLocale();
    }
    TRussianNumbers(const TRussianNumbers&) = delete;
    TRussianNumbers& operator=(const TRussianNumbers&) = delete;

    explicit operator bool() const { return Active; }
    static std::string SkipReason() {
        return "the Russian locale ru_RU.UTF-8 is not installed on this machine";
    }

private:
    bool Active = false;
};
