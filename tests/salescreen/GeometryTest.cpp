// Both sizes of the sale screen: where the components and the run-time
// controls sit, which control buttons exist, and the fonts that differ.
#include <QFontMetrics>
#include <QRegularExpression>
#include <QToolButton>

#include "Cp1251.h"

#include "SaleScreenFixture.h"

namespace {

// A row pairs an object name with the rectangle expected on each form. The rectangles are compared
// with geometry(), so they count from the component's own parent: SpeedButton1 at {0, 40} is 40
// pixels below its parent's top, not the form's.
struct TPlace {
    const char* Name;
    QRect At800;
    QRect At640;  // empty: the 640 form has no such component
};

// Values are x, y, width, height. The stacked panels must add up to the form: 25 + 519 + 29 = 573
// for Panel8, Panel1 and Panel7 at 800, and 25 + 399 + 29 = 453 at 640. The last four rows repeat
// the places of btnCount to btnExit, so on the 800 form two buttons share each of these places. An
// empty {} demands that the component does not exist.
const TPlace kPlaces[] = {
    {"Panel8", {0, 0, 792, 25}, {0, 0, 632, 25}},
    {"Panel1", {0, 25, 792, 519}, {0, 25, 632, 399}},
    {"Panel4", {1, 1, 65, 517}, {1, 1, 65, 397}},
    {"Panel5", {66, 1, 454, 446}, {66, 1, 375, 446}},
    {"pnlControls", {71, 447, 449, 71}, {71, 319, 354, 71}},
    {"Panel9", {24, 0, 49, 71}, {24, 0, 49, 71}},
    {"SpeedButton2", {0, 0, 49, 32}, {0, 0, 49, 32}},
    {"SpeedButton1", {0, 40, 49, 32}, {0, 40, 49, 32}},
    {"Panel2", {520, 1, 271, 517}, {360, 1, 271, 397}},
    {"ListBox1", {1, 1, 269, 515}, {82, 1, 188, 395}},
    {"Panel7", {0, 544, 792, 29}, {0, 424, 632, 29}},
    {"btnCount", {87, 4, 68, 64}, {80, 10, 64, 50}},
    {"btnEnterPay", {160, 4, 68, 64}, {149, 10, 64, 50}},
    {"btnCancel", {233, 4, 68, 64}, {218, 10, 64, 50}},
    {"btnExit", {306, 4, 68, 64}, {287, 10, 64, 50}},
    {"btnOther", {379, 4, 68, 64}, {}},
    {"btnVaucher", {87, 4, 68, 64}, {}},
    {"btnDinner", {160, 4, 68, 64}, {}},
    {"btnSkidka", {233, 4, 68, 64}, {}},
    {"btnNacenka", {306, 4, 68, 64}, {}},
};

}  // namespace

// The bool parameter is handed to MakeForm as its small argument: false builds the 800 form, true
// the 640 one. A test written with TEST_P therefore runs once per form, and its expectations have
// to branch on Small() where the two differ.
class GeometryTest : public SaleScreenTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Small() const { return GetParam(); }
    QRect Want(const TPlace& p) const { return Small() ? p.At640 : p.At800; }
};

TEST_P(GeometryTest, ComponentsSitAtTheirPlaces) {
    MakeForm(Small());
    EXPECT_EQ(Form->size(), Small() ? QSize(632, 453) : QSize(792, 573));
    for (const TPlace& p : kPlaces) {
        // The search goes through the whole widget tree by object name, so the table need not say
        // what is nested in what. Renaming a component breaks its row here.
        QWidget* w = Form->findChild<QWidget*>(QString::fromLatin1(p.Name));
        if (Want(p).isEmpty()) {
            EXPECT_EQ(w, nullptr) << p.Name;
            // Touches by name go through ControlButton, so that lookup must report the absence
            // too, not just the widget tree.
            EXPECT_EQ(Form->ControlButton(p.Name), nullptr) << p.Name;
            continue;
        }
        ASSERT_NE(w, nullptr) << p.Name;
        EXPECT_EQ(w->geometry(), Want(p)) << p.Name;
    }
    // The size is left out because the label sizes itself to its text; the position is the same on
    // both forms.
    EXPECT_EQ(Form->StatusLabel->pos(), QPoint(321, 5));
}

