// Goods taken back without a receipt: the return line filled from the goods
// catalogue, the weighed-goods quantity, the invalid-code names, the setters'
// input checks, and the catalogue's callbacks given back on every way out.
#include <fstream>

#include "ItemsMng.h"
#include "ReturnFixture.h"

namespace rettest {
namespace {

// Catalogue files and line names hold Windows-1251, one byte per character, so the 40-byte cuts
// below count characters; in UTF-8 a Cyrillic name would lose about half of them.
std::string W(const char* utf8) { return plat::Utf8ToCp1251(utf8); }

// The digit count sits above the number in the key, so codes of different length stay apart: the
// weighed goods' 2900421 gives 7 * CodeLengthFactor + 2900421.
std::int64_t Key(std::int64_t digits, std::int64_t number) { return digits * CodeLengthFactor + number; }

class GoodsTest : public TReturnTest {
protected:
    void SetUp() override {
        TReturnTest::SetUp();
        // The stream is a temporary, flushed and closed at the end of this statement; the manager
        // built next loads the catalogue from this folder, so the file has to be complete by then.
        std::ofstream(Catalog.Path + "/X20240101_120000.dat", std::ios::binary)
            << CatalogLine("4600000000017", W("Молоко 3,2%"), "58.90") << CatalogLine("2900421", W("Сыр весовой"), "640.00")
            << CatalogLine("4600000000024", W("Неправильный ШТРИХКОД"), "1.00")
            << CatalogLine("4600000000031", W("Неиспользуемые ШТРИХКОД"), "1.00")
            << CatalogLine("4600000000048", "Too dear", "1000000.00")
            << CatalogLine("4600000000055", std::string(50, 'L'), "2.00");
        Items = std::make_unique<TItemsManager>(Catalog.Path);
        ASSERT_TRUE(Items->Loaded());
        PosItems = Items.get();
        // Counting functions play the sale's callbacks: the comma expression adds one and answers
        // true. A lookup for a return must not raise these counters and must leave the same
        // functions in place.
        Items->QuantityCallback = [this](bool, std::int64_t) { return ++SaleQuantityCalls, true; };
        Items->SumCallback = [this](bool, std::int64_t) { return ++SaleSumCalls, true; };
        // PosReturnLine is global and would carry goods over from an earlier test. Its zeroed name
        // also marks an untouched line in the refused cases.
        PosReturnLine = TReturnLine{};
        PosReturnLine.Line.Quantity = Qty(1);
    }
    void TearDown() override {
        // The global pointer is cleared first, so it isn't left pointing at a destroyed manager.
        PosItems = nullptr;
        Items.reset();
        TReturnTest::TearDown();
    }
    // The sale's own callbacks are back in place.
    void ExpectSaleCallbacks() {
        // Taking the counts first lets this run after any lookup. One call must raise its own
        // counter by exactly one, which proves that the sale's function is installed and not the
        // return line's setter.
        const int q = SaleQuantityCalls, s = SaleSumCalls;
        ASSERT_TRUE(Items->QuantityCallback);
        ASSERT_TRUE(Items->SumCallback);
        Items->QuantityCallback(false, 1);
        Items->SumCallback(false, 1);
        EXPECT_EQ(SaleQuantityCalls, q + 1);
        EXPECT_EQ(SaleSumCalls, s + 1);
    }

