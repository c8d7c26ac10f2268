// Calls handed to the GUI thread over the Qt event loop, and the engine's
// command window on top of them.
#include <gtest/gtest.h>

#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CashPrcs.h"
#include "POSStat.h"
#include "Screen.h"
#include "ScreensTestUtil.h"

namespace {

// Checks that work given to TQtGuiMarshaller from any thread runs on the GUI thread, either
// blocking the caller or posted for later. The fixture registers its marshaller globally, so code
// that asks plat::GuiMarshaller() gets the same object. A blocking call is served only while the
// GUI thread runs its event loop, so these tests start a worker, spin the loop until an atomic
// flag is set, and only then join.
class MarshallerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetGuiMarshaller(&Gui); }
    // Clears the global pointer before Gui is destroyed along with the fixture.
    void TearDown() override { plat::SetGuiMarshaller(nullptr); }
    TQtGuiMarshaller Gui;
};

// Keeps the GUI thread's loop running until `done` or two seconds.
bool SpinUntil(const std::atomic<bool>& done) {
    // Waiting this way processes events, which is what lets a worker's blocked call proceed; a
    // plain sleep would hold both threads.
    return QTest::qWaitFor([&] { return done.load(); }, 2000);
}

TEST_F(MarshallerTest, TheGuiThreadIsTheApplicationsThread) {
    EXPECT_TRUE(Gui.OnGuiThread());
    bool other = true;
    // Joining at once is fine here, because the thread only asks a question and needs no event
    // loop.
    std::thread([&] { other = Gui.OnGuiThread(); }).join();
    EXPECT_FALSE(other);
}

TEST_F(MarshallerTest, OnTheGuiThreadACallRunsAtOnce) {
    int runs = 0;
    Gui.RunBlocking([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST_F(MarshallerTest, ACallFromAnotherThreadRunsOnTheGuiThreadAndIsWaitedFor) {
    const QThread* gui = QThread::currentThread();
    std::atomic<bool> finished{false};
    bool ranOnGui = false, doneBeforeReturn = false;
    bool ran = false;
    std::thread worker([&] {
        plat::GuiMarshaller().RunBlocking([&] {
            ranOnGui = QThread::currentThread() == gui;
            ran = true;
        });
        // Copies the flag right after RunBlocking returns; it would be false if the call had
        // merely been queued.
        doneBeforeReturn = ran;
        finished = true;
    });
    EXPECT_TRUE(SpinUntil(finished));
    worker.join();
    EXPECT_TRUE(ranOnGui);
    EXPECT_TRUE(doneBeforeReturn);
}

TEST_F(MarshallerTest, AnErrorOfTheCallReachesTheCaller) {
    std::atomic<bool> finished{false};
    std::string caught;
    std::thread worker([&] {
        try {
            Gui.RunBlocking([] { throw std::runtime_error("нет файла"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        // Set after the catch, so the wait also ends when the call throws.
        finished = true;
    });
    EXPECT_TRUE(SpinUntil(finished));
    worker.join();
    EXPECT_EQ(caught, "нет файла");
}

TEST_F(MarshallerTest, PostedCallsRunLaterInOrderOnTheGuiThread) {
    const QThread* gui = QThread::currentThread();
    std::vector<int> order;
    std::atomic<int> onGui{0};
    Gui.Post([&] { order.push_back(1); });
    Gui.Post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());  // not at once, even on the GUI thread
    std::thread([&] {
        Gui.Post([&] {
            order.push_back(3);
            if (QThread::currentThread() == gui) ++onGui;
        });
    }).join();
    // The third call comes from a thread that has already ended: Post does not wait, so the join
    // above could finish before the loop ran.
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 2000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(onGui.load(), 1);
}

TEST_F(MarshallerTest, APosCommandFromAnotherThreadIsHandledOnTheGuiThread) {
    ResetPosStat();
    PosBroadcastHook = nullptr;
    ASSERT_TRUE(CreatePosWindow());
    SetPosState(psCashierIdle);
    const QThread* gui = QThread::currentThread();
    bool handledOnGui = false;
    SetPosCommandProcessor([&](std::uint32_t, const char*, std::int32_t) {
        handledOnGui = QThread::currentThread() == gui;
        CommandDone = true;
        return true;
    });
    std::atomic<bool> finished{false};
    // 9 is no expected answer, so a result that was never written shows up.
    std::uint8_t answer = 9;
    std::thread worker([&] {
        answer = SendPosCommand(pcEnter, nullptr, 0);  // a driver's callback on its own thread
        finished = true;
    });
    // Must come before the join: the worker waits for the GUI thread, and joining first would
    // leave each waiting for the other.
    EXPECT_TRUE(SpinUntil(finished));
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(handledOnGui);
    DestroyPosWindow();
    // The processor captures this test's locals by reference, so it must not outlive them.
    SetPosCommandProcessor({});
    ResetPosStat();
}

}  // namespace
