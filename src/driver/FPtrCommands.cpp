/*
 * Builds the fiscal registrar's command texts, sends them through the link and turns its replies
 * into checked numbers. FPtrSendCommand adds the login, the error query and the repeats; queries
 * go straight to the link. Both leave their outcome in the shared Info() record, which the next
 * step reads, so a code or message that is still needed must be saved before another exchange. The
 * larger operations chain their steps and stop at the first failure, with ZOfferStyle at 4 while
 * they begin and 0 when they end. X reports also compare the document counter to recognise a lost
 * answer.
 */
#include "FPtrCommands.h"

#include <cmath>
#include <cstdio>

#include "DateTime.h"

namespace {

// Maps Windows-1251 bytes to the device's character set. The device codes leave a gap after Е and
// е, so two offsets are needed per case: Ж (0xC6) becomes 0x87 and я (0xFF) becomes 0xD0, while
// 0x86 and 0xB6 are never produced.
const std::array<std::uint8_t, 256> kCharTable = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t v;
        if (c < 0x20) v = 0x20;                       // control bytes would cut a frame
        else if (c < 0x80) v = static_cast<std::uint8_t>(c);
        else if (c < 0xC0) v = 0x20;                  // includes Ё and ё
        else if (c <= 0xC5) v = static_cast<std::uint8_t>(c - 0xC0 + 0x80);  // А..Е
        else if (c <= 0xDF) v = static_cast<std::uint8_t>(c - 0xC6 + 0x87);  // Ж..Я
        else if (c <= 0xE5) v = static_cast<std::uint8_t>(c - 0xE0 + 0xB0);  // а..е
        else v = static_cast<std::uint8_t>(c - 0xE6 + 0xB7);                 // ж..я
        t[c] = v;
    }
    return t;
}();

// Gives exactly `digits` characters or fails, since a longer number would shift the rest of a
// command: 42 at 5 gives "00042", 100000 at 5 is refused. The limit of 18 digits keeps the power
// of ten within 64 bits. `out` is untouched on failure.
bool FormatDigits(std::int64_t value, int digits, std::string& out) {
    if (value < 0 || digits <= 0 || digits > 18) return false;
    std::int64_t limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    if (value >= limit) return false;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(value));
    out = buf;
    return true;
}

// Two is the least width, not the greatest: 7 gives "07", 123 gives "123".
std::string TwoDigits(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.2ld", v);
    return buf;
}

std::string Hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%.2X", v & 0xFFu);
    return buf;
}

// A decimal field of a reply: optional blanks, an optional minus, digits.
bool ParseNumber(const std::string& text, std::int64_t& value) {
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    bool neg = false;
    if (i < n && text[i] == '-') { neg = true; ++i; }
    // Blank text and a lone minus both end here, so an empty field is an error and not a zero.
    if (i >= n) return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Tested before the multiplication, so that v * 10 + 9 still fits.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (text[i] - '0');
    }
    value = neg ? -v : v;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

const std::array<std::uint8_t, 256>& FPtrCharTable() { return kCharTable; }

// The result has exactly `width` bytes, cut or filled with blanks. Each input byte gives one
// output byte, so columns stay aligned.
std::string FPtrToDeviceText(std::string_view text, std::size_t width) {
    std::string out;
    out.reserve(width);
    for (std::size_t i = 0; i < text.size() && out.size() < width; ++i)
        out.push_back(static_cast<char>(kCharTable[static_cast<unsigned char>(text[i])]));
    out.resize(width, ' ');
    return out;
}

// Rounds halves to the even neighbour: 25 / 10 gives 2, 35 / 10 gives 4 and -35 / 10 gives -4. The
// divisor must be positive, as the remainder is compared with it directly.
std::int64_t FPtrRoundDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor, r = value % divisor;
    if (r == 0) return q;
    std::int64_t twice = 2 * (r < 0 ? -r : r);
    // The sign comes from the operands because the quotient may be 0: for -7 / 10 it is, yet the
    // result has to be -1.
    int sign = (value < 0) != (divisor < 0) ? -1 : 1;
    if (twice > divisor || (twice == divisor && (q % 2 != 0))) q += sign;
    return q;
}

