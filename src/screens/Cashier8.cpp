/*
 * Builds and runs the touch sale screen: section tabs, a grid of goods buttons, control buttons
 * and the receipt list. The pages in ScreenSections feed it: ShowSections captions the tabs from
 * FirstSection on, SelectSection copies the chosen page into the grid, and touches become
 * SendPosCommand calls. The sale itself lives outside the form, in PosState and PosDocument, which
 * the handlers read again after a command because it may have changed them. FormCreate makes the
 * widgets once, while FormShow reloads the data when the program shows the window.
 * TListBoxTextList gives access to the receipt list by line index.
 */
#include "Cashier8.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstring>

#include "Autorize.h"
#include "CashPrcs.h"
#include "CashSale.h"
#include "Cp1251.h"
#include "FormFont.h"
#include "ItemsMng.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RoundedPanel.h"
#include "SalesDoc.h"
#include "ScreenView.h"
#include "SessnMng.h"
#include "ShowNote.h"
#include "unEmplMgr.h"

// FirstSection is the index of the page on the top tab, and SelectedSection that of the page whose
// goods fill the grid. Both are indexes into the pages, not places in the tab column, and being
// globals they are shared by all instances of the form.
std::int32_t FirstSection = 0;
std::int32_t SelectedSection = kNoSection;
// 1 for a discount, -1 for a surcharge. Both buttons send the same command without data, so this
// sign is what tells them apart and has to be set before the command goes out.
std::int32_t DiscountSign = 1;
TCashierForm800* CashierForm800 = nullptr;

// Caption, object name and page of each control button. Entry i belongs to ButtonLefts[i] of the
// geometry, so the two lists must keep the same order. Page 0 marks the button that stays on both
// pages, and a null caption the one that shows an arrow.
const TControlButtonDef ControlButtonDefs[kControlButtons] = {
    {"Кол - во", "btnCount", 1},   {"Оплата", "btnEnterPay", 1}, {"Отмена", "btnCancel", 1},
    {"Выход", "btnExit", 1},       {nullptr, "btnOther", 0},     {"Ваучер", "btnVaucher", 2},
    {"Обеды", "btnDinner", 2},     {"Скидка", "btnSkidka", 2},   {"Наценка", "btnNacenka", 2},
};

// Goods column c starts at GoodsLeft + c * GoodsStepX: column 2 at 10 + 2 * 88 = 186, with 88 - 79
// = 9 pixels between neighbours. The last four ButtonLefts repeat the first four, because the
// buttons of page 2 take the places of those of page 1.
const TCashierGeometry CashierGeometry800 = {
    /*Client*/ {792, 573},
    /*ListBoxWidth*/ 269,
    /*ListFontHeight*/ 16,
    /*Panel5Width*/ 454,
    /*ControlsTop*/ 447,
    /*ControlsWidth*/ 449,
    /*TabSize*/ {65, 53},
    /*TabStep*/ 58,
    /*GoodsSize*/ {79, 57},
    /*GoodsStepX*/ 88,
    /*GoodsStepY*/ 63,
    /*GoodsLeft*/ 10,
    /*GoodsTop*/ 7,
    /*GoodsFontPoints*/ 10,
    /*ButtonSize*/ {68, 64},
    /*ButtonTop*/ 4,
    /*ButtonLefts*/ {87, 160, 233, 306, 379, 87, 160, 233, 306},
};

namespace {

constexpr int kListRowHeight = 20;
// Escapes that "Отмена" sends at most on its way back to the open receipt.
constexpr int kCancelEscapeLimit = 16;
// Milliseconds for Hooks.Pause, which by default puts the calling thread to sleep: the window does
// not react to input meanwhile, so these must stay short.
constexpr int kPressPauseMs = 100;
constexpr int kLeavePaymentPauseMs = 200;
constexpr int kVoucherPauseMs = 100;

const char* const kMaxPaySumNote = "Сумма чека превышает сумму платежа !\r\nПроверьте правильность чека.";
const char* const kVoucherSyncNote =
    "Режим оплаты вайчерами и обедов сотрудников возможен только при асинхронной печати !";
const char* const kDiscountSyncNote = "Скидка и наценка возможены только при асинхронной печати !";

// The platform's 0x00BBGGRR colour.
QColor FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A record text: up to its first zero, at most `size` bytes, Windows-1251.
QString RecordText(const char* text, std::size_t size) {
    // A text that fills its whole field has no closing zero; strnlen keeps the read inside the
    // field.
    return QString::fromStdString(plat::Cp1251ToUtf8(std::string(text, strnlen(text, size))));
}

// The form's own face.
QFont UiFont(int pixels, bool bold) { return FormFont(QStringLiteral("MS Sans Serif"), pixels, bold); }

void SetBackground(QWidget& w, const QColor& color) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, color);
    w.setPalette(pal);
    // Without this a plain child widget lets its parent show through, and the palette colour would
    // not appear.
    w.setAutoFillBackground(true);
}

void SetTextColor(QWidget& w, const QColor& color) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::WindowText, color);
    w.setPalette(pal);
}

