// Selling a goods code, employee cards, cancelling the selected line or sale,
// the senior cashier's authorisation and the actions after it, and the
// senior-cashier form, over the scripted registrar, a real catalogue and a
// real shift file.
#include <fstream>
#include <map>
#include <set>

#include "ItemsMng.h"
#include "ProcsFixture.h"
#include "unEmplMgr.h"

namespace procstest {
namespace {

// One catalogue line (CatalogLine), its name given in UTF-8.
std::string CatLine(const std::string& code, const std::string& utf8Name, const std::string& price,
                    const std::string& tail = "") {
    // Only the name is converted: the catalogue file holds cp1251 bytes, while this source is
    // UTF-8. Code, price and tail go through unchanged, so they have to be plain ASCII. Tests that
    // read a name back convert it the other way before comparing.
    return CatalogLine(code, plat::Utf8ToCp1251(utf8Name), price, tail);
}

// Every moment these tests set lies on the same day, so two values differ by the time of day
// alone. That is all the price period of code 46000006, from 10:30 to 12:00, depends on.
double At(int h, int m) { return plat::EncodeDateTime({2024, 3, 15, h, m, 0, 0, 0}); }

// The time TestClock hands out. It is a global because the clock is installed as the plain
// function &TestClock, which carries no state of its own. SetUp puts it back to 10:00, so a test
// that moves it does not affect the next one.
double gClock = 0;
double TestClock() { return gClock; }

// Twenty-five digits, six more than the 19 characters the employee list keeps of a code. Its
// stored form is therefore 1234567890123456789.
const std::string kCode25 = "1234567890123456789012345";

// The sale screen and keypad as the procedures reach them.
class TRecordingInputView : public TSaleInputView {
public:
    // One opening of the keypad together with the POS state at that moment, which shows whether
    // the procedure had entered the entry state before it showed the keypad.
    struct TKeypad {
        TNumInputKind Kind;
        bool CancelSendsEscape;
        TPosState State;
    };
    std::vector<TKeypad> Keypads;
    int SelectionCleared = 0;
    std::vector<std::string> Headers;
    // Handed to StartDiscountEntry through DiscountSign: 1 leads to the discount keypad, -1 to the
    // surcharge keypad.
    int Sign = 1;
    // The selection GetSelectedReceiptLine reports; Has false: nothing selected.
    bool Has = false;
    // Borrowed from the open sale, not owned, and read only while Has is true. A null Part with
    // Line -1 stands for the whole sale; a part with an index from 0 stands for one line.
    TSaleDocument* Doc = nullptr;
    TReceiptPart* Part = nullptr;
    int Line = -1;
    // Runs inside ShowNumInput, so a test can play the user's typing before the procedure that
    // opened the keypad goes on. Left empty, the opening is merely recorded.
    std::function<void()> OnKeypad;

    void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) override {
        // The state is copied before the hook runs, because the hook may change it. In the
        // authorised cancellation the record keeps psSeniorAuth although PosState is psReceiptOpen
        // again by the time the test looks.
        Keypads.push_back({kind, cancelSendsEscape, PosState});
        if (OnKeypad) OnKeypad();
    }
    bool GetSelectedReceiptLine(TSaleDocument*& document, TReceiptPart*& part, int& line) override {
        // With nothing selected the three output arguments stay as the caller had them; the result
        // alone tells whether they were filled.
        if (!Has) return false;
        document = Doc;
        part = Part;
        line = Line;
        return true;
    }
    void ClearReceiptSelection() override { ++SelectionCleared; }
    int DiscountSign() const override { return Sign; }
    void SetHeaderCaption(const std::string& text) override { Headers.push_back(text); }
};

// The senior-cashier form: the last value of every control, and each call
// that changed a button's enabling.
class TRecordingSeniorForm : public TSeniorFormView {
public:
    std::string Caption;
    std::map<std::string, std::string> Labels;
    std::map<std::string, std::string> ButtonCaptions;
    std::map<std::string, bool> Enabled;
    std::map<std::string, bool> PanelEnabled, PanelVisible;
    // Takes a name on each SetButtonEnabled call, even when the value does not change. The map
    // above could not show such a call, and the test of the second refresh depends on seeing it.
    std::vector<std::string> EnableCalls;
    std::string Active;
    int Shown = 0;

    void SetCaption(const std::string& text) override { Caption = text; }
    void SetLabel(const std::string& name, const std::string& text) override { Labels[name] = text; }
    void SetPanelEnabled(const std::string& name, bool on) override { PanelEnabled[name] = on; }
    void SetPanelVisible(const std::string& name, bool on) override { PanelVisible[name] = on; }
    void SetButtonCaption(const std::string& name, const std::string& text) override { ButtonCaptions[name] = text; }
    bool ButtonEnabled(const std::string& name) const override {
        // A button that was never set has no entry and counts as disabled, so a refresh that wants
        // it enabled has to say so.
        auto it = Enabled.find(name);
        return it != Enabled.end() && it->second;
    }
    void SetButtonEnabled(const std::string& name, bool on) override {
        Enabled[name] = on;
        EnableCalls.push_back(name);
    }
    void SetActiveControl(const std::string& name) override { Active = name; }
    void ShowForm() override { ++Shown; }

