// A copy of the built driver library in a folder of its own, with its
// settings file beside it, loaded with dlopen and bound by name.
#pragma once
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TLibraryCopy {
public:
    TLibraryCopy(const std::string& tag, const std::string& ini) {
        namespace fs = std::filesystem;
        Dir = fs::temp_directory_path() / ("zelta-setup-" + tag + "-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        fs::copy_file(ZELTA_LIBRARY, Dir / "libZelta240MK.so", fs::copy_options::overwrite_existing);
        std::ofstream(Dir / "Zelta240MK.ini") << ini;
        Handle = ::dlopen((Dir / "libZelta240MK.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~TLibraryCopy() {
        // The library stays loaded: Qt keeps references into it once a dialog ran.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TLibraryCopy(const TLibraryCopy&) = delete;
    TLibraryCopy& operator=(const TLibraryCopy&) = delete;

    template <class T>
    T Bind(const char* name) const {
        return reinterpret_cast<T>(::dlsym(Handle, name));
    }

    void* Handle = nullptr;
    std::filesystem::path Dir;
};
