/*
 * Builds and runs two modal dialogs that edit one settings block in place. TQtSetupDialog::Run
 * lists the serial ports and shows TFPtrCfgForm over the caller's block. Showing the form copies
 * the block into the widgets; each later text change passes through EditChange and then
 * ValidateSettings, which decides whether OK is enabled, and OK stores the widgets back. The form
 * also opens TFPtrCfgFormEx for the print options; once accepted, these go into the block at once,
 * without waiting for the main form's OK.
 */
#include "dlin_fptr_cfg_ext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Cp1251.h"

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// Marks an edit whose text keeps only digits.
constexpr int kDigitsTag = -1;
// Header edits keep their row index, 0 to 7, under this same property, so the digit mark has to
// stay outside that range.
const char* const kTag = "tag";

// Each edit's longest text. It is applied after the digit filter, to typed
// and to set texts alike, so the edits' own length limit stays off: that one
// would cut a set text before the filter ran.
const char* const kLimit = "limit";
// An edit without the property would give 0 here, and EditChange would then empty it. Set the
// limit on a new edit before connecting it to EditChange.
int LimitOf(const QLineEdit* edit) { return edit->property(kLimit).toInt(); }

// Main form geometry.
constexpr int kFormWidth = 515;
constexpr int kEditHeight = 21;
constexpr int kRowGap = 2;
constexpr int kLabelLeft = 72;
constexpr int kFieldLeft = 250;
constexpr int kButtonLeft = 385;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 25;
constexpr int kBevelLeft = 8;
constexpr int kBevelTop = 104;
constexpr int kRowLeft = 16;
constexpr int kRowWidth = 340;
constexpr int kBoldLeft = 378;
constexpr int kRowsTop = kBevelTop + 30;
constexpr int kKeyboardSize = 48;
constexpr int kStatusHeight = 19;

// Uses the widget's current size, so it must run after the form has fixed its own size, as both
// constructors do. Without a valid screen area the window system's placement stands.
void Centre(QWidget& w) {
    const QScreen* screen = w.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (area.isValid()) w.move(area.center() - w.rect().center());
}

// The picture of the on-screen keyboard button: a few rows of keys.
QPixmap KeyboardPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRoundedRect(2, size / 4, size - 5, size / 2, 3, 3);
    // For a 40-pixel picture the key step is (40 - 10) / 6 = 5: keys are 3 by 2 pixels, 5 apart
    // across and 4 apart down. The third row leaves out its first and last key.
    const int key = (size - 10) / 6;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            if (row < 2 || (col > 0 && col < 5))
                p.drawRect(5 + col * key, size / 4 + 3 + row * (key - 1), key - 2, key - 3);
    return pm;
}

QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int w, int h, bool wrap = false) {
    // The parent deletes its child widgets, so the pointers returned by these helpers, and those
    // kept in the forms, own nothing.
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(x, y, w, h);
    label->setWordWrap(wrap);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, kButtonHeight);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
    // take Enter. With this off, Enter goes to the one button marked with setDefault.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- TFPtrCfgFormEx --------------------------------------------------------