    // Gives the buttons whose last value was on. A button that was switched off stays in the map
    // and is filtered out here, and the set makes the comparison independent of the order of the
    // calls.
    std::set<std::string> EnabledButtons() const {
        std::set<std::string> r;
        for (const auto& [name, on] : Enabled)
            if (on) r.insert(name);
        return r;
    }
};

// An open shift with the senior cashier registered, a catalogue and an
// employee list in the program folder, an open sale, and the recording views.
class SaleProcs : public TProcsTest {
protected:
    // The order matters. The base fixture supplies the folder, the registrar and the archive; the
    // clock is in place before the shift is opened; both data files are on disk before their
    // managers are built on the folder; and the shift is open before the sale that belongs to it.
    void SetUp() override {
        TProcsTest::SetUp();
        gClock = At(10, 0);
        plat::SetClockForTests(&TestClock);
        const std::string program = Dir.Path + "/program";
        fs::create_directories(program);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when TItemsManager gets the folder. Several lines serve one test each: 0.04 for
        // rounding, a 9.00 price period, a price above the limit, two names that must not be sold,
        // and the two seven-digit codes that begin the weighed labels.
        std::ofstream(program + "/X20240101_120000.dat", std::ios::binary)
            << CatLine("46000001", "Хлеб", "35.00") << CatLine("46000002", "Сыр", "12.34")
            << CatLine("46000003", "Неправильный ШТРИХКОД", "1.00")
            << CatLine("46000004", "Неиспользуемые ШТРИХКОД", "2.00")
            << CatLine("46000005", "Гвоздь", "0.04")
            << CatLine("46000006", "Кофе", "12.00", "$10:30:00$12:00:00$9.00")
            << CatLine("46000007", "Дорогое", "99999999.00")
            << CatLine("2900421", "Сыр весовой", "500.00") << CatLine("2990421", "Колбаса", "700.00");
        // The second code is written in full, all 25 digits. The cut to 19 happens when the list
        // is read, which is what the employee code test relies on.
        std::ofstream(program + "/employees.dat", std::ios::binary)
            << "00012$" << plat::Utf8ToCp1251("Столовая Анна") << "\r\n"
            << kCode25 << "$Long\r\n";
        // The fixture owns the managers and the globals merely point at them, so TearDown clears
        // each global before it frees the object behind it.
        Items = std::make_unique<TItemsManager>(program);
        PosItems = Items.get();
        Employees = std::make_unique<TEmployeesManager>(program);
        PosEmployees = Employees.get();
        SetSaleInputView(&Input);
        SetSeniorFormView(&Form);
        SetPosState(psCashierIdle);
        OpenTheShift(LoginBuiltInSenior());
        ASSERT_TRUE(OpenPosSaleDocument());
        ASSERT_NE(PosDocument, nullptr);
        // Opening the shift has already talked to the registrar. Forgetting those calls lets a
        // test compare the whole call list with what its own action sent.
        Reg.ClearCalls();
    }
    // Takes things down from the outside in. The command processor goes first because its lambda
    // holds this fixture; then the globals that point to the views and managers are cleared, and
    // only then are the managers freed. The base fixture comes last, since the shift and the
    // folder belong to it.
    void TearDown() override {
        SetPosCommandProcessor({});
        DestroyPosWindow();
        SetSaleInputView(nullptr);
        SetSeniorFormView(nullptr);
        PosItems = nullptr;
        PosEmployees = nullptr;
        FreeCurrentSaleDocument();
        Items.reset();
        Employees.reset();
        TProcsTest::TearDown();
    }

    // Sells a code with the quantity the processor would have set.
    bool Sell(const std::string& code, TMoney quantity = Rub(1)) {
        // Puts the procedure in the situation the keypad leaves: item entry, a quantity already
        // set, and the command unfinished. Since CommandDone starts false, finding it true
        // afterwards proves that SellByCode finished the command itself.
        SetPosState(psItemEntry);
        PosSaleLine.Quantity = quantity;
        CommandDone = false;
        return SellByCode(code.c_str(), static_cast<std::int32_t>(code.size()));
    }
    // Records POS commands delivered through the command window.
    void RecordCommands() {
        // The window has to exist before commands can be delivered through it. The recorder
        // answers true and marks the command done without running anything, so a posted pcEscape
        // shows up in Commands and has no further effect on the state.
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor([this](std::uint32_t code, const char*, std::int32_t) {
            Commands.push_back(code);
            CommandDone = true;
            return true;
        });
    }
    // Counts the first receipt part alone; lines that moved on to a following part would not be
    // seen here.
    std::size_t LineCount() const { return PosDocument->FirstPart->Lines.size(); }

