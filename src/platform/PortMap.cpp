/*
 * Resolves COM names to device paths, an entry of the map file taking precedence over the default
 * ttyS device. MapPortName answers for one name and ListSerialPorts goes through all nine; both
 * read the map again on each call, so an edited file counts from the next call on.
 * PortMapFileBeside works out where that file lies from an address inside a loaded module.
 */
#include "PortMap.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#include "IniFile.h"

namespace plat {
namespace {

// 1..9 for "COMn", else 0.
int ComNumber(const std::string& name) {
    if (name.size() != 4)
        return 0;
    // Clearing bit 0x20 makes an ASCII small letter a capital: 'c' is 0x63 and becomes 0x43, so
    // "com3" passes as "COM3".
    for (int i = 0; i < 3; ++i)
        if ((name[i] & ~0x20) != "COM"[i])
            return 0;
    return name[3] >= '1' && name[3] <= '9' ? name[3] - '0' : 0;
}

std::string MappedEntry(const TIniFile& map, int n) {
    return map.Get("COM" + std::to_string(n));
}

}  // namespace

std::string MapPortName(const std::string& name, const std::string& mapFile) {
    if (!name.empty() && name.front() == '/')
        return name;
    int n = ComNumber(name);
    if (n == 0)
        return {};
    TIniFile map;
    if (!mapFile.empty())
        map.Load(mapFile);
    std::string mapped = MappedEntry(map, n);
    // An entry with an empty value counts as no entry, and so does a map that could not be read:
    // both lead to the default device.
    if (!mapped.empty())
        return mapped;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::vector<TPortEntry> ListSerialPorts(const std::string& mapFile, const std::string& sysClassTty) {
    TIniFile map;
    if (!mapFile.empty())
        map.Load(mapFile);
    std::vector<TPortEntry> out;
    for (int n = 1; n <= 9; ++n) {
        std::string name = "COM" + std::to_string(n);
        std::string mapped = MappedEntry(map, n);
        if (!mapped.empty()) {
            out.push_back({name, mapped});
            continue;
        }
        std::error_code ec;
        const std::string dev = "ttyS" + std::to_string(n - 1);
        // An error while looking counts as "not there": the port is left out and the loop goes on.
        if (std::filesystem::exists(std::filesystem::path(sysClassTty) / dev / "device", ec))
            out.push_back({name, "/dev/" + dev});
    }
    return out;
}

std::string PortMapFileBeside(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code ec;
    // The loader may report the module by a relative name, which is resolved against the current
    // directory.
    std::filesystem::path lib = std::filesystem::absolute(info.dli_fname, ec);
    if (ec)
        return {};
    return (lib.parent_path() / "Zelta240MK.ini").string();
}

}  // namespace plat
