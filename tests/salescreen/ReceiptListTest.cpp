// The receipt list as the view layer drives it: line edits, count, top
// index, selection, and how a line is drawn.
#include <QImage>

#include "SaleScreenFixture.h"

namespace {
// Reads through the ITextList interface, so the tests compare what the view layer would get, not
// the items of the widget behind it.
std::vector<std::string> Lines(const ITextList& list) {
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i) r.push_back(list.Line(i));
    return r;
}
}  // namespace

// Scrolling, focus and drawing need a form that is on screen, so SetUp shows it. The tests edit
// through List() and look at ListBox1 to see what reached the widget.
class ReceiptListTest : public SaleScreenTest {
protected:
    void SetUp() override {
        SaleScreenTest::SetUp();
        MakeForm();
        Form->show();
    }
    ITextList& List() { return Form->ReceiptList(); }
};

TEST_F(ReceiptListTest, LinesAreInsertedReplacedAndRemovedInPlace) {
    using V = std::vector<std::string>;
    // The steps build on one another: After is the whole list once this step and all those before
    // it are done. Inserting or moving a row means working out the rows that follow anew.
    struct TStep {
        char Op;  // i insert, r replace, d remove, c clear
        int Index;
        const char* Text;
        V After;
    };
    // Insert treats an index past the end differently from the other two: index 9 on a list of
    // four lines appends, while Replace and Remove with an outside index are ignored.
    const TStep steps[] = {
        {'i', 0, "  Чек № 000012        ", {"  Чек № 000012        "}},
        {'i', 1, "---", {"  Чек № 000012        ", "---"}},
        {'i', 2, "", {"  Чек № 000012        ", "---", ""}},
        {'i', 1, "Хлеб", {"  Чек № 000012        ", "Хлеб", "---", ""}},
        {'r', 3, "      ИТОГ:      25.00", {"  Чек № 000012        ", "Хлеб", "---", "      ИТОГ:      25.00"}},
        {'i', 9, "past the end", {"  Чек № 000012        ", "Хлеб", "---", "      ИТОГ:      25.00", "past the end"}},
        {'d', 4, nullptr, {"  Чек № 000012        ", "Хлеб", "---", "      ИТОГ:      25.00"}},
        {'d', 1, nullptr, {"  Чек № 000012        ", "---", "      ИТОГ:      25.00"}},
        // Indexes outside the list change nothing.
        {'r', 3, "x", {"  Чек № 000012        ", "---", "      ИТОГ:      25.00"}},
        {'r', -1, "x", {"  Чек № 000012        ", "---", "      ИТОГ:      25.00"}},
        {'d', 3, nullptr, {"  Чек № 000012        ", "---", "      ИТОГ:      25.00"}},
        {'d', -1, nullptr, {"  Чек № 000012        ", "---", "      ИТОГ:      25.00"}},
        {'c', 0, nullptr, {}},
    };
    for (const TStep& s : steps) {
        switch (s.Op) {
            case 'i': List().Insert(s.Index, s.Text); break;
            case 'r': List().Replace(s.Index, s.Text); break;
            case 'd': List().Remove(s.Index); break;
            case 'c': List().Clear(); break;
        }
        EXPECT_EQ(Lines(List()), s.After) << s.Op << " " << s.Index;
        EXPECT_EQ(List().Count(), static_cast<int>(s.After.size()));
        // The widget's own count is compared as well, so that the interface and the list on screen
        // cannot drift apart.
        EXPECT_EQ(Form->ListBox1->count(), List().Count());
    }
    // The list was cleared by the last step; asking for a line that is not there gives an empty
    // text.
    EXPECT_EQ(List().Line(0), "");
}

TEST_F(ReceiptListTest, SelectionIsOneLineOrNone) {
    for (int i = 0; i < 5; ++i) List().Insert(i, "line " + std::to_string(i));
    EXPECT_EQ(List().Selected(), -1);
    List().SetSelected(3);
    EXPECT_EQ(List().Selected(), 3);
    List().SetSelected(1);
    EXPECT_EQ(List().Selected(), 1);
    EXPECT_EQ(Form->ListBox1->selectedItems().size(), 1);
    List().SetSelected(-1);
    EXPECT_EQ(List().Selected(), -1);
    List().SetSelected(2);
    List().SetSelected(5);  // outside: cleared, nothing selected
    EXPECT_EQ(List().Selected(), -1);
    // A removed selected line leaves no selection behind.
    List().SetSelected(4);
    List().Remove(4);
    EXPECT_EQ(List().Selected(), -1);
}

