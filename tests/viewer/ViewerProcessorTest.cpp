// The command processor walking the archive with the real browser: Enter by
// the selected row or a typed number goes down a level, Esc goes up, and Esc
// on the desk list leaves the archive with the grid emptied.
#include "CashProc.h"
#include "CashSale.h"
#include "POSStat.h"
#include "Viewer.h"
#include "ViewerFixture.h"

namespace viewertest {
namespace {

class ViewerProcessorTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        ResetCashProcState();
        SetProcessorView(&Browser);
        SetPosState(psSeniorMenu);
    }
    void TearDown() override {
        SetProcessorView(nullptr);
        ResetCashProcState();
        ViewerTest::TearDown();
    }
    bool Send(std::uint32_t code, const std::string& text = "") {
        return ProcessPosCommand(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
    }
    TArchiveBrowserView Browser;
};

TEST_F(ViewerProcessorTest, EnterAndEscapeWalkTheLevels) {
    ASSERT_TRUE(Send(pcBrowseArchive));
    EXPECT_EQ(PosState, psArchive);
    EXPECT_EQ(G().Row(), 2);  // this desk

    EXPECT_TRUE(Send(pcEnter));  // the selected desk
    EXPECT_EQ(ArchiveLevel, 1);
    EXPECT_EQ(PosBrowseDesk, 7);
    EXPECT_TRUE(Send(pcEnter, "1"));  // a typed shift
    EXPECT_EQ(ArchiveLevel, 2);
    EXPECT_EQ(PosBrowseShift, 1);
    EXPECT_FALSE(Send(pcEnter));  // no receipt selected yet
    EXPECT_EQ(ArchiveLevel, 2);
    G().SetRow(2);
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(ArchiveLevel, 3);
    EXPECT_EQ(PosBrowseReceipt, Receipt2);
    ASSERT_NE(PosBrowsePart, nullptr);

    for (int level : {2, 1, 0}) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(Send(pcEscape));
        EXPECT_EQ(ArchiveLevel, level);
        EXPECT_EQ(PosState, psArchive);
    }
    EXPECT_EQ(PosBrowsePart, nullptr);
    EXPECT_EQ(G().RowTexts(0), (std::vector<std::string>{"№ кассы", "тип кассы"}));
    EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosBrowseFile, nullptr);
    EXPECT_EQ(G().ColCount(), 0);
}

}  // namespace
}  // namespace viewertest
