// Windows paths of stored settings mapped onto this machine.
#pragma once
#include <string>

namespace plat {
// Backslashes become slashes; a drive letter "X:" becomes the folder that the
// environment variable TORVANE_DRIVE_X names (default: $XDG_DATA_HOME or
// ~/.local/share, then "torvane/drive_x"); absolute POSIX paths pass unchanged;
// relative paths stay relative.
std::string MapWindowsPath(const std::string& path);
}  // namespace plat
