/*
 * Builds the senior-cashier form from a geometry table and links it to the POS engine in both
 * directions. Clicks become commands sent with SendPosCommand, and the engine's output comes back
 * through TMainCashierFormView, which finds controls by object name on the form that
 * MainCashierForm800 points to. TTableGrid lets callers address the browse table with the header
 * as row 0. A timer keeps a few buttons in step with the shift, the state and the return document.
 * Controls must exist before FormCreate gives them their icons and starts that timer.
 */
#include "MCashier8.h"

#include <QAbstractItemView>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

#include "CashPrcs.h"
#include "FormFont.h"
#include "POSStat.h"
#include "RetAnnFU8.h"
#include "RetCheck.h"
#include "SessnMng.h"

// The form that the view methods act on. The constructor does not set it; the destructor clears
// it, and while it is null the view methods do nothing.
TMainCashierForm800* MainCashierForm800 = nullptr;

// The names must equal the object names in the geometry tables, because the buttons are looked up
// by name. btnBack is left out, so it stays usable while the commands are disabled.
const std::array<const char*, kCommandButtons> SeniorCommandButtons = {
    "btnSessControl", "btnImport", "btnExport", "btnItemRet", "btnItemAnn",
    "btnCheckAnn", "btnRetItemUnk", "btnStartView", "btnX1Report",
};

// Rows of Buttons and PanelButtons are matched to the form's fields by index, so a reordered row
// would put a caption on a button with another handler. Labels may stand in any order, being found
// by name.
const TSeniorGeometry SeniorGeometry800 = {
    /*Client*/ {792, 573},
    /*Labels*/ {{
        {"Label1", "Касса", {8, 8}, 27, false},
        {"Label2", "", {120, 9}, 27, true},
        {"Label3", "Смена", {184, 8}, 27, false},
        {"Label4", "", {288, 8}, 27, true},
        {"Label5", "Состояние", {8, 48}, 27, false},
        {"Label6", "", {184, 48}, 27, true},
        {"Label15", "фиск.рег-р:", {8, 88}, 24, false},
        {"Label16", "", {176, 88}, 24, true},
        {"Label17", "Z-счетчик:", {8, 128}, 19, false},
        {"Label19", "", {120, 128}, 21, true},
        {"Label18", "сч.док-в:", {224, 128}, 19, false},
        {"Label20", "", {328, 128}, 21, true},
        {"Label7", "Итог продаж", {8, 168}, 27, false},
        {"Label8", "", {248, 168}, 27, true},
        {"Label9", "Возврат", {8, 216}, 27, false},
        {"Label10", "", {248, 216}, 27, true},
        {"Label11", "Аннулирование", {8, 264}, 27, false},
        {"Label12", "", {248, 264}, 27, true},
        {"Label13", "Наличные", {8, 312}, 27, false},
        {"Label14", "", {248, 312}, 27, true},
    }},
    /*Buttons*/ {{
        {"btnSessControl", "Продолжение смены", {504, 8, 265, 33}},
        {"btnImport", "Внесение", {504, 56, 121, 33}},
        {"btnExport", "Выплата", {648, 56, 121, 33}},
        {"btnItemAnn", "Анн. позиции", {504, 104, 121, 33}},
        {"btnCheckAnn", "Анн. чека", {648, 104, 121, 33}},
        {"btnItemRet", "Возврат товара по чеку", {504, 152, 265, 33}},
        {"btnRetItemUnk", "Возврат товара без чека", {504, 200, 265, 33}},
        {"btnX1Report", "X1 отчет", {504, 248, 121, 33}},
        {"btnStartView", "Просмотр", {648, 248, 121, 33}},
        {"btnBack", "Назад", {504, 312, 265, 33}},
    }},
    /*ButtonFontHeight*/ 11,
    /*Button11*/ {384, 304, 1, 1},
    /*imgGlyph*/ {416, 8, 32, 16},
    /*PanelHeight*/ 205,
    /*PanelFontHeight*/ 16,
    /*Grid*/ {496, 203},
    /*GridFontHeight*/ 11,
    /*PanelButtons*/ {{
        {"btnOpen", "Открыть", {506, 24, 276, 33}},
        {"btnCloseCheck", "Завершить чек", {506, 76, 130, 33}},
        {"btnCancelCheck", "Отменить чек", {652, 76, 130, 33}},
    }},
    /*PanelLabels*/ {{
        // Below the panel's bottom in the design's figures, where nobody saw
        // it: placed over the browse labels it heads.
        {"Label21", "Просмотр:", {520, 112}, 16, false},
        {"Label22", "касса", {520, 136}, 16, false},
        {"Label23", "", {576, 134}, 16, true},
        {"Label24", "смена", {648, 136}, 16, false},
        {"Label25", "", {704, 134}, 16, true},
        {"Label26", "чек №", {520, 168}, 16, false},
        {"Label27", "", {576, 168}, 16, true},
    }},
};

