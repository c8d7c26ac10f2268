/*
 * Runs the touch keypad as one reusable modal dialog. Execute loads the kind's command, caption
 * and hiding and then blocks in exec(); showing the dialog empties TypedText, key presses edit it
 * through AnyDigitButtonClick, and ShowTypedText redraws it after each edit. Enter and Cancel only
 * end exec() with a result, and Execute then decides whether the text, pcEscape or nothing is
 * sent. The keys are built once from a table, and the tag alone decides what a key does.
 */
#include "NumForm8.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QString>

#include "CashPrcs.h"
#include "Cmds.h"
#include "FormFont.h"
#include "Locale.h"
#include "RoundedPanel.h"
#include "ServiceLib.h"

TNumInputForm800* NumInputForm800 = nullptr;

// Execute indexes this table with the kind's value, so the rows must keep the order of the enum.
// Only the password row hides its text, and only the quantity row leaves as pcQuantity; the others
// share pcEnter.
const TNumInputKindDef NumInputKindDefs[kNumInputKinds] = {
    {pcEnter, "Ввод пароля", true},
    {pcEnter, "Ввод суммы", false},
    {pcQuantity, "Ввод количества", false},
    {pcEnter, "Ввод кода товара", false},
    {pcEnter, "Ввод скидки, %", false},
    {pcEnter, "Ввод наценки, %", false},
};

// The left arrow that the symbol font shows for its character 0xE7.
#define NUMKEY_BACK_ARROW "\u2190"

// The handlers look at the tag, not at the name: Button11 has tag 0 and types 0, and Button15
// types two zeros. A new tag below kFirstControlKey also needs a branch in AnyDigitButtonClick,
// which otherwise ignores it.
const TNumKeyTable NumKeys800 = {{
    {"Button1", 1, {16, 285, 71, 57}, "1", false, 32},
    {"Button2", 2, {104, 285, 71, 57}, "2", false, 32},
    {"Button3", 3, {192, 285, 71, 57}, "3", false, 32},
    {"Button4", 4, {16, 211, 71, 57}, "4", false, 32},
    {"Button5", 5, {104, 211, 71, 57}, "5", false, 32},
    {"Button6", 6, {192, 211, 71, 57}, "6", false, 32},
    {"Button7", 7, {16, 136, 71, 57}, "7", false, 32},
    {"Button8", 8, {104, 136, 71, 57}, "8", false, 32},
    {"Button9", 9, {192, 136, 71, 57}, "9", false, 32},
    {"btnBack", kkBack, {16, 72, 115, 49}, NUMKEY_BACK_ARROW, true, 32},
    {"Button11", 0, {16, 360, 71, 57}, "0", false, 32},
    {"btnClear", kkClear, {148, 72, 115, 49}, "CLR", false, 27},
    {"btnCancel", kkCancel, {16, 432, 115, 49}, "Отмена", false, 21},
    {"btnEnter", kkEnter, {148, 432, 115, 49}, "Ввод", false, 21},
    {"Button15", kkDoubleZero, {104, 360, 71, 57}, "00", false, 32},
    {"Button16", kkPoint, {192, 360, 71, 57}, ".", false, 32},
}};

