/*
 * Runs the administrator's modal dialog: a report on a chosen shift file, the settings with the
 * device list, and the user accounts. ShowSysAdminForm copies PosSettings, fills the controls,
 * runs exec(), then reads the controls back and either saves them or restores the copy. A close
 * request goes through done() to FormClose, which asks about saving and may refuse. Settings thus
 * take effect after closing, while device and user changes go to PosConfig at once. Modified,
 * SaveRequested and DeskAtOpen carry the decision from step to step.
 */
#include "SysAdmin8.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "CfgMngr.h"
#include "Cp1251.h"
#include "FormFont.h"
#include "DateTime.h"
#include "DevMng.h"
#include "Files.h"
#include "POSStat.h"
#include "Reports.h"
#include "ServiceLib.h"
#include "SessnMng.h"
#include "ShowNote.h"

TSysAdminForm800* SysAdminForm800 = nullptr;

namespace {

// Coordinates are relative to each control's parent. Labels without a member pointer, such as
// lblCashCode, are placed through this table as well, so the names here must match those given in
// CreateComponents.
constexpr TControlPlace kPlaces800[] = {
    {"PageControl1", {4, 4, 784, 516}},
    {"btnExit", {652, 528, 132, 37}},
    // "Отчеты"
    {"Label7", {16, 16, 130, 24}},   {"Label10", {150, 16, 230, 24}},
    {"Label11", {16, 44, 130, 24}},  {"Label12", {150, 44, 230, 24}},
    {"Label13", {16, 72, 130, 24}},  {"Label14", {150, 72, 230, 24}},
    {"Label17", {16, 100, 130, 24}}, {"Label18", {150, 100, 230, 24}},
    {"Label15", {16, 128, 130, 24}}, {"Label16", {150, 128, 230, 24}},
    {"Label19", {16, 156, 130, 24}}, {"Label20", {150, 156, 230, 24}},
    {"Label29", {400, 16, 150, 24}}, {"Label30", {560, 16, 200, 24}},
    {"Label27", {400, 44, 150, 24}}, {"Label28", {560, 44, 200, 24}},
    {"Label21", {400, 72, 150, 24}}, {"Label22", {560, 72, 200, 24}},
    {"Label23", {400, 100, 150, 24}}, {"Label24", {560, 100, 200, 24}},
    {"Label25", {400, 128, 150, 24}}, {"Label26", {560, 128, 200, 24}},
    {"Button11", {16, 196, 220, 36}},
    {"Button12", {280, 196, 220, 36}},
    {"Button13", {544, 196, 220, 36}},
    {"Memo2", {8, 244, 762, 232}},
    // "Конфигурация"
    {"GroupBox1", {8, 4, 762, 300}},
    {"PageControl2", {8, 24, 746, 268}},
    {"lblCashCode", {16, 16, 160, 24}},
    {"sedCashCode", {180, 12, 80, 32}},
    {"lblIncomingFolder", {16, 56, 708, 24}},
    {"Edit4", {16, 82, 708, 30}},
    {"lblReportsFolders", {16, 122, 708, 24}},
    {"lblReportsFolder1", {16, 156, 24, 24}},
    {"Edit5", {44, 152, 680, 30}},
    {"lblReportsFolder2", {16, 194, 24, 24}},
    {"Edit3", {44, 190, 680, 30}},
    {"GroupBox3", {16, 8, 330, 130}},
    {"rbtnCancelDenied", {12, 26, 300, 28}},
    {"rbtnCancelMCash", {12, 60, 300, 28}},
    {"rbtnCancelGranted", {12, 94, 300, 28}},
    {"CheckBox6", {370, 16, 350, 28}},
    {"CbPackButtons", {370, 56, 350, 28}},
    {"lblMaxLines", {16, 156, 520, 24}},
    {"SpinEdit2", {540, 152, 80, 32}},
    {"lblMinInputQuantity", {16, 8, 350, 22}},  {"edtMinInputQuantity", {16, 30, 130, 28}},
    {"lblMaxInputQuantity", {380, 8, 350, 22}}, {"edtMaxInputQuantity", {380, 30, 130, 28}},
    {"lblMinPrice", {16, 64, 350, 22}},         {"edtMinPrice", {16, 86, 130, 28}},
    {"lblMaxPrice", {380, 64, 350, 22}},        {"edtMaxPrice", {380, 86, 130, 28}},
    {"lblMinItemSum", {16, 120, 350, 22}},      {"edtMinItemSum", {16, 142, 130, 28}},
    {"lblMaxItemSum", {380, 120, 350, 22}},     {"edtMaxItemSum", {380, 142, 130, 28}},
    {"lblMinPaySum", {16, 176, 350, 22}},       {"edtMinPaySum", {16, 198, 130, 28}},
    {"lblMaxPaySum", {380, 176, 350, 22}},      {"edtMaxPaySum", {380, 198, 130, 28}},
    {"GroupBox2", {8, 310, 762, 168}},
    {"ListBox2", {8, 24, 600, 136}},
    {"Button5", {620, 24, 134, 36}},
    {"Button6", {620, 68, 134, 36}},
    {"Button7", {620, 112, 134, 36}},
    // "Пароли"
    {"lbxUsers", {8, 8, 300, 468}},
    {"lblUserName", {324, 8, 200, 22}},
    {"edtUserName", {324, 30, 440, 30}},
    {"lblUserPass", {324, 68, 200, 22}},
    {"edtUserPass", {324, 90, 220, 30}},
    {"GroupBox4", {324, 132, 440, 64}},
    {"cbKeyBoard", {10, 26, 140, 28}},
    {"cbScanCode", {155, 26, 120, 28}},
    {"cbMCard", {280, 26, 155, 28}},
    {"GroupBox5", {324, 206, 440, 130}},
    {"rbSysAdmin", {10, 26, 260, 28}},
    {"rbMCass", {10, 60, 230, 28}},
    {"rbCass", {10, 94, 260, 28}},
    {"CbCanSkidka", {245, 60, 190, 28}},
    {"btnAddUser", {324, 350, 140, 36}},
    {"btnChangeUser", {474, 350, 140, 36}},
    {"btnDeleteUser", {624, 350, 140, 36}},
    {"btnApplyUser", {474, 396, 140, 36}},
    {"btnCancelUser", {624, 396, 140, 36}},
};

// Limit edits: the mask, the FloatToMaskText figures and whether the field is money.
struct TLimitKind {
    // Object name of the edit. Its caption label has the same name with "lbl" in place of "edt".
    const char* Name;
    // Shown above the edit, and again in the note about a reversed pair, there without the colon.
    const char* Caption;
    const char* Mask;
    // Number of digit places in the mask, on both sides of the point: 6 for "999.999", 10 for
    // "99999999.99".
    int Precision;
    // How many of those places follow the point.
    int Digits;
    // Selects LimitMoney, a scaled TMoney field, or LimitDouble, a plain double.
    bool Money;
};
// The order carries meaning: an even row is a minimum and the next row its maximum, rows 0 and 1
// are quantities and rows 2 to 7 money. CheckLimitOrder, LimitDouble, LimitMoney and the named
// edit pointers all rely on it.
constexpr TLimitKind kLimits[8] = {
    {"edtMinInputQuantity", "Мин. количество товара для ввода :", "999.999", 6, 3, false},
    {"edtMaxInputQuantity", "Макс. количество товара для ввода :", "999.999", 6, 3, false},
    {"edtMinPrice", "Мин. цена товара :", "99999.99", 7, 2, true},
    {"edtMaxPrice", "Макс. цена товара :", "99999.99", 7, 2, true},
    {"edtMinItemSum", "Мин. сумма по товару  :", "99999999.99", 10, 2, true},
    {"edtMaxItemSum", "Макс. сумма по товару  :", "99999999.99", 10, 2, true},
    {"edtMinPaySum", "Мин. сумма платежа :", "99999999.99", 10, 2, true},
    {"edtMaxPaySum", "Макс. сумма платежа :", "99999999.99", 10, 2, true},
};
constexpr char kMaskBlank = '_';

const char* const kSaveQuestion = "Сохранить изменения\r\nконфигурации ?";
const char* const kDeskQuestion = "Номер кассы изменен !\r\nСохранить изменения ?";
const char* const kSaveError = "Ошибка при сохранении файла конфигурации !";
const char* const kFormatError = "Некорректный формат ввода !";
const char* const kLoadShiftError = "Невозможно загрузить смену !";
const char* const kReportError = "Ошибка при создании отчета !\r\nНеверно задан путь к папке отчетов.";
const char* const kNoUserName = "Не задано имя пользователя !";
const char* const kNoUserPass = "Не задан пароль пользователя !";
const char* const kNoInputSource = "Не задан ни один источник ввода пароля !";
const char* const kNoUserClass = "Не задан класс пользователя !";
const char* const kLimitOrderNote = "Минимальное значение больше максимального !\r\n";
const char* const kPassTakenHead = "Пользователь с паролем: ";
const char* const kPassTakenTail = "\r\nуже зарегистрирован в системе !";
constexpr char kPasswordMaskChar = '*';

// The rights that have a check box on the users page. FillUserRecord builds the value anew, so an
// applied record holds no bit outside this set.
constexpr std::uint32_t kShownRights = urKeyboard | urCard | urScanner | urManualDiscount;

// The text of a fixed field up to its first zero byte (or its end), as UTF-8.
QString FieldText(const char* field, std::size_t size) {
    // A field filled to its last byte has no closing zero, so the scan stops at the size too.
    std::size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    return QString::fromStdString(plat::Cp1251ToUtf8(std::string_view(field, n)));
}

// The UTF-8 text into a fixed zero-terminated field of `size` bytes.
void SetFieldText(char* field, std::size_t size, const QString& text) {
    std::string bytes = plat::Utf8ToCp1251(text.toStdString());
    // The cut comes after the conversion because the limit counts bytes of the stored encoding.
    // One byte stays for the closing zero: a field of 8 bytes takes 7 characters. The size must be
    // at least 1.
    if (bytes.size() > size - 1) bytes.resize(size - 1);
    // Clearing the whole field sets the closing zero and leaves no rest of a longer earlier text
    // behind.
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), bytes.size());
}

