// The discount-client catalogue: the store-wide scale, the chunked reader and
// the hand-over of arrived files.
#include <gtest/gtest.h>

#include <memory>

#include "CatalogFixture.h"
#include "DscntMng.h"

namespace {

// Drives the discount manager with small catalogue files and checks the discounts it answers, the
// card codes it holds and the notes it leaves. Load writes the text under the arrival name and
// builds a manager, whose constructor takes the file in. The hand-over tests go step by step
// instead: a file is written, FileArrived records its name, and ApplyPendingCatalog makes the
// switch. The folder and the recorded notes outlive a single manager, so a test that loads several
// times carries both along.
constexpr TMoney Rub(std::int64_t kopecks) { return kopecks * kKopeck; }
// Multiplying before dividing keeps the fraction: Pct(250) is 2.5 %.
constexpr TMoney Pct(std::int64_t hundredths) { return hundredths * kPercent / 100; }

class DiscountTest : public CatalogTest {
protected:
    // A second Load in one test finds the working file of the first still in the folder; the new
    // text file wins over it, as BothFilesAtStartTheTextOneWins shows.
    std::unique_ptr<TDiscontManager> Load(const std::string& text, char separator = '.') {
        Write("newcurclient.txt", text);
        return std::make_unique<TDiscontManager>(Dir, separator);
    }
};

struct TScaleCase {
    const char* Title;
    const char* File;
    TMoney Amount;
    TMoney Percent;
};

// A line holds the scheme number, a name, then pairs of threshold and percent. The walk takes the
// value of each step whose threshold the amount has reached and stops at the first one above it.
// With 100000$3$500000$5 an amount of 4,999.99 passes the first step and stops at the second,
// giving 3 %. With the steps reversed, 5,000.00 passes both and the last value read, 3 %, wins
// over 5 %.
const TScaleCase kScaleCases[] = {
    // The shop's scale: 1,000.00 and 5,000.00 written in hundredths.
    {"below the first threshold", "3$shop$100000$3$500000$5\r\n", Rub(99999), 0},
    {"at the first threshold", "3$shop$100000$3$500000$5\r\n", Rub(100000), Pct(300)},
    {"just below the second", "3$shop$100000$3$500000$5\r\n", Rub(499999), Pct(300)},
    {"at the second threshold", "3$shop$100000$3$500000$5\r\n", Rub(500000), Pct(500)},
    {"far above", "3$shop$100000$3$500000$5\r\n", Rub(100000000), Pct(500)},
    {"zero amount", "3$shop$100000$3$500000$5\r\n", 0, 0},
    {"negative amount", "3$shop$100000$3$500000$5\r\n", -Rub(100000), 0},
    // Descending steps: the walk stops at the first threshold above the amount.
    {"descending, below the first written", "3$shop$500000$5$100000$3\r\n", Rub(499999), 0},
    {"descending, at the first written", "3$shop$500000$5$100000$3\r\n", Rub(500000), Pct(300)},
    {"negative value", "3$shop$100000$-2\r\n", Rub(200000), 0},
    {"second kind-3 line wins", "3$one$100000$3\r\n3$two$100000$7\r\n", Rub(200000), Pct(700)},
    {"negative scheme number is kind 3", "-3$shop$100000$4\r\n", Rub(200000), Pct(400)},
    {"kind 2 alone gives nothing", "2$client$1000$3\r\n", Rub(200000), 0},
    {"kind 1 gives nothing", "1$fixed$5\r\n", Rub(200000), 0},
    {"other kinds leave no trace", "3$shop$100000$3\r\n4$x$0$9\r\n", Rub(200000), Pct(300)},
    {"scheme number not a number", "x3$shop$0$3\r\n", Rub(200000), 0},
    {"threshold without value dropped", "3$shop$100000$3$500000\r\n", Rub(900000), Pct(300)},
    {"closing $ opens no field", "3$shop$100000$3$500000$\r\n", Rub(900000), Pct(300)},
    {"malformed threshold counts as 0", "3$shop$abc$3\r\n", 0, Pct(300)},
    {"blanks around numbers", "3$shop$ 100000 $ 3 \r\n", Rub(100000), Pct(300)},
    {"empty line between scheme lines", "3$shop$100000$3\r\n\r\n2$client$0$1\r\n", Rub(100000), Pct(300)},
    {"exactly 100 % is taken", "3$shop$0$100\r\n", Rub(100), Pct(10000)},
    {"scale after the card section is a card", "$$$$$\r\n3$shop$0$5\r\n", Rub(100), 0},
    {"last line without CR LF", "2$c$0$1\r\n3$shop$0$6", Rub(100), Pct(600)},
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which DiscountTest
// already brings through CatalogTest.
class ScaleTest : public DiscountTest, public ::testing::WithParamInterface<TScaleCase> {};

TEST_P(ScaleTest, DiscountForAmount) {
    const TScaleCase& c = GetParam();
    auto m = Load(c.File);
    // The title names the failing row, since several rows share the same file text.
    EXPECT_EQ(m->GetDiscount(c.Amount), c.Percent) << c.Title;
    EXPECT_TRUE(Errors().empty());
}

// Each row runs as a test of its own with a fresh folder, so no working file passes from one row
// to the next.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleTest, ::testing::ValuesIn(kScaleCases));

TEST_F(DiscountTest, ScaleStepsAsRead) {
    auto m = Load("3$shop-of-the-year$100000$3$500000$5\r\n");
    const TDiscountScheme* s = m->GetStoreScale();
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SchemeNumber, 3);
    EXPECT_STREQ(s->SchemeName, "shop-of-the-y");  // text fields keep 13 characters
    // The count must hold before the steps are indexed.
    ASSERT_EQ(s->StepCount(), 2);
    EXPECT_EQ(s->Steps[0].Threshold, Rub(100000));
    EXPECT_EQ(s->Steps[0].Value, Pct(300));
    EXPECT_EQ(s->Steps[1].Threshold, Rub(500000));
    EXPECT_EQ(s->Steps[1].Value, Pct(500));
}

// The unit of a threshold depends on the kind: 1000 in a kind 2 line is 1,000 whole money units,
// while in a kind 3 line it would be 10.00. A kind 1 line has no threshold, so its first number is
// already the percent, here 2.5. Both kinds go to the client schemes in file order and leave the
// store scale null.
TEST_F(DiscountTest, KindTwoThresholdsAreMoneyUnits) {
    auto m = Load("2$client$1000$3\r\n1$fixed$2.5\r\n");
    ASSERT_EQ(m->GetClientSchemes().size(), 2u);
    EXPECT_EQ(m->GetClientSchemes()[0].Steps[0].Threshold, 1000 * kMoneyScale);
    EXPECT_EQ(m->GetClientSchemes()[1].Steps[0].Value, Pct(250));
    EXPECT_EQ(m->GetStoreScale(), nullptr);
}

TEST_F(DiscountTest, RegionalDecimalSeparator) {
    auto comma = Load("3$shop$100000$2,5\r\n", ',');
    EXPECT_EQ(comma->GetDiscount(Rub(100000)), Pct(250));
    // The first manager is gone before the same folder gets a new catalogue.
    comma.reset();
    auto dot = Load("3$shop$100000$2,5\r\n", '.');
    EXPECT_EQ(dot->GetDiscount(Rub(100000)), 0);  // not a number in this format
}

// Expected is the number times ten to the power of Digits, so "123.45" with 2 digits gives 12345.
struct TNumberCase {
    const char* Text;
    char Separator;
    int Digits;
    std::int64_t Expected;
};

// Blanks around a number are dropped, but a blank or letter inside it spoils the whole text. Bad
// text and numbers that do not fit give 0, so a caller cannot tell them from a written zero.
// Rounding happens after scaling: 0.00015 with 4 digits becomes 1.5 and goes to the even 2, and
// 0.000250001 becomes 2.50001, which is past the tie and goes to 3.
TEST(CatalogNumber, ParsesAndRoundsTiesToEven) {
    const TNumberCase cases[] = {
        {"3", '.', 4, 30000},
        {"2.5", '.', 4, 25000},
        {"2,5", ',', 4, 25000},
        {"2,5", '.', 4, 0},
        {"  -1.25  ", '.', 4, -12500},
        {"+7", '.', 4, 70000},
        {"0.00005", '.', 4, 0},     // 0.5 goes to 0
        {"0.00015", '.', 4, 2},     // 1.5 goes to 2
        {"0.000250001", '.', 4, 3}, // above the tie
        {"-0.00015", '.', 4, -2},
        {"100000", '.', 2, 10000000},  // hundredths of a money unit
        {"123.45", '.', 2, 12345},
        {"1E3", '.', 4, 10000000},
        {"1.5e-4", '.', 4, 2},
        {".5", '.', 4, 5000},
        {"5.", '.', 4, 50000},
        {"", '.', 4, 0},
        {"   ", '.', 4, 0},
        {"-", '.', 4, 0},
        {"1 000", '.', 4, 0},
        {"12abc", '.', 4, 0},
        {"1e", '.', 4, 0},
        {"99999999999999999999", '.', 4, 0},  // does not fit
    };
    for (const TNumberCase& c : cases)
        EXPECT_EQ(ParseCatalogNumber(c.Text, c.Separator, c.Digits), c.Expected) << '"' << c.Text << '"';
}

TEST_F(DiscountTest, ScaleAboveHundredPercentIsRefused) {
    auto m = Load("3$good$100000$3\r\n3$bad$100000$3$500000$150\r\n");
    // The refused line leaves no trace: the scale read before it stays.
    EXPECT_EQ(m->GetDiscount(Rub(900000)), Pct(300));
    // Exactly one note is required before its text is read, so an empty list ends the test here
    // and is not indexed.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Скидка шкалы магазина в каталоге клиентов больше 100 %, шкала не принята !");
}

// The smallest excess in hundredths is already refused; exactly 100 is accepted in the scale
// table. With no earlier scale to fall back on, the pointer stays null and the discount is 0.
TEST_F(DiscountTest, ScaleAboveHundredPercentAloneGivesNoDiscount) {
    auto m = Load("3$bad$0$100.01\r\n");
    EXPECT_EQ(m->GetStoreScale(), nullptr);
    EXPECT_EQ(m->GetDiscount(Rub(100)), 0);
    EXPECT_EQ(Errors().size(), 1u);
}

// The first $$$$$ line opens the card section. From there the first field of a line is a card
// code, cut to 13 characters. The second $$$$$ is no longer a separator but a card whose first
// field is empty, which is where the empty code comes from; the blank line before it adds nothing.
TEST_F(DiscountTest, CardSection) {
    auto m = Load("3$shop$0$1\r\n$$$$$\r\nCARD0001$Ivanov$x\r\n\r\n$$$$$\r\n12345678901234567$a\r\n");
    const std::vector<std::string> expected = {"CARD0001", "", "1234567890123"};
    EXPECT_EQ(m->GetCardCodes(), expected);
    EXPECT_EQ(m->GetDiscount(Rub(100)), Pct(100));
}

// A scale line of `length` characters whose last field is the value 7.
std::string ScaleLineOfLength(std::size_t length) {
    // The head has 9 characters, so length 130 gives 120 blanks and then the 7. Blanks before a
    // number are ignored, and because the value is the very last character, a line cut short would
    // lose it. The length must be at least 10, or the unsigned subtraction wraps round.
    std::string head = "3$shop$0$";
    return head + std::string(length - head.size() - 1, ' ') + "7";
}

TEST_F(DiscountTest, LineOfTheLongestLengthIsReadWhole) {
    std::string line = ScaleLineOfLength(kClientLineMax);
    // Ties the constant to the literal lengths 130 and 131 used in these tests.
    ASSERT_EQ(line.size(), 130u);
    // Followed by more lines, and as the last line without its CR LF.
    for (const std::string& file : {line + "\r\n$$$$$\r\nC1\r\n", "2$c$0$1\r\n" + line}) {
        auto m = Load(file);
        EXPECT_EQ(m->GetDiscount(Rub(100)), Pct(700)) << file;
    }
    // Here the longest line is a card that ends with the file, so the reader has to accept it
    // without seeing a line end.
    auto last = Load("$$$$$\r\nA\r\n" + std::string(130, 'B'));
    EXPECT_EQ(last->GetCardCodes().size(), 2u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DiscountTest, LongerLineIsSkippedWithANoteAndReadingGoesOn) {
    // The lengths go from one over the limit to past the 132 bytes of a chunk, and 400 spans
    // several chunks, so the skipping has to carry on from one chunk to the next.
    for (std::size_t length : {131u, 132u, 133u, 400u}) {
        // The view gathers notes across loads, and the count below is for this length alone.
        View.Notes.clear();
        auto m = Load(ScaleLineOfLength(length) + "\r\n2$c$0$1\r\n$$$$$\r\nAFTER\r\n");
        EXPECT_EQ(m->GetStoreScale(), nullptr) << length;
        // The lines behind the long one prove that skipping stops at its own line end and swallows
        // nothing more.
        EXPECT_EQ(m->GetClientSchemes().size(), 1u) << length;
        EXPECT_EQ(m->GetCardCodes(), std::vector<std::string>{"AFTER"}) << length;
        ASSERT_EQ(Errors().size(), 1u) << length;
        EXPECT_EQ(Errors()[0], "В каталоге клиентов пропущены строки длиннее 130 символов: 1 !");
    }
    View.Notes.clear();
    // An overlong line is also dropped and noted when the file ends without a CR LF to close it.
    auto last = Load("$$$$$\r\nA\r\n" + std::string(131, 'B'));
    EXPECT_EQ(last->GetCardCodes(), std::vector<std::string>{"A"});
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(DiscountTest, CrLfSplitAcrossChunks) {
    // 12 bytes of short lines, then 119 characters: that line's CR is the
    // last byte of the first chunk and its LF the first of the next.
    std::string second = "ABCDEFGHIJKLM" + std::string(106, 'x');
    std::string file = "$$$$$\r\n012\r\n" + second + "\r\nNEXT\r\n";
    // Guards the arithmetic: 7 bytes of separator, 5 of the first card and 119 of the second put
    // the CR at offset 131. The search starts at 12 to pass the two earlier line ends.
    ASSERT_EQ(file.find('\r', 12), 131u);
    auto m = Load(file);
    // An LF taken for the start of a new line would spoil NEXT, and a lost line end would join it
    // to the card before.
    const std::vector<std::string> expected = {"012", "ABCDEFGHIJKLM", "NEXT"};
    EXPECT_EQ(m->GetCardCodes(), expected);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DiscountTest, EveryLineLengthAtEveryChunkOffset) {
    // Card lines of lengths 0..130 in turn put the line ends at every position
    // of the buffer, the CR LF split across two chunks included.
    std::string file = "$$$$$\r\n";
    std::vector<std::string> expected;
    // One round is 8777 bytes, which is 65 more than 66 full chunks, so the next round meets the
    // same line lengths at other offsets in the buffer.
    for (int round = 0; round < 3; ++round) {
        for (int length = 0; length <= kClientLineMax; ++length) {
            std::string line;
            // The letters depend on both length and position, so neighbouring lines start
            // differently and a shifted or repeated byte shows up in the codes.
            for (int i = 0; i < length; ++i) line += static_cast<char>('a' + (length + i) % 26);
            file += line + "\r\n";
            // Empty lines give no card, and the reader keeps 13 characters of a code.
            if (length > 0) expected.push_back(line.substr(0, 13));
        }
    }
    auto m = Load(file);
    EXPECT_EQ(m->GetCardCodes(), expected);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DiscountTest, ProgressBoxFollowsTheLoad) {
    std::string file = "3$shop$0$1\r\n";
    auto m = Load(file);
    // The steps in between depend on the file size, so just the first and last entries are pinned;
    // both must exist before they are read.
    ASSERT_GE(View.Progress.size(), 2u);
    EXPECT_EQ(View.Progress.front(), "open:Загрузка каталога клиентов...:" + std::to_string(file.size()));
    EXPECT_EQ(View.Progress.back(), "close");
}

// The step is a tenth of the size. The second chunk ends at 264, which is 131 modulo 133, and each
// full chunk after it falls one further behind, down to 123 at offset 1320. The last, short chunk
// ends at 1330, which is 0 modulo 133. Exactly one step is therefore reported for the whole load.
TEST_F(DiscountTest, ProgressAdvancesWhenTheOffsetHitsTheStep) {
    // 60 lines of 22 bytes fill every 132-byte chunk exactly, then a short
    // last line: 1330 bytes, step 133. Only the first chunk ends at an offset
    // (132) equal to step - 1 modulo the step.
    std::string file;
    for (int i = 0; i < 60; ++i) file += "0$" + std::string(18, 'x') + "\r\n";
    file += "0$xxxxxx\r\n";
    ASSERT_EQ(file.size(), 1330u);
    auto m = Load(file);
    const std::vector<std::string> expected = {"open:Загрузка каталога клиентов...:1330", "step:133", "close"};
    EXPECT_EQ(View.Progress, expected);
    EXPECT_TRUE(m->IsConnected());
}

// The manager is built directly because both files must be in place before its constructor runs.
// The text file is renamed over the working one, so its contents survive under the .dat name and
// the old 1 % scale is gone.
TEST_F(DiscountTest, BothFilesAtStartTheTextOneWins) {
    Write("newcurclient.dat", "3$old$0$1\r\n");
    Write("newcurclient.txt", "3$new$0$2\r\n");
    TDiscontManager m(Dir, '.');
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(200));
    EXPECT_EQ(Files(), std::set<std::string>{"newcurclient.dat"});
    EXPECT_EQ(Read("newcurclient.dat"), "3$new$0$2\r\n");
    EXPECT_EQ(m.GetCurrentName(), "newcurclient.dat");
    EXPECT_TRUE(m.IsConnected());
}

TEST_F(DiscountTest, WorkingFileAloneAtStart) {
    Write("newcurclient.dat", "3$old$0$1\r\n");
    TDiscontManager m(Dir, '.');
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(100));
    // With nothing pending, the result just tells whether a catalogue is connected.
    EXPECT_TRUE(m.ApplyPendingCatalog());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DiscountTest, NoCatalogueAtAll) {
    TDiscontManager m(Dir, '.');
    EXPECT_FALSE(m.IsConnected());
    EXPECT_EQ(m.GetDiscount(Rub(100000000)), 0);
    EXPECT_FALSE(m.ApplyPendingCatalog());
    // The whole list is compared, so this also shows that neither construction nor GetDiscount
    // adds a note of its own.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Не подключен каталог клиентов !"});
}

// A claimed name is answered with the folder the file should go to. Letter case does not matter,
// but the whole name has to match, and the working .dat is never accepted as an arrival.
TEST_F(DiscountTest, ClaimsOnlyTheClientFile) {
    TDiscontManager m(Dir, '.');
    const std::pair<const char*, bool> cases[] = {
        {"newcurclient.txt", true}, {"NewCurClient.TXT", true}, {"newcurclient.dat", false},
        {"newcurclient.txt.bak", false}, {"employees.txt", false}, {"", false},
    };
    for (auto [name, claimed] : cases) EXPECT_EQ(m.AcceptFile(name), claimed ? Dir : "") << name;
}

TEST_F(DiscountTest, PendingCatalogueWaitsForTheSwitch) {
    Write("newcurclient.dat", "3$old$0$1\r\n");
    TDiscontManager m(Dir, '.');
    Write("newcurclient.txt", "3$new$0$4\r\n");
    // An arrival just records the name; the file stays under its own name and the discounts do not
    // change until the switch.
    m.FileArrived("newcurclient.txt");
    EXPECT_EQ(m.GetPendingName(), "newcurclient.txt");
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(100));  // still the old scale
    EXPECT_TRUE(m.ApplyPendingCatalog());
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(400));
    EXPECT_EQ(m.GetPendingName(), "");
    EXPECT_EQ(Files(), std::set<std::string>{"newcurclient.dat"});
    EXPECT_EQ(Read("newcurclient.dat"), "3$new$0$4\r\n");
    // Nothing pending: the connected catalogue stays.
    EXPECT_TRUE(m.ApplyPendingCatalog());
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(400));
}

