// The sale screen: section tabs on the left, the 7 x 5 goods grid, the control
// panel under it, the receipt list on the right, the header line on top and
// the status line at the bottom. Every touch becomes a POS command; the form
// never changes the POS state itself. 800 x 600 layout (640 x 480: Cashier6).
#pragma once
#include <QFrame>
#include <QListWidget>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PosView.h"
#include "ScrCfg.h"

class QLabel;
class QMouseEvent;
class QToolButton;
class TRoundedPanel;

// ---- unit variables ----------------------------------------------------------
// Index in ScreenSections of the page on the first tab.
extern std::int32_t FirstSection;
// Index of the page whose buttons fill the grid; kNoSection = none.
extern std::int32_t SelectedSection;
// +1 after "Скидка", -1 after "Наценка"; the engine reads it when it asks for
// the percent.
extern std::int32_t DiscountSign;
constexpr std::int32_t kNoSection = 0x7FFFFFFF;

constexpr int kSectionTabs = 9;

// The font a receipt line is drawn in: the list's own when the line fits the
// list's width, else the same face made small enough for every character (the
// header's rule of dashes alone is cut by the list, as it is meant to run across).
QFont ReceiptLineFont(const QFont& listFont, const QString& text, int width);

// The receipt list: fixed rows of 20 pixels, drawn by the form.
class TReceiptListBox : public QListWidget {
public:
    explicit TReceiptListBox(QWidget* parent = nullptr);
    // The first visible line, and scrolling a line to the top (as far as the
    // list's length allows).
    int TopIndex();
    void SetTopIndex(int index);
    // Lays the rows out now, so scroll positions are exact at once.
    void SyncLayout();
};

// The text-list operations over a list widget (texts UTF-8). Indexes outside
// the list change nothing; an insertion past the end appends.
class TListBoxTextList final : public ITextList {
public:
    explicit TListBoxTextList(TReceiptListBox& list) : FList(list) {}
    void Insert(int index, const std::string& text) override;
    void Replace(int index, const std::string& text) override;
    void Remove(int index) override;
    void Clear() override;
    int Count() const override;
    std::string Line(int index) const override;
    int TopIndex() const override;
    void SetTopIndex(int index) override;
    int Selected() const override;
    void SetSelected(int index) override;
    void RepaintNow() override;

private:
    TReceiptListBox& FList;
};

// A section tab: a bevelled panel; a click on it or on its label selects the page.
class TSectionTab : public QFrame {
public:
    explicit TSectionTab(QWidget* parent = nullptr);
    int Tag = 0;
    std::function<void(TSectionTab* sender)> OnClick;
    // Raised bevel of width 3, or none (the selected look).
    void SetRaised(bool raised);
    bool Raised() const { return frameShape() != QFrame::NoFrame; }
    void SetColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool FClicking = false;
};

// One row of the control panel.
struct TControlButtonDef {
    const char* Caption;  // UTF-8; nullptr: the page toggle's arrow
    const char* Name;
    int Page;             // 1, 2, or 0 for both
};
constexpr int kControlButtons = 9;
extern const TControlButtonDef ControlButtonDefs[kControlButtons];

// The figures that differ between the two sizes.
struct TCashierGeometry {
    QSize Client;               // design client area
    int ListBoxWidth;
    int ListFontHeight;         // pixels
    int Panel5Width;
    int ControlsTop;
    int ControlsWidth;
    QSize TabSize;
    int TabStep;                // tab i at top i * TabStep + 1
    QSize GoodsSize;
    int GoodsStepX, GoodsStepY; // button (c, r) at c * StepX + Left, r * StepY + Top
    int GoodsLeft, GoodsTop;
    int GoodsFontPoints;
    QSize ButtonSize;           // control buttons
    int ButtonTop;
    std::array<int, kControlButtons> ButtonLefts;  // -1: the form has no such button
};
extern const TCashierGeometry CashierGeometry800;

// The waits and the touch rule's look at the cursor, replaceable for tests.
struct TCashierHooks {
    std::function<void(int ms)> Pause;  // default: the GUI thread sleeps
    std::function<QPoint()> CursorPos;  // default: the mouse cursor's screen position
    std::function<void()> ReplayClick;  // default: ReplayClickAtCursor
};

// A fresh left click at the cursor's position, injected once the left button
// is up (first look 30 ms from now, then every 30 ms).
void ReplayClickAtCursor();

// The arrow caption of the page toggle for the symbol codes 0xE0 (pages
// forward, page 1 shown) and 0xDF (back, page 2 shown).
QString PageToggleCaption(int code);

class TCashierForm800 : public QWidget {
    Q_OBJECT
public:
    explicit TCashierForm800(QWidget* parent = nullptr);
    ~TCashierForm800() override;