QString MoneyText(TMoney value) {
    // The format pads to 12 places, which the trim below removes; a comma is turned into a point,
    // so the amount looks the same under any regional setting.
    std::string s = FormatNumber(&value, nkMoney, "%12.2f");
    for (char& c : s) {
        if (c == ',') c = '.';
    }
    return QString::fromStdString(s).trimmed();
}

QString DateTimeText(double value) {
    const plat::TDateParts p = plat::DecodeDateTime(value);
    const QDateTime dt(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second));
    // The date follows the system's short format, while the time keeps a fixed 24-hour form with
    // seconds.
    const QLocale locale = QLocale::system();
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(dt.time(), QStringLiteral("hh:mm:ss"));
}

// The number of a limit edit's text with "." as the decimal point; NaN when
// it is not one. Blanks of the mask count as blanks.
double LimitValue(const QLineEdit* edit) {
    // With an input mask text() leaves the blanks out, while displayText() keeps each character in
    // its place, as in "__1.50_". The blanks then become spaces for the parser.
    std::string text = edit->displayText().toStdString();
    for (char& c : text) {
        if (c == kMaskBlank) c = ' ';
    }
    return PrefixToFloat(text, static_cast<int>(text.size()), std::numeric_limits<double>::quiet_NaN(), '.');
}

// A money value of units: x 10,000, to the nearest raw unit, ties to the even one.
TMoney MoneyOfUnits(double units) {
    // 12.34 becomes 123400. The product may come out just below a whole number, and a cast without
    // rounding would then lose one raw unit.
    return static_cast<TMoney>(std::nearbyint(units * static_cast<double>(kMoneyScale)));
}

// For rows 0 and 1 of kLimits; any index other than 0 gives the maximum.
double* LimitDouble(TPosSettings& s, int index) { return index == 0 ? &s.MinQuantity : &s.MaxQuantity; }
TMoney* LimitMoney(TPosSettings& s, int index) {
    TMoney* fields[6] = {&s.MinPrice, &s.MaxPrice, &s.MinItemSum, &s.MaxItemSum, &s.MinPaySum, &s.MaxPaySum};
    // Valid for rows 2 to 7: row 5, the maximum item sum, is fields[3]. A smaller index would read
    // before the array.
    return fields[index - 2];
}

}  // namespace

const TSysAdminGeometry SysAdminGeometry800 = {
    /*Client*/ {792, 573},
    /*FontHeight*/ 14,
    /*Places*/ kPlaces800,
};

TSysAdminForm800::TSysAdminForm800(QWidget* parent) : TSysAdminForm800(SysAdminGeometry800, parent) {}

// The geometry is held by reference and its table must outlive the form. The program folder is
// read once and serves as the start for both file choices.
TSysAdminForm800::TSysAdminForm800(const TSysAdminGeometry& geometry, QWidget* parent)
    : QDialog(parent), FGeometry(geometry), FProgramFolder(plat::ProgramFolder()) {
    setObjectName(QStringLiteral("SysAdminForm800"));
    setWindowTitle(QStringLiteral("Администратор системы"));
    setFont(FormFont(QStringLiteral("MS Sans Serif"), FGeometry.FontHeight));
    resize(FGeometry.Client);
    // Creation comes before placing, which finds the controls by name. The three calls after that
    // set the resting state: no user selected, user fields locked, no shift loaded.
    CreateComponents();
    ApplyGeometry();
    SetBrowseButtons();
    DisableUserForm();
    SetShiftButtons(false);
}

TSysAdminForm800::~TSysAdminForm800() {
    // Clears the global pointer only when it still means this form, so that destroying another
    // instance leaves it alone.
    if (SysAdminForm800 == this) SysAdminForm800 = nullptr;
}

// ---------------------------------------------------------------- components

