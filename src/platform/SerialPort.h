// Serial lines on termios: the registrar's port, and the pseudo-terminal that
// the registrar simulator offers in its place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// One serial device opened exclusively, in raw mode, with poll-bounded I/O.
class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens an existing device for reading and writing, exclusively (TIOCEXCL
    // and an flock), without becoming its controlling terminal, and sets
    // `baud`, 8 data bits, even parity, 1 stop bit, raw mode, parity check on,
    // no software flow control, DTR on and RTS off. False with a reason.
    bool Open(const std::string& path, std::string& error, int baud = 9600);
    // Takes over an open terminal descriptor (a pseudo-terminal's master).
    void Attach(int fd);
    void Close();
    bool IsOpen() const { return Fd >= 0; }
    int Handle() const { return Fd; }

    // Up to `count` bytes; waits at most timeoutMs for the first. 0 on time-out, -1 on failure.
    int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs);
    // All bytes unless timeoutMs passes; the number written, -1 on failure.
    int Write(const std::uint8_t* data, std::size_t count, int timeoutMs);
    // Drops the queues in both directions.
    bool Purge();
    // The modem lines; false when the line has none to read (a pseudo-terminal).
    struct TModemLines {
        bool Cts = false, Dsr = false, Ring = false, Dcd = false;
    };
    bool ModemLines(TModemLines& lines);

private:
    int Fd = -1;
};

// Raw mode on any terminal descriptor: no echo, no line editing, no signals,
// no XON/XOFF, no character translation; reads return at once.
bool SetRawTerminal(int fd, int baud = 9600, bool evenParity = true);

// A new pseudo-terminal: the master descriptor and the slave's path. Both
// ends are raw, so that control bytes such as DC1, ETX and NAK pass.
bool OpenPseudoTerminal(int& master, std::string& slavePath, std::string& error);

}  // namespace plat