QFrame* NewPanel(QWidget* parent, const char* name, const QColor& color, bool bevel) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    SetBackground(*p, color);
    if (bevel) {
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setLineWidth(1);
    }
    return p;
}

// Centres a word-wrapped label of fixed width in its parent (halves rounded
// toward zero); one taller than its parent starts at its top.
void CentreLabel(QLabel& label, int parentWidth, int parentHeight) {
    const int w = label.width();
    int h = label.heightForWidth(w);
    // heightForWidth answers -1 for a label whose height does not depend on its width; the size
    // hint stands in then.
    if (h < 0) h = label.sizeHint().height();
    label.resize(w, h);
    // Each half is rounded by itself: a label 73 wide in a button 79 wide starts at 39 - 36 = 3.
    label.move(parentWidth / 2 - w / 2, std::max(parentHeight / 2 - h / 2, 0));
}

// The smallest face a caption is made before its long words are broken.
constexpr int kMinCaptionPixels = 8;

// A caption in its wrapped label of fixed width, with every letter on screen:
// in the design font when it fits the label's width and `height`; else in a
// smaller size of the same face, down to kMinCaptionPixels; and a word that
// is still too wide is broken where the width ends, wrapping on the next
// line rather than losing its first letters to the centring.
void FitCaption(QLabel& label, const QString& caption, const QFont& design, int height) {
    const int width = label.width();
    const QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto fits = [&](const QFont& font) {
        const QFontMetrics fm(font);
        // Word wrapping does not split a single word, so the height alone would not show that one
        // sticks out; each word is measured against the width first. The 10000 below only gives
        // the text enough room to take its full height.
        for (const QString& word : words)
            if (fm.horizontalAdvance(word) > width) return false;
        return fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, caption).height() <=
               height;
    };
    QFont font = design;
    if (!fits(font)) {
        // The design font may be set in points, and then its own pixelSize is -1; QFontInfo gives
        // the size really used. From there the size goes down pixel by pixel until the caption
        // fits or the smallest size is reached.
        int pixels = QFontInfo(design).pixelSize();
        font.setPixelSize(pixels);
        while (pixels > kMinCaptionPixels && !fits(font)) font.setPixelSize(--pixels);
    }
    QString text = caption;
    const QFontMetrics fm(font);
    if (std::any_of(words.begin(), words.end(), [&](const QString& w) { return fm.horizontalAdvance(w) > width; })) {
        // Break points inside the words that are still too wide.
        QString broken;
        // Width of the letters since the last space or break. With letters 10 wide and a width of
        // 35, the sum reaches 40 at the fourth letter: the break goes in before it, and the count
        // starts again at 10 for that letter.
        int run = 0;
        for (const QChar c : caption) {
            if (c == QLatin1Char(' ')) {
                run = 0;
                broken += c;
                continue;
            }
            run += fm.horizontalAdvance(c);
            if (run > width) {
                // A zero-width space: it draws nothing but lets the label wrap here. It stays in
                // the label's text, so that text can differ from the caption passed in.
                broken += QChar(0x200B);
                run = fm.horizontalAdvance(c);
            }
            broken += c;
        }
        text = broken;
    }
    label.setFont(font);
    label.setText(text);
}

// Receipt lines: the selected line with the focus in the list in the
// highlight colour on white, every other line white on the highlight colour.
class TReceiptLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        const bool selected = option.state & QStyle::State_Selected;
        // The focus is asked of the list and not of the line: when the list loses it, the selected
        // line looks like all the others although it is still selected.
        const bool focused = option.widget && option.widget->hasFocus();
        const bool inverse = selected && focused;
        // The view uses one painter for all lines, so the pen and font set here must not leak into
        // the next line.
        p->save();
        p->fillRect(option.rect, inverse ? QColor(Qt::white) : highlight);
        p->setPen(inverse ? highlight : QColor(Qt::white));
        const QString text = index.data(Qt::DisplayRole).toString();
        p->setFont(ReceiptLineFont(option.font, text, option.rect.width()));
        p->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The row height is fixed and does not follow the font, so a line whose font was made
        // smaller still takes the same space.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
    }
};

}  // namespace

// ---- receipt list -----------------------------------------------------------

QFont ReceiptLineFont(const QFont& listFont, const QString& text, int width) {
    // The header's rule of dashes runs across the list and is cut by it.
    const bool rule = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'-'; });
    return rule ? listFont : FontFitting(listFont, text, width);
}

TReceiptListBox::TReceiptListBox(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling by item makes the scroll bar's value a line index. TopIndex and SetTopIndex rely
    // on this; scrolling by pixel would break both.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TReceiptLineDelegate(this));
}

// The view puts off its layout after a change. Doing it at once brings the scroll bar's range up
// to date; with the old range, a top index set just after lines were added could be cut to the
// former maximum.
void TReceiptListBox::SyncLayout() {
    doItemsLayout();
    updateGeometries();
}

int TReceiptListBox::TopIndex() {
    if (count() == 0) return 0;
    SyncLayout();
    return verticalScrollBar()->value();
}

