// The screen layout: line rules, weekday flags, headers, packing, and the
// hand-over of an arrived "screen.txt".
#include <gtest/gtest.h>

#include <unistd.h>

#include "CatalogFixture.h"
#include "DateTime.h"
#include "POSSet.h"
#include "ScrCfg.h"

namespace {

// The tests build layout lines column by column, write them as "screen.dat" and check the pages
// that TScreenManager makes of them. A line counts if it is long enough, its flag for today is set
// and its page number is valid; row 00 with column 00 makes it a page header, other valid places
// make a button. Today comes from the clock, which the fixture replaces with a function returning
// gNow, so a test sets the day before it loads. The last tests hand over "screen.txt" and expect
// it to take the place of the layout in use.
double gNow = 0;
double FakeNow() { return gNow; }

// 2024-01-01 was a Monday; day 0 = Monday .. 6 = Sunday.
void SetDay(int day) {
    // The days run from 1 to 7 January, so no month end is crossed, and noon keeps the time well
    // away from the change of day.
    plat::TDateParts p{2024, 1, 1 + day, 12, 0, 0, 0, 0};
    gNow = plat::EncodeDateTime(p);
}

std::string Pad(std::string s, std::size_t n) {
    // A text longer than n is cut as well as a shorter one padded, so the columns after it do not
    // shift.
    s.resize(n, ' ');
    return s;
}

// One line in the file's columns, exactly 70 characters.
std::string Line(const std::string& page, const std::string& row, const std::string& col,
                 const std::string& caption = "", const std::string& code = "", const std::string& colour = "0000FF",
                 const std::string& font = "FFFFFF", const std::string& flags = "1111111") {
    // The widths add up to 2+2+2+1+6+1+6+1+13+1+27+1+7 = 70. Code and caption are fitted to their
    // columns, but the other fields go in as given: page, row and column must be two characters,
    // colours six and flags seven, or everything after them moves.
    return page + row + col + " " + colour + " " + font + " " + Pad(code, 13) + " " + Pad(caption, 27) + " " + flags;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string r;
    for (const std::string& l : lines) r += l + "\r\n";
    return r;
}

class ScreenTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        SetDay(0);
        // From here on the code under test sees Monday noon until a test calls SetDay again;
        // TearDown passes nullptr to take the fake clock away.
        plat::SetClockForTests(&FakeNow);
    }
    void TearDown() override {
        plat::SetClockForTests(nullptr);
        CatalogTest::TearDown();
    }
    // Uses a new manager for each call, so nothing is carried from one text to the next. The file
    // is written as "screen.dat" and asked for as "Screen.dat", so the tests that load through
    // here also rely on the name being found whatever its case.
    TScreenSections Load(const std::string& text, bool pack) {
        Write("screen.dat", text);
        TScreenManager m(Dir);
        TScreenSections pages;
        EXPECT_TRUE(m.LoadScreen(pages, "Screen.dat", pack));
        return pages;
    }
    // The pages' numbers in array order.
    static std::vector<int> Numbers(const TScreenSections& pages) {
        std::vector<int> r;
        for (const auto& p : pages) r.push_back(p->Number);
        return r;
    }
    // "r,c=caption" for every button of a page, row by row.
    static std::vector<std::string> Places(const TScreenPage& page) {
        std::vector<std::string> r;
        for (int row = 0; row < kScreenRows; ++row)
            for (int col = 0; col < kScreenColumns; ++col)
                if (const TScreenButton* b = page.Buttons[row][col].get())
                    r.push_back(std::to_string(row + 1) + "," + std::to_string(col + 1) + "=" + b->Caption);
        return r;
    }
};

TEST_F(ScreenTest, LineBuilderMatchesTheColumns) {
    std::string l = Line("01", "02", "03", "Caption", "CODE", "ABCDEF", "123456", "1010101");
    ASSERT_EQ(l.size(), 70u);
    EXPECT_EQ(l.substr(7, 6), "ABCDEF");
    EXPECT_EQ(l.substr(14, 6), "123456");
    EXPECT_EQ(l.substr(21, 4), "CODE");
    EXPECT_EQ(l.substr(35, 7), "Caption");
    EXPECT_EQ(l.substr(63, 7), "1010101");
}

