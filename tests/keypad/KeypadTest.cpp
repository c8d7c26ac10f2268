/*
 * Drives the number keypad with simulated mouse events and checks the typed text, the display, the
 * commands that reach the recording processor, and the layout at both sizes. The typing tests show
 * a form with show() and touch its keys directly. The OK and cancel tests go through ShowNumInput,
 * which returns after the modal keypad has closed, so the touches are queued first with WhenModal
 * and the results are read from Caption, Display and Sent afterwards. Key placement follows the
 * global ScreenClass at construction, so the size tests set it before building a form, and the
 * fixture restores it.
 */
#include <QLabel>
#include <QFontMetrics>
#include <algorithm>
#include <QMouseEvent>
#include <QPointer>
#include <QtTest/QTest>

#include "Cmds.h"
#include "KeypadFixture.h"
#include "NumForm6.h"
#include "NumForm8.h"

namespace {

// Assigned to DecimalSeparatorOf in the execute tests. It differs from the "." that Button16
// types, so the conversion shows in the sent text.
char Comma() { return ','; }

// Reads the label rather than TypedText, because the two differ when the form is hidden: "12.00"
// is shown as "*****".
std::string Shown(const TNumInputForm800& form) { return form.stxtHiddenData->text().toStdString(); }

// ---- typing ---------------------------------------------------------------------

class KeypadTypingTest : public KeypadFixture {
protected:
    void SetUp() override {
        KeypadFixture::SetUp();
        Form = std::make_unique<TNumInputForm800>();
        Form->show();  // not modal: the keys are touched directly
    }
    // Reverse order of SetUp: the form is destroyed while the command window and the processor
    // still exist.
    void TearDown() override {
        Form.reset();
        KeypadFixture::TearDown();
    }
    // Touches the keys in order by object name. Touch reports an unknown name, and the keys after
    // it are still touched, since a fatal assertion leaves just the function it stands in.
    void Type(const std::vector<const char*>& keys) {
        for (const char* k : keys) Touch(Form->Key(k));
    }
    std::unique_ptr<TNumInputForm800> Form;
};

// Name becomes the suffix of the test's name, so it must be unique and made of letters and digits.
// Expected is compared with both the text and the display, which suits a form that is not hidden.
struct TTypingCase {
    const char* Name;
    std::vector<const char*> Keys;
    std::string Expected;
};

// One character below the limit of thirteen, so a case can reach the limit with one more key and
// pass it with two. This string and the key list must stay above kTypingCases, which is built from
// them at start-up in order of definition.
const std::string kTwelve = "123456789012";
// Button11 is the zero key, so the list types 1 to 9, then 0, 1, 2.
const std::vector<const char*> kTwelveKeys = {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6",
                                               "Button7", "Button8", "Button9", "Button11", "Button1", "Button2"};

// Takes the list by value, so the shared kTwelveKeys is not changed by the cases that extend it.
std::vector<const char*> Plus(std::vector<const char*> keys, std::initializer_list<const char*> more) {
    keys.insert(keys.end(), more);
    return keys;
}

// The limit applies to characters, not key presses: after twelve digits "00" would make fourteen,
// so one zero is kept. A digit that was cut is not remembered: fourteen digit presses leave
// thirteen characters, and one back then leaves twelve.
const TTypingCase kTypingCases[] = {
    {"Digits", {"Button1", "Button2", "Button3"}, "123"},
    {"EveryDigitKey",
     {"Button11", "Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8", "Button9"},
     "0123456789"},
    {"DoubleZero", {"Button5", "Button15"}, "500"},
    {"DecimalPoint", {"Button1", "Button16", "Button5"}, "1.5"},
    {"PointsAreNotChecked", {"Button16", "Button16", "Button1"}, "..1"},
    {"BackRemovesTheLastCharacter", {"Button1", "Button2", "btnBack"}, "1"},
    {"BackOnEmptyLeavesItEmpty", {"btnBack", "btnBack"}, ""},
    {"BackThenTypeAgain", {"Button1", "btnBack", "Button7"}, "7"},
    {"ClearEmptiesTheText", {"Button1", "Button2", "btnClear"}, ""},
    {"ClearThenType", {"Button1", "btnClear", "Button9"}, "9"},
    {"ThirteenDigitsFit", Plus(kTwelveKeys, {"Button3"}), kTwelve + "3"},
    {"AFourteenthDigitIsCut", Plus(kTwelveKeys, {"Button3", "Button4"}), kTwelve + "3"},
    {"DoubleZeroAfterTwelveAddsOneZero", Plus(kTwelveKeys, {"Button15"}), kTwelve + "0"},
    {"BackAfterTheLimit", Plus(kTwelveKeys, {"Button3", "Button4", "btnBack"}), kTwelve},
    {"EnterDoesNotType", {"Button1", "btnEnter"}, "1"},
    {"CancelDoesNotType", {"Button2", "btnCancel"}, "2"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TTypingCase& c, std::ostream* os) { *os << c.Name; }

// The parameter is added in a subclass so that the plain TEST_F tests can keep using
// KeypadTypingTest without one.
class KeypadTypingCases : public KeypadTypingTest, public ::testing::WithParamInterface<TTypingCase> {};

TEST_P(KeypadTypingCases, TheTypedTextAndTheDisplayFollowTheKeys) {
    Type(GetParam().Keys);
    EXPECT_EQ(Form->TypedText, GetParam().Expected);
    EXPECT_EQ(Shown(*Form), GetParam().Expected);
    // Holds for the btnEnter and btnCancel cases too: on a form opened with show() instead of
    // ShowNumInput, neither key sends a command.
    EXPECT_TRUE(Sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeypadTypingCases, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The display shows every character the keypad holds, a whole goods code of
// thirteen digits included, at both sizes.
TEST_F(KeypadTypingTest, TheDisplayShowsAllThirteenCharacters) {
    for (std::uint8_t screenClass : {std::uint8_t{1}, std::uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(screenClass));
        // Both the global and the argument are set: the argument picks the form's class, while the
        // key table follows the global.
        ScreenClass = screenClass;
        // The assignment destroys the previous form, and Type touches the new one from here on.
        Form = CreateNumInputForm(screenClass);
        Form->show();
        Type({"Button4", "Button6", "Button11", "Button11", "Button11", "Button11", "Button11", "Button11",
              "Button11", "Button11", "Button11", "Button1", "Button7"});
        // Fatal, because the width check below proves nothing unless all thirteen characters are
        // present.
        ASSERT_EQ(Form->TypedText, "4600000000017");
        QLabel* display = Form->stxtHiddenData;
        EXPECT_EQ(display->text(), QStringLiteral("4600000000017"));
        // Measured in the font the label has at this moment, so a font reduced to fit the long
        // text passes.
        EXPECT_LE(QFontMetrics(display->font()).horizontalAdvance(display->text()), display->contentsRect().width());
        // Short texts keep the display's own size.
        Type({"btnClear", "Button1"});
        // Checked after the long text on the same form, so a font that was reduced and not set
        // back would fail here.
        EXPECT_EQ(display->font().pixelSize(), screenClass == 0 ? 24 : 35);
    }
}

TEST_F(KeypadTypingTest, AShowingStartsWithAnEmptyTextAndDisplay) {
    // Showing a visible widget again does nothing in Qt, so the form has to be hidden first for
    // the next show() to count as a new showing.
    Form->hide();
    Form->TypedText = "999";
    Form->show();
    EXPECT_EQ(Form->TypedText, "");
    EXPECT_EQ(Shown(*Form), "");
}

TEST_F(KeypadTypingTest, AHiddenKindShowsOneStarPerCharacter) {
    // Set by hand, because this form was not opened through ShowNumInput, which takes the flag
    // from the kind.
    Form->Hidden = true;
    Type({"Button1", "Button2", "Button16", "Button15"});
    // Four touches give five characters, as Button15 adds two, and hence five stars. One back
    // removes one character, not the whole "00".
    EXPECT_EQ(Form->TypedText, "12.00");
    EXPECT_EQ(Shown(*Form), "*****");
    Touch(Form->Key("btnBack"));
    EXPECT_EQ(Shown(*Form), "****");
}

TEST_F(KeypadTypingTest, ADigitActsOnThePressAndTheReleaseRestoresTheLook) {
    TRoundedPanel* key = Form->Key("Button4");
    // Both colours are taken before the press, because a pressed key shows them swapped.
    const QColor back = key->Color();
    const QColor text = key->FontColor();
    QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
    EXPECT_EQ(Form->TypedText, "4");
    EXPECT_TRUE(key->Pressed());
    EXPECT_EQ(key->Color(), text);
    EXPECT_EQ(key->FontColor(), back);
    QTest::mouseRelease(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
    // Still one "4": the digit was added by the press, and the release must not add another.
    EXPECT_EQ(Form->TypedText, "4");
    EXPECT_FALSE(key->Pressed());
    EXPECT_EQ(key->Color(), back);
    EXPECT_EQ(key->FontColor(), text);
}

// Two presses followed by one release. If the second press were applied, the text would be "88"
// and a second colour swap would cancel the first while the key is still down.
TEST_F(KeypadTypingTest, ASecondTouchBeforeTheReleaseIsNotAppliedTwice) {
    TRoundedPanel* key = Form->Key("Button8");
    const QColor back = key->Color();
    QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
    QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
    EXPECT_EQ(Form->TypedText, "8");
    QTest::mouseRelease(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
    EXPECT_EQ(key->Color(), back);
    EXPECT_FALSE(key->Pressed());
}

TEST_F(KeypadTypingTest, OnlyTheLeftButtonTypes) {
    TRoundedPanel* key = Form->Key("Button2");
    QTest::mouseClick(key, Qt::RightButton, Qt::NoModifier, key->rect().center());
    QTest::mouseClick(key, Qt::MiddleButton, Qt::NoModifier, key->rect().center());
    EXPECT_EQ(Form->TypedText, "");
    EXPECT_FALSE(key->Pressed());
}

TEST_F(KeypadTypingTest, AKeyLeftPressedWhenTheKeypadClosedWorksAtTheNextShowing) {
    TRoundedPanel* key = Form->Key("Button3");
    const QColor back = key->Color();
    QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
    Form->hide();  // closed under the finger: the release never comes
    Form->show();
    // The showing has to reset the key: a press on a key that still counts as pressed is ignored,
    // so without the reset Button3 would stay dead.
    EXPECT_FALSE(key->Pressed());
    EXPECT_EQ(key->Color(), back);
    Touch(Form->Key("Button3"));
    EXPECT_EQ(Form->TypedText, "3");
}

// ---- OK and cancel ------------------------------------------------------------------

class KeypadExecuteTest : public KeypadFixture {
protected:
    void SetUp() override {
        KeypadFixture::SetUp();
        Form = std::make_unique<TNumInputForm800>();
        Form->DecimalSeparatorOf = &Comma;
        // The global is a plain pointer that ShowNumInput and CancelNumInput work on; Form keeps
        // the ownership. The form is left unshown, as ShowNumInput opens it.
        NumInputForm800 = Form.get();
    }
    void TearDown() override {
        // Cleared before the form is destroyed, so the global does not point to a deleted keypad.
        NumInputForm800 = nullptr;
        Form.reset();
        KeypadFixture::TearDown();
    }
    // Opens the keypad for the kind, types the keys inside it and closes it by
    // the key `closeBy` (or by the engine's cancel when nullptr).
    void Run(TNumInputKind kind, bool cancelSendsEscape, std::vector<const char*> keys, const char* closeBy) {
        // Queued before ShowNumInput, which does not return while the keypad is open, so nothing
        // placed after that call could touch the keys. The action runs from a timer inside the
        // modal loop.
        WhenModal([this, keys, closeBy](QWidget* modal) {
            Caption = modal->windowTitle().toStdString();
            ASSERT_EQ(modal, Form.get());
            for (const char* k : keys) Touch(Form->Key(k));
            // Read after the last typed key and before the closing one, so it holds what the
            // cashier sees just before OK or cancel.
            Display = Shown(*Form);
            if (closeBy)
                Touch(Form->Key(closeBy));
            else
                CancelNumInput();
        });
        // When this returns, the command of the closing key, if there is one, is already in Sent.
        ShowNumInput(kind, cancelSendsEscape);
        EXPECT_FALSE(Form->isVisible());
    }
    std::unique_ptr<TNumInputForm800> Form;
    std::string Caption;
    std::string Display;
};

// Expected is the whole command. Its Text is also compared with the form's TypedText after
// closing.
struct TOkCase {
    const char* Name;
    TNumInputKind Kind;
    std::vector<const char*> Keys;
    TSentCommand Expected;
};

// The typed point goes out as the separator, so 1 2 . 5 0 is sent as "12,50", and a password is
// converted as well. A goods code is filled with zeros on the left up to thirteen characters:
// "123" gets ten, an empty one thirteen. Other kinds send an empty text with length 0.
const TOkCase kOkCases[] = {
    {"Password", nikPassword, {"Button1", "Button2", "Button3", "Button4"}, {pcEnter, "1234", 4}},
    {"PasswordKeepsItsPoint", nikPassword, {"Button1", "Button16", "Button2"}, {pcEnter, "1,2", 3}},
    {"Sum", nikSum, {"Button1", "Button2", "Button16", "Button5", "Button11"}, {pcEnter, "12,50", 5}},
    {"EmptySum", nikSum, {}, {pcEnter, "", 0}},
    {"Quantity", nikQuantity, {"Button1", "Button16", "Button5"}, {pcQuantity, "1,5", 3}},
    {"GoodsCodeIsPaddedWithZeros", nikGoodsCode, {"Button1", "Button2", "Button3"}, {pcEnter, "0000000000123", 13}},
    {"EmptyGoodsCodeIsThirteenZeros", nikGoodsCode, {}, {pcEnter, "0000000000000", 13}},
    {"FullGoodsCodeIsKept",
     nikGoodsCode,
     {"Button9", "Button9", "Button9", "Button9", "Button9", "Button9", "Button9", "Button9", "Button9", "Button9",
      "Button9", "Button9", "Button8"},
     {pcEnter, "9999999999998", 13}},
    {"Discount", nikDiscount, {"Button5", "Button16", "Button5"}, {pcEnter, "5,5", 3}},
    {"Surcharge", nikSurcharge, {"Button1", "Button11"}, {pcEnter, "10", 2}},
};

void PrintTo(const TOkCase& c, std::ostream* os) { *os << c.Name; }

class KeypadOkCases : public KeypadExecuteTest, public ::testing::WithParamInterface<TOkCase> {};

TEST_P(KeypadOkCases, EnterSendsTheKindsCommandWithTheText) {
    const TOkCase& c = GetParam();
    Run(c.Kind, true, c.Keys, "btnEnter");
    EXPECT_EQ(Caption, NumInputKindDefs[c.Kind].Caption);
    EXPECT_EQ(Sent, std::vector<TSentCommand>{c.Expected});
    // The conversion is written back to the form: after 1, 2, 3 as a goods code, TypedText holds
    // the padded thirteen characters.
    EXPECT_EQ(Form->TypedText, c.Expected.Text);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeypadOkCases, ::testing::ValuesIn(kOkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// CancelSendsEscape is the argument given to ShowNumInput, SendsEscape the expected outcome. They
// differ for a password.
struct TCancelCase {
    const char* Name;
    TNumInputKind Kind;
    bool CancelSendsEscape;
    bool ByEngine;  // closed by the engine instead of "Отмена"
    bool SendsEscape;
};

// In these cases pcEscape goes out when the flag is set and the kind is not nikPassword. Closing
// by the engine or by the key makes no difference.
const TCancelCase kCancelCases[] = {
    {"PasswordFromStartForm", nikPassword, true, false, false},
    {"PasswordForSenior", nikPassword, false, false, false},
    {"PasswordClosedByALogin", nikPassword, true, true, false},
    {"QuantityOfTheSaleScreen", nikQuantity, false, false, false},
    {"QuantityOfTheReturnForm", nikQuantity, true, false, true},
    {"SumOfPayment", nikSum, true, false, true},
    {"SumClosedByTheEngine", nikSum, true, true, true},
    {"SumWithoutEscape", nikSum, false, false, false},
    {"GoodsCode", nikGoodsCode, true, false, true},
    {"Discount", nikDiscount, true, false, true},
    {"Surcharge", nikSurcharge, true, true, true},
};

void PrintTo(const TCancelCase& c, std::ostream* os) { *os << c.Name; }

class KeypadCancelCases : public KeypadExecuteTest, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(KeypadCancelCases, CancelSendsEscapeOnlyWhenAskedAndNotForAPassword) {
    const TCancelCase& c = GetParam();
    // Two digits are typed first to show that cancelling drops them: the escape, when sent,
    // carries an empty text.
    Run(c.Kind, c.CancelSendsEscape, {"Button1", "Button2"}, c.ByEngine ? nullptr : "btnCancel");
    if (c.SendsEscape)
        EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEscape, "", 0}}));
    else
        EXPECT_TRUE(Sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeypadCancelCases, ::testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(KeypadExecuteTest, ThePasswordIsHiddenOnScreenAndSentUnchanged) {
    Run(nikPassword, true, {"Button7", "Button3", "Button1"}, "btnEnter");
    EXPECT_EQ(Display, "***");
    EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEnter, "731", 3}}));
}

// Both runs use the same form, so leftovers would show: "423" instead of "3", or the escape flag
// still true from the first run.
TEST_F(KeypadExecuteTest, EveryShowingStartsEmptyAndTakesTheNewKind) {
    Run(nikSum, true, {"Button4", "Button2"}, "btnEnter");
    Run(nikQuantity, false, {"Button3"}, "btnEnter");
    EXPECT_EQ(Caption, "Ввод количества");
    EXPECT_EQ(Display, "3");
    EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEnter, "42", 2}, {pcQuantity, "3", 1}}));
    EXPECT_EQ(Form->Command, static_cast<std::uint32_t>(pcQuantity));
    EXPECT_FALSE(Form->Hidden);
    EXPECT_FALSE(Form->CancelSendsEscape);
}

