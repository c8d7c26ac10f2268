// Goods sections from the screen layout: tabs and their paging, the grid a
// page fills, goods touches sending their codes, the touch rule, the payment
// means left first, the receipt-sum note and the header line of FormShow.
#include "Autorize.h"
#include "SaleScreenFixture.h"
#include "SessnMng.h"

namespace {
// Compared as a whole, line break and spacing included, so a change of wording in the program has
// to be repeated here.
const char* const kMaxPaySumNote = "Сумма чека превышает сумму платежа !\r\nПроверьте правильность чека.";
}

// ShowWithPages replaces both the global page list and the form, so a test may call it repeatedly
// and start afresh each time.
class GoodsTest : public SaleScreenTest {
protected:
    // `pages` pages, page i with `buttons(i)` goods; the form shown (which
    // fills the tabs and the grid from page 0).
    void ShowWithPages(int pages, const std::function<int(int)>& buttons = [](int) { return 12; }, bool small = false) {
        ScreenSections.clear();
        // The pages must be in place before show(), which reads them. Numbers start at 1 while
        // indexes start at 0, so codes from page index 0 begin with 1: item 7 there is "1" +
        // "1007" = "11007".
        for (int i = 0; i < pages; ++i) ScreenSections.push_back(MakePage(i + 1, buttons(i)));
        MakeForm(small);
        Form->show();
    }
    int VisibleTabs() const {
        int n = 0;
        // isVisible() is true just when the ancestors are shown as well, so this count means
        // something after Form->show().
        for (int i = 0; i < kSectionTabs; ++i) n += Form->SectionTab(i)->isVisible() ? 1 : 0;
        return n;
    }
    std::string TabText(int i) const { return Form->SectionLabel(i)->text().toStdString(); }
};

TEST_F(GoodsTest, EveryVisibleGoodsButtonSendsItsCode) {
    // Seven goods fill the first row of five and two cells of the second; i counts the cells in
    // reading order, as MakePage fills them.
    ShowWithPages(1, [](int) { return 7; });
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            const int i = r * kScreenColumns + c;
            TRoundedPanel* b = Form->GoodsButton(c, r);
            if (i >= 7) {
                EXPECT_FALSE(b->isVisible()) << c << "," << r;
                // A hidden cell must hold no record either, or it would keep goods that are not on
                // the page.
                EXPECT_EQ(Form->GoodsRecord(c, r), nullptr);
                continue;
            }
            ASSERT_TRUE(b->isVisible()) << c << "," << r;
            EXPECT_EQ(Form->GoodsLabel(c, r)->text().toStdString(), "Item" + std::to_string(i));
            Sent.clear();
            Pauses.clear();
            Touch(b);
            ASSERT_EQ(Sent.size(), 1u) << c << "," << r;
            EXPECT_EQ(Sent[0].Code, pcEnter);
            EXPECT_EQ(Sent[0].Text, "1" + std::to_string(1000 + i));
            // The pause goes through Hooks.Pause and is merely recorded, so the test checks its
            // length without waiting.
            EXPECT_EQ(Pauses, std::vector<int>{100});
        }
}

// A touch on the caption is a touch on its button; the press look is shown
// while the command runs and undone once it is done.
TEST_F(GoodsTest, TouchOnTheCaptionActsOnItsButtonWithThePressLook) {
    ShowWithPages(1);
    TRoundedPanel* b = Form->GoodsButton(2, 1);
    QLabel* label = Form->GoodsLabel(2, 1);
    const QPoint home = b->pos();
    bool pressed = false;
    QColor buttonColour, captionColour;
    // The press look lasts as long as the command, so it has to be sampled from inside it. The
    // recording processor calls OnCommand in mid-command; once Touch returns, the look is already
    // undone.
    OnCommand = [&](std::uint32_t) {
        pressed = b->Pressed();
        buttonColour = b->Color();
        captionColour = LabelFontColor(*label);
    };
    Touch(label);
    ASSERT_EQ(Sent.size(), 1u);
    // Column 2 of row 1 is item 1 * 5 + 2 = 7, hence code 11007.
    EXPECT_EQ(Sent[0].Text, "11007");
    EXPECT_TRUE(pressed);
    EXPECT_EQ(buttonColour, QColor(0, 0, 0)) << "the caption's colour";
    EXPECT_EQ(captionColour, QColor(0, 255, 0)) << "the button's colour";
    EXPECT_FALSE(b->Pressed());
    EXPECT_EQ(b->Color(), QColor(0, 255, 0));
    EXPECT_EQ(LabelFontColor(*label), QColor(0, 0, 0));
    // The press shifts the button, so the undo has to bring it back to exactly where it was.
    EXPECT_EQ(b->pos(), home);
}