TEST_F(ScreenTest, ShortLinesAreIgnored) {
    // Cutting the line to 69 characters loses just Sunday's flag. The clock stands on Monday,
    // whose flag is still there, so the line is refused for its length and not for the day.
    const std::string full = Line("01", "01", "01", "Tea");
    struct TCase {
        const char* Title;
        std::string Text;
        std::size_t Pages;
    };
    const std::vector<TCase> cases = {
        {"69 characters", full.substr(0, 69), 0},
        {"70 characters", full, 1},
        {"longer, the rest unread", full + "0000 trailing", 1},
        {"empty", "", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Load(Lines({c.Text}), true).size(), c.Pages) << c.Title;
}

TEST_F(ScreenTest, NumberForms) {
    struct TCase {
        std::string Page, Row, Col;
        bool Valid;
    };
    // Blanks or a plus sign may stand before the digits, but nothing may follow them: " 1" is 1
    // and "1 " is no number. Page 00 is refused as well, so a valid page starts at 1.
    const std::vector<TCase> cases = {
        {"01", "01", "01", true}, {" 1", " 1", " 1", true}, {"+1", "01", "01", true},
        {"1 ", "01", "01", false}, {"01", "1 ", "01", false}, {"01", "01", "1 ", false},
        {"-1", "01", "01", false}, {"01", "-1", "01", false}, {"01", "01", "-1", false},
        {"ab", "01", "01", false}, {"  ", "01", "01", false}, {"00", "01", "01", false},
        {"0x", "01", "01", false},
    };
    for (const TCase& c : cases) {
        // Packing is off because it would move a button to 1,1 from anywhere and hide a row or
        // column that was read wrongly.
        TScreenSections pages = Load(Lines({Line(c.Page, c.Row, c.Col, "Tea")}), false);
        EXPECT_EQ(pages.size(), c.Valid ? 1u : 0u) << '"' << c.Page << c.Row << c.Col << '"';
        if (c.Valid && !pages.empty()) {
            EXPECT_EQ(Places(*pages[0]), std::vector<std::string>{"1,1=Tea"});
        }
    }
}

TEST_F(ScreenTest, FieldsOfAButton) {
    TScreenSections pages = Load(
        Lines({Line("02", "03", "04", "  A caption of 27 character", "  4820001  ", "FF8000", "00FF00")}), false);
    ASSERT_EQ(Numbers(pages), std::vector<int>{2});
    const TScreenButton* b = pages[0]->Buttons[2][3].get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Color, 0xFF8000u);
    EXPECT_EQ(b->FontColor, 0x00FF00u);
    // The order matters: cutting to 19 first and dropping the two leading blanks afterwards would
    // leave 17 characters, "A caption of 27 c".
    EXPECT_STREQ(b->Caption, "A caption of 27 cha");  // blanks dropped, then 19 characters
    EXPECT_STREQ(b->ItemCode, "4820001");
}

TEST_F(ScreenTest, ColoursThatAreNotHexadecimalAreBlack) {
    // One bad character makes the whole colour 0, and a leading blank is bad here, unlike in the
    // page, row and column numbers. The button itself is still made.
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"00ff7f", 0x00FF7Fu}, {"GG0000", 0u}, {"  FFFF", 0u}, {"FFFF  ", 0u}, {"-12345", 0u},
    };
    for (const auto& [text, value] : cases) {
        TScreenSections pages = Load(Lines({Line("01", "01", "01", "X", "1", text, text)}), false);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0]->Buttons[0][0]->Color, value) << text;
        EXPECT_EQ(pages[0]->Buttons[0][0]->FontColor, value) << text;
    }
}

