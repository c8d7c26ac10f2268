// seed-config --work DIR --driver LIB [--incoming DIR] [--reports DIR]
// Prepares a working folder for a trial run of the workstation: when DIR has
// no "POS.dat" yet, writes one with the default settings, the given folders
// and a device record for the fiscal printer driver LIB with its default
// settings block. An existing "POS.dat" is left exactly as it is.
#include <cstdio>
#include <cstring>
#include <string>

#include "Autorize.h"
#include "CfgMngr.h"
#include "Cp1251.h"
#include "DevMng.h"
#include "Files.h"
#include "POSSet.h"

namespace {
int Usage() {
    std::fprintf(stderr, "usage: seed-config --work DIR --driver LIB [--incoming DIR] [--reports DIR]\n");
    return 2;
}

bool SetFolder(char (&field)[260], const std::string& utf8) {
    const std::string text = plat::Utf8ToCp1251(utf8);
    if (text.size() >= sizeof field) return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size());
    return true;
}

std::uint8_t NoHost(std::uint32_t, const char*, std::int32_t) { return 0; }
}  // namespace

int main(int argc, char** argv) {
    std::string work, driver, incoming, reports;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--work") work = argv[++i];
        else if (a == "--driver") driver = argv[++i];
        else if (a == "--incoming") incoming = argv[++i];
        else if (a == "--reports") reports = argv[++i];
        else return Usage();
    }
    if (work.empty() || driver.empty()) return Usage();
    if (plat::FileExists(plat::Join(work, "POS.dat"))) return 0;

    TUserManager users;
    TConfigManager config(work, work, users);
    if (!config.IsOpen()) {
        std::fprintf(stderr, "seed-config: cannot create %s/POS.dat\n", work.c_str());
        return 1;
    }
    TPosSettings settings = DefaultPosSettings();
    if ((!incoming.empty() && !SetFolder(settings.IncomingFolder, incoming)) ||
        (!reports.empty() && !SetFolder(settings.ReportsFolder, reports))) {
        std::fprintf(stderr, "seed-config: a folder name is too long\n");
        return 1;
    }
    if (!config.SaveSettings(settings)) {
        std::fprintf(stderr, "seed-config: cannot write the settings\n");
        return 1;
    }
    TDeviceManager devices(&NoHost);
    std::string error;
    TDevice* device = devices.AddDevice(driver, &error);
    if (!device) {
        std::fprintf(stderr, "seed-config: %s\n", error.c_str());
        return 1;
    }
    if (!config.AddDeviceRecord(*device)) {
        std::fprintf(stderr, "seed-config: cannot store the device record\n");
        return 1;
    }
    return 0;
}
