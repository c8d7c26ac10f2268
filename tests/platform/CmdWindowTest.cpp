/*
 * Checks that calls to a command window run on the GUI thread, whichever thread makes them. Send
 * runs the window's procedure at once on the GUI thread; from another thread it hands the call to
 * the current marshaller and waits for the answer. Post only queues, and RunPosted works the
 * queue. The thread that runs a test acts as the GUI thread, so nothing sent from a worker
 * proceeds until the test pumps. The marshaller is global, so a test that installs its own must
 * put the default back before that object goes out of scope.
 */
#include "CmdWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace plat;

namespace {

struct TCall {
    std::uint32_t Msg;
    std::intptr_t W, L;
    std::thread::id Thread;
};

// A window whose procedure records its calls and answers msg + wparam + lparam.
class CmdWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunPosted();  // this thread is the GUI thread; nothing left over
        Window = std::make_unique<TCommandWindow>([this](std::uint32_t m, std::intptr_t w, std::intptr_t l) {
            Calls.push_back({m, w, l, std::this_thread::get_id()});
            return static_cast<std::intptr_t>(m) + w + l;
        });
    }

    // Works the GUI thread's queue until done() holds (bounded, no fixed sleeps).
    template <class F>
    bool PumpUntil(F done) {
        // The bound turns a call that never arrives into a failed test instead of a hang, and the
        // yield lets the worker get on. done() is read once more at the end because the last round
        // may have fulfilled it.
        for (int i = 0; i < 200000 && !done(); ++i) {
            RunPosted();
            std::this_thread::yield();
        }
        return done();
    }

    std::vector<TCall> Calls;  // touched on the GUI thread only
    std::unique_ptr<TCommandWindow> Window;
};

TEST_F(CmdWindowTest, SendOnTheGuiThreadRunsAtOnce) {
    EXPECT_TRUE(GuiMarshaller().OnGuiThread());
    EXPECT_EQ(Window->Send(0x400 + 7, 3, 100), 0x400 + 7 + 3 + 100);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Msg, 0x400u + 7);
    EXPECT_EQ(Calls[0].Thread, std::this_thread::get_id());
}

TEST_F(CmdWindowTest, SendFromAnotherThreadWaitsForTheGuiThread) {
    std::atomic<bool> returned{false};
    // A plain variable is enough: the worker writes it before it sets returned, and it is read
    // only after join.
    std::intptr_t result = 0;
    std::thread::id sender;
    std::thread worker([&] {
        sender = std::this_thread::get_id();
        EXPECT_FALSE(GuiMarshaller().OnGuiThread());
        result = Window->Send(1, 2, 3);
        returned = true;
    });
    // The call cannot have run: only RunPosted on this thread runs it.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_TRUE(Calls.empty());
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result, 6);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Thread, std::this_thread::get_id());
    EXPECT_NE(Calls[0].Thread, sender);
}

TEST_F(CmdWindowTest, ManySendersAllGetTheirOwnAnswer) {
    constexpr int kThreads = 8;
    std::vector<std::future<std::intptr_t>> answers;
    for (int t = 0; t < kThreads; ++t)
        answers.push_back(std::async(std::launch::async, [this, t] { return Window->Send(10, t, 0); }));
    // Waits on Calls because it changes only on this thread. Once all eight procedures have run,
    // the senders need no more pumping, and get() can wait for them.
    EXPECT_TRUE(PumpUntil([&] { return Calls.size() == kThreads; }));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(answers[t].get(), 10 + t);
}

TEST_F(CmdWindowTest, PostRunsLaterInOrder) {
    Window->Post(1, 0, 0);
    Window->Post(2, 0, 0);
    // Joined at once, so the third call is certainly queued after the first two and the order can
    // be checked.
    std::thread([this] { Window->Post(3, 0, 0); }).join();
    EXPECT_TRUE(Calls.empty());
    RunPosted();
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0].Msg, 1u);
    EXPECT_EQ(Calls[1].Msg, 2u);
    EXPECT_EQ(Calls[2].Msg, 3u);
}

TEST_F(CmdWindowTest, ACallPostedWhileRunningWaitsForTheNextTurn) {
    int runs = 0;
    // If RunPosted also ran calls added during its own run, a procedure that posts to itself would
    // never let it return. Here the first turn only queues the call for this window, and the
    // second runs it.
    TCommandWindow again([&](std::uint32_t, std::intptr_t, std::intptr_t) -> std::intptr_t {
        ++runs;
        return 0;
    });
    TCommandWindow* self = &again;
    TCommandWindow poster([&](std::uint32_t, std::intptr_t, std::intptr_t) -> std::intptr_t {
        self->Post(0, 0, 0);
        return 0;
    });
    poster.Post(0, 0, 0);
    RunPosted();
    EXPECT_EQ(runs, 0);
    RunPosted();
    EXPECT_EQ(runs, 1);
}

TEST_F(CmdWindowTest, PostedCallsOfADestroyedWindowAreDropped) {
    Window->Post(1, 0, 0);
    std::thread([this] { Window->Post(2, 0, 0); }).join();
    // Both queued calls outlive the window, the one from this thread and the one from the other,
    // so each has to find out that the window is gone before it uses it.
    Window.reset();
    RunPosted();
    EXPECT_TRUE(Calls.empty());
}

