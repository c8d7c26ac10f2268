// The Qt settings dialogs on the offscreen platform: controls loaded from a
// block, filtering and validation while typing, what OK and Cancel leave in
// the block, the extra dialog's option bits, and the keyboard button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

#include "Cp1251.h"
#include "FormFont.h"
#include "DialogHelpers.h"
#include "FPtrCopy.h"
#include "FPtrStream.h"
#include "dlin_fptr_cfg_ext.h"

namespace {

// COM7 is deliberately absent, so a test can store a port that is not offered. Index 1 is COM3,
// which differs from the default block's COM1.
const std::vector<std::string> kPorts = {"COM1", "COM3"};

std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// The main form on a block, shown (not modally) so a test can work its controls.
class TCfgFormTest : public ::testing::Test {
protected:
    // The form holds a pointer to this block and writes into it on OK. It is declared before Form
    // because members are destroyed in reverse order, so the block outlives the form.
    TFPtrSettings Block = FPtrDefaultSettings();
    std::unique_ptr<TFPtrCfgForm> Form;

    // May be called again within one test: the old form is replaced by a new one that reads the
    // block afresh, which is how the tests check what was stored. show() returns at once, where
    // exec() would block the test.
    void Open(TKeyboardCallback keyboard = nullptr, void* host = nullptr) {
        Form = std::make_unique<TFPtrCfgForm>(&Block, kPorts, keyboard, host);
        Form->show();
    }
    // Types the text; what the test keyboard cannot type (Cyrillic) is inserted as typed text.
    void Retype(QLineEdit* edit, const char* text) {
        // Emptied first, or the new text would be appended to the old and run into the edit's
        // length limit.
        edit->clear();
        const QString t = QString::fromUtf8(text);
        bool ascii = true;
        // A single character from 128 up sends the whole text through insert(), in one piece at
        // the cursor. Otherwise keyClicks() sends a key at a time, so the form validates after
        // every character.
        for (QChar c : t) ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, t);
        else
            edit->insert(t);
    }
    // The form puts its validation message here; an empty string means that no rule fails.
    std::string Status() const { return U(Form->StatusBar->currentMessage()); }
    void TearDown() override {
        // Form is null when a test ends before its first Open().
        if (Form) Form->close();
    }
};

TEST_F(TCfgFormTest, OpensOnTheBlockWithItsCaptionsAndControls) {
    Open();
    EXPECT_EQ("Настройка фискального регистратора \"Зелта-240МК\"", U(Form->windowTitle()));
    EXPECT_EQ(2, Form->PortComboBox->count());
    EXPECT_EQ("COM1", U(Form->PortComboBox->currentText()));
    EXPECT_EQ("480736", U(Form->PassEdit->text()));
    EXPECT_EQ(QLineEdit::Password, Form->PassEdit->echoMode());
    EXPECT_EQ(6, TFPtrCfgForm::MaxLength(Form->PassEdit));
    EXPECT_EQ("01", U(Form->NPOSEdit->text()));
    EXPECT_EQ(2, TFPtrCfgForm::MaxLength(Form->NPOSEdit));
    // The tag tells the header rows, which carry their index 0 to 7, from these two edits, which
    // carry -1.
    EXPECT_EQ(-1, Form->PassEdit->property("tag").toInt());
    EXPECT_EQ(-1, Form->NPOSEdit->property("tag").toInt());
    for (int i = 0; i < kHeaderLines; ++i) {
        EXPECT_EQ(i, Form->HeaderEdit[i]->property("tag").toInt());
        EXPECT_EQ(34, TFPtrCfgForm::MaxLength(Form->HeaderEdit[i]));
        EXPECT_TRUE(Form->HeaderEdit[i]->text().isEmpty());
        EXPECT_FALSE(Form->HeaderCheckBox[i]->isChecked());
    }
    EXPECT_EQ("OK", U(Form->OkButton->text()));
    EXPECT_TRUE(Form->OkButton->isDefault());
    EXPECT_TRUE(Form->OkButton->isEnabled());
    EXPECT_EQ("Отмена", U(Form->CancelButton->text()));
    EXPECT_EQ("Дополнительно ...", U(Form->OpenExtDlgButton->text()));
    EXPECT_FALSE(Form->PreviewButton->isVisible());
    EXPECT_FALSE(Form->bScrKbd->isVisible());
    EXPECT_EQ("", Status());
    for (const char* caption : {"Последовательный/порт", "Пароль управления", "№ кассы", "Клише", "Жирный шрифт"}) {
        bool found = false;
        // A caption counts as found when one label has exactly this text; which label it is does
        // not matter.
        for (QLabel* l : Form->findChildren<QLabel*>()) found = found || U(l->text()) == caption;
        EXPECT_TRUE(found) << caption;
    }
}

