// The notes on the real screens as the engine uses them: what an open note
// does to the POS state and the command gate, and the answer of the close
// question as a POS command.
#include <gtest/gtest.h>

#include <QThread>
#include <QtTest/QTest>
#include <thread>
#include <ostream>
#include <vector>

#include "CashPrcs.h"
#include "CmdWindow.h"
#include "POSStat.h"
#include "Screen.h"
#include "ScreensTestUtil.h"
#include "ShowNote.h"

namespace {

// Drives the engine's note functions against the real Qt view and observes their effect on the
// global POS state and command gate. SetUp resets those globals, installs the view, creates the
// command window and registers a processor that logs each command it is given. A test queues an
// action for the open note, calls the blocking note function, and then compares what was seen
// during the note with what holds after it. An empty log means that no command got past the gate.
class NoteEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        PosBroadcastHook = nullptr;
        CommandDone = true;
        CommandsEnabled = true;
        SetPosView(&View);
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor([this](std::uint32_t code, const char*, std::int32_t length) {
            // The state is stored at the moment the command runs, since it may have changed by the
            // time a test looks.
            Runs.push_back({code, length, PosState});
            // Marks the command as finished for the engine's shared flag.
            CommandDone = true;
            return true;
        });
        SetPosState(psStart);
    }
    // The processor captures this fixture and the view is a member of it, so both are unregistered
    // before they are destroyed.
    void TearDown() override {
        DestroyPosWindow();
        SetPosCommandProcessor({});
        SetPosView(nullptr);
        ResetPosStat();
        CommandsEnabled = true;
    }

    struct TRun {
        std::uint32_t Code;
        std::int32_t Length;
        TPosState State;
    };
    TQtPosView View;
    std::vector<TRun> Runs;
    TModalWatchdog Watchdog;
};

TEST_F(NoteEngineTest, InformationNoteHoldsPsMessageUntilContinue) {
    ASSERT_TRUE(PushPosState(psReceiptOpen));
    // Start values that no check expects, so an action that never ran cannot pass unnoticed.
    TPosState during = -1;
    std::uint8_t scan = 9, card = 9;
    WhenModal([&](QWidget* d) {
        during = PosState;
        // A bar-code scan and a card swipe while the note is open.
        scan = SendPosCommand(pcScanData, "4600000000000", 13);
        card = SendPosCommand(pcCardData, "1234", 4);
        QTest::mouseClick(NoteButton(d, "btnYes"), Qt::LeftButton);
    });
    ShowInfo("Товар не найден !");
    EXPECT_EQ(during, psMessage);
    EXPECT_EQ(scan, 0);
    EXPECT_EQ(card, 0);
    EXPECT_TRUE(Runs.empty());
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(PosCommandMask, PosStateMask(psReceiptOpen));
    // Only the state pushed at the start is left on the stack: psMessage was taken off again and
    // the command mask went back with it.
    EXPECT_EQ(PosStateStackTop, 1);
}

TEST_F(NoteEngineTest, ErrorNoteRefusesEveryCommandUntilContinue) {
    ASSERT_TRUE(PushPosState(psCashierIdle));
    bool enabledDuring = true;
    std::vector<std::uint8_t> answers;
    WhenModal([&](QWidget* d) {
        enabledDuring = CommandsEnabled;
        // Covers codes of different kinds, since the gate is closed as a whole and does not depend
        // on the state's mask.
        for (std::uint32_t code : {pcEnter, pcGoodsCode, pcPay, pcEscape}) answers.push_back(SendPosCommand(code, nullptr, 0));
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    ShowError("Ошибка чтения файла конфигурации !");
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(answers, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(Runs.empty());
    EXPECT_TRUE(CommandsEnabled);
    EXPECT_EQ(PosState, psCashierIdle);
    // Afterwards commands pass again.
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);
    ASSERT_EQ(Runs.size(), 1u);
    // The log held nothing before, so this entry is the command sent after the note.
    EXPECT_EQ(Runs[0].Code, pcEnter);
}

TEST_F(NoteEngineTest, AQuestionLeavesStateAndGateAlone) {
    ASSERT_TRUE(PushPosState(psConfirmClose));
    TPosState during = -1;
    std::uint8_t enter = 9;
    WhenModal([&](QWidget* d) {
        during = PosState;
        // Unlike during an error note, this command is accepted with 1 while the question is still
        // open.
        enter = SendPosCommand(pcEnter, nullptr, 0);
        QTest::mouseClick(NoteButton(d, "btnYes"), Qt::LeftButton);
    });
    EXPECT_TRUE(AskYesNo("Печатать копию чека ?"));
    EXPECT_EQ(during, psConfirmClose);
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(PosState, psConfirmClose);
}

TEST_F(NoteEngineTest, ANoteRaisedOnTheWatcherThreadIsShownByTheGuiThread) {
    TQtGuiMarshaller gui;
    plat::SetGuiMarshaller(&gui);
    const QThread* guiThread = QThread::currentThread();
    std::string shown;
    bool onGui = false, gateOff = false, closed = false;
    // Queued on the GUI thread before the watcher starts, so it is ready when the note appears.
    WhenModal([&](QWidget* d) {
        if (QLabel* l = NoteLabel(d)) shown = l->text().toStdString();
        onGui = QThread::currentThread() == guiThread;
        gateOff = !CommandsEnabled;
        QTest::mouseClick(NoteButton(d, "btnYes"), Qt::LeftButton);
        closed = true;
    });
    // The watcher does not wait for the cashier.
    std::thread([] {
        // Marks the calling thread as a worker before it raises the note.
        plat::MarkWorkerThread(true);
        ShowError("Ошибка загрузки файла employees.txt !");
    }).join();
    // The GUI thread was held in join, so no note could appear yet. That join returned at all
    // shows that ShowError did not wait for an answer.
    EXPECT_TRUE(shown.empty());
    // Both conditions are needed: `closed` is set inside the note's own loop, while the gate opens
    // again only after the note has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed && CommandsEnabled; }, 3000));
    EXPECT_EQ(shown, "Ошибка загрузки файла employees.txt !");
    EXPECT_TRUE(onGui);
    EXPECT_TRUE(gateOff);
    // The marshaller is local to this test, so the global pointer must be cleared before it goes
    // out of scope.
    plat::SetGuiMarshaller(nullptr);
}

struct CloseCase {
    const char* Button;
    // Command code the engine must receive for that button.
    std::uint32_t Sent;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.Button; }

// Takes the engine setup from the fixture and adds only the parameter.
class ConfirmCloseTest : public NoteEngineTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ConfirmCloseTest, TheAnswerReachesTheEngineAfterTheNoteClosed) {
    ASSERT_TRUE(PushPosState(psConfirmClose));
    std::string asked;
    WhenModal([&](QWidget* d) {
        if (QLabel* l = NoteLabel(d)) asked = l->text().toStdString();
        QTest::mouseClick(NoteButton(d, GetParam().Button), Qt::LeftButton);
    });
    ConfirmCloseCheck();
    EXPECT_EQ(asked, "Завершить чек ?");
    // Exactly one command per answer; the checks below read the first entry.
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Code, GetParam().Sent);
    EXPECT_EQ(Runs[0].Length, 0);
    // The command ran while the state was still psConfirmClose, so the engine handles it as the
    // answer to this question.
    EXPECT_EQ(Runs[0].State, psConfirmClose);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmCloseTest,
                         ::testing::Values(CloseCase{"btnYes", pcEnter}, CloseCase{"btnNo", pcEscape}));

}  // namespace