TEST_F(KeypadExecuteTest, TheSentCommandMayOpenTheKeypadAgainBeforeItReturns) {
    // The password's command asks for a discount percent, as the engine does
    // after a senior cashier's login.
    bool nested = false;
    // The recorder calls this from inside the sending of the password. The nested discount also
    // sends pcEnter, so the flag is raised before Run to stop a second nesting. The reference c
    // points into Sent, which the nested Run appends to, so c must not be read after that call.
    OnCommand = [&](const TSentCommand& c) {
        if (c.Code != pcEnter || nested) return;
        nested = true;
        Run(nikDiscount, true, {"Button1", "Button5"}, "btnEnter");
    };
    Run(nikPassword, false, {"Button9"}, "btnEnter");
    // The outer command comes first because it is recorded before OnCommand opens the nested
    // keypad.
    EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEnter, "9", 1}, {pcEnter, "15", 2}}));
    EXPECT_FALSE(Form->Executing());
}

TEST_F(KeypadExecuteTest, WithoutAKeypadNothingIsShownOrSent) {
    // Just the global is cleared; Form still owns the keypad, and TearDown destroys it.
    NumInputForm800 = nullptr;
    ShowNumInput(nikSum, true);
    CancelNumInput();
    EXPECT_TRUE(Sent.empty());
}

