// The flat button: its face, border, caption and focus mark as painted, its
// press and modal result.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <ostream>

#include "ScreensTestUtil.h"

namespace {

// Paints a TQvFlatButton into an image and judges it by single pixels or by the box around the
// pixels that match a colour test, so these four colours must stay distinct. The fixture's button
// sits on a plain widget and is put into states with setters and setDown, then rendered again. The
// modal tests run a real dialog whose exec blocks, so their clicks are queued beforehand. The
// focus tests need a shown dialog, and the last one looks at the button's signal connection in the
// middle of its destruction.
const QColor kFace(200, 220, 240);
const QColor kDown(40, 120, 60);
const QColor kBorder(0, 0, 255);
const QColor kFocus(255, 0, 0);

// A button on a plain parent, so it is never the active button.
class FlatButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Parent.resize(300, 200);
        // Parent owns the button and deletes it with the fixture, so there is no TearDown.
        Button = new TQvFlatButton(&Parent);
        Button->setGeometry(10, 10, 120, 46);
        QFont f = Button->font();
        f.setPixelSize(16);
        f.setStyleStrategy(QFont::NoAntialias);  // exact colours for the caption's pixels
        Button->setFont(f);
    }
    QWidget Parent;
    TQvFlatButton* Button = nullptr;
};

TEST_F(FlatButtonTest, ACodeCreatedButtonIsFlatWithoutBorder) {
    EXPECT_EQ(Button->Color(), TQvFlatButton::BtnFaceColor());
    EXPECT_EQ(Button->DownColor(), TQvFlatButton::BtnFaceColor());
    EXPECT_EQ(Button->FocusRectColor(), TQvFlatButton::BtnFaceColor());
    EXPECT_EQ(Button->BorderColor(), TQvFlatButton::WindowFrameColor());
    EXPECT_EQ(Button->Shape(), qbsRect);
    EXPECT_EQ(Button->BorderWidth(), 0);
    EXPECT_EQ(Button->ModalResult(), mrNone);
    Button->setText("Оплата");
    const QImage img = Render(*Button);
    const QColor face = TQvFlatButton::BtnFaceColor();
    // The outermost pixels are face: no border.
    for (int x = 0; x < img.width(); ++x) {
        EXPECT_EQ(img.pixelColor(x, 0), face) << x;
        EXPECT_EQ(img.pixelColor(x, img.height() - 1), face) << x;
    }
    // The caption is centred.
    const QRect text = PixelBox(img, [&](QColor c) { return c != face; });
    // Stops here when no caption pixel was found, because the centre of an empty box would say
    // nothing about placement.
    ASSERT_FALSE(text.isEmpty());
    // For an image 120 by 46 the box's centre may lie from 58 to 62 across and from 20 to 26 down,
    // which leaves room for uneven glyph shapes.
    EXPECT_LE(std::abs(text.center().x() - img.width() / 2), 2);
    EXPECT_LE(std::abs(text.center().y() - img.height() / 2), 3);
}

TEST_F(FlatButtonTest, RectangleBorderRunsAlongTheOutermostPixels) {
    Button->SetColor(kFace);
    Button->SetBorderColor(kBorder);
    for (int width : {1, 2, 3}) {
        Button->SetBorderWidth(width);
        const QImage img = Render(*Button);
        const int w = img.width(), h = img.height();
        // The loop goes one ring past the border to prove where it ends: with width 2, rings 0 and
        // 1 must be border colour and ring 2 face colour.
        for (int ring = 0; ring <= width; ++ring) {
            const QColor expected = ring < width ? kBorder : kFace;
            // Each ring starts and ends `ring` pixels further in, because the pixels outside that
            // span in the same row belong to the outer rings.
            for (int x = ring; x < w - ring; ++x) {
                EXPECT_EQ(img.pixelColor(x, ring), expected) << width << " ring " << ring << " x " << x;
                EXPECT_EQ(img.pixelColor(x, h - 1 - ring), expected) << width << " ring " << ring << " x " << x;
            }
            for (int y = ring; y < h - ring; ++y) {
                EXPECT_EQ(img.pixelColor(ring, y), expected) << width << " ring " << ring << " y " << y;
                EXPECT_EQ(img.pixelColor(w - 1 - ring, y), expected) << width << " ring " << ring << " y " << y;
            }
        }
    }
}

