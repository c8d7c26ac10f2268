// The serial link to the Зелта-240МК: control bytes, frames with their check
// byte, the two-word status, resynchronisation and the decision when a
// rejected command may go out again.
//
// One TFPtrLink per driver instance. Every exchange is synchronous on the
// caller's thread; pauses and time-outs are measured on the injected clock;
// where the operator must decide, the error dialog asks "Повторить"/"Отмена".
// Operations succeed when Info.ErrorCode is 0 at their end.
//
// A command that changes the registrar's fiscal state is never sent a second
// time unless the registrar's own counters or status show that the first one
// was not taken (see FPtrCanResend).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include "FPtrErrors.h"
#include "FPtrStream.h"
#include "POSTypes.h"

// Control bytes of the line.
enum : std::uint8_t {
    ccSTX = 0x02,
    ccETX = 0x03,
    ccENQ = 0x05,
    ccACK = 0x06,
    ccDC1 = 0x11,
    ccNAK = 0x15,
};

enum TFPtrLinkState : std::uint8_t {
    lsClosed = 0,
    lsInitialising = 1,
    lsReady = 2,
    lsError = 4,
};

// The link's state and the registrar data the command layer reads into it.
struct TFPtrInfo {
    TFPtrLinkState State = lsClosed;
    std::uint16_t ErrorCode = 0;       // TFPtrError
    std::string Message;               // extra text for the error dialog (UTF-8)
    TMoney SalesTotal = 0;
    std::int32_t ZCounter = 0;
    std::int32_t DocCounter = 0;
    std::int32_t LastFiscalNumber = 0;
    std::int32_t AuxCounter = 0;
    double Clock = 0;                  // days since 30.12.1899
    std::string AuxNumberText;         // at most 20 characters each
    std::string RegistrarSerial;
    std::string AuxText;
    std::int32_t CashierNumber = 0;
    std::string CashierName;           // at most 25 characters
    bool ShiftOpen = false;            // from the status word
    bool DocumentOpen = false;
};

constexpr std::size_t kFPtrMaxCommand = 198;  // data bytes of one command frame
constexpr std::size_t kFPtrReplySize = 201;   // largest reply frame

// A reply frame: position 0 is STX, the first data byte is position 1; the
// buffer is zero past Length.
struct TFPtrReply {
    std::array<std::uint8_t, kFPtrReplySize> Data{};
    std::size_t Length = 0;
    std::uint8_t operator[](std::size_t pos) const { return pos < Data.size() ? Data[pos] : 0; }
    // Positions from..to (inclusive) as text.
    std::string Text(std::size_t from, std::size_t to) const;
};

using TFPtrQueryFrame = std::array<std::uint8_t, 5>;
extern const TFPtrQueryFrame kQueryS1;  // 02 53 31 03 61: registrar data and counters
extern const TFPtrQueryFrame kQueryS2;  // 02 53 32 03 62: lines and payments of the document
extern const TFPtrQueryFrame kQueryS3;  // 02 53 33 03 63: parameter 12
extern const TFPtrQueryFrame kQuerySV;  // 02 53 56 03 06: firmware version

// The "S2" reply: two money values in hundredths, the registrar's counts of
// lines and payments in the document under way.
struct TFPtrCounters {
    std::int64_t Sum1 = 0, Sum2 = 0;
    std::int32_t Lines = 0;
    std::int32_t Payments = 0;
};

// Status word helpers (pure).
constexpr std::uint32_t kStatusValidMask = 0xC0C0C070;
constexpr std::uint32_t kStatusValidValue = 0x40404070;
constexpr std::uint32_t kStatusInvalid = 0x80000000;
std::uint32_t FPtrMakeStatus(std::uint8_t enq1, std::uint8_t enq2, std::uint8_t dc1a, std::uint8_t dc1b);
bool FPtrStatusValid(std::uint32_t status);
// The error the table maps a status word to, or `previous` when no row matches.
// (An invalid word must already carry bit 31.)
std::uint16_t FPtrStatusError(std::uint32_t status, std::uint16_t previous);

