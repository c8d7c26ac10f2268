// The command gate, the command window and SendPosCommand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CmdWindow.h"
#include "CoreFixture.h"
#include "DevEntrs.h"

// Adds to CoreTest what a command needs to get through: a window to receive it and a state that
// accepts pcEnter. The base SetUp must run first, because it resets the POS state and would undo a
// state set before it.
class GateTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // A fatal failure inside SetUp makes gtest skip the test body, so no test runs without its
        // window.
        ASSERT_TRUE(CreatePosWindow());
        SetPosState(psCashierIdle);
    }
};

// Every combination of the four refusal conditions: the processor runs only
// when none holds, and a refusal always answers false with CommandDone set.
// The code is tested before the mask, so a code above 31 is refused even when
// every mask bit is set.
TEST_F(GateTest, RefusalConditionsAloneAndTogether) {
    for (int combo = 0; combo < 16; ++combo) {
        // Each bit of combo switches on one condition, so combo 0 is the single case that must
        // reach the processor. Combo 4 sends code 32 with every mask bit set; shifting a 32-bit
        // value by 32 is undefined in C++, which is why the range has to be checked before the
        // mask.
        const bool errorOpen = combo & 1, busy = combo & 2, bigCode = combo & 4, maskClear = combo & 8;
        CommandsEnabled = !errorOpen;
        PosDevicesBusy = busy ? 1 : 0;
        PosCommandMask = maskClear ? ~(1u << pcEnter) : 0xFFFFFFFFu;
        const std::uint32_t code = bigCode ? 32 : pcEnter;
        Runs.clear();
        // Preset to false, so the last check of the loop proves that the dispatch set the flag, on
        // a refusal too.
        CommandDone = false;
        const bool result = DispatchPosCommand(code, nullptr, 0);
        const bool passes = !errorOpen && !busy && !bigCode && !maskClear;
        EXPECT_EQ(result, passes) << "combo " << combo;
        EXPECT_EQ(Runs.size(), passes ? 1u : 0u) << "combo " << combo;
        EXPECT_TRUE(CommandDone) << "combo " << combo;
    }
}

TEST_F(GateTest, CodesAboveThirtyOneAreRefusedWhateverTheMask) {
    PosCommandMask = 0xFFFFFFFFu;
    // With a shift count that wraps at 32, code 33 would pass for 1 and 64 for 0. With the mask
    // full, only the range check can stop them.
    for (std::uint32_t code : {32u, 33u, 63u, 64u, 1000u, 0x7BFFu, 0xFFFFFFFFu}) {
        EXPECT_FALSE(DispatchPosCommand(code, nullptr, 0)) << code;
        EXPECT_EQ(SendPosCommand(code, nullptr, 0), 0) << code;
    }
    EXPECT_TRUE(Runs.empty());
}

TEST_F(GateTest, BusyCountRefusesAtAnyDepth) {
    for (int depth : {1, 2, 5}) {
        PosDevicesBusy = depth;
        EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    }
    PosDevicesBusy = 0;
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
    // A count of one shows that the commands refused while busy were dropped, not kept for later.
    EXPECT_EQ(Runs.size(), 1u);
}

TEST_F(GateTest, TextAndLengthReachTheProcessorAsSent) {
    const char text[] = "\xD5\xEB\xE5\xE1 123";  // Windows-1251 bytes
    Handler = [](std::uint32_t, const char*, std::int32_t) {
        CommandDone = true;
        return false;
    };
    EXPECT_EQ(SendPosCommand(pcGoodsCode, text, 8), 0);  // the processor's false comes back
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Code, pcGoodsCode);
    // EXPECT_EQ on two char pointers compares addresses, so the sender's own buffer must arrive
    // here, not a copy. A posted command differs: it carries a copy.
    EXPECT_EQ(Runs[0].Text, text);
    EXPECT_EQ(Runs[0].Length, 8);
}

TEST_F(GateTest, RerunsInTheNewStateUntilAHandlerFinishes) {
    // Each run moves the state one step, and the fixture records PosState before it calls Handler,
    // so Runs shows the state each run started in. Two runs return false with CommandDone still
    // false and are repeated; only the third run's true becomes the answer.
    Handler = [](std::uint32_t, const char*, std::int32_t) {
        if (PosState == psCashierIdle) {
            SetPosState(psReceiptOpen);
            return false;  // CommandDone stays false: run again
        }
        if (PosState == psReceiptOpen) {
            SetPosState(psItemEntry);
            return false;
        }
        CommandDone = true;
        return true;
    };
    EXPECT_EQ(SendPosCommand(pcEnter, "5", 1), 1);
    ASSERT_EQ(Runs.size(), 3u);
    EXPECT_EQ(Runs[0].State, psCashierIdle);
    EXPECT_EQ(Runs[1].State, psReceiptOpen);
    EXPECT_EQ(Runs[2].State, psItemEntry);
    for (const TRun& r : Runs) {
        EXPECT_EQ(r.Code, pcEnter);
        EXPECT_STREQ(r.Text, "5");
        EXPECT_EQ(r.Length, 1);
    }
    EXPECT_TRUE(CommandDone);
}

