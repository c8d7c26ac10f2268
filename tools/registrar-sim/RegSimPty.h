// The simulator on a pseudo-terminal: the driver opens the slave's path as
// its serial port (through "COM1=<path>" in the port map file).
#pragma once
#include <memory>
#include <string>

#include "FPtrStream.h"
#include "RegSim.h"

namespace plat { class TSerialPort; }

// The master side of a new pseudo-terminal as a byte stream.
class TPtyStream final : public IFPtrStream {
public:
    TPtyStream();
    ~TPtyStream() override;
    // Creates the pseudo-terminal (both ends raw); false with a reason.
    bool Create(std::string& error);
    const std::string& SlavePath() const { return Slave; }

    bool Open(std::string& error) override;  // nothing to do once created
    void Close() override;
    bool IsOpen() const override;
    int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) override;
    int Write(const std::uint8_t* data, std::size_t count, int timeoutMs) override;
    bool Purge() override;
    bool ModemStatus(std::uint32_t& status) override;

private:
    std::unique_ptr<plat::TSerialPort> Master;
    std::string Slave;
};

// A simulator serving a pseudo-terminal on its own thread, with the real clock.
class TRegSimPty {
public:
    explicit TRegSimPty(TRegSimOptions options = {});
    ~TRegSimPty();
    bool Start(std::string& error);   // creates the pty and starts serving
    void Stop();
    const std::string& SlavePath() const { return Pty.SlavePath(); }
    TRegSim& Sim() { return *Simulator; }

private:
    TRegSimOptions Options;
    TPtyStream Pty;
    std::unique_ptr<TRegSim> Simulator;
};
