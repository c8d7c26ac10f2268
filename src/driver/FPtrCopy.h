// The driver's working state behind its entry points: the copy of the sale
// receipt under way (kept so that a receipt the registrar may have missed can
// be annulled and registered again), the goods-line text, the registrar
// status for the workstation's reconciliation, and the device-command
// dispatcher that runs every command on the registrar.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevEntrs.h"
#include "FPtrDocs.h"
#include "FPtrSetup.h"
#include "POSTypes.h"

// What this driver announces: its command set, required, settings size, name.
extern const TDeviceInfo DriverInfo;
constexpr std::uint64_t kDriverCommandMask = 0x7E46AA1Eull;

// The copy of the current sale receipt.
class TFDoc {
public:
    std::vector<TSaleLine> Items;
    std::vector<TPaymentLine> Payments;
    TMoney Total = 0;     // sum of the lines' NetSum, negative quantities counting negatively
    TMoney Paid = 0;      // sum of the stored payments
    bool Replaying = false;  // a re-print runs: the copy is frozen
    TMoney Discount = 0;  // the receipt discount (positive) or markup (negative)

    // Each does nothing while Replaying. False (with LastError) when the copy
    // could not be stored; the copy is then as it was before the call.
    bool Clear();
    bool AddItem(const TSaleLine& line);
    bool AddPayment(const TPaymentLine& payment);
    std::string LastError;
};

// The 35-character text of a goods line: the name, and at its right end
// "quantity * unit price" (with the regional decimal separator) when the
// quantity is not exactly 1 or foPrintQuantity is set.
std::string BuildLineText(const TSaleLine& line, bool withPrice, bool newFirmware,
                          std::uint32_t options);

class TZeltaDriver {
public:
    TZeltaDriver(IFPtrStream& stream, IFPtrClock& clock, IFPtrErrorDialog* dialog = nullptr);
    TZeltaDriver(const TZeltaDriver&) = delete;
    TZeltaDriver& operator=(const TZeltaDriver&) = delete;

    TFPtrSettings CurrentSettings = FPtrDefaultSettings();  // the live block
    TDriverIni Ini;
    std::string IniPath;  // re-read at every open when set
    TFPtrLink Link;
    TFPtrDocs Docs;
    std::unique_ptr<TFDoc> ReceiptCopy;

    bool PaymentSinceLine = false;  // a payment came after the last annulment line
    bool StatusFresh = false;       // the registrar state was read when the last receipt completed
    bool ReprintDone = false;       // a re-print ran since the last status fill
    // The registrar's sales total held in the link record is not its current
    // one (a refresh failed, or a document ended unseen): it is read again
    // before the next receipt, whose check compares against it.
    bool SalesTotalStale = false;
    TPosCommandCallback StoredHostCallback = nullptr;  // stored, never called
    TKeyboardCallback KeyboardCallback = nullptr;
    IFPtrSetupDialog* SetupDialog = nullptr;  // the settings dialogs; none = setup refused

    // The entry points.
    bool Open(const void* settings);
    void Close();
    bool Check();
    std::int32_t GetInfo(void* buffer, std::int32_t size);
    bool Execute(std::uint32_t command, void* data, std::int32_t size);
    bool Setup(void* settings, std::int32_t size);
    bool GetDefaults(void* settings, std::int32_t size);

    // Annuls (dcAnnulLine) or registers again (dcSaleLine) the stored receipt.
    bool ReplayReceipt(int code);
    bool FillRegistrarState(TRegistrarStatus& status);

    static constexpr TMoney kReplayGap = 100 * kKopeck;  // 1.00

private:
    bool Dispatch(std::uint8_t code, void* data, std::int32_t size);
    bool SaleLine(const TSaleLine& line);
    bool ReceiptDiscount(TMoney value);
    bool Payment(const TPaymentLine& payment);
    bool AnnulLine(const TSaleLine& line);
    bool PrintText(const char* const* texts, std::size_t count);
    bool CashDocument(TFPtrDocType kind, const TCashRecord& record);
    bool CloseCashDocument();
    bool VerifyReceipt();
    void AbandonBegunDocument();
    bool CoveringPaymentTaken(const TPaymentLine& payment);
    TFDoc& Copy();
    void CopyFailed(const TFDoc& doc);
    bool ReleaseReceiptCopy();

    // Sales-total growth that re-prints caused beyond the receipts' own totals,
    // so the next status fill can tell it from a real difference.
    TMoney ReprintExcess = 0;
    bool ReprintExcessKnown = true;
    int ReprintDepth = 0;
};