void TSysAdminForm800::CreateComponents() {
    // The object name is what ApplyGeometry searches for; a control without one would not be
    // placed.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto label = [&](QWidget* parent, const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), parent);
        named(l, name);
        return l;
    };
    auto button = [&](QWidget* parent, const char* name, const char* caption, void (TSysAdminForm800::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        named(b, name);
        // In a dialog push buttons are auto-default, and Enter in an edit would press one of them.
        b->setAutoDefault(false);
        // The handler is captured by value, because the connection outlives this helper and its
        // arguments.
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    auto page = [&](QTabWidget* tabs, const char* name, const char* caption) {
        // Created without a parent: addTab puts the page into the tab widget, which then owns it.
        auto* w = new QWidget;
        named(w, name);
        tabs->addTab(w, QString::fromUtf8(caption));
        return w;
    };
    // Runs for changes made by the code as well as by the user, so loading the controls also sets
    // Modified; FormActivate clears it afterwards.
    auto changed = [this] { rbtnCancelGrantedClick(); };

    PageControl1 = new QTabWidget(this);
    named(PageControl1, "PageControl1");
    TabSheet1 = page(PageControl1, "TabSheet1", "Отчеты");
    TabSheet3 = page(PageControl1, "TabSheet3", "Конфигурация");
    TabSheet4 = page(PageControl1, "TabSheet4", "Пароли");
    btnExit = button(this, "btnExit", "Выход", &TSysAdminForm800::btnExitClick);

    // ---- "Отчеты"
    Label7 = label(TabSheet1, "Label7", "Касса");
    Label10 = label(TabSheet1, "Label10", "");
    Label11 = label(TabSheet1, "Label11", "Смена");
    Label12 = label(TabSheet1, "Label12", "");
    Label13 = label(TabSheet1, "Label13", "ФР");
    Label14 = label(TabSheet1, "Label14", "");
    Label17 = label(TabSheet1, "Label17", "Начата");
    Label18 = label(TabSheet1, "Label18", "");
    Label15 = label(TabSheet1, "Label15", "Z-счетчик");
    Label16 = label(TabSheet1, "Label16", "");
    Label19 = label(TabSheet1, "Label19", "Завершена");
    Label20 = label(TabSheet1, "Label20", "");
    Label29 = label(TabSheet1, "Label29", "Наличные");
    Label30 = label(TabSheet1, "Label30", "");
    Label27 = label(TabSheet1, "Label27", "CrCard");
    Label28 = label(TabSheet1, "Label28", "");
    Label21 = label(TabSheet1, "Label21", "Итог продаж");
    Label22 = label(TabSheet1, "Label22", "");
    Label23 = label(TabSheet1, "Label23", "Возврат");
    Label24 = label(TabSheet1, "Label24", "");
    Label25 = label(TabSheet1, "Label25", "Аннулирование");
    Label26 = label(TabSheet1, "Label26", "");
    Button11 = button(TabSheet1, "Button11", "Загрузить смену", &TSysAdminForm800::Button11Click);
    Button12 = button(TabSheet1, "Button12", "Выполнить отчет", &TSysAdminForm800::Button12Click);
    Button13 = button(TabSheet1, "Button13", "Выгрузить смену", &TSysAdminForm800::Button13Click);
    Memo2 = new QPlainTextEdit(TabSheet1);
    named(Memo2, "Memo2");
    Memo2->setReadOnly(true);

    // ---- "Конфигурация"
    GroupBox1 = new QGroupBox(QStringLiteral(" Общие настройки "), TabSheet3);
    named(GroupBox1, "GroupBox1");
    PageControl2 = new QTabWidget(GroupBox1);
    named(PageControl2, "PageControl2");
    TabSheet5 = page(PageControl2, "TabSheet5", "Кассир");
    TabSheet7 = page(PageControl2, "TabSheet7", "Система");
    TabSheet2 = page(PageControl2, "TabSheet2", "Ограничения");

    label(TabSheet7, "lblCashCode", "Номер кассы");
    sedCashCode = new QSpinBox(TabSheet7);
    named(sedCashCode, "sedCashCode");
    // setValue clamps to this range: a stored number of 0 would be shown as 1, and read back as 1.
    sedCashCode->setRange(1, 12);
    connect(sedCashCode, &QSpinBox::valueChanged, this, changed);
    label(TabSheet7, "lblIncomingFolder", "Почтовая папка для каталога товаров и скидок (входные данные)");
    label(TabSheet7, "lblReportsFolders", "Папки для сменных отчетов (выходные данные)");
    label(TabSheet7, "lblReportsFolder1", "1.");
    label(TabSheet7, "lblReportsFolder2", "2.");
    // Each new edit is stored through the address of its member, so one loop body serves all three
    // folder fields.
    for (auto [edit, name] : {std::pair{&Edit4, "Edit4"}, std::pair{&Edit5, "Edit5"}, std::pair{&Edit3, "Edit3"}}) {
        *edit = new QLineEdit(TabSheet7);
        named(*edit, name);
        (*edit)->setMaxLength(259);
        connect(*edit, &QLineEdit::textChanged, this, changed);
    }

    GroupBox3 = new QGroupBox(QStringLiteral(" Режим отмены "), TabSheet5);
    named(GroupBox3, "GroupBox3");
    rbtnCancelDenied = new QRadioButton(QStringLiteral("Запрещена"), GroupBox3);
    rbtnCancelMCash = new QRadioButton(QStringLiteral("В присутствии ст.кассира"), GroupBox3);
    rbtnCancelGranted = new QRadioButton(QStringLiteral("Разрешена"), GroupBox3);
    named(rbtnCancelDenied, "rbtnCancelDenied");
    named(rbtnCancelMCash, "rbtnCancelMCash");
    named(rbtnCancelGranted, "rbtnCancelGranted");
    // A switch of mode emits toggled twice, for the button going off and the one going on; both
    // just set the same flag.
    for (QRadioButton* rb : {rbtnCancelDenied, rbtnCancelMCash, rbtnCancelGranted})
        connect(rb, &QRadioButton::toggled, this, changed);
    CheckBox6 = new QCheckBox(QStringLiteral("Синхронная печать"), TabSheet5);
    named(CheckBox6, "CheckBox6");
    connect(CheckBox6, &QCheckBox::toggled, this, changed);
    label(TabSheet5, "lblMaxLines", "Максимальное количество позиций в чеке");
    SpinEdit2 = new QSpinBox(TabSheet5);
    named(SpinEdit2, "SpinEdit2");
    SpinEdit2->setRange(1, 90);  // two digits at most
    connect(SpinEdit2, &QSpinBox::valueChanged, this, changed);
    CbPackButtons = new QCheckBox(QStringLiteral("Уплотнение кнопок"), TabSheet5);
    named(CbPackButtons, "CbPackButtons");
    connect(CbPackButtons, &QCheckBox::toggled, this, changed);

    for (int i = 0; i < 8; ++i) {
        const TLimitKind& k = kLimits[i];
        // Skips "edt", so "edtMinPrice" gives "lblMinPrice", the name used in the geometry tables.
        const std::string captionName = std::string("lbl") + (k.Name + 3);
        label(TabSheet2, captionName.c_str(), k.Caption);
        auto* edit = new QLineEdit(TabSheet2);
        named(edit, k.Name);
        // The character after the semicolon is what an empty place shows, as in "999.999;_".
        // LimitValue must look for the same character.
        edit->setInputMask(QString::fromLatin1(k.Mask) + QLatin1Char(';') + QLatin1Char(kMaskBlank));
        // Lets eventFilter see the focus leave the edit, which is when its number is checked.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, changed);
        FLimitEdits[i] = edit;
    }
    // Other names for the same eight edits; the order must follow kLimits.
    edtMinInputQuantity = FLimitEdits[0];
    edtMaxInputQuantity = FLimitEdits[1];
    edtMinPrice = FLimitEdits[2];
    edtMaxPrice = FLimitEdits[3];
    edtMinItemSum = FLimitEdits[4];
    edtMaxItemSum = FLimitEdits[5];
    edtMinPaySum = FLimitEdits[6];
    edtMaxPaySum = FLimitEdits[7];

    GroupBox2 = new QGroupBox(QStringLiteral(" Устройства "), TabSheet3);
    named(GroupBox2, "GroupBox2");
    ListBox2 = new QListWidget(GroupBox2);
    named(ListBox2, "ListBox2");
    Button5 = button(GroupBox2, "Button5", "Добавить", &TSysAdminForm800::Button5Click);
    Button6 = button(GroupBox2, "Button6", "Удалить", &TSysAdminForm800::Button6Click);
    Button7 = button(GroupBox2, "Button7", "Настройка", &TSysAdminForm800::Button7Click);

    PageControl2->setCurrentWidget(TabSheet7);
    PageControl1->setCurrentWidget(TabSheet3);

    // ---- "Пароли"
    lbxUsers = new QListWidget(TabSheet4);
    named(lbxUsers, "lbxUsers");
    // Two signals are needed: itemClicked also reports a click on the line that is already
    // current, and currentRowChanged brings moves by the arrow keys.
    connect(lbxUsers, &QListWidget::itemClicked, this, [this] { lbxUsersClick(); });
    connect(lbxUsers, &QListWidget::currentRowChanged, this, [this](int row) {
        // Filling or emptying the list moves the current row as well; the flag keeps that from
        // loading a user.
        if (!FLoadingUsers && row >= 0) lbxUsersClick();
    });
    label(TabSheet4, "lblUserName", "ФИО");
    edtUserName = new QLineEdit(TabSheet4);
    named(edtUserName, "edtUserName");
    edtUserName->setMaxLength(40);
    label(TabSheet4, "lblUserPass", "Пароль");
    edtUserPass = new QLineEdit(TabSheet4);
    named(edtUserPass, "edtUserPass");
    edtUserPass->setMaxLength(kMaxLoginCode);
    edtUserPass->setEchoMode(QLineEdit::Password);
    GroupBox4 = new QGroupBox(QStringLiteral(" Источник ввода пароля "), TabSheet4);
    named(GroupBox4, "GroupBox4");
    cbKeyBoard = new QCheckBox(QStringLiteral("Клавиатура"), GroupBox4);
    cbScanCode = new QCheckBox(QStringLiteral("Сканер"), GroupBox4);
    cbMCard = new QCheckBox(QStringLiteral("Магнитная карта"), GroupBox4);
    named(cbKeyBoard, "cbKeyBoard");
    named(cbScanCode, "cbScanCode");
    named(cbMCard, "cbMCard");
    GroupBox5 = new QGroupBox(QStringLiteral("Полномочия"), TabSheet4);
    named(GroupBox5, "GroupBox5");
    rbSysAdmin = new QRadioButton(QStringLiteral("Администратор системы"), GroupBox5);
    rbMCass = new QRadioButton(QStringLiteral("Старший кассир"), GroupBox5);
    rbCass = new QRadioButton(QStringLiteral("Кассир"), GroupBox5);
    named(rbSysAdmin, "rbSysAdmin");
    named(rbMCass, "rbMCass");
    named(rbCass, "rbCass");
    // The user controls are not connected to `changed`: users are stored by their own apply
    // button, not by the saving question at the close.
    for (QRadioButton* rb : {rbSysAdmin, rbMCass, rbCass})
        connect(rb, &QRadioButton::toggled, this, [this] { rbMCassClick(); });
    CbCanSkidka = new QCheckBox(QStringLiteral("Разрешена скидка"), GroupBox5);
    named(CbCanSkidka, "CbCanSkidka");
    // Appears just for the senior cashier's role, see rbMCassClick.
    CbCanSkidka->setVisible(false);
    btnAddUser = button(TabSheet4, "btnAddUser", "Добавить", &TSysAdminForm800::btnAddUserClick);
    btnDeleteUser = button(TabSheet4, "btnDeleteUser", "Удалить", &TSysAdminForm800::btnDeleteUserClick);
    btnChangeUser = button(TabSheet4, "btnChangeUser", "Изменить", &TSysAdminForm800::btnChangeUserClick);
    btnApplyUser = button(TabSheet4, "btnApplyUser", "Применить", &TSysAdminForm800::btnApplyUserClick);
    btnCancelUser = button(TabSheet4, "btnCancelUser", "Отмена", &TSysAdminForm800::btnCancelUserClick);
}

void TSysAdminForm800::ApplyGeometry() {
    for (const TControlPlace& place : FGeometry.Places) {
        // The search covers all nested children, so one flat table reaches controls inside pages
        // and group boxes. A name that is not found is skipped silently.
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(place.Name))) w->setGeometry(place.Rect);
    }
}

