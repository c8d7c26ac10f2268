// The link and the simulator over a real pseudo-terminal, and the CLI.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "FPtrLink.h"
#include "RegSimPty.h"
#include "SerialPort.h"

// Drives TFPtrLink against the register simulator through a real terminal device, so that opening,
// locking and byte transfer are the kernel's own. The fixture starts a simulator inside the test
// process and points a TSerialStream at its slave path. Tests then send frames through the link
// and compare its result with what the simulator recorded in its state, journal or list of
// executed commands. The last test runs the simulator as a separate program instead, and finds its
// terminal through a file.
extern char** environ;

namespace {

// The link's pauses run on a virtual clock; the reads wait on the real line.
class PtyTest : public testing::Test {
protected:
    // The sale below is closed by its own "18".
    TRegSimPty Server{ClosedByCommand()};
    static TRegSimOptions ClosedByCommand() {
        TRegSimOptions o;
        o.CloseOnFullPayment = false;
        return o;
    }
    std::unique_ptr<TSerialStream> Port;
    TManualClock Clock;
    TScriptedErrorDialog Dialog;
    // Declared last and so destroyed first, because the link works on Port, Clock and Dialog by
    // reference or pointer.
    std::unique_ptr<TFPtrLink> Link;

    // SlavePath is read only after Start has succeeded. A failed ASSERT here makes googletest skip
    // the test body, so no test meets a null Link.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Server.Start(error)) << error;
        Port = std::make_unique<TSerialStream>(Server.SlavePath());
        Link = std::make_unique<TFPtrLink>(*Port, Clock, &Dialog);
    }
};

TEST_F(PtyTest, StatusQueryPassesControlBytes) {
    ASSERT_TRUE(Link->FPtrQueryStatus(false)) << Link->Info.ErrorCode;
    EXPECT_EQ(Link->Status, 0x40404070u);
    EXPECT_EQ(Link->Info.State, lsReady);
    std::uint32_t modem = 0;
    ASSERT_TRUE(Port->ModemStatus(modem));
    EXPECT_EQ(modem, msReady) << "a pseudo-terminal counts as ready";
}

TEST_F(PtyTest, ASaleOverTheLine) {
    ASSERT_TRUE(Link->FPtrSendFrame("W  480736"));
    ASSERT_TRUE(Link->FPtrSendFrame("o0190817"));
    ASSERT_TRUE(Link->FPtrSendFrame("590817"));
    char line[80];
    // Price and quantity are zero-padded to eight digits: 1250 becomes "00001250" and is printed
    // as 12.50, 1000 becomes "00001000" and is printed as 1.000. The name is padded to 40 bytes,
    // which makes 59 characters in all and fits the buffer.
    std::snprintf(line, sizeof line, " %08d%08d01%-40s", 1250, 1000, "\x90\xB0\xB3\xB0");
    ASSERT_TRUE(Link->FPtrSendFrame(line));
    // Pays exactly the 1250 of the single line; with CloseOnFullPayment off, the receipt still
    // waits for the "18" that follows.
    ASSERT_TRUE(Link->FPtrSendFrame("280000001250"));
    ASSERT_TRUE(Link->FPtrSendFrame("18"));
    TFPtrReply r;
    ASSERT_TRUE(Link->FPtrQuery(r, kQueryS1, false));
    EXPECT_EQ(r.Text(6, 21), "0000000000001250");
    const auto st = Server.Sim().State();
    EXPECT_EQ(st.GrandTotal, 1250);
    bool printed = false;
    for (const auto& l : Server.Sim().Journal())
        printed |= l.find("Пага 1.000 x 12.50") != std::string::npos;
    EXPECT_TRUE(printed);
}