bool FPtrFormatKopecks(TMoney amount, int digits, std::string& out) {
    // Refused before rounding, or a tiny negative amount would round to 0 and pass as a valid
    // zero.
    if (amount < 0) return false;
    return FormatDigits(FPtrRoundDiv(amount, kMoneyScale / 100), digits, out);
}

bool FPtrFormatThousandths(TMoney quantity, int digits, std::string& out) {
    if (quantity < 0) return false;
    return FormatDigits(FPtrRoundDiv(quantity, kMoneyScale / 1000), digits, out);
}

bool FPtrParseInfo(const TFPtrReply& reply, TFPtrInfo& info, std::string& error) {
    struct TField { std::size_t From, To; std::int64_t Value; };
    // Positions are inclusive and count within the whole reply. The last six fields are hour,
    // minute, second, day, month and year. Nothing is written to `info` until every field has
    // passed, so a bad reply leaves it unchanged.
    TField f[] = {{3, 4, 0}, {6, 21, 0}, {23, 30, 0}, {32, 35, 0}, {37, 44, 0}, {46, 53, 0},
                  {98, 99, 0}, {100, 101, 0}, {102, 103, 0},
                  {105, 106, 0}, {107, 108, 0}, {109, 110, 0}};
    for (auto& x : f) {
        std::string t = reply.Text(x.From, x.To);
        if (!ParseNumber(t, x.Value)) {
            error = "Неверное число в ответе ФР (позиции " + std::to_string(x.From) + "-" +
                    std::to_string(x.To) + ")";
            return false;
        }
    }
    plat::TDateParts p{};
    p.Hour = static_cast<int>(f[6].Value);
    p.Minute = static_cast<int>(f[7].Value);
    p.Second = static_cast<int>(f[8].Value);
    p.Day = static_cast<int>(f[9].Value);
    p.Month = static_cast<int>(f[10].Value);
    // The reply has a two-digit year: 25 becomes 2025. A negative one is refused below, or -1
    // would pass as 1999.
    p.Year = static_cast<int>(f[11].Value) + 2000;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (p.Year % 4 == 0 && p.Year % 100 != 0) || p.Year % 400 == 0;
    // The month is checked before it indexes kDays. February has 29 days in the table, and the
    // 29th is then refused outside leap years.
    if (p.Hour > 23 || p.Minute > 59 || p.Second > 59 || p.Month < 1 || p.Month > 12 ||
        p.Day < 1 || p.Day > kDays[p.Month - 1] || (p.Month == 2 && p.Day == 29 && !leap) ||
        f[11].Value < 0) {
        error = "Неверные дата или время в ответе ФР";
        return false;
    }
    info.CashierNumber = static_cast<std::int32_t>(f[0].Value);
    // Kopecks are brought to the money scale, the reverse of FPtrFormatKopecks.
    info.SalesTotal = f[1].Value * (kMoneyScale / 100);
    info.LastFiscalNumber = static_cast<std::int32_t>(f[2].Value);
    info.ZCounter = static_cast<std::int32_t>(f[3].Value);
    info.AuxCounter = static_cast<std::int32_t>(f[4].Value);
    info.DocCounter = static_cast<std::int32_t>(f[5].Value);
    info.AuxNumberText = reply.Text(55, 66);
    info.AuxText = reply.Text(68, 81);
    info.RegistrarSerial = reply.Text(83, 96);
    info.Clock = plat::EncodeDateTime(p);
    return true;
}

TFPtrCommands::TFPtrCommands(TFPtrLink& link, const TFPtrSettings& settings, const TDriverIni& ini)
    : Link(link), Settings(settings), Ini(ini) {}

void TFPtrCommands::RefuseNumber(std::string_view what) {
    NumberRefused = true;
    Link.SetFPtrState(lsError, feBadData, std::string(what));
}

std::string TFPtrCommands::LoginFrame() const {
    std::string pw = ShortString(Settings.DevicePassword, sizeof Settings.DevicePassword);
    // Control bytes would cut the frame, so they go out as blanks.
    for (char& c : pw)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "W  " + pw;
}

std::string TFPtrCommands::FPtrCashierName16() {
    const std::string& name = Info().CashierName;
    return FPtrToDeviceText(name.empty() ? std::string("*****") : name, 16);
}