void TReceiptListBox::SetTopIndex(int index) {
    SyncLayout();
    // An index past the end needs no check here, as the scroll bar limits it to its own maximum.
    verticalScrollBar()->setValue(std::max(index, 0));
}

void TListBoxTextList::Insert(int index, const std::string& text) {
    const int n = FList.count();
    // An index out of range is moved to the nearest end: -5 inserts before the first line, and
    // anything above the count appends.
    FList.insertItem(std::clamp(index, 0, n), QString::fromStdString(text));
}

void TListBoxTextList::Replace(int index, const std::string& text) {
    if (QListWidgetItem* item = FList.item(index)) item->setText(QString::fromStdString(text));
}

void TListBoxTextList::Remove(int index) {
    if (index < 0 || index >= FList.count()) return;
    // A removed selected line leaves no selection behind, as in a plain list box.
    const bool wasSelected = FList.item(index)->isSelected();
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete FList.takeItem(index);
    if (wasSelected) FList.clearSelection();
}

void TListBoxTextList::Clear() { FList.clear(); }

int TListBoxTextList::Count() const { return FList.count(); }

std::string TListBoxTextList::Line(int index) const {
    const QListWidgetItem* item = FList.item(index);
    return item ? item->text().toStdString() : std::string();
}

int TListBoxTextList::TopIndex() const { return FList.TopIndex(); }

void TListBoxTextList::SetTopIndex(int index) { FList.SetTopIndex(index); }

// Gives the lowest selected row, or -1 when nothing is selected. selectedItems promises no order,
// hence the search for the minimum.
int TListBoxTextList::Selected() const {
    const QList<QListWidgetItem*> items = FList.selectedItems();
    if (items.isEmpty()) return -1;
    int best = FList.count();
    for (QListWidgetItem* item : items) best = std::min(best, FList.row(item));
    return best;
}

// An index out of range, such as -1, only clears the selection. Otherwise the layout is brought up
// to date first, because making a line current may also scroll to it.
void TListBoxTextList::SetSelected(int index) {
    FList.clearSelection();
    if (index < 0 || index >= FList.count()) return;
    FList.SyncLayout();
    FList.setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TListBoxTextList::RepaintNow() { FList.viewport()->repaint(); }

// ---- section tab ------------------------------------------------------------

TSectionTab::TSectionTab(QWidget* parent) : QFrame(parent) {
    // The 3 pixels of frame on each side are what CreateSectionTab leaves free when it makes the
    // label 6 narrower than the tab.
    setLineWidth(3);
    SetRaised(true);
    setAutoFillBackground(true);
}

// Only the frame's shape changes: a raised frame for a tab that can be chosen, no frame for the
// selected one.
void TSectionTab::SetRaised(bool raised) {
    setFrameShape(raised ? QFrame::Panel : QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
}

void TSectionTab::SetColor(const QColor& color) { SetBackground(*this, color); }

// A click needs a press and a release on the same tab. Qt sends the release to the widget that
// took the press, wherever the pointer is by then, so the release handler checks the position
// itself. Accepting the events keeps them from going on to the parent.
void TSectionTab::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) FClicking = true;
}

void TSectionTab::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !FClicking) return;
    // Cleared before OnClick runs, so the handler finds the tab ready for a new press.
    FClicking = false;
    if (rect().contains(event->position().toPoint()) && OnClick) OnClick(this);
}

// ---- click replay -----------------------------------------------------------

void ReplayClickAtCursor() {
    // Looks every 30 ms whether the left button is up, then sends a press and a release to the
    // widget under the cursor. The timer belongs to the application and not to a form, so it
    // survives the form that asked for the replay, and it deletes itself after one use.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;  // the touch is still held
        // Stopped before the events are sent: if a handler runs its own event loop, the timer
        // would otherwise fire again inside it.
        timer->stop();
        timer->deleteLater();
        const QPoint global = QCursor::pos();
        QPointer<QWidget> target = QApplication::widgetAt(global);
        if (!target) return;
        QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The press may have led to the deletion of the target; the QPointer is null then, and the
        // release is dropped.
        if (!target) return;
        QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    });
    timer->start(30);
}

QString PageToggleCaption(int code) {
    // The symbol font's arrows: 0xE0 points forward, 0xDF back.
    return code == 0xE0 ? QString(QChar(0x2192)) : code == 0xDF ? QString(QChar(0x2190)) : QString();
}

// ---- the form ---------------------------------------------------------------

TCashierForm800::TCashierForm800(QWidget* parent) : TCashierForm800(CashierGeometry800, parent) {}

TCashierForm800::TCashierForm800(const TCashierGeometry& geometry, QWidget* parent)
    : QWidget(parent), FGeometry(geometry) {
    // The handlers reach the sleep, the cursor and the click replay only through these hooks, so
    // other functions can stand in for them without a change to the handlers.
    Hooks.Pause = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    Hooks.CursorPos = [] { return QCursor::pos(); };
    Hooks.ReplayClick = [] { ReplayClickAtCursor(); };
    FormCreate();
}

