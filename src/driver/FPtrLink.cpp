/*
 * Carries commands and queries to a fiscal registrar over a serial stream, checks the replies and
 * decides whether a refused command may go out again. Commands pass through FPtrSendFrame and
 * queries through FPtrQuery; both rest on FPtrWrite and FPtrReadByte, which first make sure that
 * the port is open and the device ready. The steps share Info: a step sets its ErrorCode and the
 * next one overwrites it, so an error that must survive has to be set after any drain, read or
 * status query. Two status replies are joined into Status, and a rule table maps that word to an
 * error code. Refused fiscal commands are checked against the registrar's counters or status
 * before a resend.
 */
#include "FPtrLink.h"

#include <algorithm>
#include <cstdio>

// These frames are complete and go to FPtrWrite as they stand, so a changed byte needs a new check
// byte. That last byte is the XOR of everything after STX: for S1, 53 ^ 31 ^ 03 = 61 (hex).
const TFPtrQueryFrame kQueryS1 = {0x02, 0x53, 0x31, 0x03, 0x61};
const TFPtrQueryFrame kQueryS2 = {0x02, 0x53, 0x32, 0x03, 0x62};
const TFPtrQueryFrame kQueryS3 = {0x02, 0x53, 0x33, 0x03, 0x63};
const TFPtrQueryFrame kQuerySV = {0x02, 0x53, 0x56, 0x03, 0x06};

namespace {

// A rule matches when the status word, cut down by Mask, equals Value. Since a later row wins,
// order is priority: with a second byte of 62 hex the feFiscalError row matches first (62 & FC =
// 60), then the fePrinterFault row (62 & C3 = 42) replaces it. The bit 31 row stands last so that
// an invalid word ends as feBadData whatever else it matched.
struct TStatusRule {
    std::uint32_t Mask, Value;
    std::uint16_t Code;
};

// Applied in order; a later match replaces an earlier one.
constexpr TStatusRule kStatusRules[] = {
    {0xC8000000, 0x48000000, feMemoryFull},
    {0x00FC0000, 0x006C0000, feMemoryFull},
    {0x00FC0000, 0x00640000, feMemoryError},
    {0x00FC0000, 0x00600000, feFiscalError},
    {0x00FC0000, 0x005C0000, feCommandFailed},
    {0x00FC0000, 0x00580000, feNoCashier},
    {0x00FC0000, 0x00540000, feBadTax},
    {0x00FC0000, 0x00500000, feBadParameter},
    {0xC4000000, 0x44000000, feBusy},
    {0x0000E000, 0x00006000, feShiftLimit},
    {0x00C30000, 0x00420000, fePrinterFault},
    {0x00C30000, 0x00410000, fePaperOut},
    {0x80000000, 0x80000000, feBadData},
};

// Null means "not a control byte", and Printable then falls through to its text or hex form.
const char* ControlName(std::uint8_t b) {
    switch (b) {
    case ccSTX: return "STX";
    case ccETX: return "ETX";
    case ccENQ: return "ENQ";
    case ccACK: return "ACK";
    case ccDC1: return "DC1";
    case ccNAK: return "NAK";
    default: return nullptr;
    }
}

// Makes raw line bytes readable on one trace line: control bytes by name, printable ASCII as it
// is, the rest as hex. The frame 02 53 31 03 61 comes out as "<STX>S1<ETX>a", and a byte E0 as
// "\xE0".
std::string Printable(const std::uint8_t* data, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = data[i];
        if (const char* name = ControlName(b)) {
            out += '<';
            out += name;
            out += '>';
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%.2X", b);
            out += hex;
        }
    }
    return out;
}

// Frames that carry a password show only their command letters in the trace.
std::string TraceFrame(const std::uint8_t* data, std::size_t count) {
    std::size_t keep = count;
    if (count > 2 && data[0] == ccSTX) {
        const char c = static_cast<char>(data[1]);
        if (c == 'W')
            keep = std::min<std::size_t>(count, 4);   // STX "W  "
        else if (c == '5')
            keep = 2;                                  // STX "5"
        else if (c == 'o')
            keep = std::min<std::size_t>(count, 4);   // STX "o" desk
        else if (c == 'P' && count > 3 && data[2] == 'C')
            keep = std::min<std::size_t>(count, 5);   // STX "PC01"
    }
    // The cut also drops ETX and the check byte, which is computed from the hidden data. A "5"
    // frame therefore shows as "<STX>5***".
    std::string out = Printable(data, keep);
    if (keep < count)
        out += "***";
    return out;
}

