/*
 * Holds one dlopen handle per object and finds the file to load for a stored driver path. A caller
 * resolves the path, loads it and then asks for symbols.
 */
#include "DynLib.h"

#include <dlfcn.h>

#include <cctype>
#include <vector>

#include "Files.h"
#include "PathMap.h"

namespace plat {

TDynLib::~TDynLib() { Unload(); }

// An earlier library is released first, so after a failed load the object holds none.
bool TDynLib::Load(const std::string& path, std::string* error) {
    Unload();
    if (!FileExists(path)) {
        if (error) *error = "file not found: " + path;
        return false;
    }
    // RTLD_LOCAL keeps two drivers' symbols apart; RTLD_NOW reports missing
    // dependencies here instead of at the first call.
    Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        if (error) {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* e = dlerror();
            *error = e ? e : "cannot load " + path;
        }
        return false;
    }
    return true;
}

// Addresses obtained from Symbol must not be used after this.
void TDynLib::Unload() {
    if (Handle) {
        dlclose(Handle);
        Handle = nullptr;
    }
}

void* TDynLib::Symbol(const char* name) const {
    if (!Handle) return nullptr;
    return dlsym(Handle, name);
}

namespace {
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        // tolower needs a value in the unsigned char range; a plain char may be negative.
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}
}  // namespace

std::string ResolveDriverPath(const std::string& stored, const std::string& programFolder) {
    std::string mapped = MapWindowsPath(stored);
    if (FileExists(mapped)) return mapped;
    if (!EndsWithNoCase(mapped, ".dll")) return mapped;
    std::string dir = DirName(mapped);
    std::string base = BaseName(mapped);
    // Cuts the four characters of ".dll" and keeps the letter case of the rest: "Drv.DLL" becomes
    // "Drv".
    std::string stem = base.substr(0, base.size() - 4);
    std::vector<std::string> candidates;
    for (const std::string& folder : {dir, programFolder}) {
        if (folder.empty()) continue;
        candidates.push_back(Join(folder, "lib" + stem + ".so"));
        candidates.push_back(Join(folder, stem + ".so"));
    }
    for (const auto& c : candidates)
        if (FileExists(c)) return c;
    // Nothing was found, so an error from Load names the mapped path.
    return mapped;
}

}  // namespace plat
