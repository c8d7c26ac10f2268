// The return form: the return or annulment document while the senior cashier
// builds it (number, total, the goods line being added, the list of return
// lines and refunds, a status text). It floats above the senior-cashier form
// and has no buttons: on activation it opens the keypad or the closing
// question that the engine asked for, once. Everything it shows is written by
// the engine. 800 x 600 resource (640 x 480: RetAnnFU6).
#pragma once
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "CashProc.h"  // TReturnInputMode
#include "PosView.h"

class QFrame;
class QLabel;

// ---- the list --------------------------------------------------------------------
// The text-list operations over a list widget (texts UTF-8), the widget found
// anew on every call: without one, writes change nothing and the list counts
// no lines. A negative index changes nothing; an insertion past the end
// appends; other indexes outside the list change nothing.
class TListWidgetTextList final : public ITextList {
public:
    using TResolver = std::function<QListWidget*()>;
    explicit TListWidgetTextList(TResolver resolver) : FResolver(std::move(resolver)) {}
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
    QListWidget* List() const { return FResolver ? FResolver() : nullptr; }
    TResolver FResolver;
};

// ---- the form resource ---------------------------------------------------------------

// Colours of the form's labels.
enum TRetLabelColor : int { rlcInactiveCaption = 0, rlcActiveCaption, rlcRed, rlcBtnText };

struct TRetLabelDef {
    const char* Name;
    const char* Caption;   // UTF-8
    QRect Bounds;          // an empty size: sized to the caption
    TRetLabelColor Color;
    bool Visible;
    bool Centred;          // centred with word wrap in its bounds
};
// Label1 .. Label17 but Label5 (the form has none) and Label14 (in Panel1).
constexpr int kRetLabels = 15;

// The figures of the form resource that differ between the two sizes. Font
// heights in pixels.
struct TRetAnnGeometry {
    QSize Client;
    int FontHeight;
    std::array<TRetLabelDef, kRetLabels> Labels;
    QSize ListBox1;        // at the left
    int ListFontHeight;
    int ListRowHeight;
    int PanelHeight;       // Panel1 at the bottom, full width
    QPoint Label14;        // inside Panel1
};
extern const TRetAnnGeometry RetAnnGeometry800;

class TRetAnnForm800 : public QWidget {
    Q_OBJECT
public:
    explicit TRetAnnForm800(QWidget* parent = nullptr);
    ~TRetAnnForm800() override;

    // ---- components ---------------------------------------------------------
    QListWidget* ListBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label14 = nullptr;  // status text

    // A label by its number on the form (1 .. 17); nullptr for one it does not have.
    QLabel* LabelOf(int number) const;
    QLabel* Label(const std::string& name) const;

    // The pending input request, written by the engine.
    TReturnInputMode InputMode = rimGoodsCode;

    // The list as the engine writes it.
    ITextList& List() { return *FList; }

    // Text of a label by name ("Label2", ...); false for a name it does not have.
    bool SetControlText(const std::string& name, const std::string& text);
    std::string ControlText(const std::string& name) const;
    bool SetControlVisible(const std::string& name, bool visible);

    // ---- event handlers -----------------------------------------------------
    // Opens the keypad or the question of InputMode, then InputMode := rimNone.
    // The answer is handled as a POS command before this returns, and that
    // handling may set a new mode and call this again, nested.
    void FormActivate();

protected:
    TRetAnnForm800(const TRetAnnGeometry& geometry, QWidget* parent);
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Each showing centres the form over the senior-cashier form (over the
    // screen when there is none), so that it never covers the form's command
    // buttons by standing in a corner.
    void showEvent(QShowEvent* event) override;

private:
    void CreateComponents();
    void LayoutPanel();

    const TRetAnnGeometry& FGeometry;
    std::unique_ptr<TListWidgetTextList> FList;
};

// The return form while a return or annulment is in progress; nullptr otherwise.
extern TRetAnnForm800* RetAnnForm800;

// Creates the form when there is none (TRetAnnForm640 when ScreenClass is 0,
// else TRetAnnForm800) and stores it in RetAnnForm800; otherwise keeps the
// existing form and its contents.
void CreateRetAnnForm();
// Hides the form, releases it once control is back in the event loop (it may
// be freed from inside its own activation) and sets RetAnnForm800 to nullptr.
void FreeRetAnnForm();

// The return form's list as the view layer and the return document write it:
// the list of whichever return form exists, nothing while there is none.
ITextList& RetAnnFormList();