TEST_F(TCfgFormTest, LayoutFollowsTheRowsAndTheBevel) {
    Open();
    const int h = Form->HeaderEdit[0]->height();
    for (int i = 1; i < kHeaderLines; ++i) {
        EXPECT_EQ(Form->HeaderEdit[0]->x(), Form->HeaderEdit[i]->x());
        EXPECT_EQ(Form->HeaderEdit[0]->width(), Form->HeaderEdit[i]->width());
        // Rows sit two pixels apart. Eight rows with seven gaps take 8h + 14 pixels, which leaves
        // 37 of the bevel's 8h + 51 for its margins.
        EXPECT_EQ(Form->HeaderEdit[i - 1]->y() + h + 2, Form->HeaderEdit[i]->y());
    }
    const QRect bevel = Form->HeaderBevel->geometry();
    EXPECT_EQ(8 * h + 51, bevel.height());
    // Uses top() + height() because QRect::bottom() is one pixel less, being the last row inside
    // the rectangle.
    EXPECT_EQ(bevel.top() + bevel.height() + Form->StatusBar->height() + 30, Form->height());
    EXPECT_LE(Form->HeaderEdit[7]->geometry().bottom(), bevel.bottom());
}

TEST_F(TCfgFormTest, StoredPortSelectedWhenOfferedElseTheFirst) {
    // COM3 is in kPorts and is shown as stored. COM7 is not, so the list falls back to its first
    // entry, COM1.
    for (auto [stored, shown] : {std::pair{"COM3", "COM3"}, std::pair{"COM7", "COM1"}}) {
        SetShortString(Block.PortName, sizeof Block.PortName, stored);
        Open();
        EXPECT_EQ(shown, U(Form->PortComboBox->currentText())) << stored;
    }
}

TEST_F(TCfgFormTest, PasswordKeepsDigitsAndIsValidatedWhileTyped) {
    Open();
    // The letter is dropped as it is typed, so three digits remain and the length rule fails.
    // Adding "45" makes five, still too short, and "6" makes the six that turn OK on again.
    Retype(Form->PassEdit, "12a3");
    EXPECT_EQ("123", U(Form->PassEdit->text()));
    EXPECT_EQ("Длина пароля ФР должна быть 6 символов", Status());
    EXPECT_FALSE(Form->OkButton->isEnabled());
    QTest::keyClicks(Form->PassEdit, "45");
    EXPECT_FALSE(Form->OkButton->isEnabled());
    QTest::keyClicks(Form->PassEdit, "6");
    EXPECT_EQ("123456", U(Form->PassEdit->text()));
    EXPECT_EQ("", Status());
    EXPECT_TRUE(Form->OkButton->isEnabled());
    // A seventh digit is stopped by the edit's limit of six, so the valid password is not
    // disturbed.
    QTest::keyClicks(Form->PassEdit, "7");
    EXPECT_EQ("123456", U(Form->PassEdit->text()));
}

TEST_F(TCfgFormTest, DeskMessagesAndAPastedTextIsFiltered) {
    Open();
    // Typed is what goes in, Shown what the filter and the limit of two leave, and Message what
    // the status bar then says. An empty Message also means that OK must be enabled.
    struct TCase {
        const char* Typed;
        const char* Shown;
        const char* Message;
    } cases[] = {
        {"", "", "Укажите номер кассы"},
        {"00", "00", "Нумерация касс начинается с единицы"},
        {"x7", "7", ""},
        {"123", "12", ""},
    };
    for (const TCase& c : cases) {
        // Retype() empties the edit first, so no case depends on the one before it.
        Retype(Form->NPOSEdit, c.Typed);
        EXPECT_EQ(c.Shown, U(Form->NPOSEdit->text())) << c.Typed;
        EXPECT_EQ(c.Message, Status()) << c.Typed;
        EXPECT_EQ(*c.Message == 0, Form->OkButton->isEnabled()) << c.Typed;
    }
    // Text set from outside passes the same filter.
    Form->NPOSEdit->setText("4-5");
    // The filter must see all three characters before the limit of two applies. Cutting first
    // would leave "4-" and then only "4".
    EXPECT_EQ("45", U(Form->NPOSEdit->text()));
}