namespace {
// Serves as the height of rows and of the header, and as the smallest row height.
constexpr int kGridRowHeight = 20;
// The width a new column starts with, until SetColWidth changes it.
constexpr int kGridColumnWidth = 32;

// The system colours the form resource names.
const QColor kActiveCaption(0, 0, 128);
const QColor kInactiveCaption(128, 128, 128);

QFont MonoFont(int pixels, bool bold) { return FormFont(QStringLiteral("Courier New"), pixels, bold); }

QFont SansFont(int pixels, bool bold) { return FormFont(QStringLiteral("MS Sans Serif"), pixels, bold); }

// The object name given here is the key by which Label and SetControlText find the label later.
// The parent owns the label, and no field keeps it. Fixed captions come out grey and values dark
// blue, by the Value flag.
QLabel* MakeLabel(QWidget* parent, const TSeniorLabelDef& def) {
    auto* label = new QLabel(QString::fromUtf8(def.Caption), parent);
    label->setObjectName(QString::fromLatin1(def.Name));
    label->setFont(MonoFont(def.FontHeight, true));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, def.Value ? kActiveCaption : kInactiveCaption);
    label->setPalette(pal);
    label->move(def.Pos);
    // No layout manages the form, so the label has to be sized to its text by hand.
    label->adjustSize();
    return label;
}

// Sets everything but the icon, which FormCreate adds once all the buttons exist.
QPushButton* MakeButton(QWidget* parent, const TSeniorButtonDef& def, const QFont& font) {
    auto* button = new QPushButton(QString::fromUtf8(def.Caption), parent);
    button->setObjectName(QString::fromLatin1(def.Name));
    button->setFont(font);
    button->setGeometry(def.Bounds);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The bit buttons' glyph: two 16 x 16 images side by side, the normal one and
// the one shown while the button is disabled.
QPixmap GlyphPicture() {
    QPixmap pixmap(32, 16);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygon arrow({QPoint(4, 3), QPoint(12, 8), QPoint(4, 13)});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    p.drawPolygon(arrow);
    p.setBrush(QColor(160, 160, 160));
    // Moving the arrow by 16 puts its x range 4..12 at 20..28, inside the right half that
    // FormCreate cuts out for the disabled state.
    p.drawPolygon(arrow.translated(16, 0));
    return pixmap;
}

// Double clicks anywhere in the grid's cell area.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, TMainCashierForm800* form) : QObject(parent), FForm(form) {}

protected:
    // Returning true ends the event here, so the table does not handle the double click itself.
    // The first press of the pair has already reached the table and selected the row under the
    // mouse.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            FForm->sgViewDblClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned. The filter is a child of the table, which belongs to this form, so it goes away
    // together with the form.
    TMainCashierForm800* FForm;
};

// A control's own enabled flag (not the one it inherits from its parent).
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
}  // namespace

// ---- grid ---------------------------------------------------------------------------

int TTableGrid::ColCount() const { return FTable.columnCount(); }

// Only added columns are set up: going from 1 to 4 touches columns 1, 2 and 3, and the old ones
// keep their width and heading. A negative count is taken as 0.
void TTableGrid::SetColCount(int count) {
    const int old = FTable.columnCount();
    FTable.setColumnCount(std::max(0, count));
    for (int c = old; c < FTable.columnCount(); ++c) {
        FTable.setColumnWidth(c, kGridColumnWidth);
        // Without an item of its own a QTableWidget header shows the column number, so each new
        // column gets an empty one.
        if (!FTable.horizontalHeaderItem(c)) {
            auto* header = new QTableWidgetItem();
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            FTable.setHorizontalHeaderItem(c, header);  // the table owns it
        }
    }
}