// An empty goods code is no reason to skip the line: the place is filled and ItemCode is the empty
// string, so users of a button must be ready for that.
TEST_F(ScreenTest, EmptyGoodsCodeStillMakesAButton) {
    TScreenSections pages = Load(Lines({Line("01", "01", "01", "Nothing", "")}), false);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_NE(pages[0]->Buttons[0][0], nullptr);
    EXPECT_STREQ(pages[0]->Buttons[0][0]->ItemCode, "");
}

TEST_F(ScreenTest, HeaderDropsTheButtonsBeforeIt) {
    // The header is the third line, so it clears the two buttons read before it, while the one
    // after it stays. In a file a page's header therefore has to come before its buttons.
    TScreenSections pages = Load(Lines({
                                     Line("01", "01", "01", "Before1"),
                                     Line("01", "01", "02", "Before2"),
                                     Line("01", "00", "00", " Drinks ", "", "112233", "445566"),
                                     Line("01", "02", "01", "After"),
                                 }),
                                 false);
    ASSERT_EQ(pages.size(), 1u);
    const TScreenPage& p = *pages[0];
    EXPECT_EQ(p.Number, 1);
    EXPECT_STREQ(p.Caption, "Drinks");
    EXPECT_EQ(p.PanelColor, 0x112233u);
    EXPECT_EQ(p.FontColor, 0x445566u);
    EXPECT_EQ(Places(p), std::vector<std::string>{"2,1=After"});
}

// The place holds one button, and the second line replaces the caption and the code together.
TEST_F(ScreenTest, LaterLineForThePlaceOverwrites) {
    TScreenSections pages = Load(Lines({Line("01", "01", "01", "First", "1"), Line("01", "01", "01", "Second", "2")}),
                                 false);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Places(*pages[0]), std::vector<std::string>{"1,1=Second"});
    EXPECT_STREQ(pages[0]->Buttons[0][0]->ItemCode, "2");
}

TEST_F(ScreenTest, PagesInNumberOrderWithoutHeaders) {
    // Page 3 comes first in the file and last in the result. Each page has a button, so packing
    // drops neither, and without a header the caption stays empty and both colours 0.
    TScreenSections pages = Load(Lines({Line("03", "01", "01", "C"), Line("01", "01", "01", "A")}), true);
    ASSERT_EQ(Numbers(pages), (std::vector<int>{1, 3}));
    for (const auto& p : pages) {
        EXPECT_STREQ(p->Caption, "");
        EXPECT_EQ(p->PanelColor, 0u);
        EXPECT_EQ(p->FontColor, 0u);
    }
}

TEST_F(ScreenTest, OtherPlacesCreateOnlyThePage) {
    // A zero in just one of row and column is not a header, and row 08 or column 06 lies outside
    // the grid. Such a line adds no button, but its page number has been accepted, so page 4
    // exists and is empty. Loading with packing would remove it again.
    for (auto [row, col] : {std::pair{"08", "01"}, {"00", "02"}, {"01", "00"}, {"01", "06"}, {"99", "99"}}) {
        TScreenSections pages = Load(Lines({Line("04", row, col, "Lost")}), false);
        ASSERT_EQ(Numbers(pages), std::vector<int>{4}) << row << col;
        EXPECT_TRUE(Places(*pages[0]).empty()) << row << col;
        EXPECT_STREQ(pages[0]->Caption, "") << row << col;
    }
}

TEST_F(ScreenTest, WeekdayFlags) {
    // Monday to Friday only.
    const std::string text = Lines({Line("01", "01", "01", "Weekday", "1", "0000FF", "FFFFFF", "1111100")});
    const bool expected[7] = {true, true, true, true, true, false, false};
    for (int day = 0; day < 7; ++day) {
        SetDay(day);
        EXPECT_EQ(Load(text, true).size(), expected[day] ? 1u : 0u) << "day " << day;
    }
    // Each flag column belongs to its own day.
    for (int day = 0; day < 7; ++day) {
        SetDay(day);
        std::string flags = "0000000";
        flags[static_cast<std::size_t>(day)] = '1';
        // Packing is off, so an empty page would still be counted. The 0 pages expected for "Y"
        // below therefore mean that the line was skipped before it could create its page.
        EXPECT_EQ(Load(Lines({Line("01", "01", "01", "Day", "1", "0000FF", "FFFFFF", flags)}), false).size(), 1u)
            << "day " << day;
        // The flag must be exactly "1"; another character switches the line off like "0" does.
        flags[static_cast<std::size_t>(day)] = 'Y';
        EXPECT_EQ(Load(Lines({Line("01", "01", "01", "Day", "1", "0000FF", "FFFFFF", flags)}), false).size(), 0u)
            << "day " << day;
    }
}

