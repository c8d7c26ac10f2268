// The screen layout "screen.txt" as the layout manager reads it, with and
// without packed buttons.
#include "FuzzSupport.h"
#include "ScrCfg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    if (size == 0) return 0;
    fuzz::WriteFile(fuzz::PathOf("Screen.dat"), fuzz::Bytes(data + 1, size - 1));
    TScreenManager m(fuzz::Folder());
    TScreenSections pages;
    m.LoadScreen(pages, "Screen.dat", (data[0] & 1) != 0);
    return 0;
}
