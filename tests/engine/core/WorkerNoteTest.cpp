// Notes raised on a worker thread reach the screens on the GUI thread.
#include <gtest/gtest.h>

#include <thread>

#include "CmdWindow.h"
#include "RecordingView.h"
#include "ShowNote.h"

TEST(WorkerNotes, ErrorFromAWorkerIsShownWhenTheGuiThreadRunsItsQueue) {
    TRecordingView view;
    plat::RunPosted();  // this thread is the GUI thread
    std::thread worker([] {
        plat::MarkWorkerThread(true);
        ShowError("Ошибка при обновлении каталога");
        ShowInfo("Каталог обновлён");
    });
    worker.join();
    EXPECT_TRUE(view.Notes.empty());  // the worker never touched the view
    plat::RunPosted();
    ASSERT_EQ(view.Notes.size(), 2u);
    EXPECT_EQ(view.Notes[0].Kind, nkError);
    EXPECT_EQ(view.Notes[0].Text, "Ошибка при обновлении каталога");
    EXPECT_EQ(view.Notes[1].Kind, nkInformation);
    EXPECT_TRUE(CommandsEnabled);
}

TEST(WorkerNotes, GuiThreadNotesAreShownAtOnce) {
    TRecordingView view;
    ShowError("Сразу");
    ASSERT_EQ(view.Notes.size(), 1u);
}