// The two names differ in letter case alone, so this needs a file system that keeps them apart.
// The second arrival deletes the first pending file, which would otherwise remain beside the
// working one after the switch.
TEST_F(DiscountTest, LaterArrivalMakesTheEarlierPendingStale) {
    TDiscontManager m(Dir, '.');
    Write("newcurclient.txt", "3$a$0$1\r\n");
    m.FileArrived("newcurclient.txt");
    Write("NEWCURCLIENT.TXT", "3$b$0$2\r\n");
    m.FileArrived("NEWCURCLIENT.TXT");
    EXPECT_FALSE(Exists("newcurclient.txt"));
    EXPECT_TRUE(m.ApplyPendingCatalog());
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(200));
    EXPECT_EQ(Files(), std::set<std::string>{"newcurclient.dat"});
}

TEST_F(DiscountTest, SecondArrivalOfTheSameNameStaysPending) {
    TDiscontManager m(Dir, '.');
    Write("newcurclient.txt", "3$a$0$1\r\n");
    m.FileArrived("newcurclient.txt");
    Write("newcurclient.txt", "3$b$0$3\r\n");  // the move has replaced the pending file
    // The stale-file clean-up must not act when both names are equal, or it would delete the
    // catalogue that has just arrived.
    m.FileArrived("newcurclient.txt");
    EXPECT_TRUE(Exists("newcurclient.txt"));
    EXPECT_EQ(m.GetPendingName(), "newcurclient.txt");
    EXPECT_TRUE(m.ApplyPendingCatalog());
    EXPECT_EQ(m.GetDiscount(Rub(100)), Pct(300));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DiscountTest, FailedRenameKeepsTheWorkingFile) {
    Write("newcurclient.dat", "3$old$0$1\r\n");
    TDiscontManager m(Dir, '.');
    m.FileArrived("newcurclient.txt");  // recorded, but the file is gone
    // The switch clears the loaded catalogue first and then renames. The working file is not
    // removed ahead of the rename, so a failure costs the data in memory but not the file.
    EXPECT_FALSE(m.ApplyPendingCatalog());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Ошибка при обновлении каталога клиентов !"});
    EXPECT_EQ(m.GetDiscount(Rub(100)), 0);  // the catalogue was cleared for the switch
    EXPECT_EQ(Read("newcurclient.dat"), "3$old$0$1\r\n");  // but its file is not lost
}

}  // namespace