TEST_F(TCfgFormTest, BoldCutsTheRowToSeventeenAndUntickingAllowsThirtyFourAgain) {
    // Thirty characters fit a normal row's 34 but not a bold row's 17, so the tick has something
    // to cut.
    SetShortString(Block.Header[1].Text, sizeof Block.Header[1].Text, std::string(30, 'a'));
    Open();
    QLineEdit* row = Form->HeaderEdit[1];
    EXPECT_EQ(30, row->text().size());
    // Ticking lowers the limit from 34 to 17, cuts the text already there and turns the edit's own
    // font bold.
    ClickBox(Form->HeaderCheckBox[1]);
    ASSERT_TRUE(Form->HeaderCheckBox[1]->isChecked());
    EXPECT_EQ(17, row->text().size());
    EXPECT_EQ(17, TFPtrCfgForm::MaxLength(row));
    EXPECT_TRUE(row->font().bold());
    ClickBox(Form->HeaderCheckBox[1]);
    EXPECT_EQ(17, row->text().size());  // the cut characters do not come back
    EXPECT_EQ(34, TFPtrCfgForm::MaxLength(row));
    EXPECT_FALSE(row->font().bold());
    // The 17 characters left plus 20 typed would make 37; the last three are refused at the limit
    // of 34.
    QTest::keyClicks(row, QString(20, 'b'));
    EXPECT_EQ(34, row->text().size());
}

// No click happens here, so loading the block has to apply the bold limit and font itself: 25
// characters come in and 17 are shown.
TEST_F(TCfgFormTest, StoredBoldRowOpensBoldAndCut) {
    SetShortString(Block.Header[5].Text, sizeof Block.Header[5].Text, std::string(25, 'c'));
    Block.Header[5].Bold = 1;
    Open();
    EXPECT_TRUE(Form->HeaderCheckBox[5]->isChecked());
    EXPECT_EQ(std::string(17, 'c'), U(Form->HeaderEdit[5]->text()));
    EXPECT_TRUE(Form->HeaderEdit[5]->font().bold());
}

TEST_F(TCfgFormTest, OkWritesTheControlsIntoTheBlock) {
    // Differs from the default options, so the compare of the block's tail below would notice if
    // OK reset them.
    Block.Options = 0x0D;
    const TFPtrSettings before = Block;
    Open();
    Form->PortComboBox->setCurrentIndex(1);
    Retype(Form->PassEdit, "654321");
    Retype(Form->NPOSEdit, "7");
    Retype(Form->HeaderEdit[0], "Магазин");
    // The box is ticked after the text is in. Seven characters are under the bold limit, so
    // nothing is cut.
    ClickBox(Form->HeaderCheckBox[0]);
    Retype(Form->HeaderEdit[7], "Спасибо!");
    // OK is enabled only while every rule holds, so the values typed above must all be valid by
    // now.
    QTest::mouseClick(Form->OkButton, Qt::LeftButton);
    EXPECT_EQ(QDialog::Accepted, Form->result());
    EXPECT_FALSE(Form->isVisible());

    const auto* b = reinterpret_cast<const unsigned char*>(&Block);
    // The start of the block byte by byte: the desk as a little-endian 32-bit number at 0, the
    // password's length byte at 4 and its digits from 5, the port's length at 11 and its name from
    // 12, then row 0's length at 16 and its text in Windows-1251 from 17.
    const unsigned char head[] = {7, 0, 0, 0, 6, '6', '5', '4', '3', '2', '1', 4, 'C', 'O', 'M', '3',
                                  7, 0xCC, 0xE0, 0xE3, 0xE0, 0xE7, 0xE8, 0xED};
    EXPECT_EQ(0, std::memcmp(b, head, sizeof head));
    EXPECT_EQ(1, Block.Header[0].Bold);
    // The text typed as UTF-8 is stored as one Windows-1251 byte per letter. The exclamation mark
    // is no hex digit, so it ends the last escape.
    EXPECT_EQ("\xD1\xEF\xE0\xF1\xE8\xE1\xEE!", ShortString(Block.Header[7].Text, sizeof Block.Header[7].Text));
    EXPECT_EQ(0, Block.Header[7].Bold);
    // The header is eight rows of 36 bytes from offset 16, so it ends at 304. The 20 bytes after
    // it, options among them, are not the main form's to change.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(&before) + 304, b + 304, 324 - 304));

    // Opened again, the desk shows as two digits.
    Open();
    EXPECT_EQ("07", U(Form->NPOSEdit->text()));
    EXPECT_EQ("COM3", U(Form->PortComboBox->currentText()));
    EXPECT_EQ("Магазин", U(Form->HeaderEdit[0]->text()));
}