TEST_F(FlatButtonTest, RoundBorderLeavesTheCornersOpen) {
    Button->SetColor(kFace);
    Button->SetBorderColor(kBorder);
    Button->SetShape(qbsRoundRect);
    Button->SetBorderWidth(1);
    const QImage img = Render(*Button);
    const int w = img.width(), h = img.height();
    // The rounded outline misses the corner pixels, so they keep the face colour, while the middle
    // of each side below still touches the edge.
    EXPECT_EQ(img.pixelColor(0, 0), kFace);
    EXPECT_EQ(img.pixelColor(w - 1, h - 1), kFace);
    EXPECT_EQ(img.pixelColor(w / 2, 0), kBorder);
    EXPECT_EQ(img.pixelColor(w / 2, h - 1), kBorder);
    EXPECT_EQ(img.pixelColor(0, h / 2), kBorder);
    EXPECT_EQ(img.pixelColor(w - 1, h / 2), kBorder);
    // One pixel further in is face again, so the line is no thicker than the width of 1.
    EXPECT_EQ(img.pixelColor(w / 2, 1), kFace);
}

TEST_F(FlatButtonTest, TheFaceTakesTheDownColourWhilePressed) {
    Button->SetColor(kFace);
    Button->SetDownColor(kDown);
    for (int shape : {qbsRect, qbsRoundRect}) {
        Button->SetShape(shape);
        Button->setDown(true);
        // The button has no caption and no border here, so the middle of row 3 can show only the
        // face.
        EXPECT_EQ(Render(*Button).pixelColor(Button->width() / 2, 3), kDown) << shape;
        Button->setDown(false);
        EXPECT_EQ(Render(*Button).pixelColor(Button->width() / 2, 3), kFace) << shape;
    }
}

TEST_F(FlatButtonTest, OnlyARoundCaptionMovesWhilePressed) {
    Button->SetColor(kFace);
    // With equal face and down colours, a pixel that differs from kFace belongs to the caption in
    // both states; otherwise the pressed face would fill the whole box.
    Button->SetDownColor(kFace);
    Button->setText("Да");
    struct Case {
        int Shape;
        // Expected shift of the caption's box from released to pressed.
        QPoint Move;
    } cases[] = {{qbsRoundRect, {1, 1}}, {qbsRect, {0, 0}}};
    for (const Case& c : cases) {
        Button->SetShape(c.Shape);
        // Renders at each call, so the result depends on the down state set just before it.
        auto caption = [&] { return PixelBox(Render(*Button), [](QColor p) { return p != kFace; }); };
        Button->setDown(false);
        const QRect up = caption();
        Button->setDown(true);
        const QRect down = caption();
        Button->setDown(false);
        ASSERT_FALSE(up.isEmpty());
        // The whole box must move without changing size: a round caption at (50, 15) goes to (51,
        // 16), a rectangular one stays at (50, 15).
        EXPECT_EQ(down, up.translated(c.Move)) << c.Shape;
    }
}

TEST_F(FlatButtonTest, ADisabledButtonShowsAnEngravedCaptionOnItsColour) {
    Button->SetColor(kFace);
    Button->SetDownColor(kDown);
    Button->setText("Нет");
    // The button is pressed before it is disabled, so the check at the end that no pixel has the
    // down colour covers this order of events too.
    Button->setDown(true);
    Button->setEnabled(false);
    const QImage img = Render(*Button);
    // The expected colours come from the Active group although the button is disabled, since the
    // Disabled group may hold other values.
    const QColor light = Button->palette().color(QPalette::Active, QPalette::Light);
    const QColor dark = Button->palette().color(QPalette::Active, QPalette::Dark);
    const QColor text = Button->palette().color(QPalette::Active, QPalette::ButtonText);
    EXPECT_EQ(img.pixelColor(Button->width() / 2, 2), kFace);
    // Comparing rgb() looks at the 8-bit channels only, so a palette colour stored in another
    // QColor form still matches the image's pixel.
    const QRect shadow = PixelBox(img, [&](QColor c) { return c.rgb() == dark.rgb(); });
    const QRect highlight = PixelBox(img, [&](QColor c) { return c.rgb() == light.rgb(); });
    ASSERT_FALSE(shadow.isEmpty());
    ASSERT_FALSE(highlight.isEmpty());
    // The highlight copy is one pixel to the lower right, under the shadow copy.
    EXPECT_EQ(highlight.right(), shadow.right() + 1);
    // Only the right and bottom edges are compared, because the shadow copy on top can hide the
    // left and top pixels of the highlight.
    EXPECT_EQ(highlight.bottom(), shadow.bottom() + 1);
    // The normal caption colour must be absent: the engraving replaces the text and is not added
    // to it.
    EXPECT_TRUE(PixelBox(img, [&](QColor c) { return c.rgb() == text.rgb(); }).isEmpty());
    EXPECT_TRUE(PixelBox(img, [&](QColor c) { return c == kDown; }).isEmpty());
}

