// The trial run's seed read back by the workstation's own readers: the first
// configuration, the login codes, the driver's port map, and the back
// office's delivery (goods catalogue with weighed goods, screen layout,
// discount clients, employees) in the formats the workstation takes in; and
// the seed tool as the run script calls it, first and later runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Autorize.h"
#include "CfgMngr.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DscntMng.h"
#include "Files.h"
#include "ItemsMng.h"
#include "POSSet.h"
#include "PortMap.h"
#include "RecordingView.h"
#include "ScrCfg.h"
#include "TestFolder.h"
#include "TrialSeed.h"
#include "unEmplMgr.h"

namespace {

// Date and time as the catalogue's name carries them: the delivery made with it contains
// X20261219_063000.txt. The price lookups below use the same day.
constexpr const char* kStamp = "20261219_063000";
// Adding a half before the cast rounds to the nearest unit, for amounts from zero up only.
constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + 0.5); }

// Binary mode keeps \r\n as it is stored, so texts compare byte for byte. A missing file reads as
// empty.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Each test starts with a complete delivery written to its own folder, which the workstation's
// managers then read. View collects the notes they raise, and most tests end by checking that
// there were none.
class TrialDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no manager is tried on a
        // folder or delivery that was not made.
        ASSERT_FALSE(Dir.Path.empty());
        std::string error;
        ASSERT_TRUE(WriteTrialDelivery(Dir.Path, kStamp, error)) << error;
    }
    TTestFolder Dir{"trial-data"};
    TRecordingView View;
};