TFPtrCfgFormEx::TFPtrCfgFormEx(QWidget* parent) : QDialog(parent) {
    setObjectName("FPtrCfgFormEx");
    setWindowTitle(QString::fromUtf8("Дополнительные параметры ..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    constexpr int width = 600, left = 12, noteLeft = 32, boxWidth = width - 2 * left;

    MakeLabel(this, "Продолжительность смены  [часов]: ", left, 16, 236, 17);
    SessionTimeLimitComboBox = new QComboBox(this);
    SessionTimeLimitComboBox->setObjectName("SessionTimeLimitComboBox");
    SessionTimeLimitComboBox->setGeometry(250, 12, 60, 22);
    for (const std::string& item : ShiftHourItems()) SessionTimeLimitComboBox->addItem(Q(item));
    // Indexes start at 0 and hours at 1, so 24 hours is index 23.
    SessionTimeLimitComboBox->setCurrentIndex(kShiftHoursMax - 1);

    // Top of the next block. The lambda below captures it by reference and moves it on, so the
    // order of the calls is the order on screen, and the buttons and the form height follow from
    // its final value.
    int y = 48;
    // A check box and its note below it, wrapped to as many lines as it needs.
    auto block = [&](const char* name, const char* caption, const char* note) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(name);
        // As wide as its caption, so a click beside the caption does not miss it.
        box->setGeometry(left, y, std::min(box->sizeHint().width(), boxWidth), 20);
        const int noteWidth = width - noteLeft - left;
        QLabel* label = MakeLabel(this, note, noteLeft, y + 20, noteWidth, 17, true);
        label->resize(noteWidth, std::max(17, label->heightForWidth(noteWidth)));
        // Box height, note height and a gap: a one-line note of 17 pixels moves the next block
        // down by 47.
        y += 20 + label->height() + 10;
        return std::pair{box, label};
    };
    PrintQuantityCheckBox = block("PrintQuantityCheckBox", "Всегда печатать на чеке количество товара",
                                  "(в противном случае количество будет печататься только если оно не равно "
                                  "единице).").first;
    ForcedZCheckBox = block("ForcedZCheckBox", "Посылать команду печати сменного отчета при закрытии смены",
                            "(в противном случае печатать сменный отчет или нет будет решать сам регистратор).")
                          .first;
    CompletePartingCheckBox = block("CompletePartingCheckBox", "Отрезать чек полностью",
                                    "(в противном случае будут \"надрезаться\" края ленты и чек придется "
                                    "\"отрывать\").").first;
    PrintPriceCheckBox = block("PrintPriceCheckBox",
                               "Печатать округленное значение цены товарной позиции с учетом скидки/наценки,",
                               "в противном случае информация о скидках/наценках будет печататься отдельно (при "
                               "условии, что версия микропрограммы Вашего ФР не ниже 3.00 !!!).").first;
    // The note of this block is kept as well as its box, because PrintPriceCheckBoxClick greys
    // both together.
    auto detailed = block("DetailedDiscountCheckBox",
                          "Печатать информацию о скидках/наценках для каждой товарной позиции чека",
                          "(в противном случае будет напечатана только общая сумма скидки/наценки).");
    DetailedDiscountCheckBox = detailed.first;
    DetailedDiscountInfoLabel = detailed.second;
    DetailedDiscountInfoLabel->setObjectName("DetailedDiscountInfoLabel");

    OkBtn = MakeButton(this, "OkBtn", "Ok", width - left - 2 * 95 - 10, y + 2, 95);
    OkBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Отмена", width - left - 95, y + 2, 95);
    setFixedSize(width, y + 2 + kButtonHeight + 12);

    connect(PrintPriceCheckBox, &QCheckBox::toggled, this, [this] { PrintPriceCheckBoxClick(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFPtrCfgFormEx::PrintPriceCheckBoxClick() {
    const bool enabled = DetailedDiscountEnabled(PrintPriceCheckBox->isChecked());
    DetailedDiscountCheckBox->setEnabled(enabled);
    DetailedDiscountInfoLabel->setEnabled(enabled);
    // Values reads the check state whether or not the box is enabled, so a tick left on a disabled
    // box would still be reported.
    if (!enabled) DetailedDiscountCheckBox->setChecked(false);
}

void TFPtrCfgFormEx::LoadFrom(const TFPtrSettings& block) {
    const TFPtrExtValues v = LoadExtValues(block);
    ForcedZCheckBox->setChecked(v.ForcedZ);
    PrintPriceCheckBox->setChecked(v.PrintPrice);
    // The toggled signal comes only when the state changes. If the loaded value equals what the
    // box already shows, this call is what applies the rule.
    PrintPriceCheckBoxClick();
    PrintQuantityCheckBox->setChecked(v.PrintQuantity);
    DetailedDiscountCheckBox->setChecked(v.DetailedDiscount);
    CompletePartingCheckBox->setChecked(v.CompleteParting);
    SessionTimeLimitComboBox->setCurrentIndex(v.ShiftIndex);
}

// Takes a snapshot of the widgets and changes no block; the shift length is returned as a list
// index, not as hours.
TFPtrExtValues TFPtrCfgFormEx::Values() const {
    TFPtrExtValues v;
    v.ForcedZ = ForcedZCheckBox->isChecked();
    v.PrintPrice = PrintPriceCheckBox->isChecked();
    v.PrintQuantity = PrintQuantityCheckBox->isChecked();
    v.DetailedDiscount = DetailedDiscountCheckBox->isChecked();
    v.CompleteParting = CompletePartingCheckBox->isChecked();
    v.ShiftIndex = SessionTimeLimitComboBox->currentIndex();
    return v;
}

// ---- TFPtrCfgForm ----------------------------------------------------------

TFPtrCfgForm::TFPtrCfgForm(TFPtrSettings* block, std::vector<std::string> ports, TKeyboardCallback keyboard,
                           void* hostWindow, QWidget* parent)
    : QDialog(parent), Block(block), Ports(std::move(ports)), Keyboard(keyboard), HostWindow(hostWindow) {
    // Builds the controls without reading the block; its values arrive when the form is shown. The
    // form keeps the raw pointer, so the block must outlive it. A null block is accepted: the
    // controls then keep their initial state and OK just closes the form.
    setObjectName("FPtrCfgForm");
    setWindowTitle(QString::fromUtf8("Настройка фискального регистратора \"Зелта-240МК\""));
    // A dialog border without the border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    Image = new QLabel(this);
    Image->setObjectName("Image");
    Image->setGeometry(12, 12, 48, 48);
    Image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    MakeLabel(this, "Последовательный/порт", kLabelLeft, 16, kFieldLeft - kLabelLeft - 4, 17);
    PortComboBox = new QComboBox(this);
    PortComboBox->setObjectName("PortComboBox");
    PortComboBox->setGeometry(kFieldLeft, 14, 110, 22);
    for (const std::string& p : Ports) PortComboBox->addItem(Q(p));

    MakeLabel(this, "Пароль управления", kLabelLeft, 44, kFieldLeft - kLabelLeft - 4, 17);
    PassEdit = new QLineEdit(this);
    PassEdit->setObjectName("PassEdit");
    PassEdit->setGeometry(kFieldLeft, 42, 110, kEditHeight);
    PassEdit->setProperty(kLimit, kPasswordLength);
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setProperty(kTag, kDigitsTag);

    MakeLabel(this, "№ кассы", kLabelLeft, 72, kFieldLeft - kLabelLeft - 4, 17);
    NPOSEdit = new QLineEdit(this);
    NPOSEdit->setObjectName("NPOSEdit");
    NPOSEdit->setGeometry(kFieldLeft, 70, 40, kEditHeight);
    NPOSEdit->setProperty(kLimit, kDeskDigits);
    NPOSEdit->setProperty(kTag, kDigitsTag);

    OkButton = MakeButton(this, "OkButton", "OK", kButtonLeft, 12, kButtonWidth);
    OkButton->setDefault(true);
    CancelButton = MakeButton(this, "CancelButton", "Отмена", kButtonLeft, 42, kButtonWidth);
    OpenExtDlgButton = MakeButton(this, "OpenExtDlgButton", "Дополнительно ...", kButtonLeft, 72, kButtonWidth);
    PreviewButton = MakeButton(this, "PreviewButton", "Просмотр ...", kButtonLeft, 102, kButtonWidth);
    PreviewButton->setVisible(false);

    // The header rows, one edit height and two pixels apart; the bevel holds
    // eight of them, its title line and its margins.
    const int bevelHeight = kHeaderLines * kEditHeight + 51;
    // The bevel is 8 * 21 + 51 = 219 high. Rows begin 30 below its top and repeat every 23, so the
    // eighth ends at 30 + 7 * 23 + 21 = 212, which leaves 7 pixels beneath it.
    HeaderBevel = new QFrame(this);
    HeaderBevel->setObjectName("HeaderBevel");
    HeaderBevel->setFrameShape(QFrame::Box);
    HeaderBevel->setFrameShadow(QFrame::Sunken);
    HeaderBevel->setGeometry(kBevelLeft, kBevelTop, kFormWidth - 2 * kBevelLeft, bevelHeight);
    // Puts the frame behind its sibling widgets, so it neither covers them nor takes their clicks.
    HeaderBevel->lower();
    MakeLabel(this, "Клише", kRowLeft, kBevelTop + 8, 120, 17);
    MakeLabel(this, "Жирный шрифт", kBoldLeft - 30, kBevelTop + 8, 100, 17);
    for (int i = 0; i < kHeaderLines; ++i) {
        const int top = kRowsTop + i * (kEditHeight + kRowGap);
        auto* edit = new QLineEdit(this);
        // Object names count from 1 and the first carries no number: index 0 is "HeaderEdit",
        // index 1 is "HeaderEdit2". The tag holds the plain index.
        edit->setObjectName(i == 0 ? QStringLiteral("HeaderEdit") : QStringLiteral("HeaderEdit%1").arg(i + 1));
        edit->setGeometry(kRowLeft, top, kRowWidth, kEditHeight);
        edit->setProperty(kLimit, kHeaderTextMax);
        edit->setProperty(kTag, i);
        auto* box = new QCheckBox(this);
        box->setObjectName(i == 0 ? QStringLiteral("HeaderCheckBox") : QStringLiteral("HeaderCheckBox%1").arg(i + 1));
        box->setGeometry(kBoldLeft, top + 2, 20, 17);
        box->setProperty(kTag, i);
        HeaderEdit[i] = edit;
        HeaderCheckBox[i] = box;
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChange(edit); });
        connect(box, &QCheckBox::toggled, this, [this, i] { CheckBoxClick(i); });
    }

    bScrKbd = new QToolButton(this);
    bScrKbd->setObjectName("bScrKbd");
    bScrKbd->setIcon(QIcon(KeyboardPicture(kKeyboardSize - 8)));
    bScrKbd->setIconSize(QSize(kKeyboardSize - 8, kKeyboardSize - 8));
    bScrKbd->setFocusPolicy(Qt::NoFocus);  // the edit being typed into keeps the focus
    const int bevelBottom = kBevelTop + bevelHeight;
    bScrKbd->setGeometry(kFormWidth - kBevelLeft - kKeyboardSize - 6, bevelBottom - kKeyboardSize - 6,
                         kKeyboardSize, kKeyboardSize);
    bScrKbd->setVisible(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // With the bevel ending at 104 + 219 = 323, the form is 323 + 19 + 30 = 372 high and the
    // status bar starts at 353.
    const int formHeight = bevelBottom + kStatusHeight + 30;
    StatusBar->setGeometry(0, formHeight - kStatusHeight, kFormWidth, kStatusHeight);
    setFixedSize(kFormWidth, formHeight);

    // Connected after the ports were added, since the first item added changes the current index
    // and would trigger a check of a half-built form. The explicit ValidateSettings at the end
    // sets the starting state instead.
    connect(PortComboBox, &QComboBox::currentIndexChanged, this, [this] { ValidateSettings(); });
    connect(PassEdit, &QLineEdit::textChanged, this, [this] { EditChange(PassEdit); });
    connect(NPOSEdit, &QLineEdit::textChanged, this, [this] { EditChange(NPOSEdit); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(OpenExtDlgButton, &QPushButton::clicked, this, [this] { OpenExtDlgButtonClick(); });
    connect(bScrKbd, &QToolButton::clicked, this, [this] { bScrKbdClick(); });
    ValidateSettings();
}

void TFPtrCfgForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading the block again then would throw away what the user has typed.
    if (!event->spontaneous()) FormShow();
}

void TFPtrCfgForm::FormShow() {
    if (Block) {
        const TFPtrCfgValues v = LoadCfgValues(*Block, Ports);
        PortComboBox->setCurrentIndex(v.PortIndex);
        PassEdit->setText(Q(v.Password));
        NPOSEdit->setText(Q(v.Desk));
        for (int i = 0; i < kHeaderLines; ++i) {
            HeaderCheckBox[i]->setChecked(v.Rows[i].Bold);
            // Called directly because toggled stays silent when the state is unchanged. It has to
            // come before the text is set: the row's limit depends on the bold flag, and a
            // 34-character text loaded under a leftover bold limit would be cut to 17.
            CheckBoxClick(i);
            HeaderEdit[i]->setText(Q(v.Rows[i].Text));
        }
    }
    bScrKbd->setVisible(Keyboard != nullptr);
    // Values equal to those already in the controls send no change signals, so the check cannot be
    // left to them.
    ValidateSettings();
}

TFPtrCfgValues TFPtrCfgForm::Values() const {
    TFPtrCfgValues v;
    v.PortIndex = PortComboBox->currentIndex();
    v.Password = U(PassEdit->text());
    v.Desk = U(NPOSEdit->text());
    for (int i = 0; i < kHeaderLines; ++i) {
        v.Rows[i].Text = U(HeaderEdit[i]->text());
        v.Rows[i].Bold = HeaderCheckBox[i]->isChecked();
    }
    return v;
}

int TFPtrCfgForm::MaxLength(const QLineEdit* edit) { return LimitOf(edit); }

void TFPtrCfgForm::ValidateSettings() {
    // The status bar is created near the end of the constructor, so a change signal sent before
    // then finds it null and is ignored.
    if (!OkButton || !StatusBar) return;
    OkButton->setEnabled(false);
    StatusBar->clearMessage();
    // The leading :: picks the free function that judges the values; the member of the same name
    // would hide it. An empty message means the settings are valid, and any other text is shown to
    // the user while OK stays disabled.
    const std::string message = ::ValidateSettings(Values());
    if (message.empty())
        OkButton->setEnabled(true);
    else
        StatusBar->showMessage(Q(message));
}

// Rebuilds the text from the characters allowed, then cuts its end to the limit. In a digits-only
// edit, "12a34" with the cursor after the "a" becomes "1234" with the cursor after the "2",
// because only kept characters left of the old cursor are counted.
void TFPtrCfgForm::EditChange(QLineEdit* edit) {
    const QString text = edit->text();
    QString kept;
    int cursor = edit->cursorPosition();
    int cursorKept = 0;
    const bool digits = edit->property(kTag).toInt() == kDigitsTag;
    for (int i = 0; i < text.size(); ++i) {
        if (digits && (text[i] < u'0' || text[i] > u'9')) continue;
        kept += text[i];
        if (i < cursor) ++cursorKept;
    }
    if (kept.size() > LimitOf(edit)) kept.truncate(LimitOf(edit));
    if (kept != text) {
        edit->setText(kept);  // comes back here once with nothing left to change
        // The cut can leave the counted position past the end: a seventh digit typed at the end of
        // the password counts 7, while the text has 6.
        edit->setCursorPosition(std::min(cursorKept, static_cast<int>(kept.size())));
        // The nested call made through textChanged has already validated the corrected text.
        return;
    }
    ValidateSettings();
}

void TFPtrCfgForm::CheckBoxClick(int row) {
    if (row < 0 || row >= kHeaderLines) return;
    QLineEdit* edit = HeaderEdit[row];
    const bool bold = HeaderCheckBox[row]->isChecked();
    QFont font = edit->font();
    font.setBold(bold);
    edit->setFont(font);
    edit->setProperty(kLimit, static_cast<int>(HeaderRowMax(bold)));
    // Applies the new limit to the text already there: ticking bold on a 20-character row cuts it
    // to 17, and unticking does not bring the rest back. When nothing needs cutting, this still
    // runs the validation.
    EditChange(edit);
}

void TFPtrCfgForm::OkButtonClick() {
    if (!Block) {
        accept();
        return;
    }
    // If storing is refused, the dialog stays open and the check runs again, so that the button
    // and the message match the current values.
    if (!StoreCfgValues(Values(), Ports, *Block)) {
        ValidateSettings();
        return;
    }
    accept();
}

void TFPtrCfgForm::OpenExtDlgButtonClick() {
    if (!Block) return;
    // Exceptions end here because this runs as a Qt signal handler, and Qt does not support
    // letting them pass through its event loop.
    try {
        TFPtrCfgFormEx form(this);
        form.LoadFrom(*Block);
        Centre(form);
        if (form.exec() == QDialog::Accepted) {
            // Works on a copy, so an exception thrown halfway through storing cannot leave the
            // block partly changed.
            TFPtrSettings edited = *Block;
            StoreExtValues(form.Values(), edited);
            *Block = edited;
        }
    } catch (...) {
        // The block stays as it was.
    }
}

void TFPtrCfgForm::bScrKbdClick() {
    if (!Keyboard) return;
    // The cast gives null when a combo box, check box or button has the focus; the callback is
    // then not called at all.
    auto* edit = qobject_cast<QLineEdit*>(focusWidget());
    if (!edit) return;
    char buffer[kKeyboardBufferSize] = {};
    // The callback is told one byte less than the buffer has. The buffer starts zeroed, so an
    // answer that keeps to that size is still terminated.
    const char* answer = Keyboard(HostWindow, buffer, kKeyboardBufferSize - 1);
    std::string text;
    if (answer) {
        // An answer in the buffer is read no further than the buffer's end.
        const auto at = reinterpret_cast<std::uintptr_t>(answer);
        // The answer may point into the buffer or to storage elsewhere. Addresses are compared as
        // integers because ordering pointers to unrelated objects has no defined result. An answer
        // at buffer + 2 is read for at most the buffer's size less 2; one outside must be
        // zero-terminated. A null answer gives an empty text.
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
        if (at >= begin && at < begin + sizeof buffer)
            text.assign(answer, strnlen(answer, begin + sizeof buffer - at));
        else
            text = answer;
    }
    // Setting the text fires textChanged, so EditChange filters and cuts the answer just like
    // typed input.
    edit->setText(Q(plat::Cp1251ToUtf8(text)));
}

// ---- TQtSetupDialog --------------------------------------------------------

bool TQtSetupDialog::CanShow() const {
    // Widgets need a QApplication, so a plain QCoreApplication fails the cast, and they may be
    // used only on its thread. Run does not repeat this test; call CanShow first.
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

bool TQtSetupDialog::Run(TFPtrSettings& block, const std::string& portMapFile, TKeyboardCallback keyboard) {
    std::vector<std::string> ports = OfferedPortNames(plat::ListSerialPorts(portMapFile, SysClassTty));
    // The active window, or null if there is none, serves both as the form's parent and as the
    // window handed to the keyboard callback. That callback therefore receives a QWidget pointer,
    // not a native handle.
    QWidget* host = QApplication::activeWindow();
    TFPtrCfgForm form(&block, std::move(ports), keyboard, host, host);
    Centre(form);
    // The form holds the address of the caller's block, which works because exec returns only
    // after the dialog has closed.
    return form.exec() == QDialog::Accepted;
}

void TQtSetupDialog::ShowFailure(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), Q(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("FPtrSetupFailure");
    box.exec();
}

TQtSetupDialog& FPtrQtSetupDialog() {
    // Created on the first call and kept until the program ends, so a change to its SysClassTty
    // affects later runs too.
    static TQtSetupDialog dialog;
    return dialog;
}