    std::unique_ptr<TItemsManager> Items;
    std::unique_ptr<TEmployeesManager> Employees;
    TRecordingInputView Input;
    TRecordingSeniorForm Form;
    std::vector<std::uint32_t> Commands;
};

// ---- SellByCode ------------------------------------------------------------------------------

TEST_F(SaleProcs, SellsAGoodsCodeIntoTheReceipt) {
    // Two pieces at 35.00 make the 70.00 expected below.
    EXPECT_TRUE(Sell("46000001", Rub(2)));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psReceiptOpen);
    ASSERT_EQ(LineCount(), 1u);
    const TSaleLine& l = *PosDocument->FirstPart->Lines[0];
    EXPECT_EQ(l.Price, Rub(35));
    EXPECT_EQ(l.Sum, Rub(70));
    EXPECT_EQ(l.LineGroup, PosSettings.LineGroup);
    // The name field is padded with spaces and read by length, not up to a terminator: four
    // letters and four spaces make the eight cp1251 bytes compared here.
    EXPECT_EQ(plat::Cp1251ToUtf8(std::string(l.Name, 8)), "Хлеб    ");
    EXPECT_EQ(PosDocument->StartTime, At(10, 0));
    // The three item calls feed the devices during the look-up, and the document total follows
    // once the line is in the receipt. No dcSaleLine is expected with the settings of this test;
    // the test that refuses that call switches SyncPrinting on first.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcItemName, dcItemPrice, dcItemSum, dcDocumentTotal}));
    EXPECT_TRUE(View.Notes.empty());
}

struct TSumCase {
    const char* Code;
    TMoney Quantity;
    TMoney Sum;
};

TEST_F(SaleProcs, LineSumIsRoundedHalfUpToAKopeck) {
    const TSumCase cases[] = {
        {"46000002", Rub(0.005), Rub(0.06)},   // 12.34 x 0.005 = 0.0617
        {"46000005", Rub(0.125), Rub(0.01)},   // 0.04 x 0.125 = 0.005
        {"46000005", Rub(0.124), 0},           // 0.00496
        {"46000002", Rub(3), Rub(37.02)},
    };
    for (const TSumCase& c : cases) {
        PosSettings.StopAfterLookup = 1;  // keeps the line to look at
        EXPECT_TRUE(Sell(c.Code, c.Quantity)) << c.Code;
        EXPECT_EQ(PosSaleLine.Sum, c.Sum) << c.Code << " " << c.Quantity;
        // No discount has been applied to the line yet, so the net sum has to equal the rounded
        // sum and not the unrounded product.
        EXPECT_EQ(PosSaleLine.NetSum, c.Sum) << c.Code;
    }
}

TEST_F(SaleProcs, UnknownCodeClearsTheLineAndSaysSo) {
    // The result says whether the goods were found, and CommandDone says that the command is over;
    // here they differ. The quantity set by Sell must fall back to 0, or it would be carried over
    // to the next code.
    EXPECT_FALSE(Sell("999"));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Нет данных по товару!\r\n код : 999"}));
    EXPECT_EQ(PosSaleLine.Quantity, 0);
    EXPECT_EQ(LineCount(), 0u);
}

TEST_F(SaleProcs, EmptyCodeOnlyClearsTheLine) {
    SetPosState(psItemEntry);
    PosSaleLine.Quantity = Rub(1);
    // An empty code takes the same way out as an unknown one, false with the line cleared, but
    // without a note.
    EXPECT_FALSE(SellByCode("", 0));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(PosSaleLine.Quantity, 0);
    EXPECT_TRUE(View.Notes.empty());
}

// The look-up succeeds and the item calls go out, so the result is true. The dcDocumentTotal call
// is missing from the list because the receipt has not changed.
TEST_F(SaleProcs, SpecialNamesReachTheDevicesButAreNeverSold) {
    for (const char* code : {"46000003", "46000004"}) {
        Reg.ClearCalls();
        EXPECT_TRUE(Sell(code)) << code;
        EXPECT_EQ(PosState, psReceiptOpen);
        EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcItemName, dcItemPrice, dcItemSum})) << code;
    }
    EXPECT_EQ(LineCount(), 0u);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(SaleProcs, StopAfterLookupLeavesTheLinePending) {
    PosSettings.StopAfterLookup = 1;
    EXPECT_TRUE(Sell("46000001", Rub(2)));
    // The command stops between look-up and sale: the state is psItemPending instead of
    // psReceiptOpen, the line is priced at 2 x 35.00, and the non-zero key shows that the goods
    // were found. The receipt itself is untouched.
    EXPECT_EQ(PosState, psItemPending);
    EXPECT_EQ(PosSaleLine.Sum, Rub(70));
    EXPECT_NE(PosSaleLine.ItemKey, 0);
    EXPECT_EQ(LineCount(), 0u);
}

TEST_F(SaleProcs, TheFirstLookUpFixesTheSalesPrices) {
    gClock = At(10, 0);
    ASSERT_TRUE(Sell("46000006"));
    gClock = At(11, 0);  // inside the 9.00 period of the same goods
    ASSERT_TRUE(Sell("46000006"));
    ASSERT_EQ(LineCount(), 2u);
    EXPECT_EQ(PosDocument->StartTime, At(10, 0));
    // At 11:00 the catalogue price would be 9.00. The second line still costs 12.00 because prices
    // are taken at the sale's StartTime, which the first look-up set to 10:00 and the second left
    // alone.
    EXPECT_EQ(PosDocument->FirstPart->Lines[1]->Price, Rub(12));
}

