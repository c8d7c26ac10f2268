/*
 * Plays the device end of a serial cash register protocol, so that a driver can be exercised
 * without hardware. Bytes read from the port by a worker thread or by a pipe's pump callback pass
 * through a small frame parser; each accepted frame is logged, checked against the list of
 * injected faults, and then answered as a query or executed as a command. Commands change one
 * shared state, from which status bytes and query replies are built, and write their printout to a
 * journal. Both reading paths parse and answer under the same lock as the accessors, so callers
 * get consistent copies.
 */
#include "RegSim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "Cp1251.h"
#include "DateTime.h"

namespace {

constexpr std::uint8_t kSTX = 0x02, kETX = 0x03, kENQ = 0x05, kACK = 0x06, kDC1 = 0x11, kNAK = 0x15;
// Eleven bits at 9600 baud take about 1.146 ms per byte.
constexpr double kByteMs = 11.0 * 1000.0 / 9600.0;  // start, 8 data, parity, stop bits

// Strict parser for fixed fields: a field that runs past the end, is empty or holds a non-digit
// fails. On failure value may hold the digits read so far, so callers must test the result before
// using it.
bool Digits(const std::string& s, std::size_t pos, std::size_t n, std::int64_t& value) {
    value = 0;
    if (pos + n > s.size() || n == 0)
        return false;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The sign is split off first because integer division would lose it for small amounts: -50 gives
// a whole part of 0, yet must print as "-0.50".
std::string Money(std::int64_t kop) {
    char buf[40];
    const char* sign = kop < 0 ? "-" : "";
    const std::int64_t a = kop < 0 ? -kop : kop;
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", sign, static_cast<long long>(a / 100), static_cast<long long>(a % 100));
    return buf;
}

// Three decimals, so 1500 prints as "1.500".
std::string Qty(std::int64_t thousandths) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(thousandths / 1000),
                  static_cast<long long>(thousandths % 1000));
    return buf;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Cuts or pads to an exact byte count; ReplyS1 relies on this to keep the later fields at their
// offsets.
std::string Fixed(const std::string& s, std::size_t width) {
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Queries start with a capital S; a lower-case s is a refund command. OnQuery reads data[1]
// unchecked, relying on the exact size tested here.
bool IsQuery(const std::string& data) {
    return data.size() == 2 && data[0] == 'S' && (data[1] == '1' || data[1] == '2' || data[1] == '3' || data[1] == 'V');
}

const char* MeansName(int means) {
    switch (means) {
    case 1: return "МАГН. КАРТА";
    case 5: return "ТАЛОНЫ";
    case 6: return "ОБЕДЫ";
    case 8: return "НАЛИЧНЫЕ";
    default: return "ОПЛАТА";
    }
}

}  // namespace

TRegSim::TRegSim(IFPtrStream& port, IFPtrClock& clock, TRegSimOptions options)
    : Port(port), Clk(clock), Opt(std::move(options)) {
    // Null unless the port is an end of a memory pipe. Send uses this to choose between timed pipe
    // writes and real sleeping.
    PipeEnd = dynamic_cast<TMemoryPipe::TEnd*>(&port);
    if (!Port.IsOpen()) {
        std::string error;
        Port.Open(error);
    }
    St.NewFirmware = Opt.NewFirmware;
    const std::uint8_t defaults[] = {0x02, 0x01, 0x00, 0x80, 0xFF, 0x00, 0x00, 0xBF, 0x00, 0xF0};
    for (int p = 2; p <= 11; ++p)
        St.Params[p] = defaults[p - 2];
    St.Params[12] = 0x0A;
    // ClockBase and ClockBaseMs form a pair: the date held by the device at a given reading of the
    // clock source. Anything that resets one to a new moment must reset the other. A StartClock of
    // 0 means the current time.
    ClockBase = Opt.StartClock != 0 ? Opt.StartClock : plat::NowDateTime();
    ClockBaseMs = Clk.NowMs();
    St.Clock = ClockBase;
}

// A pipe pumped by this simulator must not be written to after it is gone.
TRegSim::~TRegSim() { Stop(); }

void TRegSim::AttachPumped(TMemoryPipe& pipe) {
    pipe.SetPump([this] { Pump(); });
}

// Drains what has already arrived and returns without waiting, so it can run inside the pipe's
// callback. The lock is taken per chunk, after the read.
void TRegSim::Pump() {
    std::uint8_t buf[256];
    for (;;) {
        const int n = Port.Read(buf, sizeof buf, 0);
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> g(Lock);
        for (int i = 0; i < n; ++i)
            OnByte(buf[i]);
    }
}

void TRegSim::Start() {
    // The exchange makes a second Start harmless; assigning over a thread that is still joinable
    // would terminate the process.
    if (Running.exchange(true))
        return;
    Worker = std::thread([this] { Loop(); });
}

// Takes no lock, because the worker may need it to finish its current chunk before it sees Running
// go false; holding it across the join would deadlock.
void TRegSim::Stop() {
    if (!Running.exchange(false))
        return;
    if (Worker.joinable())
        Worker.join();
}

void TRegSim::Loop() {
    std::uint8_t buf[256];
    while (Running) {
        // The bounded wait lets the loop look at Running again even when the line is silent.
        const int n = Port.Read(buf, sizeof buf, 50);
        if (n < 0) {
            // A pseudo-terminal whose slave nobody holds open reads as an
            // error until the driver opens it again.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::lock_guard<std::mutex> g(Lock);
        for (int i = 0; i < n; ++i)
            OnByte(buf[i]);
    }
}

void TRegSim::AddFault(const TRegSimFault& fault) {
    std::lock_guard<std::mutex> g(Lock);
    Faults.push_back({fault});
}

// The lock matters beyond the list itself: frame handlers keep a pointer into Faults from
// MatchFault until the answer is sent, and clearing the list in between would leave it dangling.
void TRegSim::ClearFaults() {
    std::lock_guard<std::mutex> g(Lock);
    Faults.clear();
}

void TRegSim::SetPaperOut(bool out) {
    std::lock_guard<std::mutex> g(Lock);
    // PaperOut lasts until it is reset here, while PaperOutLeft is a shortage that runs out after
    // a number of ENQ requests. Restoring paper ends both.
    St.PaperOut = out;
    if (!out)
        St.PaperOutLeft = 0;
}

void TRegSim::SetLastError(int code) {
    std::lock_guard<std::mutex> g(Lock);
    St.LastError = code;
}

// Takes fractions of a day, so 0.5 moves the clock by 12 hours. St.Clock is refreshed at once
// rather than at the next request.
void TRegSim::AdvanceClock(double days) {
    std::lock_guard<std::mutex> g(Lock);
    ClockBase += days;
    UpdateClock();
}

// The copy's Clock is the time of the last request or clock change; it is not refreshed here.
TRegSimState TRegSim::State() const {
    std::lock_guard<std::mutex> g(Lock);
    return St;
}

std::vector<std::string> TRegSim::Journal() const {
    std::lock_guard<std::mutex> g(Lock);
    return JournalLines;
}

std::vector<std::string> TRegSim::Received() const {
    std::lock_guard<std::mutex> g(Lock);
    return ReceivedLog;
}

std::vector<std::string> TRegSim::Executed() const {
    std::lock_guard<std::mutex> g(Lock);
    return ExecutedLog;
}

int TRegSim::BadFrames() const {
    std::lock_guard<std::mutex> g(Lock);
    return Bad;
}

// Dates count in days, hence the division by the milliseconds in a day. Requests call this first,
// so that the shift limit and the reported time use the moment of arrival.
void TRegSim::UpdateClock() {
    St.Clock = ClockBase + static_cast<double>(Clk.NowMs() - ClockBaseMs) / 86400000.0;
}

// The comparison is strict: with a limit of 24 hours, a shift of exactly 24 hours is still within
// it.
bool TRegSim::OverShiftLimit() const {
    return St.ShiftOpen && (St.Clock - St.ShiftStart) * 24.0 > St.ShiftHours;
}

// ---- wire -----------------------------------------------------------------

void TRegSim::Send(const std::string& bytes, double delayMs) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The pipe gets the delay and the byte spacing as data, so nothing sleeps here on its behalf.
    if (PipeEnd) {
        PipeEnd->WriteTimed(data, bytes.size(), delayMs, Opt.BaudPacing ? kByteMs : 0);
        return;
    }
    // This sleep happens with Lock held by the reading loop, so State and the other accessors wait
    // until a late answer is out.
    if (delayMs > 0)
        Clk.SleepMs(static_cast<std::int64_t>(delayMs));
    if (!Opt.BaudPacing) {
        Port.Write(data, bytes.size(), 1000);
        return;
    }
    // Each byte has a deadline counted from the previous deadline, not from the time of waking, so
    // oversleeping does not add up over a long reply.
    auto at = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        at += std::chrono::microseconds(static_cast<std::int64_t>(kByteMs * 1000));
        std::this_thread::sleep_until(at);
        Port.Write(data + i, 1, 1000);
    }
}

