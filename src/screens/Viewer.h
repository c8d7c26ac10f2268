// The archive browser on the senior-cashier form: the label surface over
// MainCashierForm800 (its grid sgView and the browse labels) and the archive
// part of the processor's view, which a full processor view derives from.
#pragma once
#include <cstdint>
#include <string>

#include "CashProc.h"
#include "ViewerLogic.h"

// The surface of the form of the run: the grid and labels of
// MainCashierForm800, nothing while there is none.
class TSeniorViewerSurface final : public TViewerSurface {
public:
    IGrid* Grid() override;
    void SetLabelText(const std::string& name, const std::string& text) override;
    void SetLabelVisible(const std::string& name, bool visible) override;
};

// The archive operations of the processor's view, answered by the browser.
class TArchiveBrowserView : public TProcessorView {
public:
    bool BrowseArchive(std::int32_t desk, std::int32_t shift, std::int32_t receipt) override;
    void CloseArchiveBrowser() override;
    bool SaveArchivedPart(TSessionManager* file, TReceiptPart* part) override;
    TPaymentLine* FindCardPayment(TReceiptPart* part, const char* text, std::int32_t length) override;
    TPaymentLine* FindNonCardPayment(TReceiptPart* part) override;
    // The grid's selected row (above 0) or -1, and a cell's text as the
    // processor reads it (Windows-1251, as typed texts are).
    int SelectedGridRow() override;
    std::string GridCell(int column, int row) override;
};

// Puts the browser on the senior-cashier form: the surface above becomes the
// browser's and the return document takes its source receipt from it. Called
// once by the start-up.
void InstallArchiveViewer();
