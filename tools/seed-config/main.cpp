// seed-config --work DIR --driver LIB [--incoming DIR] [--reports DIR]
//             [--trial [--program DIR]] [--port-map FILE --port PATH]
// Prepares a working folder for a trial run of the workstation: when DIR has
// no "POS.dat" yet, writes one with the default settings, the given folders
// and a device record for the fiscal printer driver LIB with its default
// settings block. An existing "POS.dat" is left exactly as it is.
// --trial: the program folder (default DIR) gets a "Torvane.ini" with new
// login codes when it has none, the incoming folder gets the trial delivery
// of the back office when "POS.dat" was made just now, and the login codes in
// effect are printed.
// --port-map FILE --port PATH: the driver's port map names PATH as COM1; its
// other lines stay.
#include <cstdio>
#include <string>

#include "Autorize.h"
#include "Files.h"
#include "TrialSeed.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: seed-config --work DIR --driver LIB [--incoming DIR] [--reports DIR]\n"
                 "                   [--trial [--program DIR]] [--port-map FILE --port PATH]\n");
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "seed-config: %s\n", error.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    TSeedFolders folders;
    std::string program, portMap, port;
    bool trial = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--trial") {
            trial = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        if (a == "--work") folders.Work = argv[++i];
        else if (a == "--driver") folders.Driver = argv[++i];
        else if (a == "--incoming") folders.Incoming = argv[++i];
        else if (a == "--reports") folders.Reports = argv[++i];
        else if (a == "--program") program = argv[++i];
        else if (a == "--port-map") portMap = argv[++i];
        else if (a == "--port") port = argv[++i];
        else return Usage();
    }
    if (folders.Work.empty() || folders.Driver.empty() || portMap.empty() != port.empty() ||
        (trial && folders.Incoming.empty()))
        return Usage();
    if (program.empty()) program = folders.Work;

    std::string error;
    bool created = false;
    if (!SeedConfig(folders, created, error)) return Fail(error);
    if (!portMap.empty() && !WritePortMap(portMap, port, error)) return Fail(error);
    if (!trial) return 0;

    const std::string ini = BuiltInCodesPath(program);
    bool newCodes = false;
    if (!WriteTrialCodes(ini, NewTrialCodes(), newCodes, error)) return Fail(error);
    if (created) {
        if (!WriteTrialDelivery(folders.Incoming, TrialStamp(), error)) return Fail(error);
        std::printf("The back office's trial delivery is in %s: a goods catalogue, the screen layout,\n"
                    "discount clients and employees; the workstation takes them up once it runs.\n",
                    folders.Incoming.c_str());
    }
    const TBuiltInCodes codes = ReadBuiltInCodes(ini);
    std::printf("Login codes (%s):\n"
                "  administrator   %s\n"
                "  senior cashier  %s\n"
                "  cashier         %s\n",
                ini.c_str(), codes.Administrator.c_str(), codes.SeniorCashier.c_str(), codes.Cashier.c_str());
    return 0;
}
