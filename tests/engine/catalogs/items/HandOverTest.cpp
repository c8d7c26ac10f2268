// Which catalogue files are claimed, which one waits as pending, and how the
// pending one is taken into use; the choice of catalogue at start-up.
#include "ItemsFixture.h"

#include <vector>

namespace {

const std::string kInUse = "X20240101_120000.dat";

// Every line made here carries the code 46000001, so looking up that one code shows by its name
// which file's content is in use.
std::string OneLine(const std::string& name, const std::string& price = "1.00") {
    return CatLine("46000001", name, price);
}

struct TClaimCase {
    const char* Name;
    bool Claimed;
};

class ClaimTest : public ItemsTest, public ::testing::WithParamInterface<TClaimCase> {};

// A claimed file is answered with the folder it should go to, and a refused one with an empty
// string. MakeWith writes the catalogue before the manager is built, so its stamp is already known
// when AcceptFile compares.
TEST_P(ClaimTest, ComparedWithTheCatalogueInUse) {
    auto items = MakeWith(OneLine("In use"), kInUse);
    const TClaimCase& c = GetParam();
    EXPECT_EQ(items->AcceptFile(c.Name), c.Claimed ? Dir.path() : std::string()) << c.Name;
}

// The date is compared before the time: 20240102_000000 is newer than 20240101_120000 although its
// time is smaller, and 20231231_235959 is older although its time is larger. The cases one second
// either side of noon fix the exact border. A newer stamp does not help a name with the wrong
// first letter, extension or number of digits.
INSTANTIATE_TEST_SUITE_P(Table, ClaimTest,
                         ::testing::Values(TClaimCase{"X20240101_120000.txt", true},   // equal stamps count as new
                                           TClaimCase{"X20240101_120001.txt", true},
                                           TClaimCase{"X20240102_000000.txt", true},
                                           TClaimCase{"x20240102_000000.TXT", true},   // letter case is free
                                           TClaimCase{"X20240101_115959.txt", false},  // older
                                           TClaimCase{"X20231231_235959.txt", false},
                                           TClaimCase{"X20240102_000000.dat", false},
                                           TClaimCase{"X2024010_21200000.txt", false}, // "_" out of place
                                           TClaimCase{"X20240102_0000001.txt", false},
                                           TClaimCase{"Y20240102_000000.txt", false},
                                           TClaimCase{"users.txt", false},
                                           TClaimCase{"", false}));

// An empty folder gives no stamp to compare with, so even a file from 1999 is taken.
TEST_F(ItemsTest, ClaimsAnyCatalogueWhenThereIsNone) {
    auto items = Make();
    EXPECT_EQ(items->AcceptFile("X19990101_000000.txt"), Dir.path());
}

// Once a file is pending, its stamp is the one to beat instead of the stamp in use. An equal stamp
// still passes, so the pending file can be sent again.
TEST_F(ItemsTest, ClaimComparesWithThePendingOne) {
    auto items = MakeWith(OneLine("In use"), kInUse);
    Dir.Write("X20240301_000000.txt", OneLine("Pending"));
    items->FileArrived("X20240301_000000.txt");
    EXPECT_EQ(items->AcceptFile("X20240201_000000.txt"), "");  // newer than in use, older than pending
    EXPECT_EQ(items->AcceptFile("X20240301_000000.txt"), Dir.path());
}

struct TArrivalCase {
    const char* First;
    const char* Second;
    const char* Pending;  // the one that stays; the other file is deleted
};

class ArrivalTest : public ItemsTest, public ::testing::WithParamInterface<TArrivalCase> {};

// Arrival order does not matter when the stamps differ: the older file is deleted from the folder
// and the newer one is pending. The catalogue in use is not touched until the switch.
TEST_P(ArrivalTest, NewerOfTwoPendingFilesStays) {
    auto items = MakeWith(OneLine("In use"), kInUse);
    const TArrivalCase& c = GetParam();
    Dir.Write(c.First, OneLine("first"));
    items->FileArrived(c.First);
    Dir.Write(c.Second, OneLine("second"));
    items->FileArrived(c.Second);
    EXPECT_EQ(items->PendingName(), c.Pending);
    std::vector<std::string> expected = {c.Pending, kInUse};
    // The vectors are compared element by element, so the order counts: X20240101_120000.dat sorts
    // before the February and March names.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Dir.Names(), expected);
    EXPECT_EQ(items->CurrentName(), kInUse);
}

// The second row has the older file arriving last, and it is the newcomer that gets deleted. In
// the last row the stamps are equal and only the letter case differs, so the later arrival wins
// the tie.
INSTANTIATE_TEST_SUITE_P(Table, ArrivalTest,
                         ::testing::Values(TArrivalCase{"X20240201_000000.txt", "X20240301_000000.txt", "X20240301_000000.txt"},
                                           TArrivalCase{"X20240301_000000.txt", "X20240201_000000.txt", "X20240301_000000.txt"},
                                           TArrivalCase{"X20240201_000000.txt", "X20240201_000001.txt", "X20240201_000001.txt"},
                                           TArrivalCase{"X20240201_000000.txt", "x20240201_000000.TXT", "x20240201_000000.TXT"}));

// Here the earlier pending file and the new one share one path. Deleting the earlier one, as is
// done for two different names, would destroy the file that has just arrived.
TEST_F(ItemsTest, SameNameArrivingAgainStaysPending) {
    auto items = MakeWith(OneLine("In use"), kInUse);
    Dir.Write("X20240201_000000.txt", OneLine("first"));
    items->FileArrived("X20240201_000000.txt");
    Dir.Write("X20240201_000000.txt", OneLine("replaced"));  // the move replaced it
    items->FileArrived("X20240201_000000.txt");
    EXPECT_EQ(items->PendingName(), "X20240201_000000.txt");
    ASSERT_TRUE(Dir.Exists("X20240201_000000.txt"));
    ASSERT_TRUE(items->SwitchToNewCatalog());
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    // The second text is found, so nothing read from the first version may be kept until the
    // switch.
    EXPECT_EQ(items->FoundName, "replaced");
}

TEST_F(ItemsTest, SwitchTakesThePendingCatalogueIntoUse) {
    auto items = MakeWith(OneLine("Old", "1.00"), kInUse);
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Old");

    // The new file changes a known code and adds another, so the old content can be told from the
    // new by name, by price and by whether 46000002 is found.
    Dir.Write("X20240201_000000.txt", OneLine("New", "2.00") + CatLine("46000002", "Added", "3.00"));
    items->FileArrived("X20240201_000000.txt");
    // Nothing changes before the switch.
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Old");
    EXPECT_FALSE(items->FindItem("46000002", At(12, 0, 0)));

    EXPECT_TRUE(items->SwitchToNewCatalog());
    // Taking a file into use renames it from .txt to .dat and removes the previous catalogue,
    // which leaves one file in the folder.
    EXPECT_EQ(items->CurrentName(), "X20240201_000000.dat");
    EXPECT_EQ(items->PendingName(), "");
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"X20240201_000000.dat"});
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "New");
    // The price is held in ten-thousandths: "2.00" becomes 20000.
    EXPECT_EQ(items->FoundPrice, 20000);
    EXPECT_TRUE(items->FindItem("46000002", At(12, 0, 0)));

    EXPECT_TRUE(items->SwitchToNewCatalog());  // nothing pending: the same catalogue
    EXPECT_TRUE(View.Notes.empty());
}

