// registrar-sim: the Зелта-240МК's side of the serial link, for tests and for
// running the workstation without the printer.
//
// It parses command frames (STX, data, ETX, check byte) and the single control
// bytes ENQ, DC1 and ACK; answers every command with ACK, NAK, nothing or ENQ;
// answers ENQ and DC1 with the two-byte status frames and the queries "S1",
// "S2", "S3" and "SV" with their reply frames; keeps the fiscal state (shift,
// cashier, open document with lines and payments, counters and totals,
// serial number, clock, parameters, header lines, paper, firmware kind) and
// writes what it would print to a journal (in memory, and to a file when one
// is named, UTF-8).
//
// Use in-process:
//   TManualClock clock;  TMemoryPipe pipe(clock);
//   TRegSim sim(pipe.B(), clock);  sim.AttachPumped(pipe);   // answers at once
//   TFPtrLink link(pipe.A(), clock, &dialog);  ...
// or on its own thread (real clock): sim.Start() ... sim.Stop().
// Over a pseudo-terminal: see RegSimPty.h.
//
// Faults are injected per request: a TRegSimFault names the command it hits
// (a prefix of the command's data, e.g. " " for sale lines, "18", "S2"; or
// "\x05" / "\x11" for the ENQ and DC1 status requests; empty = any command),
// how many matching requests pass first and how many it then hits.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

#include "FPtrStream.h"

enum TRegSimFaultKind {
    rfNak,           // the command is not executed, answered NAK
    rfExecutedNak,   // executed, but answered NAK
    rfNoAnswer,      // not executed, no answer at all
    rfLostAck,       // executed, the ACK never arrives
    rfLate,          // answered (and executed) only after Param ms
    rfGarbage,       // executed, answered by the byte Param (default 0x7E) instead of ACK
    rfEnq,           // not executed, answered ENQ: the driver must resynchronise
    rfBadChecksum,   // a reply frame (status or query) with a wrong check byte
    rfNoEtx,         // a reply frame without ETX: Param 0 = padded to 201 bytes, 1 = cut short
    rfBusy,          // on a status request: it reports "busy"; on a command: ENQ
                     // and the next Param (default 1) status requests report busy
    rfError,         // on a status request: it reports error Param (1..11); on a
                     // command: not executed, NAK, and the status keeps error Param
    rfBadStatus,     // a status request answered with an invalid status word
    rfPaperOut,      // a command: not executed, NAK, and paper out for the next
                     // Param (default 1) status requests (error 10)
    rfExtraBytes,    // line noise: the answer (command executed) comes after Param
                     // (default 1) extra bytes 0xFF
};

struct TRegSimFault {
    TRegSimFaultKind Kind = rfNak;
    std::string Target;  // command prefix, "\x05", "\x11", or empty for any command
    int Skip = 0;        // matching requests let through first
    int Times = 1;       // then hit this many
    int Param = 0;
};

enum TRegSimDocKind { rdNone, rdSale, rdAnnul, rdReturn, rdCashOut, rdCashIn, rdText };

struct TRegSimLine {
    char Kind = 's';              // 's' sale, 'S' sale storno, 'a' annul, 'A' annul storno,
                                  // 'd' discount, 'm' markup
    std::int64_t Amount = 0;      // kopecks
    std::int64_t Quantity = 0;    // thousandths
    std::string Text;             // UTF-8
};

struct TRegSimPayment {
    int Means = 0;
    std::int64_t Amount = 0;      // kopecks
};

struct TRegSimDocument {
    TRegSimDocKind Kind = rdNone;
    std::vector<TRegSimLine> Lines;
    std::vector<TRegSimPayment> Payments;
    std::int64_t Total = 0;       // lines and discounts, kopecks
    std::int64_t Paid = 0;
};

struct TRegSimState {
    bool ShiftOpen = false;
    double ShiftStart = 0;          // registrar clock when the shift (or its last Z) began
    bool ZSinceShiftStart = false;  // a Z report was printed in this shift
    int DeskNumber = 1;
    int ShiftHours = 24;
    bool CashierProgrammed = false; // "PC01" given
    bool CashierLoggedIn = false;   // "5" + password given since the shift began
    int CashierNumber = 0;
    std::string CashierName;        // UTF-8
    TRegSimDocument Doc;            // the open document (Kind rdNone: none)
    int DocLines = 0, DocPayments = 0;  // "S2" counts of the document under way (or the refunds in a row)
    std::int64_t DocSum1 = 0, DocSum2 = 0;
    std::int64_t GrandTotal = 0;    // all sales ever, kopecks ("S1" sales total)
    std::int64_t ShiftSales = 0, ShiftReturns = 0, ShiftAnnuls = 0;
    std::int64_t CashInDrawer = 0;
    int ZCounter = 0;
    int DocCounter = 0;
    int LastFiscalNumber = 0;
    int AuxCounter = 0;
    std::string Serial = "ZT240MK0000001";   // 14 characters
    std::string AuxNumberText = "000000000000";
    std::string AuxText = "ZELTA-240MK   ";
    double Clock = 0;               // days since 30.12.1899
    std::uint8_t Params[21] = {};   // registrar parameters by number (2..20)
    std::string Header[8];          // device characters as sent
    int LastError = 0;              // registrar error shown in the status word
    int PaperOutLeft = 0;           // status requests still reporting paper out
    bool PaperOut = false;          // paper out until cleared
    int BusyLeft = 0;               // status requests still reporting busy
    bool NewFirmware = true;
    TRegSimDocKind LastKindClosed = rdNone;
};

