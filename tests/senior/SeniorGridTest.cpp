// The archive browser's grid: row 0 is the header, rows above it hold the
// values; only they can be selected, and the processor reads them back.
#include "SeniorFixture.h"

#include <QHeaderView>
#include <QTableWidget>

// Checks the grid both through IGrid, which the engine uses, and through the Qt table underneath
// it. IGrid counts the header as row 0, while the table's model starts at the first value row, so
// grid row 2 is model row 1. Row() gives -1 while no value row is selected.
TEST_P(SeniorBothSizes, GridStartsWithOneNarrowColumnAndTheHeaderRow) {
    IGrid& g = Form->Grid();
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.ColWidth(0), 32);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.Row(), -1);
    EXPECT_EQ(Form->sgView->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(Form->sgView->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_P(SeniorBothSizes, CellsRoundTripIncludingTheHeaderRow) {
    IGrid& g = Form->Grid();
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetColWidth(1, 120);
    EXPECT_EQ(g.ColWidth(1), 120);
    // Columns added by SetColCount get the starting width of 32; only column 1 was changed.
    EXPECT_EQ(g.ColWidth(2), 32);
    // Each text names its own column and row, such as "к2,3" for column 2, row 3, so swapped or
    // shifted indexes show up when the cells are read back.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) g.SetCell(c, r, "к" + std::to_string(c) + "," + std::to_string(r));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g.Cell(c, r), "к" + std::to_string(c) + "," + std::to_string(r));
    // Outside the grid: nothing written, nothing read.
    g.SetCell(3, 1, "x");
    g.SetCell(0, 4, "x");
    g.SetCell(-1, 0, "x");
    EXPECT_EQ(g.Cell(3, 1), "");
    EXPECT_EQ(g.Cell(0, 4), "");
    EXPECT_EQ(g.Cell(0, -1), "");
    // Empties the header texts too, but keeps the four rows.
    g.ClearCells();
    EXPECT_EQ(g.Cell(1, 0), "");
    EXPECT_EQ(g.Cell(1, 2), "");
    EXPECT_EQ(g.RowCount(), 4);
    g.SetRowCount(0);
    EXPECT_EQ(g.RowCount(), 1) << "the header row stays";
}

TEST_P(SeniorBothSizes, OnlyValueRowsCanBeSelected) {
    IGrid& g = Form->Grid();
    g.SetRowCount(5);
    for (int r = 1; r < 5; ++r) g.SetCell(0, r, std::to_string(100 + r));
    g.SetRow(3);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Cell(0, g.Row()), "103");
    for (int bad : {0, -1, 5}) {
        // A valid selection is made first, so the -1 below shows that the bad row cleared it. Row
        // 5 is one past the end, as five rows run from 0 to 4.
        g.SetRow(3);
        g.SetRow(bad);
        EXPECT_EQ(g.Row(), -1) << bad;
    }
}

TEST_P(SeniorBothSizes, ClickingARowSelectsIt) {
    IGrid& g = Form->Grid();
    g.SetRowCount(4);
    for (int r = 1; r < 4; ++r) g.SetCell(0, r, std::to_string(r));
    QTableWidget* t = Form->sgView;
    // Model row 1 is the second value row, which the grid calls row 2.
    const QRect second = t->visualRect(t->model()->index(1, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(g.Row(), 2);
}

TEST_P(SeniorBothSizes, TopRowScrollsTheValueRows) {
    IGrid& g = Form->Grid();
    // 59 value rows of 20 pixels make 1180 pixels, enough to scroll.
    g.SetRowCount(60);
    for (int r = 1; r < 60; ++r) g.SetCell(0, r, std::to_string(r));
    EXPECT_EQ(g.TopRow(), 1);
    g.SetTopRow(20);
    EXPECT_EQ(g.TopRow(), 20);
}