const TNumKeyTable NumKeys640 = {{
    {"Button1", 1, {14, 216, 62, 45}, "1", false, 32},
    {"Button2", 2, {83, 216, 62, 45}, "2", false, 32},
    {"Button3", 3, {152, 216, 62, 45}, "3", false, 32},
    {"Button4", 4, {14, 164, 62, 45}, "4", false, 32},
    {"Button5", 5, {83, 164, 62, 45}, "5", false, 32},
    {"Button6", 6, {152, 164, 62, 45}, "6", false, 32},
    {"Button7", 7, {14, 112, 62, 45}, "7", false, 32},
    {"Button8", 8, {83, 112, 62, 45}, "8", false, 32},
    {"Button9", 9, {152, 112, 62, 45}, "9", false, 32},
    {"btnBack", kkBack, {14, 60, 96, 41}, NUMKEY_BACK_ARROW, true, 32},
    {"Button11", 0, {14, 268, 62, 45}, "0", false, 32},
    {"btnClear", kkClear, {117, 60, 96, 41}, "CLR", false, 22},
    {"btnCancel", kkCancel, {14, 325, 96, 41}, "Отмена", false, 21},
    {"btnEnter", kkEnter, {117, 325, 96, 41}, "Ввод", false, 21},
    {"Button15", kkDoubleZero, {83, 268, 62, 45}, "00", false, 32},
    {"Button16", kkPoint, {152, 268, 62, 45}, ".", false, 32},
}};

const TNumKeyTable& NumKeysOfScreenClass(std::uint8_t screenClass) {
    return screenClass == 0 ? NumKeys640 : NumKeys800;
}

const TNumInputGeometry NumInputGeometry800 = {
    /*Client*/ {276, 503},
    /*Panel1*/ {8, 14, 257, 41},
    /*Display*/ {1, 1, 255, 39},
    /*DisplayFontHeight*/ 35,
};

namespace {
// The system colour of the keys' background (inactive window border).
const QColor kKeyColour(212, 208, 200);
// The display's text colour.
const QColor kLime(0, 255, 0);
// Pixels kept free beside the display's text.
constexpr int kDisplayPadding = 2;

QFont KeypadFont(int pixels, bool bold) { return FormFont(QStringLiteral("MS Sans Serif"), pixels, bold); }

void SetColours(QWidget& w, const QColor& back, const QColor& text) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    w.setPalette(pal);
    // A child widget does not fill its own background by default, so without this the display's
    // Window colour would not show.
    w.setAutoFillBackground(true);
}
}  // namespace

TNumInputForm800::TNumInputForm800(QWidget* parent) : TNumInputForm800(NumInputGeometry800, parent) {}

// Shared by both sizes. FGeometry is kept as a reference and read again at every redraw of the
// display, so the geometry passed in must outlive the form.
TNumInputForm800::TNumInputForm800(const TNumInputGeometry& geometry, QWidget* parent)
    : QDialog(parent), FGeometry(geometry) {
    setObjectName(QStringLiteral("NumInputForm800"));
    setWindowTitle(QStringLiteral("Ввод числа"));
    // Single border with a caption but no border icons; always on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setFont(KeypadFont(19, true));
    SetColours(*this, Qt::black, Qt::white);
    setFixedSize(FGeometry.Client);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(FGeometry.Panel1);

    stxtHiddenData = new QLabel(Panel1);
    stxtHiddenData->setObjectName(QStringLiteral("stxtHiddenData"));
    stxtHiddenData->setGeometry(FGeometry.Display);
    stxtHiddenData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stxtHiddenData->setFrameStyle(QFrame::Box | QFrame::Plain);
    stxtHiddenData->setLineWidth(1);
    // The design's caption, in the display's own size; every showing empties it.
    stxtHiddenData->setFont(FormFont(QStringLiteral("Arial"), FGeometry.DisplayFontHeight));
    SetColours(*stxtHiddenData, Qt::black, kLime);
    stxtHiddenData->setText(QStringLiteral("8888888888888"));

    DecimalSeparatorOf = &plat::DecimalSeparator;
    FormCreate();
}

// Clears the global only when it points to this form, so destroying another keypad leaves the
// running one reachable. Afterwards ShowNumInput and CancelNumInput find null and do nothing.
TNumInputForm800::~TNumInputForm800() {
    if (NumInputForm800 == this) NumInputForm800 = nullptr;
}