// ---------------------------------------------------------------- showing and closing

void TSysAdminForm800::ShowSysAdminForm() {
    // The limits are shown and read with "." as the decimal point, whatever
    // the regional settings: this form passes it explicitly, so nothing
    // process-wide is changed while it is open.
    const TPosSettings saved = PosSettings;
    // Devices are closed before any can be added, removed or set up here, and opened again after
    // the dialog has ended.
    if (PosDevices) PosDevices->CloseAll();
    // The number before any edit. FormClose compares the spin box with it to tell whether users
    // need renumbering.
    DeskAtOpen = PosSettings.DeskNumber;
    LoadSettingsControls();
    FillDeviceList();
    FillUserList();
    // The same form object can be shown repeatedly, so the flags of the previous run are reset
    // here.
    SaveRequested = false;
    FClosing = false;
    FActivated = false;
    setWindowState(windowState() | Qt::WindowMaximized);
    // Loading the controls has set Modified. This call clears it and marks the form as activated,
    // so the window activation that exec() brings cannot clear it again after a real change.
    FormActivate();
    exec();

    // Happens whatever the answer was; without a wish to save, the branch below puts the whole
    // copy back. The copy also supplies the value for a limit that is not a number.
    ReadSettingsControls(PosSettings, saved);
    if (SaveRequested) {
        // After a failed write the error is shown and the new values stay in PosSettings for the
        // running program.
        if (!PosConfig || !PosConfig->SaveSettings(PosSettings)) ShowError(kSaveError);
    } else {
        PosSettings = saved;
    }
    if (PosDevices) PosDevices->OpenAll();
    Label18->clear();
    Label20->clear();
}