TEST_F(PtyTest, NakAndLostAckOverTheLine) {
    ASSERT_TRUE(Link->FPtrSendFrame("o0190817"));
    ASSERT_TRUE(Link->FPtrSendFrame("590817"));
    Server.Sim().AddFault({rfNak, "PJ12", 0, 2});
    EXPECT_TRUE(Link->FPtrSendFrame("PJ1210"));
    // Here the command takes effect although the link reports failure, so a false result doesn't
    // prove that nothing happened. Only the simulator's own records show that "zz" ran once.
    Server.Sim().AddFault({rfExecutedNak, "zz", 0, 1});
    EXPECT_FALSE(Link->FPtrSendFrame("zz"));
    EXPECT_EQ(Link->Info.ErrorCode, feExchangeError);
    int zz = 0;
    for (const auto& c : Server.Sim().Executed())
        zz += c == "zz";
    EXPECT_EQ(zz, 1) << "the shift is closed once";
    EXPECT_FALSE(Server.Sim().State().ShiftOpen);
}

TEST_F(PtyTest, PortIsExclusiveAndOpensAgainAfterClose) {
    ASSERT_TRUE(Link->FPtrOpenPort());
    plat::TSerialPort other;
    std::string error;
    EXPECT_FALSE(other.Open(Server.SlavePath(), error));
    Link->FPtrClosePort(lsClosed, 0);
    std::string trace;
    Link->Trace = [&](const std::string& t) { trace += t + "\n"; };
    // The message is built only if the open fails, after the call has returned, so it includes
    // what Trace collected during it.
    ASSERT_TRUE(Link->FPtrOpenPort()) << "closing gives the line back\n" << trace;
    EXPECT_TRUE(Link->FPtrQueryStatus(true));
}

TEST_F(PtyTest, MissingDeviceIsPortUnavailable) {
    TSerialStream none("/dev/does-not-exist-zelta");
    TFPtrLink link(none, Clock, &Dialog);
    EXPECT_FALSE(link.FPtrQueryStatus(true));
    EXPECT_EQ(link.Info.ErrorCode, fePortUnavailable);
    TSerialStream plainFile("/dev/null");
    EXPECT_FALSE(TFPtrLink(plainFile, Clock, &Dialog).FPtrOpenPort()) << "not a terminal";
}

TEST_F(PtyTest, ComNameReachesThePtyThroughTheMap) {
    const auto map = std::filesystem::temp_directory_path() / ("zelta-map-" + std::to_string(::getpid()) + ".ini");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // map before TSerialStream is given its path.
    std::ofstream(map) << "COM3=" << Server.SlavePath() << "\n";
    TSerialStream com("COM3", map.string());
    TFPtrLink link(com, Clock, &Dialog);
    EXPECT_TRUE(link.FPtrQueryStatus(true));
    EXPECT_EQ(com.DevicePath(), Server.SlavePath());
    std::filesystem::remove(map);
}

#ifdef REGSIM_BINARY
TEST(RegSimCliTest, ServesAPtyUntilTerminated) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("regsim-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string ptyFile = (dir / "registrar.pty").string(), journal = (dir / "journal.txt").string();
    std::string bin = REGSIM_BINARY;
    const char* argv[] = {bin.c_str(), "--pty-file", ptyFile.c_str(), "--journal", journal.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Sends the child's standard output to /dev/null, keeping it out of the test log.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), &fa, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&fa);

    std::string path;
    // Polls up to 200 times with 10 ms pauses, about two seconds, since the child needs time to
    // create its terminal and write the path.
    for (int i = 0; i < 200 && path.empty(); ++i) {
        std::ifstream in(ptyFile);
        std::getline(in, path);
        if (path.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(path.empty());

    TManualClock clock;
    TScriptedErrorDialog dialog;
    TSerialStream port(path);
    TFPtrLink link(port, clock, &dialog);
    EXPECT_TRUE(link.FPtrQueryStatus(true));
    EXPECT_TRUE(link.FPtrSendFrame("o0190817"));
    link.FPtrClosePort(lsClosed, 0);

    kill(pid, SIGTERM);
    int status = 0;
    // Waiting comes before reading the journal, so the child has finished writing. WIFEXITED is
    // false for a process killed by the signal, so the simulator has to handle SIGTERM and exit
    // with 0.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(journal);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("СМЕНА ОТКРЫТА"), std::string::npos);
    fs::remove_all(dir);
}
#endif

}  // namespace