TCashierForm800::~TCashierForm800() {
    // Another instance may be the registered one; only the registered form clears the pointer.
    if (CashierForm800 == this) CashierForm800 = nullptr;
}

void TCashierForm800::FormCreate() {
    setObjectName(QStringLiteral("CashierForm800"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFont(UiFont(11, false));
    resize(FGeometry.Client);

    const QColor black(Qt::black);
    const QColor yellow(Qt::yellow);

    Panel8 = new QLabel(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    SetBackground(*Panel8, black);
    SetTextColor(*Panel8, yellow);
    Panel8->setFont(UiFont(13, true));
    Panel8->setAlignment(Qt::AlignCenter);
    Panel8->setFrameShape(QFrame::Panel);
    Panel8->setFrameShadow(QFrame::Sunken);
    Panel8->setLineWidth(2);

    Panel1 = NewPanel(this, "Panel1", black, true);
    Panel4 = NewPanel(Panel1, "Panel4", black, false);
    Panel5 = NewPanel(Panel1, "Panel5", black, false);
    Panel5->setGeometry(66, 1, FGeometry.Panel5Width, 446);

    pnlControls = NewPanel(Panel1, "pnlControls", black, false);
    pnlControls->setGeometry(71, FGeometry.ControlsTop, FGeometry.ControlsWidth, 71);
    pnlControls->setFont(UiFont(13, true));
    Panel9 = NewPanel(pnlControls, "Panel9", black, false);
    Panel9->setGeometry(24, 0, 49, 71);
    SpeedButton2 = new QToolButton(Panel9);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(0, 0, 49, 32);
    SpeedButton2->setArrowType(Qt::UpArrow);
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    // Both arrows start disabled. ShowSections enables each of them when there are pages in its
    // direction.
    SpeedButton2->setEnabled(false);
    SpeedButton1 = new QToolButton(Panel9);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(0, 40, 49, 32);
    SpeedButton1->setArrowType(Qt::DownArrow);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setEnabled(false);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    Panel2 = NewPanel(Panel1, "Panel2", palette().color(QPalette::Button), true);
    ListBox1 = new TReceiptListBox(Panel2);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(FormFont(QStringLiteral("Arial"), FGeometry.ListFontHeight, true));
    {
        QPalette pal = ListBox1->palette();
        // The area below the last line is painted by the list and not by the delegate, so it gets
        // the same colour as the lines.
        pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Active, QPalette::Highlight));
        ListBox1->setPalette(pal);
    }
    // The adapter works on the list by reference, so the list has to be there first and must not
    // be replaced afterwards.
    FReceiptList = std::make_unique<TListBoxTextList>(*ListBox1);

    Panel7 = NewPanel(this, "Panel7", black, true);
    Panel7->setFont(UiFont(13, true));
    SetTextColor(*Panel7, yellow);
    StatusLabel = new QLabel(Panel7);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->move(321, 5);
    StatusLabel->adjustSize();

    // Needs the panels and the list made above. The control buttons come after pnlControls has its
    // font, because they copy it.
    LayoutPanels();
    CreateScreenControls();
    CreateControlPanel();
    // The goods grid lies above the receipt's panel where the two meet (the
    // small form's figures overlap them): no goods column is hidden.
    Panel5->raise();
    pnlControls->raise();
}

// The aligned panels follow the client area; at the design size they sit
// exactly at their design figures.
void TCashierForm800::LayoutPanels() {
    // At 792 x 573 the header takes 25 and the footer 29, which leaves Panel1 573 - 54 = 519 high
    // and 517 inside its one-pixel bevel. Panel2 then starts at 792 - 1 - 271 = 520, and a list
    // 269 wide starts at 271 - 1 - 269 = 1 inside it. The list keeps to the right edge, so a
    // narrower one leaves the gap on its left.
    const int w = width();
    const int h = height();
    Panel8->setGeometry(0, 0, w, 25);
    Panel7->setGeometry(0, h - 29, w, 29);
    Panel1->setGeometry(0, 25, w, std::max(h - 54, 0));
    const int innerH = std::max(Panel1->height() - 2, 0);
    Panel4->setGeometry(1, 1, 65, innerH);
    Panel2->setGeometry(w - 1 - 271, 1, 271, innerH);
    ListBox1->setGeometry(Panel2->width() - 1 - FGeometry.ListBoxWidth, 1, FGeometry.ListBoxWidth,
                          std::max(innerH - 2, 0));
}

void TCashierForm800::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize that comes before the panels are made has nothing to lay out.
    if (Panel8) LayoutPanels();
}

void TCashierForm800::CreateScreenControls() {
    for (int i = 0; i < kSectionTabs; ++i) CreateSectionTab(Panel4, i);
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) CreateGoodsButton(Panel5, c, r);
}