// Wraps data as STX, data, ETX and a check byte, which is the XOR of the data and ETX but not of
// STX. For the data bytes 40 70 (hex) it is 03 ^ 40 ^ 70 = 33. Only faults that damage or delay
// the frame are handled here; other kinds have no effect at this point.
void TRegSim::SendFrame(const std::string& data, const TRegSimFault* fault) {
    std::string frame;
    frame += static_cast<char>(kSTX);
    frame += data;
    std::uint8_t check = kETX;
    for (char c : data)
        check ^= static_cast<std::uint8_t>(c);
    double delay = 0;
    if (fault && fault->Kind == rfNoEtx) {
        // A Param of 0 fills the frame up to 201 bytes, STX included; any other value stops right
        // after the data, leaving the receiver to time out.
        if (fault->Param == 0)
            frame.resize(201, 'X');  // a full buffer and still no ETX
        Send(frame);
        return;
    }
    frame += static_cast<char>(kETX);
    // XOR with a nonzero constant guarantees that the check byte differs from the right one.
    if (fault && fault->Kind == rfBadChecksum)
        check ^= 0x5A;
    frame += static_cast<char>(check);
    if (fault && fault->Kind == rfLate)
        delay = fault->Param;
    Send(frame, delay);
}

// Picks the fault for one request and uses it up, so it must be called exactly once per request.
// Every matching fault counts the request as seen, but only the first eligible one in list order
// fires. With Skip 1 and Times 2 a lone fault fires on the second and third matching requests.
const TRegSimFault* TRegSim::MatchFault(const std::string& request) {
    const bool control = request.size() == 1 && (request[0] == kENQ || request[0] == kDC1);
    const TRegSimFault* fired = nullptr;
    for (TActiveFault& af : Faults) {
        const std::string& t = af.F.Target;
        bool match;
        // An empty target stands for commands only, leaving queries and status requests alone.
        // Otherwise the target is a prefix, so "80" matches every frame that starts with it, and a
        // control byte matches only a target of that single byte.
        if (t.empty())
            match = !control && !IsQuery(request);
        else
            match = request.compare(0, t.size(), t) == 0 && (control == (t.size() == 1 && (t[0] == kENQ || t[0] == kDC1)));
        if (!match)
            continue;
        ++af.Seen;
        // Seen has already been raised for this request, hence the strict comparison with Skip.
        if (!fired && af.Seen > af.F.Skip && af.Hit < af.F.Times) {
            ++af.Hit;
            fired = &af.F;
        }
    }
    return fired;
}