// Weighed-goods labels with the quantity callback the start-up installs: the
// label's weight is the line's quantity, whatever the sale had set before.
TEST_F(SaleProcs, WeighedLabelsChargeTheirWeight) {
    // Without the callback the line would keep the quantity of 1 that Sell sets. In label
    // 2900421012507 the first seven digits are the goods code and the next five, 01250, give 1.25;
    // at 500.00 that makes 625.00.
    Items->QuantityCallback = SetLineQuantity;
    struct TCase {
        const char* Code;
        bool Result;
        TMoney Quantity, Sum;  // of the current line afterwards
        std::size_t Lines;     // lines of the sale afterwards
        TMoney Total;          // the sale's total to pay afterwards
        const char* Note;
    } cases[] = {
        {"2900421012507", true, Rub(1.25), Rub(625), 1, Rub(625), nullptr},
        // A label that weighs nothing sells nothing, and says why.
        {"2900421000007", true, 0, 0, 1, Rub(625), "Количество слишком мало - ввод игнорируется!"},
        // Letters where the weight stands: no weighed code, so an unknown one.
        {"2990421ABCDEF", false, 0, 0, 1, Rub(625), "Нет данных по товару!\r\n код : 2990421ABCDEF"},
    };
    // All cases run on the same sale. The first adds the line, and the other two must leave one
    // line and 625.00 standing. The results differ: a label without weight was recognised and
    // returns true, an unreadable one returns false like any unknown code.
    for (const TCase& c : cases) {
        View.Notes.clear();
        EXPECT_EQ(Sell(c.Code, Rub(1)), c.Result) << c.Code;
        EXPECT_EQ(PosSaleLine.Quantity, c.Quantity) << c.Code;
        EXPECT_EQ(PosSaleLine.Sum, c.Sum) << c.Code;
        EXPECT_EQ(LineCount(), c.Lines) << c.Code;
        EXPECT_EQ(PosDocument->TotalToPay, c.Total) << c.Code;
        if (c.Note)
            EXPECT_EQ(Infos(), (std::vector<std::string>{c.Note})) << c.Code;
        else
            EXPECT_TRUE(View.Notes.empty()) << c.Code;
    }
}

// The goods are found at 99999999.00 and then refused against the limit of 1000.00. The result
// stays true because the code was known; the empty receipt and the single note show the refusal.
TEST_F(SaleProcs, APriceOutsideTheLimitsAddsNothing) {
    PosSettings.MaxPrice = Rub(1000);
    EXPECT_TRUE(Sell("46000007"));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(LineCount(), 0u);
    EXPECT_EQ(Infos().size(), 1u);
}

TEST_F(SaleProcs, ALineThatCannotBeRegisteredCancelsTheSaleAndBlocksTheShift) {
    // With this setting the line goes to the registrar while it is being sold, so a refused
    // dcSaleLine is noticed at once and not when the sale is finished.
    PosSettings.SyncPrinting = 1;
    Reg.Refuse[dcSaleLine] = 1;
    EXPECT_FALSE(Sell("46000001"));
    EXPECT_TRUE(CommandDone);
    // The failure reaches beyond the line: the whole sale is cancelled, the state returns to idle
    // and the shift is blocked. The registrar and the receipt could no longer be relied on to
    // agree.
    EXPECT_EQ(PosState, psCashierIdle);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(PosDocument->State, dsCancelled);
    EXPECT_EQ(Infos().back(),
              "Ошибка при регистрации покупки !\r\nТекущий чек будет отменен.\r\nСмена заблокирована.");
}

// ---- registration takes arrived data into use ---------------------------------------------------

TEST_F(SaleProcs, RegistrationOnAnOpenShiftTakesTheArrivedCatalogueIntoUse) {
    std::ofstream(Dir.Path + "/program/X20240201_000000.txt", std::ios::binary) << CatLine("46000009", "Новинка", "5.00");
    // Arrival only notes the file as pending. The registration of a cashier on an open shift is
    // the moment it becomes current, and its name then ends in .dat with the same stem.
    Items->FileArrived("X20240201_000000.txt");
    ASSERT_EQ(Items->PendingName(), "X20240201_000000.txt");
    ASSERT_TRUE(RegisterCashier(Cashier()));
    EXPECT_EQ(Items->PendingName(), "");
    EXPECT_EQ(Items->CurrentName(), "X20240201_000000.dat");
}

TEST_F(SaleProcs, RegistrationOnABlockedShiftLeavesTheArrivedCatalogueWaiting) {
    std::ofstream(Dir.Path + "/program/X20240201_000000.txt", std::ios::binary) << CatLine("46000009", "Новинка", "5.00");
    Items->FileArrived("X20240201_000000.txt");
    // The registration itself still succeeds on a blocked shift; only the change of catalogue is
    // held back, so the prices stay those of the old file.
    PosShift.Status = ssBlocked;
    ASSERT_TRUE(RegisterCashier(Cashier()));
    EXPECT_EQ(Items->PendingName(), "X20240201_000000.txt");
}

// ---- ApplyEmployeeCard ------------------------------------------------------------------------------

TEST_F(SaleProcs, EmployeeCardMakesAStaffMealSale) {
    RecordCommands();
    SetPosState(psItemEntry);
    // The card is passed as the reader delivers it: one space, five digits, CR and LF make the
    // length of 8. The blanks are trimmed before the look-up, so the sale stores 00012.
    EXPECT_TRUE(ApplyEmployeeCard(" 00012\r\n", 8));
    EXPECT_TRUE(PosEmployeeCardRead);
    EXPECT_EQ(PosDocument->EmployeeCode, "00012");
    EXPECT_EQ(plat::Cp1251ToUtf8(PosEmployeeName), "Столовая Анна");
    ASSERT_EQ(Input.Headers.size(), 1u);
    char expected[96];
    // Cyrillic letters take two bytes each in UTF-8: with a five-digit shift number the text needs
    // 46 bytes and a terminator, well inside the buffer. The number is padded with zeros to five
    // places.
    std::snprintf(expected, sizeof expected, "Касса 07 смена %05d   кассир ", PosShift.ShiftNumber);
    EXPECT_EQ(Input.Headers[0], std::string(expected) + plat::Cp1251ToUtf8(Users->CurrentUserName()) +
                                    " | сотрудник : Столовая Анна");
    EXPECT_EQ(Commands, (std::vector<std::uint32_t>{pcEscape}));
}