void TSysAdminForm800::LoadSettingsControls() {
    const TPosSettings& s = PosSettings;
    sedCashCode->setValue(s.DeskNumber);
    Edit4->setText(FieldText(s.IncomingFolder, sizeof s.IncomingFolder));
    Edit5->setText(FieldText(s.ReportsFolder, sizeof s.ReportsFolder));
    Edit3->setText(FieldText(s.ReportCopiesFolder, sizeof s.ReportCopiesFolder));
    QRadioButton* modes[3] = {rbtnCancelDenied, rbtnCancelMCash, rbtnCancelGranted};
    // The stored mode is used as an index into the three buttons, so anything outside 0 to 2 has
    // to be kept away from the array.
    if (s.CancelMode >= 0 && s.CancelMode <= 2) {
        modes[s.CancelMode]->setChecked(true);
    } else {
        // No button stands for the stored value: none is checked.
        for (QRadioButton* rb : modes) rb->setAutoExclusive(false);
        // An exclusive group does not let its checked button be switched off, hence the
        // exclusivity is lifted for this step and restored after it.
        for (QRadioButton* rb : modes) rb->setChecked(false);
        for (QRadioButton* rb : modes) rb->setAutoExclusive(true);
    }
    CheckBox6->setChecked(s.SyncPrinting != 0);
    SpinEdit2->setValue(s.MaxLines);
    CbPackButtons->setChecked(s.PackButtons != 0);
    // LimitMoney and LimitDouble take a record that may be written, so the constant one is copied;
    // the copy is just read.
    TPosSettings copy = s;
    for (int i = 0; i < 8; ++i) {
        const TLimitKind& k = kLimits[i];
        // Money is shown in whole units: a raw 123400 is divided by 10,000 and appears as 12.34.
        const double value = k.Money ? static_cast<double>(*LimitMoney(copy, i)) / static_cast<double>(kMoneyScale)
                                     : *LimitDouble(copy, i);
        FLimitEdits[i]->setText(QString::fromStdString(FloatToMaskText(k.Precision, k.Digits, value, '.')));
    }
}

// Writes only the fields that have a control and leaves the others of `s` as they were.
// ShowSysAdminForm passes PosSettings itself, CheckLimitOrder a scratch copy.
void TSysAdminForm800::ReadSettingsControls(TPosSettings& s, const TPosSettings& fallback) {
    TPosSettings old = fallback;
    s.DeskNumber = sedCashCode->value();
    SetFieldText(s.IncomingFolder, sizeof s.IncomingFolder, Edit4->text());
    // The edit numbers do not follow the screen: Edit5 is the first reports folder and Edit3 the
    // second.
    SetFieldText(s.ReportsFolder, sizeof s.ReportsFolder, Edit5->text());
    SetFieldText(s.ReportCopiesFolder, sizeof s.ReportCopiesFolder, Edit3->text());
    // With no button checked, as after loading an unknown mode, the stored mode stays untouched.
    if (rbtnCancelDenied->isChecked()) s.CancelMode = cmForbidden;
    else if (rbtnCancelMCash->isChecked()) s.CancelMode = cmSeniorOnly;
    else if (rbtnCancelGranted->isChecked()) s.CancelMode = cmAllowed;
    s.SyncPrinting = CheckBox6->isChecked() ? 1 : 0;
    s.MaxLines = SpinEdit2->value();
    s.PackButtons = CbPackButtons->isChecked() ? 1 : 0;
    for (int i = 0; i < 8; ++i) {
        // A text that is not a number keeps the value the form was opened with.
        const double value = LimitValue(FLimitEdits[i]);
        // NaN marks a text that could not be read; a real zero is a valid limit and is stored.
        if (kLimits[i].Money) {
            *LimitMoney(s, i) = std::isnan(value) ? *LimitMoney(old, i) : MoneyOfUnits(value);
        } else {
            *LimitDouble(s, i) = std::isnan(value) ? *LimitDouble(old, i) : value;
        }
    }
}

// Only the activation that follows the opening clears the flag (the loading of
// the controls is no change); getting the focus back from a note or another
// window keeps every change made before it.
void TSysAdminForm800::FormActivate() {
    if (FActivated) return;
    FActivated = true;
    Modified = false;
}

bool TSysAdminForm800::CheckLimitOrder() {
    TPosSettings s = PosSettings;
    // The comparison uses the values as they would be stored, rounding included, while PosSettings
    // still holds the opening values. A minimum price of 10.00 with a maximum of 5.00 compares
    // 100000 with 50000 and is refused; equal values pass.
    ReadSettingsControls(s, PosSettings);
    for (int i = 0; i < 8; i += 2) {
        const bool reversed = kLimits[i].Money ? *LimitMoney(s, i) > *LimitMoney(s, i + 1)
                                               : *LimitDouble(s, i) > *LimitDouble(s, i + 1);
        if (!reversed) continue;
        // The caption without its trailing blanks and colon.
        QString name = QString::fromUtf8(kLimits[i].Caption);
        while (!name.isEmpty() && (name.back() == QLatin1Char(':') || name.back().isSpace())) name.chop(1);
        ShowInfo(std::string(kLimitOrderNote) + name.toStdString());
        PageControl1->setCurrentWidget(TabSheet3);
        PageControl2->setCurrentWidget(TabSheet2);
        activateWindow();
        // Moving the focus makes another edit lose it; the flag keeps eventFilter from starting a
        // format check in the middle of this one.
        FCheckingLimit = true;
        FLimitEdits[i]->setFocus();
        FCheckingLimit = false;
        return false;
    }
    return true;
}

void TSysAdminForm800::rbtnCancelGrantedClick() { Modified = true; }

bool TSysAdminForm800::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