void TCashierForm800::CreateSectionTab(QWidget* parent, int i) {
    auto* tab = new TSectionTab(parent);
    tab->setGeometry(0, i * FGeometry.TabStep + 1, FGeometry.TabSize.width(), FGeometry.TabSize.height());
    // The place in the column and not a page index: SectionClick adds FirstSection to find the
    // page, so the tag stays the same when the tabs scroll.
    tab->Tag = i;
    tab->OnClick = [this](TSectionTab* sender) { SectionClick(sender); };
    tab->hide();
    auto* label = new QLabel(tab);
    label->setFont(TabCaptionFont());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A touch on the caption is a touch on its tab.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the width counts here, as the wrapping goes by it; CentreLabel sets the height once
    // there is a caption.
    label->resize(tab->width() - 6, label->height());
    FSectionTabs[i] = tab;
    FSectionLabels[i] = label;
}

void TCashierForm800::CreateGoodsButton(QWidget* parent, int c, int r) {
    auto* button = new TRoundedPanel(parent);
    button->setGeometry(c * FGeometry.GoodsStepX + FGeometry.GoodsLeft, r * FGeometry.GoodsStepY + FGeometry.GoodsTop,
                        FGeometry.GoodsSize.width(), FGeometry.GoodsSize.height());
    button->hide();
    button->SetRoundRectCurve(20);
    button->UpdateRegion();
    button->OnMouseDown = [this](TRoundedPanel* sender, QMouseEvent* event) { ButtonMouseDown(sender, event); };
    // The grid arrays are indexed by row first, although the functions take the column first.
    FGoodsButtons[r][c] = button;
    CreateButtonLabel(button, c, r);
}

void TCashierForm800::CreateButtonLabel(TRoundedPanel* button, int c, int r) {
    auto* label = new QLabel(button);
    label->setFont(GoodsCaptionFont());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The caption takes its button's press and release: a touch on the text
    // is a touch on the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->resize(button->width() - 6, label->height());
    FGoodsLabels[r][c] = label;
}

void TCashierForm800::CreateControlPanel() {
    for (int i = 0; i < kControlButtons; ++i) {
        const int left = FGeometry.ButtonLefts[i];
        // A negative place leaves the button out of this form and makes no widget for it, so code
        // that walks FControlButtons tests for null.
        if (left < 0) continue;
        const TControlButtonDef& def = ControlButtonDefs[i];
        auto* b = new TRoundedPanel(pnlControls);
        b->setObjectName(QString::fromLatin1(def.Name));
        b->SetColor(Qt::white);
        b->SetFontColor(Qt::black);
        b->setFont(pnlControls->font());
        if (def.Caption) {
            b->SetCaption(QString::fromUtf8(def.Caption));
        } else {
            b->setFont(FormFont(QStringLiteral("Wingdings"), 32, true));
            b->SetCaption(PageToggleCaption(0xE0));
        }
        b->setGeometry(left, FGeometry.ButtonTop, FGeometry.ButtonSize.width(), FGeometry.ButtonSize.height());
        b->SetRoundRectCurve(20);
        b->UpdateRegion();
        b->OnMouseDown = [this](TRoundedPanel* s, QMouseEvent* e) { FlatButtonMouseDown(s, e); };
        b->OnMouseUp = [this](TRoundedPanel* s, QMouseEvent* e) { FlatButtonMouseUp(s, e); };
        // The buttons of page 2 lie over those of page 1, so they start hidden and disabled until
        // btnOtherClick swaps the pages.
        if (def.Page == 2) {
            b->setEnabled(false);
            b->hide();
        }
        FControlButtons[i] = b;
    }
    struct THandler {
        const char* Name;
        void (TCashierForm800::*Fn)();
    };
    static const THandler handlers[] = {
        {"btnCount", &TCashierForm800::btnCountClick},     {"btnEnterPay", &TCashierForm800::btnEnterPayClick},
        {"btnCancel", &TCashierForm800::btnCancelClick},   {"btnExit", &TCashierForm800::btnExitClick},
        {"btnOther", &TCashierForm800::btnOtherClick},     {"btnVaucher", &TCashierForm800::btnVaucherClick},
        {"btnDinner", &TCashierForm800::btnDinnerClick},   {"btnSkidka", &TCashierForm800::btnSkidkaClick},
        {"btnNacenka", &TCashierForm800::btnNacenkaClick},
    };
    // Buttons are found by object name, so a handler whose button this geometry leaves out is
    // skipped.
    for (const THandler& h : handlers)
        if (TRoundedPanel* b = ControlButton(h.Name)) {
            auto fn = h.Fn;
            b->OnClick = [this, fn](TRoundedPanel*) { (this->*fn)(); };
        }
}

TRoundedPanel* TCashierForm800::ControlButton(const char* name) const {
    for (TRoundedPanel* b : FControlButtons)
        if (b && b->objectName() == QLatin1String(name)) return b;
    return nullptr;
}

// Points into the form's own copy, or is null for an empty place. The next SelectSection
// overwrites or empties that copy, so the pointer should not be kept across commands.
const TScreenButton* TCashierForm800::GoodsRecord(int c, int r) const {
    const auto& rec = FGoodsRecords[r][c];
    return rec ? &*rec : nullptr;
}

