// registrar-sim --pty-file FILE --journal FILE [--baud-pacing] [--old-firmware]
// Serves a simulated Зелта-240МК on a new pseudo-terminal, writes the
// terminal's path into the pty file and serves until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>

#include "RegSimPty.h"

namespace {
volatile std::sig_atomic_t StopRequested = 0;
void OnSignal(int) { StopRequested = 1; }

int Usage() {
    std::fprintf(stderr, "usage: registrar-sim --pty-file FILE --journal FILE [--baud-pacing] [--old-firmware]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string ptyFile;
    TRegSimOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pty-file" && i + 1 < argc)
            ptyFile = argv[++i];
        else if (arg == "--journal" && i + 1 < argc)
            options.JournalPath = argv[++i];
        else if (arg == "--baud-pacing")
            options.BaudPacing = true;
        else if (arg == "--old-firmware")
            options.NewFirmware = false;
        else
            return Usage();
    }
    if (ptyFile.empty())
        return Usage();

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    TRegSimPty server(options);
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "registrar-sim: %s\n", error.c_str());
        return 1;
    }
    {
        // Written whole under another name and renamed, so a reader never
        // sees half a path.
        const std::string tmp = ptyFile + ".tmp";
        std::ofstream out(tmp, std::ios::trunc);
        out << server.SlavePath() << '\n';
        out.close();
        if (!out || std::rename(tmp.c_str(), ptyFile.c_str()) != 0) {
            std::fprintf(stderr, "registrar-sim: cannot write %s\n", ptyFile.c_str());
            return 1;
        }
    }
    std::printf("%s\n", server.SlavePath().c_str());
    std::fflush(stdout);
    while (!StopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
