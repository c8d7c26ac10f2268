// The view layer behind the real sale engine: a whole sale with lines, a void,
// a discount, card and cash payments and change; a sale over the purchase
// limit with a follow-on receipt; a compensating line; an aborted sale. The
// receipt list is checked line by line.
#include <cstdio>

#include "SaleFixture.h"
#include "ScreenView.h"
#include "ViewFixture.h"

using namespace saletest;
using viewtest::kDashes57;

namespace {

// The engine drives a real TScreenView here, and the tests read the rows it leaves in List. The
// view has to be set before OpenSale, as the header and the row positions come from the engine's
// calls at opening.
class ViewSale : public TSaleTest {
protected:
    void SetUp() override {
        TSaleTest::SetUp();
        SetSaleView(&Screen);
    }

    // Both forms are 22 characters wide: 8 for the prefix, 6 digits, then 8 for blanks or the
    // ordinal. Ordinal 0 means the document's first receipt; follow-on receipts count from 2.
    static std::string Header(std::int32_t number, int ordinal = 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%06d", number);
        if (ordinal == 0) return std::string("  Чек № ") + buf + "        ";
        char tail[16];
        std::snprintf(tail, sizeof tail, " (%2d)   ", ordinal);
        return std::string("  Чек № ") + buf + tail;
    }
    static TSaleLine Item(const std::string& utf8Name, TMoney quantity, TMoney price) {
        return Goods(plat::Utf8ToCp1251(utf8Name), quantity, price);
    }

    viewtest::TRecordingList List;
    viewtest::TRecordingForms Forms;
    // Keeps the addresses of List and Forms, so it stands below them and is destroyed before them.
    TScreenView Screen{&List, nullptr, &Forms};
};

TEST_F(ViewSale, WholeSaleLineByLine) {
    TSaleDocument& d = OpenSale();
    const std::int32_t n = d.FirstPart->ReceiptNumber;
    TReceiptPart& p = *d.FirstPart;
    // The third row is blank but present: it holds the place of the total until a goods line gives
    // one.
    EXPECT_EQ(List.Lines, (std::vector<std::string>{Header(n), kDashes57, ""}));
    char shift[16];
    std::snprintf(shift, sizeof shift, "%05d", PosShift.ShiftNumber);
    EXPECT_EQ(Forms.Caption(sfCashier, "Panel8"), std::string("Касса 07 смена ") + shift + "   кассир ");

    ASSERT_TRUE(AddDocLine(&d, Item("Молоко", Qty(1), Rub(50)), false));
    ASSERT_TRUE(AddDocLine(&d, Item("Хлеб белый нарезной", Qty(2), Rub(20)), false));
    ASSERT_TRUE(AddDocLine(&d, Item("Сыр", Qty(0.5), Rub(300)), false));
    // 50.00 + 2 * 20.00 + 0.5 * 300.00 = 240.00. A quantity other than 1 takes its room from the
    // name: " x 2" needs 4 of the 22 characters and leaves 18 for the bread.
    EXPECT_EQ(List.Lines, (std::vector<std::string>{Header(n), "Молоко                ", "Хлеб белый нарезно x 2",
                                                    "Сыр              x 0.5", kDashes57, "      ИТОГ:     240.00"}));
    EXPECT_EQ(List.Sel, 4);

    // Index 1 is the bread, 40.00. These lines were added with false, so the void takes the row
    // out; with true and SyncPrinting a compensating row is added instead, as a later test shows.
    ASSERT_TRUE(VoidDocLine(&d, &p, 1));
    EXPECT_EQ(List.Lines, (std::vector<std::string>{Header(n), "Молоко                ", "Сыр              x 0.5",
                                                    kDashes57, "      ИТОГ:     200.00"}));

    // 5% of 200.00 is 10.00, so 190.00 is due. The subtotal and discount rows go in above the
    // total and move the insert position from 5 to 7.
    ASSERT_TRUE(SetDocManualDiscount(d, "Senior", 2, Pct(5)));
    const std::vector<std::string> lines = {Header(n),
                                            "Молоко                ",
                                            "Сыр              x 0.5",
                                            kDashes57,
                                            "   ПОДИТОГ:     200.00",
                                            "СКИДКА  5.00%:  -10.00",
                                            "      ИТОГ:     190.00"};
    EXPECT_EQ(List.Lines, lines);
    EXPECT_EQ(d.ListInsertPos, 7);

    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCard, Rub(100), "4276123456789012=2512", "A1")));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(50))));
    // The second cash payment is merged into the first, so one row shows 100.00; 200.00 paid
    // against 190.00 leaves 10.00 change.
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(50))));
    std::vector<std::string> paid = lines;
    paid.push_back("магн. карта     100.00");
    paid.push_back("наличные руб    100.00");
    paid.push_back("     СДАЧА:      10.00");
    EXPECT_EQ(List.Lines, paid);

    // The last payment taken back and given again.
    ASSERT_TRUE(CancelLastDocPayment(&d));
    std::vector<std::string> card = lines;
    card.push_back("магн. карта     100.00");
    EXPECT_EQ(List.Lines, card);
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(100))));
    EXPECT_EQ(List.Lines, paid);

    // Closing a one-part sale hands the payments to the part without new lines.
    ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
    EXPECT_EQ(List.Lines, paid);
    EXPECT_EQ(p.Payments.size(), 2u);

    // The top line stands for the whole receipt; a goods line names itself.
    TSaleDocument* sd = nullptr;
    TReceiptPart* sp = nullptr;
    int line = 0;
    List.Sel = 0;
    ASSERT_TRUE(Screen.GetSelectedReceiptLine(sd, sp, line));
    EXPECT_EQ(sd, &d);
    EXPECT_EQ(sp, nullptr);
    List.Sel = 2;
    ASSERT_TRUE(Screen.GetSelectedReceiptLine(sd, sp, line));
    EXPECT_EQ(sp, &p);
    EXPECT_EQ(line, 1);

    // The next sale starts on an empty list.
    TSaleDocument& next = OpenSale();
    EXPECT_EQ(List.Lines, (std::vector<std::string>{Header(next.FirstPart->ReceiptNumber), kDashes57, ""}));
}