// Row 0 is the table's header; grid row r (r > 0) is table row r - 1.
int TTableGrid::RowCount() const { return FTable.rowCount() + 1; }

// The count includes the header row: 5 gives 4 table rows, while 1 or less leaves only the header.
void TTableGrid::SetRowCount(int count) { FTable.setRowCount(std::max(1, count) - 1); }

int TTableGrid::ColWidth(int column) const {
    return column >= 0 && column < FTable.columnCount() ? FTable.columnWidth(column) : 0;
}

void TTableGrid::SetColWidth(int column, int width) {
    if (column >= 0 && column < FTable.columnCount()) FTable.setColumnWidth(column, width);
}

// A place outside the grid and a cell never written both give an empty string, so the caller
// cannot tell them apart.
std::string TTableGrid::Cell(int column, int row) const {
    if (column < 0 || column >= FTable.columnCount() || row < 0 || row >= RowCount()) return {};
    const QTableWidgetItem* item = row == 0 ? FTable.horizontalHeaderItem(column) : FTable.item(row - 1, column);
    return item ? item->text().toStdString() : std::string();
}

// Writing outside the grid is ignored, so the row and column counts must be set before the cells
// are filled.
void TTableGrid::SetCell(int column, int row, const std::string& text) {
    if (column < 0 || column >= FTable.columnCount() || row < 0 || row >= RowCount()) return;
    const QString t = QString::fromStdString(text);
    if (row == 0) {
        QTableWidgetItem* item = FTable.horizontalHeaderItem(column);
        if (!item) {
            item = new QTableWidgetItem();
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            FTable.setHorizontalHeaderItem(column, item);  // the table owns it
        }
        item->setText(t);
        return;
    }
    QTableWidgetItem* item = FTable.item(row - 1, column);
    // Items are made on the first write to a cell. Their flags leave out editing; later writes
    // change only the text.
    if (!item) {
        item = new QTableWidgetItem();
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        FTable.setItem(row - 1, column, item);  // the table owns it
    }
    item->setText(t);
}

// Gives the selected grid row, or -1 when there is none. The current row alone is not enough, as a
// table can keep a current cell after its selection is cleared. Table row 0 comes back as 1.
int TTableGrid::Row() const {
    const int r = FTable.currentRow();
    if (r < 0 || !FTable.selectionModel() || !FTable.selectionModel()->isRowSelected(r, QModelIndex())) return -1;
    return r + 1;
}

void TTableGrid::SetRow(int row) {
    if (row > 0 && row < RowCount()) {
        FTable.setCurrentCell(row - 1, 0);
        FTable.selectRow(row - 1);
    } else {
        // Row 0 or a row past the end means no row. Both the selection and the current cell are
        // dropped, so Row then returns -1.
        FTable.clearSelection();
        FTable.setCurrentCell(-1, -1);
    }
}

// Rows scroll one whole row at a time, so the scroll position is the first
// shown row; the layout is brought up to date first so that it is exact at once.
int TTableGrid::TopRow() const {
    FTable.doItemsLayout();
    // Scroll value 0 shows the first table row, which is grid row 1. An empty table gives 1 as
    // well.
    return FTable.verticalScrollBar()->value() + 1;
}

// Grid row 5 becomes scroll value 4. The scroll bar limits the value to its range, so a row near
// the end may be shown below the top.
void TTableGrid::SetTopRow(int row) {
    if (row < 1 || row >= RowCount()) return;
    FTable.doItemsLayout();
    FTable.verticalScrollBar()->setValue(row - 1);
}

// Row and column counts and widths stay, but the selection is lost. clearContents leaves the
// headings alone, so their texts are emptied separately, keeping the items and their alignment.
void TTableGrid::ClearCells() {
    FTable.clearContents();
    for (int c = 0; c < FTable.columnCount(); ++c)
        if (QTableWidgetItem* h = FTable.horizontalHeaderItem(c)) h->setText(QString());
}