// Feeds one byte to the parser. Outside a frame, ENQ and DC1 are complete requests answered at
// once, and stray bytes are ignored. Inside a frame those same values are plain data.
void TRegSim::OnByte(std::uint8_t b) {
    switch (Parse) {
    case ppIdle:
        if (b == kSTX) {
            Parse = ppData;
            FrameData.clear();
        } else if (b == kENQ || b == kDC1) {
            OnStatusRequest(b);
        } else if (b == kACK && ResyncPending) {
            // Second half of the resync handshake: after a fault made the device answer ENQ, the
            // driver's ACK fetches the status saved at that moment. The flag is cleared so that a
            // further ACK gets nothing.
            ResyncPending = false;
            SendFrame(PendingStatus, nullptr);
        }
        return;
    case ppData:
        if (b == kETX) {
            // The byte after ETX is taken as the check whatever its value, since an XOR may well
            // equal STX or ETX.
            Parse = ppCheck;
        } else if (b == kSTX) {
            FrameData.clear();  // a new frame began: the broken one is dropped
        } else {
            FrameData += static_cast<char>(b);
            // 198 data bytes still pass; the 199th drops the frame with a NAK. The rest of that
            // frame is then read as idle bytes, so a control value among them is acted upon.
            if (FrameData.size() > 198) {
                ++Bad;
                Parse = ppIdle;
                Send(std::string(1, static_cast<char>(kNAK)));
            }
        }
        return;
    case ppCheck: {
        std::uint8_t x = kETX;
        for (char c : FrameData)
            x ^= static_cast<std::uint8_t>(c);
        Parse = ppIdle;
        OnFrame(FrameData, x == b);
        return;
    }
    }
}

// A frame with a wrong check byte is only counted and refused: it is not logged as received and
// uses up no fault.
void TRegSim::OnFrame(const std::string& data, bool good) {
    UpdateClock();
    if (!good) {
        ++Bad;
        Send(std::string(1, static_cast<char>(kNAK)));
        return;
    }
    // Logged before the fault lookup, so a request that a fault leaves unanswered still shows in
    // Received.
    ReceivedLog.push_back(data);
    const TRegSimFault* fault = MatchFault(data);
    if (IsQuery(data))
        OnQuery(data, fault);
    else
        OnCommand(data, fault);
}

// Works on the state passed in rather than on St, so that OnStatusRequest can report a doctored
// copy.
std::string TRegSim::StatusBytes(const TRegSimState& st, std::uint8_t request) {
    const bool overLimit = st.ShiftOpen && (st.Clock - st.ShiftStart) * 24.0 > st.ShiftHours;
    const int err = st.LastError;
    if (request == kENQ) {
        // Bit 0x40 is set in every status byte built here, which keeps them apart from the framing
        // control codes.
        std::uint8_t b1 = 0x40, b2 = 0x40;
        if (st.Doc.Kind != rdNone)
            b1 |= 0x01;
        if (st.BusyLeft > 0 || err == 1)
            b1 |= 0x04;
        if (err == 2)
            b1 |= 0x08;
        // Errors 3 to 8 replace the whole second byte, so the flag bits must be added afterwards.
        // Error 5 with paper out gives 5C | 01 = 5D.
        switch (err) {
        case 3: b2 = 0x64; break;
        case 4: b2 = 0x60; break;
        case 5: b2 = 0x5C; break;
        case 6: b2 = 0x58; break;
        case 7: b2 = 0x54; break;
        case 8: b2 = 0x50; break;
        default: break;
        }
        if (err == 9)
            b2 |= 0x02;
        if (err == 10 || st.PaperOut || st.PaperOutLeft > 0)
            b2 |= 0x01;
        return {static_cast<char>(b1), static_cast<char>(b2)};
    }
    std::uint8_t c1 = 0x40, c2 = 0x70;
    if (st.ShiftOpen)
        c1 |= 0x01;
    // An open shift past its limit answers 40 | 01 | 20 = 61, the same flag as error 11 but
    // without any command having failed.
    if (err == 11 || overLimit)
        c1 |= 0x20;
    return {static_cast<char>(c1), static_cast<char>(c2)};
}

void TRegSim::OnStatusRequest(std::uint8_t request) {
    UpdateClock();
    const std::string key(1, static_cast<char>(request));
    ReceivedLog.push_back(key);
    const TRegSimFault* fault = MatchFault(key);
    // Faults alter only this copy, so a false status lasts for one answer. OnCommand, by contrast,
    // writes its error and shortage faults into St.
    TRegSimState view = St;
    if (fault) {
        switch (fault->Kind) {
        case rfNoAnswer:
            return;
        case rfBusy:
            view.BusyLeft = 1;
            break;
        case rfError:
            view.LastError = fault->Param;
            break;
        case rfPaperOut:
            view.PaperOutLeft = 1;
            break;
        default:
            break;
        }
    }
    std::string bytes = StatusBytes(view, request);
    // The length is given explicitly because a plain literal would end at its first zero byte. The
    // frame around these bytes is still valid.
    if (fault && fault->Kind == rfBadStatus)
        bytes = std::string("\x00\x00", 2);
    // Counted down after the answer is built, so BusyLeft of 2 shows busy on two ENQ requests and
    // clears on the third. DC1 requests do not count, nor do requests a fault leaves unanswered.
    if (request == kENQ) {
        if (St.BusyLeft > 0)
            --St.BusyLeft;
        if (St.PaperOutLeft > 0)
            --St.PaperOutLeft;
    }
    SendFrame(bytes, fault);
}

