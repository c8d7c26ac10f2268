// The touch panel's mouse hook and the click replay, on real windows of the
// offscreen platform: the events go in where the platform's input comes in
// (the window), and the probe shows what reached the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <atomic>
#include <mutex>
#include <vector>

#include "ProgramFixture.h"
#include "UThrMouseClick.h"

namespace {

using progtest::TMouseProbe;
using progtest::WaitUntil;

enum TAction { aPress, aRelease, aClick, aDoubleClick };
struct TStep {
    TAction Action;
    Qt::MouseButton Button;
};

class MouseHook : public ::testing::Test {
protected:
    void SetUp() override {
        MousePressPending = false;
        top.setGeometry(100, 100, 240, 160);
        control = new TMouseProbe(&top);
        control->setGeometry(40, 30, 120, 80);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        ASSERT_TRUE(InstallMouseHook());
    }
    void TearDown() override {
        RemoveMouseHook();
        MousePressPending = false;
    }

    // The point (50, 40) of the control, in the window.
    QPoint Inside() const { return QPoint(90, 70); }
    void Play(const std::vector<TStep>& steps) {
        QWindow* w = top.windowHandle();
        for (const TStep& s : steps) {
            switch (s.Action) {
            case aPress: QTest::mousePress(w, s.Button, {}, Inside()); break;
            case aRelease: QTest::mouseRelease(w, s.Button, {}, Inside()); break;
            case aClick: QTest::mouseClick(w, s.Button, {}, Inside()); break;
            case aDoubleClick: QTest::mouseDClick(w, s.Button, {}, Inside()); break;
            }
        }
        QApplication::processEvents();
    }

    TMouseProbe top;
    TMouseProbe* control = nullptr;
};

TEST_F(MouseHook, WhatReachesTheControl) {
    const std::string press = "press 1 (50,40)", release = "release 1 (50,40)";
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        std::vector<std::string> Reached;
    };
    const std::vector<TCase> cases = {
        {"left click", {{aClick, Qt::LeftButton}}, {press, release}},
        {"right click", {{aClick, Qt::RightButton}}, {}},
        {"middle click", {{aClick, Qt::MiddleButton}}, {}},
        {"right double click", {{aDoubleClick, Qt::RightButton}}, {}},
        // The second touch of a double click loses its press with the double
        // click event, so its release gets the press at (0, 0): two clicks.
        {"left double click", {{aDoubleClick, Qt::LeftButton}}, {press, release, "press 1 (0,0)", release}},
        {"two presses, one release", {{aPress, Qt::LeftButton}, {aPress, Qt::LeftButton}, {aRelease, Qt::LeftButton}},
         {press, release}},
        {"release without a press", {{aRelease, Qt::LeftButton}}, {"press 1 (0,0)", release}},
        {"right press inside a left click",
         {{aPress, Qt::LeftButton}, {aPress, Qt::RightButton}, {aRelease, Qt::RightButton}, {aRelease, Qt::LeftButton}},
         {press, release}},
    };
    for (const TCase& c : cases) {
        control->Events.clear();
        MousePressPending = false;
        Play(c.Steps);
        EXPECT_EQ(control->Events, c.Reached) << c.Name;
        EXPECT_FALSE(MousePressPending) << c.Name;
    }
}

TEST_F(MouseHook, PendingPressIsKeptBetweenPressAndRelease) {
    QWindow* w = top.windowHandle();
    QTest::mousePress(w, Qt::LeftButton, {}, Inside());
    EXPECT_TRUE(MousePressPending);
    QTest::mouseMove(w, Inside() + QPoint(5, 5));
    EXPECT_TRUE(MousePressPending);  // moves pass and change nothing
    QTest::mouseRelease(w, Qt::LeftButton, {}, Inside());
    EXPECT_FALSE(MousePressPending);
}

TEST_F(MouseHook, OnlyWindowEventsAreJudged) {
    // An event sent to a widget (as Qt hands input on, or as a program sends
    // it) passes untouched, whatever the state.
    MousePressPending = true;
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(101, 101), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    EXPECT_FALSE(MouseHookProc(control, &right));
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(101, 101), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(MouseHookProc(control, &left));
    EXPECT_TRUE(MousePressPending);
    // At the window, the same press is the second without a release.
    EXPECT_TRUE(MouseHookProc(top.windowHandle(), &left));
    QEvent other(QEvent::Wheel);
    EXPECT_FALSE(MouseHookProc(top.windowHandle(), &other));
}

