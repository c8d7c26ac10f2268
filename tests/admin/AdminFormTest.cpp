// The administrator form: settings and limits in and out of "POS.dat", the
// close questions, the devices, the shift report page and both sizes.
#include <QRegularExpression>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>

#include "AdminFixture.h"
#include "Cp1251.h"
#include "SessnMng.h"

namespace {

// Turns the whole record into a string so that two settings records can be compared byte for byte
// with one EXPECT_EQ. Unused tails of the text fields count too, so an expected record has to be
// built by changing a copy of the original, not by filling in a new one.
std::string Bytes(const TPosSettings& s) { return std::string(reinterpret_cast<const char*>(&s), sizeof s); }

// ---------------------------------------------------------------- opening and closing

TEST_F(AdminFixture, OpeningShowsTheSettingsWithMaskTexts) {
    // The values are put into PosSettings before the form opens, because opening is what copies
    // them to the controls. cmSeniorOnly, for example, must come out as rbtnCancelMCash checked
    // and the other two cancel buttons clear.
    PosSettings.DeskNumber = 5;
    PosSettings.CancelMode = cmSeniorOnly;
    PosSettings.SyncPrinting = 1;
    PosSettings.MaxLines = 42;
    PosSettings.PackButtons = 0;
    RunForm([](TSysAdminForm800& f) {
        EXPECT_EQ(f.sedCashCode->value(), 5);
        EXPECT_EQ(f.Edit4->text(), QStringLiteral("C:\\SPISOK\\SPISOKNEW"));
        EXPECT_EQ(f.Edit5->text(), QStringLiteral("C:\\"));
        EXPECT_EQ(f.Edit3->text(), QString());
        EXPECT_TRUE(f.rbtnCancelMCash->isChecked());
        EXPECT_FALSE(f.rbtnCancelDenied->isChecked());
        EXPECT_FALSE(f.rbtnCancelGranted->isChecked());
        EXPECT_TRUE(f.CheckBox6->isChecked());
        EXPECT_EQ(f.SpinEdit2->value(), 42);
        EXPECT_FALSE(f.CbPackButtons->isChecked());
        // Default limits, padded to the mask with "." as the point.
        const char* expected[8] = {"000.001",     "999.999",     "00000.01",    "99999.99",
                                   "00000000.01", "99999999.99", "00000000.01", "00019999.99"};
        // displayText gives the text together with the characters of the input mask, so leading
        // zeros are part of the comparison. Quantities show three digits on each side of the
        // point, prices five and two, sums eight and two. The index is streamed so that a failure
        // tells which limit was wrong.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(f.LimitEdits()[i]->displayText().toStdString(), expected[i]) << i;
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet3);
        EXPECT_EQ(f.PageControl2->currentWidget(), f.TabSheet7);
        // Filling the controls while opening must not count as a change by the user. If it did,
        // closing an untouched form would ask the save question.
        EXPECT_FALSE(f.Modified);
    });
}

// Takes the driver's counters, the file and the settings as they are before the form, then
// compares after it. No answers are queued, since an unchanged form has nothing to ask.
TEST_F(AdminFixture, ClosingWithoutChangesAsksNothingAndLeavesPosDatUntouched) {
    ASSERT_NE(Config->AppendDeviceRecord(DriverLib("tdrv_alpha"), std::vector<std::uint8_t>(16, 0x33)), 0);
    ASSERT_TRUE(LoadConfig());
    ASSERT_EQ(Devices->Count(), 1);
    // The device has to be open before the counters are read. From this base the form must add one
    // close while it is shown and one open after it has gone.
    Devices->OpenAll();
    TTestDriverControl* ctl = DriverControl("tdrv_alpha");
    ASSERT_NE(ctl, nullptr);
    const int opens = ctl->OpenCalls;
    const int closes = ctl->CloseCalls;
    const std::string before = PosDat();
    const TPosSettings settings = PosSettings;

    RunForm([&](TSysAdminForm800&) {
        EXPECT_EQ(ctl->CloseCalls, closes + 1);  // closed while the form is open
        EXPECT_EQ(ctl->OpenCalls, opens);
    });
    EXPECT_TRUE(View.Notes.empty());
    EXPECT_EQ(PosDat(), before);
    EXPECT_EQ(Bytes(PosSettings), Bytes(settings));
    EXPECT_EQ(ctl->OpenCalls, opens + 1);  // and opened again afterwards
}

// One row of the save test: Change works on the form's controls as a user would, and Expect makes
// the matching change in a copy of the settings. Anything Expect leaves alone must come through
// saving unchanged.
struct TSaveCase {
    // Becomes the end of the generated test name. GoogleTest accepts just letters, digits and
    // underscores there and wants the names unique, which is why 12.34 is written with an
    // underscore.
    const char* Name;
    std::function<void(TSysAdminForm800&)> Change;
    std::function<void(TPosSettings&)> Expect;
};

