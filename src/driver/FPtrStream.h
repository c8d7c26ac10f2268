// The byte stream under the registrar link, and the clock that times it.
//
// The link never touches a device itself: it talks to an IFPtrStream (the
// serial port, or one end of an in-memory pipe in tests) and measures every
// pause and time-out on an IFPtrClock, so a test can run ten-second time-outs
// in no time at all.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace plat { class TSerialPort; }

// Modem status bits as the link reads them (0xB0 = CTS, DSR and RLSD on, RING off).
enum : std::uint32_t {
    msCtsOn = 0x10,
    msDsrOn = 0x20,
    msRingOn = 0x40,
    msRlsdOn = 0x80,
    msReady = msCtsOn | msDsrOn | msRlsdOn,
};

// Milliseconds on a monotonic scale, and pauses on the same scale.
class IFPtrClock {
public:
    virtual ~IFPtrClock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
    // True when time only moves when someone sleeps or waits on it (tests):
    // a stream then never blocks, it moves the clock to the deadline instead.
    virtual bool IsVirtual() const { return false; }
};

// The steady clock of the machine.
class TSystemClock final : public IFPtrClock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t ms) override;
    static TSystemClock& Instance();
};

// A clock for tests: starts at 0, moves only by SleepMs and AdvanceTo.
class TManualClock final : public IFPtrClock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t ms) override;
    bool IsVirtual() const override { return true; }
    void AdvanceTo(std::int64_t ms);   // never moves back
    std::int64_t Slept() const;        // total of all SleepMs calls

private:
    mutable std::mutex Lock;
    std::int64_t Now = 0;
    std::int64_t SleptMs = 0;
};

// What the link needs of a serial line.
class IFPtrStream {
public:
    virtual ~IFPtrStream() = default;
    // Opens and configures the line (9600 baud, 8E1, raw); false with a reason.
    virtual bool Open(std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Reads up to `count` bytes, waiting at most `timeoutMs` for the first one.
    // Answers the number read (0 on time-out) or -1 on a failure of the line.
    virtual int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) = 0;
    // Writes the bytes within `timeoutMs`; answers the number written, -1 on failure.
    virtual int Write(const std::uint8_t* data, std::size_t count, int timeoutMs) = 0;
    // Drops everything queued in both directions.
    virtual bool Purge() = 0;
    // Modem lines as ms* bits; false when they cannot be read at all.
    virtual bool ModemStatus(std::uint32_t& status) = 0;
    // Clears a pending line error (parity, overrun); nothing to do on most lines.
    virtual void ClearErrors() {}
};

// Two connected in-memory streams, A (the driver's side) and B (the printer's).
// Each byte carries the clock time from which it may be read, so a peer can
// answer late or at wire speed without anyone sleeping.
//
// Pumped mode (a virtual clock): after every write to A the pump callback runs
// on the writer's thread and lets the peer answer at once; a read that finds
// nothing moves the clock to its deadline and times out. Threaded mode (a real
// clock): reads wait on a condition variable; the peer runs on its own thread.
class TMemoryPipe {
public:
    explicit TMemoryPipe(IFPtrClock& clock);
    ~TMemoryPipe();
    TMemoryPipe(const TMemoryPipe&) = delete;
    TMemoryPipe& operator=(const TMemoryPipe&) = delete;

    class TEnd;
    TEnd& A();
    TEnd& B();
    IFPtrClock& Clock() { return Clk; }

    // Called after every write to A (pumped mode); set it before traffic starts.
    void SetPump(std::function<void()> pump);

private:
    struct TQueue {
        std::deque<std::pair<std::uint8_t, std::int64_t>> Bytes;  // byte, readable from
        std::int64_t LastAt = 0;
    };
    friend class TEnd;
    IFPtrClock& Clk;
    std::mutex Lock;
    std::condition_variable Arrived;
    TQueue ToA, ToB;
    std::function<void()> Pump;
    bool InPump = false;
    std::unique_ptr<TEnd> EndA, EndB;
};

class TMemoryPipe::TEnd final : public IFPtrStream {
public:
    TEnd(TMemoryPipe& pipe, bool isA);
    bool Open(std::string& error) override;
    void Close() override;
    bool IsOpen() const override { return Opened; }
    int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) override;
    int Write(const std::uint8_t* data, std::size_t count, int timeoutMs) override;
    bool Purge() override;
    bool ModemStatus(std::uint32_t& status) override;

    // Writes bytes that become readable `delayMs` after now, each one
    // `perByteMs` (may be fractional) after the one before.
    void WriteTimed(const std::uint8_t* data, std::size_t count, double delayMs, double perByteMs);
    // Bytes waiting to be read on this end (readable now or later).
    std::size_t Pending();

    // Test controls of the line as seen from this end.
    void SetModemStatus(std::uint32_t status) { Modem = status; }
    void SetModemReadable(bool readable) { ModemOk = readable; }
    void SetOpenFails(bool fails) { OpenFails = fails; }
    void SetWriteLimit(int bytes) { WriteLimit = bytes; }   // -1 = no limit
    int OpenCount() const { return Opens; }

private:
    TMemoryPipe& Pipe;
    bool IsA;
    bool Opened = false;
    bool OpenFails = false;
    bool ModemOk = true;
    std::uint32_t Modem = msReady;
    int WriteLimit = -1;
    int Opens = 0;
};

// The real serial port, named as the settings name it ("COM1".."COM9", mapped
// through the port map file beside the driver) or by a device path.
class TSerialStream final : public IFPtrStream {
public:
    // `mapFile`: the port map ("Zelta240MK.ini"); empty = no map.
    explicit TSerialStream(std::string portName = "COM1", std::string mapFile = {});
    ~TSerialStream() override;
    void SetPortName(std::string portName) { PortName = std::move(portName); }
    void SetMapFile(std::string mapFile) { MapFile = std::move(mapFile); }
    const std::string& DevicePath() const { return Path; }  // of the last open

    bool Open(std::string& error) override;
    void Close() override;
    bool IsOpen() const override;
    int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) override;
    int Write(const std::uint8_t* data, std::size_t count, int timeoutMs) override;
    bool Purge() override;
    bool ModemStatus(std::uint32_t& status) override;
    void ClearErrors() override;

private:
    std::string PortName, MapFile, Path;
    std::unique_ptr<plat::TSerialPort> Port;
};
