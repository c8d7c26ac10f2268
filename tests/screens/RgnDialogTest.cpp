// The region dialog: its colour by screen depth, the rounded region built on
// activation, the black frame, the keyboard and dragging.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QtTest/QTest>

#include "QvDialogs.h"
#include "ScreensTestUtil.h"

namespace {

// Pins down how a frameless dialog looks and behaves: a background colour taken from the screen's
// depth, a mask and a one-pixel frame that follow a stored region, and its own handling of Escape
// and the mouse. The region is built on activation, not on resizing, so a test either shows the
// dialog and waits or sends it the activation event before looking at the shape. The chosen colour
// outlives a single dialog, so the colour test puts the screen's own choice back after trying
// depth 8.
TEST(RgnDialogColorTest, CreamOnlyOnA256ColourScreen) {
    // Depth is in bits per pixel, and 8 bits give 256 colours. Depths on both sides of 8 are
    // listed, so a rule such as "8 or less" would fail at 1 and 4.
    const struct {
        int Depth;
        QColor Color;
    } cases[] = {{8, QColor(255, 251, 240)}, {1, QColor(255, 255, 204)}, {4, QColor(255, 255, 204)},
                 {16, QColor(255, 255, 204)}, {24, QColor(255, 255, 204)}, {32, QColor(255, 255, 204)}};
    for (const auto& c : cases) EXPECT_EQ(RgnDialogColorForDepth(c.Depth), c.Color) << c.Depth;

    const QColor chosen = RgnDialogColor();  // chosen once, from this screen
    EXPECT_EQ(chosen, RgnDialogColorForDepth(QGuiApplication::primaryScreen()->depth()));
    ChooseRgnDialogColor();  // a second choice from the screen keeps it
    EXPECT_EQ(RgnDialogColor(), chosen);
    ChooseRgnDialogColor(8);
    TfRgnDialog cream;
    EXPECT_EQ(cream.palette().color(QPalette::Window), QColor(255, 251, 240));
    ChooseRgnDialogColor(QGuiApplication::primaryScreen()->depth());
    TfRgnDialog usual;
    EXPECT_EQ(usual.palette().color(QPalette::Window), chosen);
    EXPECT_TRUE(usual.autoFillBackground());
}

class RgnDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dialog.resize(200, 120);
        Dialog.move(100, 100);
    }
    // sendEvent delivers before it returns, so the region is ready on the next line, without a
    // shown window or a window manager.
    static void Activate(TfRgnDialog& d) {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&d, &e);
    }
    TfRgnDialog Dialog;
};

TEST_F(RgnDialogTest, IsFramelessWithTheMessageFont) {
    EXPECT_TRUE(Dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Dialog.font(), QApplication::font("QMessageBox"));
}

TEST_F(RgnDialogTest, TheRoundedRegionComesWithTheFirstActivation) {
    EXPECT_TRUE(Dialog.Region().isEmpty());
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    const QRegion r = Dialog.Region();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(Dialog.mask(), r);
    // Rounding takes pixels from the corners only, so the bounding box is still the full dialog.
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 200, 120));
    // Corners are cut, edges and centre stay.
    for (QPoint out : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 119), QPoint(199, 119), QPoint(1, 1)})
        EXPECT_FALSE(r.contains(out)) << out.x() << "," << out.y();
    // (5, 5) is inside while (1, 1) above is outside, so the corner curve must cross the diagonal
    // between them.
    for (QPoint in : {QPoint(100, 0), QPoint(100, 119), QPoint(0, 60), QPoint(199, 60), QPoint(100, 60), QPoint(5, 5)})
        EXPECT_TRUE(r.contains(in)) << in.x() << "," << in.y();
}

TEST_F(RgnDialogTest, AResizeKeepsTheOldRegionUntilTheNextActivation) {
    Activate(Dialog);
    ASSERT_EQ(Dialog.Region().boundingRect(), QRect(0, 0, 200, 120));
    Dialog.resize(300, 150);
    EXPECT_EQ(Dialog.Region().boundingRect(), QRect(0, 0, 200, 120));
    // The mask keeps the old size too: the dialog is 300 x 150 now but still clipped to 200 x 120.
    EXPECT_EQ(Dialog.mask().boundingRect(), QRect(0, 0, 200, 120));
    Activate(Dialog);
    EXPECT_EQ(Dialog.Region().boundingRect(), QRect(0, 0, 300, 150));
    EXPECT_EQ(Dialog.mask(), Dialog.Region());
}

TEST_F(RgnDialogTest, TheFrameIsOneBlackPixelAlongTheOutline) {
    // Without a region the frame runs round the rectangle.
    const QRegion plain = Dialog.FrameRegion();
    for (QPoint p : {QPoint(0, 0), QPoint(199, 119), QPoint(100, 0), QPoint(0, 60)}) EXPECT_TRUE(plain.contains(p));
    EXPECT_FALSE(plain.contains(QPoint(1, 1)));

    Activate(Dialog);
    const QRegion frame = Dialog.FrameRegion();
    // A frame pixel outside the region would be clipped by the mask and leave a gap in the
    // outline.
    EXPECT_TRUE((frame - Dialog.Region()).isEmpty());  // inside the region
    EXPECT_TRUE(frame.contains(QPoint(100, 0)));
    EXPECT_FALSE(frame.contains(QPoint(100, 1)));
    // The rounded corner has cut this pixel away, though the plain rectangular frame above held
    // it.
    EXPECT_FALSE(frame.contains(QPoint(0, 0)));

    // Looks at the painted result as well as the computed region. Row 119 and column 199 are the
    // last ones, where a frame drawn one pixel too far would vanish.
    const QImage img = Render(Dialog);
    const QColor back = Dialog.palette().color(QPalette::Window);
    EXPECT_EQ(img.pixelColor(100, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(100, 119), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(0, 60), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(199, 60), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(100, 1), back);
    EXPECT_EQ(img.pixelColor(100, 60), back);
}

TEST_F(RgnDialogTest, EscapeDoesNotCloseIt) {
    Dialog.show();
    // A QDialog rejects itself on Escape by default, so staying open takes handling of its own.
    QTest::keyClick(&Dialog, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), 0);
}

TEST_F(RgnDialogTest, DraggingAnyFreePointMovesIt) {
    Dialog.show();
    QApplication::processEvents();
    const QPoint start = Dialog.pos();
    const QPointF at(5, 60);
    // The global position is worked out at each send, before the dialog reacts. A press at (5, 60)
    // and a move to (35, 80) are therefore (30, 20) apart on the screen, which is how far the
    // dialog must travel.
    auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, Dialog.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&Dialog, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // A move event names no button as its cause; the held left button is reported in the last
    // argument only.
    send(QEvent::MouseMove, at + QPointF(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Dialog.pos(), start + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, at + QPointF(30, 20), Qt::LeftButton, Qt::NoButton);
    // After the release a plain move does nothing.
    const QPoint dropped = Dialog.pos();
    send(QEvent::MouseMove, QPointF(50, 50), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Dialog.pos(), dropped);
}

}  // namespace