class SaveSettings : public AdminFixture, public ::testing::WithParamInterface<TSaveCase> {};

// Makes the same change twice, first answering "Нет" and then "Да". The second run starts from the
// original values because the first one has to bring them back, so a case that toggles a check box
// gives the same result in both runs.
TEST_P(SaveSettings, YesWritesTheSettingsRecordAndNoRestoresEverySetting) {
    const TSaveCase& c = GetParam();
    const TPosSettings original = PosSettings;
    TPosSettings expected = original;
    c.Expect(expected);

    // "Нет": nothing is written and the settings in memory are the old ones.
    const std::string before = PosDat();
    // Answers are used up in the order in which the questions come; false is "Нет" and true is
    // "Да". The save question appears when the form closes after the callback has returned.
    View.Answers = {false};
    RunForm([&](TSysAdminForm800& f) {
        c.Change(f);
        EXPECT_TRUE(f.Modified);
    });
    ASSERT_EQ(Notes(nkQuestion), std::vector<std::string>{"Сохранить изменения\r\nконфигурации ?"});
    EXPECT_EQ(PosDat(), before);
    EXPECT_EQ(Bytes(PosSettings), Bytes(original));

    // "Да": the record is rewritten in place and read back the same way.
    View.Notes.clear();
    View.Answers = {true};
    RunForm([&](TSysAdminForm800& f) { c.Change(f); });
    ASSERT_EQ(Notes(nkQuestion).size(), 1u);
    EXPECT_EQ(Bytes(PosSettings), Bytes(expected));
    EXPECT_EQ(Bytes(StoredSettings()), Bytes(expected));
    // An equal length shows that the old settings record was overwritten and no second one was
    // appended.
    EXPECT_EQ(PosDat().size(), before.size());
    // Memory is reset to the defaults before loading, so the match below can come from "POS.dat"
    // alone and not from values left by the form.
    PosSettings = DefaultPosSettings();
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(Bytes(PosSettings), Bytes(expected));
}

// Fills a 260-byte text field as the form is expected to: zeros first, then the text. Without the
// zeros old bytes could stay behind the terminator and break the byte comparison. The text must be
// at most 259 bytes, as strcpy checks no length.
void SetField(char* field, const char* text) {
    std::memset(field, 0, 260);
    std::strcpy(field, text);
}

