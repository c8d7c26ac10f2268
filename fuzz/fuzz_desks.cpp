// The network desk list "netset.txt" (or "netset.dat"). Property: every desk
// folder that is kept is a folder path with '/' separators only, ending in '/'.
#include "FuzzSupport.h"
#include "NetMan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    if (size == 0) return 0;
    fuzz::WriteFile(fuzz::PathOf((data[0] & 1) ? "netset.dat" : "netset.txt"), fuzz::Bytes(data + 1, size - 1));
    TNetManager m(fuzz::Folder());
    for (int i = 0; i < m.DeskCount(); ++i) {
        const std::string& folder = m.GetDesk(i).DataFolder;
        if (folder.empty()) continue;
        FUZZ_CHECK(folder.back() == '/');
        FUZZ_CHECK(folder.find('\\') == std::string::npos);
        FUZZ_CHECK(m.FindPath(m.GetDesk(i).DeskNumber) != nullptr);
    }
    return 0;
}
