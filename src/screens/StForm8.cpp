/*
 * Builds the start window from a geometry table, opens the password keypad on request and ends the
 * program when the window closes. The constructor creates the labels, the picture and the buttons,
 * then runs FormCreate, which installs the application-wide event filter, writes the version and
 * fits the title. Later texts go through SetControlText, which fits them beside the picture again.
 * The exit button just closes the window, so the call to PosView().Quit() sits in closeEvent and
 * serves other ways of closing too.
 */
#include "StForm8.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "NumForm8.h"
#include "FormFont.h"
#include "PosView.h"
#include "kvar_versioninfo_lib.h"

TStartForm800* StartForm800 = nullptr;

const TStartGeometry StartGeometry800 = {
    /*Client*/ {792, 573},
    /*LabelFontHeight*/ 27,
    /*Label8Pos*/ {40, 528},
    /*Label8FontHeight*/ 19,
    /*Image1*/ {472, 16, 289, 129},
    /*btnAutorize*/ {555, 464, 201, 41},
    /*btnExit*/ {35, 464, 201, 41},
    /*ButtonFontHeight*/ 24,
};

namespace {
constexpr int kLabel8Width = 506;
// Room kept between a label and the picture beside it.
constexpr int kImageGap = 4;

QFont MonoFont(int pixels, bool bold) { return FormFont(QStringLiteral("Courier New"), pixels, bold); }

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QPoint& pos, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(pos);
    // No layout manages these children: without this call a label keeps a default size and may cut
    // its text.
    label->adjustSize();
    return label;
}

// The picture of the form: the program's name on a blue band.
QPixmap StartPicture(const QSize& size) {
    // A new pixmap holds undefined pixels; the band below covers its whole rectangle before the
    // text is drawn.
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(0, 48, 120));
    band.setColorAt(1, QColor(0, 120, 200));
    painter.fillRect(pixmap.rect(), band);
    painter.setPen(Qt::white);
    // The letters take a third of the height: 129 / 3 gives 43 pixels.
    painter.setFont(FormFont(QStringLiteral("Arial"), size.height() / 3, true));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("TORVANE"));
    return pixmap;
}
}  // namespace

QEvent::Type TAppMessageFilter::WindowPosChangingEvent() {
    // Registered once, at the first call. A new registration per call would give a new number each
    // time, and the filter would not recognise an event posted with an earlier one.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TAppMessageFilter::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the event before its receiver sees it. The test is static, so the
    // filter needs no pointer to the form.
    if (event && TStartForm800::AppMessageFilter(*event)) return true;
    return QObject::eventFilter(watched, event);
}

TStartForm800::TStartForm800(QWidget* parent) : TStartForm800(StartGeometry800, parent) {}

// The geometry is kept by reference, so the table passed in must outlive the form; both existing
// tables are global objects.
TStartForm800::TStartForm800(const TStartGeometry& geometry, QWidget* parent)
    : QWidget(parent), FGeometry(geometry) {
    setObjectName(QStringLiteral("StartForm800"));
    setWindowTitle(QStringLiteral("POS Terminal"));
    // Dialog border without border icons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(MonoFont(24, false));
    resize(FGeometry.Client);
    setWindowState(Qt::WindowMaximized);

    const QFont labelFont = MonoFont(FGeometry.LabelFontHeight, true);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("\"Кассовый терминал\""), {40, 16}, labelFont);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("версия"), {96, 48}, labelFont);
    lblVersion = MakeLabel(this, "lblVersion", QStringLiteral("1.00"), {208, 48}, labelFont);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("разработчик:"), {8, 136}, labelFont);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("ЗАО \"Вельтран\""), {40, 168}, labelFont);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(FGeometry.Image1);
    Image1->setScaledContents(true);
    Image1->setPixmap(StartPicture(FGeometry.Image1.size()));

    Label8 = MakeLabel(this, "Label8", QStringLiteral("Для продолжения работы пройдите авторизацию..."),
                       FGeometry.Label8Pos, MonoFont(FGeometry.Label8FontHeight, false));
    Label8->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Wider than its place in the design face's metrics too: it wraps, whole.
    Label8->setWordWrap(true);
    // MakeLabel sized the label to its text; here the width becomes fixed and the height follows
    // from it. Word wrap has to be on by now, or the height would be that of a single line.
    Label8->setGeometry(FGeometry.Label8Pos.x(), FGeometry.Label8Pos.y(), kLabel8Width,
                        Label8->heightForWidth(kLabel8Width));

    const QFont buttonFont = MonoFont(FGeometry.ButtonFontHeight, true);
    btnAutorize = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Авторизация"), this);
    btnAutorize->setObjectName(QStringLiteral("btnAutorize"));
    btnAutorize->setFont(buttonFont);
    btnAutorize->setGeometry(FGeometry.btnAutorize);
    btnAutorize->setAutoDefault(false);
    connect(btnAutorize, &QPushButton::clicked, this, [this] { btnAutorizeClick(); });

    btnExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setFont(buttonFont);
    btnExit->setGeometry(FGeometry.btnExit);
    btnExit->setAutoDefault(false);
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });

    // Must stay last: it looks up lblVersion by name and reads the geometry of Image1.
    FormCreate();
}