TEST_F(GoodsTest, CaptionsAndColoursComeFromTheLayout) {
    ScreenSections.clear();
    auto page = MakePage(1, 1);
    CopyText(page->Caption, sizeof page->Caption, "\xCC\xEE\xEB\xEE\xF7\xEA\xE0");  // "Молочка"
    // Colours in the layout keep red in the lowest byte. 0x00112233 has red 0x33, green 0x22 and
    // blue 0x11, which is why the QColor values expected below read in reverse.
    page->PanelColor = 0x00112233;
    page->FontColor = 0x00445566;
    TScreenButton& b = *page->Buttons[0][0];
    // A caption that fills its field has no terminating zero.
    CopyText(b.Caption, sizeof b.Caption, "\xCA\xE5\xF4\xE8\xF0 1% 0.9 \xEB \xE1\xF3\xF2\xFB\xEB\xEA\xE0");
    b.Color = 0x00ABCDEF;
    b.FontColor = 0x00010203;
    ScreenSections.push_back(std::move(page));
    MakeForm();
    Form->show();
    EXPECT_EQ(TabText(0), "Молочка");
    EXPECT_EQ(Form->SectionLabel(0)->palette().color(QPalette::WindowText), QColor(0x66, 0x55, 0x44));
    EXPECT_EQ(Form->SectionTab(0)->palette().color(QPalette::Window), QColor(0x33, 0x22, 0x11));
    // The text copied in has 22 characters and 20 come back, so the last two are cut at the
    // field's end. With no zero to stop at, the reader must be bounded by the field's size.
    EXPECT_EQ(Form->GoodsLabel(0, 0)->text().toStdString(), "Кефир 1% 0.9 л бутыл");
    EXPECT_EQ(Form->GoodsButton(0, 0)->Color(), QColor(0xEF, 0xCD, 0xAB));
    EXPECT_EQ(LabelFontColor(*Form->GoodsLabel(0, 0)), QColor(0x03, 0x02, 0x01));
}

TEST_F(GoodsTest, LabelsAreCentredInTheirControls) {
    ShowWithPages(1, [](int) { return 1; });
    for (auto [control, label] : {std::pair<QWidget*, QLabel*>{Form->SectionTab(0), Form->SectionLabel(0)},
                                  {Form->GoodsButton(0, 0), Form->GoodsLabel(0, 0)}}) {
        // Three pixels stay free on each side: a tab 65 wide has a label of 59, at 32 - 29 = 3.
        EXPECT_EQ(label->width(), control->width() - 6);
        EXPECT_EQ(label->x(), control->width() / 2 - label->width() / 2);
        // The halves are rounded separately, which can differ by a pixel from halving the
        // difference: heights 40 and 17 give 20 - 8 = 12, not 11.
        EXPECT_EQ(label->y(), control->height() / 2 - label->height() / 2);
        EXPECT_GT(label->height(), 0);
    }
}

TEST_F(GoodsTest, ACodeFillingItsFieldIsSentWhole) {
    ScreenSections.clear();
    auto page = MakePage(1, 1);
    // Sixteen digits leave no room for a terminating zero, so the code too must be read by the
    // size of its field.
    CopyText(page->Buttons[0][0]->ItemCode, sizeof page->Buttons[0][0]->ItemCode, "1234567890123456");
    ScreenSections.push_back(std::move(page));
    MakeForm();
    Form->show();
    Touch(Form->GoodsButton(0, 0));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Text, "1234567890123456");
}

TEST_F(GoodsTest, APageUsingOnlyTheFirstRowHidesTheOthers) {
    // Page 0 fills 35 cells first. Without that, buttons left over from the previous page could
    // not show up after the switch to three goods.
    ShowWithPages(2, [](int i) { return i == 0 ? 35 : 3; });
    Touch(Form->SectionTab(1));
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c)
            EXPECT_EQ(Form->GoodsButton(c, r)->isVisible(), r == 0 && c < 3) << c << "," << r;
}

