// The rules behind the settings dialogs, and the setup entry point's copy-in,
// copy-back and failure handling, without any screen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FPtrCopy.h"
#include "FPtrSetup.h"
#include "FPtrStream.h"

namespace {

const std::vector<std::string> kPorts = {"COM1", "COM3"};

// Returned by value, so each test changes its own copy and the shared defaults stay as they are.
TFPtrSettings Block() { return FPtrDefaultSettings(); }

std::string Text(const TFPtrSettings& s, int row) {
    return ShortString(s.Header[row].Text, sizeof s.Header[row].Text);
}

// ---- ports -------------------------------------------------------------------

TEST(SetupPorts, OfferedInTheGivenOrderAndOnlyAsComOneToNine) {
    // COM12 has two digits, COM0 is below the range and LPT1 is no COM port; all three are
    // dropped. COM3 stays ahead of COM1, so the list is not sorted.
    const std::vector<plat::TPortEntry> entries = {
        {"COM3", "/dev/ttyS2"}, {"COM12", "/dev/x"}, {"COM0", "/dev/y"}, {"COM1", "/dev/ttyS0"}, {"LPT1", "/dev/z"}};
    EXPECT_EQ((std::vector<std::string>{"COM3", "COM1"}), OfferedPortNames(entries));
}

TEST(SetupPorts, NoPortMeansTheDialogCannotOpen) {
    // Two ways to have nothing to offer: no entries at all, and entries that the name rule drops.
    for (const auto& entries : {std::vector<plat::TPortEntry>{}, std::vector<plat::TPortEntry>{{"COM12", "/dev/x"}}}) {
        try {
            OfferedPortNames(entries);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << "no failure";
        } catch (const TFPtrSetupError& e) {
            EXPECT_STREQ("Нет информации о доступных п/портах", e.what());
        }
    }
}

// ---- text helpers -----------------------------------------------------------

TEST(SetupText, DigitsAndCharacterCuts) {
    EXPECT_EQ("123", DigitsOnly("12a3"));
    // The bytes of UTF-8 Cyrillic are all 0x80 or higher, so none of them passes for a digit.
    EXPECT_EQ("", DigitsOnly("абв-"));
    EXPECT_EQ("05", DigitsOnly("-05"));
    // The count is in characters, not bytes: four Cyrillic letters take eight bytes in UTF-8, and
    // a cut at byte four would give two letters.
    EXPECT_EQ("Мага", CutChars("Магазин", 4));
    EXPECT_EQ("Магазин", CutChars("Магазин", 34));
    EXPECT_EQ("", CutChars("abc", 0));
    EXPECT_EQ(7u, CharCount("Магазин"));
}

// ---- loading the main dialog ----------------------------------------------------

struct TPortCase {
    const char* Stored;
    int Index;
};

TEST(SetupLoad, PortIsTheStoredOneWhenOfferedElseTheFirst) {
    // "com3" finds COM3, so case is ignored. COM5 is not offered and the empty name matches
    // nothing; both fall back to index 0.
    const TPortCase cases[] = {{"COM3", 1}, {"COM1", 0}, {"COM5", 0}, {"com3", 1}, {"", 0}};
    for (const TPortCase& c : cases) {
        TFPtrSettings s = Block();
        SetShortString(s.PortName, sizeof s.PortName, c.Stored);
        EXPECT_EQ(c.Index, LoadCfgValues(s, kPorts).PortIndex) << c.Stored;
    }
    // With no ports there is no first one to fall back to; -1 is the value that validation reports
    // as a port not chosen.
    EXPECT_EQ(-1, LoadCfgValues(Block(), {}).PortIndex);
}

TEST(SetupLoad, PasswordAndDeskPassTheirFilters) {
    // Loading filters but does not judge: "48a736" comes out as five digits and desk 0 as "00",
    // both left for validation to refuse.
    struct TCase {
        const char* Password;
        int Desk;
        const char* ShownPassword;
        const char* ShownDesk;
    } cases[] = {
        {"480736", 1, "480736", "01"}, {"48a736", 7, "48736", "07"}, {"", 12, "", "12"},
        {"123456", 99, "123456", "99"}, {"12 34", 0, "1234", "00"},
    };
    for (const TCase& c : cases) {
        TFPtrSettings s = Block();
        SetShortString(s.DevicePassword, sizeof s.DevicePassword, c.Password);
        s.DeskNumber = c.Desk;
        const TFPtrCfgValues v = LoadCfgValues(s, kPorts);
        EXPECT_EQ(c.ShownPassword, v.Password) << c.Password;
        EXPECT_EQ(c.ShownDesk, v.Desk) << c.Desk;
    }
}

TEST(SetupLoad, DamagedLengthBytesStayInsideTheirFields) {
    TFPtrSettings s = Block();
    // The password field has room for six characters after its length byte, so a length of 200
    // would read far into the fields behind it if it were trusted.
    s.DevicePassword[0] = static_cast<char>(200);
    s.Header[0].Text[0] = static_cast<char>(250);
    // Every byte after the length is filled, so a read held to the field gives exactly 34
    // characters.
    std::memset(s.Header[0].Text + 1, 'x', sizeof s.Header[0].Text - 1);
    const TFPtrCfgValues v = LoadCfgValues(s, kPorts);
    EXPECT_LE(v.Password.size(), 6u);
    EXPECT_EQ(std::string(34, 'x'), v.Rows[0].Text);
}

TEST(SetupLoad, HeaderRowsInUtf8CutToTheirLimit) {
    TFPtrSettings s = Block();
    SetShortString(s.Header[0].Text, sizeof s.Header[0].Text, "\xCC\xE0\xE3\xE0\xE7\xE8\xED");  // "Магазин"
    SetShortString(s.Header[1].Text, sizeof s.Header[1].Text, std::string(30, 'a'));
    s.Header[1].Bold = 1;
    SetShortString(s.Header[2].Text, sizeof s.Header[2].Text, std::string(34, 'b'));
    // 0xFF counts as bold just as 1 does; the flag is not compared with 1.
    s.Header[3].Bold = 0xFF;
    const TFPtrCfgValues v = LoadCfgValues(s, kPorts);
    EXPECT_EQ("Магазин", v.Rows[0].Text);
    EXPECT_FALSE(v.Rows[0].Bold);
    // The limit depends on the flag: this bold row is cut from 30 to 17, while the 34 characters
    // of the normal row below it stay whole.
    EXPECT_EQ(std::string(17, 'a'), v.Rows[1].Text);
    EXPECT_TRUE(v.Rows[1].Bold);
    EXPECT_EQ(std::string(34, 'b'), v.Rows[2].Text);
    EXPECT_TRUE(v.Rows[3].Bold);
}

// ---- validation -------------------------------------------------------------

TEST(SetupValidate, FirstFailingRuleGivesTheMessage) {
    // Each case fails the rule it names and often later ones too, which fixes the order: port,
    // password length, desk missing, desk zero. The first case breaks three rules and still
    // reports only the port.
    struct TCase {
        int Port;
        const char* Password;
        const char* Desk;
        const char* Message;
    } cases[] = {
        {-1, "", "", "Выберите п/порт"},
        {0, "12345", "", "Длина пароля ФР должна быть 6 символов"},
        {0, "1234567", "1", "Длина пароля ФР должна быть 6 символов"},
        {0, "123456", "", "Укажите номер кассы"},
        {0, "123456", "00", "Нумерация касс начинается с единицы"},
        {0, "123456", "0", "Нумерация касс начинается с единицы"},
        {1, "123456", "7", ""},
        {0, "000000", "99", ""},
    };
    for (const TCase& c : cases) {
        TFPtrCfgValues v;
        v.PortIndex = c.Port;
        v.Password = c.Password;
        v.Desk = c.Desk;
        EXPECT_EQ(c.Message, ValidateSettings(v)) << c.Port << " " << c.Password << " " << c.Desk;
    }
}

// A header text the printer's code page has no form for is never stored as
// '?': the message names each such character once, in order, and keeps OK off.
TEST(SetupValidate, HeaderCharactersOutsideTheCodePageAreNamed) {
    // Two rows are filled so that the order and the duplicates can be checked across rows: the
    // tick mark stands in both but is named once. The last character takes four bytes in UTF-8 and
    // is still named as one.
    struct TCase {
        const char* Row0;
        const char* Row5;
        const char* Message;
    } cases[] = {
        {"Магазин №1 «Ёлка» €", "", ""},
        {"Cafe ✓", "", "Эти символы клише не могут быть напечатаны: ✓"}, {"Café", "", "Эти символы клише не могут быть напечатаны: é"},
        {"日本 ✓", "✓ ok 😀", "Эти символы клише не могут быть напечатаны: 日 本 ✓ 😀"},
    };
    for (const TCase& c : cases) {
        TFPtrCfgValues v;
        v.PortIndex = 0;
        v.Password = "123456";
        v.Desk = "1";
        v.Rows[0].Text = c.Row0;
        v.Rows[5].Text = c.Row5;
        EXPECT_EQ(c.Message, ValidateSettings(v)) << c.Row0;
        TFPtrSettings block = FPtrDefaultSettings();
        const TFPtrSettings before = block;
        // Storing has to agree with validation: it succeeds exactly when the message is empty, and
        // a refusal leaves the block as it was.
        EXPECT_EQ(std::string(c.Message).empty(), StoreCfgValues(v, {"COM1"}, block)) << c.Row0;
        if (*c.Message) {
            EXPECT_EQ(0, std::memcmp(&before, &block, sizeof block)) << c.Row0;
        }
    }
    // The earlier rules come first.
    TFPtrCfgValues v;
    // The password and desk are empty too, so the header rule comes after at least the port rule.
    v.PortIndex = -1;
    v.Rows[0].Text = "✓";
    EXPECT_EQ("Выберите п/порт", ValidateSettings(v));
}

// ---- what OK writes ---------------------------------------------------------

TEST(SetupStore, WritesPortPasswordDeskAndHeaderAndKeepsTheRest) {
    TFPtrSettings s = Block();
    s.Options = 0x0D;
    s.ShiftHours = 12;
    // A marker in bytes the dialog has no control for, so that clearing them would show.
    s.Reserved1[0] = 0x5A;
    TFPtrCfgValues v = LoadCfgValues(s, kPorts);
    v.PortIndex = 1;
    v.Password = "123456";
    v.Desk = "7";
    v.Rows[0] = {"Магазин", true};
    v.Rows[7] = {"x", false};
    // Taken after the fields above were set, as the reference for the part that must not change.
    TFPtrSettings before = s;
    ASSERT_TRUE(StoreCfgValues(v, kPorts, s));

    const auto* b = reinterpret_cast<const unsigned char*>(&s);
    const unsigned char desk[] = {7, 0, 0, 0};
    const unsigned char password[] = {6, '1', '2', '3', '4', '5', '6'};
    const unsigned char port[] = {4, 'C', 'O', 'M', '3'};
    // Seven letters give a length byte of 7 and seven Windows-1251 bytes, although the same text
    // takes 14 bytes in UTF-8.
    const unsigned char row0[] = {7, 0xCC, 0xE0, 0xE3, 0xE0, 0xE7, 0xE8, 0xED};
    EXPECT_EQ(0, std::memcmp(b + 0, desk, sizeof desk));
    EXPECT_EQ(0, std::memcmp(b + 4, password, sizeof password));
    EXPECT_EQ(0, std::memcmp(b + 11, port, sizeof port));
    EXPECT_EQ(0, std::memcmp(b + 16, row0, sizeof row0));
    // A row is 36 bytes: the length, 34 characters and the bold flag at 35. Row 0 starts at 16, so
    // its flag is at 51.
    EXPECT_EQ(1, b[16 + 35]);
    // Row 7 starts at 16 + 7 * 36 = 268, and its flag at 303 is the last byte of the header.
    EXPECT_EQ(1, b[16 + 7 * 36]);
    EXPECT_EQ('x', b[16 + 7 * 36 + 1]);
    EXPECT_EQ(0, b[16 + 7 * 36 + 35]);
    // Registrar parameters, reserved bytes, options and shift length untouched.
    const auto* a = reinterpret_cast<const unsigned char*>(&before);
    EXPECT_EQ(0, std::memcmp(a + 304, b + 304, 324 - 304));
}

TEST(SetupStore, InvalidInputWritesNothing) {
    // Index 5 lies outside the two ports, which can only be seen with the port list that storing
    // is given. Desk "123" has more than the two digits the form would let in.
    struct TCase {
        int Port;
        const char* Password;
        const char* Desk;
    } cases[] = {{-1, "123456", "1"}, {0, "12345", "1"}, {0, "123456", ""}, {0, "123456", "00"}, {5, "123456", "1"},
                 {0, "123456", "123"}};
    for (const TCase& c : cases) {
        TFPtrSettings s = Block();
        TFPtrCfgValues v = LoadCfgValues(s, kPorts);
        v.PortIndex = c.Port;
        v.Password = c.Password;
        v.Desk = c.Desk;
        EXPECT_FALSE(StoreCfgValues(v, kPorts, s)) << c.Port << " " << c.Password << " " << c.Desk;
        // The valid fields of a refused case are not stored either: it is all or nothing.
        EXPECT_EQ(0, std::memcmp(&s, &FPtrDefaultSettings(), sizeof s));
    }
}

TEST(SetupStore, WhatIsStoredOpensAgainAsItWasEntered) {
    TFPtrSettings s = Block();
    TFPtrCfgValues v = LoadCfgValues(s, kPorts);
    v.PortIndex = 1;
    v.Desk = "7";
    // Odd rows are bold with 17 characters and even rows normal with 34. Each is exactly at its
    // limit, so nothing is cut, and each has its own letter, so swapped rows would be noticed.
    for (int i = 0; i < kHeaderLines; ++i) v.Rows[i] = {std::string(i % 2 ? 17 : 34, static_cast<char>('a' + i)), i % 2 == 1};
    // Letters and quotes outside ASCII make the trip from UTF-8 to Windows-1251 and back.
    v.Rows[2].Text = "ООО «Ромашка»";
    ASSERT_TRUE(StoreCfgValues(v, kPorts, s));
    EXPECT_EQ(7, s.DeskNumber);
    const TFPtrCfgValues again = LoadCfgValues(s, kPorts);
    // The desk is the one value that does not return as typed: it is stored as the number 7 and
    // shown with two digits.
    EXPECT_EQ("07", again.Desk);
    EXPECT_EQ(1, again.PortIndex);
    for (int i = 0; i < kHeaderLines; ++i) {
        EXPECT_EQ(v.Rows[i].Text, again.Rows[i].Text) << i;
        EXPECT_EQ(v.Rows[i].Bold, again.Rows[i].Bold) << i;
    }
}

TEST(SetupStore, BoldRowsAreStoredAtMostSeventeenCharacters) {
    TFPtrSettings s = Block();
    TFPtrCfgValues v = LoadCfgValues(s, kPorts);
    // The form would have cut this text, but values can reach storing without a form, so the bold
    // limit is applied there as well.
    v.Rows[4] = {std::string(30, 'z'), true};
    ASSERT_TRUE(StoreCfgValues(v, kPorts, s));
    EXPECT_EQ(std::string(17, 'z'), Text(s, 4));
    EXPECT_EQ(1, s.Header[4].Bold);
}

// ---- the extra dialog ----------------------------------------------------------

TEST(SetupExt, ShiftHourItemsRunFromOneToTwentyFour) {
    const auto items = ShiftHourItems();
    ASSERT_EQ(24u, items.size());
    EXPECT_EQ("01", items.front());
    // Items are padded to two digits, and the item at index i stands for i + 1 hours.
    EXPECT_EQ("05", items[4]);
    EXPECT_EQ("24", items.back());
}

TEST(SetupExt, LoadsOptionBitsFullCutAndShiftLength) {
    // Index is the shift length less one, so 24 hours give 23 and 5 give 4. Cut follows bit 0 of
    // the parameter byte alone: 0xFE is off and 0xFF is on.
    struct TCase {
        std::uint32_t Options;
        std::uint8_t Param03;
        std::uint8_t Hours;
        bool ForcedZ, PrintPrice, PrintQuantity, Detailed, Cut;
        int Index;
    } cases[] = {
        {foPrintPrice, 0x01, 24, false, true, false, false, true, 23},
        {0, 0x00, 1, false, false, false, false, false, 0},
        {foForcedZ | foPrintQuantity, 0xFE, 5, true, false, true, false, false, 4},
        {foDetailedDiscount, 0xFF, 12, false, false, false, true, true, 11},
        // The stored per-line discount bit shows even where the price option disables its box.
        {foPrintPrice | foDetailedDiscount, 0x00, 24, false, true, false, true, false, 23},
        // A shift length out of range leaves "24" selected.
        {0, 0x00, 0, false, false, false, false, false, 23},
        {0, 0x00, 25, false, false, false, false, false, 23},
    };
    for (const TCase& c : cases) {
        TFPtrSettings s = Block();
        s.Options = c.Options;
        s.DeviceParams[1] = c.Param03;
        s.ShiftHours = c.Hours;
        const TFPtrExtValues v = LoadExtValues(s);
        EXPECT_EQ(c.ForcedZ, v.ForcedZ) << c.Options;
        EXPECT_EQ(c.PrintPrice, v.PrintPrice) << c.Options;
        EXPECT_EQ(c.PrintQuantity, v.PrintQuantity) << c.Options;
        EXPECT_EQ(c.Detailed, v.DetailedDiscount) << c.Options;
        EXPECT_EQ(c.Cut, v.CompleteParting) << int(c.Param03);
        EXPECT_EQ(c.Index, v.ShiftIndex) << int(c.Hours);
    }
}

TEST(SetupExt, StoresOnlyTheFourOptionBitsTheCutBitAndTheShiftLength) {
    // The last case has the price option and the detailed discount both set and stores both,
    // giving 0x0F: the form keeps them apart, not this function. In the parameter byte only bit 0
    // moves, as from 0xFE to 0xFF or from 0x80 to 0x81.
    struct TCase {
        TFPtrExtValues Values;
        std::uint32_t Options;
        std::uint8_t Param03Before, Param03After, Hours;
    } cases[] = {
        {{true, false, true, false, true, 4}, foForcedZ | foPrintQuantity, 0xFE, 0xFF, 5},
        {{false, true, false, false, false, 23}, foPrintPrice, 0xFF, 0xFE, 24},
        {{false, false, false, true, false, 0}, foDetailedDiscount, 0x01, 0x00, 1},
        {{true, true, true, true, true, 11}, 0x0F, 0x80, 0x81, 12},
    };
    for (const TCase& c : cases) {
        TFPtrSettings s = Block();
        s.Options = 0xFFFFFF00;  // bits the dialog does not know are cleared
        s.DeviceParams[1] = c.Param03Before;
        TFPtrSettings before = s;
        StoreExtValues(c.Values, s);
        EXPECT_EQ(c.Options, s.Options);
        EXPECT_EQ(c.Param03After, s.DeviceParams[1]);
        EXPECT_EQ(c.Hours, s.ShiftHours);
        // Nothing else moves.
        before.Options = s.Options;
        before.DeviceParams[1] = s.DeviceParams[1];
        before.ShiftHours = s.ShiftHours;
        // The three written fields were made equal above, so this compares all the other bytes,
        // including the rest of the registrar parameters.
        EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
    }
}

TEST(SetupExt, DetailedDiscountOfferedOnlyWithoutThePriceOption) {
    EXPECT_TRUE(DetailedDiscountEnabled(false));
    EXPECT_FALSE(DetailedDiscountEnabled(true));
}

// ---- the setup entry point --------------------------------------------------------

// A dialog that plays the user: edits the block, then ends with OK or Cancel, or throws.
class TFakeSetupDialog final : public IFPtrSetupDialog {
public:
    bool Showable = true;
    bool AnswerOk = true;
    std::function<void(TFPtrSettings&)> Edit;
    // Runs after Edit, so a failure can strike when the block has already been changed.
    std::function<void()> Throw;
    int Runs = 0;
    std::string PortMapFile;
    TKeyboardCallback Keyboard = nullptr;
    // Messages are collected instead of shown, so a test can check both their text and their
    // number.
    std::vector<std::string> Failures;

