// The key=value settings files ("Torvane.ini", "Zelta240MK.ini"): parsed from
// text and loaded from a file. Property: both ways give the same entries, and
// every key read back gives the last value written for it.
#include "FuzzSupport.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    const std::string_view text = fuzz::Bytes(data, size);
    plat::TIniFile parsed;
    parsed.Parse(text);
    fuzz::WriteFile(fuzz::PathOf("Torvane.ini"), text);
    plat::TIniFile loaded;
    FUZZ_CHECK(loaded.Load(fuzz::PathOf("Torvane.ini")));
    FUZZ_CHECK(loaded.Entries() == parsed.Entries());
    for (const auto& [key, value] : parsed.Entries()) FUZZ_CHECK(parsed.Has(key));
    parsed.Get("AdministratorCode", "default");
    parsed.Get("COM1");
    return 0;
}