TEST_F(GoodsTest, TenPagesArePagedNineTabsAtATime) {
    ShowWithPages(10);
    EXPECT_EQ(VisibleTabs(), 9);
    EXPECT_EQ(TabText(0), "Page1");
    EXPECT_EQ(TabText(8), "Page9");
    // SpeedButton1 moves the row of tabs one page on, SpeedButton2 one page back. Ten pages on
    // nine tabs leave 0 and 1 as values of FirstSection, so at either end one of the two buttons
    // is disabled.
    EXPECT_TRUE(Form->SpeedButton1->isEnabled());
    EXPECT_FALSE(Form->SpeedButton2->isEnabled());

    QTest::mouseClick(Form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(FirstSection, 1);
    EXPECT_EQ(VisibleTabs(), 9);
    EXPECT_EQ(TabText(0), "Page2");
    EXPECT_EQ(TabText(8), "Page10");
    EXPECT_FALSE(Form->SpeedButton1->isEnabled());
    EXPECT_TRUE(Form->SpeedButton2->isEnabled());
    // The grid still shows page 0, whose tab is off screen: no tab looks selected.
    for (int i = 0; i < kSectionTabs; ++i) EXPECT_TRUE(Form->SectionTab(i)->Raised()) << i;

    QTest::mouseClick(Form->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(FirstSection, 0);
    EXPECT_EQ(TabText(0), "Page1");
    // Paging did not change the selection, so tab 0 looks selected again once it stands for page
    // 0.
    EXPECT_FALSE(Form->SectionTab(0)->Raised());
    EXPECT_TRUE(Form->SpeedButton1->isEnabled());
    EXPECT_FALSE(Form->SpeedButton2->isEnabled());
}

TEST_F(GoodsTest, FewerPagesThanTabsHideTheRestAndDisablePaging) {
    // No page, a single one, and nine, the largest number that needs no paging.
    for (int pages : {0, 1, 9}) {
        ShowWithPages(pages);
        EXPECT_EQ(VisibleTabs(), pages) << pages;
        EXPECT_FALSE(Form->SpeedButton1->isEnabled()) << pages;
        EXPECT_FALSE(Form->SpeedButton2->isEnabled()) << pages;
        int goods = 0;
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c) goods += Form->GoodsButton(c, r)->isVisible() ? 1 : 0;
        // The first page is selected on show; with no pages the grid stays empty.
        EXPECT_EQ(goods, pages ? 12 : 0) << pages;
    }
}

TEST_F(GoodsTest, ATabTouchSelectsItsPage) {
    ShowWithPages(10);
    QTest::mouseClick(Form->SpeedButton1, Qt::LeftButton);  // tabs show pages 1..9
    Touch(Form->SectionTab(2));
    // The page is FirstSection plus the tab's index: 1 + 2 = 3. Its number is 4, so its first
    // goods button sends "4" + "1000" below.
    EXPECT_EQ(SelectedSection, 3);
    EXPECT_FALSE(Form->SectionTab(2)->Raised());
    for (int i = 0; i < kSectionTabs; ++i)
        if (i != 2) {
            EXPECT_TRUE(Form->SectionTab(i)->Raised()) << i;
        }
    Touch(Form->GoodsButton(0, 0));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Text, "41000");

    // A touch on the tab's caption selects it as well.
    Touch(Form->SectionLabel(4));
    EXPECT_EQ(SelectedSection, 5);
    EXPECT_TRUE(Form->SectionTab(2)->Raised());
    EXPECT_FALSE(Form->SectionTab(4)->Raised());
}

TEST_F(GoodsTest, TouchingTheSelectedTabAgainDoesNotRefillTheGrid) {
    ShowWithPages(2);
    Touch(Form->SectionTab(1));
    // The planted text works as a marker: filling the grid again would overwrite it.
    Form->GoodsLabel(0, 0)->setText(QStringLiteral("marked"));
    Touch(Form->SectionTab(1));
    EXPECT_EQ(Form->GoodsLabel(0, 0)->text(), QStringLiteral("marked"));
    // A refresh after a sale forgets the selection first, and so refills.
    Form->SetSelectedSection(kNoSection);
    Form->ShowSections(ScreenSections, 0);
    Form->SelectSection(ScreenSections, 1);
    EXPECT_EQ(Form->GoodsLabel(0, 0)->text(), QStringLiteral("Item0"));
}

TEST_F(GoodsTest, SelectingAMissingPageChangesNothing) {
    ShowWithPages(2);
    // Index 2 now exists but holds no page. The loop also tries the index just past the end, a
    // negative one and one far outside.
    ScreenSections.push_back(nullptr);
    for (int index : {2, 3, -1, 100}) {
        Form->SelectSection(ScreenSections, index);
        EXPECT_EQ(SelectedSection, 0) << index;
    }
    Form->SelectSection(TScreenSections{}, 1);
    EXPECT_EQ(SelectedSection, 0);
}

// The touch panel's press came before the cursor reached the touched point:
// the click is replayed where the cursor is, and this press does nothing.
TEST_F(GoodsTest, APressAwayFromTheCursorIsReplayedAndSendsNothing) {
    ShowWithPages(1);
    TRoundedPanel* b = Form->GoodsButton(1, 0);
    const QPoint at = b->rect().center();
    // The form asks Hooks.CursorPos, not the real cursor, so 30 pixels to the right is what it
    // sees as the cursor being elsewhere.
    Cursor = b->mapToGlobal(at) + QPoint(30, 0);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(Replays, 1);
    EXPECT_FALSE(b->Pressed());
    // The replayed click arrives where the cursor now is.
    Touch(b, at);
    EXPECT_EQ(Sent.size(), 1u);
    // A press at the cursor must not ask for another replay, or one touch would go on replaying
    // itself.
    EXPECT_EQ(Replays, 1);
}