bool TFPtrCommands::FPtrSendCommand(std::string_view command, bool noLogin) {
    for (;;) {
        // An error still standing from an earlier command is cleared with "e" first; the state is
        // then reset, so that a code found afterwards belongs to this attempt.
        if (Info().ErrorCode >= 1 && Info().ErrorCode <= 999) Link.FPtrSendFrame("e");
        Link.SetFPtrState(lsReady, 0);
        bool ok;
        if (noLogin) ok = Link.FPtrSendFrame(command);
        else ok = Link.FPtrSendFrame(LoginFrame()) && Link.FPtrSendFrame(command);
        if (ok) return true;

        // The status query may come back clean; the command still failed.
        const std::uint16_t failed = Info().ErrorCode;
        const std::string message = Info().Message;
        Link.FPtrQueryStatus(false);
        std::uint16_t code = Info().ErrorCode;
        // The failure must not end with code 0, so the saved code is put back, or feCommandFailed
        // if there was none.
        if (code == 0) Link.SetFPtrState(lsError, failed ? failed : static_cast<std::uint16_t>(feCommandFailed), message);
        if (code == fePrinterFault || code == fePaperOut) {
            // After the operator has been told, the whole attempt is repeated, login included.
            // There is no limit on the count: the loop goes on until the command passes or a
            // different error appears.
            Link.ShowError(code, dsOk);
            continue;
        }
        if (code == feNoCashier) {
            // The registrar knows no cashier, so the cashier is logged in and the command sent
            // again. If that login fails, the caller gets its error, or feNoCashier when it left
            // none.
            if (Link.FPtrSendFrame("5" + Ini.CashierPassword)) continue;
            if (Info().ErrorCode == 0) Link.SetFPtrState(lsError, feNoCashier);
            return false;
        }
        return false;
    }
}

bool TFPtrCommands::FPtrSendE() { return Link.FPtrSendFrame("e"); }

bool TFPtrCommands::FPtrReadInfo() {
    TFPtrReply reply;
    if (!Link.FPtrQuery(reply, kQueryS1, false)) return false;
    // The last field ends at position 110, so ETX at 111 shows that the reply has its full length.
    if (reply[111] != ccETX) {
        if (Info().ErrorCode == 0) Link.SetFPtrState(lsError, feExchangeError);
        return false;
    }
    std::string error;
    if (!FPtrParseInfo(reply, Info(), error)) {
        Link.SetFPtrState(lsError, feSystemError, error);
        return false;
    }
    return true;
}

bool TFPtrCommands::FPtrReadVersion() {
    if (!FPtrReadInfo()) return false;
    TFPtrReply reply;
    if (!Link.FPtrQuery(reply, kQuerySV, false)) return false;
    // Position 111 is looked at here too, but in the reply to the SV query a zero there marks the
    // new firmware.
    NewFirmware = reply[111] == 0;
    return true;
}

bool TFPtrCommands::FPtrRefreshInfo(bool quiet) {
    std::int32_t number = Info().CashierNumber;
    std::string name = Info().CashierName;
    TFPtrLinkState state = Info().State;
    // The record is emptied so that no old value survives a failed read. The cashier is put back
    // afterwards, over the number from the reply, and a fresh error wins over the saved state.
    Info() = TFPtrInfo{};
    bool ok = Link.FPtrQueryStatus(quiet) && FPtrReadInfo();
    Info().CashierNumber = number;
    Info().CashierName = name;
    if (Info().State != lsError) Info().State = state;
    return ok;
}

bool TFPtrCommands::FPtrRegisterCashier(std::int32_t number, const std::string& name) {
    Link.ZOfferStyle = 4;
    Info().CashierNumber = number;
    // `name` may be Info().CashierName itself, as when a shift is opened; substr makes a copy
    // before the assignment.
    Info().CashierName = name.substr(0, 25);
    bool ok = FPtrSendCommand("PC01" + Ini.CashierPassword + FPtrCashierName16());
    // Logs the cashier in even when the registration failed; the result reports the registration
    // only.
    FPtrSendCommand("5" + Ini.CashierPassword);
    Link.ZOfferStyle = 0;
    return ok;
}

