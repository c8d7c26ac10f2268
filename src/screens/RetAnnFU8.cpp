/*
 * Builds the return form from a geometry table, lets the engine write its labels and list, and
 * turns a pending input request into a keypad or a question when the window is activated. Labels
 * are found by object name, and the list is reached through an adapter that looks up its widget on
 * each call. RetAnnForm800 holds the current form: CreateRetAnnForm fills it, and FreeRetAnnForm
 * empties it before the window is deleted. Activation can run nested and can outlive the form, so
 * its handlers take care what they touch afterwards.
 */
#include "RetAnnFU8.h"

#include <QAbstractItemView>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "CashSale.h"
#include "FormFont.h"
#include "MCashier8.h"
#include "RetAnnFU6.h"
#include "ServiceLib.h"
#include "ShowNote.h"

TRetAnnForm800* RetAnnForm800 = nullptr;

// The figures depend on each other: the client height of 329 less the panel's 35 leaves 294, the
// list's height, so the list ends where the panel begins.
const TRetAnnGeometry RetAnnGeometry800 = {
    /*Client*/ {758, 329},
    /*FontHeight*/ 19,
    /*Labels*/ {{
        {"Label1", "Чек №", {576, 8, 0, 0}, rlcInactiveCaption, true, false},
        {"Label2", "333333", {648, 8, 0, 0}, rlcActiveCaption, true, false},
        {"Label3", "итог:", {576, 32, 0, 0}, rlcInactiveCaption, true, false},
        {"Label4", "00000000", {648, 32, 0, 0}, rlcActiveCaption, true, false},
        {"Label17", "Добавить:", {608, 64, 0, 0}, rlcInactiveCaption, false, false},
        {"Label6", "кол-во", {576, 88, 0, 0}, rlcInactiveCaption, false, false},
        {"Label7", "", {656, 88, 0, 0}, rlcRed, true, false},
        {"Label8", "цена", {576, 112, 0, 0}, rlcInactiveCaption, false, false},
        {"Label9", "", {656, 112, 0, 0}, rlcBtnText, true, false},
        {"Label10", "скидка", {576, 136, 0, 0}, rlcInactiveCaption, false, false},
        {"Label11", "", {656, 136, 0, 0}, rlcBtnText, true, false},
        {"Label12", "сумма", {576, 160, 0, 0}, rlcInactiveCaption, false, false},
        {"Label13", "", {656, 160, 0, 0}, rlcBtnText, true, false},
        {"Label15", "Чек возврата товара", {568, 192, 200, 65}, rlcInactiveCaption, false, true},
        {"Label16", "", {568, 264, 201, 0}, rlcRed, true, true},
    }},
    /*ListBox1*/ {561, 294},
    /*ListFontHeight*/ 17,
    /*ListRowHeight*/ 20,
    /*PanelHeight*/ 35,
    /*Label14*/ {8, 8},
};

namespace {
QFont MonoFont(int pixels, bool bold) { return FormFont(QStringLiteral("Courier New"), pixels, bold); }

// The colours are fixed values and do not follow the system's scheme; a value outside the
// enumeration gives the grey of inactive captions.
QColor ColorOf(TRetLabelColor c) {
    switch (c) {
    case rlcActiveCaption: return QColor(0, 0, 128);
    case rlcRed: return QColor(255, 0, 0);
    case rlcBtnText: return QColor(0, 0, 0);
    case rlcInactiveCaption:
    default: return QColor(128, 128, 128);
    }
}

void SetTextColor(QWidget* w, const QColor& color) {
    // WindowText is the role a QLabel draws its text with; the rest of the palette is kept.
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

// Rows of one fixed height.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    TFixedRowDelegate(QObject* parent, int height) : QStyledItemDelegate(parent), FHeight(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is forced, the width still coming from the text; this is what makes the
        // uniform item sizes set on the list true.
        s.setHeight(FHeight);
        return s;
    }

private:
    int FHeight;
};

// A label sized to its caption keeps its place; one with a fixed width keeps
// the width and is as high as a line (or its bounds).
void FitLabel(QLabel* label) {
    // The property is set by CreateComponents on labels with a width in the table; on others it is
    // missing and reads as false.
    if (label->property("fixedWidth").toBool()) return;
    label->adjustSize();
}
}  // namespace

// ---- list ---------------------------------------------------------------------------

void TListWidgetTextList::Insert(int index, const std::string& text) {
    QListWidget* l = List();
    if (!l || index < 0) return;
    // With 3 lines, index 10 becomes 3 and the text is appended.
    if (index > l->count()) index = l->count();
    l->insertItem(index, QString::fromStdString(text));
}

void TListWidgetTextList::Replace(int index, const std::string& text) {
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return;
    l->item(index)->setText(QString::fromStdString(text));
}

void TListWidgetTextList::Remove(int index) {
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return;
    // takeItem gives up ownership of the item, so it has to be deleted here.
    delete l->takeItem(index);
}