    // ---- components ---------------------------------------------------------
    QLabel* Panel8 = nullptr;          // header line
    QFrame* Panel1 = nullptr;
    QFrame* Panel4 = nullptr;          // section tabs
    QFrame* Panel5 = nullptr;          // goods buttons
    QFrame* pnlControls = nullptr;     // control panel
    QFrame* Panel9 = nullptr;          // the two tab-page buttons
    QToolButton* SpeedButton2 = nullptr;  // previous nine tabs
    QToolButton* SpeedButton1 = nullptr;  // next nine tabs
    QFrame* Panel2 = nullptr;
    TReceiptListBox* ListBox1 = nullptr;
    QFrame* Panel7 = nullptr;
    QLabel* StatusLabel = nullptr;     // status line

    // Run-time controls.
    TSectionTab* SectionTab(int i) const { return FSectionTabs[i]; }
    QLabel* SectionLabel(int i) const { return FSectionLabels[i]; }
    TRoundedPanel* GoodsButton(int c, int r) const { return FGoodsButtons[r][c]; }
    QLabel* GoodsLabel(int c, int r) const { return FGoodsLabels[r][c]; }
    // The record a visible goods button shows (its own copy); nullptr when hidden.
    const TScreenButton* GoodsRecord(int c, int r) const;
    // A control button by name (nullptr when this form has none of that name).
    TRoundedPanel* ControlButton(const char* name) const;
    // 0xE0 while page 1 of the control panel is shown, 0xDF for page 2.
    int PageToggleCode() const { return FPageToggleCode; }

    // ---- what the engine and the view layer use -----------------------------
    // Up to nine tabs from page `first`.
    void ShowSections(const TScreenSections& pages, int first);
    // Fills the goods grid from page `index`.
    void SelectSection(const TScreenSections& pages, int index);
    void SetSelectedSection(int index) { SelectedSection = index; }
    // A sale document exists, is neither closed nor cancelled, and its first
    // receipt part has a line.
    static bool IsCheckValidForPay();
    // The receipt list.
    ITextList& ReceiptList() { return *FReceiptList; }
    // Text of "StatusLabel", "Panel8" or a control button by name (UTF-8);
    // false for a name the form does not have.
    bool SetControlText(const std::string& name, const std::string& text);
    std::string ControlText(const std::string& name) const;
    // Repaints a component by name at once; an empty name repaints the whole form.
    void RepaintNow(const std::string& name = {});

    TCashierHooks Hooks;

    // ---- event handlers -----------------------------------------------------
    void FormShow();
    void SectionClick(TSectionTab* sender);
    void SpeedButton2Click();
    void SpeedButton1Click();
    void ButtonMouseDown(TRoundedPanel* sender, QMouseEvent* event);
    void ButtonMouseUp(TRoundedPanel* sender, Qt::MouseButton button);
    void ButtonClick(TRoundedPanel* sender);
    void FlatButtonMouseDown(TRoundedPanel* sender, QMouseEvent* event);
    void FlatButtonMouseUp(TRoundedPanel* sender, QMouseEvent* event);
    void btnCountClick();
    void btnEnterPayClick();
    void btnCancelClick();
    void btnExitClick();
    void btnOtherClick();
    void btnVaucherClick();
    void btnDinnerClick();
    void btnSkidkaClick();
    void btnNacenkaClick();
    void DiscountSurcharge();

protected:
    TCashierForm800(const TCashierGeometry& geometry, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void CreateScreenControls();
    void CreateControlPanel();
    void CreateSectionTab(QWidget* parent, int i);
    void CreateGoodsButton(QWidget* parent, int c, int r);
    void CreateButtonLabel(TRoundedPanel* button, int c, int r);
    void LayoutPanels();
    void VoucherOrDinner(std::uint32_t command);
    // The goods button of a press (grid position), or false.
    bool FindGoodsButton(const TRoundedPanel* button, int& c, int& r) const;
    // The header line, in a size that holds all of it.
    void SetHeaderText(const QString& text);
    // The design fonts of the captions of the tabs and of the goods buttons.
    QFont TabCaptionFont() const;
    QFont GoodsCaptionFont() const;

    const TCashierGeometry& FGeometry;
    std::unique_ptr<TListBoxTextList> FReceiptList;
    std::array<TSectionTab*, kSectionTabs> FSectionTabs{};
    std::array<QLabel*, kSectionTabs> FSectionLabels{};
    std::array<std::array<TRoundedPanel*, kScreenColumns>, kScreenRows> FGoodsButtons{};
    std::array<std::array<QLabel*, kScreenColumns>, kScreenRows> FGoodsLabels{};
    std::array<std::array<std::optional<TScreenButton>, kScreenColumns>, kScreenRows> FGoodsRecords{};
    std::array<TRoundedPanel*, kControlButtons> FControlButtons{};
    int FPageToggleCode = 0xE0;
};

// The sale screen of the run (either size); nullptr until the start-up creates it.
extern TCashierForm800* CashierForm800;
