// The engine's start-up and shut-down over temporary program and working folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Autorize.h"
#include "CashPrcs.h"
#include "CfgMngr.h"
#include "CmdWindow.h"
#include "DevMng.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "TempDir.h"

namespace {

// The managers, PosState and the window are process-wide, so each test starts from a reset state
// and ends with everything freed. The folders and the view are members of the fixture, so they
// still exist while TearDown frees the managers that use them.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        // The default incoming folder "C:\SPISOK\SPISOKNEW" maps under this drive.
        setenv("TORVANE_DRIVE_C", drive.path().c_str(), 1);
        plat::RunPosted();  // this thread is the GUI thread
    }
    void TearDown() override {
        // Tests that shut down themselves reach this as a second call in a row, so freeing twice
        // must stay harmless.
        FreeManagers();
        unsetenv("TORVANE_DRIVE_C");
    }
    TStartupFolders Folders() const { return {program.path(), work.path()}; }

    TTempDir program, work, drive;
    TRecordingView view;
};

TEST_F(Startup, FirstStartCreatesTheConfigurationAndLogsTheAdministratorIn) {
    ASSERT_TRUE(CreateManagers(Folders()));
    EXPECT_TRUE(work.Exists("POS.dat"));
    EXPECT_EQ(plat::FileSize(work / "POS.dat"), 884);
    EXPECT_EQ(view.NoteTexts(nkError),
              std::vector<std::string>{"Не обнаружен файл конфигурации !\r\nПриняты установки по умолчанию."});
    EXPECT_EQ(PosState, psStart);
    EXPECT_TRUE(PosWindowExists());
    ASSERT_NE(PosUsers, nullptr);
    EXPECT_EQ(PosUsers->CurrentUser(), nullptr);
    plat::RunPosted();  // the posted login runs once the loop gets to it
    ASSERT_NE(PosUsers->CurrentUser(), nullptr);
    EXPECT_EQ(PosUsers->CurrentUserLevel(), ulAdministrator);
}

TEST_F(Startup, LaterStartLoadsTheFileWithoutANoteOrALogin) {
    ASSERT_TRUE(CreateManagers(Folders()));
    FreeManagers();
    // Drops the note left by the first start, so the empty check below speaks for the second one
    // alone.
    view.Notes.clear();
    ASSERT_TRUE(CreateManagers(Folders()));
    EXPECT_TRUE(view.Notes.empty());
    // Gives a login posted by mistake its chance to run; without this the null check would pass
    // even with one queued.
    plat::RunPosted();
    EXPECT_EQ(PosUsers->CurrentUser(), nullptr);
    EXPECT_EQ(PosState, psStart);
    // The state broadcast reaches the bus from the start.
    EXPECT_EQ(PosBroadcastHook, &BroadcastToPosDevices);
}

TEST_F(Startup, DamagedConfigurationEndsTheStartAndIsLeftUntouched) {
    work.Write("POS.dat", std::string("\x01\x02\x03", 3));
    EXPECT_FALSE(CreateManagers(Folders()));
    EXPECT_EQ(view.QuitCalls, 1);
    const auto errors = view.NoteTexts(nkError);
    ASSERT_FALSE(errors.empty());
    // Just the last note is compared, so the loader may report its own errors before it.
    EXPECT_EQ(errors.back(), "В результате ошибки при загрузке конфигурации дальнейшая работа невозможна.");
    EXPECT_FALSE(PosWindowExists());
    EXPECT_EQ(PosWatcher, nullptr);
    // A missing file is replaced by defaults, but a damaged one must keep its bytes.
    EXPECT_EQ(work.Read("POS.dat"), std::string("\x01\x02\x03", 3));
    FreeManagers();  // safe after the failed start
    EXPECT_EQ(PosConfig, nullptr);
}

TEST_F(Startup, ShutDownClosesTheWindow) {
    ASSERT_TRUE(CreateManagers(Folders()));
    FreeManagers();
    EXPECT_FALSE(PosWindowExists());
    EXPECT_FALSE(SendPosCommand(pcEnter, nullptr, 0));
    EXPECT_EQ(PosDevices, nullptr);
}

}  // namespace