TEST_F(KeypadExecuteTest, AnUnknownKindShowsNothing) {
    // No WhenModal is queued, since no keypad may open; one that did would have nobody to close
    // it.
    ShowNumInput(static_cast<TNumInputKind>(kNumInputKinds), true);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Sent.empty());
}

TEST_F(KeypadExecuteTest, TheEnginesCancelDoesNothingToAClosedKeypad) {
    // The normal run that follows shows that the early cancel is not kept and applied to the next
    // showing.
    CancelNumInput();
    Run(nikSum, true, {"Button2"}, "btnEnter");
    EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEnter, "2", 1}}));
}

// ---- kinds ------------------------------------------------------------------------

TEST(KeypadKinds, EachKindFixesItsCommandCaptionAndHiding) {
    // The expected values are written out here because the OK cases compare the caption with
    // NumInputKindDefs itself and would accept a changed one. Indexing by kind also ties the order
    // of the table to the enumeration.
    const struct {
        TNumInputKind Kind;
        std::uint32_t Command;
        const char* Caption;
        bool Hidden;
    } cases[] = {
        {nikPassword, pcEnter, "Ввод пароля", true},        {nikSum, pcEnter, "Ввод суммы", false},
        {nikQuantity, pcQuantity, "Ввод количества", false}, {nikGoodsCode, pcEnter, "Ввод кода товара", false},
        {nikDiscount, pcEnter, "Ввод скидки, %", false},     {nikSurcharge, pcEnter, "Ввод наценки, %", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        EXPECT_EQ(NumInputKindDefs[c.Kind].Command, c.Command);
        EXPECT_STREQ(NumInputKindDefs[c.Kind].Caption, c.Caption);
        EXPECT_EQ(NumInputKindDefs[c.Kind].Hidden, c.Hidden);
    }
}

// ---- the two sizes --------------------------------------------------------------------

class KeypadGeometryTest : public KeypadFixture {};

TEST_F(KeypadGeometryTest, TheFormResourceOfEachSize) {
    // Set before each construction, since the keys are placed by the class that is current at that
    // moment.
    ScreenClass = 1;
    TNumInputForm800 big;
    ScreenClass = 0;
    TNumInputForm640 small;
    const struct {
        TNumInputForm800* Form;
        const char* Name;
        QSize Client;
        QRect Panel1;
        // Relative to Panel1, leaving a one-pixel edge on each side: 1 + 255 + 1 = 257 wide and 1
        // + 39 + 1 = 41 high on the big form.
        QRect Display;
        int FontHeight;
    } cases[] = {
        {&big, "NumInputForm800", {276, 503}, {8, 14, 257, 41}, {1, 1, 255, 39}, 35},
        {&small, "NumInputForm640", {226, 385}, {23, 14, 180, 35}, {1, 1, 178, 33}, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Form->objectName().toStdString(), c.Name);
        EXPECT_EQ(c.Form->size(), c.Client);
        EXPECT_EQ(c.Form->windowTitle().toStdString(), "Ввод числа");
        EXPECT_TRUE(c.Form->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(c.Form->Panel1->geometry(), c.Panel1);
        EXPECT_EQ(c.Form->stxtHiddenData->geometry(), c.Display);
        EXPECT_EQ(c.Form->stxtHiddenData->font().pixelSize(), c.FontHeight);
        // Neither form is shown in this test, so the label still has its initial text; a showing
        // would empty it.
        EXPECT_EQ(c.Form->stxtHiddenData->text().toStdString(), "8888888888888");
        EXPECT_TRUE(c.Form->stxtHiddenData->alignment() & Qt::AlignRight);
        EXPECT_EQ(c.Form->stxtHiddenData->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        EXPECT_EQ(c.Form->palette().color(QPalette::Window), QColor(Qt::black));
    }
}

// Tag is the key's number, independent of the digits in its name: Button11 has tag 0 and Button15
// has tag 12. The bounds are x, y, width and height.
struct TKeyPlace {
    const char* Name;
    int Tag;
    const char* Caption;
    QRect Bounds800;
    QRect Bounds640;
};

// A sample of nine of the sixteen keys: three digits, the four wide keys, "00" and the point.
const TKeyPlace kKeyPlaces[] = {
    {"Button1", 1, "1", {16, 285, 71, 57}, {14, 216, 62, 45}},
    {"Button9", 9, "9", {192, 136, 71, 57}, {152, 112, 62, 45}},
    {"Button11", 0, "0", {16, 360, 71, 57}, {14, 268, 62, 45}},
    {"btnBack", 10, "\u2190", {16, 72, 115, 49}, {14, 60, 96, 41}},
    {"btnClear", 11, "CLR", {148, 72, 115, 49}, {117, 60, 96, 41}},
    {"btnCancel", 101, "Отмена", {16, 432, 115, 49}, {14, 325, 96, 41}},
    {"btnEnter", 102, "Ввод", {148, 432, 115, 49}, {117, 325, 96, 41}},
    {"Button15", 12, "00", {104, 360, 71, 57}, {83, 268, 62, 45}},
    {"Button16", 13, ".", {192, 360, 71, 57}, {152, 268, 62, 45}},
};

TEST_F(KeypadGeometryTest, TheKeysFollowTheTableOfTheScreenClass) {
    // Class 2 is included to show that just 0 selects the small layout.
    for (std::uint8_t screenClass : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(screenClass));
        ScreenClass = screenClass;
        // The big form's class is used even for screen class 0, which shows that the key bounds
        // depend on the global and not on the C++ type.
        TNumInputForm800 form;
        for (const TKeyPlace& k : kKeyPlaces) {
            SCOPED_TRACE(k.Name);
            TRoundedPanel* key = form.Key(k.Name);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->Tag, k.Tag);
            EXPECT_EQ(key->Caption().toStdString(), k.Caption);
            EXPECT_EQ(key->geometry(), screenClass == 0 ? k.Bounds640 : k.Bounds800);
            // Looking up by tag and by name must lead to the same object.
            EXPECT_EQ(form.KeyOfTag(k.Tag), key);
        }
    }
}

TEST_F(KeypadGeometryTest, EveryKeyIsARoundedGreyKeyWithBoldBlackText) {
    ScreenClass = 1;
    TNumInputForm800 form;
    const TNumKeyTable& table = NumKeysOfScreenClass(1);
    std::vector<int> tags;
    for (const TNumKeyDef& def : table) {
        SCOPED_TRACE(def.Name);
        TRoundedPanel* key = form.Key(def.Name);
        ASSERT_NE(key, nullptr);
        tags.push_back(key->Tag);
        EXPECT_EQ(key->RoundRectCurve(), 20);
        EXPECT_TRUE(key->HasRegion());
        EXPECT_EQ(key->Color(), QColor(212, 208, 200));
        EXPECT_EQ(key->FontColor(), QColor(Qt::black));
        EXPECT_TRUE(key->font().bold());
        EXPECT_EQ(key->font().pixelSize(), def.FontHeight);
        EXPECT_FALSE(key->Pressed());
    }
    // The table is not in tag order. Sorting lets one comparison catch a missing, an extra or a
    // repeated tag.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 101, 102}));
    EXPECT_EQ(form.Key("Button99"), nullptr);
    // Refers to a position in the table, so reordering the small keypad's keys affects this check.
    EXPECT_EQ(NumKeysOfScreenClass(0)[11].FontHeight, 22);  // "CLR" of the small keypad
}

TEST_F(KeypadGeometryTest, TheScreenClassChoosesTheSize) {
    for (std::uint8_t screenClass : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(screenClass));
        ScreenClass = screenClass;
        auto form = CreateNumInputForm(screenClass);
        // The factory returns a pointer to the base class, so the cast is needed to tell which
        // form was really built.
        EXPECT_EQ(dynamic_cast<TNumInputForm640*>(form.get()) != nullptr, screenClass == 0);
        EXPECT_EQ(form->size(), screenClass == 0 ? QSize(226, 385) : QSize(276, 503));
    }
}

}  // namespace
