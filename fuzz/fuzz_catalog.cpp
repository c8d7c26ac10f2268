// The goods catalogue and its bar codes: a catalogue file as the back office
// sends it, then look-ups of codes taken from the input. Property: a catalogue
// that loads still loads after a well-formed line is appended, and that line's
// code is found.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "ItemsMng.h"

namespace {
const char* const kName = "X20240101_120000.dat";
const char* const kAppended = "000001" "9999999999999" "APPENDED LINE                                     "
                              "           1.00" "\r\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    const std::string_view input = fuzz::Bytes(data, size);
    // The first line of the input doubles as a scanned code.
    const std::string code(input.substr(0, std::min<std::size_t>(input.find('\n'), 20)));
    fuzz::WriteFile(fuzz::PathOf(kName), input);
    bool loaded;
    {
        TItemsManager items(fuzz::Folder());
        loaded = items.Loaded();
        if (loaded) {
            items.FindItem(code, 45000.5);
            items.FindItem("2900421012507", 45000.5);
            items.FindItem(code.substr(0, 1), 45000.5);
        }
    }
    if (!loaded) return 0;
    std::string grown = fuzz::ReadFile(fuzz::PathOf(kName));
    if (!grown.empty() && grown.back() != '\n') grown += "\r\n";
    grown += kAppended;
    fuzz::WriteFile(fuzz::PathOf(kName), grown);
    TItemsManager again(fuzz::Folder());
    FUZZ_CHECK(again.Loaded());
    FUZZ_CHECK(again.FindItem("9999999999999", 45000.5));
    return 0;
}