// Turns each table row into a child panel of the form; Qt deletes the panels with the form, and
// FKeys only points to them. Every key gets the press and release handlers, but only Cancel and
// Enter get OnClick, because those two do nothing in KeyMouseDown beyond the pressed look.
void TNumInputForm800::FormCreate() {
    const TNumKeyTable& table = NumKeysOfScreenClass(ScreenClass);
    for (int i = 0; i < kNumKeys; ++i) {
        const TNumKeyDef& def = table[i];
        auto* key = new TRoundedPanel(this);
        key->setObjectName(QString::fromLatin1(def.Name));
        key->Tag = def.Tag;
        key->setGeometry(def.Bounds);
        key->setFrameShape(QFrame::NoFrame);
        key->setFont(FormFont(QString::fromLatin1(def.Symbol ? "Wingdings" : "Arial"), def.FontHeight, true));
        key->SetCaption(QString::fromUtf8(def.Caption));
        key->SetColor(kKeyColour);
        key->SetFontColor(Qt::black);
        key->OnMouseDown = [this](TRoundedPanel* sender, QMouseEvent* event) { KeyMouseDown(sender, event); };
        key->OnMouseUp = [this](TRoundedPanel* sender, QMouseEvent* event) { KeyMouseUp(sender, event); };
        if (def.Tag == kkCancel) key->OnClick = [this](TRoundedPanel*) { btnCancelClick(); };
        if (def.Tag == kkEnter) key->OnClick = [this](TRoundedPanel*) { btnEnterClick(); };
        key->SetRoundRectCurve(20);
        key->UpdateRegion();
        FKeys[i] = key;
    }
}

TRoundedPanel* TNumInputForm800::Key(const char* name) const {
    const QString wanted = QString::fromLatin1(name);
    for (TRoundedPanel* key : FKeys)
        if (key && key->objectName() == wanted) return key;
    return nullptr;
}

TRoundedPanel* TNumInputForm800::KeyOfTag(int tag) const {
    for (TRoundedPanel* key : FKeys)
        if (key && key->Tag == tag) return key;
    return nullptr;
}

// The reset hangs on the show event, so each exec() starts with released keys and an empty text.
// Until that next showing, TypedText still holds what the last run left.
void TNumInputForm800::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TNumInputForm800::FormShow() {
    // A key whose release never arrived (the keypad was closed under the
    // finger) would otherwise stay pressed and refuse every later touch.
    for (TRoundedPanel* key : FKeys)
        if (key) UndoPressLook(*key);
    TypedText.clear();
    stxtHiddenData->clear();
}

// A null event counts as a left press, so the handler can be called directly. A key that is
// already pressed is ignored, which keeps one touch from typing twice.
void TNumInputForm800::KeyMouseDown(TRoundedPanel* key, QMouseEvent* event) {
    if (!key || (event && event->button() != Qt::LeftButton)) return;
    // The panel holds the mouse until the release (Qt's implicit grab).
    if (key->Pressed()) return;
    ShowPressLook(*key);
    // Digits and editing keys act on the press, not on the release.
    if (key->Tag < kFirstControlKey) AnyDigitButtonClick(key);
}

void TNumInputForm800::KeyMouseUp(TRoundedPanel* key, QMouseEvent* event) {
    if (!key || (event && event->button() != Qt::LeftButton)) return;
    UndoPressLook(*key);
}

void TNumInputForm800::AnyDigitButtonClick(TRoundedPanel* key) {
    if (!key) return;
    const int tag = key->Tag;
    if (tag == kkBack) {
        // The test is needed because pop_back on an empty string is undefined; backspace on an
        // empty text just redraws it.
        if (!TypedText.empty()) TypedText.pop_back();
    } else if (tag == kkClear) {
        TypedText.clear();
    } else if (tag == kkDoubleZero) {
        TypedText += "00";
    } else if (tag == kkPoint) {
        // Stored as '.' whatever the locale, and repeated points are accepted; the system
        // separator comes in only when Execute sends the text.
        TypedText += '.';
    } else if (tag >= 0 && tag <= 9) {
        TypedText += static_cast<char>('0' + tag);
    } else {
        return;
    }
    // Cuts what goes past 13 characters: 12 digits plus the double zero make 14, so one zero
    // stays. On a full text further digits have no effect. The size test matters, since resize
    // would pad a shorter text with null characters.
    if (TypedText.size() >= static_cast<std::size_t>(kMaxTypedText)) TypedText.resize(kMaxTypedText);
    ShowTypedText();
}