// Passes everything on to the default marshaller and says when a call from
// another thread has been handed over.
class TWatchingMarshaller : public IGuiMarshaller {
public:
    explicit TWatchingMarshaller(IGuiMarshaller& inner) : Inner(inner) {}
    bool OnGuiThread() const override { return Inner.OnGuiThread(); }
    void RunBlocking(const std::function<void()>& fn) override {
        // Set before the call is passed on, because RunBlocking returns only when the call is
        // done. Set afterwards, the test would wait for it without pumping and hang.
        HandedOver = true;
        Inner.RunBlocking(fn);
    }
    void Post(std::function<void()> fn) override { Inner.Post(std::move(fn)); }
    std::atomic<bool> HandedOver{false};

private:
    IGuiMarshaller& Inner;
};

TEST_F(CmdWindowTest, SendQueuedForAWindowDestroyedMeanwhileAnswersZero) {
    TWatchingMarshaller watch(GuiMarshaller());
    SetGuiMarshaller(&watch);
    std::atomic<bool> returned{false};
    // Starts at -1 so that the expected 0 can only come from Send.
    std::intptr_t result = -1;
    // The worker uses a raw pointer because this thread resets the unique_ptr while the worker is
    // still inside Send.
    TCommandWindow* w = Window.get();
    std::thread worker([&] {
        result = w->Send(5, 5, 5);
        returned = true;
    });
    // Once the call is handed over the sender no longer needs the window object.
    while (!watch.HandedOver.load()) std::this_thread::yield();
    Window.reset();
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    // Must come before watch goes out of scope, or the global marshaller would point to a dead
    // object.
    SetGuiMarshaller(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(CmdWindowTest, AProcedureMayDestroyItsOwnWindow) {
    std::unique_ptr<TCommandWindow> own;
    int calls = 0;
    own = std::make_unique<TCommandWindow>([&](std::uint32_t, std::intptr_t, std::intptr_t) -> std::intptr_t {
        ++calls;
        // This destroys the window while its procedure is still running, so Send must keep the
        // procedure alive until it returns and must not touch the window afterwards. The lambda
        // uses none of its captures after this line.
        own.reset();
        return 42;
    });
    EXPECT_EQ(own->Send(0, 0, 0), 42);
    EXPECT_FALSE(own);
    EXPECT_EQ(calls, 1);
}

TEST_F(CmdWindowTest, NestedSendRunsAtOnce) {
    std::intptr_t inner = 0;
    TCommandWindow* target = Window.get();
    TCommandWindow outer([&](std::uint32_t, std::intptr_t, std::intptr_t) -> std::intptr_t {
        // The GUI thread is busy with the outer call and could not work its queue, so a nested
        // call that was queued would wait for ever. Run at once it gives 1 + 1 + 1 = 3, and the
        // outer call 4.
        inner = target->Send(1, 1, 1);
        return inner + 1;
    });
    EXPECT_EQ(outer.Send(0, 0, 0), 4);
    EXPECT_EQ(inner, 3);
}

// A marshaller that records what it is handed and runs it on request.
class TRecordingMarshaller : public IGuiMarshaller {
public:
    bool OnGuiThread() const override { return Gui; }
    // Runs the call on the thread that sent it, so the test can play "another thread" by leaving
    // Gui false and needs no worker.
    void RunBlocking(const std::function<void()>& fn) override {
        ++Blocking;
        fn();
    }
    void Post(std::function<void()> fn) override { Posted.push_back(std::move(fn)); }
    bool Gui = false;
    int Blocking = 0;
    std::vector<std::function<void()>> Posted;
};

TEST_F(CmdWindowTest, AnInstalledMarshallerCarriesTheCalls) {
    TRecordingMarshaller m;
    SetGuiMarshaller(&m);
    EXPECT_EQ(&GuiMarshaller(), &m);
    EXPECT_EQ(Window->Send(1, 1, 1), 3);  // not the GUI thread: handed over
    EXPECT_EQ(m.Blocking, 1);
    m.Gui = true;
    EXPECT_EQ(Window->Send(2, 0, 0), 2);  // the GUI thread: at once
    EXPECT_EQ(m.Blocking, 1);
    Window->Post(9, 0, 0);
    ASSERT_EQ(m.Posted.size(), 1u);
    EXPECT_EQ(Calls.size(), 2u);
    m.Posted[0]();
    EXPECT_EQ(Calls.size(), 3u);
    Window->Post(10, 0, 0);
    // The recorder still holds the second posted call, so running it by hand shows that the call
    // itself notices the missing window, whatever marshaller carries it.
    Window.reset();
    m.Posted[1]();  // the window is gone: dropped
    EXPECT_EQ(Calls.size(), 3u);
    SetGuiMarshaller(nullptr);
    EXPECT_NE(&GuiMarshaller(), &m);
}

TEST_F(CmdWindowTest, AnExceptionInASentCallReachesTheSender) {
    TCommandWindow thrower([](std::uint32_t, std::intptr_t, std::intptr_t) -> std::intptr_t {
        throw std::runtime_error("failed");
    });
    std::atomic<bool> caught{false};
    // Kept apart from caught, so that the pumping also ends when no exception arrives and the test
    // fails on caught instead.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            thrower.Send(0, 0, 0);
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(caught.load());
}

}  // namespace