// The pending .txt becomes a .dat with the very name of the catalogue in use. Removing the old
// file by name after the rename would therefore delete the new one.
TEST_F(ItemsTest, EqualStampsReplaceTheFileInUseByOneRename) {
    auto items = MakeWith(OneLine("Old"), kInUse);
    Dir.Write("X20240101_120000.txt", OneLine("Same stamps"));
    ASSERT_EQ(items->AcceptFile("X20240101_120000.txt"), Dir.path());
    items->FileArrived("X20240101_120000.txt");
    EXPECT_TRUE(items->SwitchToNewCatalog());
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{kInUse});
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Same stamps");
}

TEST_F(ItemsTest, FailedSwitchIsReportedAndTheOldCatalogueStays) {
    auto items = MakeWith(OneLine("Old"), kInUse);
    items->FileArrived("X20240201_000000.txt");  // recorded, but the file is gone
    EXPECT_FALSE(items->SwitchToNewCatalog());
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{"Ошибка при загрузке каталога товаров !"});
    EXPECT_EQ(items->CurrentName(), kInUse);
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Old");
    // The failed file is no longer pending, so this switch succeeds with the old catalogue and
    // adds no second note.
    EXPECT_TRUE(items->SwitchToNewCatalog());
    EXPECT_EQ(View.Notes.size(), 1u);
}