// Hidden text shows one asterisk per character, so its length stays visible. The fitting starts
// from the full display height each time, so the text grows back when characters are deleted.
void TNumInputForm800::ShowTypedText() {
    const QString text = Hidden ? QString(static_cast<int>(TypedText.size()), QLatin1Char('*'))
                                : QString::fromLatin1(TypedText.data(), static_cast<int>(TypedText.size()));
    // Every character it holds is shown: a text too wide for the display in
    // the display's size is shown in a smaller one.
    stxtHiddenData->setFont(FontFitting(FormFont(QStringLiteral("Arial"), FGeometry.DisplayFontHeight), text,
                                        stxtHiddenData->contentsRect().width() - kDisplayPadding));
    stxtHiddenData->setText(text);
}

// Only ends exec() with a result; Execute does the sending after the dialog has closed.
void TNumInputForm800::btnEnterClick() { done(QDialog::Accepted); }

void TNumInputForm800::btnCancelClick() { done(QDialog::Rejected); }

// Both tests are needed. After Enter the form is already hidden while FExecuting stays true until
// exec() returns; a call in that gap must not replace the Accepted result with Rejected.
void TNumInputForm800::CancelInput() {
    if (FExecuting && isVisible()) done(QDialog::Rejected);
}

void TNumInputForm800::Execute(TNumInputKind kind, bool cancelSendsEscape) {
    // The same dialog cannot run a second exec() inside the first, and a nested call would also
    // overwrite the Command and Hidden of the input in progress.
    if (kind >= kNumInputKinds || FExecuting) return;
    const TNumInputKindDef& def = NumInputKindDefs[kind];
    setWindowTitle(QString::fromUtf8(def.Caption));
    Command = def.Command;
    CancelSendsEscape = cancelSendsEscape;
    Hidden = def.Hidden;

    FExecuting = true;
    const int result = exec();
    // Cleared before anything is sent, because the command's handler may call Execute again and
    // would be refused while the flag is set.
    FExecuting = false;

    // Every close other than Enter ends here, CancelInput included. The typed characters are not
    // sent; they stay in TypedText until the next showing.
    if (result != QDialog::Accepted) {
        // A cancelled password entry never sends pcEscape.
        if (CancelSendsEscape && (!Hidden || Command == pcQuantity)) SendPosCommand(pcEscape, nullptr, 0);
        return;
    }
    const char separator = DecimalSeparatorOf ? DecimalSeparatorOf() : '.';
    // With a comma as separator, 12.5 leaves as 12,5.
    std::string text = ReplaceChar(TypedText, '.', separator);
    // Only goods codes are brought to the full 13 characters: 4607 gets nine zeros, and an empty
    // entry becomes thirteen zeros. Other kinds are sent at their typed length, so an empty entry
    // goes out with length 0.
    if (kind == nikGoodsCode && text.size() < static_cast<std::size_t>(kMaxTypedText))
        text = PadString(text, kMaxTypedText, '0', psdLeft);
    TypedText = text;
    // The command may open the keypad again before it returns: send a copy.
    const std::uint32_t command = Command;
    SendPosCommand(command, text.c_str(), static_cast<std::int32_t>(text.size()));
}

void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) {
    if (NumInputForm800) NumInputForm800->Execute(kind, cancelSendsEscape);
}

// May be called at any time, for CancelInput itself checks that the keypad is open.
void CancelNumInput() {
    if (NumInputForm800) NumInputForm800->CancelInput();
}
