// The senior-cashier form: the senior cashier's menu with the current shift's
// state and totals, the shift, cash, report, return, annulment and archive
// buttons, and below them the archive and return area with its grid. Every
// button becomes a POS command; only the pair of return buttons sets the POS
// state before sending. The engine fills the form through
// TMainCashierFormView. 800 x 600 resource (640 x 480: MCashier6).
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "CashSale.h"

class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// ---- the grid of the archive browser ------------------------------------------
// A grid of text cells addressed (column, row); row 0 is the header row, which
// cannot be selected. Texts are UTF-8. The archive browser fills it; the
// command processor reads the selected row.
class IGrid {
public:
    virtual ~IGrid() = default;
    virtual int ColCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual int RowCount() const = 0;
    // At least the header row is kept.
    virtual void SetRowCount(int count) = 0;
    virtual int ColWidth(int column) const = 0;
    virtual void SetColWidth(int column, int width) = 0;
    // "" outside the grid.
    virtual std::string Cell(int column, int row) const = 0;
    // Outside the grid: nothing.
    virtual void SetCell(int column, int row, const std::string& text) = 0;
    // The selected row (above 0), or -1 when none.
    virtual int Row() const = 0;
    // Selects a row above 0; any other value clears the selection.
    virtual void SetRow(int row) = 0;
    // The first row shown under the header.
    virtual int TopRow() const = 0;
    virtual void SetTopRow(int row) = 0;
    // Every cell emptied; columns and rows kept.
    virtual void ClearCells() = 0;
    virtual void RepaintNow() = 0;
};

// IGrid over a table widget: no header views, row 0 drawn as the header.
class TTableGrid final : public IGrid {
public:
    explicit TTableGrid(QTableWidget& table) : FTable(table) {}
    int ColCount() const override;
    void SetColCount(int count) override;
    int RowCount() const override;
    void SetRowCount(int count) override;
    int ColWidth(int column) const override;
    void SetColWidth(int column, int width) override;
    std::string Cell(int column, int row) const override;
    void SetCell(int column, int row, const std::string& text) override;
    int Row() const override;
    void SetRow(int row) override;
    int TopRow() const override;
    void SetTopRow(int row) override;
    void ClearCells() override;
    void RepaintNow() override;

private:
    QTableWidget& FTable;
};

// ---- the form resource ------------------------------------------------------------

// One label: its name, design caption (UTF-8), place, font height in pixels
// and whether it shows a value (value labels are drawn in the caption colour).
struct TSeniorLabelDef {
    const char* Name;
    const char* Caption;
    QPoint Pos;
    int FontHeight;
    bool Value;
};
constexpr int kSeniorLabels = 20;
constexpr int kPanelLabels = 7;

// One button: its name, caption (UTF-8) and bounds.
struct TSeniorButtonDef {
    const char* Name;
    const char* Caption;
    QRect Bounds;
};
constexpr int kSeniorButtons = 10;  // on the form
constexpr int kPanelButtons = 3;    // in Panel1

// The nine command buttons that DisableAllButtons disables, in its order.
constexpr int kCommandButtons = 9;
extern const std::array<const char*, kCommandButtons> SeniorCommandButtons;

// The figures of the form resource that differ between the two sizes.
struct TSeniorGeometry {
    QSize Client;
    std::array<TSeniorLabelDef, kSeniorLabels> Labels;
    std::array<TSeniorButtonDef, kSeniorButtons> Buttons;
    int ButtonFontHeight;
    QRect Button11;
    QRect imgGlyph;
    int PanelHeight;                                   // Panel1 at the bottom, full width
    int PanelFontHeight;
    QSize Grid;                                        // sgView at the panel's left
    int GridFontHeight;
    std::array<TSeniorButtonDef, kPanelButtons> PanelButtons;  // bounds inside Panel1
    std::array<TSeniorLabelDef, kPanelLabels> PanelLabels;     // places inside Panel1
};
extern const TSeniorGeometry SeniorGeometry800;

// The check timer's interval.
constexpr int kCheckInterval = 500;

class TMainCashierForm800 : public QWidget {
    Q_OBJECT
public:
    explicit TMainCashierForm800(QWidget* parent = nullptr);
    ~TMainCashierForm800() override;

    // ---- components ---------------------------------------------------------
    QPushButton* btnSessControl = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnItemAnn = nullptr;
    QPushButton* btnCheckAnn = nullptr;
    QPushButton* btnItemRet = nullptr;
    QPushButton* btnRetItemUnk = nullptr;
    QPushButton* btnX1Report = nullptr;
    QPushButton* btnStartView = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* Button11 = nullptr;  // focus holder
    QLabel* imgGlyph = nullptr;       // the glyph of the bit buttons, hidden
    QTimer* tmrCheck = nullptr;
    QFrame* Panel1 = nullptr;         // archive and return area
    QTableWidget* sgView = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnCloseCheck = nullptr;
    QPushButton* btnCancelCheck = nullptr;

    // A label by name ("Label1" .. "Label27"); nullptr for a name it does not have.
    QLabel* Label(const std::string& name) const;
    // A button of the form or of Panel1 by name; nullptr when none.
    QPushButton* Button(const std::string& name) const;
    // The archive browser's grid.
    IGrid& Grid() { return *FGrid; }

    // ---- what the engine uses (names as on the form, texts UTF-8) -------------
    // Text of a label or caption of a button; false for a name it does not have.
    bool SetControlText(const std::string& name, const std::string& text);
    std::string ControlText(const std::string& name) const;
    // Enables or disables a control, touching it only when its state changes.
    bool SetControlEnabled(const std::string& name, bool enabled);
    bool ControlEnabled(const std::string& name) const;
    bool SetControlVisible(const std::string& name, bool visible);
    // Makes a control the form's active control.
    bool SetActiveControl(const std::string& name);

    // ---- event handlers -----------------------------------------------------
    void DisableAllButtons();
    void btnSessControlClick();
    void btnImportClick();
    void btnExportClick();
    void btnX1ReportClick();
    void btnItemRetClick();
    void btnRetItemUnkClick();
    void btnStartViewClick();
    void btnItemAnnClick();
    void btnCheckAnnClick();
    void btnBackClick();
    void sgViewDblClick();
    void btnCloseCheckClick();
    void btnCancelCheckClick();
    void tmrCheckTimer();

protected:
    TMainCashierForm800(const TSeniorGeometry& geometry, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void CreateComponents();
    void LayoutPanel();
    // Sends a cash command and, when the engine took it, asks for the amount.
    void CashOperation(std::uint32_t command);

    const TSeniorGeometry& FGeometry;
    std::unique_ptr<TTableGrid> FGrid;
};

// The senior-cashier form of the run (either size); nullptr until the start-up
// creates it. Not owned here.
extern TMainCashierForm800* MainCashierForm800;

// The engine's view of the senior-cashier form: every call goes to
// MainCashierForm800 and does nothing while there is none.
class TMainCashierFormView final : public TSeniorFormView {
public:
    void SetCaption(const std::string& text) override;
    void SetLabel(const std::string& name, const std::string& text) override;
    void SetPanelEnabled(const std::string& name, bool enabled) override;
    void SetPanelVisible(const std::string& name, bool visible) override;
    void SetButtonCaption(const std::string& name, const std::string& text) override;
    bool ButtonEnabled(const std::string& name) const override;
    void SetButtonEnabled(const std::string& name, bool enabled) override;
    void SetActiveControl(const std::string& name) override;
    // Shown maximised, not modally.
    void ShowForm() override;
};