TEST_F(TCfgFormTest, CancelAndAnInvalidOkWriteNothing) {
    const TFPtrSettings before = Block;
    Open();
    // "00" breaks the desk rule, which turns OK off for the next steps.
    Retype(Form->NPOSEdit, "00");
    QTest::mouseClick(Form->OkButton, Qt::LeftButton);  // disabled: nothing happens
    // Return in a QDialog clicks its default button, and a disabled button ignores the click.
    QTest::keyClick(Form.get(), Qt::Key_Return);        // nor through the default button
    EXPECT_TRUE(Form->isVisible());
    // A direct call goes past the button's disabled state, so the handler has to validate for
    // itself before it writes.
    Form->OkButtonClick();  // and not even when called directly
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(0, std::memcmp(&before, &Block, sizeof Block));

    // The desk is valid again, so OK would now store these values; only Cancel keeps them out of
    // the block.
    Retype(Form->NPOSEdit, "12");
    Retype(Form->HeaderEdit[2], "текст");
    QTest::mouseClick(Form->CancelButton, Qt::LeftButton);
    EXPECT_EQ(QDialog::Rejected, Form->result());
    EXPECT_EQ(0, std::memcmp(&before, &Block, sizeof Block));

    Open();
    Retype(Form->NPOSEdit, "12");
    // QDialog treats Escape as reject(), which must leave the block alone just as the Cancel
    // button does.
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(0, std::memcmp(&before, &Block, sizeof Block));
}

TEST_F(TCfgFormTest, HeaderTextThatCannotBePrintedIsNamedAndNotStored) {
    const TFPtrSettings before = Block;
    Open();
    ASSERT_EQ("", Status());
    // The cup has no place in Windows-1251, while the Cyrillic around it has, so the message must
    // name the cup alone.
    Retype(Form->HeaderEdit[3], "Кофе ☕ и чай");
    EXPECT_EQ("Эти символы клише не могут быть напечатаны: ☕", Status());
    EXPECT_FALSE(Form->OkButton->isEnabled());
    // As with the desk, the handler refuses by itself even though the button is off.
    Form->OkButtonClick();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(0, std::memcmp(&before, &Block, sizeof Block));
    Retype(Form->HeaderEdit[3], "Кофе и чай");
    EXPECT_EQ("", Status());
    EXPECT_TRUE(Form->OkButton->isEnabled());
}

// ---- the keyboard button ----------------------------------------------------------

struct TKeyboardCall {
    // Window, Size and Calls record the last call's arguments and the number of calls; Answer
    // chooses what the next call returns.
    void* Window = nullptr;
    std::int32_t Size = 0;
    int Calls = 0;
    const char* Answer = nullptr;  // null: write "5x9" into the buffer and answer it
};
// Global because the callback is a plain function pointer and cannot carry state of its own. A
// test that counts calls has to reset it first.
TKeyboardCall Kbd;

// Answers either the filled buffer or a pointer of its own, so both ways of returning text are
// tried. With a pointer of its own the buffer stays untouched, and the form must read the returned
// pointer.
const char* Keyboard(void* window, char* buffer, std::int32_t size) {
    ++Kbd.Calls;
    Kbd.Window = window;
    Kbd.Size = size;
    if (Kbd.Answer) return Kbd.Answer;
    std::strcpy(buffer, "5x9");
    return buffer;
}

