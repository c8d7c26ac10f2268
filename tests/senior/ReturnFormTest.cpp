// The return form: its input request opens the keypad or the closing
// question once per activation; the list adapter the engine writes through;
// creating and freeing the form variable.
#include "SeniorFixture.h"
#include "ScreenQt.h"

#include <QLabel>
#include <QPointer>
#include <cstring>

namespace {

// Follows the return form from the request left in InputMode to the keypad or question it opens,
// and checks the list adapter that fills its lines. FormActivate acts on the mode and leaves
// rimNone behind, while the fixture's Keypad, View and Sent record what was opened and sent. The
// form is reached through the global RetAnnForm800: creating keeps an existing form, and freeing
// clears the variable at once but deletes the object later. A test that wants another size
// therefore frees, flushes, sets ScreenClass and creates, in that order.
class ReturnFormTest : public SeniorFormTest {
protected:
    void SetUp() override {
        SeniorFormTest::SetUp();
        CreateRetAnnForm();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests may use
        // the pointer unchecked.
        ASSERT_NE(RetAnnForm800, nullptr);
        // A new form starts with a goods code request; without this reset the first activation
        // would open a keypad the test did not ask for.
        RetAnnForm800->InputMode = rimNone;
    }
};

struct TModeCase {
    TReturnInputMode Mode;
    int Keypad;  // input kind, -1 none
    bool Question;
};

// The last row casts in a value that has no name in this table: it must open nothing and still be
// reset to rimNone.
const TModeCase kModeCases[] = {
    {rimGoodsCode, nikGoodsCode, false},
    {rimSum, nikSum, false},
    {rimQuantity, nikQuantity, false},
    {rimConfirm, -1, true},
    {rimNone, -1, false},
    {static_cast<TReturnInputMode>(9), -1, false},
};

}  // namespace

TEST_F(ReturnFormTest, ActivationOpensTheInputOfTheModeOnce) {
    for (const TModeCase& c : kModeCases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        // The records outlive a pass of the loop. Without clearing, the second row would find two
        // keypad calls where it expects one.
        Keypad.Calls.clear();
        View.Notes.clear();
        RetAnnForm800->InputMode = c.Mode;
        RetAnnForm800->FormActivate();
        EXPECT_EQ(RetAnnForm800->InputMode, rimNone);
        RetAnnForm800->FormActivate();  // the second activation finds nothing
        if (c.Keypad < 0) {
            EXPECT_TRUE(Keypad.Calls.empty());
        } else {
            // Exactly one call after two activations shows that the second added nothing. The
            // assertion also guards the index below.
            ASSERT_EQ(Keypad.Calls.size(), 1u);
            EXPECT_EQ(Keypad.Calls[0].first, c.Keypad);
            EXPECT_TRUE(Keypad.Calls[0].second);
        }
        ASSERT_EQ(View.Notes.size(), c.Question ? 1u : 0u);
        if (c.Question) {
            EXPECT_EQ(View.Notes[0].Kind, nkQuestion);
            EXPECT_EQ(View.Notes[0].Text, "Завершить чек ?");
        }
    }
}

TEST_F(ReturnFormTest, ClosingQuestionSendsEnterForYesAndEscapeOtherwise) {
    SetPosState(psReturnConfirm);
    for (bool yes : {true, false}) {
        Sent.clear();
        // The scripted reply to the coming question: true must send pcEnter and false pcEscape.
        View.Answers = {yes};
        RetAnnForm800->InputMode = rimConfirm;
        RetAnnForm800->FormActivate();
        // Comparing the whole vector also fails when more than one code was sent.
        EXPECT_EQ(Codes(), std::vector<std::uint32_t>{yes ? std::uint32_t{pcEnter} : std::uint32_t{pcEscape}});
    }
}

TEST_F(ReturnFormTest, ModeSetWhileInactiveWaitsForTheNextActivation) {
    RetAnnForm800->InputMode = rimQuantity;
    // Writing the field opens nothing by itself; only an activation acts on it.
    EXPECT_TRUE(Keypad.Calls.empty());
    RetAnnForm800->FormActivate();
    EXPECT_EQ(Keypad.Calls.size(), 1u);
}