    TTempFolder Catalog;
    std::unique_ptr<TItemsManager> Items;
    int SaleQuantityCalls = 0;
    int SaleSumCalls = 0;
};

TEST_F(GoodsTest, CatalogueGoodsFillTheReturnLine) {
    ASSERT_TRUE(FindReturnGoods("4600000000017", PosReturnLine));
    const TSaleLine& l = PosReturnLine.Line;
    EXPECT_EQ(l.ItemKey, Key(13, 4600000000017));
    // The name has 11 characters, so 29 spaces fill the field; the length 40 is given because the
    // field has no terminating zero.
    EXPECT_EQ(std::string(l.Name, 40), (W("Молоко 3,2%") + std::string(40, ' ')).substr(0, 40));
    EXPECT_EQ(l.Quantity, Qty(1));
    EXPECT_EQ(l.Price, Rub(58.90));
    EXPECT_EQ(l.Sum, Rub(58.90));
    EXPECT_EQ(l.NetSum, Rub(58.90));
    EXPECT_EQ(l.MaxDiscount, kHundredPercent);
    EXPECT_EQ(PosReturnLine.SourceLine, nullptr);
    EXPECT_TRUE(Infos().empty());
    EXPECT_TRUE(Reg.Calls.empty());  // the return line's setters tell the devices nothing
    // Checked before ExpectSaleCallbacks, which itself raises both counters.
    EXPECT_EQ(SaleQuantityCalls, 0);
    ExpectSaleCallbacks();
}

// The code 2900421012507 splits into goods 2900421 and weight 01250, that is 1.250; the last digit
// enters neither. At 640.00 the sum is 1.25 * 640 = 800.00, and the key is made from the seven
// goods digits alone.
TEST_F(GoodsTest, AWeighedCodePutsItsWeightIntoTheReturnLine) {
    ASSERT_TRUE(FindReturnGoods("2900421012507", PosReturnLine));
    const TSaleLine& l = PosReturnLine.Line;
    EXPECT_EQ(l.ItemKey, Key(7, 2900421));
    EXPECT_EQ(l.Quantity, Qty(1.25));
    EXPECT_EQ(l.Price, Rub(640));
    EXPECT_EQ(l.Sum, Rub(800));
    EXPECT_EQ(l.NetSum, Rub(800));
    EXPECT_EQ(SaleQuantityCalls, 0);
    ExpectSaleCallbacks();
}

TEST_F(GoodsTest, ALongNameIsCutToTheLine) {
    ASSERT_TRUE(FindReturnGoods("4600000000055", PosReturnLine));
    EXPECT_EQ(std::string(PosReturnLine.Line.Name, 40), std::string(40, 'L'));
}

struct TRefusedCase {
    const char* Code;
    bool Filled;       // the line got the goods' name although the answer is false
    bool Note;         // an input check showed its note
};

class GoodsRefused : public GoodsTest, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(GoodsRefused, AnswersFalseAndGivesTheCallbacksBack) {
    const TRefusedCase& c = GetParam();
    EXPECT_FALSE(FindReturnGoods(c.Code, PosReturnLine));
    const std::string name(PosReturnLine.Line.Name, 40);
    // A name may stay in the line although the lookup failed, so a caller has to go by the answer
    // and not by the line's contents.
    EXPECT_EQ(name != std::string(40, '\0'), c.Filled) << name;
    EXPECT_EQ(PosReturnLine.Line.NetSum, 0);
    EXPECT_EQ(Infos().size(), c.Note ? 1u : 0u);
    ExpectSaleCallbacks();
}

INSTANTIATE_TEST_SUITE_P(Table, GoodsRefused,
                         ::testing::Values(TRefusedCase{"4600000000024", true, false},  // "Неправильный ШТРИХКОД"
                                           TRefusedCase{"4600000000031", true, false},  // "Неиспользуемые ШТРИХКОД"
                                           TRefusedCase{"4600000000999", false, false}, // not in the catalogue
                                           TRefusedCase{"4600000000048", true, true}));  // price above the limit

TEST_F(GoodsTest, WithoutACatalogueNothingIsFound) {
    PosItems = nullptr;
    EXPECT_FALSE(FindReturnGoods("4600000000017", PosReturnLine));
}

// The first finish fails because a refund of 800.00 meets a drawer of 100.00; the document stays
// open, is emptied and takes goods for 58.90, which the drawer can pay.
TEST_F(GoodsTest, TheFoundGoodsGoBackAndAreRefundedInCash) {
    CashIn(Rub(100));
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(FindReturnGoods("2900421012507", PosReturnLine));
    PosReturnLine.Line.LineGroup = PosSettings.LineGroup;
    ASSERT_TRUE(AddReturnLine(&d, PosReturnLine));
    EXPECT_EQ(d.Total, Rub(800));
    ASSERT_TRUE(AddRefundPayment(&d, CashRefund(-d.Balance)));  // the drawer limits nothing without the setting
    Reg.ClearCalls();
    EXPECT_FALSE(FinishReturnDocument(&d));                     // but it holds only 100.00
    EXPECT_TRUE(Reg.Codes().empty());
    ASSERT_TRUE(DeleteLastRefundPayment(&d));
    ASSERT_TRUE(DeleteAllReturnLines(&d));
    PosReturnLine = TReturnLine{};
    PosReturnLine.Line.Quantity = Qty(1);
    ASSERT_TRUE(FindReturnGoods("4600000000017", PosReturnLine));
    ASSERT_TRUE(AddReturnLine(&d, PosReturnLine));
    ASSERT_TRUE(AddRefundPayment(&d, CashRefund(-d.Balance)));
    ASSERT_TRUE(FinishReturnDocument(&d));
    const std::vector<TStoredDocument> docs = Stored();
    // The cash-in is the first stored document and the return the second, so the refused finish
    // stored nothing.
    ASSERT_EQ(docs.size(), 2u);
    ASSERT_EQ(docs[1].Lines.size(), 1u);
    EXPECT_EQ(docs[1].Lines[0].ItemKey, Key(13, 4600000000017));
    EXPECT_EQ(docs[1].Header.Sum, -Rub(58.90));
}

// ---- the return line's setters ----------------------------------------------------------------

struct TSetterCase {
    const char* Name;
    bool (*Setter)(bool, TMoney);
    TMoney TSaleLine::*Field;
    TMoney Refused;  // fails the input check
    TMoney Taken;
};

class ReturnLineSetter : public TReturnTest, public ::testing::WithParamInterface<TSetterCase> {};

TEST_P(ReturnLineSetter, ChecksOnlyWhenAsked) {
    const TSetterCase& c = GetParam();
    PosReturnLine = TReturnLine{};
    EXPECT_FALSE(c.Setter(true, c.Refused));
    EXPECT_EQ(PosReturnLine.Line.*c.Field, 0);
    EXPECT_EQ(Infos().size(), 1u);
    EXPECT_TRUE(c.Setter(true, c.Taken));
    EXPECT_EQ(PosReturnLine.Line.*c.Field, c.Taken);
    // With the check off the same refused value is stored and no second note appears, so checking
    // is the caller's choice.
    EXPECT_TRUE(c.Setter(false, c.Refused));
    EXPECT_EQ(PosReturnLine.Line.*c.Field, c.Refused);
    EXPECT_EQ(Infos().size(), 1u);
    EXPECT_TRUE(Reg.Calls.empty());
}

// Refused are a quantity of 1.5 on a blank line, a price of 1.005 with half a kopeck, and a sum
// below zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ReturnLineSetter,
    ::testing::Values(TSetterCase{"Quantity", &SetReturnLineQuantity, &TSaleLine::Quantity, Qty(1.5), Qty(2)},
                      TSetterCase{"Price", &SetReturnLinePrice, &TSaleLine::Price, Rub(1.005), Rub(1.01)},
                      TSetterCase{"Sum", &SetReturnLineSum, &TSaleLine::Sum, -Rub(1), Rub(3)}),
    [](const ::testing::TestParamInfo<TSetterCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace rettest
