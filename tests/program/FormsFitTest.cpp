// Every form of both sizes with the texts it shows in use: no label's, button's
// or list line's text is wider than its control, no text runs out of the
// control that holds it, and no control is hidden under another. With the
// environment variable TORVANE_FORM_SHOTS naming a folder, each form is also
// grabbed into it as a PNG, for a look with the eyes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QTest>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Cashier8.h"
#include "MCashier8.h"
#include "NumForm8.h"
#include "POSStat.h"
#include "QvDialogs.h"
#include "QvFlatButton.h"
#include "RetAnnFU8.h"
#include "RoundedPanel.h"
#include "ScrCfg.h"
#include "Screen.h"
#include "ScreenQt.h"
#include "ScreenView.h"
#include "ServiceLib.h"
#include "Cp1251.h"
#include <QRegularExpression>
#include "ShowNoteQt.h"
#include "StForm8.h"
#include "SysAdmin8.h"

namespace {

// Controls whose text is meant to be cut by their width: form, control, text.
struct TKnownCut {
    // Compared as a prefix, so "CashierForm" also covers "CashierFormPage2-" but not
    // "MainCashierForm".
    const char* Form;
    // Compared whole, either with the control's name or, for a list line, with the list's name, a
    // colon and the line.
    const char* Control;
    const char* Why;
};
const TKnownCut kKnownCuts[] = {
    // The receipt's header separator is 57 dashes, wider than the list on
    // purpose: it reads as a rule across the list.
    {"CashierForm", "ListBox1:---------------------------------------------------------", "rule across the list"},
    // The next-tabs button: the design's figures put its last row one pixel
    // past its panel; it carries an arrow, no text.
    {"CashierForm", "SpeedButton1", "arrow one pixel past its panel"},
};

bool KnownCut(const QString& form, const QString& control) {
    for (const TKnownCut& k : kKnownCuts)
        if (form.startsWith(QLatin1String(k.Form)) && control == QString::fromUtf8(k.Control)) return true;
    return false;
}

// Controls without an object name are reported by their class name, so that a fault still points
// somewhere.
QString NameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// A font measure takes the text as one line, so the lines are split and measured singly. Empty
// text gives 0.
int LongestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Measures one form and gathers the faults as text, leaving it to the caller to report them. The
// form must be shown and its events processed before Walk, since the checks rely on final sizes
// and on visibility. Faults add up over calls, so each new state of a form gets a new walker.
class TFitWalker {
public:
    explicit TFitWalker(QWidget* form, QString name) : FForm(form), FName(std::move(name)) {}
    std::vector<std::string> Faults;

    void Walk() {
        CheckTree(FForm);
    }

private:
    // A list entry with a control's name silences every fault of that control, not just the one it
    // was written for.
    void Fault(const QWidget* w, const QString& what) {
        if (KnownCut(FName, NameOf(w)) || KnownCut(FName, what)) return;
        Faults.push_back((FName + " " + NameOf(w) + ": " + what).toStdString());
    }