TEST_F(GateTest, RerunEndsWhenTheNewStateRefusesTheCommand) {
    Handler = [](std::uint32_t, const char*, std::int32_t) {
        SetPosState(psItemPending);  // accepts Esc only
        return true;                 // the answer of a run that is not the last
    };
    // The gate checks its conditions again before every rerun. The first run's true is discarded,
    // because the command was unfinished and the second attempt is refused in psItemPending.
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    EXPECT_EQ(Runs.size(), 1u);
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psItemPending);
}

TEST_F(GateTest, NestedCommandFinishesFirstAndOuterAssignmentWins) {
    std::vector<std::string> order;
    std::uint8_t innerAnswer = 0;
    Handler = [&](std::uint32_t code, const char*, std::int32_t) {
        if (code == pcQuantity) {  // the inner command, e.g. a keypad's OK
            order.push_back("inner");
            CommandDone = true;
            return true;
        }
        if (PosState == psCashierIdle) {
            order.push_back("outer-1");
            innerAnswer = SendPosCommand(pcQuantity, "2", 1);
            EXPECT_TRUE(CommandDone);  // the nested command left it set
            SetPosState(psReceiptOpen);
            // CommandDone is one flag shared by all nesting levels, so this assignment must follow
            // the nested send. Placed before it, the inner command would set the flag again and
            // the outer one would end after "outer-1".
            CommandDone = false;       // the outer handler asks for another run after it
            return false;
        }
        order.push_back("outer-2");
        CommandDone = true;
        return true;
    };
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
    EXPECT_EQ(innerAnswer, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"outer-1", "inner", "outer-2"}));
}

TEST_F(GateTest, OuterThatLeavesTheFlagAloneEndsWithItsNestedCommand) {
    int outerRuns = 0;
    Handler = [&](std::uint32_t code, const char*, std::int32_t) {
        if (code == pcEscape) {
            CommandDone = true;
            return true;
        }
        ++outerRuns;
        // The nested send returns with CommandDone true, which also ends the outer command after
        // one run. The caller still gets the outer handler's own false, not the true of the nested
        // command.
        SendPosCommand(pcEscape, nullptr, 0);  // the engine's own Esc
        return false;                          // flag left as the nested command set it
    };
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    EXPECT_EQ(outerRuns, 1);
    EXPECT_TRUE(CommandDone);
}

TEST_F(GateTest, HandlerThatNeverFinishesIsStoppedAndReported) {
    std::vector<bool> enabledDuringNote;
    // The flag is sampled inside the callback because it is false only while the note is showing:
    // commands are shut off for that time and enabled again before the send returns.
    View.OnNote = [&](const TRecordedNote&) { enabledDuringNote.push_back(CommandsEnabled); };
    Handler = [](std::uint32_t, const char*, std::int32_t) { return true; };  // CommandDone stays false
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    EXPECT_EQ(Runs.size(), static_cast<std::size_t>(kMaxCommandRuns));
    EXPECT_TRUE(CommandDone);
    ASSERT_EQ(View.Notes.size(), 1u);
    EXPECT_EQ(View.Notes[0].Kind, nkError);
    EXPECT_EQ(View.Notes[0].Text, "Команда не выполнена: её обработка повторялась без завершения.");
    EXPECT_EQ(enabledDuringNote, std::vector<bool>{false});
    EXPECT_TRUE(CommandsEnabled);
    // The gate works normally afterwards.
    Handler = nullptr;
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
}