// The fitting starts from the 13-pixel face each time, so a short text that follows a long one is
// back at full size.
void TCashierForm800::SetHeaderText(const QString& text) {
    // Desk, shift, cashier and an employee's name may together be wider than
    // the header: the line is made smaller rather than cut at both ends.
    Panel8->setFont(FontFitting(UiFont(13, true), text, Panel8->contentsRect().width() - 4));
    Panel8->setText(text);
}

QFont TCashierForm800::TabCaptionFont() const {
    QFont f = font();
    f.setBold(true);
    return f;
}

QFont TCashierForm800::GoodsCaptionFont() const {
    return FormFontPoints(QStringLiteral("MS Sans Serif"), FGeometry.GoodsFontPoints, true);
}

// Sets c and r to the button's place. When the button is not in the grid both end one past the
// last index, so they must not be used after a false result.
bool TCashierForm800::FindGoodsButton(const TRoundedPanel* button, int& c, int& r) const {
    for (r = 0; r < kScreenRows; ++r)
        for (c = 0; c < kScreenColumns; ++c)
            if (FGoodsButtons[r][c] == button) return true;
    return false;
}

// ---- texts written by the view layer ------------------------------------------

bool TCashierForm800::SetControlText(const std::string& name, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (name == "StatusLabel") {
        StatusLabel->setText(value);
        // The label is in no layout, so it keeps its old size and would cut a longer text without
        // this.
        StatusLabel->adjustSize();
        return true;
    }
    if (name == "Panel8") {
        SetHeaderText(value);
        return true;
    }
    if (TRoundedPanel* b = ControlButton(name.c_str())) {
        b->SetCaption(value);
        return true;
    }
    return false;
}

std::string TCashierForm800::ControlText(const std::string& name) const {
    if (name == "StatusLabel") return StatusLabel->text().toStdString();
    if (name == "Panel8") return Panel8->text().toStdString();
    if (TRoundedPanel* b = ControlButton(name.c_str())) return b->Caption().toStdString();
    // An unknown name gives an empty text, the same as a control that has none.
    return {};
}

// repaint draws at once instead of waiting for the event loop, so a change shows even while a
// command keeps the thread busy. An empty name means the whole form, and an unknown one does
// nothing.
void TCashierForm800::RepaintNow(const std::string& name) {
    if (name.empty()) {
        repaint();
        return;
    }
    if (QWidget* w = findChild<QWidget*>(QString::fromStdString(name))) w->repaint();
}

// ---- sections -----------------------------------------------------------------

void TCashierForm800::ShowSections(const TScreenSections& pages, int first) {
    const int n = static_cast<int>(pages.size());
    // SpeedButton1Click passes a negative start when there are fewer pages than tabs; the column
    // then begins at page 0.
    first = std::max(first, 0);
    FirstSection = first;
    SpeedButton1->setEnabled(first + kSectionTabs < n);
    SpeedButton2->setEnabled(first > 0);
    // A start beyond the last page makes the difference negative; the count is 0 then, and the
    // last loop hides the whole column.
    const int count = std::clamp(n - first, 0, kSectionTabs);
    for (int j = 0; j < count; ++j) {
        TSectionTab* tab = FSectionTabs[j];
        QLabel* label = FSectionLabels[j];
        const TScreenPage* page = pages[first + j].get();
        if (!page) {  // a missing page shows no tab
            tab->hide();
            continue;
        }
        FitCaption(*label, RecordText(page->Caption, sizeof page->Caption), TabCaptionFont(), tab->height());
        CentreLabel(*label, tab->width(), tab->height());
        SetTextColor(*label, FromColorRef(page->FontColor));
        tab->SetColor(FromColorRef(page->PanelColor));
        // The mark is worked out anew for each tab, so the selected page is still shown flat after
        // it has scrolled out and back.
        tab->SetRaised(first + j != SelectedSection);
        tab->show();
        label->show();
    }
    for (int j = count; j < kSectionTabs; ++j) FSectionTabs[j]->hide();
}

void TCashierForm800::SelectSection(const TScreenSections& pages, int index) {
    // Choosing the page already selected does nothing. To fill the grid again from reloaded pages,
    // SelectedSection must first be set to kNoSection, as FormShow does.
    if (index == SelectedSection || pages.empty()) return;
    if (index < 0 || index >= static_cast<int>(pages.size()) || !pages[index]) return;
    // The selected page may have scrolled out of the column, or there may be none yet. It has no
    // tab to change then, and its index would fall outside FSectionTabs.
    auto onScreen = [](int section) {
        return section >= FirstSection && section - FirstSection < kSectionTabs;
    };
    if (onScreen(SelectedSection)) FSectionTabs[SelectedSection - FirstSection]->SetRaised(true);
    SelectedSection = index;
    if (onScreen(SelectedSection)) FSectionTabs[SelectedSection - FirstSection]->SetRaised(false);

    const TScreenPage& page = *pages[index];
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            TRoundedPanel* button = FGoodsButtons[r][c];
            QLabel* label = FGoodsLabels[r][c];
            const TScreenButton* b = page.Buttons[r][c].get();
            if (!b) {
                button->hide();
                // The record goes together with the button, so an item of the former page cannot
                // be sent from an empty place.
                FGoodsRecords[r][c].reset();
                continue;
            }
            // The button keeps its own copy, so a layout read again later
            // cannot leave it pointing at a freed record.
            FGoodsRecords[r][c] = *b;
            button->SetColor(FromColorRef(b->Color));
            FitCaption(*label, RecordText(b->Caption, sizeof b->Caption), GoodsCaptionFont(), button->height());
            SetLabelFontColor(*label, FromColorRef(b->FontColor));
            CentreLabel(*label, button->width(), button->height());
            button->show();
            label->show();
        }
}