// ---- queries --------------------------------------------------------------

std::string TRegSim::ReplyS1(const TRegSimState& st) {
    const plat::TDateParts d = plat::DecodeDateTime(st.Clock);
    char buf[160];
    // The fields sit at fixed offsets, so counters are reduced modulo their width: one digit more
    // would shift everything behind them, including the clock.
    std::snprintf(buf, sizeof buf, "S1%02d %016lld %08d %04d %08d %08d %s %s %s %02d%02d%02d %02d%02d%02d",
                  st.CashierNumber % 100, static_cast<long long>(st.GrandTotal), st.LastFiscalNumber % 100000000,
                  st.ZCounter % 10000, st.AuxCounter % 100000000, st.DocCounter % 100000000,
                  Fixed(st.AuxNumberText, 12).c_str(), Fixed(st.AuxText, 14).c_str(), Fixed(st.Serial, 14).c_str(),
                  d.Hour, d.Minute, d.Second, d.Day, d.Month, d.Year % 100);
    return buf;  // 110 characters: ETX lands at position 111
}

std::string TRegSim::ReplyS2(const TRegSimState& st) {
    char buf[64];
    // DocSum1 is the document's total and DocSum2 what has been paid, both in hundredths. One line
    // of 150.00 not yet paid reads "S20000015000 0000000000 001 000".
    std::snprintf(buf, sizeof buf, "S2%010lld %010lld %03d %03d", static_cast<long long>(st.DocSum1),
                  static_cast<long long>(st.DocSum2), st.DocLines % 1000, st.DocPayments % 1000);
    return buf;
}

std::string TRegSim::ReplyS3(const TRegSimState& st) {
    std::string out;
    // Parameters are numbered from 1, four characters each.
    for (int p = 1; p <= 16; ++p) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X  ", p < 21 ? st.Params[p] : 0);
        out += buf;
    }
    out.pop_back();  // 63 characters: parameter 12 at 45-46, ETX at 64
    return out;
}

std::string TRegSim::ReplySV(bool newFirmware) {
    if (newFirmware)
        return "V03.10 ZELTA-240MK";
    std::string out = "V02.05 ZELTA-240MK";
    // The old firmware's answer is padded to 120 characters; the new one is sent at its natural
    // 18.
    out.resize(120, '.');
    return out;
}

void TRegSim::OnQuery(const std::string& data, const TRegSimFault* fault) {
    if (fault && (fault->Kind == rfNoAnswer || fault->Kind == rfNak)) {
        if (fault->Kind == rfNak)
            Send(std::string(1, static_cast<char>(kNAK)));
        return;
    }
    // The query itself is not answered: the device sends ENQ, hands over its status on ACK, and
    // the driver has to ask again.
    if (fault && (fault->Kind == rfEnq || fault->Kind == rfBusy)) {
        // Must precede StatusBytes below, or the saved status would lack the busy bit.
        if (fault->Kind == rfBusy)
            St.BusyLeft = fault->Param > 0 ? fault->Param : 1;
        ResyncPending = true;
        PendingStatus = StatusBytes(St, kENQ);
        Send(std::string(1, static_cast<char>(kENQ)));
        return;
    }
    std::string reply;
    switch (data[1]) {
    case '1': reply = ReplyS1(St); break;
    case '2': reply = ReplyS2(St); break;
    case '3': reply = ReplyS3(St); break;
    default: reply = ReplySV(St.NewFirmware); break;
    }
    SendFrame(reply, fault);
}

// ---- commands -------------------------------------------------------------

void TRegSim::OnCommand(const std::string& data, const TRegSimFault* fault) {
    const std::string nak(1, static_cast<char>(kNAK)), ack(1, static_cast<char>(kACK)), enq(1, static_cast<char>(kENQ));
    // Refunds in a row share their counts; any other document command, taken
    // or not, ends such a run.
    const auto c0 = static_cast<std::uint8_t>(data[0]);
    // Runs before the fault is looked at, so even an ignored command ends the run. Zeroing
    // DocPayments is what makes ExecutePayment start a new count at the next refund.
    if (St.Doc.Kind == rdNone && c0 != 's' &&
        (c0 == ' ' || c0 == 0xA0 || c0 == 'd' || c0 == 0xE4 || c0 == 'q' || c0 == '2' || c0 == 'f' || c0 == '9' ||
         data.compare(0, 2, "80") == 0 || data.compare(0, 2, "81") == 0))
        ClearDocCounts();
    if (fault) {
        switch (fault->Kind) {
        case rfNak:
            Send(nak);
            return;
        // Here the command takes effect although the driver is told otherwise; a blind repeat
        // would book it twice. rfLostAck does the same with silence, whereas rfNoAnswer does not
        // execute anything.
        case rfExecutedNak:
            Execute(data);
            Send(nak);
            return;
        case rfNoAnswer:
            return;
        case rfLostAck:
            Execute(data);
            return;
        case rfLate:
            Send(Execute(data) ? ack : nak, fault->Param);
            return;
        case rfGarbage:
            Execute(data);
            Send(std::string(1, static_cast<char>(fault->Param ? fault->Param : 0x7E)));
            return;
        case rfEnq:
        case rfBusy:
            if (fault->Kind == rfBusy)
                St.BusyLeft = fault->Param > 0 ? fault->Param : 1;
            ResyncPending = true;
            PendingStatus = StatusBytes(St, kENQ);
            Send(enq);
            return;
        case rfError:
            // Stays in the state until a command succeeds or another error replaces it.
            St.LastError = fault->Param;
            Send(nak);
            return;
        case rfPaperOut:
            // The command is not executed, and further printing commands are refused until enough
            // ENQ requests have counted the shortage down.
            St.PaperOutLeft = fault->Param > 0 ? fault->Param : 1;
            Send(nak);
            return;
        case rfExtraBytes: {
            const bool ok = Execute(data);
            Send(std::string(static_cast<std::size_t>(fault->Param > 0 ? fault->Param : 1), '\xFF') + (ok ? ack : nak));
            return;
        }
        // Frame faults such as a bad checksum mean nothing for a one-byte answer: the command runs
        // normally, though the fault has been used up.
        default:
            break;
        }
    }
    Send(Execute(data) ? ack : nak);
}