struct TRegSimOptions {
    std::string DevicePassword = "480736";
    std::string CashierPassword = "90817";
    bool NewFirmware = true;
    bool BaudPacing = false;        // answer at the speed of 9600 baud 8E1
    std::string JournalPath;        // append the journal here too (UTF-8)
    double StartClock = 0;          // registrar clock at start; 0 = the machine's clock
    // The payment that covers a sale or an annulment closes it at once: the
    // printer's own behaviour, which the driver relies on (it checks the
    // sales total right after that payment). Off: only "18" /
    // "f80000000000" close them, for tests of those closing commands.
    bool CloseOnFullPayment = true;
    // The X report is a document of its own and takes a number of the
    // document counter, as the shift opening, the Z report and every receipt
    // do. Off: a registrar that leaves it uncounted.
    bool XReportIsDocument = true;
};

class TRegSim {
public:
    TRegSim(IFPtrStream& port, IFPtrClock& clock, TRegSimOptions options = {});
    ~TRegSim();
    TRegSim(const TRegSim&) = delete;
    TRegSim& operator=(const TRegSim&) = delete;

    // In-process: the pipe's pump calls Pump() after every write of the driver.
    void AttachPumped(TMemoryPipe& pipe);
    // Handles every byte that can be read now; returns when none is left.
    void Pump();
    // Its own thread, reading with short time-outs until Stop().
    void Start();
    void Stop();

    void AddFault(const TRegSimFault& fault);
    void ClearFaults();
    void SetPaperOut(bool out);     // paper out until cleared
    void SetLastError(int code);    // a registrar error shown until "e"
    // Moves the registrar clock (e.g. past the shift limit).
    void AdvanceClock(double days);
    // Changes the state directly (set up a test situation).
    template <class F> void Modify(F f) {
        std::lock_guard<std::mutex> g(Lock);
        f(St);
    }

    TRegSimState State() const;
    std::vector<std::string> Journal() const;
    // Every request received, in order: command and query data as sent,
    // "\x05" and "\x11" for status requests (ACKs are not kept).
    std::vector<std::string> Received() const;
    // Commands carried out (executed), in order.
    std::vector<std::string> Executed() const;
    // Frames refused for a wrong check byte or a missing ETX.
    int BadFrames() const;

    // Pure helpers.
    static std::string StatusBytes(const TRegSimState& st, std::uint8_t request);  // 2 bytes
    static std::string ReplyS1(const TRegSimState& st);
    static std::string ReplyS2(const TRegSimState& st);
    static std::string ReplyS3(const TRegSimState& st);
    static std::string ReplySV(bool newFirmware);
    static std::string FromDeviceText(std::string_view text);  // device characters -> UTF-8

private:
    enum TParse { ppIdle, ppData, ppCheck };
    struct TActiveFault {
        TRegSimFault F;
        int Seen = 0;
        int Hit = 0;
    };

    void OnByte(std::uint8_t b);
    void OnFrame(const std::string& data, bool good);
    void OnStatusRequest(std::uint8_t request);
    void OnQuery(const std::string& data, const TRegSimFault* fault);
    void OnCommand(const std::string& data, const TRegSimFault* fault);
    // Carries out one command; false (with LastError set) when refused.
    bool Execute(const std::string& cmd);
    bool ExecuteLine(const std::string& cmd);
    bool ExecutePayment(const std::string& cmd);
    bool CloseDocument(TRegSimDocKind kind);
    void BeginDocument(TRegSimDocKind kind);
    void ClearDocCounts();
    void PrintZ();
    void Print(const std::string& line);
    bool OverShiftLimit() const;
    void UpdateClock();
    const TRegSimFault* MatchFault(const std::string& request);
    void Send(const std::string& bytes, double delayMs = 0);
    void SendFrame(const std::string& data, const TRegSimFault* fault);
    void Loop();

    IFPtrStream& Port;
    IFPtrClock& Clk;
    TRegSimOptions Opt;
    TMemoryPipe::TEnd* PipeEnd = nullptr;

    mutable std::mutex Lock;
    TRegSimState St;
    std::int64_t ClockBaseMs = 0;
    double ClockBase = 0;
    std::vector<TActiveFault> Faults;
    std::vector<std::string> JournalLines, ReceivedLog, ExecutedLog;
    int Bad = 0;
    bool ResyncPending = false;
    std::string PendingStatus;

    TParse Parse = ppIdle;
    std::string FrameData;
    std::uint8_t FrameCheck = 0;

    std::thread Worker;
    std::atomic<bool> Running{false};
};
