/*
 * Rewrites a path in Windows form as a POSIX path, without checking that the result exists.
 * MapWindowsPath cuts off a drive letter and turns the slashes, and DriveFolder looks up the
 * folder for that letter in the environment, falling back to a place under the user's data folder.
 * The remaining path is then joined to that folder.
 */
#include "PathMap.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace plat {

namespace {

std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = EnvValue("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// The root "/" keeps its only slash, so the result is empty only for empty input.
std::string TrimTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The folder that stands for drive `letter` (upper case).
std::string DriveFolder(char letter) {
    std::string var = "TORVANE_DRIVE_";
    var += letter;
    std::string folder = EnvValue(var.c_str());
    if (!folder.empty()) return TrimTrailingSlashes(folder);
    std::string data = EnvValue("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as unset; otherwise the drive folder would depend on the
    // current directory.
    if (data.empty() || data[0] != '/') data = HomeFolder() + "/.local/share";
    std::string name = "drive_";
    name += static_cast<char>(letter - 'A' + 'a');
    return TrimTrailingSlashes(data) + "/torvane/" + name;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string MapWindowsPath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string rest;
    std::string prefix;
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
        prefix = DriveFolder(letter);
        rest = path.substr(2);
    } else {
        rest = path;
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (prefix.empty()) return rest;
    if (rest.empty()) return prefix;
    // A drive mapped to the root needs its own case, since plain joining would give "//dir".
    if (prefix == "/") return rest[0] == '/' ? rest : "/" + rest;
    // With drive C at "/mnt/c", "C:\a\b.txt" has the rest "/a/b.txt" and gives "/mnt/c/a/b.txt";
    // "c:b.txt" has no slash after the colon, so one is put in: "/mnt/c/b.txt".
    return rest[0] == '/' ? prefix + rest : prefix + "/" + rest;
}

}  // namespace plat
