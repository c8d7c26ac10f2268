// The engine side of the notes: what each note does to the POS state and the
// gate while it is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"

// Every test begins with psReceiptOpen as the current state and psStart as the single entry on the
// stack, so the stack top is 1. The set-up makes transitions of its own; the lists of view and bus
// calls are emptied last, or those transitions would show up in the tests' expectations.
class NotesTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(CreatePosWindow());
        SetPosState(psStart);
        ASSERT_TRUE(PushPosState(psReceiptOpen));
        View.States.clear();
        BusCalls().clear();
    }
};

TEST_F(NotesTest, InfoNoteHoldsPsMessageWhileOpen) {
    // The starting values here and below (-1 and 9) differ from all the expected ones, so the test
    // fails if the callback never runs.
    TPosState stateDuringNote = -1;
    int stackDuringNote = -1;
    std::uint8_t scan = 9, escape = 9;
    // The callback runs inside ShowInfo, while the note is still open. That is the only moment to
    // see psMessage, because the earlier state is back before ShowInfo returns.
    View.OnNote = [&](const TRecordedNote&) {
        stateDuringNote = PosState;
        stackDuringNote = PosStateStackTop;
        scan = SendPosCommand(pcScanData, "4600000000000", 13);  // a bar-code scan
        escape = SendPosCommand(pcEscape, nullptr, 0);
    };
    ShowInfo("Товар не найден !");
    ASSERT_EQ(View.Notes.size(), 1u);
    EXPECT_EQ(View.Notes[0].Kind, nkInformation);
    EXPECT_EQ(View.Notes[0].Text, "Товар не найден !");
    EXPECT_EQ(stateDuringNote, psMessage);
    // The fixture's push left psStart on the stack and the note's own push adds psReceiptOpen: two
    // entries.
    EXPECT_EQ(stackDuringNote, 2);
    EXPECT_EQ(scan, 0);
    EXPECT_EQ(escape, 1);  // only Esc passes in psMessage
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Code, pcEscape);
    // Afterwards the earlier state is back, with its mask.
    EXPECT_EQ(PosState, psReceiptOpen);
    // Bit n stands for command code n: 0x9C100287 has bits 0, 1, 2, 7, 9, 20, 26, 27, 28 and 31.
    EXPECT_EQ(PosCommandMask, 0x9C100287u);
    EXPECT_EQ(PosStateStackTop, 1);
    // Each pair is the new state, then the one it replaced.
    const std::vector<std::pair<TPosState, TPosState>> expected = {{psMessage, psReceiptOpen},
                                                                   {psReceiptOpen, psMessage}};
    EXPECT_EQ(View.States, expected);
}

TEST_F(NotesTest, InfoNoteOnAFullStackIsShownAndPopsNothing) {
    while (PosStateStackTop < kPosStateStackSize) ASSERT_TRUE(PushPosState(psReceiptOpen));
    // With the stack full, the note cannot save the current state. It must then also skip the pop
    // on closing, or it would remove an entry that belongs to somebody else; hence the snapshot of
    // the whole stack.
    const TPosState before = PosState;
    const std::vector<TPosState> stackBefore(PosStateStack, PosStateStack + kPosStateStackSize);
    View.States.clear();
    ShowInfo("Сумма неверна !");
    // The refused push reports itself through a plain box, which is recorded apart from the notes,
    // so the note list below still holds one entry.
    EXPECT_EQ(View.PlainBoxes, std::vector<std::string>{"Status stack overflow! Command rejected..."});
    ASSERT_EQ(View.Notes.size(), 1u);
    EXPECT_EQ(View.Notes[0].Text, "Сумма неверна !");
    EXPECT_EQ(PosState, before);
    EXPECT_EQ(PosStateStackTop, kPosStateStackSize);
    EXPECT_EQ(std::vector<TPosState>(PosStateStack, PosStateStack + kPosStateStackSize), stackBefore);
    EXPECT_TRUE(View.States.empty());
    EXPECT_EQ(View.QuitCalls, 0);
}