bool TSysAdminForm800::eventFilter(QObject* watched, QEvent* e) {
    // Leaving an edit counts, not the form losing the focus to a note or another window.
    const auto leaves = [e] {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    // The type is tested first because `leaves` casts to a focus event, which is valid for focus
    // events alone.
    if (e->type() == QEvent::FocusOut && leaves()) {
        for (QLineEdit* edit : FLimitEdits) {
            // Edits losing the focus while the form is hidden are ignored, and so are focus
            // changes caused by a check already running.
            if (watched == edit && !FCheckingLimit && isVisible()) {
                edtMinInputQuantityExit(edit);
                break;
            }
        }
    }
    // The event goes on after the check, so the edit still does its normal focus handling.
    return QDialog::eventFilter(watched, e);
}

bool TSysAdminForm800::edtMinInputQuantityExit(QLineEdit* edit) {
    if (!edit || !std::isnan(LimitValue(edit))) return true;
    // The note and the returning focus cause focus changes of their own; without the flag they
    // could start this check again.
    FCheckingLimit = true;
    ShowError(kFormatError);
    edit->setFocus();
    FCheckingLimit = false;
    return false;
}

// Returns true when the form may close. It is run at each attempt, so a refused close asks again
// the next time.
bool TSysAdminForm800::FormClose() {
    // An unchanged form closes without a question. A "no" leads ShowSysAdminForm to restore the
    // old settings.
    SaveRequested = Modified ? AskYesNo(kSaveQuestion) : false;
    // A minimum above its maximum is not stored: the form stays open on it.
    if (SaveRequested && !CheckLimitOrder()) return false;
    // Opened with desk 3 and now at 5, a "yes" renumbers the users from 3 to 5; a "no" keeps the
    // form open with 5 still entered. Renumbering comes after the last step that can refuse the
    // close, so it is not done for a form that then stays open.
    if (SaveRequested && sedCashCode->value() != DeskAtOpen) {
        if (!AskYesNo(kDeskQuestion)) {
            activateWindow();
            setFocus();
            return false;
        }
        if (PosUsers && PosConfig) PosUsers->RenumberUsers(DeskAtOpen, sedCashCode->value(), *PosConfig);
    }
    SetShiftButtons(false);
    // A shift left loaded is released with the form, and the next opening starts without one.
    if (FAdminShiftFile) {
        FAdminShiftFile->CloseShiftFile();
        ShowShiftInfo();
        Memo2->clear();
        FAdminShiftFile.reset();
    }
    return true;
}

void TSysAdminForm800::done(int result) {
    // The questions of FormClose run while the form is still open. A second close request arriving
    // meanwhile is dropped instead of asking everything twice.
    if (FClosing) return;
    FClosing = true;
    const bool closes = FormClose();
    FClosing = false;
    // Without the base call the dialog stays visible and exec() keeps running.
    if (closes) QDialog::done(result);
}

// For a visible dialog close() leads through reject() to done(), so this button and the window's
// own closing take the same path.
void TSysAdminForm800::btnExitClick() { close(); }

// ---------------------------------------------------------------- devices

void TSysAdminForm800::FillDeviceList() {
    ListBox2->clear();
    if (!PosDevices) return;
    // Lines are added in the manager's order, so a row number is also the device index.
    // SelectedDevice depends on this; the list is refilled after each change.
    for (int i = 0; i < PosDevices->Count(); ++i)
        ListBox2->addItem(QString::fromStdString(plat::Cp1251ToUtf8(PosDevices->Device(i)->Description())));
}

int TSysAdminForm800::SelectedDevice() const {
    const int row = ListBox2->currentRow();
    // A row can be current without being selected, and that counts as no choice. A result of 0 or
    // more also guarantees that PosDevices is set.
    if (row < 0 || !ListBox2->item(row) || !ListBox2->item(row)->isSelected()) return -1;
    if (!PosDevices || row >= PosDevices->Count()) return -1;
    return row;
}

void TSysAdminForm800::Button5Click() {
    const QString path = ChooseFile(QString::fromStdString(FProgramFolder),
                                    QStringLiteral("Драйверы внешних устройств (*.so *.dll)"));
    // An empty path means that the choice was cancelled.
    if (path.isEmpty() || !PosDevices || !PosConfig) return;
    TDevice* device = PosDevices->AddDevice(path.toStdString());
    if (!device) return;
    if (PosConfig->AddDeviceRecord(*device)) {
        FillDeviceList();
    } else {
        // The configuration did not take the record, so the device is removed from memory again
        // and the two stay in agreement.
        PosDevices->RemoveDevices(device->OwnerKey());
    }
}

void TSysAdminForm800::Button6Click() {
    const int index = SelectedDevice();
    if (index < 0 || !PosConfig) return;
    TDevice* device = PosDevices->Device(index);
    // The stored record goes first: if that fails, the device stays in memory and in the list.
    // After RemoveDevices the pointer must not be used any more.
    if (!PosConfig->DeleteDeviceRecord(*device)) return;
    PosDevices->RemoveDevices(device->OwnerKey());
    FillDeviceList();
}

void TSysAdminForm800::Button7Click() {
    const int index = SelectedDevice();
    if (index < 0 || !PosConfig) return;
    TDevice* device = PosDevices->Device(index);
    const std::int32_t size = static_cast<std::int32_t>(device->Info().SettingsSize);
    std::vector<std::uint8_t>& block = device->Settings();
    // The block grows to the size the driver reports and is not cut: 10 bytes with a size of 16
    // gain 6 zero bytes. Setup gets a pointer to this memory, so the resize has to come first.
    if (block.size() < static_cast<std::size_t>(size)) block.resize(static_cast<std::size_t>(size));
    // An empty block is passed as a null pointer, and the record is written only when Setup
    // reports success.
    if (device->Setup(block.empty() ? nullptr : block.data(), size)) PosConfig->UpdateDeviceRecord(*device);
}

QString TSysAdminForm800::ChooseFile(const QString& startFolder, const QString& filter) {
    // A chooser function, when set, takes the place of the system's file dialog.
    if (FChooseFile) return FChooseFile(startFolder, filter);
    return QFileDialog::getOpenFileName(this, QString(), startFolder, filter);
}

// ---------------------------------------------------------------- shift report page

void TSysAdminForm800::SetShiftButtons(bool loaded) {
    // Loading and unloading exclude each other, so a loaded shift has to be unloaded before
    // another is chosen.
    Button11->setEnabled(!loaded);
    Button12->setEnabled(loaded);
    Button13->setEnabled(loaded);
}

void TSysAdminForm800::ShowShiftInfo() {
    // Without a shift manager a zeroed record is shown, so the figures read 0 rather than keeping
    // those of an earlier shift.
    TShiftRecord h{};
    if (FAdminShiftFile) h = FAdminShiftFile->Header;
    Label10->setText(QString::number(h.DeskNumber));
    Label12->setText(QString::number(h.ShiftNumber));
    Label14->setText(FieldText(h.RegistrarSerial, sizeof h.RegistrarSerial));
    Label18->setText(DateTimeText(h.OpenTime));
    Label16->setText(QString::number(h.ZCounter));
    Label20->setText(DateTimeText(h.LastDocTime));
    Label30->setText(MoneyText(h.Totals[8]));
    Label28->setText(MoneyText(h.Totals[1]));
    // The total at the opening is taken off: 150.00 now and 50.00 at the opening show 100.00.
    Label22->setText(MoneyText(h.Totals[0] - h.OpenRegistrarTotal));
    Label24->setText(MoneyText(h.ReturnTotal));
    Label26->setText(MoneyText(h.AnnulTotal));
}

void TSysAdminForm800::Button11Click() {
    const QString folder = QString::fromStdString(plat::Join(FProgramFolder, "Sessions"));
    const QString path = ChooseFile(folder, QStringLiteral("Файлы смен (*.cur *.dat *.bad)"));
    if (path.isEmpty()) return;
    // Created at the first load and kept for later ones; unloading closes its file, and FormClose
    // destroys it.
    if (!FAdminShiftFile) FAdminShiftFile = std::make_unique<TSessionManager>();
    // Read only: the file may be the desk's current shift, which the engine writes.
    if (FAdminShiftFile->OpenShiftFile(path.toStdString(), faReadOnly)) {
        SetShiftButtons(true);
        ShowShiftInfo();
    } else {
        SetShiftButtons(false);
        ShowError(kLoadShiftError);
        activateWindow();
    }
}

void TSysAdminForm800::Button12Click() {
    // Off while the report is being written, and on again only after success. After a failure the
    // shift must be unloaded and loaded again to enable it.
    Button12->setEnabled(false);
    Memo2->clear();
    if (!FAdminShiftFile) return;
    const bool written = WriteShiftReport(
        *FAdminShiftFile, [this](const std::string& text) { Memo2->appendPlainText(QString::fromStdString(text)); },
        false);
    if (written) {
        Button12->setEnabled(true);
    } else {
        ShowInfo(kReportError);
        activateWindow();
    }
}

void TSysAdminForm800::Button13Click() {
    if (FAdminShiftFile) FAdminShiftFile->CloseShiftFile();
    SetShiftButtons(false);
    ShowShiftInfo();
    // ShowShiftInfo writes a date whatever the header holds, so both time labels are emptied after
    // it.
    Label18->clear();
    Label20->clear();
    Memo2->clear();
}

// ---------------------------------------------------------------- users page

namespace {
// Each line of the users list knows its user: a configured one by its place in
// "POS.dat", a users-file one by its whole record. Lines of the same name are
// thus told apart.
constexpr int kLineFromText = Qt::UserRole;
// Holds a copy of the record's bytes, not a pointer, so that a line stays valid when the manager
// replaces its lists.
constexpr int kLineRecord = Qt::UserRole + 1;

void AddUserLine(QListWidget& list, const TUserRecord& u, bool fromText) {
    auto* item = new QListWidgetItem(FieldText(u.Name, sizeof u.Name));
    item->setData(kLineFromText, fromText);
    item->setData(kLineRecord, QByteArray(reinterpret_cast<const char*>(&u), sizeof u));
    list.addItem(item);  // the list owns it
}

// The manager's user of a line; nullptr when it is no longer there.
const TUserRecord* UserOfLine(TUserManager& users, const QListWidgetItem& item) {
    // The pointer returned leads into the manager's lists, so the caller has to hold their lock
    // while using it.
    const QByteArray bytes = item.data(kLineRecord).toByteArray();
    if (bytes.size() != static_cast<int>(sizeof(TUserRecord))) return nullptr;
    TUserRecord line{};
    std::memcpy(&line, bytes.constData(), sizeof line);
    // A users-file user is matched by all its bytes; an entry that has changed since the list was
    // filled is not found.
    if (item.data(kLineFromText).toBool()) {
        for (const auto& u : users.TextUsers())
            if (std::memcmp(u.get(), &line, sizeof line) == 0) return u.get();
        return nullptr;
    }
    // A configured user is matched by its offset alone, so it is still found after its name or
    // rights were changed. Offset 0 means not stored and matches nothing.
    for (const auto& u : users.ConfigUsers())
        if (line.ConfigOffset != 0 && u->ConfigOffset == line.ConfigOffset) return u.get();
    return nullptr;
}
}  // namespace

void TSysAdminForm800::FillUserList() {
    // Clearing and filling move the current row, which would otherwise load a user for each move.
    FLoadingUsers = true;
    lbxUsers->clear();
    if (PosUsers) {
        // The configured users, then the users-file users, as the manager visits them.
        auto lock = PosUsers->LockLists();
        for (const auto& u : PosUsers->ConfigUsers()) AddUserLine(*lbxUsers, *u, false);
        for (const auto& u : PosUsers->TextUsers()) AddUserLine(*lbxUsers, *u, true);
    }
    FLoadingUsers = false;
}

int TSysAdminForm800::SelectedUserLine() const {
    const int row = lbxUsers->currentRow();
    // After clearSelection a row may still be current; it does not count as a choice.
    if (row < 0 || !lbxUsers->item(row) || !lbxUsers->item(row)->isSelected()) return -1;
    return row;
}

void TSysAdminForm800::SetBrowseButtons() {
    // The state with no user chosen: changing and deleting become available when a line is picked.
    btnAddUser->setEnabled(true);
    btnChangeUser->setEnabled(false);
    btnDeleteUser->setEnabled(false);
    btnApplyUser->setEnabled(false);
    btnCancelUser->setEnabled(false);
}

void TSysAdminForm800::SetEditButtons() {
    // While a user is being edited, only applying or cancelling leads on.
    btnAddUser->setEnabled(false);
    btnChangeUser->setEnabled(false);
    btnDeleteUser->setEnabled(false);
    btnApplyUser->setEnabled(true);
    btnCancelUser->setEnabled(true);
}

void TSysAdminForm800::ShowUserRecord(const TUserRecord& r) {
    edtUserName->setText(FieldText(r.Name, sizeof r.Name));
    edtUserPass->setText(FieldText(r.LoginCode, sizeof r.LoginCode));
    cbKeyBoard->setChecked((r.Rights & urKeyboard) != 0);
    cbMCard->setChecked((r.Rights & urCard) != 0);
    cbScanCode->setChecked((r.Rights & urScanner) != 0);
    CbCanSkidka->setChecked((r.Rights & urManualDiscount) != 0);
    // The stored level selects one button; a level other than these three leaves the buttons as
    // they were.
    if (r.Level == ulCashier) rbCass->setChecked(true);
    else if (r.Level == ulSeniorCashier) rbMCass->setChecked(true);
    else if (r.Level == ulAdministrator) rbSysAdmin->setChecked(true);
    // Called directly because toggled is not emitted when the right button was already checked.
    rbMCassClick();
}

void TSysAdminForm800::FillUserRecord(TUserRecord& r) {
    SetUserName(r, plat::Utf8ToCp1251(edtUserName->text().toStdString()));
    SetUserLoginCode(r, plat::Utf8ToCp1251(edtUserPass->text().toStdString()));
    // Starts from zero, so a right whose box is now off is removed from the record.
    std::uint32_t rights = 0;
    if (cbKeyBoard->isChecked()) rights |= urKeyboard;
    if (cbMCard->isChecked()) rights |= urCard;
    if (cbScanCode->isChecked()) rights |= urScanner;
    if (CbCanSkidka->isChecked()) rights |= urManualDiscount;
    r.Rights = rights & kShownRights;
    // With no role checked this gives a cashier; CheckUserForm has refused that case before the
    // record is filled.
    r.Level = rbSysAdmin->isChecked() ? ulAdministrator : rbMCass->isChecked() ? ulSeniorCashier : ulCashier;
}

void TSysAdminForm800::EnableUserForm() {
    for (QWidget* w : std::initializer_list<QWidget*>{edtUserName, edtUserPass, cbKeyBoard, cbScanCode, cbMCard,
                                                      rbSysAdmin, rbMCass, rbCass, CbCanSkidka})
        w->setEnabled(true);
    // Comes after enabling, since a disabled edit cannot take the focus.
    edtUserName->setFocus();
}

void TSysAdminForm800::DisableUserForm() {
    for (QWidget* w : std::initializer_list<QWidget*>{edtUserName, edtUserPass, cbKeyBoard, cbScanCode, cbMCard,
                                                      rbSysAdmin, rbMCass, rbCass, CbCanSkidka})
        w->setEnabled(false);
}

void TSysAdminForm800::rbMCassClick() { CbCanSkidka->setVisible(rbMCass->isChecked()); }

void TSysAdminForm800::lbxUsersClick() {
    const int row = SelectedUserLine();
    if (row < 0) return;
    if (PosUsers) {
        const QListWidgetItem& item = *lbxUsers->item(row);
        // Names are compared in the encoding of the records, so the line's text is converted back
        // first.
        const std::string name = plat::Utf8ToCp1251(item.text().toStdString());
        auto lock = PosUsers->LockLists();
        auto find = [&](TUserManager::TUserList& list) -> const TUserRecord* {
            for (const auto& u : list) {
                if (UserName(*u) == name) return u.get();
            }
            return nullptr;
        };
        // The line's own user; when the users file was read again meanwhile,
        // the first user of that name.
        const TUserRecord* found = UserOfLine(*PosUsers, item);
        bool fromText = found && item.data(kLineFromText).toBool();
        if (!found) {
            // Configured users are searched before those of the users file, so the former win when
            // both hold the name.
            found = find(PosUsers->ConfigUsers());
            fromText = false;
        }
        if (!found) {
            found = find(PosUsers->TextUsers());
            fromText = found != nullptr;
        }
        if (found) {
            // Copies are taken under the lock. AdminUserRecord is the one that editing changes;
            // FSelectedOriginal stays as read and tells UserBeingChanged whom the edit is about.
            AdminUserRecord = *found;
            FSelectedOriginal = *found;
            FSelectedFromText = fromText;
        }
    }
    DisableUserForm();
    ShowUserRecord(AdminUserRecord);
    // A user with a negative number can be looked at, but neither changed nor deleted.
    if (AdminUserRecord.UserNumber < 0) {
        btnChangeUser->setEnabled(false);
        btnDeleteUser->setEnabled(false);
        btnApplyUser->setEnabled(false);
        btnCancelUser->setEnabled(false);
    } else {
        btnAddUser->setEnabled(true);
        btnChangeUser->setEnabled(true);
        btnDeleteUser->setEnabled(true);
        btnApplyUser->setEnabled(false);
        btnCancelUser->setEnabled(false);
    }
}

void TSysAdminForm800::btnAddUserClick() {
    EditingExisting = false;
    FLoadingUsers = true;
    lbxUsers->setCurrentRow(-1);
    lbxUsers->clearSelection();
    FLoadingUsers = false;
    // The fresh record has no ConfigOffset, and that makes btnApplyUserClick add a user instead of
    // updating one.
    AdminUserRecord = TUserRecord{};
    AdminUserRecord.Level = ulAdministrator;
    // A new user has no input source and no role but the administrator's.
    for (QRadioButton* rb : {rbSysAdmin, rbMCass, rbCass}) rb->setAutoExclusive(false);
    // Buttons in an exclusive group cannot all be off. ShowUserRecord then checks the
    // administrator's button from the level set above.
    for (QRadioButton* rb : {rbSysAdmin, rbMCass, rbCass}) rb->setChecked(false);
    for (QRadioButton* rb : {rbSysAdmin, rbMCass, rbCass}) rb->setAutoExclusive(true);
    ShowUserRecord(AdminUserRecord);
    EnableUserForm();
    SetEditButtons();
}

void TSysAdminForm800::btnChangeUserClick() {
    EditingExisting = true;
    // The user's data is already in AdminUserRecord and in the fields from the click on its line;
    // this step just unlocks them.
    if (SelectedUserLine() < 0) return;
    EnableUserForm();
    SetEditButtons();
}

void TSysAdminForm800::btnDeleteUserClick() {
    const int row = SelectedUserLine();
    if (row < 0 || !PosUsers || !PosConfig) return;
    if (!PosUsers->FindUserByNumber(AdminUserRecord.UserNumber)) return;
    // The stored record is deleted first. If that fails, the user stays in the manager and in the
    // list.
    if (PosConfig->DeleteUserRecord(AdminUserRecord)) {
        PosUsers->DeleteUser(AdminUserRecord.ConfigOffset);
        // Taking a line out makes a neighbour current; without the flag that user would be loaded
        // into the form.
        FLoadingUsers = true;
        // takeItem hands the line's ownership back, so it has to be deleted here.
        delete lbxUsers->takeItem(row);
        lbxUsers->setCurrentRow(-1);
        FLoadingUsers = false;
    }
    DisableUserForm();
    SetBrowseButtons();
}

bool TSysAdminForm800::CheckUserForm() {
    // Shows the reason and gives false, so each check below can end the method in one statement;
    // only the first problem is reported.
    auto fail = [this](const char* text) {
        ShowInfo(text);
        activateWindow();
        return false;
    };
    const std::string name = plat::Utf8ToCp1251(edtUserName->text().toStdString());
    if (!IsNotBlank(name)) return fail(kNoUserName);
    const std::string pass = plat::Utf8ToCp1251(edtUserPass->text().toStdString());
    // The keypad types digits only: a sign makes a code nobody can type.
    const bool digits = std::all_of(pass.begin(), pass.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The digit test is true for an empty text, so the test for blank is needed beside it. "0123"
    // can pass, "+12" and "12 3" cannot.
    if (!IsNotBlank(pass) || !IsInteger(pass) || !digits) return fail(kNoUserPass);
    if (!cbKeyBoard->isChecked() && !cbScanCode->isChecked() && !cbMCard->isChecked()) return fail(kNoInputSource);
    if (!rbSysAdmin->isChecked() && !rbMCass->isChecked() && !rbCass->isChecked()) return fail(kNoUserClass);
    return true;
}

const TUserRecord* TSysAdminForm800::UserBeingChanged() const {
    // The result is the user whose own code may be kept. Null means that the new code must differ
    // from every registered one.
    if (!EditingExisting || !PosUsers) return nullptr;
    // A changed users-file user becomes a configured copy beside its entry,
    // which keeps its login code: the copy needs one of its own.
    if (FSelectedFromText) return nullptr;
    // The pointer leads into the manager's list, so the caller holds the lock; the offset finds
    // the user even if the list was rebuilt.
    for (const auto& u : PosUsers->ConfigUsers()) {
        if (FSelectedOriginal.ConfigOffset != 0 && u->ConfigOffset == FSelectedOriginal.ConfigOffset) return u.get();
    }
    return nullptr;
}

void TSysAdminForm800::btnApplyUserClick() {
    if (!CheckUserForm() || !PosUsers || !PosConfig) return;
    const std::string pass = plat::Utf8ToCp1251(edtUserPass->text().toStdString());
    // The uniqueness test gets at most the length of code that a record is meant to hold.
    const std::string code = pass.substr(0, kMaxLoginCode);
    bool unique = false;
    {
        // The lock ends with this block, so it is not held while a note waits for the user.
        auto lock = PosUsers->LockLists();
        unique = PosUsers->IsCodeUnique(code, UserBeingChanged());
    }
    if (!unique) {
        // The note shows one star for each character, so a taken code of 1234 appears as ****.
        const std::string masks(static_cast<std::size_t>(edtUserPass->text().size()), kPasswordMaskChar);
        ShowInfo(std::string(kPassTakenHead) + masks + kPassTakenTail);
        activateWindow();
        return;
    }
    FillUserRecord(AdminUserRecord);
    // An offset other than 0 marks a user that is already stored. The manager's copy is replaced
    // only after the configuration accepted the record, so both keep the old state if it fails.
    if (AdminUserRecord.ConfigOffset != 0) {
        auto lock = PosUsers->LockLists();
        TUserRecord* stored = PosUsers->FindUserByNumber(AdminUserRecord.UserNumber);
        if (stored && PosConfig->UpdateUserRecord(AdminUserRecord)) *stored = AdminUserRecord;
    } else {
        // The new configured user is numbered in this desk's block: the number
        // a changed users-file user brings along must not count in that.
        AdminUserRecord.UserNumber = 0;
        TUserRecord* copy = PosUsers->AddUser(AdminUserRecord);
        if (copy) {
            // Zero means that the record was not stored; the line is added for a stored user
            // alone. The manager's copy is passed, not AdminUserRecord, because the manager has
            // numbered it.
            if (PosConfig->AddUserRecord(*copy) != 0) {
                FLoadingUsers = true;
                AddUserLine(*lbxUsers, *copy, false);
                // Selected under the flag, so the new user is not loaded and the buttons go to the
                // browsing state below.
                lbxUsers->setCurrentRow(lbxUsers->count() - 1);
                FLoadingUsers = false;
            } else {
                // DeleteUser goes by offset, and the copy that was not stored still has 0.
                PosUsers->DeleteUser(0);
            }
        }
    }
    DisableUserForm();
    SetBrowseButtons();
}

void TSysAdminForm800::btnCancelUserClick() {
    // AdminUserRecord needs no restoring, as only applying writes the fields into it. The typed
    // text stays visible, locked, until another user is shown.
    DisableUserForm();
    SetBrowseButtons();
}

void ShowAdministratorForm() {
    // Returns after the dialog has closed; without a form it does nothing.
    if (SysAdminForm800) SysAdminForm800->ShowSysAdminForm();
}
