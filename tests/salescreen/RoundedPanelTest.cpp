// The rounded touch button: its region, pressed position and press look.
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>

#include "SaleScreenFixture.h"

TEST(RoundedPanelTest, RegionIsARoundedRectangleOverTheClientArea) {
    QWidget parent;
    TRoundedPanel p(&parent);
    p.setGeometry(10, 10, 68, 64);
    // Setting the geometry does not build the region by itself; that takes UpdateRegion, which is
    // why HasRegion is still false below.
    EXPECT_EQ(p.RoundRectCurve(), 20);
    EXPECT_FALSE(p.HasRegion());
    p.UpdateRegion();
    ASSERT_TRUE(p.HasRegion());
    const QRegion& r = p.Region();
    EXPECT_TRUE(r.contains(QPoint(34, 32)));
    EXPECT_TRUE(r.contains(QPoint(34, 1)));
    EXPECT_TRUE(r.contains(QPoint(1, 32)));
    // The far corner of a panel 68 by 64 is pixel (67, 63). The point (1, 1) is cut off too,
    // although (34, 1) and (1, 32) at the same distance from an edge are inside.
    for (QPoint corner : {QPoint(0, 0), QPoint(67, 0), QPoint(0, 63), QPoint(67, 63), QPoint(1, 1)})
        EXPECT_FALSE(r.contains(corner)) << corner.x() << "," << corner.y();
    // The region is set as the widget's mask, so drawing and touches are limited to the rounded
    // shape.
    EXPECT_EQ(p.mask(), r);

    // A new curve takes effect at the next update only.
    p.SetRoundRectCurve(40);
    EXPECT_EQ(p.Region(), r);
    p.UpdateRegion();
    EXPECT_FALSE(p.Region().contains(QPoint(4, 4)));

    p.FreeRegion();
    EXPECT_FALSE(p.HasRegion());
    // Dropping the region has to drop the mask with it, or the panel would stay clipped to the old
    // shape.
    EXPECT_TRUE(p.mask().isEmpty());
    p.FreeRegion();  // nothing held: nothing happens
}

TEST(RoundedPanelTest, PressedPositionMovesFivePixelsAndBack) {
    QWidget parent;
    TRoundedPanel p(&parent);
    p.move(100, 50);
    p.SetPressed(true);
    EXPECT_EQ(p.pos(), QPoint(105, 55));
    // A repeated press must not add another five pixels, because a single release takes back just
    // five: 110 - 5 would leave the panel at 105.
    p.SetPressed(true);
    EXPECT_EQ(p.pos(), QPoint(105, 55));
    p.SetPressed(false);
    EXPECT_EQ(p.pos(), QPoint(100, 50));
    p.SetPressed(false);
    EXPECT_EQ(p.pos(), QPoint(100, 50));
}

TEST(RoundedPanelTest, PressLookSwapsBackgroundAndCaptionColours) {
    QWidget parent;
    {
        // Own caption (control buttons, keypad keys).
        TRoundedPanel p(&parent);
        p.SetColor(Qt::white);
        p.SetFontColor(Qt::black);
        ShowPressLook(p);
        // The look is a swap of two colours, so a second swap would restore the normal look while
        // the panel still counts as pressed. The same holds for the repeated undo below.
        ShowPressLook(p);  // already pressed: nothing more
        EXPECT_TRUE(p.Pressed());
        EXPECT_EQ(p.Color(), QColor(Qt::black));
        EXPECT_EQ(p.FontColor(), QColor(Qt::white));
        UndoPressLook(p);
        UndoPressLook(p);  // not pressed: nothing
        EXPECT_FALSE(p.Pressed());
        EXPECT_EQ(p.Color(), QColor(Qt::white));
        EXPECT_EQ(p.FontColor(), QColor(Qt::black));
    }
    {
        // A caption label (goods buttons).
        TRoundedPanel p(&parent);
        QLabel label(&p);
        p.SetColor(QColor(10, 20, 30));
        SetLabelFontColor(label, QColor(200, 100, 0));
        ShowPressLook(p, &label);
        EXPECT_EQ(p.Color(), QColor(200, 100, 0));
        EXPECT_EQ(LabelFontColor(label), QColor(10, 20, 30));
        // With a separate label the swap is between the panel's background and the label's text.
        // The undo needs the same label, or the label would keep the wrong colour.
        UndoPressLook(p, &label);
        EXPECT_EQ(p.Color(), QColor(10, 20, 30));
        EXPECT_EQ(LabelFontColor(label), QColor(200, 100, 0));
    }
}

TEST(RoundedPanelTest, ClickComesOnAReleaseInsideBeforeTheReleaseHandler) {
    QWidget parent;
    parent.resize(300, 300);
    TRoundedPanel p(&parent);
    p.setGeometry(50, 50, 68, 64);
    std::vector<std::string> events;
    p.OnMouseDown = [&](TRoundedPanel*, QMouseEvent*) { events.push_back("down"); };
    p.OnClick = [&](TRoundedPanel*) { events.push_back("click"); };
    p.OnMouseUp = [&](TRoundedPanel*, QMouseEvent*) { events.push_back("up"); };
    QTest::mouseClick(&p, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // The click precedes the release handler, so whatever OnMouseUp does happens after the click's
    // work is done.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "up"}));
    events.clear();
    QTest::mousePress(&p, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // The panel is 68 wide, so x = 200 lies outside it. The release still reaches the panel, which
    // has to tell the two cases apart by position.
    QTest::mouseRelease(&p, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"})) << "released outside: no click";
    events.clear();
    // A disabled panel must call none of the three handlers, not just leave out the click.
    p.setEnabled(false);
    QTest::mouseClick(&p, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_TRUE(events.empty());
}

// The replayed click: a fresh press and release where the cursor is, once
// the left button is up, and never sooner than 30 ms.
TEST(ClickReplayTest, ClicksTheControlUnderTheCursor) {
    QWidget window;
    window.setGeometry(100, 100, 200, 200);
    TRoundedPanel p(&window);
    p.setGeometry(20, 20, 80, 60);
    int clicks = 0;
    p.OnClick = [&](TRoundedPanel*) { ++clicks; };
    window.show();
    // The replay looks for the control under the real cursor, so the window must really be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(p.mapToGlobal(QPoint(40, 30)));
    // Some platforms ignore setPos; there the click could not land on the panel, and the test says
    // nothing about the replay.
    if (QCursor::pos() != p.mapToGlobal(QPoint(40, 30))) GTEST_SKIP() << "the platform does not move the cursor";
    QElapsedTimer clock;
    // Started before the call, so the time measured covers the whole delay.
    clock.start();
    ReplayClickAtCursor();
    // The replay is put off, not carried out inside the call, so nothing may have been clicked
    // yet.
    EXPECT_EQ(clicks, 0);
    // Events are handled while waiting, for up to 100 * 10 ms, and the loop ends at the first
    // click.
    for (int i = 0; i < 100 && clicks == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(clicks, 1);
    EXPECT_GE(clock.elapsed(), 30);
}
