// The archive viewer's readers over a stored shift file: the shift list of
// the desk, the receipt list of the shift, each receipt loaded as a receipt
// part with its lines level, the card and cash payment look-ups, and the
// write-back of a loaded receipt.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "HistrMng.h"
#include "MCashier8.h"
#include "POSSet.h"
#include "POSStat.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ViewerLogic.h"

namespace {
// A grid of text cells in memory.
class TGrid final : public IGrid {
public:
    int ColCount() const override { return Cols; }
    // Each change of size goes through Resize, which blanks the whole grid, so text set before it
    // is gone. A negative count becomes 0, and then no cell is inside.
    void SetColCount(int count) override {
        Cols = std::max(0, count);
        Resize();
    }
    int RowCount() const override { return Rows; }
    void SetRowCount(int count) override {
        Rows = std::max(1, count);
        Resize();
    }
    int ColWidth(int) const override { return 64; }
    void SetColWidth(int, int) override {}
    // A read outside the grid gives an empty string and a write there is dropped, so a position
    // taken from a damaged file cannot reach past the vector.
    std::string Cell(int c, int r) const override { return Inside(c, r) ? Cells[Index(c, r)] : std::string(); }
    void SetCell(int c, int r, const std::string& text) override {
        if (Inside(c, r)) Cells[Index(c, r)] = text;
    }
    int Row() const override { return Selected; }
    // Kept as given, even beyond the last row; Cell and SetCell do their own range check.
    void SetRow(int row) override { Selected = row; }
    int TopRow() const override { return 1; }
    void SetTopRow(int) override {}
    void ClearCells() override { std::fill(Cells.begin(), Cells.end(), std::string()); }
    void RepaintNow() override {}

private:
    void Resize() { Cells.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols), std::string()); }
    bool Inside(int c, int r) const { return c >= 0 && c < Cols && r >= 0 && r < Rows; }
    // Cells lie row by row: with 4 columns, column 1 of row 2 is element 2 * 4 + 1 = 9.
    std::size_t Index(int c, int r) const { return static_cast<std::size_t>(r) * static_cast<std::size_t>(Cols) + c; }
    int Cols = 0, Rows = 1, Selected = -1;
    std::vector<std::string> Cells;
};

class TSurface final : public TViewerSurface {
public:
    IGrid* Grid() override { return &TheGrid; }
    void SetLabelText(const std::string&, const std::string&) override {}
    void SetLabelVisible(const std::string&, bool) override {}
    TGrid TheGrid;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    PosSettings = DefaultPosSettings();
    PosSettings.DeskNumber = 7;
    fuzz::WriteFile(fuzz::PathOf("SESSIONS/s0070001.dat"), fuzz::Bytes(data, size));
    THistoryManager history(fuzz::Folder());
    // The globals set here point at locals of this run, so they must be cleared before the
    // function returns, or the next input would start with dangling pointers.
    PosHistory = &history;
    TSurface surface;
    SetViewerSurface(&surface);
    ResetViewerState();

    BrowseArchive(7, 0, 0);
    if (BrowseArchive(7, 1, 0)) {
        // Every receipt the list shows, through the browser's own file.
        std::vector<std::int32_t> numbers;
        TSessionManager file;
        if (file.OpenShiftFile(fuzz::PathOf("SESSIONS/s0070001.dat"), faReadOnly)) {
            file.EnumUsers([&](TSessionManager& u) {
                u.EnumDocuments([&](TSessionManager& d) {
                    // The cap of 16 bounds the work one input can cause; documents after that are
                    // still visited but not noted.
                    if (numbers.size() < 16) numbers.push_back(d.DocHeader.DocNumber);
                    return false;
                });
                return false;
            });
        }
        for (std::int32_t n : numbers) {
            // The numbers were gathered before this loop, so the write-back at its end cannot
            // change the list being walked.
            if (!BrowseArchive(7, 1, n) || !PosBrowsePart) continue;
            FindCardPayment(PosBrowsePart, "4276=1", 6);
            FindNonCardPayment(PosBrowsePart);
            SaveArchivedPart(PosBrowseFile, PosBrowsePart);
        }
    }
    // The browser is closed and its state reset while the history and the surface still exist;
    // only then are the global pointers dropped.
    CloseArchiveBrowser();
    ResetViewerState();
    SetViewerSurface(nullptr);
    PosHistory = nullptr;
    return 0;
}
