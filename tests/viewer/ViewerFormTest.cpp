// The browser on the senior-cashier form of both sizes: the grid sgView and
// the browse labels as the Qt form shows them, and the processor's view of
// the grid (selected row, cells as the processor reads them).
#include <QLabel>
#include <QTableWidget>

#include "MCashier6.h"
#include "Viewer.h"
#include "ViewerFixture.h"

namespace viewertest {
namespace {

class ViewerFormTest : public ViewerTest, public ::testing::WithParamInterface<std::uint8_t> {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        Form = CreateMainCashierForm(GetParam());
        MainCashierForm800 = Form.get();
        InstallArchiveViewer();
    }
    void TearDown() override {
        ViewerTest::TearDown();  // closes the browser while the form exists
        MainCashierForm800 = nullptr;
        Form.reset();
    }
    QLabel* L(const char* name) { return Form->Label(name); }

    std::unique_ptr<TMainCashierForm800> Form;
    TArchiveBrowserView Browser;
};

TEST_P(ViewerFormTest, LevelsAppearInTheFormsGrid) {
    ASSERT_TRUE(Browser.BrowseArchive(0, 0, 0));
    QTableWidget& t = *Form->sgView;
    EXPECT_EQ(t.columnCount(), 2);
    EXPECT_EQ(t.rowCount(), 2);  // row 0 is the header
    EXPECT_EQ(t.horizontalHeaderItem(0)->text(), QStringLiteral("№ кассы"));
    EXPECT_EQ(t.item(1, 1)->text(), QStringLiteral("локальная"));
    EXPECT_EQ(t.columnWidth(1), 160);
    EXPECT_EQ(Browser.SelectedGridRow(), 2);
    EXPECT_EQ(Browser.GridCell(0, 2), "  7");

    ASSERT_TRUE(Browser.BrowseArchive(7, 0, 0));
    EXPECT_FALSE(L("Label22")->isHidden());
    EXPECT_EQ(L("Label23")->text(), QStringLiteral("7"));
    ASSERT_TRUE(Browser.BrowseArchive(7, 1, 0));
    EXPECT_EQ(t.columnCount(), 6);
    EXPECT_EQ(t.item(1, 5)->text(), QStringLiteral("Иванов И.И."));
    // A client's name reaches the processor in the records' code page.
    EXPECT_EQ(Browser.GridCell(5, 2), plat::Utf8ToCp1251("Иванов И.И."));
    EXPECT_EQ(L("Label25")->text(), QStringLiteral("1"));
    ASSERT_TRUE(Browser.BrowseArchive(7, 1, Receipt1));
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(L("Label27")->text(), QString::number(Receipt1));
    EXPECT_EQ(Browser.SelectedGridRow(), 1);

    Browser.CloseArchiveBrowser();
    EXPECT_EQ(t.columnCount(), 0);
    EXPECT_EQ(t.rowCount(), 0);
    for (const char* l : {"Label22", "Label24", "Label26"}) EXPECT_TRUE(L(l)->isHidden()) << l;
    for (const char* l : {"Label23", "Label25", "Label27"}) EXPECT_TRUE(L(l)->text().isEmpty()) << l;
}

TEST_P(ViewerFormTest, PaymentLookUpsAndWriteBackThroughTheView) {
    ASSERT_TRUE(Browser.BrowseArchive(7, 1, 0));
    ASSERT_TRUE(Browser.BrowseArchive(7, 1, Receipt2));
    TPaymentLine* cash = Browser.FindNonCardPayment(PosBrowsePart);
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->Means, pmCash);
    EXPECT_NE(Browser.FindCardPayment(PosBrowsePart, "4000123=99", 10), nullptr);
    cash->Used = cash->Amount;
    EXPECT_TRUE(Browser.SaveArchivedPart(PosBrowseFile, PosBrowsePart));
}

// A browse label is as wide as the number it shows, however narrow it was
// while empty: receipt 102 is never cut to "1".
TEST_P(ViewerFormTest, BrowseLabelsShowTheirWholeNumbers) {
    const struct {
        void (*Set)(std::int32_t);
        const char* Value;
    } labels[] = {{&SetBrowseDesk, "Label23"}, {&SetBrowseShift, "Label25"}, {&SetBrowseReceipt, "Label27"}};
    for (const auto& l : labels) {
        for (std::int32_t number : {0, 7, 102, 123456}) {
            l.Set(number);
            QLabel* label = L(l.Value);
            const QString text = number ? QString::number(number) : QString();
            EXPECT_EQ(label->text(), text) << l.Value;
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text)) << l.Value << " " << number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ViewerFormTest, ::testing::Values(std::uint8_t{0}, std::uint8_t{1}));

}  // namespace
}  // namespace viewertest
