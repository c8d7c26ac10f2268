// Both sizes of both forms: client areas, a few controls' places and the
// captions that differ between the sizes.
#include "SeniorFixture.h"

#include <QFrame>
#include <QLabel>
#include <QTableWidget>

namespace {
// Compares the built forms with fixed tables of places and captions, one column for each size. The
// SeniorBothSizes tests run with a parameter that is true for the small form and picks the At640
// column. The return form is checked without that parameter: its test frees the form, sets
// ScreenClass and creates it again inside a loop.
struct TPlace {
    const char* Name;
    QRect At800;
    QRect At640;
};

// Rectangles are x, y, width and height relative to the parent widget, as geometry() gives them.
// The small column is no scaled copy of the large one: btnSessControl keeps 84% of its x (504 to
// 424) but 73% of its width (265 to 193), so both have to be listed.
const TPlace kSeniorPlaces[] = {
    {"btnSessControl", {504, 8, 265, 33}, {424, 6, 193, 25}},
    {"btnExport", {648, 56, 121, 33}, {528, 44, 89, 25}},
    {"btnRetItemUnk", {504, 200, 265, 33}, {424, 158, 193, 25}},
    {"btnBack", {504, 312, 265, 33}, {424, 246, 193, 25}},
    {"btnOpen", {506, 24, 276, 33}, {426, 16, 193, 25}},
    {"btnCloseCheck", {506, 76, 130, 33}, {426, 52, 89, 25}},
    {"Button11", {384, 304, 1, 1}, {307, 240, 1, 1}},
};

struct TCaption {
    const char* Name;
    const char* At800;
    const char* At640;
};
// From btnCheckAnn down both columns agree, so shortening a caption that should stay whole fails
// as well.
const TCaption kSeniorCaptions[] = {
    {"btnCloseCheck", "Завершить чек", "Зав. чек"},
    {"btnCancelCheck", "Отменить чек", "Отм. чек"},
    {"btnItemAnn", "Анн. позиции", "Анн. поз."},
    {"btnCheckAnn", "Анн. чека", "Анн. чека"},
    {"btnSessControl", "Продолжение смены", "Продолжение смены"},
    {"btnX1Report", "X1 отчет", "X1 отчет"},
    {"Label13", "Наличные", "Наличные"},
    {"Label21", "Просмотр:", "Просмотр:"},
};
}  // namespace

TEST_P(SeniorBothSizes, ControlsSitAtTheirPlaces) {
    const bool small = GetParam();
    EXPECT_EQ(Form->size(), small ? QSize(632, 453) : QSize(792, 573));
    for (const TPlace& p : kSeniorPlaces) {
        QWidget* w = Form->findChild<QWidget*>(QString::fromLatin1(p.Name));
        // Stops before a null pointer is used and names the missing control.
        ASSERT_NE(w, nullptr) << p.Name;
        EXPECT_EQ(w->geometry(), small ? p.At640 : p.At800) << p.Name;
    }
    // The panel ends exactly at the form's lower edge: 284 + 169 = 453 and 368 + 205 = 573.
    EXPECT_EQ(Form->Panel1->geometry(), small ? QRect(0, 284, 632, 169) : QRect(0, 368, 792, 205));
    EXPECT_EQ(Form->sgView->size(), small ? QSize(416, 167) : QSize(496, 203));
    EXPECT_EQ(Form->Label("Label8")->pos(), small ? QPoint(198, 133) : QPoint(248, 168));
    EXPECT_EQ(Form->imgGlyph->size(), QSize(32, 16));
    // isHidden() tells that the image was hidden explicitly; isVisible() would be false for it
    // anyway while the form is not shown.
    EXPECT_TRUE(Form->imgGlyph->isHidden());
    EXPECT_EQ(Form->objectName(), small ? QStringLiteral("MainCashierForm640") : QStringLiteral("MainCashierForm800"));
}

TEST_P(SeniorBothSizes, PanelStaysAtTheBottomOfALargerForm) {
    Form->resize(Form->width() + 100, Form->height() + 50);
    // Qt's bottom() is top + height - 1. The small form grows from 453 to 503, so a panel on its
    // lower edge has bottom 502.
    EXPECT_EQ(Form->Panel1->geometry().bottom(), Form->height() - 1);
    EXPECT_EQ(Form->Panel1->width(), Form->width());
}

TEST_P(SeniorBothSizes, CaptionsOfTheSize) {
    const bool small = GetParam();
    for (const TCaption& c : kSeniorCaptions)
        EXPECT_EQ(Form->ControlText(c.Name), small ? c.At640 : c.At800) << c.Name;
}

TEST_P(SeniorBothSizes, BitButtonsCarryTheGlyphAndPlainButtonsDoNot) {
    for (const char* name : SeniorCommandButtons) EXPECT_FALSE(Form->Button(name)->icon().isNull()) << name;
    for (const char* name : {"btnBack", "btnCloseCheck", "btnCancelCheck"})
        EXPECT_FALSE(Form->Button(name)->icon().isNull()) << name;
    EXPECT_TRUE(Form->btnOpen->icon().isNull());
    EXPECT_TRUE(Form->Button11->icon().isNull());
}

TEST_F(SeniorFormTest, ReturnFormPlacesInBothSizes) {
    for (std::uint8_t screenClass : {0, 1}) {
        SCOPED_TRACE(screenClass);
        // Creating keeps an existing form, so the old one must go first. ScreenClass has to be set
        // before the create call, which picks the size from it.
        FreeRetAnnForm();
        FlushDeletes();
        ScreenClass = screenClass;
        CreateRetAnnForm();
        TRetAnnForm800& f = *RetAnnForm800;
        const bool small = screenClass == 0;
        EXPECT_EQ(f.ListBox1->geometry(), small ? QRect(0, 0, 401, 256) : QRect(0, 0, 561, 294));
        EXPECT_EQ(f.Panel1->geometry(), small ? QRect(0, 256, 625, 35) : QRect(0, 294, 758, 35));
        EXPECT_EQ(f.Label14->pos(), QPoint(8, 8));
        EXPECT_EQ(f.LabelOf(1)->pos(), small ? QPoint(416, 7) : QPoint(576, 8));
        EXPECT_EQ(f.LabelOf(2)->pos(), small ? QPoint(480, 7) : QPoint(648, 8));
        EXPECT_EQ(f.LabelOf(7)->pos(), small ? QPoint(496, 77) : QPoint(656, 88));
        EXPECT_EQ(f.LabelOf(15)->geometry(), small ? QRect(408, 167, 200, 57) : QRect(568, 192, 200, 65));
        EXPECT_EQ(f.LabelOf(16)->width(), 201);
        EXPECT_EQ(f.ListBox1->font().pixelSize(), small ? 12 : 17);
        // Rows of the list's fixed height.
        RetAnnFormList().Insert(0, "a");
        RetAnnFormList().Insert(1, "b");
        // Lays the rows out at once; otherwise the list may put this off and the rectangle below
        // would not be settled.
        f.ListBox1->doItemsLayout();
        EXPECT_EQ(f.ListBox1->visualItemRect(f.ListBox1->item(1)).height(), small ? 16 : 20);
    }
}