TEST_F(TCfgFormTest, KeyboardButtonShownOnlyWithACallback) {
    Open();
    EXPECT_FALSE(Form->bScrKbd->isVisible());
    Open(&Keyboard);
    EXPECT_TRUE(Form->bScrKbd->isVisible());
}

TEST_F(TCfgFormTest, KeyboardTextReplacesTheFocusedEditAndPassesItsFilter) {
    // Clears the count and the answer, so the expected number of calls does not depend on other
    // tests.
    Kbd = {};
    // Only its address matters: it stands for the host's window and must reach the callback
    // unchanged.
    int host = 0;
    Open(&Keyboard, &host);
    // The button acts on whichever control has the focus, so the focus is set before each click.
    Form->NPOSEdit->setFocus();
    QTest::mouseClick(Form->bScrKbd, Qt::LeftButton);
    EXPECT_EQ(1, Kbd.Calls);
    EXPECT_EQ(&host, Kbd.Window);
    EXPECT_EQ(255, Kbd.Size);
    // The keyboard wrote "5x9". The desk edit's filter drops the letter, and the old "01" is
    // replaced, not added to.
    EXPECT_EQ("59", U(Form->NPOSEdit->text()));

    // Static, because the global Kbd keeps the pointer after this test has returned.
    static const char cyr[] = "\xCA\xE0\xF1\xF1\xE0 1";  // "Касса 1" in Windows-1251
    Kbd.Answer = cyr;
    Form->HeaderEdit[3]->setFocus();
    QTest::mouseClick(Form->bScrKbd, Qt::LeftButton);
    EXPECT_EQ("Касса 1", U(Form->HeaderEdit[3]->text()));

    // An empty answer is still an answer: it clears the row, which holds text from the step
    // before. A null Answer would make the callback write "5x9" instead.
    static const char empty[] = "";
    Kbd.Answer = empty;
    Form->HeaderEdit[3]->setFocus();
    QTest::mouseClick(Form->bScrKbd, Qt::LeftButton);
    EXPECT_EQ("", U(Form->HeaderEdit[3]->text()));

    // Only an edit takes the keyboard's text.
    Form->PortComboBox->setFocus();
    // Taken before the click, so the check shows that the callback is not called at all, not
    // merely that its text is dropped.
    const int calls = Kbd.Calls;
    QTest::mouseClick(Form->bScrKbd, Qt::LeftButton);
    EXPECT_EQ(calls, Kbd.Calls);
    EXPECT_EQ("COM1", U(Form->PortComboBox->currentText()));
}

// ---- the dialogs' texts ---------------------------------------------------------

// Every caption of a dialog is whole: a label's or button's text fits its
// control and the control lies inside its parent. With TORVANE_FORM_SHOTS
// naming a folder, the dialog is grabbed into it as a PNG.
void ExpectTextsWhole(QWidget* dialog, const char* name) {
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the control would show along with the dialog, so hidden
        // controls are passed over. So are controls at most one pixel wide, which cannot hold a
        // text.
        if (!w->isVisibleTo(dialog) || w->width() <= 1) continue;
        QString text;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty()) continue;
            const QFontMetrics fm(label->font());
            if (label->wordWrap()) {
                // A wrapping label may be narrower than its text, so it is measured by the height
                // its lines need at the present width. Leaving needed at 0 lets it pass the width
                // check below.
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name << ": " << U(text);
                needed = 0;
            } else {
                needed = fm.horizontalAdvance(text);
            }
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            text = box->text();
            // The size hint counts the indicator and the gap after it as well as the text, so no
            // margin has to be added.
            needed = box->sizeHint().width();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
            if (text.isEmpty()) continue;
            // The text's width alone leaves out the button's frame; 8 pixels are added for it.
            needed = QFontMetrics(button->font()).horizontalAdvance(text) + 8;
        } else {
            // Other widgets, tool buttons and edits among them, are not measured.
            continue;
        }
        EXPECT_LE(needed, w->width()) << name << ": " << U(text);
        // geometry() is in the parent's coordinates and the parent's rect() starts at 0,0, so the
        // two can be compared directly.
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name << ": " << U(text);
    }
    // An unset variable reads as empty, and then no picture is taken.
    const QByteArray folder = qgetenv("TORVANE_FORM_SHOTS");
    if (!folder.isEmpty()) dialog->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Inside the workstation, whose default face is the forms' own.