TEST_F(GateTest, ALongButFiniteRerunChainIsNotCutShort) {
    // The counter reaches zero on run kMaxCommandRuns - 1, so the chain finishes one run short of
    // the limit and must give its normal answer without a note.
    int left = kMaxCommandRuns - 1;
    Handler = [&](std::uint32_t, const char*, std::int32_t) {
        if (--left == 0) CommandDone = true;
        return true;
    };
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
    EXPECT_EQ(Runs.size(), static_cast<std::size_t>(kMaxCommandRuns - 1));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(GateTest, WindowProcedureTakesOnlyThePosMessageRange) {
    PosCommandMask = 0xFFFFFFFFu;
    // A refusal by the gate and the default procedure both return 0, so CommandDone tells them
    // apart: the preset false survives only when the gate was not reached. The message just below
    // the base matters because an unsigned subtraction of the base would wrap it to a huge code.
    struct { std::uint32_t Message; bool ReachesGate; std::intptr_t Result; } cases[] = {
        {kPosMessageBase + pcEnter, true, 1},
        {kPosMessageBase + pcEscape, true, 1},
        {kPosMessageBase + 32, true, 0},       // refused by the gate
        {kPosMessageLast, true, 0},            // code 0x7BFF, refused by the gate
        {kPosMessageLast + 1, false, 0},       // default procedure
        {0xFFFFFFFFu, false, 0},
        {kPosMessageBase - 1, false, 0},
        {0, false, 0},
    };
    for (const auto& c : cases) {
        CommandDone = false;  // the gate always leaves it set; the default leaves it alone
        Runs.clear();
        EXPECT_EQ(PosWindowProc(c.Message, 0, 0), c.Result) << std::hex << c.Message;
        EXPECT_EQ(CommandDone, c.ReachesGate) << std::hex << c.Message;
    }
}

TEST_F(GateTest, SendAnswersFalseWithoutAWindow) {
    DestroyPosWindow();
    EXPECT_FALSE(PosWindowExists());
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    EXPECT_TRUE(Runs.empty());
    ASSERT_TRUE(CreatePosWindow());
    ASSERT_TRUE(CreatePosWindow());  // replaces the existing one
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
    // One run after two creations shows that the replaced window does not receive the command as
    // well.
    EXPECT_EQ(Runs.size(), 1u);
    DestroyPosWindow();
    DestroyPosWindow();  // no window: nothing to do
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    EXPECT_EQ(Runs.size(), 1u);
}

TEST(GateBeforeStart, SendBeforeTheWindowExists) {
    TRecordingView view;
    ResetPosStat();
    DestroyPosWindow();
    SetPosState(psStart);
    EXPECT_EQ(SendPosCommand(pcEnter, "1", 1), 0);
}

TEST_F(GateTest, HandlerMayDestroyTheWindowWhileItRuns) {
    Handler = [](std::uint32_t, const char*, std::int32_t) {
        DestroyPosWindow();  // the shut-down beginning inside a command
        CommandDone = true;
        return true;
    };
    // The handler's answer still comes back although the window is gone by then, so nothing on the
    // return path may depend on the window. The next send finds none and answers 0.
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 0);
    EXPECT_EQ(Runs.size(), 1u);
}

TEST_F(GateTest, PostedCommandRunsLaterWithItsOwnCopyOfTheText) {
    char code[8];
    std::strcpy(code, "1234");
    std::string seen;
    Handler = [&](std::uint32_t, const char* text, std::int32_t length) {
        seen.assign(text, static_cast<std::size_t>(length));
        CommandDone = true;
        return true;
    };
    SetPosState(psStart);
    PostPosCommand(pcEnter, code, 4);
    std::strcpy(code, "9999");  // the sender's buffer changes before delivery
    // Posting only queues the command; the processor is not entered until plat::RunPosted delivers
    // it.
    EXPECT_TRUE(Runs.empty());
    plat::RunPosted();
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(seen, "1234");
    EXPECT_EQ(Runs[0].Code, pcEnter);
    EXPECT_EQ(Runs[0].Length, 4);
}

TEST_F(GateTest, PostedCommandIsDroppedWhenTheWindowIsGone) {
    PostPosCommand(pcEnter, nullptr, 0);
    // The window is looked for at delivery, not at posting, so a command already queued does not
    // outlive it.
    DestroyPosWindow();
    plat::RunPosted();
    EXPECT_TRUE(Runs.empty());
}

// A driver or another thread sending a command: it runs on the GUI thread.
TEST_F(GateTest, CommandFromAnotherThreadRunsOnTheGuiThread) {
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id ranOn;
    Handler = [&](std::uint32_t, const char*, std::int32_t) {
        ranOn = std::this_thread::get_id();
        CommandDone = true;
        return true;
    };
    std::atomic<bool> finished{false};
    // A plain variable is enough: the sender writes it before setting finished, and it is read
    // only after join.
    std::uint8_t answer = 0;
    std::thread sender([&] {
        answer = SendPosCommand(pcScanData, "77", 2);
        finished = true;
    });
    // The send on the other thread waits for its answer, so this thread has to keep delivering
    // posted work. Calling join before the loop would deadlock, each thread waiting for the other.
    while (!finished) {
        plat::RunPosted();
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(ranOn, gui);
}

TEST(HostCallback, SendPosCommandHasTheDriverCallbackType) {
    // The real check is made at compile time: the assignment does not compile if the signature of
    // SendPosCommand stops matching the callback type.
    TPosCommandCallback cb = &SendPosCommand;
    EXPECT_NE(cb, nullptr);
}