// repaint draws at once instead of waiting for the event loop, so new cells show even while the
// caller goes on working. The header has a viewport of its own and needs its own call.
void TTableGrid::RepaintNow() {
    FTable.viewport()->repaint();
    FTable.horizontalHeader()->viewport()->repaint();
}

// ---- form -------------------------------------------------------------------------------

TMainCashierForm800::TMainCashierForm800(QWidget* parent) : TMainCashierForm800(SeniorGeometry800, parent) {}

TMainCashierForm800::TMainCashierForm800(const TSeniorGeometry& geometry, QWidget* parent)
    : QWidget(parent), FGeometry(geometry) {
    setObjectName(QStringLiteral("MainCashierForm800"));
    setWindowTitle(QStringLiteral("Старший кассир Фамилия И.О."));
    // No border icons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(SansFont(11, true));
    // The size comes before the components because CreateComponents ends by placing the panel from
    // the form's height. The resize event of a hidden widget is held back until it is shown, when
    // Panel1 already exists.
    resize(FGeometry.Client);
    CreateComponents();
    FormCreate();
}

TMainCashierForm800::~TMainCashierForm800() {
    // Destroying a form that is not the registered one must leave the pointer to the other form
    // alone.
    if (MainCashierForm800 == this) MainCashierForm800 = nullptr;
}

