// Error codes of the fiscal printer driver, their texts and severities, and
// the driver's error dialog behind an interface (the Qt form, the plain
// fallback box, or a script in tests). Texts are UTF-8.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Codes kept in TFPtrInfo.ErrorCode: 1-11 are the registrar's own (from its
// status words), 1000-1017 the link's and the driver's, 2000 a notice.
enum TFPtrError : std::uint16_t {
    feNone = 0,
    feBusy = 1,
    feMemoryFull = 2,
    feMemoryError = 3,
    feFiscalError = 4,
    feCommandFailed = 5,
    feNoCashier = 6,
    feBadTax = 7,
    feBadParameter = 8,
    fePrinterFault = 9,
    fePaperOut = 10,
    feShiftLimit = 11,
    fePortUnavailable = 1000,
    feDeviceUnavailable = 1001,
    feExchangeError = 1002,
    feNoCommandReply = 1003,
    feNoQueryReply = 1004,
    feStatusFailed = 1005,
    feBadData = 1006,
    feNoState = 1007,
    feDocumentCreate = 1008,
    feBadDocumentType = 1009,
    feNoDocument = 1010,
    feShiftOpen = 1011,
    feDocumentOpen = 1012,
    feInternal = 1013,
    feReprintOffer = 1014,
    feNotSupported = 1015,
    feNotImplemented = 1016,
    feSystemError = 1017,
    feOldFirmware = 2000,
};

// Severity of an error for the work in hand (index of the severity notes).
enum TFPtrSeverity : int {
    fsRecoverable = 0,     // fixed without losing data
    fsDocumentLost = 1,    // the current receipt is cancelled
    fsCloseShift = 2,      // the shift must be closed first
    fsDeviceUnusable = 3,  // no work with the device is possible
};

// Dialog styles and results (the message-box codes the callers compare with).
enum : int {
    dsOk = 0,           // one button "Ok"
    dsYesNo = 4,        // "Да" / "Нет"
    dsRetryCancel = 5,  // "Повторить" / "Отмена"
};
enum : int {
    drCancel = 2,  // "Отмена", also "Ok"
    drRetry = 4,
    drYes = 6,
    drNo = 7,
};

struct TFPtrErrorText {
    std::string Text;  // may hold "\r\n"
    int Severity;
};
TFPtrErrorText GetFPtrErrorText(std::uint32_t code);
// The note shown after "Примечание: " for a severity 0..3.
std::string_view FPtrSeverityNote(int severity);

// Everything the dialog shows, decided without any widget.
struct TFPtrDialogLine {
    std::string Text;  // one physical line, no line break inside
    bool Bold = false;
};
struct TFPtrDialogView {
    std::uint32_t Code = 0;
    int Style = dsOk;              // the buttons shown (2000 forces dsOk)
    std::string Caption;
    std::vector<TFPtrDialogLine> Lines;
    std::string FallbackText;      // for the plain box: the code's text + the extra text
    // Layout in pixels: memo = lines x 17, bevel = memo + 30, form = memo + 110,
    // button tops = form - 60; the client width is 567.
    int MemoHeight = 0, BevelHeight = 0, FormHeight = 0, ButtonTop = 0;
    bool SetsErrorShown = true;    // false only for the old-firmware notice
};
TFPtrDialogView BuildFPtrDialogView(std::uint32_t code, int style, std::string_view extra);

// Shows a view and answers the pressed button's result (drCancel, drRetry,
// drYes, drNo). May throw when it cannot show anything; ShowFPtrError then
// falls back.
class IFPtrErrorDialog {
public:
    virtual ~IFPtrErrorDialog() = default;
    virtual int Show(const TFPtrDialogView& view) = 0;
};

// A dialog for tests: answers from a queue of results (drCancel once it runs
// dry) and keeps every view it was shown.
class TScriptedErrorDialog final : public IFPtrErrorDialog {
public:
    int Show(const TFPtrDialogView& view) override;
    void Answer(int result, int times = 1);   // appends to the script
    void SetDefault(int result) { Default = result; }
    std::vector<TFPtrDialogView> Shown;
    std::vector<std::uint32_t> Codes() const;

private:
    std::vector<int> Script;
    std::size_t Next = 0;
    int Default = drCancel;
};

// The dialog of last resort: writes the plain text to standard error and
// answers drCancel (every Retry/Cancel loop reads that as "Отмена").
class TStderrErrorDialog final : public IFPtrErrorDialog {
public:
    int Show(const TFPtrDialogView& view) override;
};

// The dialogs in use: the main one and the fallback for when it throws. Both
// default to TStderrErrorDialog; the driver library installs its Qt ones.
// The pointers are not owned.
void SetFPtrErrorDialogs(IFPtrErrorDialog* main, IFPtrErrorDialog* fallback);
IFPtrErrorDialog& FPtrErrorDialog();

// Set by every error dialog except the old-firmware notice; the documents
// clear it when one begins and the receipt check reads it.
extern bool ErrorShownInDocument;

// Shows the driver's error dialog and answers its result; never fails: when
// the dialog throws the fallback is shown, and when that throws too the answer
// is drCancel.
int ShowFPtrError(std::uint32_t code, int style = dsOk, std::string_view extra = {});
int ShowFPtrError(IFPtrErrorDialog& dialog, std::uint32_t code, int style, std::string_view extra);