void TListWidgetTextList::Clear() {
    if (QListWidget* l = List()) l->clear();
}

int TListWidgetTextList::Count() const {
    QListWidget* l = List();
    return l ? l->count() : 0;
}

std::string TListWidgetTextList::Line(int index) const {
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return {};
    return l->item(index)->text().toStdString();
}

int TListWidgetTextList::TopIndex() const {
    QListWidget* l = List();
    if (!l || l->count() == 0) return 0;
    // The view lays out its items lazily; without this the scroll bar could still have the range
    // from before the last change. As the list scrolls per item, the bar's value is a row number.
    l->doItemsLayout();
    return l->verticalScrollBar()->value();
}

void TListWidgetTextList::SetTopIndex(int index) {
    QListWidget* l = List();
    if (!l || index < 0) return;
    l->doItemsLayout();
    // The scroll bar limits the value to its range, so an index beyond the last scroll position
    // ends there, and TopIndex then returns a smaller number than was set.
    l->verticalScrollBar()->setValue(index);
}

int TListWidgetTextList::Selected() const {
    QListWidget* l = List();
    if (!l) return -1;
    const QListWidgetItem* item = l->currentItem();
    // Qt keeps the current item and the selection apart; a current row that is not selected counts
    // as no selection.
    return item && item->isSelected() ? l->row(item) : -1;
}

void TListWidgetTextList::SetSelected(int index) {
    QListWidget* l = List();
    if (!l) return;
    if (index >= 0 && index < l->count()) {
        l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        // Any index outside the list removes the selection. The current row is reset as well,
        // since clearing the selection alone leaves it in place.
        l->clearSelection();
        l->setCurrentRow(-1);
    }
}

void TListWidgetTextList::RepaintNow() {
    // Paints at once instead of waiting for the event loop, so new lines show even while the
    // caller is still busy. The rows are drawn on the viewport, not on the list widget itself.
    if (QListWidget* l = List()) l->viewport()->repaint();
}

// ---- form -----------------------------------------------------------------------------

TRetAnnForm800::TRetAnnForm800(QWidget* parent) : TRetAnnForm800(RetAnnGeometry800, parent) {}

// The geometry is kept by reference and must outlive the form.
TRetAnnForm800::TRetAnnForm800(const TRetAnnGeometry& geometry, QWidget* parent)
    : QWidget(parent), FGeometry(geometry) {
    setObjectName(QStringLiteral("RetAnnForm800"));
    setWindowTitle(QStringLiteral("Чек возврата товара"));
    // Single border without border icons, always on top.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Font and size have to be set before CreateComponents: the labels inherit the font and are
    // measured with it, and the panel is placed from the form's height.
    setFont(MonoFont(FGeometry.FontHeight, true));
    SetTextColor(this, ColorOf(rlcInactiveCaption));
    setFixedSize(FGeometry.Client);
    CreateComponents();
    FList = std::make_unique<TListWidgetTextList>([this] { return ListBox1; });
}

TRetAnnForm800::~TRetAnnForm800() {
    // A form waiting for deletion may be destroyed after a new one has been created; the test
    // keeps the old one from clearing the new one's pointer.
    if (RetAnnForm800 == this) RetAnnForm800 = nullptr;
}

void TRetAnnForm800::CreateComponents() {
    const QFontMetrics metrics(font());
    for (const TRetLabelDef& def : FGeometry.Labels) {
        auto* label = new QLabel(QString::fromUtf8(def.Caption), this);
        label->setObjectName(QString::fromLatin1(def.Name));
        SetTextColor(label, ColorOf(def.Color));
        // A width above zero fixes the label's size, and a height of zero then means one line:
        // Label16 is 201 wide and one line high. With no width, as for Label1, the label takes the
        // size of its caption.
        if (def.Bounds.width() > 0) {
            label->setProperty("fixedWidth", true);
            const int h = def.Bounds.height() > 0 ? def.Bounds.height() : metrics.height();
            label->setGeometry(def.Bounds.x(), def.Bounds.y(), def.Bounds.width(), h);
        } else {
            label->move(def.Bounds.topLeft());
            label->adjustSize();
        }
        if (def.Centred) {
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setWordWrap(true);
        }
        // A child hidden explicitly stays hidden when the form is shown, so labels marked
        // invisible in the table wait for SetControlVisible.
        label->setVisible(def.Visible);
    }

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(0, 0, FGeometry.ListBox1.width(), FGeometry.ListBox1.height());
    ListBox1->setFont(MonoFont(FGeometry.ListFontHeight, true));
    // The view does not own its delegate; the list is passed as its parent so that both are
    // deleted together.
    ListBox1->setItemDelegate(new TFixedRowDelegate(ListBox1, FGeometry.ListRowHeight));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // TopIndex and SetTopIndex rely on this mode, in which the scroll bar counts rows and not
    // pixels.
    ListBox1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setTextElideMode(Qt::ElideNone);
    ListBox1->setFocusPolicy(Qt::NoFocus);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    Label14 = new QLabel(Panel1);
    Label14->setObjectName(QStringLiteral("Label14"));
    SetTextColor(Label14, ColorOf(rlcBtnText));
    Label14->move(FGeometry.Label14);
    Label14->adjustSize();
    LayoutPanel();
}