TEST_F(SaleProcs, EmployeeCodesAreStoredAsTheCatalogueHoldsThem) {
    RecordCommands();
    // The catalogue holds codes cut to 19 characters: that code is found and stored whole.
    EXPECT_TRUE(ApplyEmployeeCard(kCode25.substr(0, 19).c_str(), 19));
    ASSERT_TRUE(PosEmployeeCardRead);
    EXPECT_EQ(PosDocument->EmployeeCode, kCode25.substr(0, 19));
    EXPECT_EQ(PosEmployeeName, "Long");
    // The whole 25-character card is no code of the catalogue.
    View.Notes.clear();
    // An unknown card returns true as well, since the command was dealt with. Whether an employee
    // was found has to be read from PosEmployeeCardRead, and the note quotes the code uncut.
    EXPECT_TRUE(ApplyEmployeeCard(kCode25.c_str(), 25));
    EXPECT_FALSE(PosEmployeeCardRead);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Сотрудник не найден !\r\nкод : " + kCode25}));
}

TEST_F(SaleProcs, UnknownEmployeeCardClearsTheFlagAndLeaves) {
    RecordCommands();
    // Set by hand, so that the check below shows the unknown card clearing the flag and not a flag
    // that was false from the start.
    PosEmployeeCardRead = true;
    EXPECT_TRUE(ApplyEmployeeCard("777", 3));
    EXPECT_FALSE(PosEmployeeCardRead);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Сотрудник не найден !\r\nкод : 777"}));
    EXPECT_EQ(Commands, (std::vector<std::uint32_t>{pcEscape}));
    EXPECT_EQ(PosDocument->EmployeeCode, "0000000000000000000");
}

// An unknown card after a known one: the sale is no staff-meal sale any more
// and keeps no employee code of the earlier card.
TEST_F(SaleProcs, UnknownEmployeeCardAfterAKnownOneClearsTheCode) {
    RecordCommands();
    SetPosState(psItemEntry);
    // The known card has to take effect first. Otherwise the final check would pass on the code a
    // fresh sale holds anyway.
    ASSERT_TRUE(ApplyEmployeeCard("00012", 5));
    ASSERT_EQ(PosDocument->EmployeeCode, "00012");
    EXPECT_TRUE(ApplyEmployeeCard("777", 3));
    EXPECT_FALSE(PosEmployeeCardRead);
    EXPECT_EQ(PosDocument->EmployeeCode, "0000000000000000000");
}

TEST_F(SaleProcs, EmployeeCardWithoutAnOpenSaleChangesNothing) {
    RecordCommands();
    // Without an open sale there is nothing to attach the employee to. The call still returns
    // true, but it leaves out the header change and the pcEscape that end the other card commands.
    ResetSaleDocument(*PosDocument);  // state dsNone
    EXPECT_TRUE(ApplyEmployeeCard("00012", 5));
    EXPECT_FALSE(PosEmployeeCardRead);
    EXPECT_TRUE(Commands.empty());
    EXPECT_TRUE(Input.Headers.empty());
}

// ---- cancelling -----------------------------------------------------------------------------------------

TEST_F(SaleProcs, CancelModeZeroOnlyClearsTheSelection) {
    ASSERT_TRUE(Sell("46000001"));
    PosSettings.CancelMode = 0;
    Input.Has = true;
    Input.Doc = PosDocument;
    Input.Part = PosDocument->FirstPart.get();
    Input.Line = 0;
    // The selection is complete and valid, so it is the mode that stops the cancellation. No
    // question is asked and the line stays.
    EXPECT_FALSE(CancelSelected());
    EXPECT_EQ(Input.SelectionCleared, 1);
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(LineCount(), 1u);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(SaleProcs, NothingSelectedOnlyClearsTheSelection) {
    // Mode 2 would cancel at once, as the table below shows. Since nothing is selected, the
    // command ends after clearing the selection.
    PosSettings.CancelMode = 2;
    EXPECT_FALSE(CancelSelected());
    EXPECT_EQ(Input.SelectionCleared, 1);
}

const char* const kAuthQuestion = "Требуется авторизация\r\nстаршего кассира !\r\nАвторизоваться ?";

// What cancelling the selection does by the cancel mode, the line and the sale's total.
struct TCancelCase {
    const char* Name;
    std::int32_t Mode;
    bool WholeSale;
    bool Priced;        // the sale has a line with a sum
    bool Asks;          // the senior cashier is asked for
    bool Cancels;       // cancelled at once
};

// Each row of the table runs as its own test with a fresh SetUp, so a sale that one row cancels
// does not reach the next.
class CancelSelection : public SaleProcs, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(CancelSelection, FollowsTheCancelMode) {
    const TCancelCase& c = GetParam();
    // The unpriced sale still needs a line to select: 0.1 of the goods at 0.04 is 0.004, which
    // rounds to 0.00. The receipt then has one line and a total of zero.
    ASSERT_TRUE(Sell(c.Priced ? "46000001" : "46000005", c.Priced ? Rub(1) : Rub(0.1)));
    ASSERT_EQ(PosDocument->FirstPart->Total > 0, c.Priced);
    PosSettings.CancelMode = c.Mode;
    Input.Has = true;
    Input.Doc = PosDocument;
    Input.Part = c.WholeSale ? nullptr : PosDocument->FirstPart.get();
    Input.Line = c.WholeSale ? -1 : 0;
    // Declining makes both outcomes visible: a row that asks leaves the sale as it was and keeps
    // no pending action, while a row that does not ask has already cancelled.
    View.Answers = {false};  // "Нет" when asked
    CancelSelected();
    EXPECT_EQ(View.NoteTexts(nkQuestion), c.Asks ? std::vector<std::string>{kAuthQuestion} : std::vector<std::string>{});
    if (c.WholeSale) {
        EXPECT_EQ(PosDocument->State == dsCancelled, c.Cancels);
        // Only a cancelled sale sends the desk back to idle; cancelling a line leaves the receipt
        // open.
        if (c.Cancels) { EXPECT_EQ(PosState, psCashierIdle); }
    } else {
        EXPECT_EQ(LineCount() == 0, c.Cancels);
    }
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PendingAuthAction, nullptr);
}

