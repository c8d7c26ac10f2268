// The shift archive: the folder "SESSIONS" with one shift file per shift, and
// the manager that owns the current shift's file. It starts, takes up and
// finishes shifts and turns every document of the shift into a stored one.
#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "DevEntrs.h"
#include "SessnMng.h"

// The run sequence number of the T reports: 0 at start and for every new
// shift; the report writer raises it.
extern std::atomic<std::uint8_t> ReportRunSequence;

// What the archive stores of one receipt part of a sale. Texts are
// Windows-1251; the lines, client block and payments are written as given.
struct TReceiptPartData {
    std::int32_t ReceiptNumber = 0;
    TMoney Total = 0;
    TMoney Change = 0;
    std::span<const TSaleLine> Lines;
    const TClientBlock* Client = nullptr;   // the sale's client block, when set
    std::span<const TPaymentLine> Payments;
    TMoney ManualDiscount = 0;
    std::string DiscountUserName;
    std::int32_t DiscountUserNumber = 0;
    // Of the sale document the part belongs to.
    std::int32_t Reserved4 = 0;
    TDateTime StartTime = 0;
    bool Completed = false;
    std::string EmployeeCode;
};

// What the archive stores of a return or annulment.
struct TReturnDocumentData {
    TSeniorMode Kind = smReturn;            // smAnnulLine, smAnnulReceipt or smReturn
    std::int32_t RefDesk = 0;
    std::int32_t RefShift = 0;
    std::int32_t RefReceipt = 0;
    TDateTime FirstSendTime = 0;
    bool Reconciled = false;
    std::int32_t DocNumber = 0;
    TMoney Total = 0;
    std::span<const TSaleLine> Lines;
    const TClientBlock* Client = nullptr;
    std::span<const TPaymentLine> Refunds;
    TMoney ManualDiscount = 0;
    std::string DiscountUserName;
    std::int32_t DiscountUserNumber = 0;
};

class THistoryManager : public TSessionManager {
public:
    // The archive folder is "SESSIONS" in `dataFolder`; it is made when missing.
    explicit THistoryManager(const std::string& dataFolder);

    // The archive folder, with a trailing '/'.
    const std::string& ShiftFolder() const { return Folder; }
    // "s" + three digits of desk mod 100 + four digits of the shift + ext.
    static std::string ShiftFileName(std::int32_t desk, std::int32_t shift, const std::string& ext);
    // The shift number of a shift file name: its characters 5 to 8 as four
    // decimal digits, or 0 when they are anything else.
    static std::int32_t ShiftNumberOfName(const std::string& name);

    std::int32_t NextShiftNumber(std::int32_t desk);
    // A new current shift file from the registrar's status, read just before the
    // registrar opens its own shift.
    bool NewShift(std::int32_t desk, const TRegistrarStatus& status);
    // Opens the desk's current shift file and compares it with the registrar;
    // asks whether to go on when an open shift disagrees.
    bool ResumeShift(std::int32_t desk, const TRegistrarStatus& status);
    // The registrar counts fewer documents than the shift: the shift file
    // numbers documents the registrar never counted (a cash document it
    // refused, stored unconfirmed; a return stored cancelled after the devices
    // refused it). With the same Z counter, sales total and last fiscal number
    // nothing fiscal differs, and the shift goes on with the file's counter,
    // for its numbers only rise.
    static bool RegistrarCountsFewerDocuments(const TShiftRecord& shift, const TRegistrarStatus& status) {
        return shift.DocCounter >= 0 && status.DocCounter < static_cast<std::uint32_t>(shift.DocCounter);
    }
    // Gives the current file its final name (".dat" for an open shift, ".bad"
    // for an emergency); shift.Status becomes ssClosed. A failed rename is reported.
    bool FinishShift(TShiftRecord& shift);

    // Each appends one document and copies the header into dst, whatever the
    // result. On failure header and file stay as they were.
    bool WriteReceiptPart(TShiftRecord& dst, const TReceiptPartData& part);
    bool WriteReturnDocument(TShiftRecord& dst, const TReturnDocumentData& ret);
    bool WriteCashIn(TShiftRecord& dst, const TCashRecord& cash);
    bool WriteCashOut(TShiftRecord& dst, const TCashRecord& cash);
    bool WriteX1Report(TShiftRecord& dst);

    // Opens the current shift file in `reader` read-only, as it stood after the
    // last completed write: for a reader on another thread (the interim report).
    bool OpenReader(TSessionManager& reader) const;

    std::int32_t MaxShiftSeen = 0;
    TRegistrarStatus ResumeStatus{};

private:
    bool WriteCash(TShiftRecord& dst, const TCashRecord& cash, TDocumentKind kind);
    bool Store(TShiftRecord& dst, std::vector<std::uint8_t>& document, const TShiftRecord& before);
    bool Refuse(TShiftRecord& dst);

    std::string Folder;
};