TEST_F(TCfgFormTest, TheDialogsShowTheirTextsWhole) {
    // The font belongs to the whole application and must be put back at the end, or later tests
    // would run with it. The checks in between do not return early, so the last line is reached.
    const QFont saved = QApplication::font();
    QApplication::setFont(WorkstationFont());
    // Fills every row to its limit with a wide letter.
    for (int i = 0; i < kHeaderLines; ++i)
        SetShortString(Block.Header[i].Text, sizeof Block.Header[i].Text, std::string(34, 'W'));
    Open();
    // Lets pending layout and paint events run, so the controls have their final sizes when they
    // are measured.
    QApplication::processEvents();
    ExpectTextsWhole(Form.get(), "FPtrCfgForm");
    TFPtrCfgFormEx extra;
    extra.show();
    QApplication::processEvents();
    ExpectTextsWhole(&extra, "FPtrCfgFormEx");
    QApplication::setFont(saved);
}

// ---- the extra dialog --------------------------------------------------------------

TEST(CfgFormExTest, CaptionsListAndDefaults) {
    // Neither shown nor loaded from a block: the captions and the preset "24" come from the
    // constructor alone.
    TFPtrCfgFormEx form;
    EXPECT_EQ("Дополнительные параметры ...", U(form.windowTitle()));
    ASSERT_EQ(24, form.SessionTimeLimitComboBox->count());
    EXPECT_EQ("01", U(form.SessionTimeLimitComboBox->itemText(0)));
    EXPECT_EQ("24", U(form.SessionTimeLimitComboBox->currentText()));
    EXPECT_EQ("Ok", U(form.OkBtn->text()));
    EXPECT_TRUE(form.OkBtn->isDefault());
    EXPECT_EQ("Отмена", U(form.CancelBtn->text()));
    EXPECT_EQ("Всегда печатать на чеке количество товара", U(form.PrintQuantityCheckBox->text()));
    EXPECT_EQ("Посылать команду печати сменного отчета при закрытии смены", U(form.ForcedZCheckBox->text()));
    EXPECT_EQ("Отрезать чек полностью", U(form.CompletePartingCheckBox->text()));
    // This caption ends in a comma because the sentence goes on in a separate label, the last of
    // the notes below.
    EXPECT_EQ("Печатать округленное значение цены товарной позиции с учетом скидки/наценки,",
              U(form.PrintPriceCheckBox->text()));
    EXPECT_EQ("Печатать информацию о скидках/наценках для каждой товарной позиции чека",
              U(form.DetailedDiscountCheckBox->text()));
    EXPECT_EQ("(в противном случае будет напечатана только общая сумма скидки/наценки).",
              U(form.DetailedDiscountInfoLabel->text()));
    for (const char* note : {"Продолжительность смены  [часов]: ",
                             "(в противном случае количество будет печататься только если оно не равно единице).",
                             "(в противном случае печатать сменный отчет или нет будет решать сам регистратор).",
                             "(в противном случае будут \"надрезаться\" края ленты и чек придется \"отрывать\").",
                             "в противном случае информация о скидках/наценках будет печататься отдельно (при "
                             "условии, что версия микропрограммы Вашего ФР не ниже 3.00 !!!)."}) {
        bool found = false;
        for (QLabel* l : form.findChildren<QLabel*>()) found = found || U(l->text()) == note;
        EXPECT_TRUE(found) << note;
    }
}

TEST(CfgFormExTest, TickingThePriceOptionClearsAndDisablesTheDetailedDiscount) {
    TFPtrCfgFormEx form;
    form.show();
    TFPtrSettings s = FPtrDefaultSettings();
    // The default options have the price bit set, which would open the form with the detailed
    // discount already disabled.
    s.Options = 0;
    form.LoadFrom(s);
    EXPECT_TRUE(form.DetailedDiscountCheckBox->isEnabled());
    ClickBox(form.DetailedDiscountCheckBox);
    ASSERT_TRUE(form.DetailedDiscountCheckBox->isChecked());
    // Ticking the price box does two things: it unticks the detailed discount and greys it
    // together with its note.
    ClickBox(form.PrintPriceCheckBox);
    EXPECT_FALSE(form.DetailedDiscountCheckBox->isChecked());
    EXPECT_FALSE(form.DetailedDiscountCheckBox->isEnabled());
    EXPECT_FALSE(form.DetailedDiscountInfoLabel->isEnabled());
    // Unticking enables the box again but does not bring back the tick it lost.
    ClickBox(form.PrintPriceCheckBox);
    EXPECT_TRUE(form.DetailedDiscountCheckBox->isEnabled());
    EXPECT_TRUE(form.DetailedDiscountInfoLabel->isEnabled());
    EXPECT_FALSE(form.DetailedDiscountCheckBox->isChecked());
}