TEST_F(ScreenTest, PackingOnAndOff) {
    // Packing closes the gaps in both directions: rows 3, 5 and 6 become 1, 2 and 3, and in row 3
    // the columns 2 and 4 become 1 and 2. The places decide the order, not the lines, so C comes
    // before E although it is written later. Page 2 has a header alone and the button of page 3 is
    // off today, so both pages are empty and dropped.
    const std::string text = Lines({
        Line("01", "03", "02", "B"),
        Line("01", "03", "04", "D"),
        Line("01", "06", "05", "E"),
        Line("01", "05", "01", "C"),
        Line("02", "00", "00", "Empty page"),
        Line("03", "01", "01", "Off today", "", "0000FF", "FFFFFF", "0000000"),
        Line("03", "00", "00", "Header today"),
    });
    TScreenSections packed = Load(text, true);
    ASSERT_EQ(Numbers(packed), std::vector<int>{1});
    EXPECT_EQ(Places(*packed[0]), (std::vector<std::string>{"1,1=B", "1,2=D", "2,1=C", "3,1=E"}));

    // The same text without packing keeps the places from the file and the empty pages with their
    // headers.
    TScreenSections plain = Load(text, false);
    ASSERT_EQ(Numbers(plain), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Places(*plain[0]), (std::vector<std::string>{"3,2=B", "3,4=D", "5,1=C", "6,5=E"}));
    EXPECT_TRUE(Places(*plain[1]).empty());
    EXPECT_STREQ(plain[1]->Caption, "Empty page");
    EXPECT_TRUE(Places(*plain[2]).empty());
}

TEST_F(ScreenTest, PackingTheSettingDecides) {
    Write("screen.dat", Lines({Line("01", "03", "02", "B")}));
    TScreenManager m(Dir);
    // PosSettings is shared with the other tests in the process, so the value found here is put
    // back at the end.
    const std::uint8_t saved = PosSettings.PackButtons;
    for (std::uint8_t setting : {std::uint8_t{1}, std::uint8_t{0}}) {
        PosSettings.PackButtons = setting;
        TScreenSections pages;
        // Without the third argument LoadScreen goes by PackButtons, and reads it at each call:
        // the same manager gives 1,1 under setting 1 and 3,2 under setting 0.
        ASSERT_TRUE(m.LoadScreen(pages, "Screen.dat"));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Places(*pages[0]), std::vector<std::string>{setting ? "1,1=B" : "3,2=B"});
    }
    PosSettings.PackButtons = saved;
}

TEST_F(ScreenTest, LineEndings) {
    const std::string a = Line("01", "01", "01", "A"), b = Line("01", "01", "02", "B"), c = Line("01", "01", "03", "C");
    // CR LF, a single LF and a single CR each end a line, also when mixed in one file, and the
    // last line counts without an ending. If one of them were missed, two lines would run together
    // and the second button would be lost as unread trailing text.
    for (const std::string& text : {a + "\r\n" + b + "\n" + c, a + "\r" + b + "\r\n" + c + "\r\n"}) {
        TScreenSections pages = Load(text, false);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Places(*pages[0]), (std::vector<std::string>{"1,1=A", "1,2=B", "1,3=C"}));
    }
}