TEST_P(GeometryTest, RunTimeControlsFollowTheirTables) {
    MakeForm(Small());
    // The first tab, its neighbour and tab 8 are enough to fix both the start and the step. On the
    // small form tab 8 begins at 8 * 44 + 1 = 353 and ends at 393, inside the 397 pixels of
    // Panel4.
    for (int i : {0, 1, 8}) {
        const QRect want = Small() ? QRect(0, i * 44 + 1, 65, 40) : QRect(0, i * 58 + 1, 65, 53);
        EXPECT_EQ(Form->SectionTab(i)->geometry(), want) << "tab " << i;
        EXPECT_EQ(Form->SectionTab(i)->parentWidget(), Form->Panel4);
        EXPECT_EQ(Form->SectionTab(i)->lineWidth(), 3);
        EXPECT_EQ(Form->SectionTab(i)->Tag, i);
        EXPECT_TRUE(Form->SectionTab(i)->isHidden());
    }
    // Both ends of the top row, one inner cell and column 4 of row 6. On the 800 form that last
    // cell gives x = 4 * 88 + 10 = 362 and y = 6 * 63 + 7 = 385, and 385 + 57 = 442 still fits the
    // 446 pixels of Panel5.
    for (auto [c, r] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{2, 3}, std::pair{4, 6}}) {
        const QRect want = Small() ? QRect(c * 71 + 20, r * 45 + 6, 66, 38) : QRect(c * 88 + 10, r * 63 + 7, 79, 57);
        TRoundedPanel* b = Form->GoodsButton(c, r);
        EXPECT_EQ(b->geometry(), want) << c << "," << r;
        EXPECT_EQ(b->parentWidget(), Form->Panel5);
        EXPECT_TRUE(b->isHidden());
        EXPECT_TRUE(b->HasRegion());
        EXPECT_EQ(Form->GoodsLabel(c, r)->font().pointSize(), Small() ? 8 : 10);
        EXPECT_TRUE(Form->GoodsLabel(c, r)->font().bold());
    }
    EXPECT_EQ(Form->ListBox1->font().pixelSize(), Small() ? 13 : 16);
    // SetUp left ScreenSections empty, so there is no page to move to in either direction.
    EXPECT_FALSE(Form->SpeedButton1->isEnabled());
    EXPECT_FALSE(Form->SpeedButton2->isEnabled());
}

TEST_P(GeometryTest, ControlButtonsInTableOrderWithTheirCaptions) {
    MakeForm(Small());
    std::vector<std::string> names, captions;
    // children() follows the order of creation, which is what makes the order of names meaningful.
    // Calling raise() or lower() on a button would move it in this list and fail the test.
    for (QObject* o : Form->pnlControls->children())
        if (auto* b = qobject_cast<TRoundedPanel*>(o)) {
            names.push_back(b->objectName().toStdString());
            captions.push_back(b->Caption().toStdString());
            EXPECT_EQ(b->Color(), QColor(Qt::white)) << names.back();
            EXPECT_TRUE(b->HasRegion()) << names.back();
        }
    if (Small()) {
        EXPECT_EQ(names, (std::vector<std::string>{"btnCount", "btnEnterPay", "btnCancel", "btnExit"}));
        EXPECT_EQ(captions, (std::vector<std::string>{"Кол - во", "Оплата", "Отмена", "Выход"}));
    } else {
        EXPECT_EQ(names, (std::vector<std::string>{"btnCount", "btnEnterPay", "btnCancel", "btnExit", "btnOther",
                                                   "btnVaucher", "btnDinner", "btnSkidka", "btnNacenka"}));
        EXPECT_EQ(captions[5], "Ваучер");
        EXPECT_EQ(captions[8], "Наценка");
        // Index 4 is btnOther, whose caption is expected from PageToggleCaption instead of a
        // literal.
        EXPECT_EQ(QString::fromStdString(captions[4]), PageToggleCaption(0xE0));
    }
}

// At any other client size the aligned panels follow the edges; the goods
// area and the control panel keep their places.
TEST_P(GeometryTest, AlignedPanelsFollowTheClientArea) {
    MakeForm(Small());
    Form->show();
    Form->resize(800, 600);
    // The resize has to be delivered before the panels are measured.
    QCoreApplication::processEvents();
    // A window system may refuse the size asked for; stopping here keeps that from looking like a
    // fault in the panels.
    ASSERT_EQ(Form->size(), QSize(800, 600));
    EXPECT_EQ(Form->Panel8->geometry(), QRect(0, 0, 800, 25));
    // With the form at 800 by 600, Panel7 starts at 600 - 29 = 571 and Panel1 gets 571 - 25 = 546.
    // Panel2 keeps a one-pixel border inside Panel1: x = 800 - 271 - 1 = 528, height 546 - 2 =
    // 544.
    EXPECT_EQ(Form->Panel7->geometry(), QRect(0, 571, 800, 29));
    EXPECT_EQ(Form->Panel1->geometry(), QRect(0, 25, 800, 546));
    EXPECT_EQ(Form->Panel2->geometry(), QRect(528, 1, 271, 544));
    // Just the right edge is compared, since the list starts at 1 on one form and at 82 on the
    // other. QRect::right() is x + width - 1, so both give 269.
    EXPECT_EQ(Form->ListBox1->geometry().right(), 269);
    EXPECT_EQ(Form->Panel5->pos(), QPoint(66, 1));
    EXPECT_EQ(Form->pnlControls->pos(), QPoint(71, Small() ? 319 : 447));
}