TEST_F(ReceiptListTest, TopIndexScrollsAsFarAsTheListAllows) {
    EXPECT_EQ(List().TopIndex(), 0);
    for (int i = 0; i < 60; ++i) List().Insert(i, "line " + std::to_string(i));
    // Rows are 20 pixels high, so 515 / 20 gives 25 whole rows and 15 pixels over. The scroll
    // limits below follow from this number.
    const int visible = Form->ListBox1->viewport()->height() / 20;
    ASSERT_EQ(visible, 25) << "515 pixels of rows of 20";
    // Moves down, back to the start, and on to 35, which is the last possible top line: 60 - 25.
    for (int top : {7, 0, 30, 35}) {
        List().SetTopIndex(top);
        EXPECT_EQ(List().TopIndex(), top);
    }
    List().SetTopIndex(50);
    // A larger index is cut to that limit, so 50 gives 35, and a negative one is raised to 0.
    EXPECT_EQ(List().TopIndex(), 60 - visible);
    List().SetTopIndex(-4);
    EXPECT_EQ(List().TopIndex(), 0);
    // Selecting a line below the view brings it into view.
    List().SetSelected(59);
    EXPECT_GE(List().TopIndex(), 59 - visible + 1);
    List().RepaintNow();
}

TEST_F(ReceiptListTest, SelectedLineWithTheFocusIsDrawnInverse) {
    List().Insert(0, "Хлеб");
    List().Insert(1, "Молоко");
    List().SetSelected(1);
    Form->ListBox1->setFocus();
    // Focus changes are carried by events, so they must be processed before the list is asked
    // whether it has the focus.
    QApplication::processEvents();
    ASSERT_TRUE(Form->ListBox1->hasFocus());
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    auto background = [&](int row) {
        const QImage img = Form->ListBox1->viewport()->grab().toImage();
        // Two pixels from the right edge the short captions do not reach, so the sample is
        // background. The height is the middle of the row: y = 30 for row 1.
        return img.pixelColor(img.width() - 2, row * 20 + 10).rgb();
    };
    // The colours are the reverse of the usual: lines that are not selected have the highlight
    // colour behind them, and the selected one is white while the list has the focus.
    EXPECT_EQ(background(0), highlight.rgb());
    EXPECT_EQ(background(1), QColor(Qt::white).rgb());
    EXPECT_EQ(Form->ListBox1->visualItemRect(Form->ListBox1->item(1)).height(), 20);
    // Without the focus the selected line looks like any other.
    Form->Panel8->setFocusPolicy(Qt::StrongFocus);
    Form->Panel8->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(Form->ListBox1->hasFocus());
    EXPECT_EQ(background(1), highlight.rgb());
}

TEST_F(ReceiptListTest, StatusAndHeaderLinesAreWrittenByName) {
    EXPECT_TRUE(Form->SetControlText("StatusLabel", "РЕЖИМ ОПЛАТЫ ЧЕКА (наличные)"));
    EXPECT_EQ(Form->StatusLabel->text().toStdString(), "РЕЖИМ ОПЛАТЫ ЧЕКА (наличные)");
    EXPECT_EQ(Form->StatusLabel->pos(), QPoint(321, 5));
    EXPECT_GE(Form->StatusLabel->width(), Form->StatusLabel->sizeHint().width()) << "the label sizes itself";
    EXPECT_TRUE(Form->SetControlText("Panel8", "Касса 01 смена 00007   кассир Иванова"));
    EXPECT_EQ(Form->ControlText("Panel8"), "Касса 01 смена 00007   кассир Иванова");
    EXPECT_TRUE(Form->SetControlText("StatusLabel", ""));
    EXPECT_EQ(Form->ControlText("StatusLabel"), "");
    // An unknown name is reported by false when writing and by an empty text when reading.
    EXPECT_FALSE(Form->SetControlText("NoSuchLabel", "x"));
    EXPECT_EQ(Form->ControlText("NoSuchLabel"), "");
    // With no name the form is meant, with a name one control. The calls have no result to check;
    // the last shows that an unknown name is tolerated.
    Form->RepaintNow();
    Form->RepaintNow("StatusLabel");
    Form->RepaintNow("NoSuchLabel");
}
