/*
 * Connects the archive browser to the senior-cashier form and to the processor. Label and grid
 * calls go through a surface that looks up MainCashierForm800 at each call, so they do nothing
 * while there is no form; the processor's archive calls are passed on to the free browser
 * functions of the same names.
 */
#include "Viewer.h"

#include <QLabel>

#include "Cp1251.h"
#include "MCashier8.h"

IGrid* TSeniorViewerSurface::Grid() { return MainCashierForm800 ? &MainCashierForm800->Grid() : nullptr; }

void TSeniorViewerSurface::SetLabelText(const std::string& name, const std::string& text) {
    // Through the form, which sizes the label to its new text.
    if (MainCashierForm800 && MainCashierForm800->Label(name)) MainCashierForm800->SetControlText(name, text);
}

void TSeniorViewerSurface::SetLabelVisible(const std::string& name, bool visible) {
    if (QLabel* l = MainCashierForm800 ? MainCashierForm800->Label(name) : nullptr) l->setVisible(visible);
}

bool TArchiveBrowserView::BrowseArchive(std::int32_t desk, std::int32_t shift, std::int32_t receipt) {
    // The leading :: is needed: without it the member would call itself without end.
    return ::BrowseArchive(desk, shift, receipt);
}

void TArchiveBrowserView::CloseArchiveBrowser() { ::CloseArchiveBrowser(); }

bool TArchiveBrowserView::SaveArchivedPart(TSessionManager* file, TReceiptPart* part) {
    return ::SaveArchivedPart(file, part);
}

TPaymentLine* TArchiveBrowserView::FindCardPayment(TReceiptPart* part, const char* text, std::int32_t length) {
    return ::FindCardPayment(part, text, length);
}

TPaymentLine* TArchiveBrowserView::FindNonCardPayment(TReceiptPart* part) { return ::FindNonCardPayment(part); }

int TArchiveBrowserView::SelectedGridRow() {
    IGrid* grid = ViewerSurface() ? ViewerSurface()->Grid() : nullptr;
    return grid ? grid->Row() : -1;
}

std::string TArchiveBrowserView::GridCell(int column, int row) {
    IGrid* grid = ViewerSurface() ? ViewerSurface()->Grid() : nullptr;
    return grid ? plat::Utf8ToCp1251(grid->Cell(column, row)) : std::string();
}

void InstallArchiveViewer() {
    // Static, because the browser keeps only the pointer and uses it long after this function
    // returns.
    static TSeniorViewerSurface surface;
    SetViewerSurface(&surface);
    InstallBrowseArguments();
}
