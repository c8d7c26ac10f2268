// The note dialog's layout from its text, and how it answers the cashier.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>
#include <ostream>
#include <string>
#include <vector>

#include "ScreensTestUtil.h"
#include "ShowNoteQt.h"

namespace {

// Builds note dialogs without showing them to check geometry, fonts and button settings against
// the text's measured size, then runs them modally to check the answer returned for clicks, keys
// and a plain close. Layout expectations are computed from the same font metrics, so they do not
// depend on the installed face. In the modal tests an action is queued first and works on the open
// dialog, because ShowNoteDialog blocks until something closes it. The wrapping test passes its
// own screen width, so the real display plays no part.
struct KindCase {
    TNoteKind Kind;
    std::vector<const char*> Buttons;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind " << int(c.Kind); }

const KindCase kKinds[] = {
    {nkInformation, {"Продолжить"}},
    {nkError, {"Продолжить"}},
    {nkQuestion, {"Да", "Нет"}},
};

class NoteLayoutTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(NoteLayoutTest, OneLineTextSizesPlacesAndCentres) {
    const KindCase& c = GetParam();
    const std::string text = "Товар не найден !";
    const QFont font = scr::NoteFont();
    auto dialog = scr::CreateNoteDialog(c.Kind, text, font);
    QLabel* label = NoteLabel(dialog.get());
    ASSERT_NE(label, nullptr);

    // The label is as large as the text in the note's font.
    const QSize textSize = QFontMetrics(font).size(0, QString::fromStdString(text));
    EXPECT_EQ(label->size(), textSize);
    EXPECT_EQ(label->text().toStdString(), text);
    EXPECT_EQ(label->font(), font);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pointSize(), 12);