void TRegSim::Print(const std::string& line) {
    JournalLines.push_back(line);
    if (!Opt.JournalPath.empty()) {
        // Opened and closed for each line, so the file is complete up to the last printed line;
        // binary mode keeps line ends the same on every platform.
        std::ofstream out(Opt.JournalPath, std::ios::app | std::ios::binary);
        out << line << '\n';
    }
}

// Takes no document number: numbers are given when a document is closed or cancelled.
void TRegSim::BeginDocument(TRegSimDocKind kind) {
    St.Doc = TRegSimDocument{};
    St.Doc.Kind = kind;
    St.DocLines = St.DocPayments = 0;
    St.DocSum1 = St.DocSum2 = 0;
}

void TRegSim::PrintZ() {
    // A Z report is a document of its own: it counts like a receipt.
    ++St.ZCounter;
    ++St.DocCounter;
    Print("======== Z-ОТЧЕТ № " + std::to_string(St.ZCounter) + " ========");
    Print("ПРОДАЖИ  " + Money(St.ShiftSales));
    Print("ВОЗВРАТЫ " + Money(St.ShiftReturns));
    Print("АННУЛ.   " + Money(St.ShiftAnnuls));
    Print("В КАССЕ  " + Money(St.CashInDrawer));
    // Only the shift's sums restart; the cash in the drawer and the grand total carry on.
    St.ShiftSales = St.ShiftReturns = St.ShiftAnnuls = 0;
    // Tells "zz" that closing the shift needs no further report.
    St.ZSinceShiftStart = true;
}

// Maps the device's Cyrillic onto CP1251 and then to UTF-8. The device alphabet has a slot after
// the sixth letter that CP1251's main run lacks, so each case needs two ranges: 0x85 becomes 0xC5,
// but 0x87 becomes 0xC6. The skipped slots 0x86 and 0xB6, and codes above 0xD0, turn into '?'.
std::string TRegSim::FromDeviceText(std::string_view text) {
    std::string cp;
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == 0x7F)
            continue;  // bold marker of a header character
        std::uint8_t w = c;
        if (c >= 0x80 && c <= 0x85) w = static_cast<std::uint8_t>(c - 0x80 + 0xC0);
        else if (c >= 0x87 && c <= 0xA0) w = static_cast<std::uint8_t>(c - 0x87 + 0xC6);
        else if (c >= 0xB0 && c <= 0xB5) w = static_cast<std::uint8_t>(c - 0xB0 + 0xE0);
        else if (c >= 0xB7 && c <= 0xD0) w = static_cast<std::uint8_t>(c - 0xB7 + 0xE6);
        else if (c >= 0x80) w = '?';
        cp += static_cast<char>(w);
    }
    return plat::Cp1251ToUtf8(cp);
}

// Fails without side effects when the open document is of another kind, so callers may use it as
// the check itself.
bool TRegSim::CloseDocument(TRegSimDocKind kind) {
    if (St.Doc.Kind != kind)
        return false;
    TRegSimDocument& d = St.Doc;
    ++St.DocCounter;
    switch (kind) {
    case rdSale: {
        std::int64_t cash = 0;
        for (const auto& p : d.Payments)
            if (p.Means == 8)
                cash += p.Amount;
        const std::int64_t change = d.Paid - d.Total;
        Print("ИТОГ " + Money(d.Total));
        for (const auto& p : d.Payments)
            Print(std::string(MeansName(p.Means)) + " " + Money(p.Amount));
        if (change > 0)
            Print("СДАЧА " + Money(change));
        St.GrandTotal += d.Total;
        St.ShiftSales += d.Total;
        // Change is paid out of the drawer even when part of the sale was paid by other means. For
        // a total of 150.00 paid 100.00 by card and 100.00 in cash, the change is 50.00 and the
        // drawer gains 50.00.
        St.CashInDrawer += cash - (change > 0 ? change : 0);
        ++St.LastFiscalNumber;
        Print("---- ЧЕК № " + std::to_string(St.DocCounter) + " ----");
        break;
    }
    case rdAnnul: {
        // The annulment gives the receipt's money back: its cash refund
        // leaves the drawer (an overpaid refund counts only up to the total).
        std::int64_t cash = 0;
        for (const auto& p : d.Payments)
            if (p.Means == 8)
                cash += p.Amount;
        const std::int64_t over = d.Paid - d.Total;
        Print("ИТОГ АННУЛИРОВАНИЯ " + Money(d.Total));
        St.ShiftAnnuls += d.Total;
        // For a total of 100.00 refunded with 120.00 in cash, over is 20.00 and the drawer loses
        // 100.00.
        St.CashInDrawer -= cash - (over > 0 && cash > 0 ? std::min(over, cash) : 0);
        // Annulments and refunds take a document number but no fiscal one: the
        // last fiscal number counts the sale receipts, as the shift file does.
        Print("---- АННУЛИРОВАНИЕ № " + std::to_string(St.DocCounter) + " ----");
        break;
    }
    // The drawer is not touched here: ExecutePayment already moved the money as each amount came
    // in.
    case rdCashIn:
    case rdCashOut:
        Print(std::string(kind == rdCashIn ? "ВНЕСЕНИЕ " : "ВЫПЛАТА ") + Money(d.Paid));
        Print("---- ДОКУМЕНТ № " + std::to_string(St.DocCounter) + " ----");
        break;
    case rdText:
        Print("---- КОНЕЦ ТЕКСТА ----");
        break;
    default:
        break;
    }
    St.LastKindClosed = kind;
    // Only the kind is reset; lines and payments stay readable through State until the next
    // document begins.
    St.Doc.Kind = rdNone;
    ClearDocCounts();
    return true;
}