void TMainCashierForm800::CreateComponents() {
    for (const TSeniorLabelDef& def : FGeometry.Labels) MakeLabel(this, def);

    const QFont buttonFont = SansFont(FGeometry.ButtonFontHeight, true);
    // The order must follow the Buttons rows of the geometry tables: index 3, for example, is
    // btnItemAnn in both. The connections below go by field, so a mismatch would run the wrong
    // command.
    QPushButton** fields[kSeniorButtons] = {&btnSessControl, &btnImport,     &btnExport,   &btnItemAnn,
                                            &btnCheckAnn,    &btnItemRet,    &btnRetItemUnk, &btnX1Report,
                                            &btnStartView,   &btnBack};
    for (int i = 0; i < kSeniorButtons; ++i) *fields[i] = MakeButton(this, FGeometry.Buttons[i], buttonFont);

    connect(btnSessControl, &QPushButton::clicked, this, [this] { btnSessControlClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnItemAnn, &QPushButton::clicked, this, [this] { btnItemAnnClick(); });
    connect(btnCheckAnn, &QPushButton::clicked, this, [this] { btnCheckAnnClick(); });
    connect(btnItemRet, &QPushButton::clicked, this, [this] { btnItemRetClick(); });
    connect(btnRetItemUnk, &QPushButton::clicked, this, [this] { btnRetItemUnkClick(); });
    connect(btnX1Report, &QPushButton::clicked, this, [this] { btnX1ReportClick(); });
    connect(btnStartView, &QPushButton::clicked, this, [this] { btnStartViewClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });

    // A 1 x 1 button without a click handler that can still take the focus, for instance through
    // SetActiveControl.
    Button11 = new QPushButton(this);
    Button11->setObjectName(QStringLiteral("Button11"));
    Button11->setGeometry(FGeometry.Button11);
    Button11->setAutoDefault(false);
    Button11->setFocusPolicy(Qt::StrongFocus);

    // Never shown by this code: it only carries the picture from which FormCreate cuts the icons.
    imgGlyph = new QLabel(this);
    imgGlyph->setObjectName(QStringLiteral("imgGlyph"));
    imgGlyph->setGeometry(FGeometry.imgGlyph);
    imgGlyph->setPixmap(GlyphPicture());
    imgGlyph->hide();

    // Only prepared here. FormCreate starts it, after the buttons that its handler looks up have
    // been made.
    tmrCheck = new QTimer(this);
    tmrCheck->setObjectName(QStringLiteral("tmrCheck"));
    tmrCheck->setInterval(kCheckInterval);
    connect(tmrCheck, &QTimer::timeout, this, [this] { tmrCheckTimer(); });

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setFont(MonoFont(FGeometry.PanelFontHeight, true));

    sgView = new QTableWidget(Panel1);
    sgView->setObjectName(QStringLiteral("sgView"));
    // The offset of 1 leaves room for the panel's frame line: a grid 203 high plus a pixel above
    // and below makes the panel's 205.
    sgView->setGeometry(1, 1, FGeometry.Grid.width(), FGeometry.Grid.height());
    sgView->setFont(MonoFont(FGeometry.GridFontHeight, false));
    sgView->horizontalHeader()->setFont(MonoFont(FGeometry.GridFontHeight, false));
    sgView->verticalHeader()->hide();
    sgView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgView->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    // The default minimum depends on style and font and could be more than 20, so it is lowered to
    // the wanted row height.
    sgView->verticalHeader()->setMinimumSectionSize(kGridRowHeight);
    sgView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sgView->horizontalHeader()->setFixedHeight(kGridRowHeight);
    sgView->horizontalHeader()->setHighlightSections(false);
    // Row tests whether the whole row is selected, so selecting single cells would make it return
    // -1.
    sgView->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgView->setSelectionMode(QAbstractItemView::SingleSelection);
    sgView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // TopRow and SetTopRow read the scroll value as a row number; scrolling by pixels would make
    // it an offset instead.
    sgView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    sgView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgView->setWordWrap(false);
    // Mouse events over the cells go to the viewport, not to the table widget, so the filter is
    // installed there. Double clicks on the header are not caught.
    sgView->viewport()->installEventFilter(new TDoubleClickFilter(sgView, this));
    // The wrapper works on sgView by reference and so is made after it. One column and one row
    // leave just the header.
    FGrid = std::make_unique<TTableGrid>(*sgView);
    FGrid->SetColCount(1);
    FGrid->SetRowCount(1);

    const QFont panelButtonFont = SansFont(FGeometry.ButtonFontHeight, true);
    btnOpen = MakeButton(Panel1, FGeometry.PanelButtons[0], panelButtonFont);
    btnCloseCheck = MakeButton(Panel1, FGeometry.PanelButtons[1], panelButtonFont);
    btnCancelCheck = MakeButton(Panel1, FGeometry.PanelButtons[2], panelButtonFont);
    connect(btnOpen, &QPushButton::clicked, this, [this] { sgViewDblClick(); });
    connect(btnCloseCheck, &QPushButton::clicked, this, [this] { btnCloseCheckClick(); });
    connect(btnCancelCheck, &QPushButton::clicked, this, [this] { btnCancelCheckClick(); });

    for (const TSeniorLabelDef& def : FGeometry.PanelLabels) {
        TSeniorLabelDef inPanel = def;
        // All panel labels take the panel's font height, whatever their rows say. The geometry is
        // constant, so the change is made in a copy.
        inPanel.FontHeight = FGeometry.PanelFontHeight;
        MakeLabel(Panel1, inPanel);
    }
    LayoutPanel();
}

void TMainCashierForm800::FormCreate() {
    // Every bit button shows the glyph: its left half normally, its right half
    // while the button is disabled.
    const QPixmap glyph = imgGlyph->pixmap();
    QIcon icon;
    icon.addPixmap(glyph.copy(0, 0, 16, 16), QIcon::Normal);
    icon.addPixmap(glyph.copy(16, 0, 16, 16), QIcon::Disabled);
    // The search is recursive, so btnCloseCheck and btnCancelCheck inside Panel1 get the icon too.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b == Button11 || b == btnOpen) continue;  // plain buttons
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
    }
    tmrCheck->start();
}

// Keeps the panel at the bottom over the full width. At 573 pixels high the 205 pixel panel starts
// at y 368, below btnBack, which ends at 345. The controls inside keep their places relative to
// the panel.
void TMainCashierForm800::LayoutPanel() {
    Panel1->setGeometry(0, height() - FGeometry.PanelHeight, width(), FGeometry.PanelHeight);
}

void TMainCashierForm800::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPanel();
}

// The prefix test keeps out imgGlyph, which is a QLabel too and would lose its picture if a text
// were set. Labels inside Panel1 are found as well.
QLabel* TMainCashierForm800::Label(const std::string& name) const {
    if (name.rfind("Label", 0) != 0) return nullptr;
    return findChild<QLabel*>(QString::fromStdString(name));
}

