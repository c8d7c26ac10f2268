// The registrar's command set above the serial link: the login wrapper with
// its recoveries, the printer's character table, the queries "S1", "S2",
// "S3" and "SV", and the operations that set the registrar up, check it,
// register the cashier, open and close the shift and print the X and Z
// reports. The documents (lines, payments, texts) build on this class.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "FPtrLink.h"
#include "POSTypes.h"
#include "dlin_fptr_cfg.h"

// Printer code of every Windows-1251 byte. Control bytes (0x00-0x1F) become
// blanks, so that no text can put a frame's control byte into a command.
const std::array<std::uint8_t, 256>& FPtrCharTable();
// Every byte through the table, padded with blanks and cut to `width`.
std::string FPtrToDeviceText(std::string_view text, std::size_t width);

// Number fields of command texts. Money goes as whole kopecks (value x 100 /
// 10,000), quantities as thousandths (value x 1000 / 10,000), both rounded to
// the nearest integer with halves to even, as zero-padded digits. False when
// the value is negative or needs more than `digits` digits.
bool FPtrFormatKopecks(TMoney amount, int digits, std::string& out);
bool FPtrFormatThousandths(TMoney quantity, int digits, std::string& out);
std::int64_t FPtrRoundDiv(std::int64_t value, std::int64_t divisor);  // halves to even

// Report kinds of FPtrPrintReport.
enum : int { rkX = 0, rkZ = 2 };

// The registrar's data fields read from an "S1" reply (pure, for tests).
bool FPtrParseInfo(const TFPtrReply& reply, TFPtrInfo& info, std::string& error);

class TFPtrCommands {
public:
    TFPtrCommands(TFPtrLink& link, const TFPtrSettings& settings, const TDriverIni& ini);
    virtual ~TFPtrCommands() = default;
    TFPtrCommands(const TFPtrCommands&) = delete;
    TFPtrCommands& operator=(const TFPtrCommands&) = delete;

    TFPtrLink& Link;
    const TFPtrSettings& Settings;  // the driver's live block
    const TDriverIni& Ini;          // the cashier password
    bool NewFirmware = false;       // decided by every FPtrInit

    TFPtrInfo& Info() { return Link.Info; }

    // Sends one command; unless noLogin the login frame goes first. Clears a
    // pending registrar error with "e", repeats after paper end or printer
    // fault once the operator said "Ok", and answers "cashier not registered"
    // with the cashier login.
    bool FPtrSendCommand(std::string_view command, bool noLogin = false);
    bool FPtrSendE();
    std::string LoginFrame() const;
    std::string FPtrCashierName16();

    bool FPtrReadInfo();
    bool FPtrReadCounters(TFPtrCounters& counters) { return Link.FPtrReadCounters(counters); }
    bool FPtrReadVersion();
    bool FPtrRefreshInfo(bool quiet);
    bool FPtrRegisterCashier(std::int32_t number, const std::string& name);
    void FPtrSetParam12();
    bool FPtrProgram();
    bool FPtrSetClock(double time);
    bool FPtrInit();
    bool FPtrClose();
    bool FPtrCheck();
    bool FPtrOpenShift();
    bool FPtrCloseShift();
    bool FPtrZAndClose();
    bool FPtrPrintReport(int kind);
    bool FPtrPrintXReport();

    // A command that completes a registrar document of its own (the X report,
    // a return's refund, the payment that closes an annulment) moves the
    // registrar's document counter by one: the counter is read before it and,
    // when its answer failed, again after it, which tells whether it was taken.
    struct TDocumentCount {
        bool Read = false;
        std::int32_t Before = 0;
    };
    enum TCounted { cnUnread, cnUnmoved, cnMoved, cnOther };
    // Reads the counter; a registrar error still pending stays pending, so
    // that the command clears it first.
    TDocumentCount FPtrCountDocuments();
    // Reads the counter again and says whether it moved by `documents` since
    // `count`; the link state stays as the command left it.
    TCounted FPtrDocumentCounted(const TDocumentCount& count, std::int32_t documents = 1);
    // The command was refused by the registrar with an error of its own (not
    // merely unconfirmed): it was not carried out.
    static bool RefusedByRegistrar(std::uint16_t code) {
        return code >= 1 && code < 1000 && code != feCommandFailed;
    }

    // Cancels an unfinished document; the documents layer provides it.
    virtual bool FPtrCancelDocument() = 0;
    // The registrar's status was read and shows no open document: the
    // documents layer lets go of a document the registrar has ended.
    virtual void FPtrNoDocumentOpen() {}

    // Set when a value did not fit its command field (nothing was sent); the
    // dispatcher clears it before each device command.
    bool NumberRefused = false;

    static constexpr int kZPauseMs = 5000;

protected:
    // Sets the failure of a number that does not fit its field.
    void RefuseNumber(std::string_view what);
};
