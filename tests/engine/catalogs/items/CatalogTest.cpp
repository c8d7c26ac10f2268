// Loading a catalogue file and looking goods up in it.
#include "ItemsFixture.h"

#include <cstring>
#include <vector>

namespace {

// The tests write catalogue files, build a TItemsManager over them and look goods up by bar code
// at a given time of day. FindItem turns the code into a key by way of the templates, takes the
// first line with that key and leaves its name, price and discount limit in the Found members,
// which are read before the next lookup. Prices are whole numbers of 1/10000, so "89.90" becomes
// 899000. A line's tail may replace the base price during certain hours, and a weighed code also
// passes its weight to QuantityCallback.
TEST_F(ItemsTest, FindsNamePriceAndKey) {
    auto items = MakeWith(CatLine("4600000000017", "  Молоко 3,2%  ", "89.90") +
                          CatLine("46000001", "Хлеб", "35"));
    ASSERT_TRUE(items->Loaded());
    EXPECT_EQ(items->LineCount(), 2u);

    ASSERT_TRUE(items->FindItem("4600000000017", At(12, 0, 0)));
    EXPECT_EQ(items->FoundKey, Key(13, 4600000000017));
    EXPECT_EQ(items->FoundName, "Молоко 3,2%");  // trimmed; the bytes as the file holds them
    EXPECT_EQ(items->FoundPrice, 899000);
    EXPECT_EQ(items->FoundMaxDiscount, kHundredPercent);

    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Хлеб");
    EXPECT_EQ(items->FoundPrice, 350000);

    EXPECT_FALSE(items->FindItem("4600000000024", At(12, 0, 0)));
    EXPECT_FALSE(items->FindItem("4600000", At(12, 0, 0)));  // 7 digits: no template
}

// "123" and "0000000000123" have the same value but different keys, because a key holds the digit
// count too: 3 digits against 13. Leading zeros are therefore part of a goods' identity.
TEST_F(ItemsTest, DigitCountMustMatch) {
    auto items = MakeWith(CatLine("123", "Three digits", "1.00"));
    EXPECT_FALSE(items->FindItem("0000000000123", At(12, 0, 0)));

    // The first manager is released before the new catalogue is written, so the second one starts
    // from what is on disk.
    items.reset();
    Dir.Write("X20240101_120000.dat", CatLine("0000000000123", "Thirteen digits", "2.00"));
    items = Make();
    ASSERT_TRUE(items->FindItem("0000000000123", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Thirteen digits");
}

TEST_F(ItemsTest, OneCharacterCodes) {
    auto items = MakeWith(CatLine("A", "Letter A", "1.00") + CatLine("\xC0", "Cyrillic A", "2.00"));
    ASSERT_TRUE(items->FindItem("A", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Letter A");
    EXPECT_EQ(items->FoundKey, -65);
    ASSERT_TRUE(items->FindItem("\xC0", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Cyrillic A");
    // One-character codes get the negated byte, taken as unsigned: 0xC0 is 192, so the key is
    // -192. Read as a signed char it would be -64 before the sign change. Being negative, these
    // keys stay apart from those of unsigned numeric codes.
    EXPECT_EQ(items->FoundKey, -192);
    EXPECT_FALSE(items->FindItem("B", At(12, 0, 0)));
}

TEST_F(ItemsTest, FirstLineOfADuplicatedCodeWins) {
    // Another code stands between the two equal ones, so the test does not depend on duplicates
    // being neighbours. Both lines stay in the line count; the lookup just stops at the first.
    auto items = MakeWith(CatLine("46000001", "First", "1.00") + CatLine("46000002", "Other", "2.00") +
                          CatLine("46000001", "Second", "3.00"));
    EXPECT_EQ(items->LineCount(), 3u);
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "First");
    EXPECT_EQ(items->FoundPrice, 10000);
}

TEST_F(ItemsTest, WeighedCodeSetsQuantityAndFindsGoods) {
    // The catalogue writes a weighed goods' number with the template's 7 digits.
    auto items = MakeWith(CatLine("2900421", "Сыр весовой", "500.00") + CatLine("2990421", "Колбаса", "700.00"));
    std::vector<std::int64_t> quantities;
    items->QuantityCallback = [&](bool, std::int64_t q) {
        quantities.push_back(q);
        return true;
    };
    // The code splits into 2900421, the goods' number, 01250, the weight, and 7, the check
    // position. The weight 1.250 is passed on as 12500, in 1/10000 like the prices.
    ASSERT_TRUE(items->FindItem("2900421012507", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Сыр весовой");
    EXPECT_EQ(items->FoundMaxDiscount, kHundredPercent);
    // "299" also fits the "29" template, so the order of the templates decides: the stricter one
    // comes first and sets the discount limit to 0.
    ASSERT_TRUE(items->FindItem("2990421002005", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Колбаса");
    EXPECT_EQ(items->FoundMaxDiscount, 0);
    // Not in the catalogue: the weight has been handed over all the same.
    EXPECT_FALSE(items->FindItem("2900999012507", At(12, 0, 0)));
    // The third value belongs to goods that were not found. The callback runs while the code is
    // decoded, before the lookup, so a caller cannot take a reported weight as proof that the
    // goods exist.
    EXPECT_EQ(quantities, (std::vector<std::int64_t>{12500, 2000, 12500}));
    // A code without a weight leaves the quantity alone.
    EXPECT_FALSE(items->FindItem("4600000000017", At(12, 0, 0)));
    EXPECT_EQ(quantities.size(), 3u);
    // A label that weighs 0 hands over the weight 0; letters where the weight
    // stands make no weighed code, so nothing is found and nothing weighed.
    ASSERT_TRUE(items->FindItem("2900421000007", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Сыр весовой");
    EXPECT_FALSE(items->FindItem("2990421ABCDEF", At(12, 0, 0)));
    EXPECT_EQ(quantities, (std::vector<std::int64_t>{12500, 2000, 12500, 0}));
}

struct TTimeCase {
    int H, M, S;
    TMoney Price;
};

// ItemsTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class TimePriceTest : public ItemsTest, public ::testing::WithParamInterface<TTimeCase> {};

TEST_P(TimePriceTest, LastMatchingPeriodWins) {
    // The tail holds triples of start, end and price after its first "$". At 10:30 both periods
    // apply and the later triple gives 9.00, although the first one matches too; at 11:30 just the
    // first is left, with 10.00.
    auto items = MakeWith(CatLine("46000001", "Кофе", "12.00", "$08:00:00$12:00:00$10.00$10:00:00$11:00:00$9.00") +
                          CatLine("46000002", "Other", "1.00"));
    const TTimeCase& c = GetParam();
    ASSERT_TRUE(items->FindItem("46000001", At(c.H, c.M, c.S)));
    EXPECT_EQ(items->FoundPrice, c.Price);
}

INSTANTIATE_TEST_SUITE_P(Table, TimePriceTest,
                         ::testing::Values(TTimeCase{10, 30, 0, 90000},   // both periods: the last one
                                           TTimeCase{11, 30, 0, 100000},
                                           TTimeCase{12, 0, 0, 120000},   // the end is not in the period
                                           TTimeCase{7, 59, 59, 120000},
                                           TTimeCase{8, 0, 0, 100000},    // the start is
                                           TTimeCase{10, 0, 0, 90000},
                                           TTimeCase{11, 0, 0, 100000},
                                           TTimeCase{11, 59, 59, 100000},
                                           TTimeCase{0, 0, 0, 120000}));

TEST_F(ItemsTest, TailForms) {
    struct TCase {
        const char* Tail;
        int H, M;
        TMoney Price;
    };
    // A period applies when start <= time < end, which 22:00 to 02:00 can never satisfy, so a
    // night price has to be written as two periods. A triple needs all three fields: one cut short
    // is passed over and an earlier match stands. A complete triple with an unreadable price does
    // apply, and makes the price 0 rather than falling back to the base price.
    const TCase cases[] = {
        {"$22:00:00$02:00:00$5.00", 23, 0, 10000},            // across midnight: never
        {"$22:00:00$02:00:00$5.00", 1, 0, 10000},
        {"junk$08:00:00$18:00:00$5.00", 9, 0, 50000},         // the first field is ignored
        {"$08:00:00$18:00:00$abc", 9, 0, 0},                  // a tail price that is no number: 0
        {"$8:00:00$18:00:00$5.00", 9, 0, 50000},              // a short start is 00:00:00
        {"$08:00:00$18:00:00$5.00$", 9, 0, 50000},            // a trailing "$"
        {"$08:00:00$18:00:00", 9, 0, 10000},                  // a triple cut short is not used
        {"$08:00:00", 9, 0, 10000},
        {"$", 9, 0, 10000},
        {"no dollar", 9, 0, 10000},
        {"$08:00:00$18:00:00$5.00$09:00:00$10:00:00", 9, 30, 50000},
    };
    for (const TCase& c : cases) {
        // Each case has its own folder and manager, so a tail cannot be answered from the
        // catalogue of the case before.
        TTempDir dir;
        dir.Write("X20240101_120000.dat", CatLine("46000001", "Goods", "1.00", c.Tail));
        TItemsManager items(dir.path());
        ASSERT_TRUE(items.FindItem("46000001", At(c.H, c.M, 0))) << c.Tail;
        EXPECT_EQ(items.FoundPrice, c.Price) << c.Tail;
    }
}

TEST_F(ItemsTest, BasePriceForms) {
    // This line is put together by hand: 6 characters, 13 for the code, 50 for the name and 15 for
    // the price. The price is left-aligned, and blanks after a number make it unreadable, so it
    // counts as 0. The name fills its columns to the last character and must not run into the
    // price.
    auto items = MakeWith(std::string("000001") + "46000001     " + std::string(50, 'N') + "12.50          " + "\r\n" +
                          CatLine("46000002", "Right", "12.50"));
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundPrice, 0);
    EXPECT_EQ(items->FoundName, std::string(50, 'N'));
    ASSERT_TRUE(items->FindItem("46000002", At(12, 0, 0)));
    EXPECT_EQ(items->FoundPrice, 125000);
}

TEST_F(ItemsTest, ShortAndMalformedLinesStayInsideTheirLine) {
    // Each line stops earlier than its columns require, at a different field. Fields beyond the
    // end must read as empty and not continue into the next line, which here would supply
    // plausible digits.
    const std::string lines = CatLine("46000001", "Full", "1.00", "$08:00:00$18:00:00$2.00") +
                              "000001" "46000002     " "Short name\r\n" +   // no price columns
                              "0000\r\n" +                                    // shorter than the code
                              "\r\n" +                                        // empty line
                              "000001" "46000003" "\n" +                      // LF only, code cut short
                              CatLine("46000004", "Next", "4.00") +
                              "000001" "46000005     " "Last" + std::string(46, ' ') + "           5.00$08:00:00$18";
    auto items = MakeWith(lines);  // the last line has no CR LF
    // Lines without a usable code are counted as well: the four-character line and the empty one
    // are two of the seven.
    EXPECT_EQ(items->LineCount(), 7u);

    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundPrice, 20000);
    ASSERT_TRUE(items->FindItem("46000002", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Short name");
    EXPECT_EQ(items->FoundPrice, 0);
    // The code is cut to 8 characters by the LF and still gives its full key; name and price are
    // empty.
    ASSERT_TRUE(items->FindItem("46000003", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "");
    ASSERT_TRUE(items->FindItem("46000004", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Next");  // not swallowed by the short lines before it
    EXPECT_EQ(items->FoundPrice, 40000);
    ASSERT_TRUE(items->FindItem("46000005", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Last");
    EXPECT_EQ(items->FoundPrice, 50000);
}

// A catalogue of several megabytes, read in more than one piece: lines of
// every form (tails, short lines, LF-only ends, duplicated codes, lines that
// cross any boundary the reading may use) keep their keys, names and prices.
TEST_F(ItemsTest, LargeCatalogueKeepsEveryLine) {
    constexpr int kLines = 40000;
    std::string lines;
    std::vector<std::string> names(kLines);
    for (int i = 0; i < kLines; ++i) {
        const std::string code = std::to_string(4600000000000LL + i);
        names[i] = "Goods " + std::to_string(i);
        // The cases mix line lengths and endings, so line starts fall at ever different offsets in
        // the file. Case 3 alone varies its tail from 0 to 299 characters; it holds no "$", so it
        // changes no price. In case 0 the period covers the noon lookup, so 1.50 replaces the base
        // price.
        switch (i % 7) {
            case 0: lines += CatLine(code, names[i], std::to_string(i % 900) + ".25", "$08:00:00$20:00:00$1.50"); break;
            case 1: lines += CatLine(code, names[i], std::to_string(i) + ".00", "", "\n"); break;
            case 2: lines += "000001" + code + "Short\r\n"; names[i] = "Short"; break;
            case 3: lines += CatLine(code, names[i], "7.00", std::string(static_cast<std::size_t>(i % 300), 'x')); break;
            default: lines += CatLine(code, names[i], std::to_string(i) + ".50"); break;
        }
        // Every thousandth line is followed by a second one with the same code. The expected names
        // and prices do not mention it, so a lookup that took the later line would fail at i = 999
        // first.
        if (i % 1000 == 999) lines += CatLine(code, "Duplicate", "99.00");  // the first line of a code wins
    }
    lines += "000001" "4699999999999" "Last";  // no CR LF after the last line
    auto items = MakeWith(lines);
    // Guards the test itself: if the lines were shortened below 3 MiB, the file might fit into
    // fewer pieces and the boundaries would no longer be tried.
    ASSERT_GT(lines.size(), 3u << 20);
    // 40000 lines, 40 duplicates and the one without CR LF make 40041.
    EXPECT_EQ(items->LineCount(), static_cast<std::size_t>(kLines + kLines / 1000 + 1));
    for (int i = 0; i < kLines; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(items->FindItem(std::to_string(4600000000000LL + i), At(12, 0, 0)));
        EXPECT_EQ(items->FoundKey, Key(13, 4600000000000LL + i));
        EXPECT_EQ(items->FoundName, names[i]);
        // Repeats the switch above and must be changed together with it. For i = 4 the line holds
        // "4.50", which is 4 * 10000 + 5000 = 45000; for i = 7 the tail's 1.50 gives 15000.
        const TMoney price = i % 7 == 0   ? 15000
                             : i % 7 == 1 ? static_cast<TMoney>(i) * 10000
                             : i % 7 == 2 ? 0
                             : i % 7 == 3 ? 70000
                                          : static_cast<TMoney>(i) * 10000 + 5000;
        EXPECT_EQ(items->FoundPrice, price);
    }
    ASSERT_TRUE(items->FindItem("4699999999999", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Last");
    // The code just past the last one of the loop, so the search has to end without taking a
    // neighbour.
    EXPECT_FALSE(items->FindItem("4600000040000", At(12, 0, 0)));
}

// An empty file is a connected catalogue with no goods. Loaded and SwitchToNewCatalog answer true
// and no note is shown, in contrast to a folder without a catalogue, although a lookup fails in
// both.
TEST_F(ItemsTest, EmptyFileLoadsWithNoGoods) {
    auto items = MakeWith("");
    EXPECT_TRUE(items->Loaded());
    EXPECT_EQ(items->LineCount(), 0u);
    EXPECT_FALSE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_FALSE(items->FindItem("A", At(12, 0, 0)));
    EXPECT_TRUE(items->SwitchToNewCatalog());  // a catalogue is connected, only it is empty
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ItemsTest, ProgressBoxWhileLoading) {
    std::string lines;
    for (int i = 1; i <= 250; ++i) lines += CatLine(std::to_string(46000000 + i), "Goods", "1.00");
    auto items = MakeWith(lines);
    EXPECT_EQ(items->LineCount(), 250u);
    // The box opens with a figure taken from the file's size in bytes, not from the number of
    // lines. A step is reported after each full hundred lines, so 250 lines give 100 and 200, and
    // the remaining 50 are covered by the closing.
    const std::vector<std::string> expected = {
        "open:Загрузка каталога товаров...:" + std::to_string(lines.size() / 100), "step:100", "step:200",
        "close"};
    EXPECT_EQ(View.Progress, expected);
    ASSERT_TRUE(items->FindItem("46000250", At(12, 0, 0)));
}

TEST_F(ItemsTest, NoCatalogueAtAll) {
    auto items = Make();
    EXPECT_FALSE(items->Loaded());
    EXPECT_EQ(items->CurrentName(), "");
    // With no file there is nothing to load, so the progress box is not even opened. The failing
    // calls in this test together leave a single error note, so a cashier is not told the same
    // thing again and again.
    EXPECT_FALSE(items->LoadCatalog());
    EXPECT_FALSE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_FALSE(items->SwitchToNewCatalog());
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{"Не подключен каталог товаров !"});
    EXPECT_TRUE(View.Progress.empty());
}

}  // namespace