    bool CanShow() const override { return Showable; }
    // Notes its arguments before anything can throw, then edits the block it was given and ends
    // the way the test asked for.
    bool Run(TFPtrSettings& block, const std::string& portMapFile, TKeyboardCallback keyboard) override {
        ++Runs;
        PortMapFile = portMapFile;
        Keyboard = keyboard;
        if (Edit) Edit(block);
        if (Throw) Throw();
        return AnswerOk;
    }
    void ShowFailure(const std::string& message) override { Failures.push_back(message); }
};

class TSetupEntry : public ::testing::Test {
protected:
    TManualClock Clock;
    // Built on Clock, as Drv is built on both, so the declaration order matters.
    TMemoryPipe Pipe{Clock};
    TZeltaDriver Drv{Pipe.A(), Clock};
    TFakeSetupDialog Dialog;

    // Desk 5 and COM2 both differ from the defaults, so it can be told whether the live block
    // holds the caller's values or its own.
    TFPtrSettings Caller() {
        TFPtrSettings s = FPtrDefaultSettings();
        s.DeskNumber = 5;
        SetShortString(s.PortName, sizeof s.PortName, "COM2");
        return s;
    }
};

TEST_F(TSetupEntry, NoDialogOrNoScreenAnswersFalseAndChangesNothing) {
    // First with no dialog installed, then with one that cannot be shown; both must end the same
    // way.
    for (bool installed : {false, true}) {
        Dialog.Showable = false;
        Drv.SetupDialog = installed ? &Dialog : nullptr;
        TFPtrSettings s = Caller();
        s.Options = 0;
        const TFPtrSettings before = s;
        EXPECT_FALSE(Drv.Setup(&s, sizeof s));
        EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
        // The live block still has the defaults, so the caller's block may be taken in only once
        // it is known that a dialog can be shown.
        EXPECT_EQ(0, std::memcmp(&FPtrDefaultSettings(), &Drv.CurrentSettings, sizeof s));
    }
    EXPECT_EQ(0, Dialog.Runs);
}

TEST_F(TSetupEntry, OkCopiesTheEditedBlockBackCancelDoesNot) {
    Drv.SetupDialog = &Dialog;
    // Edit works on the driver's live block, not on the caller's.
    Dialog.Edit = [](TFPtrSettings& b) {
        EXPECT_EQ(5, b.DeskNumber);  // the caller's block was copied in first
        b.DeskNumber = 42;
    };
    // The second round starts with desk 42 left in the live block by the first. Edit still finds
    // 5, because each call copies the caller's block in again.
    for (bool ok : {true, false}) {
        Dialog.AnswerOk = ok;
        TFPtrSettings s = Caller();
        // True for Cancel as well: the answer says that the dialog ran, not how it ended.
        EXPECT_TRUE(Drv.Setup(&s, sizeof s)) << ok;
        EXPECT_EQ(ok ? 42 : 5, s.DeskNumber);
        // The live block keeps what the dialog wrote in either case.
        EXPECT_EQ(42, Drv.CurrentSettings.DeskNumber);
        EXPECT_EQ("COM2", ShortString(Drv.CurrentSettings.PortName, sizeof Drv.CurrentSettings.PortName));
    }
}

TEST_F(TSetupEntry, WithoutAWholeBlockTheDialogEditsTheLiveBlockOnly) {
    Drv.SetupDialog = &Dialog;
    Dialog.Edit = [](TFPtrSettings& b) { b.ShiftHours = 8; };
    // One byte short of the 324 a whole block has, so it is neither copied in nor written back.
    std::uint8_t shortBlock[323] = {};
    EXPECT_TRUE(Drv.Setup(shortBlock, sizeof shortBlock));
    for (std::uint8_t b : shortBlock) EXPECT_EQ(0, b);
    // The size is right but there is no block, which is handled like a wrong size.
    EXPECT_TRUE(Drv.Setup(nullptr, 324));
    EXPECT_EQ(8, Drv.CurrentSettings.ShiftHours);
    EXPECT_EQ(2, Dialog.Runs);
}

TEST_F(TSetupEntry, TheDialogGetsThePortMapAndTheKeyboard) {
    Drv.SetupDialog = &Dialog;
    Drv.IniPath = "/opt/pos/Zelta240MK.ini";
    // A lambda without captures converts to a plain function pointer, which the driver passes on
    // and the last check compares.
    auto keyboard = [](void*, char*, std::int32_t) -> const char* { return ""; };
    Drv.KeyboardCallback = keyboard;
    TFPtrSettings s = Caller();
    EXPECT_TRUE(Drv.Setup(&s, sizeof s));
    EXPECT_EQ("/opt/pos/Zelta240MK.ini", Dialog.PortMapFile);
    EXPECT_EQ(static_cast<TKeyboardCallback>(keyboard), Dialog.Keyboard);
}

TEST_F(TSetupEntry, AFailureIsShownAndAnswersFalseWithoutCopyingBack) {
    Drv.SetupDialog = &Dialog;
    // The setup error brings its own text. Anything else thrown, here an int, has none that could
    // be shown, so the general text is used.
    struct TCase {
        std::function<void()> Throw;
        const char* Shown;
    } cases[] = {
        {[] { throw TFPtrSetupError("Нет информации о доступных п/портах"); }, "Нет информации о доступных п/портах"},
        {[] { throw 7; }, kSetupFailedText},
    };
    for (const TCase& c : cases) {
        // The dialog is shared by both rounds, so the first round's message must go before the
        // second is counted.
        Dialog.Failures.clear();
        Dialog.Throw = c.Throw;
        // The block is changed before the throw, so the caller's desk of 5 proves that nothing was
        // copied back.
        Dialog.Edit = [](TFPtrSettings& b) { b.DeskNumber = 77; };
        TFPtrSettings s = Caller();
        EXPECT_FALSE(Drv.Setup(&s, sizeof s));
        EXPECT_EQ(5, s.DeskNumber);
        // Compares the whole list, so a message shown twice would fail as well.
        EXPECT_EQ(std::vector<std::string>{c.Shown}, Dialog.Failures);
    }
}

}  // namespace
