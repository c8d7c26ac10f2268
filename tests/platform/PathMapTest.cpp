/*
 * Checks how Windows paths are turned into POSIX ones: a drive letter is replaced by a folder and
 * backslashes become slashes. The folder comes from the drive's environment variable or else from
 * the user data folder, so the tests set these variables for a limited scope and compare the
 * mapped strings.
 */
#include "PathMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace plat;

namespace {

// Sets an environment variable for the scope of a test and restores it afterwards.
class TScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied before the change,
    // since getenv's pointer may not outlive it.
    TScopedEnv(const char* name, const char* value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TScopedEnv() {
        if (Old)
            ::setenv(Name.c_str(), Old->c_str(), 1);
        else
            ::unsetenv(Name.c_str());
    }

private:
    std::string Name;
    std::optional<std::string> Old;
};

TEST(PathMapTest, WindowsPathsMapOntoTheDriveFolders) {
    TScopedEnv c("TORVANE_DRIVE_C", "/srv/pos/c");
    TScopedEnv d("TORVANE_DRIVE_D", "/mnt/d/");  // a trailing slash is dropped
    // The drive letter may have either case, and "C:relative" is taken from the drive folder, as
    // there is no current folder per drive.
    struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"C:\\SPISOK\\SPISOKNEW", "/srv/pos/c/SPISOK/SPISOKNEW"},
        {"c:\\SPISOK\\SPISOKNEW\\", "/srv/pos/c/SPISOK/SPISOKNEW/"},
        {"C:/mixed\\slashes", "/srv/pos/c/mixed/slashes"},
        {"C:\\", "/srv/pos/c/"},
        {"C:", "/srv/pos/c"},
        {"C:relative", "/srv/pos/c/relative"},
        {"D:\\otchet\\", "/mnt/d/otchet/"},
        {"/var/lib/torvane\\x", "/var/lib/torvane\\x"},  // absolute POSIX paths pass unchanged
        {"/tmp/a", "/tmp/a"},
        {"SESSIONS\\", "SESSIONS/"},                       // relative stays relative
        {"otchet\\copy", "otchet/copy"},
        {"plain.txt", "plain.txt"},
        {"", ""},
        {"1:\\x", "1:/x"},                                 // not a drive letter
    };
    for (const auto& k : cases) EXPECT_EQ(MapWindowsPath(k.In), k.Out) << k.In;
}

TEST(PathMapTest, DriveFolderDefaultsUnderTheUserDataFolder) {
    // Removed so that a setting on the machine running the test cannot hide the default.
    TScopedEnv e("TORVANE_DRIVE_E", nullptr);
    {
        TScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(MapWindowsPath("E:\\SPISOK"), "/data/home/torvane/drive_e/SPISOK");
        EXPECT_EQ(MapWindowsPath("e:\\SPISOK"), "/data/home/torvane/drive_e/SPISOK");
    }
    {
        TScopedEnv xdg("XDG_DATA_HOME", nullptr);
        TScopedEnv home("HOME", "/home/cashier");
        EXPECT_EQ(MapWindowsPath("E:\\SPISOK"), "/home/cashier/.local/share/torvane/drive_e/SPISOK");
    }
    {
        // A relative XDG_DATA_HOME is ignored and HOME is used instead.
        TScopedEnv xdg("XDG_DATA_HOME", "relative/not/used");
        TScopedEnv home("HOME", "/home/cashier");
        EXPECT_EQ(MapWindowsPath("E:\\"), "/home/cashier/.local/share/torvane/drive_e/");
    }
    {
        // An empty drive variable counts as unset; otherwise the path would become "/a".
        TScopedEnv empty("TORVANE_DRIVE_E", "");
        TScopedEnv xdg("XDG_DATA_HOME", "/x");
        EXPECT_EQ(MapWindowsPath("E:\\a"), "/x/torvane/drive_e/a");
    }
}

// Callers may map a path twice: "SESSIONS\" becomes "SESSIONS/", which maps to itself.
TEST(PathMapTest, MappingIsStableForMappedPaths) {
    TScopedEnv c("TORVANE_DRIVE_C", "/srv/pos/c");
    for (const char* p : {"C:\\SPISOK\\SPISOKNEW", "SESSIONS\\", "/tmp/x"}) {
        std::string once = MapWindowsPath(p);
        EXPECT_EQ(MapWindowsPath(once), once) << p;
    }
}

}  // namespace