// Every goods button of a full page can be seen and touched: nothing lies over
// any of the five columns (the receipt's panel reaches into the grid on the
// small form).
TEST_P(GeometryTest, EveryGoodsButtonIsOnTop) {
    MakeForm(Small());
    // A full page leaves no cell hidden, so the loop can probe the whole grid.
    ScreenSections.push_back(MakePage(1, kScreenRows * kScreenColumns));
    Form->show();
    Form->ShowSections(ScreenSections, 0);
    Form->SelectSection(ScreenSections, 0);
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            TRoundedPanel* b = Form->GoodsButton(c, r);
            ASSERT_TRUE(b->isVisible());
            // The second point lies 8 pixels from the right edge, where an overlap would show
            // first. On the small form column 4 ends at 66 + 4 * 71 + 20 + 66 = 436, beyond the
            // left edge of Panel2 at 360.
            for (const QPoint& at : {b->rect().center(), QPoint(b->width() - 8, b->height() / 2)}) {
                QWidget* hit = Form->childAt(b->mapTo(Form.get(), at));
                // The caption label lies on the button and may be what childAt finds; a hit on it
                // counts as one on the button.
                EXPECT_TRUE(hit == b || (hit && hit->parentWidget() == b)) << c << "," << r;
            }
        }
}

// A caption too long for its button in the design font is shown whole: in a
// smaller size, wrapped, every letter inside the button.
TEST_P(GeometryTest, LongCaptionsKeepEveryLetter) {
    MakeForm(Small());
    auto page = MakePage(1, 2, plat::Utf8ToCp1251("Хлебобулочные").c_str());
    CopyText(page->Buttons[0][0]->Caption, sizeof page->Buttons[0][0]->Caption, plat::Utf8ToCp1251("Бородинский"));
    CopyText(page->Buttons[0][1]->Caption, sizeof page->Buttons[0][1]->Caption,
             plat::Utf8ToCp1251("Простокваша 2,5%"));
    ScreenSections.push_back(std::move(page));
    Form->show();
    Form->ShowSections(ScreenSections, 0);
    Form->SelectSection(ScreenSections, 0);
    for (QLabel* label : {Form->GoodsLabel(0, 0), Form->GoodsLabel(1, 0), Form->SectionLabel(0)}) {
        const QFontMetrics fm(label->font());
        // Measures the text wrapped and aligned as the label draws it. The result is in label
        // coordinates, hence the shift by label->pos() before it is compared with the button.
        const QRect ink = fm.boundingRect(label->rect(), Qt::TextWordWrap | label->alignment(), label->text());
        EXPECT_TRUE(label->parentWidget()->rect().contains(ink.translated(label->pos())))
            << label->text().toStdString();
        // U+200B is a zero-width space, a place where a long word may be broken without a visible
        // sign. The pieces between such breaks cannot wrap further, so each has to fit the label's
        // width.
        for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+"))))
            EXPECT_LE(fm.horizontalAdvance(word), label->width()) << word.toStdString();
        EXPECT_LE(label->heightForWidth(label->width()), label->parentWidget()->height());
        // All its letters, in their order.
        EXPECT_EQ(label->text().remove(QChar(0x200B)).toStdString(),
                  label == Form->SectionLabel(0) ? "Хлебобулочные"
                  : label == Form->GoodsLabel(0, 0) ? "Бородинский" : "Простокваша 2,5%");
    }
}

// Every receipt line of the small form's list is drawn whole: a line wider
// than the list in the list's font is drawn in a smaller one.
TEST_P(GeometryTest, ReceiptLinesAreDrawnWhole) {
    MakeForm(Small());
    Form->show();
    const int room = Form->ListBox1->viewport()->width();
    // All three lines are 22 characters long.
    for (const char* line : {"ЙОГУРТ КЛУБНИЧНЫЙ ЖИРН", "  Чек № 000012        ", "      ИТОГ:    1111.10"}) {
        const QString text = QString::fromUtf8(line);
        EXPECT_LE(QFontMetrics(ReceiptLineFont(Form->ListBox1->font(), text, room)).horizontalAdvance(text), room)
            << line;
    }
    // A line of dashes is expected back in the list's own font, although at 57 characters it is
    // far longer than the lines above.
    const QString rule(57, QLatin1Char('-'));
    EXPECT_EQ(ReceiptLineFont(Form->ListBox1->font(), rule, room), Form->ListBox1->font());
}

// The suffix names the form's width, so a failure reads as ".../800" or ".../640" instead of a
// parameter index.
INSTANTIATE_TEST_SUITE_P(Sizes, GeometryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "640" : "800"; });