void TRetAnnForm800::LayoutPanel() {
    Panel1->setGeometry(0, height() - FGeometry.PanelHeight, width(), FGeometry.PanelHeight);
}

void TRetAnnForm800::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPanel();
}

QLabel* TRetAnnForm800::LabelOf(int number) const {
    if (number <= 0) return nullptr;
    // The search includes nested children, so number 14 is found inside Panel1; number 5 gives
    // nullptr.
    return findChild<QLabel*>(QStringLiteral("Label%1").arg(number));
}

QLabel* TRetAnnForm800::Label(const std::string& name) const {
    // rfind with position 0 tests only the start of the name, so "Label2" passes, while "ListBox1"
    // and an empty name are refused.
    if (name.rfind("Label", 0) != 0) return nullptr;
    return findChild<QLabel*>(QString::fromStdString(name));
}

bool TRetAnnForm800::SetControlText(const std::string& name, const std::string& text) {
    QLabel* label = Label(name);
    if (!label) return false;
    label->setText(QString::fromStdString(text));
    // No layout manages the labels, so without this a longer text would be cut off at the old
    // size.
    FitLabel(label);
    return true;
}

std::string TRetAnnForm800::ControlText(const std::string& name) const {
    const QLabel* label = Label(name);
    return label ? label->text().toStdString() : std::string();
}

bool TRetAnnForm800::SetControlVisible(const std::string& name, bool visible) {
    QLabel* label = Label(name);
    if (!label) return false;
    label->setVisible(visible);
    return true;
}

void TRetAnnForm800::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example after minimising; the form then
    // stays where the user left it.
    if (event->spontaneous()) return;
    QRect over;
    if (MainCashierForm800 && MainCashierForm800->isVisible()) over = MainCashierForm800->frameGeometry();
    else if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) over = s->availableGeometry();
    if (!over.isValid()) return;
    QRect frame = frameGeometry();
    // For a window, move places the frame, so the frame is centred and not the client area. A 760
    // x 360 frame over an 800 x 600 area at the origin has its centre put at (399, 299) and lands
    // at (20, 120).
    frame.moveCenter(over.center());
    move(frame.topLeft());
}

bool TRetAnnForm800::event(QEvent* e) {
    // The result is held in a local variable because FormActivate may run nested work that frees
    // the form; no member is used after that call.
    const bool result = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return result;
}

void TRetAnnForm800::FormActivate() {
    // The request is taken as it is read, so that the form's own activation
    // when the keypad or the question closes finds nothing to open again; it is
    // cleared once more after the nested work, as a mode set during it without
    // an activation does not outlive this call.
    QPointer<TRetAnnForm800> self(this);
    const TReturnInputMode mode = InputMode;
    InputMode = rimNone;
    switch (mode) {
    case rimGoodsCode:
        SaleInputView().ShowNumInput(nikGoodsCode, true);
        break;
    case rimSum:
        SaleInputView().ShowNumInput(nikSum, true);
        break;
    case rimQuantity:
        SaleInputView().ShowNumInput(nikQuantity, true);
        break;
    case rimConfirm:
        ConfirmCloseCheck();
        break;
    // The usual case of an activation without a request, among them the one that follows the
    // closing of the keypad.
    default:
        break;
    }
    // The nested work may have freed the form.
    if (self) self->InputMode = rimNone;
}

// ---- the form variable ------------------------------------------------------------------

void CreateRetAnnForm() {
    if (RetAnnForm800) return;
    // The variable is assigned only after construction, so until then RetAnnFormList still finds
    // no form. The form has no parent, and FreeRetAnnForm is what releases it.
    if (ScreenClass == 0)
        RetAnnForm800 = new TRetAnnForm640();  // released by FreeRetAnnForm
    else
        RetAnnForm800 = new TRetAnnForm800();  // released by FreeRetAnnForm
}

void FreeRetAnnForm() {
    TRetAnnForm800* form = RetAnnForm800;
    if (!form) return;
    // Cleared before hiding, so that whatever the hiding sets off already finds no form, and
    // CreateRetAnnForm can make a new one before the old is deleted.
    RetAnnForm800 = nullptr;
    form->hide();
    form->deleteLater();
}

ITextList& RetAnnFormList() {
    // One adapter serves all forms in turn, so a caller may keep the reference across creation and
    // release.
    static TListWidgetTextList list([] { return RetAnnForm800 ? RetAnnForm800->ListBox1 : nullptr; });
    return list;
}