QPushButton* TMainCashierForm800::Button(const std::string& name) const {
    // Without a name findChild would settle for the first button it meets.
    if (name.empty()) return nullptr;
    return findChild<QPushButton*>(QString::fromStdString(name));
}

bool TMainCashierForm800::SetControlText(const std::string& name, const std::string& text) {
    if (QLabel* l = Label(name)) {
        l->setText(QString::fromStdString(text));
        // The label keeps its left edge and grows or shrinks to the right; without this a longer
        // text would be cut at the old width. Buttons keep their fixed bounds.
        l->adjustSize();
        return true;
    }
    if (QPushButton* b = Button(name)) {
        b->setText(QString::fromStdString(text));
        return true;
    }
    return false;
}

std::string TMainCashierForm800::ControlText(const std::string& name) const {
    if (QLabel* l = Label(name)) return l->text().toStdString();
    if (QPushButton* b = Button(name)) return b->text().toStdString();
    return {};
}

namespace {
// Finds any named widget at any depth, including Panel1 and the grid, but not tmrCheck, which is
// no widget.
QWidget* Control(const QWidget& form, const std::string& name) {
    if (name.empty()) return nullptr;
    return form.findChild<QWidget*>(QString::fromStdString(name));
}
}  // namespace

bool TMainCashierForm800::SetControlEnabled(const std::string& name, bool enabled) {
    QWidget* w = Control(*this, name);
    if (!w) return false;
    // The control's own flag is compared because isEnabled is also false under a disabled parent.
    // With that test, a request to disable a button in a disabled panel would be skipped, and the
    // button would come back enabled with the panel.
    if (OwnEnabled(w) != enabled) w->setEnabled(enabled);
    return true;
}

// False means either that the control is disabled or that no control has this name. A disabled
// parent does not count.
bool TMainCashierForm800::ControlEnabled(const std::string& name) const {
    const QWidget* w = Control(*this, name);
    return w && OwnEnabled(w);
}

bool TMainCashierForm800::SetControlVisible(const std::string& name, bool visible) {
    QWidget* w = Control(*this, name);
    if (!w) return false;
    w->setVisible(visible);
    return true;
}