TStartForm800::~TStartForm800() {
    // The filter dies with the form, so it is taken off the application first. qApp is null once
    // the application object is gone.
    if (FMessageFilter && qApp) qApp->removeEventFilter(FMessageFilter.get());
    if (StartForm800 == this) StartForm800 = nullptr;
}

void TStartForm800::FormCreate() {
    FMessageFilter = std::make_unique<TAppMessageFilter>();
    if (qApp) qApp->installEventFilter(FMessageFilter.get());
    // The version text does not depend on the managers, so the form sets it
    // itself as soon as it exists.
    SetControlText("lblVersion", GetVersionString());
    FitBesideImage(*Label1);
}

void TStartForm800::FitBesideImage(QLabel& label) {
    // Starts from the full size each time, so a short text set after a long one grows back.
    label.setFont(MonoFont(FGeometry.LabelFontHeight, true));
    label.adjustSize();
    // A label in the rows of the picture ends a few pixels before it.
    const QRect image = Image1->geometry();
    // The picture covers rows 16 to 144 in both sizes: Label2 at y 136 still counts as beside it,
    // Label3 at 168 does not.
    if (label.y() >= image.bottom() || label.y() + label.height() <= image.top() || label.x() >= image.left()) return;
    // What counts is the ink: a closing quote's blank may reach under the picture.
    const int ink = label.x() + label.contentsRect().left() + QFontMetrics(label.font()).tightBoundingRect(label.text()).right();
    if (ink < image.left()) return;
    // For Label1 at x 40 this leaves 472 - 40 - 4 = 428 pixels in the 800 form and 312 - 40 - 4 =
    // 268 in the 640 one.
    const int room = image.left() - label.x() - kImageGap;
    label.setFont(FontFitting(label.font(), label.text(), room));
    label.adjustSize();
}

bool TStartForm800::SetControlText(const std::string& name, const std::string& text) {
    QLabel* label = findChild<QLabel*>(QString::fromStdString(name));
    // Image1 is a QLabel too, and setting a text on it would replace its picture.
    if (!label || label == Image1) return false;
    label->setText(QString::fromStdString(text));
    if (label == Label8) {
        // Label8 keeps its width and changes in height, since its text wraps.
        label->resize(label->width(), label->heightForWidth(label->width()));
        return true;
    }
    FitBesideImage(*label);
    return true;
}

bool TStartForm800::AppMessageFilter(const QEvent& event) {
    return event.type() == TAppMessageFilter::WindowPosChangingEvent();
}

void TStartForm800::btnAutorizeClick() {
    // Keeps a second click from opening another keypad while ShowNumInput is running.
    btnAutorize->setEnabled(false);
    // The password reaches the engine as pcEnter once the keypad has closed.
    ShowNumInput(nikPassword, true);
    btnAutorize->setEnabled(true);
}

void TStartForm800::btnExitClick() { close(); }

void TStartForm800::closeEvent(QCloseEvent* event) {
    event->accept();
    PosView().Quit();
}