TEST_F(MouseHook, RemovedHookLetsEverythingThrough) {
    RemoveMouseHook();
    EXPECT_FALSE(MouseHookInstalled());
    Play({{aClick, Qt::RightButton}});
    EXPECT_EQ(control->Events, (std::vector<std::string>{"press 2 (50,40)", "release 2 (50,40)"}));
    ASSERT_TRUE(InstallMouseHook());
    ASSERT_TRUE(InstallMouseHook());  // a second install keeps one hook
    control->Events.clear();
    Play({{aClick, Qt::LeftButton}});
    EXPECT_EQ(control->Events.size(), 2u);
}

// ---- the click replay -------------------------------------------------------------------

class ClickReplay : public MouseHook {
protected:
    void TearDown() override {
        TThrMouseClick::StopAll();
        TThrMouseClick::SetHooks({});
        MouseHook::TearDown();
    }
    // Pauses are recorded, not slept; the button is held for `held` looks.
    void Script(int held) {
        auto looks = std::make_shared<int>(held);
        TThrMouseClick::SetHooks({
            [this](int ms) {
                std::lock_guard<std::mutex> lock(pauseLock);
                pauses.push_back(ms);
            },
            [looks] { return (*looks)-- > 0; },
            {},
        });
    }
    std::vector<int> Pauses() {
        std::lock_guard<std::mutex> lock(pauseLock);
        return pauses;
    }
    std::mutex pauseLock;
    std::vector<int> pauses;
};

TEST_F(ClickReplay, ClickArrivesAtTheControlUnderTheCursorOnceTheButtonIsUp) {
    for (int held : {0, 2}) {
        control->Events.clear();
        pauses.clear();
        Script(held);
        QCursor::setPos(top.windowHandle()->mapToGlobal(Inside()));
        TThrMouseClick::Start();
        ASSERT_TRUE(WaitUntil([&] { return control->Events.size() >= 2 && TThrMouseClick::Running() == 0; }))
            << held;
        EXPECT_EQ(control->Events, (std::vector<std::string>{"press 1 (50,40)", "release 1 (50,40)"})) << held;
        // 30 ms first, then 30 ms for every look that found the button held.
        EXPECT_EQ(Pauses(), std::vector<int>(static_cast<std::size_t>(held) + 1, 30)) << held;
        EXPECT_FALSE(MousePressPending);
    }
}

TEST_F(ClickReplay, TheDefaultWaitIsRealTimeAndNeverShorterThanThirtyMs) {
    QCursor::setPos(top.windowHandle()->mapToGlobal(Inside()));
    QElapsedTimer clock;
    clock.start();
    TThrMouseClick::Start();
    ASSERT_TRUE(WaitUntil([&] { return control->Events.size() >= 2; }));
    EXPECT_GE(clock.elapsed(), 30);
}

TEST_F(ClickReplay, StoppedReplaysInjectNothing) {
    TThrMouseClick::SetHooks({[](int) {}, [] { return true; }, {}});  // the button never comes up
    QCursor::setPos(top.windowHandle()->mapToGlobal(Inside()));
    TThrMouseClick::Start();
    TThrMouseClick::Start();
    WaitUntil([] { return false; }, 20);
    TThrMouseClick::StopAll();
    EXPECT_EQ(TThrMouseClick::Running(), 0);
    WaitUntil([] { return false; }, 20);
    EXPECT_TRUE(control->Events.empty());
}

TEST_F(ClickReplay, NoWindowUnderTheCursorNoClick) {
    Script(0);
    QCursor::setPos(QPoint(5000, 5000));
    TThrMouseClick::Start();
    ASSERT_TRUE(WaitUntil([] { return TThrMouseClick::Running() == 0; }));
    WaitUntil([] { return false; }, 20);
    EXPECT_TRUE(control->Events.empty());
    EXPECT_TRUE(top.Events.empty());
}

}  // namespace
