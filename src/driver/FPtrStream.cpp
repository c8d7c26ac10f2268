/*
 * Provides the time sources and byte streams a serial link runs on, each in a real and an
 * in-memory form. In the pipe, a write at one end queues bytes with due times, and a read at the
 * other end takes those already due. Both ends share one mutex, one condition variable and one
 * clock, which must outlive the pipe. With a real clock a reader waits, while with a virtual one
 * the reader moves time forward itself. The serial stream resolves its port name at each opening
 * and then forwards the calls to the port.
 */
#include "FPtrStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "PortMap.h"
#include "SerialPort.h"

// ---- clocks ---------------------------------------------------------------

std::int64_t TSystemClock::NowMs() {
    using namespace std::chrono;
    // The starting point of this scale is arbitrary, so only differences between two readings mean
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSystemClock::SleepMs(std::int64_t ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TSystemClock& TSystemClock::Instance() {
    static TSystemClock clock;
    return clock;
}

std::int64_t TManualClock::NowMs() {
    std::lock_guard<std::mutex> g(Lock);
    return Now;
}

// Returns at once: the pause exists only as a step of Now, and is also added to the total that
// Slept reports.
void TManualClock::SleepMs(std::int64_t ms) {
    if (ms <= 0)
        return;
    std::lock_guard<std::mutex> g(Lock);
    Now += ms;
    SleptMs += ms;
}

void TManualClock::AdvanceTo(std::int64_t ms) {
    std::lock_guard<std::mutex> g(Lock);
    // A time already passed is ignored, and the jump is not counted as sleep.
    Now = std::max(Now, ms);
}

std::int64_t TManualClock::Slept() const {
    std::lock_guard<std::mutex> g(Lock);
    return SleptMs;
}

// ---- in-memory pipe -------------------------------------------------------
// Byte times are kept in microseconds so that wire-speed pacing (about 1.15 ms
// a byte at 9600 baud) adds up exactly.

TMemoryPipe::TMemoryPipe(IFPtrClock& clock)
    : Clk(clock), EndA(std::make_unique<TEnd>(*this, true)), EndB(std::make_unique<TEnd>(*this, false)) {}

TMemoryPipe::~TMemoryPipe() = default;

TMemoryPipe::TEnd& TMemoryPipe::A() { return *EndA; }
TMemoryPipe::TEnd& TMemoryPipe::B() { return *EndB; }

void TMemoryPipe::SetPump(std::function<void()> pump) {
    std::lock_guard<std::mutex> g(Lock);
    Pump = std::move(pump);
}

TMemoryPipe::TEnd::TEnd(TMemoryPipe& pipe, bool isA) : Pipe(pipe), IsA(isA) {}

bool TMemoryPipe::TEnd::Open(std::string& error) {
    // Refused attempts are counted too, so OpenCount tells how often opening was tried.
    ++Opens;
    if (OpenFails) {
        error = "open refused";
        return false;
    }
    Opened = true;
    return true;
}

void TMemoryPipe::TEnd::Close() { Opened = false; }

int TMemoryPipe::TEnd::Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) {
    if (!Opened)
        return -1;
    if (count == 0)
        return 0;
    IFPtrClock& clk = Pipe.Clk;
    // A negative time-out counts as zero, which makes the read a single look at the queue.
    const std::int64_t deadlineUs = (clk.NowMs() + std::max(timeoutMs, 0)) * 1000;
    std::unique_lock<std::mutex> g(Pipe.Lock);
    TQueue& q = IsA ? Pipe.ToA : Pipe.ToB;
    for (;;) {
        const std::int64_t nowUs = clk.NowMs() * 1000;
        std::size_t n = 0;
        // Looking at the front alone is enough, because WriteTimed keeps due times in ascending
        // order.
        while (n < count && !q.Bytes.empty() && q.Bytes.front().second <= nowUs) {
            buffer[n++] = q.Bytes.front().first;
            q.Bytes.pop_front();
        }
        // Returns what is there without waiting to fill the buffer, so callers must expect fewer
        // than count bytes.
        if (n > 0)
            return static_cast<int>(n);
        const std::int64_t nextUs = q.Bytes.empty() ? INT64_MAX : q.Bytes.front().second;
        const std::int64_t untilUs = std::min(nextUs, deadlineUs);
        // Nothing was due at this point, so this can only be the deadline.
        if (untilUs <= nowUs)
            return 0;
        if (clk.IsVirtual()) {
            // Nobody else moves a virtual clock: skip straight to the next
            // byte or to the deadline.
            const std::int64_t ms = (untilUs + 999) / 1000 - nowUs / 1000;
            // The step was rounded up to whole milliseconds: from 0, a byte due at 1146 us needs 2
            // ms, as 1 ms would stop short of it. The pipe lock is released while the clock moves,
            // and the queue is examined afresh afterwards.
            g.unlock();
            clk.SleepMs(std::max<std::int64_t>(ms, 1));
            g.lock();
        } else {
            // A wake-up proves nothing by itself, as it may be early or meant for the other end;
            // the loop checks the queue and the time again.
            Pipe.Arrived.wait_for(g, std::chrono::microseconds(untilUs - nowUs));
        }
    }
}

void TMemoryPipe::TEnd::WriteTimed(const std::uint8_t* data, std::size_t count, double delayMs, double perByteMs) {
    {
        std::lock_guard<std::mutex> g(Pipe.Lock);
        TQueue& q = IsA ? Pipe.ToB : Pipe.ToA;
        const std::int64_t nowUs = Pipe.Clk.NowMs() * 1000;
        // Starting no earlier than LastAt keeps a new burst from overtaking bytes still under way.
        // The sum stays fractional and only each due time is rounded: at 1.1458 ms a byte, three
        // bytes from 0 fall due at 1146, 2292 and 3437 us, with no drift. The first byte also
        // waits one byte time after the delay.
        double at = static_cast<double>(std::max(nowUs + static_cast<std::int64_t>(delayMs * 1000), q.LastAt));
        for (std::size_t i = 0; i < count; ++i) {
            at += perByteMs * 1000;
            const auto t = static_cast<std::int64_t>(std::llround(at));
            q.Bytes.emplace_back(data[i], t);
            q.LastAt = t;
        }
    }
    Pipe.Arrived.notify_all();
}

int TMemoryPipe::TEnd::Write(const std::uint8_t* data, std::size_t count, int /*timeoutMs*/) {
    if (!Opened)
        return -1;
    std::size_t n = count;
    // A limit below count imitates a short write: the rest is not queued, and the caller learns of
    // it from the answer.
    if (WriteLimit >= 0)
        n = std::min(n, static_cast<std::size_t>(WriteLimit));
    WriteTimed(data, n, 0, 0);
    if (IsA) {
        std::function<void()> pump;
        {
            std::lock_guard<std::mutex> g(Pipe.Lock);
            // InPump keeps a pump that itself writes to A from starting another pump inside the
            // first.
            if (!Pipe.InPump) {
                pump = Pipe.Pump;
                Pipe.InPump = static_cast<bool>(pump);
            }
        }
        if (pump) {
            // Runs without the lock, since the peer's own reads and writes take the same
            // non-recursive mutex.
            pump();
            std::lock_guard<std::mutex> g(Pipe.Lock);
            Pipe.InPump = false;
        }
    }
    return static_cast<int>(n);
}

bool TMemoryPipe::TEnd::Purge() {
    if (!Opened)
        return false;
    std::lock_guard<std::mutex> g(Pipe.Lock);
    // Only what has already arrived is dropped; bytes still "on the wire"
    // (due later) arrive afterwards, as they would on a real line.
    TQueue& q = IsA ? Pipe.ToA : Pipe.ToB;
    const std::int64_t nowUs = Pipe.Clk.NowMs() * 1000;
    while (!q.Bytes.empty() && q.Bytes.front().second <= nowUs)
        q.Bytes.pop_front();
    return true;
}

bool TMemoryPipe::TEnd::ModemStatus(std::uint32_t& status) {
    if (!Opened || !ModemOk)
        return false;
    status = Modem;
    return true;
}

std::size_t TMemoryPipe::TEnd::Pending() {
    std::lock_guard<std::mutex> g(Pipe.Lock);
    return (IsA ? Pipe.ToA : Pipe.ToB).Bytes.size();
}

// ---- the real serial port -------------------------------------------------

TSerialStream::TSerialStream(std::string portName, std::string mapFile)
    : PortName(std::move(portName)), MapFile(std::move(mapFile)), Port(std::make_unique<plat::TSerialPort>()) {}

TSerialStream::~TSerialStream() = default;

bool TSerialStream::Open(std::string& error) {
    // Mapping happens here, so a changed port name or map file takes effect at the next Open, not
    // on a port already open.
    Path = plat::MapPortName(PortName, MapFile);
    if (Path.empty()) {
        error = "Неизвестный порт: " + PortName;
        return false;
    }
    return Port->Open(Path, error, 9600);
}

void TSerialStream::Close() { Port->Close(); }
bool TSerialStream::IsOpen() const { return Port->IsOpen(); }

int TSerialStream::Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) {
    return Port->Read(buffer, count, timeoutMs);
}

int TSerialStream::Write(const std::uint8_t* data, std::size_t count, int timeoutMs) {
    return Port->Write(data, count, timeoutMs);
}

bool TSerialStream::Purge() { return Port->Purge(); }

bool TSerialStream::ModemStatus(std::uint32_t& status) {
    // Must come first: below, unreadable modem lines count as ready, and a closed port must not be
    // reported that way.
    if (!Port->IsOpen())
        return false;
    plat::TSerialPort::TModemLines lines;
    if (!Port->ModemLines(lines)) {
        // A pseudo-terminal (the simulator) has no modem lines: it counts as ready.
        status = msReady;
        return true;
    }
    // Starts from zero, so a line that is off leaves its bit clear: CTS and DSR alone give 0x30,
    // which is short of msReady.
    status = 0;
    if (lines.Cts) status |= msCtsOn;
    if (lines.Dsr) status |= msDsrOn;
    if (lines.Ring) status |= msRingOn;
    if (lines.Dcd) status |= msRlsdOn;
    return true;
}

void TSerialStream::ClearErrors() {}