TEST_F(ReturnFormTest, NestedActivationRunsAndAModeLeftBehindIsCleared) {
    // The quantity keypad's answer makes the engine ask for the closing
    // question at once, nested, and then leave a mode without activating.
    Keypad.OnShow = [&](TNumInputKind kind) {
        // Only the quantity keypad sets off the chain. If the leftover rimSum were acted on by
        // mistake, it would show as a second keypad call and not start the chain again.
        if (kind != nikQuantity) return;
        RetAnnForm800->InputMode = rimConfirm;
        RetAnnForm800->FormActivate();
        RetAnnForm800->InputMode = rimSum;
    };
    RetAnnForm800->InputMode = rimQuantity;
    // The outer call opens the quantity keypad, whose callback asks the question through a nested
    // call and then leaves rimSum. Back in the outer call that mode must be dropped: one keypad,
    // one question, rimNone.
    RetAnnForm800->FormActivate();
    ASSERT_EQ(Keypad.Calls.size(), 1u);
    EXPECT_EQ(View.NoteTexts(nkQuestion), std::vector<std::string>{"Завершить чек ?"});
    EXPECT_EQ(RetAnnForm800->InputMode, rimNone);
}

TEST_F(ReturnFormTest, FormFreedDuringItsOwnActivationIsReleasedSafely) {
    // A QPointer turns null when the object is destroyed, which tells real deletion apart from the
    // cleared global.
    QPointer<TRetAnnForm800> form = RetAnnForm800;
    // Frees the form while its FormActivate is still on the stack. Deleting it right here would
    // let that method go on in a destroyed object.
    Keypad.OnShow = [](TNumInputKind) { FreeRetAnnForm(); };
    RetAnnForm800->InputMode = rimSum;
    RetAnnForm800->FormActivate();
    EXPECT_EQ(RetAnnForm800, nullptr);
    EXPECT_FALSE(form.isNull()) << "released only once back in the event loop";
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST_F(ReturnFormTest, WindowActivationRunsTheHandler) {
    RetAnnForm800->show();
    // Set after show(), so the request is in place before the wait below lets the activation event
    // through.
    RetAnnForm800->InputMode = rimGoodsCode;
    RetAnnForm800->activateWindow();
    // The window system reports activation asynchronously, so the test runs the event loop for up
    // to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Keypad.Calls.empty(); }, 2000));
    ASSERT_EQ(Keypad.Calls.size(), 1u);
    EXPECT_EQ(Keypad.Calls[0].first, nikGoodsCode);
    EXPECT_EQ(RetAnnForm800->InputMode, rimNone);
}

TEST_F(ReturnFormTest, NewFormRequestsAGoodsCodeUntilTheEngineSetsAMode) {
    // SetUp has overwritten the initial mode, so only a fresh form can show it. No flush is
    // needed: the variable is already null, and that is enough for a new form to be made.
    FreeRetAnnForm();
    CreateRetAnnForm();
    EXPECT_EQ(RetAnnForm800->InputMode, rimGoodsCode);
}

TEST_F(ReturnFormTest, CreatingAgainKeepsTheFormAndItsContents) {
    TRetAnnForm800* first = RetAnnForm800;
    RetAnnFormList().Insert(0, "заголовок");
    RetAnnForm800->SetControlText("Label14", "режим возврата оплаты...");
    CreateRetAnnForm();
    // The same pointer alone would not prove that the form was left as it was, so the list and a
    // label are read back too.
    EXPECT_EQ(RetAnnForm800, first);
    EXPECT_EQ(RetAnnFormList().Line(0), "заголовок");
    EXPECT_EQ(RetAnnForm800->ControlText("Label14"), "режим возврата оплаты...");
}

TEST_F(ReturnFormTest, ScreenClassPicksTheSize) {
    for (std::uint8_t screenClass : {0, 1, 2}) {
        SCOPED_TRACE(screenClass);
        FreeRetAnnForm();
        FlushDeletes();
        ScreenClass = screenClass;
        CreateRetAnnForm();
        // The variable has the large form's type for both sizes, so the small one is recognised by
        // a cast to its derived class. Class 2 must give the large form: only 0 means small.
        const bool small = dynamic_cast<TRetAnnForm640*>(RetAnnForm800) != nullptr;
        EXPECT_EQ(small, screenClass == 0);
        EXPECT_EQ(RetAnnForm800->size(), small ? QSize(625, 291) : QSize(758, 329));
    }
}

// The return form floats in the middle of the senior-cashier form, away from
// its command buttons, at both sizes.
TEST_F(ReturnFormTest, OpensCentredOverTheSeniorForm) {
    for (bool small : {false, true}) {
        SCOPED_TRACE(small);
        FreeRetAnnForm();
        FlushDeletes();
        ScreenClass = small ? 0 : 1;
        MakeForm(small);
        // The large form is moved off the screen's origin, so a return form placed without regard
        // to the senior form's position would miss the centre.
        Form->move(small ? 0 : 24, small ? 0 : 16);
        CreateRetAnnForm();
        TQtProcessorView().ShowReturnForm(false);
        ASSERT_TRUE(RetAnnForm800->isVisible());
        const QPoint centre = Form->frameGeometry().center();
        // One pixel of slack for rounding: at the small size the widths differ by 632 - 625 = 7,
        // which cannot be split evenly.
        EXPECT_LE((RetAnnForm800->frameGeometry().center() - centre).manhattanLength(), 1);
        EXPECT_FALSE(RetAnnForm800->frameGeometry().contains(Form->btnSessControl->mapToGlobal(QPoint(1, 1))));
    }
}

TEST_F(ReturnFormTest, FreeingClearsTheVariableAndHidesTheForm) {
    QPointer<TRetAnnForm800> form = RetAnnForm800;
    form->show();
    FreeRetAnnForm();
    EXPECT_EQ(RetAnnForm800, nullptr);
    ASSERT_FALSE(form.isNull());
    // Hidden at once, although the object lives on until the deferred deletion runs; otherwise a
    // freed form would stay on the screen until then.
    EXPECT_FALSE(form->isVisible());
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
    FreeRetAnnForm();  // nothing to free
}

TEST_F(ReturnFormTest, LabelsByNumberAndName) {
    for (int n : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
        EXPECT_NE(RetAnnForm800->LabelOf(n), nullptr) << n;
    // The numbering has a gap at 5 and ends at 17. Both cases give nullptr, so a caller with a
    // computed number has to check the result.
    EXPECT_EQ(RetAnnForm800->LabelOf(5), nullptr);
    EXPECT_EQ(RetAnnForm800->LabelOf(18), nullptr);
    // False covers two cases: a control that exists but takes no text this way, and a name that is
    // not on the form.
    EXPECT_FALSE(RetAnnForm800->SetControlText("ListBox1", "x"));
    EXPECT_FALSE(RetAnnForm800->SetControlText("Label99", "x"));
    EXPECT_TRUE(RetAnnForm800->SetControlText("Label7", "   1.500"));
    // Leading spaces survive, so text padded to a fixed width keeps its alignment.
    EXPECT_EQ(RetAnnForm800->LabelOf(7)->text(), QStringLiteral("   1.500"));
    for (int hidden : {6, 8, 10, 12, 15, 17}) EXPECT_TRUE(RetAnnForm800->LabelOf(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(RetAnnForm800->SetControlVisible("Label17", true));
    EXPECT_FALSE(RetAnnForm800->LabelOf(17)->isHidden());
    EXPECT_EQ(RetAnnForm800->windowTitle(), QStringLiteral("Чек возврата товара"));
    EXPECT_EQ(RetAnnForm800->LabelOf(2)->text(), QStringLiteral("333333"));
}

// ---- the list ------------------------------------------------------------------------

TEST_F(ReturnFormTest, ListOperations) {
    ITextList& l = RetAnnFormList();
    EXPECT_EQ(l.Count(), 0);
    // The list grows as b, then a b, then a b d, then a b c d, so the loop below can expect the
    // letter 'a' + i at index i.
    l.Insert(0, "b");
    l.Insert(0, "a");
    l.Insert(7, "d");   // past the end: appended
    l.Insert(2, "c");
    l.Insert(-1, "x");  // nothing
    ASSERT_EQ(l.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.Line(i), std::string(1, static_cast<char>('a' + i)));
    l.Replace(1, "B");
    // Index 4 is one past the last of four lines. Unlike Insert, Replace does not append there; it
    // does nothing.
    l.Replace(4, "x");
    l.Replace(-1, "x");
    EXPECT_EQ(l.Line(1), "B");
    l.Remove(0);
    l.Remove(9);
    l.Remove(-1);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Line(0), "B");
    // Reading past the end gives an empty string, the same as a blank line, so Count() is needed
    // to tell them apart.
    EXPECT_EQ(l.Line(3), "");
    // Read from the widget itself, to show that the adapter writes into the visible list and keeps
    // no separate copy.
    EXPECT_EQ(RetAnnForm800->ListBox1->item(2)->text(), QStringLiteral("d"));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST_F(ReturnFormTest, ListSelectionAndScrolling) {
    ITextList& l = RetAnnFormList();
    // Enough rows to scroll: at most 16 fit in the list at either size, so row 12 can stand at the
    // top with a full page below it.
    for (int i = 0; i < 40; ++i) l.Insert(i, "строка " + std::to_string(i));
    EXPECT_EQ(l.Selected(), -1);
    l.SetSelected(5);
    EXPECT_EQ(l.Selected(), 5);
    l.SetSelected(-1);
    EXPECT_EQ(l.Selected(), -1);
    // One past the last row, 39. It must select nothing, not settle on the nearest row.
    l.SetSelected(40);
    EXPECT_EQ(l.Selected(), -1);
    EXPECT_EQ(l.TopIndex(), 0);
    l.SetTopIndex(12);
    EXPECT_EQ(l.TopIndex(), 12);
    l.RepaintNow();
}

TEST_F(ReturnFormTest, ListWithoutAFormCountsNothingAndIgnoresWrites) {
    FreeRetAnnForm();
    // The adapter can be had without a form, so the engine may write at any time. Writes are
    // dropped, and reads give neutral values: 0 lines, empty text, no selection, top row 0.
    ITextList& l = RetAnnFormList();
    l.Insert(0, "a");
    l.Replace(0, "b");
    l.Remove(0);
    l.SetSelected(0);
    l.SetTopIndex(3);
    l.RepaintNow();
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Line(0), "");
    EXPECT_EQ(l.Selected(), -1);
    EXPECT_EQ(l.TopIndex(), 0);
}

TEST_F(ReturnFormTest, RefundLinesGoAfterTheReturnLinesSeparatorAndTotal) {
    // Header, separator, three return lines, separator, total: the first
    // refund goes to index 6.
    StartDocument(3);
    ITextList& l = RetAnnFormList();
    const char* texts[] = {"header", "sep", "1", "2", "3", "sep", "total"};
    for (int i = 0; i < 7; ++i) l.Insert(i, texts[i]);
    TRefundPayment refund{};
    refund.Payment.Means = pmCash;
    refund.Payment.Amount = 150000;
    PosReturnDocument->Refunds.push_back(refund);
    ReturnView().InsertRefundLine(*PosReturnDocument, 0);
    ASSERT_EQ(l.Count(), 8);
    // The expected text comes from the same formatter, so this checks where the line goes and not
    // how it looks.
    EXPECT_EQ(l.Line(6), FormatRefundLine(refund.Payment));
    EXPECT_EQ(l.Line(7), "total");
}

TEST_F(ReturnFormTest, ReturnDocumentWritesItsLinesIntoTheForm) {
    StartDocument(0);
    ITextList& l = RetAnnFormList();
    // The header and the first separator are put in by hand; adding a return line builds on them.
    l.Insert(0, FormatReturnHeader(PosReturnDocument->DocNumber, "ZT1"));
    l.Insert(1, kReturnSeparator);
    TReturnLine line{};
    line.Line.Quantity = 10000;
    line.Line.NetSum = 250000;
    // The name is a fixed-width field padded with spaces. memcpy takes the four letters without
    // their terminating zero, so no zero byte lands among the padding.
    std::memset(line.Line.Name, ' ', sizeof line.Line.Name);
    std::memcpy(line.Line.Name, "Milk", 4);
    PosSettings.MaxLines = 90;
    ASSERT_TRUE(AddReturnLine(PosReturnDocument, line));
    // The new line goes in at index 1 and pushes the separator to 2, and the total follows at 3.
    // With one line the total equals its NetSum, 250000.
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Line(1), FormatReturnLine(1, PosReturnDocument->Lines[0].Line));
    EXPECT_EQ(l.Line(3), FormatReturnTotal(250000));
    // Writing the lines must not leave one of them highlighted.
    EXPECT_EQ(l.Selected(), -1);
}