// With no document under way "S2" counts nothing, so the first line or
// payment of the next document is told apart from the one before it.
void TRegSim::ClearDocCounts() {
    St.DocLines = St.DocPayments = 0;
    St.DocSum1 = St.DocSum2 = 0;
}

// Adds one line to a sale or annulment; Execute has already checked the shift and the cashier. A
// space is a sale line and 'd' an annulment line; the same codes with the high bit set (0xA0,
// 0xE4) reverse a line, and 'q' is a discount or surcharge on the whole receipt.
bool TRegSim::ExecuteLine(const std::string& cmd) {
    const auto letter = static_cast<std::uint8_t>(cmd[0]);
    std::int64_t amount = 0, qty = 0;
    if (letter == 'q') {
        // Accepted only by the new firmware and only inside a sale: letter, sign, ten digits and
        // optionally 27 characters of text.
        if (!St.NewFirmware || St.Doc.Kind != rdSale || (cmd.size() != 12 && cmd.size() != 39) ||
            (cmd[1] != '-' && cmd[1] != ' ') || !Digits(cmd, 2, 10, amount))
            return false;
        const bool discount = cmd[1] == '-';
        const std::string text = cmd.size() == 39 ? TrimRight(FromDeviceText(cmd.substr(12))) : std::string();
        St.Doc.Lines.push_back({discount ? 'd' : 'm', amount, 0, text});
        St.Doc.Total += discount ? -amount : amount;
        Print(std::string(discount ? "СКИДКА " : "НАДБАВКА ") + text + " " + Money(amount));
    } else {
        // Layout: letter, 8 digits of price, 8 of quantity in thousandths, "01", 40 characters of
        // text, 59 in all.
        if (cmd.size() != 59 || !Digits(cmd, 1, 8, amount) || !Digits(cmd, 9, 8, qty) || cmd.compare(17, 2, "01") != 0)
            return false;
        const bool annul = letter == 'd' || letter == 0xE4;
        const bool storno = letter == 0xA0 || letter == 0xE4;
        const TRegSimDocKind kind = annul ? rdAnnul : rdSale;
        if (St.Doc.Kind != kind) {
            // A reversal cannot open a document, and a line cannot join one of another kind.
            if (storno || St.Doc.Kind != rdNone)
                return false;
            BeginDocument(kind);
            Print(annul ? "==== АННУЛИРОВАНИЕ ====" : "==== ПРОДАЖА ====");
        }
        const std::string text = TrimRight(FromDeviceText(cmd.substr(19)));
        // Adding 500 rounds half up to the hundredth: 19.99 x 1.500 is 1999 * 1500 + 500 =
        // 2999000, giving 29.99. Two 8-digit factors cannot overflow 64 bits.
        const std::int64_t sum = (amount * qty + 500) / 1000;
        St.Doc.Lines.push_back({static_cast<char>(annul ? (storno ? 'A' : 'a') : (storno ? 'S' : 's')), amount, qty, text});
        St.Doc.Total += storno ? -sum : sum;
        Print(std::string(storno ? "СТОРНО " : "") + text + " " + Qty(qty) + " x " + Money(amount) + " = " + Money(sum));
    }
    ++St.DocLines;
    St.DocSum1 = St.Doc.Total;
    return true;
}

