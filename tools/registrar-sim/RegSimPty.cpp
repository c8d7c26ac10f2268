/*
 * Runs the simulator behind a pseudo-terminal whose master side is wrapped as a byte stream. Start
 * creates the terminal first, since the simulator reads and writes through it, then launches the
 * simulator's own thread. Stream calls pass straight on to the wrapped port.
 */
#include "RegSimPty.h"

#include "SerialPort.h"

TPtyStream::TPtyStream() : Master(std::make_unique<plat::TSerialPort>()) {}
TPtyStream::~TPtyStream() = default;

bool TPtyStream::Create(std::string& error) {
    int fd = -1;
    if (!plat::OpenPseudoTerminal(fd, Slave, error))
        return false;
    Master->Attach(fd);
    return true;
}

bool TPtyStream::Open(std::string& error) {
    if (!Master->IsOpen())
        error = "no pseudo-terminal";
    return Master->IsOpen();
}

void TPtyStream::Close() { Master->Close(); }
bool TPtyStream::IsOpen() const { return Master->IsOpen(); }

int TPtyStream::Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) {
    return Master->Read(buffer, count, timeoutMs);
}

int TPtyStream::Write(const std::uint8_t* data, std::size_t count, int timeoutMs) {
    return Master->Write(data, count, timeoutMs);
}

bool TPtyStream::Purge() { return Master->Purge(); }

// There are no modem lines to read here, so the same ready state is reported every time and the
// call cannot fail.
bool TPtyStream::ModemStatus(std::uint32_t& status) {
    status = msReady;
    return true;
}

TRegSimPty::TRegSimPty(TRegSimOptions options) : Options(std::move(options)) {}

TRegSimPty::~TRegSimPty() { Stop(); }

bool TRegSimPty::Start(std::string& error) {
    if (Simulator)
        return true;
    if (!Pty.Create(error))
        return false;
    Simulator = std::make_unique<TRegSim>(Pty, TSystemClock::Instance(), Options);
    Simulator->Start();
    return true;
}

void TRegSimPty::Stop() {
    if (Simulator)
        Simulator->Stop();
}