// There must be a document that is neither closed nor cancelled, with at least one line in its
// first part. Payment, vouchers, staff meals, discounts and surcharges all pass this test before
// they send a command.
bool TCashierForm800::IsCheckValidForPay() {
    const TSaleDocument* d = PosDocument;
    if (!d || d->State == dsClosed || d->State == dsCancelled) return false;
    return d->FirstPart && !d->FirstPart->Lines.empty();
}

// ---- event handlers ---------------------------------------------------------

void TCashierForm800::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; the catalogues are not read again for it.
    if (!event->spontaneous()) FormShow();
}

void TCashierForm800::FormShow() {
    if (PosScreenLayout) PosScreenLayout->LoadScreen(ScreenSections, "Screen.dat");
    if (PosItems) PosItems->SwitchToNewCatalog();
    if (PosEmployees) PosEmployees->ReloadCatalog();
    // The pages may have been replaced, so the old index means nothing. It must be reset before
    // both calls below: ShowSections marks the tab that matches it, and SelectSection would ignore
    // page 0 if that was the page selected before.
    SelectedSection = kNoSection;
    ShowSections(ScreenSections, 0);
    SelectSection(ScreenSections, 0);

    const std::string user = PosUsers ? plat::Cp1251ToUtf8(PosUsers->CurrentUserName()) : std::string();
    SetHeaderText(QString::fromStdString(FormatHeaderLine(PosShift.DeskNumber, PosShift.ShiftNumber, user)));
}

void TCashierForm800::SectionClick(TSectionTab* sender) { SelectSection(ScreenSections, sender->Tag + FirstSection); }

void TCashierForm800::SpeedButton2Click() { ShowSections(ScreenSections, std::max(FirstSection - kSectionTabs, 0)); }

void TCashierForm800::SpeedButton1Click() {
    const int n = static_cast<int>(ScreenSections.size());
    // The last step is shortened so that the column stays full. If it held 10 tabs and there were
    // 24 pages, the starts would be 0, 10 and then min(20, 14) = 14, where the forward arrow is
    // disabled.
    ShowSections(ScreenSections, std::min(FirstSection + kSectionTabs, n - kSectionTabs));
}