// True says that the control was found, not that it got the focus: Qt does not focus a disabled
// widget.
bool TMainCashierForm800::SetActiveControl(const std::string& name) {
    QWidget* w = Control(*this, name);
    if (!w) return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- handlers ---------------------------------------------------------------------------

void TMainCashierForm800::DisableAllButtons() {
    for (const char* name : SeniorCommandButtons) SetControlEnabled(name, false);
}

void TMainCashierForm800::btnSessControlClick() {
    // The buttons go off before the command is sent, so another click cannot send a second command
    // while it runs. They are not enabled again here, whatever SendPosCommand returns.
    DisableAllButtons();
    std::uint32_t command = pcCloseShift;  // open, or in an emergency state
    if (PosShift.Status == ssClosed)
        command = pcOpenShift;
    else if (PosShift.Status == ssBlocked)
        command = pcContinueShift;
    SendPosCommand(command, nullptr, 0);
}

// The order matters: the command first, then the keypad, and the state is looked at only after the
// keypad. A state other than psCashAmount at the end means there is nothing left to drop.
void TMainCashierForm800::CashOperation(std::uint32_t command) {
    // The sum keypad only follows a cash command that the engine took: a
    // refused one leaves the state as it was, where the typed amount would be
    // taken for a goods code or a refund.
    if (!SendPosCommand(command, nullptr, 0)) return;
    SaleInputView().ShowNumInput(nikSum, true);
    // An amount the engine refused (its note has been shown) leaves it waiting
    // for another with no keypad open: the operation is dropped, which brings
    // the menu back.
    if (PosState == psCashAmount) SendPosCommand(pcEscape, nullptr, 0);
}

void TMainCashierForm800::btnImportClick() { CashOperation(pcCashIn); }
void TMainCashierForm800::btnExportClick() { CashOperation(pcCashOut); }

void TMainCashierForm800::btnX1ReportClick() {
    DisableAllButtons();
    SendPosCommand(pcX1Report, nullptr, 0);
}

void TMainCashierForm800::btnItemRetClick() { SendPosCommand(pcReturnByReceipt, nullptr, 0); }
void TMainCashierForm800::btnRetItemUnkClick() { SendPosCommand(pcReturnNoReceipt, nullptr, 0); }

void TMainCashierForm800::btnStartViewClick() {
    DisableAllButtons();
    SendPosCommand(pcBrowseArchive, nullptr, 0);
}

void TMainCashierForm800::btnItemAnnClick() { SendPosCommand(pcAnnulLine, nullptr, 0); }
void TMainCashierForm800::btnCheckAnnClick() { SendPosCommand(pcAnnulReceipt, nullptr, 0); }
void TMainCashierForm800::btnBackClick() { SendPosCommand(pcEscape, nullptr, 0); }
// Serves both the double click and btnOpen. The command carries no data, so the chosen row is not
// passed with it.
void TMainCashierForm800::sgViewDblClick() { SendPosCommand(pcEnter, nullptr, 0); }

void TMainCashierForm800::btnCloseCheckClick() {
    if (!RetAnnForm800) return;
    // The state is set before the command because pcEnter carries no data of its own and is also
    // what opening a row sends.
    SetPosState(psRefund);
    SendPosCommand(pcEnter, nullptr, 0);
}

// Works like btnCloseCheckClick, with the state first and then the command, but does not depend on
// RetAnnForm800.
void TMainCashierForm800::btnCancelCheckClick() {
    SetPosState(psReturnConfirm);
    SendPosCommand(pcEscape, nullptr, 0);
}

void TMainCashierForm800::tmrCheckTimer() {
    const TReturnDocument* doc = PosReturnDocument;
    // Finishing needs a document with at least one line, and only in the psReturnPick state. The
    // pointer is tested before Lines is read, since there may be no document.
    SetControlEnabled("btnCloseCheck", PosState == psReturnPick && doc && !doc->Lines.empty());
    SetControlEnabled("btnCancelCheck", doc != nullptr);
    // Paying out needs cash in the shift's total and is off while in psArchive. This is set at
    // each tick, so it also replaces what DisableAllButtons left for this button.
    SetControlEnabled("btnExport", PosShift.Totals[pmCash] > 0 && PosState != psArchive);
}

// ---- the engine's view ------------------------------------------------------------------

void TMainCashierFormView::SetCaption(const std::string& text) {
    if (MainCashierForm800) MainCashierForm800->setWindowTitle(QString::fromStdString(text));
}

void TMainCashierFormView::SetLabel(const std::string& name, const std::string& text) {
    // SetControlText falls back to buttons, so the name is checked first to make sure that only a
    // label is changed.
    if (MainCashierForm800 && MainCashierForm800->Label(name)) MainCashierForm800->SetControlText(name, text);
}

void TMainCashierFormView::SetPanelEnabled(const std::string& name, bool enabled) {
    // Qt disables the controls inside a panel along with it but keeps their own flags, so they
    // return to their former state when the panel is enabled again.
    if (MainCashierForm800) MainCashierForm800->SetControlEnabled(name, enabled);
}

void TMainCashierFormView::SetPanelVisible(const std::string& name, bool visible) {
    if (MainCashierForm800) MainCashierForm800->SetControlVisible(name, visible);
}

void TMainCashierFormView::SetButtonCaption(const std::string& name, const std::string& text) {
    // The mirror of SetLabel: a name that is not a button's is ignored.
    if (MainCashierForm800 && MainCashierForm800->Button(name)) MainCashierForm800->SetControlText(name, text);
}

bool TMainCashierFormView::ButtonEnabled(const std::string& name) const {
    // With no form registered, every button counts as disabled.
    return MainCashierForm800 && MainCashierForm800->ControlEnabled(name);
}

void TMainCashierFormView::SetButtonEnabled(const std::string& name, bool enabled) {
    if (MainCashierForm800) MainCashierForm800->SetControlEnabled(name, enabled);
}

void TMainCashierFormView::SetActiveControl(const std::string& name) {
    if (MainCashierForm800) MainCashierForm800->SetActiveControl(name);
}

void TMainCashierFormView::ShowForm() {
    // Maximizing changes the form's size, and resizeEvent then moves the panel to the new bottom
    // edge.
    if (MainCashierForm800) MainCashierForm800->showMaximized();
}