// Mode 2 cancels at once, and modes 1 and 3 ask for the senior cashier. The exception is a whole
// sale whose total is zero, which goes at once even in mode 1 because no money is involved.
INSTANTIATE_TEST_SUITE_P(
    Table, CancelSelection,
    ::testing::Values(TCancelCase{"LineAllowed", 2, false, true, false, true},
                      TCancelCase{"LineNeedsSenior", 1, false, true, true, false},
                      TCancelCase{"OtherModeNeedsSenior", 3, false, true, true, false},
                      TCancelCase{"SaleAllowed", 2, true, true, false, true},
                      TCancelCase{"SaleNeedsSenior", 1, true, true, true, false},
                      TCancelCase{"ZeroSaleAtOnceWithSenior", 1, true, false, false, true},
                      TCancelCase{"ZeroSaleAtOnceAllowed", 2, true, false, false, true}),
    [](const ::testing::TestParamInfo<TCancelCase>& i) { return std::string(i.param.Name); });

TEST_F(SaleProcs, AuthorisedCancellationWaitsForTheSeniorsPassword) {
    ASSERT_TRUE(Sell("46000001"));
    // This is the state that lies under the authorisation on the stack and has to be current again
    // when the action runs.
    SetPosState(psReceiptOpen);
    PosSettings.CancelMode = 1;
    Input.Has = true;
    Input.Doc = PosDocument;
    Input.Part = PosDocument->FirstPart.get();
    Input.Line = 0;
    View.Answers = {true};
    // The password typed on the keypad: the processor pops the state and runs the action.
    Input.OnKeypad = [] {
        // The order follows the processor: the authorisation state is popped first, so the action
        // runs in the sale's own state, and the pending pointer is cleared before the call, so the
        // action finds no authorisation still waiting.
        ASSERT_EQ(PendingAuthAction, &CancelSaleLine);
        PopPosState();
        const TAuthAction action = PendingAuthAction;
        PendingAuthAction = nullptr;
        action();
    };
    EXPECT_FALSE(CancelSelected());
    ASSERT_EQ(Input.Keypads.size(), 1u);
    EXPECT_EQ(Input.Keypads[0].Kind, nikPassword);
    EXPECT_FALSE(Input.Keypads[0].CancelSendsEscape);
    EXPECT_EQ(Input.Keypads[0].State, psSeniorAuth);
    EXPECT_FALSE(CommandDone);  // the gate runs the command again in the state now current
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(LineCount(), 0u);
}

TEST_F(SaleProcs, CancelledSaleIsTakenBackOnTheRegistrar) {
    // With this setting the line is already on the registrar when the sale is cancelled, which is
    // why a dcCancelDocument has to follow.
    PosSettings.SyncPrinting = 1;
    ASSERT_TRUE(Sell("46000001"));
    // CancelSaleDocument takes its target from this global. CancelSelected is not involved here,
    // so the test sets it directly.
    SelectedDocument = PosDocument;
    PosSaleLine.Quantity = Rub(1);
    EXPECT_TRUE(CancelSaleDocument());
    EXPECT_EQ(Reg.Count(dcCancelDocument), 1);
    EXPECT_EQ(PosSaleLine.Quantity, 0);
    EXPECT_EQ(PosState, psCashierIdle);
}

TEST_F(SaleProcs, CancellingALineThatIsNotThereFails) {
    SelectedDocument = PosDocument;
    SelectedPart = PosDocument->FirstPart.get();
    // The sale has no lines, so index 3 lies outside it. The procedure has to check the index
    // before it removes anything; it returns false and still finishes the command.
    SelectedLine = 3;
    CommandDone = false;
    EXPECT_FALSE(CancelSaleLine());
    EXPECT_TRUE(CommandDone);
}

// ---- authorisation and the actions after it ----------------------------------------------------------------