TEST_F(GoodsTest, OnlyTheLeftButtonSendsTheCode) {
    ShowWithPages(1);
    TRoundedPanel* b = Form->GoodsButton(0, 0);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        // The cursor is put on the pressed point so that the rule about a distant cursor cannot be
        // what keeps the command from being sent.
        Cursor = b->mapToGlobal(b->rect().center());
        QTest::mouseClick(b, button, Qt::NoModifier, b->rect().center());
    }
    EXPECT_TRUE(Sent.empty());
    EXPECT_FALSE(b->Pressed());
}

TEST_F(GoodsTest, AGoodsTouchWhileTheMeansIsChosenLeavesThePaymentFirst) {
    ShowWithPages(1);
    OpenDocument(1);
    SetPosState(psPayMeans);
    Touch(Form->GoodsButton(0, 0));
    // Two escapes go ahead of the goods code; sent first, the code would arrive while the means of
    // payment is still being chosen.
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{pcEscape, pcEscape, pcEnter}));
    EXPECT_EQ(Sent[0].Text, "");
    EXPECT_EQ(Sent[2].Text, "11000");
    // An ordinary goods touch records the 100 alone; leaving the payment adds the 200.
    EXPECT_EQ(Pauses, (std::vector<int>{100, 200}));
}

TEST_F(GoodsTest, AReceiptAboveTheMaximumPaySumIsNoted) {
    ShowWithPages(1);
    OpenDocument(1);
    // The cases below are built around this limit, so the test stops if the default changes.
    // Amounts count ten-thousandths, hence 199999900 for 19999.99.
    ASSERT_EQ(PosSettings.MaxPaySum, 199999900);  // 19999.99
    struct TCase {
        TMoney Total;
        bool Note;
    };
    // A sum equal to the limit passes without a note, and 100 units more, that is 0.01, brings it
    // up.
    for (const TCase c : {TCase{199999900, false}, TCase{199999900 + 100, true}, TCase{0, false}}) {
        View.Notes.clear();
        // The total is set while the command runs, so the check has to read it after the command,
        // not before.
        OnCommand = [&](std::uint32_t) { Document->TotalToPay = c.Total; };
        SetPosState(psReceiptOpen);
        Touch(Form->GoodsButton(0, 0));
        if (c.Note) {
            ASSERT_EQ(View.Notes.size(), 1u) << c.Total;
            EXPECT_EQ(View.Notes[0].Kind, nkInformation);
            EXPECT_EQ(View.Notes[0].Text, kMaxPaySumNote);
        } else {
            EXPECT_TRUE(View.Notes.empty()) << c.Total;
        }
    }
}

// The goods command may read the layout again (a finished sale does); the
// touched button's code stays what it showed.
TEST_F(GoodsTest, ALayoutReadAgainDuringTheCommandLeavesTheTouchIntact) {
    ShowWithPages(1);
    OnCommand = [&](std::uint32_t) {
        // Clearing the list destroys the page the touched button was filled from. A pointer into
        // it kept across the command would dangle.
        ScreenSections.clear();
        ScreenSections.push_back(MakePage(7, 2));
    };
    Touch(Form->GoodsButton(1, 0));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Text, "11001");
    ASSERT_NE(Form->GoodsRecord(1, 0), nullptr);
    // The grid still shows the old page and its records outlive it, so the form must hold copies
    // of its own. Item 1 of the new page would be 71001.
    EXPECT_STREQ(Form->GoodsRecord(1, 0)->ItemCode, "11001");
    EXPECT_FALSE(Form->GoodsButton(1, 0)->Pressed());
}

TEST_F(GoodsTest, FormShowWritesTheHeaderLine) {
    TUserManager users;
    PosUsers = &users;
    // The login code is taken from the built-in user itself, so it is not repeated here.
    ASSERT_TRUE(users.Login(pcEnter, std::string_view(users.BuiltInUser(2).LoginCode)));
    PosShift.DeskNumber = 3;
    PosShift.ShiftNumber = 42;
    ShowWithPages(0);
    // The desk number is padded to two digits and the shift to five: 3 becomes "03" and 42 becomes
    // "00042".
    EXPECT_EQ(Form->Panel8->text().toStdString(), "Касса 03 смена 00042   кассир кассир");
    EXPECT_EQ(Form->ControlText("Panel8"), "Касса 03 смена 00042   кассир кассир");
    // The user manager is local to this test, and the global pointer must not outlive it.
    PosUsers = nullptr;
    PosShift.DeskNumber = 0;
    PosShift.ShiftNumber = 0;
}