void TCashierForm800::ButtonMouseDown(TRoundedPanel* sender, QMouseEvent* event) {
    const QPoint cursor = Hooks.CursorPos();
    // The event's position is local to the button, so it is made global before it is compared with
    // the cursor. A replayed click is built from the cursor's own position and passes this test
    // while the cursor stays there.
    const QPoint p = sender->mapToGlobal(event->position().toPoint());
    if (p != cursor) {
        // The touch arrived before the cursor reached it: click again where
        // the cursor now is.
        Hooks.ReplayClick();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    int c = 0, r = 0;
    if (!FindGoodsButton(sender, c, r)) return;
    // The command may lead to the deletion of this button; the guard then skips the step that
    // restores its look.
    QPointer<TRoundedPanel> guard(sender);
    ShowPressLook(*sender, FGoodsLabels[r][c]);
    Hooks.Pause(kPressPauseMs);
    // A goods button acts on the press and not on the release: the pressed look, the pause, the
    // command and the normal look all happen in this one handler, which is why no release handler
    // is set for it.
    ButtonClick(sender);
    if (guard) ButtonMouseUp(sender, event->button());
}

void TCashierForm800::ButtonMouseUp(TRoundedPanel* sender, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    int c = 0, r = 0;
    if (!FindGoodsButton(sender, c, r)) return;
    UndoPressLook(*sender, FGoodsLabels[r][c]);
}

void TCashierForm800::ButtonClick(TRoundedPanel* sender) {
    int c = 0, r = 0;
    if (!FindGoodsButton(sender, c, r)) return;
    // Copied first: the commands below may read the layout again.
    const std::optional<TScreenButton> record = FGoodsRecords[r][c];
    if (!record) return;
    if (PosState == psPayMeans) {
        // A goods touch while the payment means is chosen leaves the payment first.
        SendPosCommand(pcEscape, nullptr, 0);
        SendPosCommand(pcEscape, nullptr, 0);
        Hooks.Pause(kLeavePaymentPauseMs);
    }
    // The code may fill its field without a closing zero, so its length is limited by the field
    // and passed along with it.
    const std::string code(record->ItemCode, strnlen(record->ItemCode, sizeof record->ItemCode));
    SendPosCommand(pcEnter, code.c_str(), static_cast<std::int32_t>(code.size()));
    // Checked after the item has gone in, with the document read again because the command may
    // have changed it. This is only a note: the item is not taken back.
    if (PosDocument && PosDocument->TotalToPay > PosSettings.MaxPaySum) ShowInfo(kMaxPaySumNote);
}

void TCashierForm800::FlatButtonMouseDown(TRoundedPanel* sender, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    ShowPressLook(*sender);
}

void TCashierForm800::FlatButtonMouseUp(TRoundedPanel* sender, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    UndoPressLook(*sender);
}

void TCashierForm800::btnCountClick() { SaleInputView().ShowNumInput(nikQuantity, false); }

void TCashierForm800::btnEnterPayClick() {
    if (!IsCheckValidForPay()) return;
    // A refused payment leaves a state where the typed sum would be taken for
    // something else (a senior cashier's password): nothing follows it.
    if (!SendPosCommand(pcPay, nullptr, 0)) return;
    if (!PosEmployeeCardRead)
        SaleInputView().ShowNumInput(nikSum, true);
    else
        SendPosCommand(pcEnter, nullptr, 0);  // a staff meal: no amount is typed
}

void TCashierForm800::btnCancelClick() {
    if (PosState == psCashierIdle) return;
    // The chosen line is remembered only when the list has the focus and there are escapes to
    // send, since these may change the focus or the selection.
    int sel = -1;
    if (PosState != psReceiptOpen && focusWidget() == ListBox1) sel = FReceiptList->Selected();
    // Back to the open receipt; a state that an escape does not leave ends the walk.
    for (int i = 0; PosState != psReceiptOpen && i < kCancelEscapeLimit; ++i) {
        const TPosState before = PosState;
        SendPosCommand(pcEscape, nullptr, 0);
        if (PosState == before) break;
    }
    // The line has to be selected again before the last command, which acts on the selection.
    if (sel >= 0) {
        ListBox1->setFocus();
        FReceiptList->SetSelected(sel);
    }
    SendPosCommand(pcCancelSelected, nullptr, 0);
}

void TCashierForm800::btnExitClick() {
    const TSaleDocument* d = PosDocument;
    // An open document without lines takes one escape more: the first is for the document, and the
    // one below is sent in each case.
    if (d && d->State == dsOpen && (!d->FirstPart || d->FirstPart->Lines.empty())) SendPosCommand(pcEscape, nullptr, 0);
    SendPosCommand(pcEscape, nullptr, 0);
}

void TCashierForm800::btnOtherClick() {
    TRoundedPanel* other = ControlButton("btnOther");
    if (!other) return;
    // The code names the arrow now shown. With 0xE0 a touch changes it to 0xDF, turns the buttons
    // of page 2 on and those of page 1 off; the next touch does the reverse.
    const bool toPage2 = FPageToggleCode == 0xE0;
    FPageToggleCode = toPage2 ? 0xDF : 0xE0;
    other->SetCaption(PageToggleCaption(FPageToggleCode));
    for (int i = 0; i < kControlButtons; ++i) {
        TRoundedPanel* b = FControlButtons[i];
        const int page = ControlButtonDefs[i].Page;
        if (!b || page == 0) continue;
        // True for the buttons of the page being opened. They are switched on as well as shown,
        // because those of page 2 were created disabled.
        const bool on = (page == 2) == toPage2;
        b->setEnabled(on);
        b->setVisible(on);
    }
}

void TCashierForm800::VoucherOrDinner(std::uint32_t command) {
    if (!IsCheckValidForPay()) return;
    // Refused before anything is sent, so the receipt stays as it was.
    if (PosSettings.SyncPrinting) {
        ShowInfo(kVoucherSyncNote);
        return;
    }
    // The command chooses the kind of payment and the empty pcEnter after the pause follows it up;
    // the two kinds differ only in the command passed in.
    SendPosCommand(command, nullptr, 0);
    Hooks.Pause(kVoucherPauseMs);
    SendPosCommand(pcEnter, nullptr, 0);
}

void TCashierForm800::btnVaucherClick() { VoucherOrDinner(pcVoucher); }

void TCashierForm800::btnDinnerClick() { VoucherOrDinner(pcDinner); }

void TCashierForm800::btnSkidkaClick() {
    // Set before the shared part runs, and it stays set even when the checks there refuse the
    // request.
    DiscountSign = 1;
    DiscountSurcharge();
}

void TCashierForm800::btnNacenkaClick() {
    DiscountSign = -1;
    DiscountSurcharge();
}

// Takes the direction from DiscountSign, so it should be called only after one of the two buttons'
// handlers has set it.
void TCashierForm800::DiscountSurcharge() {
    if (!IsCheckValidForPay()) return;
    if (PosSettings.SyncPrinting) {
        ShowInfo(kDiscountSyncNote);
        return;
    }
    SendPosCommand(pcDiscountSurcharge, nullptr, 0);
}