INSTANTIATE_TEST_SUITE_P(
    AdminForm, SaveSettings,
    ::testing::Values(
        TSaveCase{"PriceTypedAs00012_34",
                  [](TSysAdminForm800& f) { f.edtMinPrice->setText("00012.34"); },
                  [](TPosSettings& s) { s.MinPrice = 123400; }},
        TSaveCase{"EverySum",
                  [](TSysAdminForm800& f) {
                      // Sums are kept in ten-thousandths: 01234.56 becomes 12345600 and
                      // 00000000.10 becomes 1000. The two large sums, 123456789000 and 5000000000,
                      // lie above 4294967295, so this case also fails if a value is squeezed into
                      // 32 bits on its way.
                      f.edtMaxPrice->setText("01234.56");
                      f.edtMinItemSum->setText("00000000.10");
                      f.edtMaxItemSum->setText("12345678.90");
                      f.edtMinPaySum->setText("00000001.00");
                      f.edtMaxPaySum->setText("00500000.00");
                  },
                  [](TPosSettings& s) {
                      s.MaxPrice = 12345600;
                      s.MinItemSum = 1000;
                      s.MaxItemSum = 123456789000;
                      s.MinPaySum = 10000;
                      s.MaxPaySum = 5000000000;
                  }},
        TSaveCase{"Quantities",
                  [](TSysAdminForm800& f) {
                      f.edtMinInputQuantity->setText("000.250");
                      f.edtMaxInputQuantity->setText("050.000");
                  },
                  [](TPosSettings& s) {
                      // Unlike the sums, quantities are stored as plain fractional numbers without
                      // scaling. 0.25 and 50.0 have exact binary forms, so comparing the bytes is
                      // possible here.
                      s.MinQuantity = 0.25;
                      s.MaxQuantity = 50.0;
                  }},
        TSaveCase{"CashierPage",
                  [](TSysAdminForm800& f) {
                      f.rbtnCancelDenied->click();
                      // click() toggles, so the expected values below depend on the starting
                      // settings: SyncPrinting has to begin at 0 to end at 1, and PackButtons at 1
                      // to end at 0. New defaults for either would need a change here.
                      f.CheckBox6->click();
                      f.SpinEdit2->setValue(90);
                      f.CbPackButtons->click();
                  },
                  [](TPosSettings& s) {
                      s.CancelMode = cmForbidden;
                      s.SyncPrinting = 1;
                      s.MaxLines = 90;
                      s.PackButtons = 0;
                  }},
        TSaveCase{"CancelWithSeniorCashier", [](TSysAdminForm800& f) { f.rbtnCancelMCash->click(); },
                  [](TPosSettings& s) { s.CancelMode = cmSeniorOnly; }},
        TSaveCase{"FoldersAsWindows1251",
                  [](TSysAdminForm800& f) {
                      // Cyrillic text enters as Unicode and must be stored as Windows-1251, one
                      // byte per letter. Both path styles, with backslashes and with slashes, go
                      // through without being rewritten.
                      f.Edit4->setText(QStringLiteral("D:\\Почта"));
                      f.Edit5->setText(QStringLiteral("/srv/отчеты"));
                      f.Edit3->setText(QStringLiteral("E:\\COPY"));
                  },
                  [](TPosSettings& s) {
                      SetField(s.IncomingFolder, plat::Utf8ToCp1251("D:\\Почта").c_str());
                      SetField(s.ReportsFolder, plat::Utf8ToCp1251("/srv/отчеты").c_str());
                      SetField(s.ReportCopiesFolder, "E:\\COPY");
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The field has 260 bytes, so of the 300 typed characters 259 are kept and the byte at index 259
// stays zero as the terminator.
TEST_F(AdminFixture, FolderTextIsCutTo259Characters) {
    View.Answers = {true};
    RunForm([](TSysAdminForm800& f) { f.Edit4->setText(QString(300, QLatin1Char('a'))); });
    EXPECT_EQ(std::string(PosSettings.IncomingFolder), std::string(259, 'a'));
    EXPECT_EQ(StoredSettings().IncomingFolder[259], 0);
}

// A configured user's number is the desk number times kUsersPerDesk plus a running number, so a
// new desk means new numbers for these users. The first user goes from 7 * kUsersPerDesk + 1 to 3
// * kUsersPerDesk + 1, in memory and in the file.
TEST_F(AdminFixture, NewDeskNumberRenumbersTheConfiguredUsersAfterTheSecondQuestion) {
    TUserRecord u = MakeUser("Сидорова", "4444");
    Users->AddUser(u);
    ASSERT_NE(Config->AddUserRecord(*Users->ConfigUsers().back()), 0);
    ASSERT_EQ(Users->ConfigUsers().back()->UserNumber, 7 * kUsersPerDesk + 1);
    // Offset of the user's record in "POS.dat". It is taken before the form runs and used
    // afterwards to read the same place, which also shows that the renumbered record did not move.
    const std::int32_t key = Users->ConfigUsers().back()->ConfigOffset;

    // Saving, then "Нет" to the desk question: the form stays open.
    View.Answers = {true, false, true, true};
    bool stayed = false;
    RunForm([&](TSysAdminForm800& f) {
        f.sedCashCode->setValue(3);
        f.btnExit->click();
        // Visibility is noted right after the click, because the form will be closed by the time
        // RunForm returns. The user's number must also be unchanged at this moment: declining the
        // desk question must not renumber anyone.
        stayed = f.isVisible();
        EXPECT_EQ(Users->ConfigUsers().back()->UserNumber, 7 * kUsersPerDesk + 1);
        // Again, with "Да" to both questions.
        f.rbtnCancelGrantedClick();
    });
    EXPECT_TRUE(stayed);
    // The whole list is compared, so the order matters too: the general save question comes first
    // and the desk question second, and a second exit asks both again.
    EXPECT_EQ(Notes(nkQuestion),
              (std::vector<std::string>{"Сохранить изменения\r\nконфигурации ?",
                                        "Номер кассы изменен !\r\nСохранить изменения ?",
                                        "Сохранить изменения\r\nконфигурации ?",
                                        "Номер кассы изменен !\r\nСохранить изменения ?"}));
    EXPECT_EQ(PosSettings.DeskNumber, 3);
    EXPECT_EQ(StoredSettings().DeskNumber, 3);
    EXPECT_EQ(Users->ConfigUsers().back()->UserNumber, 3 * kUsersPerDesk + 1);
    TUserRecord stored{};
    const std::string bytes = PosDat();
    // A record starts with four bytes of its own and the user data follows them, hence key + 4.
    // The bytes are copied into a local record because the string's data need not be aligned for
    // TUserRecord.
    std::memcpy(&stored, bytes.data() + key + 4, sizeof stored);
    EXPECT_EQ(stored.UserNumber, 3 * kUsersPerDesk + 1);
}

// No change is dropped without a word: one made before a note (or another
// window) took the focus still counts when the form is active again.
TEST_F(AdminFixture, ChangeBeforeANoteStillCountsWhenTheFormIsActiveAgain) {
    View.Answers = {true};
    RunForm([](TSysAdminForm800& f) {
        f.edtMinPrice->setText("00001.00");
        EXPECT_TRUE(f.Modified);
        // Activation may run again while the form is open, so it must not reset Modified. If it
        // did, the close would ask nothing and the price of 1.00, stored as 10000, would be lost.
        f.FormActivate();  // the form got the focus back from a note
        EXPECT_TRUE(f.Modified);
    });
    EXPECT_EQ(Notes(nkQuestion), std::vector<std::string>{"Сохранить изменения\r\nконфигурации ?"});
    EXPECT_EQ(PosSettings.MinPrice, 10000);
}

// "Нет" to the desk question keeps the form open with every change: the next
// "Выход" asks again, and nothing is lost on the way.
TEST_F(AdminFixture, DeclinedDeskNumberKeepsTheChangesForTheNextExit) {
    View.Answers = {true, false, true, true};
    // Each note takes the focus; the form gets it back when the note closes.
    View.OnNote = [this](const TRecordedNote&) { Form->FormActivate(); };
    bool stayed = false;
    RunForm([&](TSysAdminForm800& f) {
        f.SpinEdit2->setValue(12);
        f.sedCashCode->setValue(3);
        f.btnExit->click();
        stayed = f.isVisible();
    });
    // View outlives this run of the form, so the hook is removed before anything else can raise a
    // note and activate the form through it.
    View.OnNote = nullptr;
    EXPECT_TRUE(stayed);
    // Two exits with two questions each. The line limit of 12 was typed before the refused exit
    // and is not typed again, so finding it stored shows that the refusal kept it.
    EXPECT_EQ(Notes(nkQuestion).size(), 4u);
    EXPECT_EQ(PosSettings.DeskNumber, 3);
    EXPECT_EQ(PosSettings.MaxLines, 12);
    EXPECT_EQ(StoredSettings().MaxLines, 12);
}

// A minimum above its maximum is never stored: saving is refused with a note
// naming the limit, and the form stays open on it.
TEST_F(AdminFixture, MinimumAboveItsMaximumIsRefusedWithANote) {
    const struct {
        const char* Min;
        const char* Max;
        const char* Text;
        const char* Name;
    } pairs[] = {
        {"edtMinInputQuantity", "edtMaxInputQuantity", "200.000", "Мин. количество товара для ввода"},
        {"edtMinPrice", "edtMaxPrice", "99999.99", "Мин. цена товара"},
        {"edtMinItemSum", "edtMaxItemSum", "99999999.99", "Мин. сумма по товару"},
        {"edtMinPaySum", "edtMaxPaySum", "99999999.99", "Мин. сумма платежа"},
    };
    // Each pass exits twice. The first exit has the minimum above the maximum and is refused after
    // the save question; the second, made as the callback ends, has them equal and goes through.
    // That is why two answers are queued and two questions are expected.
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.Min);
        View.Notes.clear();
        View.Answers = {true, true};
        const TPosSettings before = PosSettings;
        bool stayed = false;
        QWidget* focus = nullptr;
        RunForm([&](TSysAdminForm800& f) {
            auto* min = f.findChild<QLineEdit*>(QString::fromLatin1(p.Min));
            auto* max = f.findChild<QLineEdit*>(QString::fromLatin1(p.Max));
            const QString maxText = max->text();
            // Builds a maximum below the minimum that still fits the mask: digits 1 to 9 become 0,
            // then the first character becomes 1. "200.000" gives "100.000" and "99999.99" gives
            // "10000.00".
            max->setText(QString::fromLatin1(p.Text).replace(QRegularExpression("[1-9]"), "0").replace(0, 1, "1"));
            min->setText(QString::fromLatin1(p.Text));
            f.btnExit->click();
            stayed = f.isVisible();
            focus = f.focusWidget();
            EXPECT_EQ(focus, min);
            // The old maximum has to return before the minimum is copied from it. With the lowered
            // value left in place the pair would be equal too, but the stored maximum would differ
            // from the one before the pass.
            max->setText(maxText);
            min->setText(max->text());  // equal is allowed
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(Notes(nkInformation),
                  std::vector<std::string>{std::string("Минимальное значение больше максимального !\r\n") + p.Name});
        EXPECT_EQ(Notes(nkQuestion).size(), 2u);
        EXPECT_EQ(StoredSettings().MaxPaySum, before.MaxPaySum);
        // The pass ended by saving a minimum equal to its maximum. The settings in memory are put
        // back so that the next pair opens with the original limits.
        PosSettings = before;
    }
}

TEST_F(AdminFixture, SaveFailureIsReportedAndTheNewValuesStayInMemory) {
    // A configuration manager whose "POS.dat" cannot be opened.
    TTempDir broken;
    // A directory takes the name of the file, so opening "POS.dat" for writing must fail whatever
    // rights the test runs with.
    std::filesystem::create_directory(broken / "POS.dat");
    TUserManager otherUsers;
    TConfigManager brokenConfig(broken.path(), broken.path(), otherUsers);
    View.Notes.clear();
    View.Answers = {true};
    RunForm([&](TSysAdminForm800& f) {
        f.SpinEdit2->setValue(12);
        // The manager is exchanged after the form has opened and before it closes, so that just
        // the saving meets the broken folder.
        PosConfig = &brokenConfig;
    });
    // PosConfig must point to the fixture's manager again before brokenConfig is destroyed at the
    // end of the test, or it would be left dangling.
    PosConfig = Config.get();
    EXPECT_EQ(Notes(nkError), std::vector<std::string>{"Ошибка при сохранении файла конфигурации !"});
    EXPECT_EQ(PosSettings.MaxLines, 12);
}

// ---------------------------------------------------------------- limit check

TEST_F(AdminFixture, LimitEditLeftWithBlanksShowsTheFormatErrorAndKeepsTheFocus) {
    RunForm([&](TSysAdminForm800& f) {
        for (QLineEdit* edit : f.LimitEdits()) {
            View.Notes.clear();
            const QString text = edit->text();
            edit->clear();
            // One handler serves all limit edits and gets the edit as its argument. It returns
            // false for text that cannot be read and leaves the focus in that edit; with the old
            // text back it returns true.
            EXPECT_FALSE(f.edtMinInputQuantityExit(edit)) << edit->objectName().toStdString();
            EXPECT_EQ(Notes(nkError), std::vector<std::string>{"Некорректный формат ввода !"});
            EXPECT_EQ(f.focusWidget(), edit);
            edit->setText(text);
            EXPECT_TRUE(f.edtMinInputQuantityExit(edit));
        }
        // Leaving an edit through the focus runs the same check.
        View.Notes.clear();
        // Qt moves the focus just to a widget that can be seen, so both page controls are first
        // turned to the page with the limits. Otherwise setFocus would not trigger the leave
        // check.
        f.PageControl1->setCurrentWidget(f.TabSheet3);
        f.PageControl2->setCurrentWidget(f.TabSheet2);
        f.edtMaxPrice->setFocus();
        // A blank between digits counts as unreadable, just as an empty edit does. Moving on to
        // edtMinPrice then shows the error, and the focus comes back to edtMaxPrice.
        f.edtMaxPrice->setText("12 34.56");
        f.edtMinPrice->setFocus();
        EXPECT_EQ(Notes(nkError), std::vector<std::string>{"Некорректный формат ввода !"});
        EXPECT_EQ(f.focusWidget(), f.edtMaxPrice);
        f.edtMaxPrice->setText("00100.00");
    });
}

// An unreadable limit does not block the closing. MaxPrice keeps its previous value, while the
// readable 00002.00 is saved as 20000.
TEST_F(AdminFixture, ClosingWithAnUnreadableLimitKeepsThatLimitAndSavesTheRest) {
    View.Answers = {true};
    RunForm([](TSysAdminForm800& f) {
        f.edtMaxPrice->clear();
        f.edtMinPrice->setText("00002.00");
    });
    EXPECT_EQ(PosSettings.MaxPrice, DefaultPosSettings().MaxPrice);
    EXPECT_EQ(PosSettings.MinPrice, 20000);
    EXPECT_EQ(StoredSettings().MaxPrice, DefaultPosSettings().MaxPrice);
}

// ---------------------------------------------------------------- devices

TEST_F(AdminFixture, AddingADriverListsItOnceAndStoresItsRecord) {
    RunForm([&](TSysAdminForm800& f) {
        // NextFile is the file the replaced chooser hands back. Beta is added first and still ends
        // up on the second line, so a line number in the list does not tell the order of adding.
        NextFile = QString::fromStdString(DriverLib("tdrv_beta"));
        f.Button5->click();
        NextFile = QString::fromStdString(DriverLib("tdrv_alpha"));
        f.Button5->click();
        ASSERT_EQ(f.ListBox2->count(), 2);
        EXPECT_EQ(f.ListBox2->item(0)->text(), QStringLiteral("Alpha device"));
        EXPECT_EQ(f.ListBox2->item(1)->text(), QStringLiteral("Beta device"));
        // Holds the full contents of "POS.dat", not a length, so the later comparison notices any
        // changed byte.
        const std::string size = PosDat();
        // The same description again, a file that is no library, no file chosen.
        for (const char* lib : {"tdrv_alpha", "tdrv_dup", "notalib"}) {
            NextFile = QString::fromStdString(DriverLib(lib));
            f.Button5->click();
        }
        // An empty name plays the part of a cancelled chooser. This and the three refusals above
        // must pass without a note, which the empty list of notes confirms.
        NextFile.clear();
        f.Button5->click();
        EXPECT_EQ(f.ListBox2->count(), 2);
        EXPECT_EQ(PosDat(), size);
    });
    EXPECT_TRUE(View.Notes.empty());
    ASSERT_FALSE(Chooser.empty());
    EXPECT_EQ(Chooser[0].Folder, QString::fromStdString(Program.path()));
    EXPECT_TRUE(Chooser[0].Filter.startsWith(QStringLiteral("Драйверы внешних устройств")));
    EXPECT_TRUE(Chooser[0].Filter.contains(QStringLiteral("*.so")));
    EXPECT_TRUE(Chooser[0].Filter.contains(QStringLiteral("*.dll")));
    EXPECT_TRUE(Devices->Device(0)->Opened());  // opened with the others at the close

    // Both are stored as device records of "POS.dat".
    EXPECT_EQ(StoredRecords(crDevice).size(), 2u);
}

TEST_F(AdminFixture, RemovingADeviceMarksItsRecordDeletedWithoutAQuestion) {
    const std::int32_t key = Config->AppendDeviceRecord(DriverLib("tdrv_alpha"), std::vector<std::uint8_t>(16, 1));
    ASSERT_NE(key, 0);
    ASSERT_TRUE(LoadConfig());
    RunForm([&](TSysAdminForm800& f) {
        ASSERT_EQ(f.ListBox2->count(), 1);
        f.ListBox2->clearSelection();
        // Without a current row the button must do nothing. The row is set to -1 explicitly,
        // because clearing the selection alone can leave a current row in a Qt list.
        f.ListBox2->setCurrentRow(-1);
        f.Button6->click();  // nothing selected: nothing happens
        EXPECT_EQ(Devices->Count(), 1);
        f.ListBox2->setCurrentRow(0);
        f.Button6->click();
        EXPECT_EQ(f.ListBox2->count(), 0);
        EXPECT_EQ(Devices->Count(), 0);
    });
    EXPECT_TRUE(View.Notes.empty());
    // The fourth byte of a record holds its kind. Deleting changes that byte to crDeleted and
    // leaves the record in its place, so the offsets of later records stay valid.
    EXPECT_EQ(static_cast<std::uint8_t>(PosDat()[key + 3]), crDeleted);
}

TEST_F(AdminFixture, SetupRewritesTheDeviceRecordWithItsBlock) {
    const std::int32_t key = Config->AppendDeviceRecord(DriverLib("tdrv_alpha"), std::vector<std::uint8_t>(16, 1));
    ASSERT_TRUE(LoadConfig());
    RunForm([&](TSysAdminForm800& f) {
        // Changes the block in memory alone. The first press has no row selected and must leave
        // the 0x01 bytes in the file; the second, with row 0, writes the 0x77 bytes.
        Devices->Device(0)->Settings().assign(16, 0x77);
        f.ListBox2->clearSelection();
        f.ListBox2->setCurrentRow(-1);
        f.Button7->click();
        EXPECT_EQ(PosDat().substr(key + 4 + kDriverPathSize, 16), std::string(16, 0x01));
        f.ListBox2->setCurrentRow(0);
        f.Button7->click();
        // The block lies behind the four leading bytes of the record and the fixed-size driver
        // path, hence key + 4 + kDriverPathSize.
        EXPECT_EQ(PosDat().substr(key + 4 + kDriverPathSize, 16), std::string(16, 0x77));
    });
}

// ---------------------------------------------------------------- shift report page

class AdminShiftFixture : public AdminFixture {
protected:
    // Writes a real shift file for the form to load and points the reports folder at a temporary
    // one. The file name repeats the header, 0004 for the desk and 017 for the shift, and the file
    // is closed before the form opens it.
    void SetUp() override {
        AdminFixture::SetUp();
        std::filesystem::create_directories(Program / "Sessions");
        TSessionManager file;
        file.Header.DeskNumber = 4;
        file.Header.ShiftNumber = 17;
        file.Header.ZCounter = 250;
        std::strcpy(file.Header.RegistrarSerial, "ZT240-0099");
        file.Header.OpenTime = 45000.5;
        file.Header.LastDocTime = 45000.75;
        file.Header.Totals[0] = 5'000'000;
        file.Header.OpenRegistrarTotal = 1'000'000;
        file.Header.Totals[8] = 3'000'000;
        file.Header.Totals[1] = 1'000'000;
        file.Header.ReturnTotal = 125'000;
        file.Header.AnnulTotal = 50'000;
        file.Header.Status = ssEmergencyArchived;
        ShiftPath = Program / "Sessions/0004_017.bad";
        ASSERT_TRUE(file.CreateShiftFile(ShiftPath));
        file.CloseShiftFile();
        std::filesystem::create_directories(Reports.path());
        std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
        std::strcpy(PosSettings.ReportsFolder, Reports.path().c_str());
    }
    // Collects the value labels in one fixed order, so a whole page can be compared with a single
    // list. Label18 and Label20 are left out and tested just for being empty or filled.
    std::vector<QString> ValueLabels(const TSysAdminForm800& f) const {
        std::vector<QString> out;
        for (QLabel* l : {f.Label10, f.Label12, f.Label14, f.Label16, f.Label30, f.Label28, f.Label22, f.Label24,
                          f.Label26})
            out.push_back(l->text());
        return out;
    }
    std::string ShiftPath;
    TTempDir Reports;
};

TEST_F(AdminShiftFixture, LoadShowsTheShiftReportWritesAFileAndUnloadClearsToZeros) {
    RunForm([&](TSysAdminForm800& f) {
        EXPECT_TRUE(f.Button11->isEnabled());
        EXPECT_FALSE(f.Button12->isEnabled());
        EXPECT_FALSE(f.Button13->isEnabled());
        NextFile = QString::fromStdString(ShiftPath);
        f.Button11->click();
        EXPECT_FALSE(f.Button11->isEnabled());
        EXPECT_TRUE(f.Button12->isEnabled());
        EXPECT_TRUE(f.Button13->isEnabled());
        // Amounts are in ten-thousandths: 3,000,000 shows as 300.00 and 125,000 as 12.50. The
        // 400.00 agrees with the header both ways, as 5,000,000 less 1,000,000 and as 3,000,000
        // plus 1,000,000. Keep both true when changing the figures in SetUp.
        EXPECT_EQ(ValueLabels(f), (std::vector<QString>{"4", "17", "ZT240-0099", "250", "300.00", "100.00",
                                                        "400.00", "12.50", "5.00"}));
        EXPECT_FALSE(f.Label18->text().isEmpty());
        EXPECT_FALSE(f.Label20->text().isEmpty());

        f.Button12->click();
        EXPECT_TRUE(f.Button12->isEnabled());
        const std::filesystem::path otchet = std::filesystem::path(Reports.path()) / "otchet";
        ASSERT_TRUE(std::filesystem::exists(otchet));
        EXPECT_FALSE(std::filesystem::is_empty(otchet));

        // Puts text into the memo so that finding it empty after the unload proves that it was
        // cleared.
        f.Memo2->appendPlainText(QStringLiteral("x"));
        f.Button13->click();
        EXPECT_TRUE(f.Button11->isEnabled());
        EXPECT_FALSE(f.Button12->isEnabled());
        EXPECT_FALSE(f.Button13->isEnabled());
        EXPECT_EQ(ValueLabels(f),
                  (std::vector<QString>{"0", "0", "", "0", "0.00", "0.00", "0.00", "0.00", "0.00"}));
        EXPECT_TRUE(f.Label18->text().isEmpty());
        EXPECT_TRUE(f.Label20->text().isEmpty());
        EXPECT_TRUE(f.Memo2->toPlainText().isEmpty());
    });
    ASSERT_FALSE(Chooser.empty());
    EXPECT_EQ(Chooser[0].Folder, QString::fromStdString(Program / "Sessions"));
    EXPECT_TRUE(Chooser[0].Filter.contains(QStringLiteral("*.bad")));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(AdminShiftFixture, ClosingTheFormFreesTheLoadedShift) {
    RunForm([&](TSysAdminForm800& f) {
        NextFile = QString::fromStdString(ShiftPath);
        f.Button11->click();
        EXPECT_NE(f.AdminShiftFile(), nullptr);
    });
    // The form object stays alive after it closes, so its state can still be read here. Closing
    // must do the same as the unload button: free the shift, reset the labels and enable loading
    // again.
    EXPECT_EQ(Form->AdminShiftFile(), nullptr);
    EXPECT_TRUE(Form->Button11->isEnabled());
    EXPECT_FALSE(Form->Button12->isEnabled());
    EXPECT_TRUE(Form->Label18->text().isEmpty());
    EXPECT_EQ(Form->Label12->text(), QStringLiteral("0"));
}

TEST_F(AdminShiftFixture, AFileThatIsNoShiftCannotBeLoaded) {
    Program.Write("Sessions/garbage.dat", std::string(50, 'x'));
    RunForm([&](TSysAdminForm800& f) {
        NextFile = QString::fromStdString(Program / "Sessions/garbage.dat");
        f.Button11->click();
        EXPECT_TRUE(f.Button11->isEnabled());
        EXPECT_FALSE(f.Button12->isEnabled());
        EXPECT_FALSE(f.Button13->isEnabled());
    });
    const auto errors = Notes(nkError);
    ASSERT_FALSE(errors.empty());
    // Just the last error is compared, since reading the bad file may report something of its own
    // before the form adds this message.
    EXPECT_EQ(errors.back(), "Невозможно загрузить смену !");
}

TEST_F(AdminShiftFixture, ReportWithoutAReportsFolderIsReportedAndStaysDisabled) {
    // Undoes the folder given by SetUp. Loading still works; the report fails, and Button12 goes
    // disabled although the shift is loaded, whereas after a successful report it stays enabled.
    std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
    RunForm([&](TSysAdminForm800& f) {
        NextFile = QString::fromStdString(ShiftPath);
        f.Button11->click();
        f.Button12->click();
        EXPECT_FALSE(f.Button12->isEnabled());
        EXPECT_FALSE(f.Memo2->toPlainText().isEmpty());  // the report's own note about the folder
    });
    EXPECT_EQ(Notes(nkInformation),
              std::vector<std::string>{"Ошибка при создании отчета !\r\nНеверно задан путь к папке отчетов."});
}

// ---------------------------------------------------------------- both sizes

struct TPlaceCase {
    const char* Name;
    // The expected geometry in both sizes. The smaller one is 0.8 of the larger, rounded: a width
    // of 784 gives 627.2 and so 627, a height of 516 gives 412.8 and so 413.
    QRect Rect800;
    QRect Rect640;
};

TEST_F(AdminFixture, BothSizesPlaceTheirControlsFromTheirTables) {
    const TPlaceCase cases[] = {
        {"PageControl1", {4, 4, 784, 516}, {3, 3, 627, 413}},
        {"btnExit", {652, 528, 132, 37}, {522, 422, 106, 30}},
        {"Button12", {280, 196, 220, 36}, {224, 157, 176, 29}},
        {"edtMinPrice", {16, 86, 130, 28}, {13, 69, 104, 22}},
        {"lbxUsers", {8, 8, 300, 468}, {6, 6, 240, 374}},
        {"btnApplyUser", {474, 396, 140, 36}, {379, 317, 112, 29}},
    };
    // Class 1 makes the 800 form and class 0 the 640 one. As 0 comes last, the smaller form is the
    // one left for the showing below.
    for (std::uint8_t screenClass : {std::uint8_t{1}, std::uint8_t{0}}) {
        MakeForm(screenClass);
        EXPECT_EQ(Form->objectName(), screenClass ? QStringLiteral("SysAdminForm800") : QStringLiteral("SysAdminForm640"));
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Администратор системы"));
        for (const TPlaceCase& c : cases) {
            auto* w = Form->findChild<QWidget*>(QString::fromLatin1(c.Name));
            ASSERT_NE(w, nullptr) << c.Name;
            EXPECT_EQ(w->geometry(), screenClass ? c.Rect800 : c.Rect640) << c.Name << " class " << int(screenClass);
        }
        EXPECT_EQ(Form->PageControl1->tabText(0), QStringLiteral("Отчеты"));
        EXPECT_EQ(Form->PageControl1->tabText(1), QStringLiteral("Конфигурация"));
        EXPECT_EQ(Form->PageControl1->tabText(2), QStringLiteral("Пароли"));
        EXPECT_EQ(Form->PageControl2->tabText(0), QStringLiteral("Кассир"));
        EXPECT_EQ(Form->PageControl2->tabText(1), QStringLiteral("Система"));
        EXPECT_EQ(Form->PageControl2->tabText(2), QStringLiteral("Ограничения"));
        EXPECT_EQ(Form->Button12->text(), QStringLiteral("Выполнить отчет"));
    }
    // Either size opens and closes through the processor's entry.
    SysAdminForm800 = Form.get();
    // ShowAdministratorForm returns after the form has closed, so the exit click must come from
    // inside its event loop. The timer looks every millisecond until the form is visible, and
    // stops before clicking so that it cannot click a second time.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
        if (Form->isVisible()) {
            timer->stop();
            timer->deleteLater();
            Form->btnExit->click();
        }
    });
    timer->start(1);
    ShowAdministratorForm();
    EXPECT_FALSE(Form->isVisible());
    // Clears the global pointer, because the form belongs to the fixture and is destroyed with it.
    SysAdminForm800 = nullptr;
}

}  // namespace