void TFPtrCommands::FPtrSetParam12() {
    if (!FPtrReadInfo()) return;
    TFPtrReply reply;
    if (!Link.FPtrQuery(reply, kQueryS3, false) || reply[64] != ccETX) return;
    int hi = HexDigit(static_cast<char>(reply[45])), lo = HexDigit(static_cast<char>(reply[46]));
    unsigned value = (hi < 0 || lo < 0) ? 0u : static_cast<unsigned>(hi * 16 + lo);
    // Only this bit is added and the others are kept: "0A" read from the reply is sent back as
    // "1A". Unreadable digits count as 0.
    value |= 0x10;
    FPtrSendCommand("PJ12" + Hex2(value));
}

bool TFPtrCommands::FPtrProgram() {
    bool ok = Link.FPtrQueryStatus(false);
    // Header lines are sent only with no document open, and the parameters only with the shift
    // closed. Skipping a group is not a failure.
    if (!Info().DocumentOpen) {
        for (int k = 1; k <= kHeaderLines && ok; ++k) {
            const TFPtrHeaderLine& line = Settings.Header[k - 1];
            std::string text = ShortString(line.Text, sizeof line.Text);
            if (line.Bold) {
                std::string bold;
                for (std::size_t i = 0; i < text.size() && i < kHeaderBoldMax; ++i) {
                    // Every bold character is preceded by 0x7F, which the character table passes
                    // unchanged. "AB" thus takes 4 of the 40 bytes, which is why bold text has a
                    // length limit of its own.
                    bold.push_back('\x7F');
                    bold.push_back(text[i]);
                }
                text = bold;
            }
            ok = FPtrSendCommand("PH" + std::to_string(k) + FPtrToDeviceText(text, 40));
        }
    }
    if (!Info().ShiftOpen) {
        // Parameters 2 to 11 come from elements 0 to 9 of DeviceParams.
        for (int p = 2; p <= 11 && ok; ++p)
            ok = FPtrSendCommand("PJ" + TwoDigits(p) + Hex2(Settings.DeviceParams[p - 2]));
        if (ok) ok = FPtrSendCommand("PN" + TwoDigits(Settings.DeskNumber));
        if (ok) ok = FPtrSendCommand("PZ" + TwoDigits(Settings.ShiftHours));
    }
    return ok;
}

bool TFPtrCommands::FPtrSetClock(double time) {
    plat::TDateParts p = plat::DecodeDateTime(time);
    // Sends the time of day without the date: 9:05:00 becomes "PF090500".
    return FPtrSendCommand("PF" + TwoDigits(p.Hour) + TwoDigits(p.Minute) + TwoDigits(p.Second));
}

bool TFPtrCommands::FPtrInit() {
    Link.ZOfferStyle = 4;
    FPtrClose();
    // Set after FPtrClose, which would otherwise leave the state at lsClosed.
    Link.SetFPtrState(lsInitialising, 0);
    FPtrSetParam12();
    bool ok = FPtrReadVersion() && FPtrProgram() &&
              FPtrSendCommand("PC01" + Ini.CashierPassword + FPtrCashierName16());
    // Needs NewFirmware from FPtrReadVersion, so it comes after it. The operator is only warned;
    // the result stays true.
    if (ok && !NewFirmware && !(Settings.Options & foPrintPrice)) Link.ShowError(feOldFirmware, dsOk);
    Link.ZOfferStyle = 0;
    return ok;
}

bool TFPtrCommands::FPtrClose() {
    Link.FPtrClosePort(lsClosed, 0);
    return true;
}

bool TFPtrCommands::FPtrCheck() {
    Link.ZOfferStyle = 4;
    Link.SetFPtrState(lsReady, 0);
    Link.FPtrSendFrame("e");
    bool ok = Link.FPtrQueryStatus(false);
    if (ok && !Info().DocumentOpen) FPtrNoDocumentOpen();
    if (ok && Info().DocumentOpen) {
        Link.ShowError(feDocumentOpen, dsOk);
        // The check passes only if the document left open could be cancelled.
        ok = FPtrCancelDocument();
    }
    if (Info().ErrorCode != 0) Link.ShowError(Info().ErrorCode, dsOk);
    Link.ZOfferStyle = 0;
    return ok;
}