// Reads the inclusive positions from..to as an unsigned decimal number. The bound is the buffer,
// not Length, but the buffer is zero past Length and a zero byte is no digit, so a short reply
// gives false. After a failure value may hold the digits read so far.
bool ParseDigits(const TFPtrReply& reply, std::size_t from, std::size_t to, std::int64_t& value) {
    value = 0;
    if (to >= reply.Data.size() || from > to)
        return false;
    for (std::size_t i = from; i <= to; ++i) {
        const std::uint8_t c = reply.Data[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// Stops at the end of the buffer, not at Length, so positions past a short reply come out as zero
// characters.
std::string TFPtrReply::Text(std::size_t from, std::size_t to) const {
    std::string out;
    for (std::size_t i = from; i <= to && i < Data.size(); ++i)
        out += static_cast<char>(Data[i]);
    return out;
}

// The ENQ reply fills the high half and the DC1 reply the low half: 40, 40, 41, 70 (hex) give
// 40404170. The masks in kStatusRules and FPtrQueryStatus depend on this order.
std::uint32_t FPtrMakeStatus(std::uint8_t enq1, std::uint8_t enq2, std::uint8_t dc1a, std::uint8_t dc1b) {
    return (std::uint32_t{enq1} << 24) | (std::uint32_t{enq2} << 16) | (std::uint32_t{dc1a} << 8) | dc1b;
}

// Looks only at fixed marker bits: 01 at the top of each of the first three bytes, and bits 4 to 6
// set in the last. An all-zero word therefore fails.
bool FPtrStatusValid(std::uint32_t status) {
    return (status & kStatusValidMask) == kStatusValidValue;
}

// The same walk over the table as FPtrStatusToError, but without touching any link state. It must
// not stop at the first match, because later rows take precedence.
std::uint16_t FPtrStatusError(std::uint32_t status, std::uint16_t previous) {
    std::uint16_t code = previous;
    for (const TStatusRule& rule : kStatusRules)
        if ((status & rule.Mask) == rule.Value)
            code = rule.Code;
    return code;
}

// Classifies by content, and the result decides what ResendSafe asks the registrar. Whole-command
// tests must come before the switch on the first byte: "f80000000000" ends a document, yet its 'f'
// alone would make it a payment.
TFPtrCommandKind FPtrCommandKind(std::string_view command) {
    if (command.empty())
        return ckPlain;
    // The last text line ("81" and its text) ends the text document as well.
    if (command == "18" || command.substr(0, 2) == "81" || command == "t" || command == "7" ||
        command == "f80000000000")
        return ckCloseDoc;
    if (command == "zz")
        return ckCloseShift;
    if (command.size() >= 3 && command[0] == 'I' && static_cast<std::uint8_t>(command[1]) == 0xE0 && command[2] == 'Z')
        return ckZReport;
    if (command.size() == 3 && command[0] == 'I' && static_cast<std::uint8_t>(command[1]) == 0xE0 && command[2] == 'X')
        return ckXReport;
    // Without the cast a signed char would hold A0 and E4 as negative numbers, and those case
    // labels would never match.
    switch (static_cast<std::uint8_t>(command[0])) {
    case ' ':
    case 0xA0:  // storno of a sale line
    case 'd':
    case 0xE4:  // storno of an annulment line
    case 'q':
        return ckLine;
    case '2':
    case 'f':
    case 's':
    case '9':   // "908" cash out, "918" cash in: they count as payments
        return ckPayment;
    case 'o':
        return ckOpenShift;
    default:
        return ckPlain;
    }
}

std::string FPtrBuildFrame(std::string_view command) {
    std::string frame;
    frame.reserve(command.size() + 3);
    frame += static_cast<char>(ccSTX);
    // Starting from ETX puts it into the check although it is appended later; STX stays out. For
    // "S1" this gives 03 ^ 53 ^ 31 = 61 (hex), the same byte as in kQueryS1.
    std::uint8_t check = ccETX;
    for (char c : command) {
        frame += c;
        check ^= static_cast<std::uint8_t>(c);
    }
    frame += static_cast<char>(ccETX);
    frame += static_cast<char>(check);
    return frame;
}

// ---------------------------------------------------------------------------

TFPtrLink::TFPtrLink(IFPtrStream& stream, IFPtrClock& clock, IFPtrErrorDialog* dialog)
    : Port(stream), Clk(clock), Dialog(dialog) {}

void TFPtrLink::SetFPtrState(TFPtrLinkState state, std::uint16_t code, std::string message) {
    Info.State = state;
    Info.ErrorCode = code;
    Info.Message = std::move(message);
}

void TFPtrLink::SetFPtrState(TFPtrLinkState state, std::uint16_t code) {
    Info.State = state;
    Info.ErrorCode = code;
}

// A dialog given to this link takes precedence over the one installed for the whole driver.
int TFPtrLink::ShowError(std::uint32_t code, int style, std::string_view extra) {
    return Dialog ? ShowFPtrError(*Dialog, code, style, extra) : ShowFPtrError(code, style, extra);
}

void TFPtrLink::TraceLine(const std::string& text) {
    if (Trace)
        Trace(text);
}

bool TFPtrLink::FPtrOpenPort() {
    std::string error;
    if (!Port.Open(error)) {
        TraceLine("open: " + error);
        FPtrClosePort(lsError, fePortUnavailable);
        return false;
    }
    return FPtrDrainPort();
}

// Clears Message as well, unlike the two-argument SetFPtrState, so a command code stored there is
// gone after a close.
void TFPtrLink::FPtrClosePort(TFPtrLinkState state, std::uint16_t code) {
    if (Port.IsOpen())
        Port.Close();
    SetFPtrState(state, code, {});
}

// Leaves Info alone, unlike FPtrDrainPort, so FPtrSendFrame can call it after marking its command
// as unconfirmed. The byte limit ends the loop on a line that keeps sending.
void TFPtrLink::DiscardWaitingBytes() {
    if (!Port.IsOpen())
        return;
    for (std::size_t n = 0; n < kDrainMaxBytes; ++n) {
        std::uint8_t b = 0;
        if (Port.Read(&b, 1, 0) != 1)
            return;
        if (Trace)
            TraceLine("<< " + Printable(&b, 1) + " (spam)");
    }
}

// Reads bytes away until the line has been silent for kDrainTimeoutMs. A successful drain resets
// Info to ready with no error, so callers must save or set any error they want to keep afterwards.
bool TFPtrLink::FPtrDrainPort() {
    if (!Port.IsOpen())
        return false;
    bool ok = Port.Purge();
    if (ok) {
        // A line that never falls silent is not drained for ever: past the
        // budget the port counts as unusable.
        const std::int64_t budgetEnd = Clk.NowMs() + 2000;
        std::size_t discarded = 0;
        for (;;) {
            std::uint8_t b = 0;
            if (Port.Read(&b, 1, kDrainTimeoutMs) != 1)
                break;
            if (Trace)
                TraceLine("<< " + Printable(&b, 1) + " (spam)");
            // Checked after each byte, so either the 4096th byte or the first one read once 2000
            // ms have passed ends the drain. A quiet line leaves earlier through the read
            // time-out.
            if (++discarded >= kDrainMaxBytes || Clk.NowMs() >= budgetEnd) {
                ok = false;
                SetFPtrState(lsError, fePortUnavailable);
                break;
            }
        }
    }
    if (ok) {
        Port.ClearErrors();
        SetFPtrState(lsReady, feNone);
    }
    // Closing makes the next FPtrCheckReady open the port afresh.
    if (Info.ErrorCode != 0) {
        FPtrClosePort(lsError, fePortUnavailable);
        return false;
    }
    return true;
}

// Opens a closed port, then asks the operator again and again until the modem lines are right or
// "Отмена" is chosen. Success sets ErrorCode to 0, which wipes an earlier error but keeps Message.
bool TFPtrLink::FPtrCheckReady() {
    SetFPtrState(lsError, fePortUnavailable);
    if (!Port.IsOpen() && !FPtrOpenPort())
        return false;
    for (;;) {
        SetFPtrState(lsError, feDeviceUnavailable);
        std::uint32_t modem = 0;
        // The comparison is exact: a further line being set counts as not ready, just like a
        // missing one.
        if (Port.ModemStatus(modem) && modem == msReady)
            SetFPtrState(lsReady, feNone);
        if (Info.ErrorCode == 0)
            return true;
        if (ShowError(feDeviceUnavailable, dsRetryCancel) != drRetry)
            return false;
    }
}

// A short write is a failure like a failed one and leaves feNoCommandReply, the code on which
// FPtrSendFrame offers a retry.
bool TFPtrLink::FPtrWrite(const std::uint8_t* data, std::size_t count) {
    if (!FPtrCheckReady())
        return false;
    const int written = Port.Write(data, count, kWriteTimeoutMs);
    if (Trace) {
        char tail[64];
        std::snprintf(tail, sizeof tail, " (%d bytes of %d were written)", written < 0 ? 0 : written, static_cast<int>(count));
        TraceLine(">> " + TraceFrame(data, count) + tail);
    }
    if (written >= 0 && static_cast<std::size_t>(written) == count) {
        SetFPtrState(lsReady, feNone);
        return true;
    }
    SetFPtrState(lsError, feNoCommandReply);
    return false;
}

// Goes straight to the port instead of through FPtrWrite, because that would reset Info and might
// open a dialog. Callers send it between getting an error and acting on it. The result is true
// even when no ACK went out.
bool TFPtrLink::FPtrSendAck() {
    std::uint32_t modem = 0;
    if (Port.ModemStatus(modem) && modem == msReady) {
        const std::uint8_t ack = ccACK;
        const bool ok = Port.Write(&ack, 1, kWriteTimeoutMs) == 1;
        TraceLine(ok ? ">> ACK (Ok)" : ">> ACK (Failed)");
    }
    return true;
}

// Waits for one byte; an expected value of 0 accepts any. The caller's byte is changed as soon as
// one arrives, even a wrong one, and FPtrReadFrame relies on that. "Повторить" after a time-out
// only reads again, nothing is sent anew.
bool TFPtrLink::FPtrReadByte(std::uint8_t& byte, std::uint8_t expected, bool trace) {
    if (!FPtrCheckReady())
        return false;
    for (;;) {
        SetFPtrState(lsError, feNoQueryReply);
        std::uint8_t b = 0;
        const int n = Port.Read(&b, 1, kReadTimeoutMs);
        if (n == 1) {
            byte = b;
            if (expected == 0 || b == expected) {
                SetFPtrState(lsReady, feNone);
            } else if (FPtrDrainPort()) {
                // Must follow the drain, which would otherwise clear it. If the drain fails, its
                // own port error stays.
                SetFPtrState(lsError, feExchangeError);
            }
        }
        if (Trace && (trace || Info.ErrorCode != 0)) {
            char tail[96];
            std::snprintf(tail, sizeof tail, " (expected: %s, %d bytes received)",
                          expected ? Printable(&expected, 1).c_str() : "any", n < 0 ? 0 : n);
            TraceLine("<< " + (n == 1 ? Printable(&b, 1) : std::string("?")) + tail);
        }
        if (Info.ErrorCode == feNoQueryReply && ShowError(feNoQueryReply, dsRetryCancel) == drRetry)
            continue;
        return Info.ErrorCode == 0;
    }
}

// Skips STX and includes the received check byte, so an intact frame gives 0: 53 ^ 31 ^ 03 ^ 61 =
// 0 (hex).
std::uint8_t TFPtrLink::FPtrChecksum(const std::uint8_t* buffer, std::size_t length) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < length; ++i)
        x ^= buffer[i];
    return x;
}

bool TFPtrLink::FPtrReadFrame(TFPtrReply& reply) {
    reply.Data.fill(0);
    reply.Length = 0;
    std::uint8_t b = 0;
    const bool first = FPtrReadByte(b, ccSTX, false);
    // Keeps a wrong first byte too: FPtrQuery looks for ENQ in position 0 to learn that the
    // registrar wants a resynchronisation.
    if (b != 0 || first) {
        reply.Data[0] = b;
        reply.Length = 1;
    }
    if (!first)
        return false;
    while (reply.Length < kFPtrReplySize) {
        if (!FPtrReadByte(b, 0, false))
            break;
        reply.Data[reply.Length++] = b;
        // The byte after ETX is the check byte and ends the frame, so the test looks one position
        // back. The shortest frame is STX, ETX and check, three bytes.
        if (reply.Length >= 3 && reply.Data[reply.Length - 2] == ccETX)
            break;
    }
    // Only a frame read without a fault is checked here; an error from FPtrReadByte stays as it
    // is. A full buffer without ETX near its end becomes feExchangeError.
    if (Info.ErrorCode == 0) {
        const std::size_t n = reply.Length;
        if (n < 3 || FPtrChecksum(reply.Data.data(), n) != 0 || reply.Data[n - 2] != ccETX)
            SetFPtrState(lsError, feExchangeError);
    }
    if (Trace) {
        char tail[64];
        if (Info.ErrorCode == 0)
            std::snprintf(tail, sizeof tail, " (Ok)");
        else
            std::snprintf(tail, sizeof tail, " (Failed, %d (or less :) bytes received)", static_cast<int>(reply.Length));
        TraceLine("<< " + Printable(reply.Data.data(), reply.Length) + tail);
    }
    return Info.ErrorCode == 0;
}

bool TFPtrLink::ReadStatusPair(std::uint8_t request, std::uint8_t& hi, std::uint8_t& lo) {
    TFPtrReply reply;
    if (!FPtrWrite(&request, 1) || !FPtrReadFrame(reply))
        return false;
    // With two status bytes, ETX stands at position 3. A longer frame is refused even if its check
    // byte is right.
    if (reply.Data[3] != ccETX) {
        SetFPtrState(lsError, feExchangeError);
        return false;
    }
    hi = reply.Data[1];
    lo = reply.Data[2];
    return true;
}

// When no rule matches, Info is left as the last read set it, which after a good reply is ready
// with no error.
void TFPtrLink::FPtrStatusToError() {
    for (const TStatusRule& rule : kStatusRules)
        if ((Status & rule.Mask) == rule.Value)
            SetFPtrState(lsError, rule.Code);
}

// Reads the two halves of the status with ENQ and DC1, each after a pause and an ACK. A true
// result can still leave an error such as feBusy or feShiftLimit in Info, so callers look at both.
// The two flags are cleared first and stay false when the query fails.
bool TFPtrLink::FPtrQueryStatus(bool quiet) {
    Info.ShiftOpen = false;
    Info.DocumentOpen = false;
    for (;;) {
        std::uint8_t e1 = 0, e2 = 0, d1 = 0, d2 = 0;
        Clk.SleepMs(kStatusPauseMs);
        FPtrDrainPort();
        FPtrSendAck();
        bool ok = ReadStatusPair(ccENQ, e1, e2);
        if (ok) {
            Clk.SleepMs(kStatusPauseMs);
            FPtrSendAck();
            ok = ReadStatusPair(ccDC1, d1, d2);
        }
        if (ok) {
            Status = FPtrMakeStatus(e1, e2, d1, d2);
            // Bit 31 makes the last rule match, so a malformed word is reported as feBadData.
            if (!FPtrStatusValid(Status))
                Status |= kStatusInvalid;
            FPtrStatusToError();
            // For 40404170 (hex) bit 8 is set, so the shift is open; the low two bits of the top
            // byte are 0, so no document is open, and no error rule matches.
            Info.ShiftOpen = (Status & 0x00000100) != 0;
            Info.DocumentOpen = (Status & 0x03000000) != 0;
        } else {
            // The older bits remain in Status, and bit 31 marks them as no longer valid.
            Status |= kStatusInvalid;
        }
        FPtrSendAck();
        if (ok)
            return true;
        if (Info.ErrorCode == 0)
            SetFPtrState(lsError, feExchangeError);
        if (quiet || ShowError(Info.ErrorCode, dsRetryCancel) != drRetry)
            return false;
    }
}

// Used when the registrar answers ENQ instead of a normal reply. One ACK fetches the frame it is
// holding, which must have the shape of a status reply; its contents are dropped and the full
// status is read instead. True means that this status was read, not that it is free of errors.
bool TFPtrLink::FPtrResync() {
    const std::uint8_t ack = ccACK;
    TFPtrReply pending;
    if (!FPtrWrite(&ack, 1) || !FPtrReadFrame(pending))
        return false;
    if (pending.Data[3] != ccETX) {
        SetFPtrState(lsError, feExchangeError);
        return false;
    }
    return FPtrQueryStatus(false);
}

// Polls while the code is feBusy and pauses once even when it is not. With full status reads a
// round takes at least 1.5 s, so 20 rounds last 30 s or more. True only says that the code is no
// longer feBusy; another error may have taken its place.
bool TFPtrLink::BusyWait() {
    Clk.SleepMs(kStatusPauseMs);
    for (int round = 0; Info.ErrorCode == feBusy; ++round) {
        if (round >= kBusyWaitRounds)
            return false;  // still busy: the operator decides
        FPtrQueryStatus(false);
        Clk.SleepMs(kStatusPauseMs);
    }
    return true;
}

// Waits out a busy registrar, clears the line, sends the query and reads its frame. The quiet flag
// suppresses only the retry question asked here; the port and read steps and the Z report offer
// can still open dialogs.
bool TFPtrLink::FPtrQuery(TFPtrReply& reply, const TFPtrQueryFrame& frame, bool quiet) {
    for (;;) {
        // Without this, a round that ends before the frame is read could find an ENQ left over
        // from the previous one.
        reply.Data[0] = 0;
        bool ok = BusyWait();
        if (ok) {
            FPtrDrainPort();
            ok = FPtrWrite(frame.data(), frame.size()) && FPtrReadFrame(reply);
            if (!ok && reply.Data[0] == ccENQ && FPtrResync() && Info.ErrorCode == 0)
                SetFPtrState(lsError, feExchangeError);  // resynchronised, but the query has no answer
        }
        FPtrSendAck();
        // A Z report just printed removes the obstacle, so the whole query starts again.
        if (FPtrOfferZReport())
            continue;
        if (!ok && !quiet && ShowError(Info.ErrorCode, dsRetryCancel) == drRetry)
            continue;
        return ok && Info.ErrorCode == 0;
    }
}

// Takes four fixed-width fields from the reply, skipping the single positions between them (13, 24
// and 28). The counts have three digits, so they fit the 32-bit fields. The caller's counters are
// written only after all four have parsed.
bool TFPtrLink::FPtrReadCounters(TFPtrCounters& counters) {
    TFPtrReply reply;
    if (!FPtrQuery(reply, kQueryS2, false))
        return false;
    std::int64_t s1, s2, lines, payments;
    if (!ParseDigits(reply, 3, 12, s1) || !ParseDigits(reply, 14, 23, s2) || !ParseDigits(reply, 25, 27, lines) ||
        !ParseDigits(reply, 29, 31, payments)) {
        SetFPtrState(lsError, feSystemError, "Неверные данные в ответе регистратора на запрос S2: \"" +
                                                 Printable(reply.Data.data() + 1, reply.Length > 3 ? reply.Length - 3 : 0) + "\"");
        return false;
    }
    counters.Sum1 = s1;
    counters.Sum2 = s2;
    counters.Lines = static_cast<std::int32_t>(lines);
    counters.Payments = static_cast<std::int32_t>(payments);
    return true;
}

// Asks the registrar whether the refused command took effect. With LinesSent at 3, an answer of 3
// lines means it was not taken and may be repeated; 4 means it was booked. This needs LinesSent
// and PaymentsSent to leave out the command still in flight. The queries overwrite Info, so
// FPtrSendFrame sets its error again after a refusal.
bool TFPtrLink::ResendSafe(std::string_view command) {
    switch (FPtrCommandKind(command)) {
    case ckPlain:
        return true;
    case ckLine:
    case ckPayment: {
        TFPtrCounters c;
        if (!FPtrReadCounters(c))
            return false;
        if (FPtrCommandKind(command) == ckLine)
            return static_cast<std::uint32_t>(c.Lines) == LinesSent;
        return static_cast<std::uint32_t>(c.Payments) == PaymentsSent;
    }
    case ckCloseDoc:
        return FPtrQueryStatus(false) && Info.DocumentOpen;
    case ckOpenShift:
        // The query's result has to be tested first: a failed query leaves ShiftOpen false, and
        // that alone would read as permission to resend.
        return FPtrQueryStatus(false) && !Info.ShiftOpen;
    case ckCloseShift:
        return FPtrQueryStatus(false) && Info.ShiftOpen;
    case ckZReport:
    case ckXReport:
        return false;
    }
    return false;
}

bool TFPtrLink::FPtrCanResend(std::string_view command, int attempt) {
    // Attempts count from 0, so a refusal at 3 allows four sends. The shift limit is left to the Z
    // report offer, since a plain repeat would not lift it.
    if (attempt >= kMaxResend || Info.ErrorCode == feShiftLimit)
        return false;
    return ResendSafe(command);
}

bool TFPtrLink::FPtrSendFrame(std::string_view command, int attempt) {
    if (command.empty() || command.size() > kFPtrMaxCommand)
        return Info.ErrorCode == 0;
    const std::string frame = FPtrBuildFrame(command);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    char message[64];
    if (command[0] == '5')  // the cashier login: the next byte is the password's
        std::snprintf(message, sizeof message, "Код команды: %.2Xh", static_cast<std::uint8_t>(command[0]));
    else  // a one-byte command has 00 for its second byte
        std::snprintf(message, sizeof message, "Код команды: %.2X%.2Xh", static_cast<std::uint8_t>(command[0]),
                      command.size() > 1 ? static_cast<std::uint8_t>(command[1]) : 0);
    // The Z report is itself sent through this method; offering it again from inside would nest
    // one report in another.
    const bool zReport = FPtrCommandKind(command) == ckZReport;

    // A send started again (after the Z report or a failed write) keeps the
    // attempt it had reached, so the resend limit holds for the whole call.
    int att = attempt;
    for (;;) {
        // The inner loop makes the automatic resends and raises att; the outer one starts over
        // after the operator's choice.
        for (;;) {
            // Until the registrar confirms it, the command counts as not executed.
            SetFPtrState(lsError, feCommandFailed, message);
            // The pause grows with each attempt: 50, 100, 150, then 200 ms.
            Clk.SleepMs((att + 1) * 50);
            // Whatever waits on the line now came before this command (an
            // answer behind line noise, a late reply): it answers nothing sent
            // from here on.
            DiscardWaitingBytes();
            if (!FPtrWrite(bytes, frame.size()))
                break;
            std::uint8_t reply = 0;
            if (!FPtrReadByte(reply, 0, true))
                reply = ccNAK;  // nothing came (the operator gave up waiting)
            if (reply == ccACK) {
                SetFPtrState(lsReady, feNone, {});
                break;
            }
            if (reply == ccNAK) {
                if (FPtrCanResend(command, att)) {
                    ++att;
                    continue;
                }
                // Set anew because the checks in FPtrCanResend may have replaced both the code and
                // the message.
                SetFPtrState(lsError, feExchangeError, message);
                break;
            }
            if (reply == ccENQ) {
                if (FPtrResync()) {
                    // A second chance when FPtrCanResend has refused and the registrar is busy:
                    // the operator may wait and retry, but the resend limit holds and the
                    // registrar must still show that the command was not taken.
                    const auto busyRetry = [&] {
                        if (Info.ErrorCode != feBusy || att >= kMaxResend)
                            return false;
                        return ShowError(feBusy, dsRetryCancel) == drRetry && ResendSafe(command);
                    };
                    if (FPtrCanResend(command, att) || busyRetry()) {
                        ++att;
                        continue;
                    }
                }
                // Not resent: the command stays unconfirmed even when the
                // status itself is clean.
                if (Info.ErrorCode == 0)
                    SetFPtrState(lsError, feCommandFailed, message);
                break;
            }
            // Any other byte confirms nothing.
            SetFPtrState(lsError, feCommandFailed, message);
            break;
        }
        if (!zReport && FPtrOfferZReport())
            continue;
        if (Info.ErrorCode == feNoCommandReply && ShowError(feNoCommandReply, dsRetryCancel, Info.Message) == drRetry)
            continue;
        break;
    }
    return Info.ErrorCode == 0;
}

// True tells the caller to repeat its own operation. Info then describes the Z report's exchange,
// not the operation that hit the limit.
bool TFPtrLink::FPtrOfferZReport() {
    if (Info.ErrorCode != feShiftLimit || ZOfferStyle != 4)
        return false;
    if (ShowError(feShiftLimit, dsYesNo) != drYes)
        return false;
    return FPtrZReportNow();
}

bool TFPtrLink::FPtrZReportNow() {
    // The array has no terminating zero, so the length is passed explicitly below. The cast is
    // needed because E0 does not fit a signed char inside braces.
    const char z[] = {'I', static_cast<char>(0xE0), 'Z'};
    const bool ok = FPtrSendFrame(std::string_view(z, 3), 0);
    // The pause runs whether or not the report was accepted, and ok keeps the outcome across it.
    Clk.SleepMs(5000);
    return ok;
}