TEST_F(ItemsTest, CatalogueThatCannotBeOpenedIsReportedOnSwitch) {
    auto items = MakeWith(OneLine("In use"), kInUse);
    // The copy's name does not have the form of a catalogue name, and it lets the same content be
    // put back later.
    Dir.Write("keep", Dir.Read(kInUse));
    std::filesystem::remove(Dir / kInUse);
    EXPECT_FALSE(items->LoadCatalog());
    EXPECT_FALSE(items->Loaded());
    EXPECT_FALSE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_FALSE(items->SwitchToNewCatalog());
    // One note stands for both calls: the failed LoadCatalog adds none of its own, and the failed
    // switch reports it.
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{"Ошибка при загрузке каталога товаров !"});
    // Once the file is back the next switch takes it.
    std::filesystem::rename(Dir / "keep", Dir / kInUse);
    // With nothing pending, a switch still has to load the current catalogue if it is not loaded.
    EXPECT_TRUE(items->SwitchToNewCatalog());
    EXPECT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
}

struct TStartCase {
    std::vector<std::string> Files;
    std::string Loaded;  // the one file left, as it is named after loading
    std::string Name;    // the goods name the file holds
};

class StartTest : public ItemsTest, public ::testing::WithParamInterface<TStartCase> {};

TEST_P(StartTest, NewestCatalogueSurvives) {
    const TStartCase& c = GetParam();
    // Each file holds its own original name as the goods name, so the content can be traced to its
    // source even after the file is renamed.
    for (const std::string& f : c.Files) Dir.Write(f, OneLine(f));
    Dir.Write("other.dat", "not a catalogue");
    // The choice is made while the manager is being built, so all files must be written before
    // this call.
    auto items = Make();
    EXPECT_EQ(items->CurrentName(), c.Loaded);
    std::vector<std::string> expected = {c.Loaded, "other.dat"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Dir.Names(), expected);
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, c.Name);
}

// The newest stamp wins whatever its extension, and a winning .txt ends up as .dat. In the third
// row the stamps are equal and the .txt is preferred: the file left has the .dat name but the
// content of the .txt.
INSTANTIATE_TEST_SUITE_P(
    Table, StartTest,
    ::testing::Values(
        TStartCase{{"X20240101_000000.dat", "X20240201_000000.txt"}, "X20240201_000000.dat", "X20240201_000000.txt"},
        TStartCase{{"X20240301_000000.dat", "X20240201_000000.txt"}, "X20240301_000000.dat", "X20240301_000000.dat"},
        TStartCase{{"X20240101_000000.dat", "X20240101_000000.txt"}, "X20240101_000000.dat", "X20240101_000000.txt"},
        TStartCase{{"X20240101_000000.dat", "X20240102_000000.dat", "X20231231_000000.dat"}, "X20240102_000000.dat",
                   "X20240102_000000.dat"},
        TStartCase{{"X20240101_000000.txt"}, "X20240101_000000.dat", "X20240101_000000.txt"}));

}  // namespace