bool TRegSim::ExecutePayment(const std::string& cmd) {
    std::int64_t amount = 0, means = 0;
    const char letter = cmd[0];
    if (letter == '9') {
        if (cmd.size() != 13 || (cmd.compare(0, 3, "908") != 0 && cmd.compare(0, 3, "918") != 0) || !Digits(cmd, 3, 10, amount))
            return false;
        const TRegSimDocKind kind = cmd[1] == '1' ? rdCashIn : rdCashOut;
        if (St.Doc.Kind != kind) {
            if (St.Doc.Kind != rdNone)
                return false;
            // Tested before BeginDocument, so a refused payout leaves no empty document open.
            if (kind == rdCashOut && amount > St.CashInDrawer)
                return false;
            BeginDocument(kind);
            Print(kind == rdCashIn ? "==== ВНЕСЕНИЕ ====" : "==== ВЫПЛАТА ====");
        } else if (kind == rdCashOut && amount > St.CashInDrawer) {
            return false;
        }
        // The drawer moves with each amount, not at closing, so the limit on the next payout sees
        // it; cancelling with "7" has to undo it.
        St.CashInDrawer += kind == rdCashIn ? amount : -amount;
        St.Doc.Payments.push_back({8, amount});
        St.Doc.Paid += amount;
    } else if (letter == 's') {
        if (cmd.size() != 12 || cmd[1] != '8' || !Digits(cmd, 2, 10, amount))
            return false;
        if (St.Doc.Kind != rdNone)
            return false;
        // Each refund is printed at once; the refunds in a row count as one
        // document for the line and payment counts.
        if (St.LastKindClosed != rdReturn || St.DocPayments == 0) {
            // A refund is complete at once, so the document is begun only to reset the counts and
            // is marked as not open straight away. Within a run this is skipped and the counts go
            // on growing.
            BeginDocument(rdReturn);
            St.Doc.Kind = rdNone;
        }
        Print("==== ВОЗВРАТ ====");
        Print("НАЛИЧНЫЕ " + Money(amount));
        ++St.DocCounter;
        St.ShiftReturns += amount;
        St.CashInDrawer -= amount;
        St.DocSum2 += amount;
        // CloseDocument is not called for refunds, so the marker that continues the run is set by
        // hand.
        St.LastKindClosed = rdReturn;
        Print("---- ВОЗВРАТ № " + std::to_string(St.DocCounter) + " ----");
    } else {  // '2' sale payment, 'f' annulment payment
        // The last ten digits are the amount and whatever lies between letter and amount is the
        // means: one digit at length 12, two at 13.
        if ((cmd.size() != 12 && cmd.size() != 13) || !Digits(cmd, 1, cmd.size() - 11, means) ||
            !Digits(cmd, cmd.size() - 10, 10, amount))
            return false;
        const TRegSimDocKind kind = letter == '2' ? rdSale : rdAnnul;
        if (St.Doc.Kind != kind || St.Doc.Lines.empty())
            return false;
        // A cash payment of zero is the closing command of an annulment; it is not recorded as a
        // payment.
        if (kind == rdAnnul && means == 8 && amount == 0)
            return CloseDocument(rdAnnul);
        St.Doc.Payments.push_back({static_cast<int>(means), amount});
        St.Doc.Paid += amount;
    }
    ++St.DocPayments;
    // Refunds leave no document open, so their sum, already added above, must be kept here instead
    // of being replaced by Paid.
    St.DocSum2 = St.Doc.Kind != rdNone ? St.Doc.Paid : St.DocSum2;
    // Without this option a fully paid sale stays open until "18".
    if (Opt.CloseOnFullPayment && (letter == '2' || letter == 'f') && St.Doc.Paid >= St.Doc.Total)
        return CloseDocument(St.Doc.Kind);
    return true;
}