TEST_F(FlatButtonTest, AnEmptyCaptionDrawsNothingAndSitsAtTheCentre) {
    Button->SetColor(kFace);
    const QImage img = Render(*Button);
    EXPECT_TRUE(PixelBox(img, [](QColor c) { return c != kFace; }).isEmpty());
    // An empty rectangle still has a position: half of 120 and half of 46 give (60, 23).
    const QRect r = Button->CalcTextRect(120, 46, 0);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.topLeft(), QPoint(60, 23));
    // With odd sizes and a last argument of 1 the corner is (62, 25), which agrees with the halves
    // rounded up, 61 and 24, plus 1.
    EXPECT_EQ(Button->CalcTextRect(121, 47, 1).topLeft(), QPoint(62, 25));
}

TEST_F(FlatButtonTest, APressClicksOnceAndADoubleClickTwice) {
    QSignalSpy clicks(Button, &QPushButton::clicked);
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // The event sequence of two quick taps: press, release, double click, release.
    const QPointF at(20, 20);
    const QPointF global = Button->mapToGlobal(at);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        // The fourth argument is the button that caused the event, the fifth the buttons held
        // after it, hence NoButton for a release. sendEvent delivers synchronously, so the event
        // may live on the stack.
        QMouseEvent e(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Button, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Qt sends this in place of the second press. If it did not count as a press, the release
    // after it would give no click and the total would stop at 2.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // One click from mouseClick plus two from the taps.
    EXPECT_EQ(clicks.count(), 3);
}

struct ModalCase {
    int Result;
    // What exec() must return for that modal result.
    int Exec;
};

// GoogleTest finds this by argument lookup and uses it to name the parameter in failure messages.
void PrintTo(const ModalCase& c, std::ostream* os) { *os << "modal result " << c.Result; }

class FlatButtonModalTest : public ::testing::TestWithParam<ModalCase> {};

TEST_P(FlatButtonModalTest, APressClosesTheDialogWithItsModalResult) {
    TModalWatchdog watchdog;
    QDialog dialog;
    auto* b = new TQvFlatButton(&dialog);
    b->setGeometry(10, 10, 100, 40);
    b->SetModalResult(GetParam().Result);
    bool openAfterPress = false;
    // Queued before exec(), which does not return until the dialog closes; the callback runs
    // inside the dialog's event loop.
    WhenModal([&](QWidget* d) {
        QTest::mouseClick(b, Qt::LeftButton);
        openAfterPress = d->isVisible();
        // A button with mrNone leaves the dialog open, so the callback ends it itself. Without
        // this exec() would go on waiting, and 77 shows that the close came from here.
        if (openAfterPress) qobject_cast<QDialog*>(d)->done(77);
    });
    EXPECT_EQ(dialog.exec(), GetParam().Exec);
    EXPECT_EQ(openAfterPress, GetParam().Result == mrNone);
}

INSTANTIATE_TEST_SUITE_P(Results, FlatButtonModalTest,
                         ::testing::Values(ModalCase{mrOk, mrOk}, ModalCase{mrCancel, mrCancel},
                                           ModalCase{mrNone, 77}));

// The active button of a dialog and its focus mark.
TEST(FlatButtonFocusTest, TheDefaultOrFocusedButtonCarriesTheFocusMark) {
    QDialog dialog;
    dialog.resize(300, 100);
    auto* yes = new TQvFlatButton(&dialog);
    auto* no = new TQvFlatButton(&dialog);
    yes->setGeometry(10, 10, 120, 46);
    no->setGeometry(150, 10, 120, 46);
    for (TQvFlatButton* b : {yes, no}) {
        b->SetColor(kFace);
        // The same colour for both states leaves kFocus as the mark's own colour.
        b->SetDownColor(kFace);
        b->SetFocusRectColor(kFocus);
    }
    yes->setDefault(true);
    dialog.show();
    // Focus takes effect only in an active window, so the checks below would mean nothing without
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    yes->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(yes->IsActiveButton());
    EXPECT_FALSE(no->IsActiveButton());

    // Rectangle: a solid mark 3 pixels inside the edge.
    const QImage active = Render(*yes);
    // Row 23 is the middle of a button 46 high. Columns 2, 3 and 4 must read face, mark, face, so
    // the line is exactly one pixel wide.
    EXPECT_EQ(active.pixelColor(3, 23), kFocus);
    EXPECT_EQ(active.pixelColor(2, 23), kFace);
    EXPECT_EQ(active.pixelColor(4, 23), kFace);
    EXPECT_TRUE(PixelBox(Render(*no), [](QColor c) { return c == kFocus; }).isEmpty());

    // The other button takes the focus: it becomes the active one.
    no->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(yes->IsActiveButton());
    EXPECT_TRUE(no->IsActiveButton());
    EXPECT_EQ(Render(*no).pixelColor(3, 23), kFocus);
    EXPECT_TRUE(PixelBox(Render(*yes), [](QColor c) { return c == kFocus; }).isEmpty());

    // Round: a dotted mark around the caption.
    no->SetShape(qbsRoundRect);
    no->setText("Нет");
    const QImage round = Render(*no);
    const QRect mark = PixelBox(round, [](QColor c) { return c == kFocus; });
    const QRect caption = no->CalcTextRect(no->width(), no->height(), 0);
    // The mark reaches 1 pixel left, 3 right and 2 above and below the caption: a caption at (50,
    // 15) sized 20 by 16 gives a mark at (49, 13) sized 24 by 20.
    EXPECT_EQ(mark, QRect(caption.x() - 1, caption.y() - 2, caption.width() + 4, caption.height() + 4));
}

}  // namespace