TEST_F(ScreenTest, MissingFileLeavesThePagesAlone) {
    TScreenManager m(Dir);
    TScreenSections pages;
    // The page numbered 42 stands for a layout already on the screen. A failed load returns false
    // and must not clear it, so the caller can go on using what it has.
    pages.push_back(std::make_unique<TScreenPage>());
    pages[0]->Number = 42;
    EXPECT_FALSE(m.LoadScreen(pages, "Screen.dat", true));
    ASSERT_EQ(Numbers(pages), std::vector<int>{42});
}

TEST_F(ScreenTest, LoadReplacesThePreviousPages) {
    Write("screen.dat", Lines({Line("05", "01", "01", "New")}));
    TScreenManager m(Dir);
    TScreenSections pages;
    pages.push_back(std::make_unique<TScreenPage>());
    pages[0]->Number = 42;
    // A successful load empties the caller's array first; page 42 would otherwise stay beside page
    // 5.
    ASSERT_TRUE(m.LoadScreen(pages, "Screen.dat", true));
    EXPECT_EQ(Numbers(pages), std::vector<int>{5});
}

TEST_F(ScreenTest, NameCaseAndWorkingFolder) {
    Write("SCREEN.DAT", Lines({Line("01", "01", "01", "A")}));
    // The current folder belongs to the whole process, so loading must leave it as it was.
    const std::string before = std::filesystem::current_path().string();
    TScreenManager m(Dir);
    TScreenSections pages;
    EXPECT_TRUE(m.LoadScreen(pages, "Screen.dat", true));
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

// AcceptFile answers with the folder the file should go to, or with an empty text when the name is
// not claimed. The name in use, "screen.dat", is not accepted as an arrival.
TEST_F(ScreenTest, ClaimsOnlyTheLayoutFile) {
    TScreenManager m(Dir);
    const std::pair<const char*, bool> cases[] = {
        {"screen.txt", true}, {"Screen.TXT", true}, {"screen.dat", false}, {"screens.txt", false},
    };
    for (auto [name, claimed] : cases) EXPECT_EQ(m.AcceptFile(name), claimed ? Dir : "") << name;
}

TEST_F(ScreenTest, ArrivalIsTakenIntoUseAtOnce) {
    Write("screen.dat", Lines({Line("01", "01", "01", "Old")}));
    TScreenManager m(Dir);
    // The second round matters: by then "screen.dat" is itself the result of an arrival and must
    // be replaced again.
    for (const char* caption : {"First", "Second"}) {
        Write("screen.txt", Lines({Line("01", "01", "01", caption)}));
        m.FileArrived("screen.txt");
        // One file left means that the arrival was moved over the old layout rather than copied,
        // and the empty pending name means that no later switch is needed.
        EXPECT_EQ(Files(), std::set<std::string>{"screen.dat"});
        EXPECT_EQ(m.GetCurrentName(), "screen.dat");
        EXPECT_EQ(m.GetPendingName(), "");
        TScreenSections pages;
        ASSERT_TRUE(m.LoadScreen(pages, "Screen.dat", true));
        EXPECT_EQ(Places(*pages[0]), std::vector<std::string>{std::string("1,1=") + caption});
    }
    Write("SCREEN.TXT", Lines({Line("01", "01", "01", "Capitals")}));
    m.FileArrived("SCREEN.TXT");
    // The name in capitals is found, and the result still gets the lower-case working name, with
    // no second file beside it.
    EXPECT_EQ(Files(), std::set<std::string>{"screen.dat"});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ScreenTest, FailedRenameKeepsTheLayoutInUse) {
    const std::string old = Lines({Line("01", "01", "01", "Old")});
    Write("screen.dat", old);
    TScreenManager m(Dir);
    // No "screen.txt" was written, so the rename has nothing to move. The old layout must not be
    // deleted ahead of the rename, or this case would leave the till without a screen.
    m.FileArrived("screen.txt");  // recorded, but the file is gone
    EXPECT_EQ(Errors(), std::vector<std::string>{"Ошибка при обновлении конфигурации экрана !"});
    EXPECT_EQ(Read("screen.dat"), old);
}

}  // namespace