bool TFPtrCommands::FPtrOpenShift() {
    Link.ZOfferStyle = 4;
    // The settings go out before "o", because FPtrProgram skips the parameters once the shift is
    // open.
    bool ok = FPtrSetClock(plat::NowDateTime()) && FPtrProgram() &&
              FPtrSendCommand("o" + TwoDigits(Settings.DeskNumber) + Ini.CashierPassword) &&
              FPtrRegisterCashier(Info().CashierNumber, Info().CashierName);
    Link.ZOfferStyle = 0;
    return ok;
}

bool TFPtrCommands::FPtrCloseShift() {
    Link.ZOfferStyle = 4;
    bool ok = Link.FPtrQueryStatus(false);
    // With the shift already closed nothing is sent, and the call succeeds.
    if (ok && Info().ShiftOpen)
        ok = FPtrRegisterCashier(Info().CashierNumber, Info().CashierName) && FPtrZAndClose();
    Link.ZOfferStyle = 0;
    return ok;
}

bool TFPtrCommands::FPtrZAndClose() {
    if (Settings.Options & foForcedZ) {
        // The 0xE0 goes out as a raw byte; command texts do not pass through the character table.
        if (!FPtrSendCommand("I\xE0Z")) return false;
    }
    // Waits on the link's clock, so a manual clock passes the pause without real delay.
    Link.Clock().SleepMs(kZPauseMs);
    bool ok = FPtrSendCommand("zz");
    Link.Clock().SleepMs(kZPauseMs);
    return ok;
}

TFPtrCommands::TDocumentCount TFPtrCommands::FPtrCountDocuments() {
    const TFPtrLinkState state = Info().State;
    const std::uint16_t code = Info().ErrorCode;
    const std::string message = Info().Message;
    TDocumentCount count;
    count.Read = FPtrReadInfo();
    count.Before = Info().DocCounter;
    // The read must not hide the error the caller is dealing with, so state, code and message are
    // put back. `Before` has meaning only when `Read` is true.
    Link.SetFPtrState(state, code, message);
    return count;
}

TFPtrCommands::TCounted TFPtrCommands::FPtrDocumentCounted(const TDocumentCount& count, std::int32_t documents) {
    if (!count.Read) return cnUnread;
    const TFPtrLinkState state = Info().State;
    const std::uint16_t code = Info().ErrorCode;
    const std::string message = Info().Message;
    const bool read = FPtrReadInfo();
    const std::int32_t now = Info().DocCounter;
    Link.SetFPtrState(state, code, message);
    if (!read) return cnUnread;
    if (now == count.Before) return cnUnmoved;
    // With 1200 before and one document expected, 1201 is cnMoved, 1200 is cnUnmoved, and anything
    // else, such as 1203, is cnOther and proves nothing.
    return now == count.Before + documents ? cnMoved : cnOther;
}

// An X report whose answer failed was printed when the registrar's document
// counter moved by one, and is sent again only while the counter shows it was
// not, so that a lost answer never prints a second report.
bool TFPtrCommands::FPtrPrintXReport() {
    const TDocumentCount count = FPtrCountDocuments();
    bool ok = FPtrSendCommand("I\xE0X");
    // Without a count from before the first attempt there is nothing to compare with, so the
    // report is not repeated.
    for (int resend = 0; !ok && count.Read && resend < TFPtrLink::kMaxResend; ++resend) {
        const std::uint16_t code = Info().ErrorCode;
        const TCounted counted = FPtrDocumentCounted(count);
        if (counted == cnMoved) {
            // The report was printed and only its answer was lost, so the error is cleared and the
            // call succeeds.
            Link.SetFPtrState(lsReady, feNone);
            return true;
        }
        // A report the registrar refused with an error of its own is not sent again.
        if (counted != cnUnmoved || RefusedByRegistrar(code)) break;
        ok = FPtrSendCommand("I\xE0X");
    }
    return ok;
}

bool TFPtrCommands::FPtrPrintReport(int kind) {
    Link.ZOfferStyle = 4;
    // A kind other than rkX or rkZ sends nothing and returns false.
    bool ok = false;
    if (kind == rkX) ok = FPtrPrintXReport();
    else if (kind == rkZ) ok = FPtrSendCommand("I\xE0Z");
    Link.ZOfferStyle = 0;
    return ok;
}