TEST_F(TrialDeliveryTest, EachFileIsClaimedByTheManagerOfItsKind) {
    // The managers look at an empty folder, so the outcome rests on the file names alone and not
    // on anything already loaded.
    TTestFolder other("trial-claims");
    TItemsManager items(other.Path);
    TDiscontManager clients(other.Path, '.');
    TScreenManager layout(other.Path);
    TEmployeesManager employees(other.Path);
    // The position matters: the loop below expects manager i to claim file i, so a new kind of
    // file has to be added at the same place in this list and in the delivery.
    TNotifyObject* const managers[] = {&items, &layout, &clients, &employees};  // in the files' order
    const std::vector<TTrialFile> files = TrialDelivery(kStamp);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].Name, std::string("X") + kStamp + ".txt");
    // Checks all sixteen pairs. A non-empty answer from AcceptFile is a claim, so every file must
    // be claimed by its own manager and turned down by the other three; two claimants would fail
    // just as none would.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t m = 0; m < std::size(managers); ++m)
            EXPECT_EQ(!managers[m]->AcceptFile(files[i].Name).empty(), i == m) << files[i].Name << " manager " << m;
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(TrialDeliveryTest, EveryGoodsButtonFindsItsGoodsAndWeighedLabelsCarryTheirWeight) {
    TItemsManager items(Dir.Path);
    ASSERT_TRUE(items.Loaded());
    EXPECT_EQ(items.LineCount(), 33u);
    std::vector<std::int64_t> quantities;
    // FindItem reports the weight read from a label through this callback and not through a Found
    // field, so the calls are collected here and the list is cleared before each lookup.
    items.QuantityCallback = [&](bool, std::int64_t q) {
        quantities.push_back(q);
        return true;
    };
    // The lookup takes a time because a price can depend on it; the coffee at the end of this test
    // has two.
    const double noon = plat::EncodeDateTime({2026, 12, 19, 12, 0, 0, 0, 0});
    for (const TTrialButton& b : TrialButtons()) {
        quantities.clear();
        ASSERT_TRUE(items.FindItem(b.Code, noon)) << b.Code;
        EXPECT_FALSE(items.FoundName.empty()) << b.Code;
        EXPECT_GT(items.FoundPrice, 0) << b.Code;
        // The prefix 29 marks a weighed-goods label. Such a code must report a quantity exactly
        // once, and any other code must not report one at all.
        EXPECT_EQ(quantities.size(), b.Code.rfind("29", 0) == 0 ? 1u : 0u) << b.Code;
    }

    // In the labels, the five digits before the final check digit are the weight in grams:
    // 2900101012507 holds 01250, so 1.250 kg, stored as 12500; 2990201003505 holds 00350, so 0.350
    // kg, stored as 3500.
    struct TCase {
        const char* Code;
        const char* Name;
        TMoney Price;
        std::int64_t Quantity;  // 0: piece goods
        TMoney MaxDiscount;
    } const cases[] = {
        {"4607123000014", "Хлеб Бородинский 400 г", Rub(45.90), 0, 1000000},
        {"2900101012507", "Яблоки, кг", Rub(129.90), Rub(1.250), 1000000},
        {"2990201003505", "Сыр Российский, кг", Rub(799.00), Rub(0.350), 0},
    };
    for (const TCase& c : cases) {
        quantities.clear();
        ASSERT_TRUE(items.FindItem(c.Code, noon)) << c.Code;
        // The manager keeps names in code page 1251 while the literals here are UTF-8, so the
        // expected name is converted before comparing.
        EXPECT_EQ(items.FoundName, plat::Utf8ToCp1251(c.Name)) << c.Code;
        EXPECT_EQ(items.FoundPrice, c.Price) << c.Code;
        EXPECT_EQ(items.FoundMaxDiscount, c.MaxDiscount) << c.Code;
        // A quantity of 0 in the table stands for no call of the callback, so it becomes an empty
        // list and not a list holding a zero.
        EXPECT_EQ(quantities, c.Quantity ? std::vector<std::int64_t>{c.Quantity} : std::vector<std::int64_t>{});
    }
    // The coffee is cheaper in the morning.
    ASSERT_TRUE(items.FindItem("4607123000205", plat::EncodeDateTime({2026, 12, 19, 8, 30, 0, 0, 0})));
    EXPECT_EQ(items.FoundPrice, Rub(349.00));
    ASSERT_TRUE(items.FindItem("4607123000205", noon));
    EXPECT_EQ(items.FoundPrice, Rub(389.00));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(TrialDeliveryTest, TheLayoutHasFiveSectionsWithTheTrialButtonsInTheirPlaces) {
    TScreenManager layout(Dir.Path);
    TScreenSections pages;
    ASSERT_TRUE(layout.LoadScreen(pages, "screen.txt", true));
    const char* const captions[] = {"Хлеб", "Молочное", "Напитки", "Бакалея", "Весовой"};
    // Has to be fatal, because the loops below index captions and pages by each other's size.
    ASSERT_EQ(pages.size(), std::size(captions));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->Number, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(std::string(pages[i]->Caption), plat::Utf8ToCp1251(captions[i]));
    }
    std::size_t buttons = 0;
    // Counts the filled cells of all pages. Together with the check of each button's place below,
    // an equal count shows that the layout has no extra buttons, and two trial buttons given the
    // same cell would show up as a count too low.
    for (const auto& page : pages)
        for (const auto& row : page->Buttons)
            for (const auto& b : row) buttons += b != nullptr;
    EXPECT_EQ(buttons, TrialButtons().size());
    for (const TTrialButton& b : TrialButtons()) {
        // Trial buttons count pages, rows and columns from 1 while the containers count from 0:
        // page 5, row 1, column 1 is pages[4]->Buttons[0][0].
        const TScreenButton* placed = pages[b.Page - 1]->Buttons[b.Row - 1][b.Column - 1].get();
        ASSERT_NE(placed, nullptr) << b.Code;
        EXPECT_EQ(std::string(placed->ItemCode), b.Code);
        EXPECT_EQ(std::string(placed->Caption), plat::Utf8ToCp1251(b.Caption));
    }
}