    // The else-if chain gives a widget one text check at most, and the first matching type wins,
    // so a special type has to stand before a general one such as QAbstractButton. Lists and
    // groups are tested apart from the chain, and the checks for position run on every widget.
    void CheckTree(QWidget* w) {
        // What the form holds, shown or not yet shown (pages, hidden captions).
        if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(label);
        else if (auto* flat = qobject_cast<TQvFlatButton*>(w)) CheckFlat(flat);
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) CheckButton(button);
        else if (auto* panel = qobject_cast<TRoundedPanel*>(w)) CheckPanel(panel);
        if (auto* list = qobject_cast<QListWidget*>(w)) CheckList(list);
        if (auto* box = qobject_cast<QGroupBox*>(w)) CheckGroup(box);
        CheckInsideParent(w);
        CheckNotCovered(w);
        // Child windows are left out: they have a place of their own on the screen and are not
        // bound by the form's area.
        for (QObject* child : w->children())
            if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow()) CheckTree(c);
    }

    void CheckLabel(QLabel* label) {
        const QString text = label->text();
        // A label showing a picture has no text to measure.
        if (text.isEmpty() || !label->pixmap().isNull()) return;
        // contentsRect takes off the frame but not the label's own margin, so that is subtracted
        // here.
        const QRect inner = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin());
        const QFontMetrics fm(label->font());
        if (label->wordWrap()) {
            // Wrapping cannot help a single word that is too wide, so each is measured alone. The
            // zero-width space U+200B counts as a separator too, because a line may break there.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")),
                                                  Qt::SkipEmptyParts))
                if (fm.horizontalAdvance(word) > inner.width())
                    Fault(label, "word \"" + word + "\" wider than the label");
            if (label->heightForWidth(label->width()) > label->height())
                Fault(label, "\"" + text + "\" needs more lines than the label's height holds");
            return;
        }
        if (LongestLine(fm, text) > inner.width())
            Fault(label, QStringLiteral("\"%1\" is %2 wide in %3").arg(text).arg(LongestLine(fm, text)).arg(inner.width()));
        const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
        // Two pixels of slack are allowed: two lines of 16 need 32, which passes in a height of 30
        // and fails in 29.
        if (lines * fm.height() > inner.height() + 2)
            Fault(label, QStringLiteral("\"%1\" is %2 high in %3").arg(text).arg(lines * fm.height()).arg(inner.height()));
    }

    void CheckButton(QAbstractButton* button) {
        const QString text = button->text();
        if (text.isEmpty()) return;
        int needed = 0;
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            // For these the style's size hint already includes the box or circle beside the text.
            needed = button->sizeHint().width();
        } else {
            // The caption with the glyph beside it and a few pixels of frame.
            needed = QFontMetrics(button->font()).horizontalAdvance(text) + 8;
            // For example, a caption 60 wide with an icon 16 wide needs 60 + 8 + 16 + 4 = 88
            // pixels.
            if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
        }
        if (needed > button->width())
            Fault(button, QStringLiteral("\"%1\" needs %2 in %3").arg(text).arg(needed).arg(button->width()));
    }

    void CheckFlat(TQvFlatButton* button) {
        // The button works out its caption rectangle itself, so the check follows its own layout
        // instead of a second calculation that could drift from it.
        const QRect caption = button->CalcTextRect(button->width(), button->height(), 0);
        if (caption.width() > button->width() || caption.height() > button->height())
            Fault(button, "\"" + button->text() + "\" wider than the button");
    }

    // The caption is measured as a single line, in width and in height.
    void CheckPanel(TRoundedPanel* panel) {
        const QString text = panel->Caption();
        if (text.isEmpty()) return;
        const QFontMetrics fm(panel->font());
        if (fm.horizontalAdvance(text) > panel->width() || fm.height() > panel->height())
            Fault(panel, QStringLiteral("\"%1\" is %2 wide in %3").arg(text).arg(fm.horizontalAdvance(text)).arg(panel->width()));
    }

    void CheckList(QListWidget* list) {
        if (!list->isVisibleTo(FForm)) return;  // laid out only when shown
        const QFontMetrics fm(list->font());
        // The viewport is what remains for the lines after the frame and a visible scroll bar.
        const int room = list->viewport()->width();
        const bool receipt = dynamic_cast<TReceiptListBox*>(list) != nullptr;
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            // The sale screen's list draws each line in the font it fits.
            const QFontMetrics line(receipt ? ReceiptLineFont(list->font(), text, room) : list->font());
            // The key of list name and line is looked up here because Fault compares only the bare
            // control name and the finished message. For the receipt the width is taken in the
            // font chosen for that line, so a fault means that even this font does not fit.
            if (line.horizontalAdvance(text) > room && !KnownCut(FName, NameOf(list) + ":" + text))
                Fault(list, QStringLiteral("line \"%1\" is %2 wide in %3").arg(text).arg(fm.horizontalAdvance(text)).arg(room));
        }
    }

    void CheckGroup(QGroupBox* box) {
        if (box->title().isEmpty()) return;
        // The 16 pixels leave room for the frame beside the title.
        if (QFontMetrics(box->font()).horizontalAdvance(box->title()) + 16 > box->width())
            Fault(box, "title \"" + box->title() + "\" wider than the group");
    }

    // A label or button that its parent cuts off.
    void CheckInsideParent(QWidget* w) {
        if (!w->isVisibleTo(FForm) || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                        qobject_cast<TRoundedPanel*>(w)))
            return;
        QWidget* parent = w->parentWidget();
        // A control squeezed to a pixel or less shows nothing that could be cut off.
        if (!parent || w->width() <= 1 || w->height() <= 1) return;
        const QRect area = parent->rect();
        // ShownRect answers in the parent's coordinates, so it can be compared with the parent's
        // own rectangle directly.
        if (!area.contains(ShownRect(w)))
            Fault(w, QStringLiteral("runs out of %1 (%2,%3 %4x%5 in %6x%7)")
                         .arg(NameOf(parent)).arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                         .arg(area.width()).arg(area.height()));
    }

    // A shown control that a sibling stacked above it (its own or one of its
    // ancestors') covers.
    void CheckNotCovered(QWidget* w) {
        if (!w->isVisibleTo(FForm) || w == FForm) return;
        if (!(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<TRoundedPanel*>(w) ||
              qobject_cast<QListWidget*>(w) || qobject_cast<QTableWidget*>(w)))
            return;
        if (w->width() <= 1 || w->height() <= 1) return;
        QWidget* level = w;
        // Moved back to the control's own origin, because the loop adds the position of each level
        // in turn. A plain button at (10,5) in a panel at (100,50) starts at (0,0), becomes (10,5)
        // in the panel and (110,55) in the form.
        QRect area = ShownRect(w).translated(-w->pos());
        while (level && level != FForm) {
            QWidget* parent = level->parentWidget();
            if (!parent) break;
            area.translate(level->pos());
            const QObjectList& siblings = parent->children();
            const qsizetype at = siblings.indexOf(level);
            // Qt keeps sibling widgets in stacking order, the topmost last, so only those after
            // this one can cover it.
            for (qsizetype i = at + 1; i < siblings.size(); ++i) {
                auto* s = qobject_cast<QWidget*>(siblings[i]);
                // Hidden siblings are passed over; the pages of a tab control, for one, share the
                // same place and only the current one is shown.
                if (!s || s->isWindow() || !s->isVisibleTo(FForm)) continue;
                if (ShownRect(s).intersects(area))
                    Fault(w, "covered by " + NameOf(s));
            }
            level = parent;
        }
    }

    // What a control shows, in its parent: a label without a background of
    // its own shows its text's ink alone (where its alignment puts it), every
    // other control its whole rectangle.
    static QRect ShownRect(const QWidget* w) {
        const auto* label = qobject_cast<const QLabel*>(w);
        // With a background, a frame or no text at all, the whole rectangle of the label counts.
        if (!label || label->autoFillBackground() || label->text().isEmpty() || label->frameShape() != QFrame::NoFrame)
            return w->geometry();
        const QFontMetrics fm(label->font());
        if (label->wordWrap())
            return fm.boundingRect(label->rect(), Qt::TextWordWrap | label->alignment(), label->text())
                .translated(w->pos());
        QRect ink;
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        const int lineHeight = fm.height();
        int y = 0;
        const int total = lineHeight * static_cast<int>(lines.size());
        const Qt::Alignment a = label->alignment();
        // Without a vertical flag the text starts at the top. Two lines of 15 centred in a height
        // of 40 take 30, so they start at 5 and 20.
        if (a & Qt::AlignVCenter) y = (label->height() - total) / 2;
        else if (a & Qt::AlignBottom) y = label->height() - total;
        for (const QString& line : lines) {
            // This rectangle is relative to the start of the baseline and mostly lies above it, so
            // the ascent is added below to bring it down from the top of the line.
            QRect r = fm.tightBoundingRect(line);
            const int advance = fm.horizontalAdvance(line);
            int x = 0;
            if (a & Qt::AlignHCenter) x = (label->width() - advance) / 2;
            else if (a & Qt::AlignRight) x = label->width() - advance;
            r.translate(x, y + fm.ascent());
            // The union starts from a null rectangle, which adds nothing, so the first line with
            // ink sets it.
            ink |= r;
            y += lineHeight;
        }
        return ink.translated(w->pos());
    }

    // Not owned; it must outlive the walker. Visibility is asked relative to this widget.
    QWidget* FForm;
    QString FName;
};