TEST_F(SaleProcs, DeclinedAuthorisationFinishesTheCommand) {
    View.Answers = {false};
    CommandDone = false;
    // Declining counts as a completed command and gives true, with the action forgotten and no
    // keypad shown. The full state stack in the next test gives false instead.
    EXPECT_TRUE(RequestSeniorAuthorization(&StartVoucherPayment));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PendingAuthAction, nullptr);
    EXPECT_TRUE(Input.Keypads.empty());
}

TEST_F(SaleProcs, AuthorisationWithAFullStateStackOpensNoKeypad) {
    SetPosState(psReceiptOpen);
    while (PosStateStackTop < kPosStateStackSize) PushState(psReceiptOpen);
    // The stack has been filled to its limit, so psSeniorAuth cannot be pushed. Opening the keypad
    // anyway would leave no state to return to, so the request ends with the current state and no
    // pending action.
    EXPECT_FALSE(RequestSeniorAuthorization(&StartVoucherPayment));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PendingAuthAction, nullptr);
    EXPECT_TRUE(Input.Keypads.empty());
    EXPECT_EQ(PosState, psReceiptOpen);
}

TEST_F(SaleProcs, VoucherAndStaffMealPaymentsStart) {
    struct TCase {
        TAuthAction Action;
        TPaymentMeans Means;
    } cases[] = {{&StartVoucherPayment, pmVoucher}, {&StartDinnerPayment, pmDinner}};
    // The second pass begins in psPayMeans, where the first one ended, so the start of a payment
    // does not depend on the state before it. The quantity is set again each time to show that it
    // is cleared.
    for (const TCase& c : cases) {
        PosSaleLine.Quantity = Rub(1);
        CommandDone = false;
        EXPECT_TRUE(c.Action());
        EXPECT_TRUE(CommandDone);
        EXPECT_EQ(PosPayment.Means, c.Means);
        EXPECT_EQ(PosState, psPayMeans);
        EXPECT_EQ(PosSaleLine.Quantity, 0);
    }
}

TEST_F(SaleProcs, DiscountEntryNeedsTheRightAndFollowsTheSign) {
    struct TCase {
        std::uint32_t Rights;
        int Sign;
        bool Keypad;
        TNumInputKind Kind;
    } cases[] = {
        {urKeyboard | urManualDiscount, 1, true, nikDiscount},
        {urKeyboard | urManualDiscount, -1, true, nikSurcharge},
        {urKeyboard, 1, false, nikDiscount},
    };
    for (const TCase& c : cases) {
        // The rights are replaced, not added to, so the last case has the keyboard right alone and
        // must be refused. Its Kind is a filler that is not compared.
        Users->CurrentUser()->Rights = c.Rights;
        Input.Sign = c.Sign;
        Input.Keypads.clear();
        View.Notes.clear();
        SetPosState(psReceiptOpen);
        // A successful entry pushes a state and nothing in this loop pops it. Emptying the stack
        // keeps one case from running on what the earlier ones left.
        PosStateStackTop = 0;
        CommandDone = false;
        // False is the result in all three cases, so it does not tell whether the keypad opened;
        // the keypad list and the note do.
        EXPECT_FALSE(StartDiscountEntry());
        EXPECT_TRUE(CommandDone);
        if (c.Keypad) {
            ASSERT_EQ(Input.Keypads.size(), 1u);
            EXPECT_EQ(Input.Keypads[0].Kind, c.Kind);
            // The opposite of the password keypad, whose cancel sends no escape.
            EXPECT_TRUE(Input.Keypads[0].CancelSendsEscape);
            EXPECT_EQ(Input.Keypads[0].State, psDiscountEntry);
            EXPECT_TRUE(View.Notes.empty());
        } else {
            EXPECT_TRUE(Input.Keypads.empty());
            EXPECT_EQ(Infos(), (std::vector<std::string>{"Этому пользователю скидка.наценка не разрешена."}));
            EXPECT_EQ(PosState, psReceiptOpen);
        }
    }
}

// ---- the senior-cashier form ------------------------------------------------------------------------------

const std::set<std::string> kEight = {"btnImport",   "btnExport",     "btnItemRet",   "btnItemAnn",
                                      "btnCheckAnn", "btnRetItemUnk", "btnStartView", "btnX1Report"};

struct TFormCase {
    const char* Name;
    TShiftStatus Status;
    TDocState Sale;
    bool CheckDrawer;
    const char* Caption;
    // Lists the buttons expected besides btnSessControl, which the test adds for every row.
    std::set<std::string> Enabled;
};

class SeniorForm : public SaleProcs, public ::testing::WithParamInterface<TFormCase> {};

TEST_P(SeniorForm, ButtonsFollowTheShift) {
    const TFormCase& c = GetParam();
    // The status and the sale's state are written directly, without a real transition, because the
    // form derives its buttons from these values and the drawer setting.
    PosShift.Status = c.Status;
    PosDocument->State = c.Sale;
    PosSettings.CheckDrawerCash = c.CheckDrawer ? 1 : 0;
    // Every button starts enabled, so each one the status disables is seen.
    for (const std::string& b : kEight) Form.Enabled[b] = true;
    RefreshSeniorCashierForm();
    EXPECT_EQ(Form.ButtonCaptions["btnSessControl"], c.Caption);
    std::set<std::string> expected = c.Enabled;
    // This button stays usable in every status and only its caption changes with the action it
    // offers. It has no entry at the start, so the refresh itself has to enable it.
    expected.insert("btnSessControl");
    EXPECT_EQ(Form.EnabledButtons(), expected);
    EXPECT_EQ(Form.Active, "Button11");
    EXPECT_FALSE(Form.PanelEnabled["Panel1"]);
    EXPECT_FALSE(Form.PanelVisible["Panel1"]);
    // A second refresh changes no button.
    Form.EnableCalls.clear();
    RefreshSeniorCashierForm();
    EXPECT_TRUE(Form.EnableCalls.empty());
}

