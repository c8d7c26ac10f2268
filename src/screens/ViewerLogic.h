// The archive browser: walks the stored shifts of this desk and of the other
// desks of the network list on four levels (desks, the shifts of a desk, the
// fiscal receipts of a shift, the goods lines of a receipt) in the senior
// form's grid, loads the receipt of the last level for returns and
// annulments, and writes it back after a finished one. It changes no POS
// state and sends no POS command. The logic works on IGrid and a small label
// surface only, so it runs without widgets. GUI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "POSTypes.h"

class IGrid;
class TSessionManager;
struct TReceiptPart;

// What the browser writes besides the grid: the grid itself and the three
// browse labels of the senior form ("Label22" .. "Label27"). Texts UTF-8.
class TViewerSurface {
public:
    virtual ~TViewerSurface() = default;
    // The archive grid; nullptr while there is no form.
    virtual IGrid* Grid() = 0;
    virtual void SetLabelText(const std::string& name, const std::string& text) = 0;
    virtual void SetLabelVisible(const std::string& name, bool visible) = 0;
};

// The current surface (not owned); nullptr: no grid, labels go nowhere.
TViewerSurface* ViewerSurface();
void SetViewerSurface(TViewerSurface* surface);

// The arguments of the latest BrowseArchive call, stored first in every call.
extern std::int32_t ViewerDesk;
extern std::int32_t ViewerShift;
extern std::int32_t ViewerReceipt;

// Makes the return document take its source receipt from the browser's latest
// arguments (installs LastBrowseArguments).
void InstallBrowseArguments();

// Shows the level its arguments name: desk 0 the desk list; a desk and shift 0
// its shifts; desk and shift with receipt 0 the receipts of that shift; all
// three the lines of that receipt. True when the level could be shown; the
// browse variables tell which level was reached.
bool BrowseArchive(std::int32_t desk, std::int32_t shift, std::int32_t receipt);
// Frees the loaded receipt and the browser's shift file, clears the labels
// and empties the grid (no rows, no columns).
void CloseArchiveBrowser();
// Opens the shift file of desk and shift in PosBrowseFile (created when
// missing): ".cur" first for the current shift number, else ".dat"; then
// ".cur", then ".bad".
bool OpenArchivedShift(std::int32_t desk, std::int32_t shift);

// The receipt part of the document that `file` loaded last, its lines and
// payments backed by a stored copy of the whole document. A part held in
// `part` before is freed first. False, with `part` empty, for a document that
// is not a fiscal sale receipt (a damaged one is reported by the shift file).
bool LoadArchivedPart(TSessionManager* file, TReceiptPart*& part);
// Writes the part's returned quantities and used payment amounts back into
// the document loaded in `file`, in place. A failed write shows
// "Исходный чек продаж не был модифицирован!".
bool SaveArchivedPart(TSessionManager* file, TReceiptPart* part);
// Frees a part made by LoadArchivedPart; part := nullptr.
void FreeBrowsePart(TReceiptPart*& part);

// The first payment of the part paid by exactly this card data and not yet
// wholly refunded; nullptr when none.
TPaymentLine* FindCardPayment(TReceiptPart* part, const char* text, std::int32_t length);
// The first payment of the part by a means other than a card; nullptr when none.
TPaymentLine* FindNonCardPayment(TReceiptPart* part);

// The four levels, each filling `grid`.
bool ShowDeskList(IGrid& grid);
bool ShowShiftList(std::int32_t desk, IGrid& grid, std::int32_t selection);
bool ShowReceiptList(TSessionManager* file, IGrid& grid, std::int32_t selection);
bool ShowReceiptLines(const TReceiptPart* part, IGrid& grid);

// The browse variable and its label pair: v shown in decimal, 0 hides the caption.
void SetBrowseDesk(std::int32_t value);
void SetBrowseShift(std::int32_t value);
void SetBrowseReceipt(std::int32_t value);

// The goods code of a line as the lines level shows it (13 characters, UTF-8).
std::string FormatGoodsCode(std::int64_t itemKey);

// Frees what the browser holds and clears its variables (tests).
void ResetViewerState();