TEST_F(NotesTest, ErrorNoteRefusesEveryCommandWhileOpen) {
    std::vector<std::uint8_t> answers;
    bool enabledDuringNote = true;
    View.OnNote = [&](const TRecordedNote&) {
        enabledDuringNote = CommandsEnabled;
        // The psReceiptOpen mask contains pcEnter and pcEscape, so their zeros come from the
        // closed gate and not from the state.
        for (std::uint32_t code : {pcEnter, pcScanData, pcEscape}) answers.push_back(SendPosCommand(code, nullptr, 0));
    };
    ShowError("Ошибка чтения файла");
    ASSERT_EQ(View.Notes.size(), 1u);
    EXPECT_EQ(View.Notes[0].Kind, nkError);
    EXPECT_FALSE(enabledDuringNote);
    EXPECT_EQ(answers, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_TRUE(Runs.empty());
    EXPECT_TRUE(CommandsEnabled);
    EXPECT_EQ(PosState, psReceiptOpen);  // the state is not touched
    EXPECT_TRUE(View.States.empty());
    View.OnNote = nullptr;
    EXPECT_EQ(SendPosCommand(pcEnter, nullptr, 0), 1);  // commands pass again
}

TEST_F(NotesTest, ErrorNoteEndsWithCommandsEnabledWhateverBefore) {
    // ShowError sets the flag to true on closing and does not restore its earlier value. A caller
    // that had commands disabled finds them enabled after the note.
    CommandsEnabled = false;
    ShowError("x");
    EXPECT_TRUE(CommandsEnabled);
}

TEST_F(NotesTest, QuestionLeavesStateAndGateAsTheyAre) {
    struct { bool Answer; } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        View.Answers = {c.Answer};
        std::uint8_t passed = 0;
        // The command is sent while the question is still open, which shows that AskYesNo neither
        // pushes psMessage nor closes the gate.
        View.OnNote = [&](const TRecordedNote&) { passed = SendPosCommand(pcEnter, nullptr, 0); };
        Runs.clear();
        EXPECT_EQ(AskYesNo("Удалить?"), c.Answer);
        EXPECT_EQ(passed, 1);  // the current state's commands still pass
        EXPECT_EQ(Runs.size(), 1u);
        EXPECT_EQ(View.Notes.back().Kind, nkQuestion);
        EXPECT_EQ(View.Notes.back().Text, "Удалить?");
        EXPECT_EQ(PosState, psReceiptOpen);
    }
    EXPECT_TRUE(View.States.empty());
}

TEST_F(NotesTest, ConfirmCloseCheckSendsTheAnswerAsACommand) {
    struct { bool Answer; std::uint32_t Code; } cases[] = {{true, pcEnter}, {false, pcEscape}};
    // The answer goes through the ordinary gate, so the state must accept both commands; the
    // psConfirmClose mask holds just those two.
    SetPosState(psConfirmClose);
    for (const auto& c : cases) {
        View.Answers = {c.Answer};
        Runs.clear();
        ConfirmCloseCheck();
        EXPECT_EQ(View.Notes.back().Kind, nkQuestion);
        EXPECT_EQ(View.Notes.back().Text, "Завершить чек ?");
        ASSERT_EQ(Runs.size(), 1u);
        EXPECT_EQ(Runs[0].Code, c.Code);
        EXPECT_EQ(Runs[0].Text, nullptr);
        EXPECT_EQ(Runs[0].Length, 0);
        EXPECT_EQ(Runs[0].State, psConfirmClose);
    }
}

TEST_F(NotesTest, ShowNoteDialogAnswersTheFirstButton) {
    // The answers are used up in order, one for each dialog, and the result follows the answer
    // whatever the kind of note.
    View.Answers = {true, false};
    EXPECT_TRUE(ShowNoteDialog(nkInformation, "a"));
    EXPECT_FALSE(ShowNoteDialog(nkQuestion, "b"));
    EXPECT_EQ(View.Notes.size(), 2u);
    EXPECT_EQ(PosState, psReceiptOpen);
}
