// A fresh folder for one test, removed with everything in it afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// Owns one folder from construction to destruction; the file methods take names relative to it.
class TTempDir {
public:
    // An empty `base` means the system's temporary folder. A given one must already exist, since
    // mkdtemp makes only the last part of the path.
    explicit TTempDir(const std::string& base = "") {
        std::string root = base.empty() ? std::filesystem::temp_directory_path().string() : base;
        std::string tmpl = root + "/torvane-test-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        Path = made ? std::string(made) : std::string();
    }
    ~TTempDir() {
        if (!Path.empty()) {
            // With an error code a failed removal can't throw from the destructor.
            std::error_code ec;
            std::filesystem::remove_all(Path, ec);
        }
    }
    // Two copies would share one folder, and the first to go would remove it under the other.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& path() const { return Path; }
    std::string operator/(const std::string& name) const { return Path + "/" + name; }

    void Write(const std::string& name, const std::string& data) const {
        // Replaces an existing file; the temporary stream is flushed and closed at the end of this
        // statement.
        std::ofstream(Path + "/" + name, std::ios::binary) << data;
    }
    // A missing file reads as an empty string; Exists tells the two apart.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path + "/" + name); }
    // Names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Path)) out.push_back(e.path().filename().string());
        // The directory iterator promises no order, so sorting lets tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string Path;
};