// How a rejected command may be told apart from one that was carried out.
enum TFPtrCommandKind {
    ckPlain,        // no fiscal effect, or harmless to repeat: resent freely
    ckLine,         // a goods or discount line: the "S2" line count decides
    ckPayment,      // a payment, refund, cash in or cash out: the "S2" payment count decides
    ckCloseDoc,     // ends or cancels the document: resent only while it is still open
    ckOpenShift,    // resent only while the shift is still closed
    ckCloseShift,   // resent only while the shift is still open
    ckZReport,      // never resent automatically
    ckXReport,      // not resent here: the report operation asks the registrar's document counter
};
TFPtrCommandKind FPtrCommandKind(std::string_view command);

// Frame bytes for a command: STX, data, ETX, XOR of data and ETX.
std::string FPtrBuildFrame(std::string_view command);

class TFPtrLink {
public:
    TFPtrLink(IFPtrStream& stream, IFPtrClock& clock, IFPtrErrorDialog* dialog = nullptr);
    TFPtrLink(const TFPtrLink&) = delete;
    TFPtrLink& operator=(const TFPtrLink&) = delete;

    TFPtrInfo Info;
    std::uint32_t Status = kStatusInvalid;  // the last status word
    // Kept by the documents layer; the resend rule compares them with "S2".
    std::uint32_t LinesSent = 0;
    std::uint32_t PaymentsSent = 0;
    // 4 while a shift-level operation runs: error 11 then offers the Z report.
    std::uint32_t ZOfferStyle = 4;
    // One-line trace texts; discarded when empty.
    std::function<void(const std::string&)> Trace;

    // Sets state, code and message together; without a message the one under
    // way (the command code) is kept for the dialog.
    void SetFPtrState(TFPtrLinkState state, std::uint16_t code, std::string message);
    void SetFPtrState(TFPtrLinkState state, std::uint16_t code);

    bool FPtrOpenPort();
    void FPtrClosePort(TFPtrLinkState state, std::uint16_t code);
    bool FPtrDrainPort();
    // Reads away, without waiting, the bytes already on the line.
    void DiscardWaitingBytes();
    bool FPtrCheckReady();
    bool FPtrWrite(const std::uint8_t* data, std::size_t count);
    bool FPtrSendAck();
    bool FPtrReadByte(std::uint8_t& byte, std::uint8_t expected, bool trace);
    bool FPtrReadFrame(TFPtrReply& reply);
    static std::uint8_t FPtrChecksum(const std::uint8_t* buffer, std::size_t length);
    // True when both status frames were read, whatever error the word maps to.
    bool FPtrQueryStatus(bool quiet);
    void FPtrStatusToError();
    bool FPtrResync();
    bool FPtrQuery(TFPtrReply& reply, const TFPtrQueryFrame& frame, bool quiet);
    bool FPtrCanResend(std::string_view command, int attempt);
    bool FPtrSendFrame(std::string_view command, int attempt = 0);

    // "S2" query: the registrar's counts for the resend rule.
    bool FPtrReadCounters(TFPtrCounters& counters);
    // Error 11 while ZOfferStyle is 4: asks "Снять Z-отчет ?" and on "Да"
    // prints the Z report; true when it was printed.
    bool FPtrOfferZReport();
    // The Z report command without the login frame, then a 5 s pause.
    bool FPtrZReportNow();

    IFPtrStream& Stream() { return Port; }
    IFPtrClock& Clock() { return Clk; }
    int ShowError(std::uint32_t code, int style, std::string_view extra = {});

    // Limits of the automatic waits.
    static constexpr int kMaxResend = 3;          // a command goes out at most 4 times
    static constexpr int kBusyWaitRounds = 20;    // status queries while the registrar is busy
    static constexpr std::size_t kDrainMaxBytes = 4096;
    static constexpr int kReadTimeoutMs = 10000;
    static constexpr int kDrainTimeoutMs = 200;
    static constexpr int kWriteTimeoutMs = 10000;
    static constexpr int kStatusPauseMs = 500;

private:
    bool ReadStatusPair(std::uint8_t request, std::uint8_t& hi, std::uint8_t& lo);
    bool BusyWait();
    void TraceLine(const std::string& text);
    bool SendFrameOnce(std::string_view command, int attempt, bool& resend);
    bool ResendSafe(std::string_view command);

    IFPtrStream& Port;
    IFPtrClock& Clk;
    IFPtrErrorDialog* Dialog;
};