// One goods line per receipt makes the second line open receipt n + 1. The payment first shows
// once under the grand total; closing then shares it out and adds rows inside the receipts'
// blocks.
TEST_F(ViewSale, FollowOnReceiptWithItsOwnPaymentsAtClosing) {
    PosSettings.MaxLines = 1;
    TSaleDocument& d = OpenSale();
    const std::int32_t n = d.FirstPart->ReceiptNumber;
    ASSERT_TRUE(AddDocLine(&d, Item("Чай", Qty(1), Rub(2)), false));
    ASSERT_TRUE(AddDocLine(&d, Item("Кофе", Qty(1), Rub(3)), false));
    ASSERT_EQ(d.FollowParts.size(), 1u);
    const std::vector<std::string> open = {Header(n),
                                           "Чай                   ",
                                           kDashes57,
                                           "      ИТОГ:       2.00",
                                           "      * * * * *       ",
                                           Header(n + 1, 2),
                                           "Кофе                  ",
                                           kDashes57,
                                           "      ИТОГ:       3.00",
                                           "======================",
                                           "ОБЩИЙ ИТОГ:       5.00"};
    EXPECT_EQ(List.Lines, open);
    EXPECT_EQ(List.Sel, 7);

    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(10))));
    std::vector<std::string> paid = open;
    paid.push_back("наличные руб     10.00");
    paid.push_back("     СДАЧА:       5.00");
    EXPECT_EQ(List.Lines, paid);

    ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
    // The 10.00 is split in order: the first receipt takes just its 2.00 with change 0.00, and the
    // last gets the remaining 8.00 against 3.00, so the whole change of 5.00 falls to it.
    EXPECT_EQ(List.Lines, (std::vector<std::string>{Header(n),
                                                    "Чай                   ",
                                                    kDashes57,
                                                    "      ИТОГ:       2.00",
                                                    "наличные руб      2.00",
                                                    "     СДАЧА:       0.00",
                                                    "      * * * * *       ",
                                                    Header(n + 1, 2),
                                                    "Кофе                  ",
                                                    kDashes57,
                                                    "      ИТОГ:       3.00",
                                                    "наличные руб      8.00",
                                                    "     СДАЧА:       5.00",
                                                    "======================",
                                                    "ОБЩИЙ ИТОГ:       5.00",
                                                    "наличные руб     10.00",
                                                    "     СДАЧА:       5.00"}));
    // Two rows added to the first block push the second header from row 5 to 7; two more in the
    // second block put the end-of-parts row at 13.
    EXPECT_EQ(d.FollowParts[0]->ListPos, 7);
    EXPECT_EQ(d.ListInsertPos, 13);
}

TEST_F(ViewSale, RegisteredLineIsTakenBackByACompensatingLine) {
    // With this setting a line added with true stays in the list, and the void adds one of
    // quantity -1, so the total is 30.00 - 30.00 = 0.00.
    PosSettings.SyncPrinting = 1;
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Item("Кефир", Qty(1), Rub(30)), true));
    ASSERT_TRUE(VoidDocLine(&d, d.FirstPart.get(), 0));
    // The shown line stays as it was; nothing is due any more, so the change line shows.
    EXPECT_EQ(List.Lines, (std::vector<std::string>{Header(d.FirstPart->ReceiptNumber), "Кефир                 ",
                                                    "Кефир             x -1", kDashes57, "      ИТОГ:       0.00",
                                                    "     СДАЧА:       0.00"}));
}

TEST_F(ViewSale, AbortedSaleMarksEveryPart) {
    PosSettings.MaxLines = 1;
    PosSettings.SyncPrinting = 1;
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Item("A", Qty(1), Rub(2)), true));
    ASSERT_TRUE(AddDocLine(&d, Item("B", Qty(1), Rub(3)), true));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(1))));
    const int before = List.Count();
    ASSERT_TRUE(AbortSaleDocument(PosShift, &d));
    // One mark for each of the two receipts. The first stands at row 4, after header, goods,
    // separator and total, and pushes the second header from 5 to 6. Just 1.00 of 5.00 is paid, so
    // there is no change row.
    EXPECT_EQ(List.Count(), before + 2);
    EXPECT_EQ(List.Line(4), "***  О Т М Е Н А  *** ");
    const TReceiptPart& second = *d.FollowParts[0];
    EXPECT_EQ(second.ListPos, 6);
    EXPECT_EQ(List.Line(second.ListPos + 4), "***  О Т М Е Н А  *** ");
    EXPECT_EQ(List.Line(d.ListInsertPos), "======================");
    EXPECT_EQ(List.Line(d.ListInsertPos + 2), "наличные руб      1.00");
}

}  // namespace