TEST_F(TrialDeliveryTest, TheStoreScaleGivesItsDiscountsInEitherRegionalFormat) {
    // The same bytes are read under both decimal separators, since the delivery is written once
    // but the workstation's regional setting may be either.
    for (char separator : {'.', ','}) {
        // A new folder for each separator, so the second manager can't meet anything the first one
        // left behind.
        TTestFolder folder("trial-clients");
        for (const TTrialFile& f : TrialDelivery(kStamp))
            if (f.Name == "newcurclient.txt") {
                ASSERT_TRUE(plat::WriteWholeFile(plat::Join(folder.Path, f.Name), f.Bytes));
            }
        TDiscontManager clients(folder.Path, separator);
        ASSERT_TRUE(clients.IsConnected()) << separator;
        // A threshold belongs to its own step: 999.99 still gives nothing, while exactly 1000.00
        // gives 3 percent and exactly 5000.00 gives 5. The percentages use the same scale as
        // money, hence Rub(3).
        EXPECT_EQ(clients.GetDiscount(Rub(999.99)), 0) << separator;
        EXPECT_EQ(clients.GetDiscount(Rub(1000.00)), Rub(3)) << separator;
        EXPECT_EQ(clients.GetDiscount(Rub(5000.00)), Rub(5)) << separator;
        EXPECT_EQ(clients.GetClientSchemes().size(), 2u) << separator;
        EXPECT_EQ(clients.GetCardCodes().size(), 3u) << separator;
    }
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(TrialDeliveryTest, TheEmployeesAreFoundByTheirCards) {
    TEmployeesManager employees(Dir.Path);
    // Called directly, in place of the notice the manager would get when the file turns up in its
    // folder.
    employees.FileArrived("employees.txt");
    ASSERT_TRUE(employees.FindEmployee("00012"));
    EXPECT_EQ(employees.GetCurrentEmployeeName(), plat::Utf8ToCp1251("Иванова Мария Петровна"));
    EXPECT_EQ(employees.GetEmployees().size(), 3u);
    // Card codes are compared as text and not as numbers, so dropping one leading zero from 00012
    // must find nobody.
    EXPECT_FALSE(employees.FindEmployee("0012"));
    EXPECT_TRUE(View.Notes.empty());
}

TEST(TrialCodes, NewCodesAreSixDigitsDistinctAndNoneIsABuiltInDefault) {
    const TBuiltInCodes defaults;
    // Repeated because a single set of codes could be distinct by luck.
    for (int i = 0; i < 20; ++i) {
        const TBuiltInCodes c = NewTrialCodes();
        // A set drops duplicates, so a size of six proves at once that the three new codes differ
        // from each other and from all three defaults.
        const std::set<std::string> all{c.Administrator, c.SeniorCashier, c.Cashier, defaults.Administrator,
                                        defaults.SeniorCashier, defaults.Cashier};
        EXPECT_EQ(all.size(), 6u);
        for (const std::string& code : {c.Administrator, c.SeniorCashier, c.Cashier}) {
            EXPECT_EQ(code.size(), 6u) << code;
            // Finding no character outside the digits means that the code consists of digits only;
            // its length is checked separately above.
            EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
        }
    }
}

TEST(TrialCodes, TheRunsIniGetsTheCodesOnceAndOnlyItsOwnerReadsIt) {
    TTestFolder dir("trial-codes");
    const std::string ini = BuiltInCodesPath(dir.Path);
    const TBuiltInCodes first{"111111", "222222", "333333"};
    std::string error;
    bool created = false;
    ASSERT_TRUE(WriteTrialCodes(ini, first, created, error)) << error;
    EXPECT_TRUE(created);
    const TBuiltInCodes read = ReadBuiltInCodes(ini);
    EXPECT_EQ(read.Administrator, "111111");
    EXPECT_EQ(read.SeniorCashier, "222222");
    EXPECT_EQ(read.Cashier, "333333");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The mask strips the file type from the mode. What remains must be exactly 0600: the owner
    // reads and writes, and group and others get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A later run keeps what is there, also codes someone changed.
    std::ofstream(ini, std::ios::app) << "CashierCode=444444\n";
    // Quite different codes are offered this time, so any rewriting of the file would show in the
    // values read back.
    ASSERT_TRUE(WriteTrialCodes(ini, {"555555", "666666", "777777"}, created, error)) << error;
    EXPECT_FALSE(created);
    // The line appended by hand has to win over the 333333 written first, and the administrator's
    // code shows that the rest of the file was kept too.
    EXPECT_EQ(ReadBuiltInCodes(ini).Cashier, "444444");
    EXPECT_EQ(ReadBuiltInCodes(ini).Administrator, "111111");
}

TEST(TrialPortMap, ComOneNamesTheSimulatorAndEveryOtherLineStays) {
    // The new COM1 line goes first, and every older one is dropped, whatever its case, blanks or
    // number. Other lines keep their order, their comments and their own line endings; a last line
    // without a line break gets one, and an empty line at the end stays.
    struct TCase {
        const char* Old;
        const char* Want;
    } const cases[] = {
        {"", "COM1=/dev/pts/9\n"},
        {"COM1=/dev/pts/3\n", "COM1=/dev/pts/9\n"},
        {"COM1=/dev/pts/3\nCashierPassword=12345\n", "COM1=/dev/pts/9\nCashierPassword=12345\n"},
        {"; the shop's printer\r\n com1 = /dev/ttyUSB0\r\nCOM2=/dev/ttyUSB1\r\nCashierPassword=54321",
         "COM1=/dev/pts/9\n; the shop's printer\r\nCOM2=/dev/ttyUSB1\r\nCashierPassword=54321\n"},
        {"CashierPassword=12345\nCOM1=/dev/pts/3\nCOM1=/dev/pts/4\n\n", "COM1=/dev/pts/9\nCashierPassword=12345\n\n"},
    };
    for (const TCase& c : cases) EXPECT_EQ(PortMapWithCom1(c.Old, "/dev/pts/9"), c.Want) << c.Old;
}

TEST(TrialPortMap, TheRewrittenFileMapsComOneAndKeepsTheCashierPassword) {
    TTestFolder dir("trial-portmap");
    const std::string map = plat::Join(dir.Path, "Zelta240MK.ini");
    std::string error;
    // The map doesn't exist yet, so this first call has to create it.
    ASSERT_TRUE(WritePortMap(map, "/dev/pts/3", error)) << error;
    std::ofstream(map, std::ios::app) << "CashierPassword=12345\n";
    ASSERT_TRUE(WritePortMap(map, "/dev/pts/7", error)) << error;
    // Read back through the platform's own port lookup first, then as a whole text, which also
    // shows that the old COM1 line is gone and not merely overruled.
    EXPECT_EQ(plat::MapPortName("COM1", map), "/dev/pts/7");
    EXPECT_EQ(ReadAll(map), "COM1=/dev/pts/7\nCashierPassword=12345\n");
}

// Holds only an empty working folder and the recording view. The tests call SeedConfig themselves,
// because whether POS.dat is already there is what they are about.
class TrialConfigTest : public ::testing::Test {
protected:
    TTestFolder Work{"trial-config"};
    TRecordingView View;
    std::string Pos() const { return plat::Join(Work.Path, "POS.dat"); }
};

TEST_F(TrialConfigTest, TheFirstRunMakesTheConfigurationAndLaterRunsKeepIt) {
    const TSeedFolders folders{Work.Path, ZELTA_LIBRARY, Work.Path + "/incoming", Work.Path + "/reports"};
    std::string error;
    bool created = false;
    ASSERT_TRUE(SeedConfig(folders, created, error)) << error;
    EXPECT_TRUE(created);
    // Kept as raw bytes, so the comparison after the second run notices any change, even in a
    // field no reader looks at.
    const std::string first = ReadAll(Pos());

    TUserManager users;
    TConfigManager config(Work.Path, Work.Path, users);
    std::vector<std::string> drivers;
    ASSERT_TRUE(config.LoadConfig([&](std::int32_t, std::uint8_t type, const std::uint8_t* body, std::int32_t) {
        // Records of type 2 carry the driver's path as zero-terminated text. Collecting them in a
        // list checks that the driver was entered once and not only that it is there.
        if (type == 2) drivers.emplace_back(reinterpret_cast<const char*>(body));
        return false;
    }));
    EXPECT_EQ(drivers, std::vector<std::string>{ZELTA_LIBRARY});
    EXPECT_EQ(std::string(PosSettings.IncomingFolder), folders.Incoming);
    EXPECT_EQ(std::string(PosSettings.ReportsFolder), folders.Reports);

    // The folders differ from the first run on purpose: with the same ones, a file written anew
    // could come out identical and go unnoticed.
    ASSERT_TRUE(SeedConfig({Work.Path, ZELTA_LIBRARY, "/elsewhere", "/elsewhere"}, created, error)) << error;
    EXPECT_FALSE(created);
    EXPECT_EQ(ReadAll(Pos()), first);
    // Only the making of the file said something, as the configuration manager does.
    ASSERT_EQ(View.Notes.size(), 1u);
    EXPECT_EQ(View.Notes[0].Text, "Не обнаружен файл конфигурации !\r\nПриняты установки по умолчанию.");
}

TEST_F(TrialConfigTest, AConfigurationThatCouldNotBeFinishedIsNotLeftBehind) {
    std::string error;
    // Starts as true so that the check below proves that SeedConfig clears it on failure.
    bool created = true;
    EXPECT_FALSE(SeedConfig({Work.Path, Work.Path + "/no-such-driver.so", "", ""}, created, error));
    EXPECT_FALSE(created);
    EXPECT_FALSE(error.empty());
    // A half-made POS.dat would pass for an existing configuration on the next run and be kept, so
    // the failed attempt has to remove it.
    EXPECT_FALSE(plat::FileExists(Pos()));
}

// The tool as the run script calls it: its exit status and what it printed.
int RunSeedTool(const std::string& arguments, std::string& output) {
    output.clear();
    // Standard error is joined to the output, so usage and error messages can be checked too. The
    // arguments reach the shell as one unquoted text, so the paths in them must be free of blanks.
    FILE* pipe = ::popen((std::string(SEED_CONFIG) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) output += buf;
    // The output has been read to its end before this, so the tool is not cut off while still
    // writing. pclose then waits for it and returns a wait status, not the exit code itself.
    const int status = ::pclose(pipe);
    // An exit code lies between 0 and 255, so -1 clearly means that the tool was ended by a signal
    // or, above, that it could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    // Bare names in a set, so the order in which the folder lists them doesn't matter.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(SeedConfigTool, TheFirstRunSeedsEverythingAndALaterRunKeepsWhatIsThere) {
    TTestFolder work("trial-tool"), bin("trial-tool-bin");
    const std::string map = plat::Join(bin.Path, "Zelta240MK.ini");
    // The map exists beforehand with an old terminal and a password, as it would beside an
    // installed driver: the tool may change the first but must keep the second.
    ASSERT_TRUE(plat::WriteWholeFile(map, "COM1=/dev/pts/1\nCashierPassword=12345\n"));
    const std::string incoming = work.Path + "/incoming";
    // Shared by both runs, which differ only in the terminal given with --port.
    const std::string common = "--work " + work.Path + " --driver " + ZELTA_LIBRARY + " --incoming " + incoming +
                               " --reports " + work.Path + "/reports --trial --port-map " + map;
    std::string out;
    ASSERT_EQ(RunSeedTool(common + " --port /dev/pts/5", out), 0) << out;
    EXPECT_TRUE(plat::FileExists(plat::Join(work.Path, "POS.dat")));
    const std::string ini = BuiltInCodesPath(work.Path);
    const std::string codesText = ReadAll(ini);
    const TBuiltInCodes codes = ReadBuiltInCodes(ini);
    // Formatting the codes just read must give the file's exact text, so the file holds nothing
    // that the reader would pass over.
    EXPECT_EQ(codesText, TrialCodesText(codes));
    // The codes in effect are printed, before the workstation starts.
    for (const std::string& code : {codes.Administrator, codes.SeniorCashier, codes.Cashier})
        EXPECT_NE(out.find(code), std::string::npos) << out;
    std::set<std::string> names = FolderNames(incoming);
    ASSERT_EQ(names.size(), 4u);
    for (const char* name : {"screen.txt", "newcurclient.txt", "employees.txt"}) EXPECT_EQ(names.count(name), 1u) << name;
    // The catalogue is named after the moment of the run, which the test can't know, so it is
    // matched by its pattern: X, eight characters, an underscore and six more.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
        return plat::MatchMask(n, "X????????_??????.txt");
    }));
    EXPECT_EQ(ReadAll(map), "COM1=/dev/pts/5\nCashierPassword=12345\n");

    // The workstation took the delivery in; the next run seeds nothing again
    // and keeps the codes, and the port map names the new terminal.
    for (const std::string& n : names) std::filesystem::remove(plat::Join(incoming, n));
    // The incoming folder is empty again, as it was before the first run, so the tool must
    // recognise a later run by something other than the files waiting there.
    ASSERT_EQ(RunSeedTool(common + " --port /dev/pts/6", out), 0) << out;
    EXPECT_TRUE(FolderNames(incoming).empty());
    EXPECT_EQ(ReadAll(ini), codesText);
    // A later run prints the codes kept from the first one, so whoever starts it can still log in.
    EXPECT_NE(out.find(codes.Cashier), std::string::npos) << out;
    EXPECT_EQ(ReadAll(map), "COM1=/dev/pts/6\nCashierPassword=12345\n");
}

TEST(SeedConfigTool, ATrialWithoutAnIncomingFolderIsRefused) {
    TTestFolder work("trial-tool-usage");
    std::string out;
    // Exit status 2 together with the usage text stands for a wrong call. The missing POS.dat
    // below shows that the arguments are checked before anything is made.
    EXPECT_EQ(RunSeedTool("--work " + work.Path + " --driver " + ZELTA_LIBRARY + " --trial", out), 2);
    EXPECT_NE(out.find("usage:"), std::string::npos) << out;
    EXPECT_FALSE(plat::FileExists(plat::Join(work.Path, "POS.dat")));
}

}  // namespace