    const int lw = label->width(), lh = label->height();
    // A label of 140 by 20 gives a note of 240 by 170 and the label's corner at (120 - 70 + 10, 85
    // - 10 - 40), that is (60, 35). The 10 moves the text right of centre.
    const int w = lw + 100, h = lh + 150;
    EXPECT_EQ(dialog->size(), QSize(w, h));
    EXPECT_EQ(label->pos(), QPoint(w / 2 - lw / 2 + 10, h / 2 - lh / 2 - 40));
    EXPECT_NEAR(label->y(), 35, 1);  // the text stands about 35 pixels below the top

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog->pos(), QPoint((screen.width() - w) / 2, (screen.height() - h) / 2));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);

    QLabel* image = dialog->findChild<QLabel*>("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(10, 10, 32, 32));
    EXPECT_FALSE(image->pixmap().isNull());

    // The buttons by the kind's formulas.
    std::vector<QRect> expected;
    if (c.Kind == nkQuestion)
        expected = {QRect((w / 2) / 2 - 50, h - 60, 101, 46), QRect((w / 2) / 2 + w / 2 - 50, h - 60, 101, 46)};
    else
        expected = {QRect(w / 2 - 75, h - 60, 151, 46)};
    // Parallel to `results` and `expected`: a note with a single button uses only the first entry,
    // so its button is btnYes and answers mrOk.
    const char* names[] = {"btnYes", "btnNo"};
    const int results[] = {mrOk, mrCancel};
    // The loop indexes the captions by the number of expected rectangles, so a mismatch must stop
    // the test first.
    ASSERT_EQ(c.Buttons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        TQvFlatButton* b = NoteButton(dialog.get(), names[i]);
        ASSERT_NE(b, nullptr) << names[i];
        // In a note of 240 by 170 the question's buttons start at x 10 and 130, each 101 wide, and
        // the single button at x 45, 151 wide, with y at 110 for both kinds.
        EXPECT_EQ(b->geometry(), expected[i]) << names[i];
        EXPECT_EQ(b->text().toStdString(), c.Buttons[i]);
        EXPECT_EQ(b->ModalResult(), results[i]);
        // Just the first button is the default one, also in a question.
        EXPECT_EQ(b->isDefault(), i == 0);
        EXPECT_EQ(b->Shape(), qbsRoundRect);
        EXPECT_EQ(b->BorderWidth(), 1);
        EXPECT_EQ(b->Color(), RgnDialogColor());
        EXPECT_EQ(b->DownColor(), RgnDialogColor());
        EXPECT_EQ(b->BorderColor(), QColor(Qt::black));
        EXPECT_EQ(b->FocusRectColor(), QColor(Qt::black));
        EXPECT_EQ(b->font(), font);
    }
    if (c.Kind != nkQuestion) {
        EXPECT_EQ(NoteButton(dialog.get(), "btnNo"), nullptr);
    }
    // The dialog has not been shown yet; focusWidget() reports the child that will get the focus
    // once it is.
    EXPECT_EQ(dialog->focusWidget(), NoteButton(dialog.get(), "btnYes"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoteLayoutTest, ::testing::ValuesIn(kKinds));

TEST(NoteTextTest, CrLfStartsALinePerPartAndTheNoteGrowsWithTheLongest) {
    const QFont font = scr::NoteFont();
    const QFontMetrics fm(font);
    const std::string longest = "Вторая, заметно более длинная строка";
    struct Case {
        std::string Text;
        // Number of lines the label must hold after the text's CR LF pairs are turned into single
        // line feeds.
        int Lines;
    } cases[] = {
        {longest, 1},
        {"Первая\r\n" + longest, 2},
        {"Первая\r\n" + longest + "\r\nТри", 3},
    };
    int oneLineHeight = 0;
    for (const Case& c : cases) {
        auto dialog = scr::CreateNoteDialog(nkInformation, c.Text, font);
        QLabel* label = NoteLabel(dialog.get());
        ASSERT_NE(label, nullptr);
        // Splitting at the line feed counts the lines, and the next check makes sure no carriage
        // return is left behind.
        EXPECT_EQ(label->text().split('\n').size(), c.Lines) << c.Text;
        EXPECT_FALSE(label->text().contains('\r'));
        EXPECT_FALSE(label->wordWrap());
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        // As wide as the longest line, as high as all lines.
        // (within the pixel by which the face's fractional advances round)
        EXPECT_NEAR(label->width(), fm.horizontalAdvance(QString::fromStdString(longest)), 1) << c.Text;
        if (c.Lines == 1) oneLineHeight = label->height();
        // Together with the next line this bounds the height without fixing the line spacing: with
        // a font height of 20, three lines must take at least 60 and less than 80 pixels.
        EXPECT_GE(label->height(), c.Lines * fm.height()) << c.Text;
        EXPECT_LT(label->height(), (c.Lines + 1) * fm.height()) << c.Text;
        EXPECT_EQ(dialog->size(), QSize(label->width() + 100, label->height() + 150));
    }
    EXPECT_GT(oneLineHeight, 0);
}

TEST(NoteTextTest, AVeryShortTextKeepsTheWideButtonCentred) {
    auto dialog = scr::CreateNoteDialog(nkError, "!", scr::NoteFont());
    const int w = dialog->width();
    // A precondition of the case: with a wider note the button would not stick out and the test
    // would prove nothing.
    ASSERT_LT(w, 151);  // the note is narrower than its button
    TQvFlatButton* yes = NoteButton(dialog.get(), "btnYes");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->width(), 151);
    // The position may be negative: in a note 106 wide the button starts at 53 - 75 = -22 and its
    // centre is still at 53.
    EXPECT_EQ(yes->x(), w / 2 - 75);
    EXPECT_LE(std::abs(yes->geometry().center().x() - w / 2), 1);
}

TEST(NoteTextTest, MarkupInTheTextIsShownAsItIs) {
    const std::string text = "<b>Сумма</b> & <i>итог</i>";
    auto dialog = scr::CreateNoteDialog(nkInformation, text, scr::NoteFont());
    QLabel* label = NoteLabel(dialog.get());
    ASSERT_NE(label, nullptr);
    // A QLabel left to detect the format could take these tags as rich text and hide them.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().toStdString(), text);
    // The tags count towards the width, so the size is measured from the text exactly as shown.
    EXPECT_EQ(label->width(), QFontMetrics(scr::NoteFont()).horizontalAdvance(QString::fromStdString(text)));
}

// ---- answering ---------------------------------------------------------------

struct AnswerCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* Name;
    TNoteKind Kind;
    // Receives the open dialog and has to bring about its closing, since the test waits in
    // ShowNoteDialog.
    std::function<void(QWidget*)> Act;
    bool Expected;
};

void Click(QWidget* dialog, const char* button) {
    TQvFlatButton* b = NoteButton(dialog, button);
    // A failed ASSERT leaves only this helper, not the calling test, and the button is then not
    // pressed.
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void EnterOn(QWidget* dialog, const char* button) {
    TQvFlatButton* b = NoteButton(dialog, button);
    ASSERT_NE(b, nullptr) << button;
    b->setFocus();
    // The key goes to whatever the dialog reports as focused, so the focus change is tested along
    // with the key.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
}

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.Name; }

class NoteAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(NoteAnswerTest, ClosesWithTheButtonsAnswer) {
    TModalWatchdog watchdog;
    const AnswerCase& c = GetParam();
    // Must be queued before ShowNoteDialog, which returns only after the action has closed the
    // note.
    WhenModal(c.Act);
    EXPECT_EQ(scr::ShowNoteDialog(c.Kind, "Отменить чек ?"), c.Expected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// EnterOnTheFirstFocus sets no focus before pressing Return, so it relies on the note opening with
// the focus on btnYes. The two notes with a single button answer true.
INSTANTIATE_TEST_SUITE_P(
    Buttons, NoteAnswerTest,
    ::testing::Values(
        AnswerCase{"ClickYes", nkQuestion, [](QWidget* d) { Click(d, "btnYes"); }, true},
        AnswerCase{"ClickNo", nkQuestion, [](QWidget* d) { Click(d, "btnNo"); }, false},
        AnswerCase{"EnterOnTheFirstFocus", nkQuestion,
                   [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, true},
        AnswerCase{"EnterOnYes", nkQuestion, [](QWidget* d) { EnterOn(d, "btnYes"); }, true},
        AnswerCase{"EnterOnNo", nkQuestion, [](QWidget* d) { EnterOn(d, "btnNo"); }, false},
        AnswerCase{"ContinueInformation", nkInformation, [](QWidget* d) { Click(d, "btnYes"); }, true},
        AnswerCase{"ContinueError", nkError, [](QWidget* d) { EnterOn(d, "btnYes"); }, true},
        // A close request that is no button press is no "Да".
        AnswerCase{"ClosedOtherwise", nkQuestion, [](QWidget* d) { d->close(); }, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.Name); });

TEST(NoteKeysTest, EscapeDoesNotCloseANote) {
    TModalWatchdog watchdog;
    bool stillOpen = false;
    WhenModal([&](QWidget* d) {
        // Escape is sent to the focused child and then to the dialog itself, so both ways in are
        // covered.
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        QTest::keyClick(d, Qt::Key_Escape);
        QApplication::processEvents();
        // Recorded while the note should still be open; being visible is not enough, it must still
        // be the modal widget.
        stillOpen = d->isVisible() && QApplication::activeModalWidget() == d;
        // The note has to be closed in some other way, or ShowNoteDialog would not return.
        Click(d, "btnNo");
    });
    EXPECT_FALSE(scr::ShowNoteDialog(nkQuestion, "Закрыть смену ?"));
    EXPECT_TRUE(stillOpen);
}

}  // namespace

// A note is never wider than the screen: a text too long for it wraps within
// the screen's width, every word on screen, and the note grows in height. A
// text that fits keeps the size rule of its text.
TEST(NoteWrapTest, ANoteWiderThanTheScreenWrapsWithinIt) {
    const QFont font = scr::NoteFont();
    const std::string voucher =
        "Режим оплаты вайчерами и обедов сотрудников возможен только при асинхронной печати !";
    // The long part of this text has no blanks, so wrapping at spaces alone cannot be relied on to
    // make it fit.
    const std::string path = "Устройство не проинсталировано: /opt/torvane/drivers/a-very-long-folder-name/"
                             "another-long-folder-name/libZelta240MK-with-a-long-name.so";
    for (int screenWidth : {800, 640}) {
        for (const std::string& text : std::vector<std::string>{voucher, path, "Короткий текст",
                                        "Сумма чека превышает сумму платежа !\r\nПроверьте правильность чека."}) {
            SCOPED_TRACE(std::to_string(screenWidth) + ": " + text);
            auto dialog = scr::CreateNoteDialog(nkInformation, text, font, screenWidth);
            QLabel* label = NoteLabel(dialog.get());
            ASSERT_NE(label, nullptr);
            EXPECT_LE(dialog->width(), screenWidth);
            // The margin of 100 stays the same when the text wraps: on a screen of 640 the label
            // can be at most 540 wide.
            EXPECT_EQ(dialog->width(), label->width() + 100);
            EXPECT_EQ(dialog->height(), label->height() + 150);
            // Every line is inside the label and the label inside the note.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_GE(label->x(), 0);
            EXPECT_LE(label->x() + label->width(), dialog->width());
            const QFontMetrics fm(label->font());
            // Pieces are cut at blanks and at U+200B, a break point without width, so a long path
            // is measured between its possible breaks. A piece wider than the label would be cut
            // off.
            for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("[\\s\u200B]+")),
                                                           Qt::SkipEmptyParts))
                EXPECT_LE(fm.horizontalAdvance(word), label->width()) << word.toStdString();
            // Only the part before the first CR LF is measured, so a new text here needs its
            // longest line first. A line of 700 pixels fits a screen of 800 exactly, but must wrap
            // at 640.
            const bool fits = fm.horizontalAdvance(QString::fromStdString(text).split(QStringLiteral("\r\n"))[0]) +
                                  100 <= screenWidth;
            // Wrapping is switched on only when needed, so a text that fits keeps its own line
            // breaks.
            EXPECT_EQ(label->wordWrap(), !fits);
        }
    }
}
