/*
 * Drives the start form and the password keypad it opens: texts, layout for two screen sizes,
 * login, exit, and the swallowing of queued window-position events. The fixture builds a new pair
 * of forms for each test and publishes them through the global pointers NumInputForm800 and
 * StartForm800. Login tests register a callback for the modal keypad first and start the login
 * afterwards, because the click handler returns only when the keypad has closed. What was sent is
 * then read from Sent, while a recording view counts requests to quit.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "Cmds.h"
#include "KeypadFixture.h"
#include "NumForm8.h"
#include "RecordingView.h"
#include "StForm6.h"
#include "StForm8.h"
#include "kvar_versioninfo_lib.h"

namespace {

class StartFormTest : public KeypadFixture {
protected:
    // The base fixture is set up first, then the keypad, then the start form. Both globals are
    // plain pointers to objects owned by the fixture's unique_ptr members, so a test must not use
    // them after destroying the object behind them.
    void SetUp() override {
        KeypadFixture::SetUp();
        // Set before either form is constructed. Class 1 goes with the 800 form; the geometry test
        // switches to 0 before it builds the 640 one.
        ScreenClass = 1;
        Keypad = std::make_unique<TNumInputForm800>();
        NumInputForm800 = Keypad.get();
        Form = std::make_unique<TStartForm800>();
        StartForm800 = Form.get();
    }
    // Undoes SetUp in reverse. The start form goes while the keypad still exists, and the keypad's
    // global is cleared before its object is destroyed, so it never points at a dead form.
    void TearDown() override {
        Form.reset();
        NumInputForm800 = nullptr;
        Keypad.reset();
        KeypadFixture::TearDown();
    }
    std::unique_ptr<TNumInputForm800> Keypad;
    std::unique_ptr<TStartForm800> Form;
};

TEST_F(StartFormTest, TheVersionLabelShowsTheProgramsVersion) {
    EXPECT_EQ(Form->lblVersion->text().toStdString(), GetVersionString());
    // Without this check the comparison above would also pass if both strings were empty.
    EXPECT_FALSE(GetVersionString().empty());
}

TEST_F(StartFormTest, TheCaptions) {
    EXPECT_EQ(Form->windowTitle().toStdString(), "POS Terminal");
    const struct {
        QWidget* Control;
        const char* Name;
        const char* Caption;
    } cases[] = {
        {Form->Label1, "Label1", "\"Кассовый терминал\""},
        {Form->Label5, "Label5", "версия"},
        {Form->Label2, "Label2", "разработчик:"},
        {Form->Label3, "Label3", "ЗАО \"Вельтран\""},
        {Form->Label8, "Label8", "Для продолжения работы пройдите авторизацию..."},
        {Form->btnAutorize, "btnAutorize", "Авторизация"},
        {Form->btnExit, "btnExit", "Выход"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Control->objectName().toStdString(), c.Name);
        QString text;
        // QWidget has no text accessor, so both casts are tried and one of them succeeds for each
        // control in the table. A control of a third kind would leave text empty and fail the
        // caption check.
        if (auto* l = qobject_cast<QLabel*>(c.Control)) text = l->text();
        if (auto* b = qobject_cast<QPushButton*>(c.Control)) text = b->text();
        EXPECT_EQ(text.toStdString(), c.Caption);
    }
    EXPECT_FALSE(Form->btnAutorize->icon().isNull());
    EXPECT_FALSE(Form->btnExit->icon().isNull());
    ASSERT_NE(Form->Image1->pixmap().isNull(), true);
}

TEST_F(StartFormTest, TheGeometryOfEachSize) {
    // The fixture already built its 800 form under class 1, so changing the class here affects
    // only the form built next and both sizes can be compared side by side.
    ScreenClass = 0;
    TStartForm640 small;
    const struct {
        // TStartForm640 derives from TStartForm800, so one pointer type serves both rows and the
        // same checks run on each.
        TStartForm800* Form;
        const char* Name;
        QSize Client;
        QRect Image1, Autorize, Exit;
        int LabelFont, Label8Font, ButtonFont;
    } cases[] = {
        {Form.get(), "StartForm800", {792, 573}, {472, 16, 289, 129}, {555, 464, 201, 41}, {35, 464, 201, 41}, 27, 19, 24},
        {&small, "StartForm640", {632, 453}, {312, 16, 289, 129}, {433, 368, 166, 41}, {33, 368, 166, 41}, 24, 16, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Form->objectName().toStdString(), c.Name);
        EXPECT_EQ(c.Form->size(), c.Client);
        // The forms are never shown in this test, so maximized is only a stored state here and
        // size() still gives the design size.
        EXPECT_TRUE(c.Form->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(c.Form->Image1->geometry(), c.Image1);
        EXPECT_EQ(c.Form->btnAutorize->geometry(), c.Autorize);
        EXPECT_EQ(c.Form->btnExit->geometry(), c.Exit);
        EXPECT_EQ(c.Form->Label1->pos(), QPoint(40, 16));
        EXPECT_EQ(c.Form->lblVersion->pos(), QPoint(208, 48));
        EXPECT_EQ(c.Form->Label3->pos(), QPoint(40, 168));
        EXPECT_EQ(c.Form->Label1->font().pixelSize(), c.LabelFont);
        EXPECT_TRUE(c.Form->Label1->font().bold());
        EXPECT_EQ(c.Form->Label8->font().pixelSize(), c.Label8Font);
        EXPECT_FALSE(c.Form->Label8->font().bold());
        // The width is the same in both sizes. On the 800 form the label starts at x 40, so it
        // ends at 40 + 506 = 546, well within the client width of 792.
        EXPECT_EQ(c.Form->Label8->width(), 506);
        EXPECT_EQ(c.Form->btnAutorize->font().pixelSize(), c.ButtonFont);
        // Every control lies inside the form.
        for (QWidget* w : {static_cast<QWidget*>(c.Form->Label8), static_cast<QWidget*>(c.Form->btnAutorize),
                           static_cast<QWidget*>(c.Form->btnExit), static_cast<QWidget*>(c.Form->Image1)})
            EXPECT_TRUE(QRect(QPoint(0, 0), c.Client).contains(w->geometry())) << w->objectName().toStdString();
    }
    EXPECT_EQ(Form->Label8->pos(), QPoint(40, 528));
}

TEST_F(StartFormTest, TheScreenClassChoosesTheSize) {
    for (std::uint8_t screenClass : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(screenClass));
        auto form = CreateStartForm(screenClass);
        // A cast is needed because the factory's result can be held as the base form. Only class 0
        // may give the small form; 1 and 2 both give the larger one.
        EXPECT_EQ(dynamic_cast<TStartForm640*>(form.get()) != nullptr, screenClass == 0);
    }
}

TEST_F(StartFormTest, LoginOpensThePasswordKeypadAndSendsThePassword) {
    bool disabledMeanwhile = false;
    std::string caption;
    // Registered before the click, since the click blocks until the keypad closes. Capturing
    // locals by reference works for the same reason: they outlive the callback.
    WhenModal([&](QWidget* modal) {
        caption = modal->windowTitle().toStdString();
        // Sampled while the keypad is open; after the click returns the button is enabled again,
        // so a later check could not see this state.
        disabledMeanwhile = !Form->btnAutorize->isEnabled();
        for (const char* k : {"Button5", "Button5", "Button1"}) Touch(Keypad->Key(k));
        // Three touches show three asterisks, so the display gives away the length but not the
        // digits 551.
        EXPECT_EQ(Keypad->stxtHiddenData->text().toStdString(), "***");
        Touch(Keypad->Key("btnEnter"));
    });
    QTest::mouseClick(Form->btnAutorize, Qt::LeftButton);
    EXPECT_EQ(caption, "Ввод пароля");
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(Form->btnAutorize->isEnabled());
    // Comparing the whole vector also proves that the password went out once and that nothing else
    // was sent with it.
    EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEnter, "551", 3}}));
}

TEST_F(StartFormTest, ACancelledLoginSendsNothing) {
    WhenModal([&](QWidget*) {
        // A digit is entered first, so the test covers dropping a partly typed password and not
        // just an empty one.
        Touch(Keypad->Key("Button1"));
        Touch(Keypad->Key("btnCancel"));
    });
    Form->btnAutorizeClick();
    EXPECT_TRUE(Sent.empty());
    EXPECT_TRUE(Form->btnAutorize->isEnabled());
}

TEST_F(StartFormTest, ALoginThroughAnotherChannelClosesTheKeypadWithoutEscape) {
    // The engine answers a card login that arrives while the keypad is open
    // by closing the keypad.
    WhenModal([&](QWidget*) {
        // Stands in for the other channel: its command lands in Sent before the keypad is closed,
        // so the list checked below must hold this entry and no extra one from the closing.
        SendPosCommand(pcEnter, "77", 2);
        CancelNumInput();
    });
    Form->btnAutorizeClick();
    EXPECT_EQ(Sent, (std::vector<TSentCommand>{{pcEnter, "77", 2}}));
    EXPECT_FALSE(Keypad->isVisible());
}

TEST_F(StartFormTest, ExitAndClosingEndTheProgram) {
    TRecordingView view;
    Form->show();
    QTest::mouseClick(Form->btnExit, Qt::LeftButton);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(view.QuitCalls, 1);
    // Exit only hid the form, so the same object can be shown again. The second close brings the
    // count from 1 to 2.
    Form->show();
    Form->close();
    EXPECT_EQ(view.QuitCalls, 2);
    // Hiding it (the view layer, the administrator form) does not.
    Form->show();
    Form->hide();
    EXPECT_EQ(view.QuitCalls, 2);
}

// Counts the events of one type that reach it.
class TEventCounter : public QWidget {
public:
    explicit TEventCounter(QEvent::Type type) : Type(type) {}
    int Seen = 0;
protected:
    // Counts before passing the event on, so the widget still behaves normally. An event swallowed
    // ahead of delivery never gets here and leaves Seen unchanged.
    bool event(QEvent* e) override {
        if (e->type() == Type) ++Seen;
        return QWidget::event(e);
    }
private:
    QEvent::Type Type;
};

TEST_F(StartFormTest, AQueuedWindowPositionRequestIsSwallowedForEveryWindow) {
    const QEvent::Type posChanging = TAppMessageFilter::WindowPosChangingEvent();
    // A freshly registered type cannot clash with another one, so the control widget proves that
    // unrelated events still get through.
    const auto other = static_cast<QEvent::Type>(QEvent::registerEventType());
    TEventCounter first(posChanging), second(posChanging), control(other);
    // Each target gets its own heap event because Qt takes ownership of a posted event and deletes
    // it after processing.
    for (QObject* target : {static_cast<QObject*>(&first), static_cast<QObject*>(&second),
                            static_cast<QObject*>(Keypad.get()), static_cast<QObject*>(Form.get())})
        QCoreApplication::postEvent(target, new QEvent(posChanging));
    QCoreApplication::postEvent(&control, new QEvent(other));
    // No event loop is running, so posted events stay queued until this call delivers them.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(first.Seen, 0);
    EXPECT_EQ(second.Seen, 0);
    EXPECT_EQ(control.Seen, 1);
    EXPECT_TRUE(TStartForm800::AppMessageFilter(QEvent(posChanging)));
    EXPECT_FALSE(TStartForm800::AppMessageFilter(QEvent(QEvent::Move)));

    // Without the start form the hook is gone.
    Form.reset();
    QCoreApplication::postEvent(&first, new QEvent(posChanging));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(first.Seen, 1);
}

}  // namespace