// Does nothing unless the variable names a folder, so a normal run writes no pictures. The folder
// is created when it is missing.
void Shoot(QWidget* w, const QString& name) {
    const QByteArray folder = qgetenv("TORVANE_FORM_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    w->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Fills a fixed field and keeps its last byte zero, since strncpy alone does not end a text that
// is too long: "abcdef" in a field of 4 becomes "abc". The size must be at least 1.
void CopyField(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// The layout of a busy shop: nine tabs and more, full rows of goods, the
// longest captions a layout file holds.
void FillSections() {
    const char* const tabs[] = {"Молочные",  "Хлебобулочные", "Бакалея", "Кондитерские", "Напитки",
                                "Овощи",     "Фрукты",        "Мясо",    "Заморозка",    "Бытовая химия"};
    const char* const goods[] = {"Бородинский",       "Хлеб Бородинский",  "Молоко 3,2% 1л",   "Кефир 2,5% 0,9л",
                                 "Сметана 20% 400г",  "Батон нарезной",    "Творог 9% 200г",   "Йогурт клубничный",
                                 "Сыр Российский",    "Масло сливочное",   "Ряженка 4%",       "Простокваша",
                                 "Пряники мятные",    "Шоколад молочный",  "Вода минеральная", "Сок яблочный 1л"};
    // The sections are a global of the program, so pages left from an earlier run are dropped
    // first.
    ScreenSections.clear();
    int n = 0;
    for (const char* tab : tabs) {
        auto page = std::make_unique<TScreenPage>();
        page->Number = ++n;
        page->PanelColor = 0xC0C0C0;
        // The source text is UTF-8 while the fields hold Windows-1251. With one byte for each
        // letter, a cut at the end of the field cannot split a character.
        CopyField(page->Caption, sizeof page->Caption, plat::Utf8ToCp1251(tab).c_str());
        // Fills every cell of the page. The page number shifts the start in the list of 16 goods,
        // so the first cell of page 1 shows entry 1 and that of page 2 entry 2, and long names
        // come up in different columns.
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c) {
                auto b = std::make_unique<TScreenButton>();
                b->Color = 0x80FFFF;
                CopyField(b->Caption, sizeof b->Caption,
                          plat::Utf8ToCp1251(goods[(r * kScreenColumns + c + n) % std::size(goods)]).c_str());
                CopyField(b->ItemCode, sizeof b->ItemCode, "4600000000017");
                page->Buttons[r][c] = std::move(b);
            }
        ScreenSections.push_back(std::move(page));
    }
}

// A receipt as the view layer writes it, every line 22 characters.
const char* const kReceiptLines[] = {
    "  Чек № 000012        ",
    "Хлеб Бородинский      ",
    "Молоко 3,2% 1л     x 2",
    "Сметана 20% 400 x 0,5",
    "ЙОГУРТ КЛУБНИЧНЫЙ ЖИРН",
    "---------------------------------------------------------",
    "   ПОДИТОГ:    1234.56",
    "СКИДКА 10.00%: -123.46",
    "      ИТОГ:    1111.10",
    "      * * * * *       ",
    "***  О Т М Е Н А  *** ",
    "======================",
    "  ОБЩИЙ ИТОГ:  1111.10",
    "наличные руб   2000.00",
    "магн. карта     888.90",
    "       СДАЧА:   888.90",
};

// Runs for both form sizes: parameter 0 stands for the 640 set and 1 for the 800 set. The size is
// also kept as text for the names of the pictures.
class FormsFit : public ::testing::TestWithParam<std::uint8_t> {
protected:
    void SetUp() override {
        ResetPosStat();
        // A program global; it is set before the test body creates any form.
        ScreenClass = GetParam();
        Size = GetParam() == 0 ? QStringLiteral("640") : QStringLiteral("800");
    }
    // Puts the shared state back, so that neither the sections nor the screen class reach the next
    // test.
    void TearDown() override {
        ScreenSections.clear();
        ResetPosStat();
        ScreenClass = 1;
    }
    void Check(QWidget* form, const QString& name) {
        form->show();
        // Lets the pending show and layout events run, as sizes read before that may not be final.
        QApplication::processEvents();
        TFitWalker walker(form, name);
        walker.Walk();
        // ADD_FAILURE does not stop the test, so one run reports the faults of all forms together.
        for (const std::string& f : walker.Faults) ADD_FAILURE() << f;
        Shoot(form, name + Size);
    }
    QString Size;
};

TEST_P(FormsFit, EveryFormShowsItsTextsWhole) {
    TMainForms forms(GetParam());
    // Each client area is 8 pixels narrower and 27 lower than the full 640x480 or 800x600.
    const QSize client = GetParam() == 0 ? QSize(632, 453) : QSize(792, 573);

    TStartForm800* start = forms.Start();
    // A maximized or full-screen window would not keep the size given next.
    start->setWindowState(Qt::WindowNoState);
    start->resize(client);
    Check(start, QStringLiteral("StartForm"));
    start->hide();

    FillSections();
    TCashierForm800* sale = forms.Cashier();
    sale->resize(client);
    sale->show();
    // The header as an employee's card leaves it.
    sale->SetControlText("Panel8", FormatHeaderLine(7, 12345, "Иванова Мария Петровна") +
                                       " | сотрудник : Петров-Водкин Кузьма Сергеевич");
    // A global as well; it is set to no section before the tabs are filled and the first one is
    // selected.
    SelectedSection = kNoSection;
    sale->ShowSections(ScreenSections, 0);
    sale->SelectSection(ScreenSections, 0);
    sale->SetControlText("StatusLabel", "РЕЖИМ ОПЛАТЫ ЧЕКА (наличные)");
    // Inserting at the current count appends, so the lines keep the order of the table.
    for (const char* line : kReceiptLines) sale->ReceiptList().Insert(sale->ReceiptList().Count(), line);
    Check(sale, QStringLiteral("CashierForm"));
    // The second page of the control panel (the 800 form has one).
    if (sale->ControlButton("btnOther")) {
        sale->btnOtherClick();
        Check(sale, QStringLiteral("CashierFormPage2-"));
        sale->btnOtherClick();
    }
    sale->hide();

    TNumInputForm800* keypad = forms.NumInput();
    keypad->show();  // a showing starts with an empty text
    keypad->Hidden = false;
    // Set after the form is shown. Check calls show() again, but on a visible form that raises no
    // new show event, so the text stays.
    keypad->TypedText = "4600000000017";
    keypad->ShowTypedText();
    Check(keypad, QStringLiteral("NumInputForm"));
    keypad->hide();

    TMainCashierForm800* senior = forms.Senior();
    senior->resize(client);
    senior->setWindowTitle(QStringLiteral("Старший кассир Иванова М.П. - введите сумму выплаты из кассы..."));
    const std::pair<const char*, const char*> values[] = {
        {"Label2", "07"},          {"Label4", "12345"},       {"Label6", "аварийная архивная"},
        {"Label16", "ЗК00123456"}, {"Label19", "1234"},       {"Label20", "12345678"},
        {"Label8", "1234567.89"},  {"Label10", "123456.78"}, {"Label12", "123456.78"},
        {"Label14", "1234567.89"}, {"Label23", "999"},        {"Label25", "9999"},
        {"Label27", "123456"},
    };
    for (const auto& [name, text] : values) senior->SetControlText(name, text);
    senior->SetControlText("btnSessControl", "Продолжение смены");
    // Shown explicitly, because the position checks pass over hidden controls.
    senior->Panel1->show();
    Check(senior, QStringLiteral("MainCashierForm"));
    // The session button changes its caption with the state of the shift, so the form, still on
    // the screen, is walked again for the other two captions. The new walker keeps faults already
    // reported from appearing twice.
    for (const char* caption : {"Открыть смену", "Закрыть смену"}) {
        senior->SetControlText("btnSessControl", caption);
        TFitWalker walker(senior, QStringLiteral("MainCashierForm"));
        walker.Walk();
        for (const std::string& f : walker.Faults) ADD_FAILURE() << f;
    }

    CreateRetAnnForm();
    // This form is reached through a global that CreateRetAnnForm fills, so a null pointer ends
    // the test here, before it is used.
    ASSERT_NE(RetAnnForm800, nullptr);
    TRetAnnForm800* ret = RetAnnForm800;
    const std::pair<const char*, const char*> retValues[] = {
        {"Label2", "123456"},       {"Label4", "123456.78"},   {"Label7", "1234.567"},
        {"Label9", "99999.99"},     {"Label11", "99.99%"},      {"Label13", "99999.99"},
        {"Label16", "1234.567"},    {"Label14", "Неудача при попытке завершения чека!"},
    };
    for (const auto& [name, text] : retValues) ret->SetControlText(name, text);
    // Hidden captions would get their text measured but would be skipped when looking for overlaps
    // and cut edges, so they are made visible.
    for (const char* name : {"Label6", "Label8", "Label10", "Label12", "Label15", "Label17"})
        ret->SetControlVisible(name, true);
    RetAnnFormList().Insert(0, "Чек возврата № 000123 к чеку № 000045");
    RetAnnFormList().Insert(1, "--------------------------------------------------");
    RetAnnFormList().Insert(2, " 1 Хлеб Бородинский          2.000 x    45.50");
    RetAnnFormList().Insert(3, "--------------------------------------------------");
    RetAnnFormList().Insert(4, "ИТОГ:                                       91.00");
    RetAnnFormList().Insert(5, " 8:наличные руб                                 91.00");
    Check(ret, QStringLiteral("RetAnnForm"));
    // The same label shows different status texts, so the form is checked a second time with this
    // one.
    ret->SetControlText("Label14", "режим возврата оплаты...");
    Check(ret, QStringLiteral("RetAnnFormRefund-"));

    TSysAdminForm800* admin = forms.SysAdmin();
    admin->setWindowState(Qt::WindowNoState);
    admin->resize(client);
    admin->lbxUsers->addItem(QStringLiteral("Иванова Мария Петровна"));
    admin->ListBox2->addItem(QStringLiteral("Фискальный регистратор \"Зелта-240МК\""));
    // A loaded shift's values at their widest.
    const std::pair<QLabel*, const char*> shift[] = {
        {admin->Label10, "99"},         {admin->Label12, "9999"},       {admin->Label14, "ЗК00123456789"},
        {admin->Label18, "19.12.2026 23:59:59"}, {admin->Label16, "9999"}, {admin->Label20, "19.12.2026 23:59:59"},
        {admin->Label30, "99999999.99"}, {admin->Label28, "99999999.99"}, {admin->Label22, "99999999.99"},
        {admin->Label24, "99999999.99"}, {admin->Label26, "99999999.99"},
    };
    // Written straight into the labels, so no shift has to be loaded to see the widest values.
    for (const auto& [label, text] : shift) label->setText(QString::fromUtf8(text));
    // Only the current page of a tab control is visible, and the checks for lists, edges and
    // overlaps skip what is hidden, so every page is brought to the front in turn. One page holds
    // a second tab control, whose pages are walked the same way.
    for (int page = 0; page < admin->PageControl1->count(); ++page) {
        admin->PageControl1->setCurrentIndex(page);
        if (admin->PageControl1->currentWidget() == admin->TabSheet3) {
            for (int inner = 0; inner < admin->PageControl2->count(); ++inner) {
                admin->PageControl2->setCurrentIndex(inner);
                // Both numbers go into the name, so each picture gets its own file, such as
                // SysAdminForm2-1-800.png when page 2 is the nested one.
                Check(admin, QStringLiteral("SysAdminForm%1-%2-").arg(page).arg(inner));
            }
        } else {
            Check(admin, QStringLiteral("SysAdminForm%1-").arg(page));
        }
    }
    admin->hide();

    // The box of a catalogue load (one size for both).
    TProgressBox box;
    box.Open(QStringLiteral("Загрузка каталога клиентов..."), 100);
    box.Step(40);
    Check(&box, QStringLiteral("ProgressBox"));
    box.hide();
}

// The longest notes of the system, on a screen of the form set's width.
TEST_P(FormsFit, NotesStayOnTheScreen) {
    // The note is limited by the screen's full width, not by the smaller client area used for the
    // forms.
    const int screenWidth = GetParam() == 0 ? 640 : 800;
    const char* const texts[] = {
        "Режим оплаты вайчерами и обедов сотрудников возможен только при асинхронной печати !",
        "В результате ошибки при загрузке конфигурации дальнейшая работа невозможна.",
        "Требуется авторизация\r\nстаршего кассира !\r\nАвторизоваться ?",
        "Сумма чека превышает сумму платежа !\r\nПроверьте правильность чека.",
    };
    int n = 0;
    for (const char* text : texts) {
        for (TNoteKind kind : {nkInformation, nkQuestion}) {
            auto note = scr::CreateNoteDialog(kind, text, scr::NoteFont(), screenWidth);
            // The width is compared before the dialog is shown, so the size it was created with
            // must already respect the limit.
            EXPECT_LE(note->width(), screenWidth) << text;
            // The counter moves with each dialog, not with each text: the first text gives Note1
            // and Note2, one for each kind.
            const QString name = QStringLiteral("Note%1-%2-").arg(++n).arg(static_cast<int>(kind));
            // The walker can be made before the dialog is shown, because it measures nothing until
            // Walk is called.
            TFitWalker walker(note.get(), name);
            note->show();
            QApplication::processEvents();
            walker.Walk();
            for (const std::string& f : walker.Faults) ADD_FAILURE() << f;
            Shoot(note.get(), name + Size);
            note->hide();
        }
    }
}

// Names the runs 800 and 640 instead of by index, so a failure shows at once which form set it
// belongs to.
INSTANTIATE_TEST_SUITE_P(BothSizes, FormsFit, ::testing::Values(std::uint8_t{1}, std::uint8_t{0}),
                         [](const auto& info) { return info.param == 0 ? "640" : "800"; });

}  // namespace
