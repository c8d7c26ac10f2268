// The real fiscal printer driver against the registrar simulator on a
// pseudo-terminal: a copy of the built driver library in a temporary folder of
// its own, with its settings file beside it naming the simulator's terminal as
// COM1, and the helpers that read the simulator's journal.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DevMng.h"
#include "HistrMng.h"
#include "POSSet.h"
#include "POSStat.h"
#include "POSTypes.h"
#include "RegSimPty.h"
#include "TestFolder.h"

#ifdef ZELTA_LIBRARY
#define TORVANE_ZELTA_LIBRARY ZELTA_LIBRARY
#else
#define TORVANE_ZELTA_LIBRARY ""
#endif

class TRealDriverEnv {
public:
    explicit TRealDriverEnv(TRegSimOptions options = {}, const std::string& tag = "e2e",
                            std::string library = TORVANE_ZELTA_LIBRARY)
        : Pty(std::move(options)), Dir(tag), Built(std::move(library)) {}

    // Starts the simulator, then copies the library and writes its settings
    // file (with `extraIni` after the port line); false with the reason in `error`.
    bool Start(std::string& error, const std::string& extraIni = "") {
        if (!Pty.Start(error)) return false;
        if (Dir.Path.empty()) {
            error = "no temporary folder";
            return false;
        }
        std::error_code ec;
        std::filesystem::copy_file(Built, Library(), ec);
        if (ec) {
            error = "copy of " + Built + ": " + ec.message();
            return false;
        }
        std::ofstream(Folder() + "/Zelta240MK.ini") << "COM1=" << Pty.SlavePath() << "\n" << extraIni;
        return true;
    }
    void Stop() { Pty.Stop(); }

    // Adds the copied library to `devices` and opens it.
    ::testing::AssertionResult LoadInto(TDeviceManager& devices) const {
        if (devices.AddDevice(Library()) == nullptr)
            return ::testing::AssertionFailure() << "the driver did not load: " << Library();
        devices.OpenAll();
        if (!devices.Device(0)->Opened()) return ::testing::AssertionFailure() << "the driver did not open";
        return ::testing::AssertionSuccess();
    }

    TRegSim& Sim() { return Pty.Sim(); }
    TRegSimPty& SimPty() { return Pty; }
    const std::string& Folder() const { return Dir.Path; }
    std::string Library() const { return Dir.Path + "/libZelta240MK.so"; }
    void PrintJournal() {
        for (const auto& l : Pty.Sim().Journal()) std::printf("journal: %s\n", l.c_str());
    }

private:
    TRegSimPty Pty;
    TTestFolder Dir;
    std::string Built;
};

// A new shift of the desk in `history`, started from the registrar's status and
// opened on the registrar, as the senior cashier's procedures open it; PosShift
// takes the new shift's header.
inline ::testing::AssertionResult OpenRegistrarShift(TDeviceManager& devices, THistoryManager& history) {
    TRegistrarStatus status{};
    if (!devices.SendCommand(dcGetStatus, &status, sizeof status))
        return ::testing::AssertionFailure() << "the registrar's status did not read";
    if (!history.NewShift(PosSettings.DeskNumber, status))
        return ::testing::AssertionFailure() << "the shift file was not started";
    PosShift = history.Header;
    if (!devices.SendCommand(dcOpenShift, &PosShift, sizeof PosShift))
        return ::testing::AssertionFailure() << "the registrar did not open the shift";
    return ::testing::AssertionSuccess();
}

// "12.34" for a whole number of kopecks, as the simulator prints money.
inline std::string Kopecks(TMoney value) {
    char buf[32];
    const TMoney k = value / kKopeck;
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", k < 0 ? "-" : "", static_cast<long long>(std::llabs(k) / 100),
                  static_cast<long long>(std::llabs(k) % 100));
    return buf;
}

// Whether any journal line holds `text`.
inline bool JournalHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The journal lines from `from` on.
inline std::vector<std::string> JournalAfter(const std::vector<std::string>& journal, std::size_t from) {
    return std::vector<std::string>(journal.begin() + static_cast<std::ptrdiff_t>(std::min(from, journal.size())),
                                    journal.end());
}