// A button being destroyed takes no part in focus changes any more: the
// focus leaves it while its base classes are torn down, and its own handler
// must not run on what is left of it.
TEST(FlatButtonLifetimeTest, ADestroyedButtonNoLongerHearsFocusChanges) {
    // A child is destroyed by the button's base class, after the button's own
    // destructor: whatever it finds connected then would reach a half-destroyed button.
    struct TProbe : QObject {
        TProbe(QObject* button, bool* connected) : QObject(button), Button(button), Connected(connected) {}
        // disconnect returns true only if it found a connection to remove, so the flag tells
        // whether the button was still listening at this moment.
        ~TProbe() override {
            *Connected = QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), Button, nullptr);
        }
        // Held as a plain QObject, the only part of the button that may still be used when the
        // probe is destroyed.
        QObject* Button;
        bool* Connected;
    };
    QDialog dialog;
    auto* other = new QLineEdit(&dialog);
    auto* button = new TQvFlatButton(&dialog);
    // Starts as true so that the test also fails if the probe's destructor never runs.
    bool connected = true;
    new TProbe(button, &connected);  // owned by the button
    dialog.show();
    // The button is given the focus first, so its destruction has to move the focus away.
    button->setFocus();
    delete button;
    EXPECT_FALSE(connected);
    // The survivors still follow the focus.
    auto* next = new TQvFlatButton(&dialog);
    next->setDefault(true);
    // A child added to a dialog that is already visible stays hidden until it is shown, and a
    // hidden widget cannot hold the focus.
    next->show();
    // The focus goes elsewhere first, so that the next call is a real change.
    other->setFocus();
    next->setFocus();
    EXPECT_TRUE(next->IsActiveButton());
}