TEST(CfgFormExTest, LoadsTheBlockInItsOrder) {
    // In the third case both discount bits are stored, and the detailed box stays ticked although
    // it is disabled. Loading must therefore not end in the clearing that a click on the price box
    // causes. The fourth case has 30 hours, which is not in the list, and shows "24".
    struct TCase {
        std::uint32_t Options;
        std::uint8_t Param03, Hours;
        bool DetailedEnabled;
        const char* Shown;
    } cases[] = {
        {foPrintPrice, 0x01, 24, false, "24"},
        {foForcedZ | foPrintQuantity | foDetailedDiscount, 0x00, 5, true, "05"},
        {foPrintPrice | foDetailedDiscount, 0xFE, 1, false, "01"},
        {0, 0xFF, 30, true, "24"},
    };
    for (const TCase& c : cases) {
        TFPtrCfgFormEx form;
        TFPtrSettings s = FPtrDefaultSettings();
        s.Options = c.Options;
        s.DeviceParams[1] = c.Param03;
        s.ShiftHours = c.Hours;
        form.LoadFrom(s);
        EXPECT_EQ((c.Options & foForcedZ) != 0, form.ForcedZCheckBox->isChecked());
        EXPECT_EQ((c.Options & foPrintPrice) != 0, form.PrintPriceCheckBox->isChecked());
        EXPECT_EQ((c.Options & foPrintQuantity) != 0, form.PrintQuantityCheckBox->isChecked());
        EXPECT_EQ((c.Options & foDetailedDiscount) != 0, form.DetailedDiscountCheckBox->isChecked());
        EXPECT_EQ(c.DetailedEnabled, form.DetailedDiscountCheckBox->isEnabled());
        // Only bit 0 stands for the full cut: 0xFE has every other bit set and still leaves the
        // box unticked.
        EXPECT_EQ((c.Param03 & 1) != 0, form.CompletePartingCheckBox->isChecked());
        EXPECT_EQ(c.Shown, U(form.SessionTimeLimitComboBox->currentText()));
    }
}

