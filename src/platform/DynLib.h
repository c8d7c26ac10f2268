// Run-time loading of driver libraries (dlopen/dlsym/dlclose).
#pragma once
#include <string>

namespace plat {

class TDynLib {
public:
    TDynLib() = default;
    ~TDynLib();
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;

    // Loads the library; on failure *error (when given) says why.
    bool Load(const std::string& path, std::string* error = nullptr);
    void Unload();
    bool IsLoaded() const { return Handle != nullptr; }
    // The address exported under `name`, or nullptr.
    void* Symbol(const char* name) const;

private:
    void* Handle = nullptr;
};

// Where a stored driver path lies on this machine: the Windows path is mapped;
// a "name.dll" that does not exist is looked for as "libname.so" and "name.so"
// beside it and then in the program folder.
std::string ResolveDriverPath(const std::string& stored, const std::string& programFolder);

}  // namespace plat