// Seven of the eight buttons. btnExport joins them in the row where an open shift is shown with
// CheckDrawerCash on.
const std::set<std::string> kOpenButtons = {"btnImport",     "btnItemRet",   "btnItemAnn", "btnCheckAnn",
                                            "btnRetItemUnk", "btnStartView", "btnX1Report"};
// Takes the set by value, so the shared constant is not altered.
std::set<std::string> With(std::set<std::string> s, const char* extra) {
    s.insert(extra);
    return s;
}

// On an open shift the sale decides: in dsOpen, dsPaying or dsClosing the session button offers to
// cancel the receipt and the others are off, otherwise it offers the Z report. In an emergency the
// sale no longer counts, as the archived row with an open sale shows.
INSTANTIATE_TEST_SUITE_P(
    Table, SeniorForm,
    ::testing::Values(
        TFormCase{"Closed", ssClosed, dsNone, true, "Новая смена", {}},
        TFormCase{"OpenWithSale", ssOpen, dsOpen, true, "Отменить чек", {}},
        TFormCase{"OpenWhilePaying", ssOpen, dsPaying, true, "Отменить чек", {}},
        TFormCase{"OpenWhileClosing", ssOpen, dsClosing, true, "Отменить чек", {}},
        TFormCase{"OpenAfterSale", ssOpen, dsClosed, false, "Завершить смену ( Z1-отчет )", kOpenButtons},
        TFormCase{"OpenCheckingDrawer", ssOpen, dsNone, true, "Завершить смену ( Z1-отчет )",
                  With(kOpenButtons, "btnExport")},
        TFormCase{"Blocked", ssBlocked, dsNone, true, "Разблокировать", {}},
        TFormCase{"EmergencyCurrent", ssEmergencyCurrent, dsNone, true, "Закрыть", {"btnStartView"}},
        TFormCase{"EmergencyArchived", ssEmergencyArchived, dsOpen, true, "Закрыть", {"btnStartView"}}),
    [](const ::testing::TestParamInfo<TFormCase>& i) { return std::string(i.param.Name); });

TEST_F(SaleProcs, SeniorFormShowsTheShiftsFigures) {
    PosShift.DeskNumber = 7;
    PosShift.ShiftNumber = 42;
    PosShift.Status = ssOpen;
    std::memset(PosShift.RegistrarSerial, 0, sizeof PosShift.RegistrarSerial);
    // A serial of the full sixteen characters, which the label has to show whole.
    std::memcpy(PosShift.RegistrarSerial, "SERIAL0123456789", 16);
    PosShift.ZCounter = 18;
    PosShift.DocCounter = 305;
    PosShift.Totals[0] = Rub(1234.5);
    PosShift.ReturnTotal = Rub(10);
    PosShift.AnnulTotal = Rub(0.05);
    // A negative drawer shows that the sign takes one of the padding places.
    PosShift.Totals[pmCash] = Rub(-3.2);
    // The mode is set before the form is shown, because the caption ends with the request that
    // belongs to it.
    SeniorMode = smCashOut;
    ShowSeniorCashierForm();
    EXPECT_EQ(Form.Shown, 1);
    EXPECT_EQ(Form.Caption, "Старший кассир " + plat::Cp1251ToUtf8(Users->CurrentUserName()) +
                                " - введите сумму выплаты из кассы...");
    // Amounts are right-aligned in nine characters with two decimals: 1234.50 gets two leading
    // spaces and -3.20 gets four. The counters are plain numbers without padding.
    const std::map<std::string, std::string> expected = {
        {"Label2", "7"},          {"Label4", "42"},         {"Label6", "открыта"},
        {"Label16", "SERIAL0123456789"}, {"Label19", "18"}, {"Label20", "305"},
        {"Label8", "  1234.50"},  {"Label10", "    10.00"}, {"Label12", "     0.05"},
        {"Label14", "    -3.20"},
    };
    // The whole map is compared, so an extra label fails the test as much as a wrong one.
    EXPECT_EQ(Form.Labels, expected);
}

TEST_F(SaleProcs, OpenSaleDocumentForwarderOpensOnTheCurrentShift) {
    // SetUp has already opened a sale. It is reset first, and the card flag is raised, so that the
    // state, the shift pointer and the cleared flag must come from this opening.
    ResetSaleDocument(*PosDocument);
    PosEmployeeCardRead = true;
    EXPECT_TRUE(OpenPosSaleDocument());
    EXPECT_EQ(PosDocument->State, dsOpen);
    EXPECT_EQ(PosDocument->Shift, &PosShift);
    EXPECT_FALSE(PosEmployeeCardRead);
}

}  // namespace
}  // namespace procstest