TEST_F(TCfgFormTest, ExtraDialogOkWritesTheOptionsIntoTheBlock) {
    // 0x100 is a bit the dialog does not know and drops on OK. The 0x80 in the parameter byte is
    // not the dialog's either but has to survive.
    Block.Options = foPrintPrice | 0x100;
    Block.DeviceParams[1] = 0x80;
    Open();
    // Queued before the button is clicked, because the click does not return until the extra
    // dialog is closed.
    WhenModal("FPtrCfgFormEx", [](QWidget* w) {
        auto* ex = static_cast<TFPtrCfgFormEx*>(w);
        // The price box has to be cleared first: while it is ticked the detailed box is disabled
        // and would ignore its click.
        ClickBox(ex->PrintPriceCheckBox);    // clear
        ClickBox(ex->DetailedDiscountCheckBox);
        ClickBox(ex->ForcedZCheckBox);
        ClickBox(ex->CompletePartingCheckBox);
        // Item 0 is one hour, so index 4 is five.
        ex->SessionTimeLimitComboBox->setCurrentIndex(4);
        QTest::mouseClick(ex->OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(Form->OpenExtDlgButton, Qt::LeftButton);
    EXPECT_EQ(std::uint32_t(foForcedZ | foDetailedDiscount), Block.Options);
    // The cut bit is added to the old value: 0x80 | 0x01 = 0x81.
    EXPECT_EQ(0x81, Block.DeviceParams[1]);
    EXPECT_EQ(5, Block.ShiftHours);

    // Cancel of the main dialog leaves what the extra dialog wrote.
    QTest::mouseClick(Form->CancelButton, Qt::LeftButton);
    // The extra dialog's OK writes straight into the block, not into the main form's controls, so
    // there is nothing for the main Cancel to take back.
    EXPECT_EQ(5, Block.ShiftHours);
}

TEST_F(TCfgFormTest, ExtraDialogCancelWritesNothing) {
    const TFPtrSettings before = Block;
    Open();
    WhenModal("FPtrCfgFormEx", [](QWidget* w) {
        auto* ex = static_cast<TFPtrCfgFormEx*>(w);
        ClickBox(ex->ForcedZCheckBox);
        ex->SessionTimeLimitComboBox->setCurrentIndex(0);
        // Escape comes after two controls have changed, so the compare below would show any change
        // written while editing.
        QTest::keyClick(ex, Qt::Key_Escape);
    });
    QTest::mouseClick(Form->OpenExtDlgButton, Qt::LeftButton);
    EXPECT_EQ(0, std::memcmp(&before, &Block, sizeof Block));
}

// ---- the runner ---------------------------------------------------------------------

class TRunnerTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's folder. Dir
    // comes before Map because Map is built from it.
    std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("zelta-runner-" + std::to_string(::getpid()));
    std::string Map = (Dir / "Zelta240MK.ini").string();
    TQtSetupDialog Runner;

    void SetUp() override {
        std::filesystem::create_directories(Dir / "tty");
        Runner.SysClassTty = (Dir / "tty").string();  // no serial port on this "machine"
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the runner reads it.
    void WriteMap(const char* text) { std::ofstream(Map) << text; }
};

TEST_F(TRunnerTest, ShowableOnlyOnTheGuiThread) {
    EXPECT_TRUE(Runner.CanShow());
    // Starts as true, so the check passes only if the other thread really got false.
    bool other = true;
    std::thread([&] { other = Runner.CanShow(); }).join();
    EXPECT_FALSE(other);
}

TEST_F(TRunnerTest, OffersTheMappedPortsAndAnswersTheDialogsResult) {
    WriteMap("COM2=/dev/pts/9\nCOM5=/dev/ttyUSB0\n");
    for (bool ok : {true, false}) {
        TFPtrSettings s = FPtrDefaultSettings();
        std::vector<std::string> offered;
        // Capturing by reference is sound because Run() returns only after the dialog, and with it
        // this action, has ended.
        WhenModal("FPtrCfgForm", [&offered, ok](QWidget* w) {
            auto* form = static_cast<TFPtrCfgForm*>(w);
            for (int i = 0; i < form->PortComboBox->count(); ++i) offered.push_back(U(form->PortComboBox->itemText(i)));
            form->PortComboBox->setCurrentIndex(1);
            QTest::mouseClick(ok ? form->OkButton : form->CancelButton, Qt::LeftButton);
        });
        EXPECT_EQ(ok, Runner.Run(s, Map, nullptr));
        EXPECT_EQ((std::vector<std::string>{"COM2", "COM5"}), offered);
        // The default COM1 is not in the map, so the form shows COM2 at first. Cancel still leaves
        // COM1 in the block, as what is merely shown is not written.
        EXPECT_EQ(ok ? "COM5" : "COM1", ShortString(s.PortName, sizeof s.PortName));
    }
}

TEST_F(TRunnerTest, WithoutPortsTheSetupShowsWhyAndAnswersFalse) {
    TFPtrSettings s = FPtrDefaultSettings();
    // No map file was written and the tty folder is empty, so Run() throws before a form comes up.
    EXPECT_THROW(Runner.Run(s, Map, nullptr), TFPtrSetupError);

    TManualClock clock;
    TMemoryPipe pipe(clock);
    TZeltaDriver drv(pipe.A(), clock);
    drv.SetupDialog = &Runner;
    drv.IniPath = Map;
    std::string shown;
    // The driver catches the error and has the runner show it in a modal message box, which must
    // be closed or Setup() would never return.
    WhenModal("FPtrSetupFailure", [&shown](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        shown = U(box->text());
        box->accept();
    });
    // Differs from the default desk, so a copy back from the live block would be noticed.
    s.DeskNumber = 3;
    EXPECT_FALSE(drv.Setup(&s, sizeof s));
    EXPECT_EQ("Нет информации о доступных п/портах", shown);
    EXPECT_EQ(3, s.DeskNumber);
}

}  // namespace