// Runs one command and returns whether it was taken. Each branch sets ok, and error if the default
// 5 does not fit; the shared ending turns that into LastError, which status requests report. An
// empty frame also gets here: cmd[0] is then the terminating zero, no branch matches, and it fails
// with error 5.
bool TRegSim::Execute(const std::string& cmd) {
    bool ok = false;
    int error = 5;  // command not executed
    const auto c0 = static_cast<std::uint8_t>(cmd[0]);
    const bool paperOut = St.PaperOut || St.PaperOutLeft > 0;
    // Password, login and programming commands still work without paper.
    const bool prints = !(c0 == 'W' || c0 == 'e' || c0 == '5' || c0 == 'P');
    std::int64_t n = 0;

    // Busy and paper out are conditions of their own, not errors to keep.
    if (St.BusyLeft > 0) {
        error = -1;
    } else if (paperOut && prints) {
        error = -1;
    } else if (c0 == 'W') {
        ok = cmd.size() >= 3 && cmd.compare(1, 2, "  ") == 0 && cmd.substr(3) == Opt.DevicePassword;
        error = 8;
    } else if (c0 == 'e') {
        // Has no effect of its own, but like every success it clears LastError.
        ok = cmd.size() == 1;
    } else if (c0 == '5') {
        ok = cmd.substr(1) == Opt.CashierPassword;
        error = 8;
        if (ok)
            St.CashierLoggedIn = true;
    } else if (c0 == 'P' && cmd.size() >= 2) {
        const char p = cmd[1];
        if (p == 'C') {
            if (cmd.size() == 25 && cmd.compare(2, 2, "01") == 0) {
                // A wrong password gives error 8, while a wrong length leaves the default 5.
                ok = cmd.substr(4, 5) == Opt.CashierPassword;
                error = 8;
                if (ok) {
                    St.CashierProgrammed = true;
                    St.CashierNumber = 1;
                    St.CashierName = TrimRight(FromDeviceText(cmd.substr(9, 16)));
                }
            }
        } else if (p == 'H') {
            if (cmd.size() == 43 && cmd[2] >= '1' && cmd[2] <= '8' && St.Doc.Kind == rdNone) {
                // Kept in the device's own encoding, unlike the cashier's name.
                St.Header[cmd[2] - '1'] = cmd.substr(3);
                ok = true;
            }
        } else if (p == 'J') {
            int hi = cmd.size() == 6 ? HexDigit(cmd[4]) : -1, lo = cmd.size() == 6 ? HexDigit(cmd[5]) : -1;
            // Parameter 12 may be changed during a shift, the others only between shifts. "PJ120A"
            // sets it to 0x0A.
            if (hi >= 0 && lo >= 0 && Digits(cmd, 2, 2, n) && n >= 1 && n <= 20 && (n == 12 || !St.ShiftOpen)) {
                St.Params[n] = static_cast<std::uint8_t>(hi * 16 + lo);
                ok = true;
            }
        } else if (p == 'N') {
            if (cmd.size() == 4 && Digits(cmd, 2, 2, n) && n >= 1 && !St.ShiftOpen) {
                St.DeskNumber = static_cast<int>(n);
                ok = true;
            }
        } else if (p == 'Z') {
            if (cmd.size() == 4 && Digits(cmd, 2, 2, n) && n >= 1 && n <= 24 && !St.ShiftOpen) {
                St.ShiftHours = static_cast<int>(n);
                ok = true;
            }
        } else if (p == 'F') {
            std::int64_t h, m, s;
            if (cmd.size() == 8 && Digits(cmd, 2, 2, h) && Digits(cmd, 4, 2, m) && Digits(cmd, 6, 2, s) && h < 24 && m < 60 &&
                s < 60) {
                // Sets the time of day and keeps the date: "PF133000" puts 48600 / 86400 = 0.5625
                // behind the whole day number. ClockBaseMs must be renewed with it, or the time
                // already elapsed would be added again.
                ClockBase = std::floor(St.Clock) + (h * 3600 + m * 60 + s) / 86400.0;
                ClockBaseMs = Clk.NowMs();
                UpdateClock();
                ok = true;
            } else {
                error = 8;
            }
        }
    } else if (c0 == 'o') {
        if (cmd.size() == 8 && Digits(cmd, 1, 2, n) && !St.ShiftOpen) {
            ok = cmd.substr(3) == Opt.CashierPassword;
            error = 8;
            if (ok) {
                St.ShiftOpen = true;
                St.ShiftStart = St.Clock;
                St.ZSinceShiftStart = false;
                St.DeskNumber = static_cast<int>(n);
                // The cashier has to log in after the opening; a login made before it does not
                // count, and sales fail with error 6.
                St.CashierLoggedIn = false;
                // The shift's opening is a document of its own as well.
                ++St.DocCounter;
                Print("==== СМЕНА ОТКРЫТА, КАССА " + std::to_string(n) + " ====");
            }
        }
    } else if (cmd == "zz") {
        if (St.ShiftOpen && St.Doc.Kind == rdNone) {
            if (!St.ZSinceShiftStart)
                PrintZ();
            St.ShiftOpen = false;
            St.CashierLoggedIn = false;
            Print("==== СМЕНА ЗАКРЫТА ====");
            ok = true;
        }
    } else if (c0 == 'I' && cmd.size() == 3 && static_cast<std::uint8_t>(cmd[1]) == 0xE0 && (cmd[2] == 'X' || cmd[2] == 'Z')) {
        // An X report can be taken at any time between documents, a Z report only in an open
        // shift.
        if (St.Doc.Kind == rdNone && (cmd[2] == 'X' || St.ShiftOpen)) {
            if (cmd[2] == 'X') {
                if (Opt.XReportIsDocument)
                    ++St.DocCounter;
                Print("======== X-ОТЧЕТ ========");
                Print("ПРОДАЖИ  " + Money(St.ShiftSales));
                Print("ВОЗВРАТЫ " + Money(St.ShiftReturns));
                Print("В КАССЕ  " + Money(St.CashInDrawer));
            } else {
                PrintZ();
                St.ShiftStart = St.Clock;  // the shift's time limit starts again
            }
            ok = true;
        }
    } else if (cmd == "7") {
        if (St.Doc.Kind != rdNone) {
            // A cancelled receipt is a document of its own, and a fiscal one
            // when it was a sale: the workstation stores it with both numbers.
            if (St.Doc.Kind != rdText)
                ++St.DocCounter;
            if (St.Doc.Kind == rdSale)
                ++St.LastFiscalNumber;
            // A cancelled cash document takes its amount back out of the drawer.
            if (St.Doc.Kind == rdCashIn || St.Doc.Kind == rdCashOut)
                St.CashInDrawer += St.Doc.Kind == rdCashIn ? -St.Doc.Paid : St.Doc.Paid;
            Print("**** ДОКУМЕНТ ОТМЕНЕН ****");
            // Unlike a normal close, this wipes the lines and payments too.
            St.Doc = TRegSimDocument{};
            ClearDocCounts();
            ok = true;
        }
    } else if (cmd == "18") {
        // The conditions come first so that an underpaid or empty sale stays open and can be
        // completed.
        ok = St.Doc.Kind == rdSale && !St.Doc.Lines.empty() && St.Doc.Paid >= St.Doc.Total && CloseDocument(rdSale);
    } else if (cmd == "t") {
        // With neither cash document open, the cash-out kind is passed and CloseDocument refuses
        // it.
        ok = CloseDocument(St.Doc.Kind == rdCashIn ? rdCashIn : rdCashOut);
    } else if (cmd.size() >= 2 && c0 == '8' && (cmd[1] == '0' || cmd[1] == '1')) {
        const bool last = cmd[1] == '1';
        // A line is the two-digit code plus 40 characters. "81" ends the text, with a last line or
        // bare, but the bare form needs a text already begun.
        if ((cmd.size() == 43 || (last && cmd.size() == 2)) && (St.Doc.Kind == rdNone || St.Doc.Kind == rdText)) {
            if (cmd.size() == 43) {
                if (St.Doc.Kind == rdNone)
                    BeginDocument(rdText);
                Print(TrimRight(FromDeviceText(cmd.substr(2))));
            }
            ok = last ? CloseDocument(rdText) : true;
        }
    } else if (c0 == ' ' || c0 == 0xA0 || c0 == 'd' || c0 == 0xE4 || c0 == 'q' || c0 == '2' || c0 == 'f' ||
               c0 == 's' || c0 == '9') {
        // Fiscal documents: an open shift within its limit and a cashier.
        if (!St.ShiftOpen) {
            error = 5;
        } else if (OverShiftLimit() && St.Doc.Kind == rdNone) {
            // The time limit stops only new documents; one already begun can still be finished.
            error = 11;
        } else if (!St.CashierLoggedIn) {
            error = 6;
        } else {
            const bool line = c0 == ' ' || c0 == 0xA0 || c0 == 'd' || c0 == 0xE4 || c0 == 'q';
            ok = line ? ExecuteLine(cmd) : ExecutePayment(cmd);
        }
    }

    if (ok) {
        St.LastError = 0;
        ExecutedLog.push_back(cmd);
    } else if (error >= 0) {
        St.LastError = error;
    }
    return ok;
}
