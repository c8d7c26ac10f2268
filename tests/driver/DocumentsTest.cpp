// The dispatcher and the registrar documents against the scripted registrar:
// the frames the printer received and what it would print, per document kind.
#include <functional>

#include "DriverFixture.h"

TEST_F(TDriverTest, LoginFrameOnlyBeforeTheFirstItemAndAfterARejection) {
    OpenDriver();
    TSaleLine a = MakeLine("Milk", R(1), R(1.00));
    ASSERT_TRUE(Line(a));
    ASSERT_TRUE(Line(a));
    Reg.Refuse[" "] = 4;  // the first send and all three resends
    EXPECT_FALSE(Line(a));
    ASSERT_TRUE(Line(a));
    ASSERT_TRUE(Line(a));
    std::vector<bool> loginBefore;
    for (std::size_t i = 0; i < Reg.Commands.size(); ++i)
        if (Reg.Commands[i][0] == ' ')
            loginBefore.push_back(i > 0 && Reg.Commands[i - 1].rfind("W  ", 0) == 0);
    // first line, second, the rejected one (four sends, login before the first
    // of them only), then again with the login and then without.
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false, false, true, false}), loginBefore);
}

TEST_F(TDriverTest, LoginFrameCarriesTheDevicePassword) {
    TFPtrSettings s = FPtrDefaultSettings();
    SetShortString(s.DevicePassword, sizeof s.DevicePassword, "123456");
    Reg.DevicePassword = "123456";
    OpenDriver(&s);
    ASSERT_TRUE(Exec(dcXReport, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"W  123456", "I\xE0X"}), Reg.Commands);
}

TEST_F(TDriverTest, CashierNotRegisteredIsCuredByTheCashierLogin) {
    OpenDriver();
    Reg.CashierRegistered = false;
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(1.00))));
    auto plain = Reg.Plain();
    ASSERT_GE(plain.size(), 3u);
    EXPECT_EQ("590817", plain[plain.size() - 2]);
    EXPECT_EQ(' ', plain.back()[0]);
}

TEST_F(TDriverTest, PaperOutIsShownAndTheCommandSentAgain) {
    OpenDriver();
    Reg.Refuse["I"] = 1;
    Reg.RefuseWithError["I"] = 10;
    ASSERT_TRUE(Exec(dcXReport, nullptr, 0));
    EXPECT_EQ((std::vector<std::uint32_t>{fePaperOut}), Dialog.Codes());
    EXPECT_EQ((std::vector<std::string>{"X REPORT"}), Reg.Journal);
}

TEST_F(TDriverTest, AnnulmentPaymentBeginsANewAnnulmentDocument) {
    OpenDriver();
    TSaleLine a = MakeLine("Milk", R(1), R(1.00));
    TPaymentLine p = MakePayment(pmCash, R(2.00));
    ASSERT_TRUE(Exec(dcAnnulLine, &a, sizeof a));
    ASSERT_TRUE(Exec(dcAnnulLine, &a, sizeof a));  // same document: no new status check, no login
    int enq = Reg.Enquiries;
    ASSERT_TRUE(Pay(p, dcAnnulPayment));
    ASSERT_TRUE(Exec(dcAnnulLine, &a, sizeof a));  // begins a new one
    EXPECT_GT(Reg.Enquiries, enq);
    int logins = 0;
    for (auto& c : Reg.Commands) logins += c.rfind("W  ", 0) == 0;
    EXPECT_EQ(2, logins);
}

// ---- the dispatcher's refusals ----------------------------------------------

TEST_F(TDriverTest, DispatcherRefusalsExchangeNothing) {
    OpenDriver();
    std::uint8_t buf[256] = {};
    struct TCase { std::uint32_t Code; void* Data; std::int32_t Size; } cases[] = {
        {0, buf, 0}, {5, buf, 8}, {6, buf, 8}, {7, buf, 8}, {8, buf, 4}, {10, buf, 0},
        {12, buf, 8}, {14, buf, 0}, {16, buf, 0}, {19, buf, 0}, {20, buf, 80}, {21, buf, 80},
        {23, nullptr, 0}, {24, buf, 160}, {31, buf, 192}, {32, buf, 0}, {39, buf, 0},
        {40, buf, 0}, {255, buf, 0}, {0x100 + 40, buf, 0},
        {dcSaleLine, buf, 111}, {dcSaleLine, buf, 113}, {dcSaleLine, nullptr, 112},
        {dcOpenShift, buf, 191}, {dcCashierLogin, buf, 127}, {dcReceiptDiscount, buf, 4},
        {dcSalePayment, buf, 79}, {dcReturnPayment, buf, 81}, {dcAnnulPayment, nullptr, 80},
        {dcCashIn, buf, 31}, {dcCashOut, buf, 33}, {dcGetStatus, buf, 87}, {dcReturnLine, buf, 0},
        {dcAnnulLine, buf, 111}, {dcPrintText, buf, static_cast<std::int32_t>(sizeof(void*)) - 2},
        {dcPrintText, buf, -static_cast<std::int32_t>(sizeof(void*))}, {dcPrintText, nullptr, 0},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(Drv.Execute(c.Code, c.Data, c.Size)) << c.Code << "/" << c.Size;
    }
    EXPECT_TRUE(Reg.Commands.empty());
    EXPECT_EQ(0u, Pipe.B().Pending());
    EXPECT_TRUE(Dialog.Shown.empty());
}

TEST_F(TDriverTest, OnlyTheLowByteOfTheCommandCounts) {
    OpenDriver();
    EXPECT_TRUE(Drv.Execute(0xABCD0000u | dcXReport, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"X REPORT"}), Reg.Journal);
}

TEST_F(TDriverTest, PrintTextWithoutLinesLeavesTheDocumentBegun) {
    OpenDriver();
    const char* none[1] = {nullptr};
    EXPECT_TRUE(Exec(dcPrintText, none, 0));
    EXPECT_TRUE(Reg.Commands.empty());
    EXPECT_EQ(fdText, Drv.Docs.CurrentDocType);
}

TEST(DriverInfoBlock, GetInfoAndGetDefaults) {
    TManualClock clock;
    TMemoryPipe pipe(clock);
    TZeltaDriver drv(pipe.A(), clock);
    std::uint8_t buf[96];
    for (std::int32_t size : {0, 79, 81, 96}) {
        std::memset(buf, 0xCC, sizeof buf);
        EXPECT_EQ(0, drv.GetInfo(buf, size)) << size;
        EXPECT_EQ(0xCC, buf[0]);
    }
    EXPECT_EQ(0, drv.GetInfo(nullptr, 80));
    ASSERT_EQ(80, drv.GetInfo(buf, 80));
    TDeviceInfo info;
    std::memcpy(&info, buf, sizeof info);
    EXPECT_EQ(0x7E46AA1Eull, info.CommandMask);
    EXPECT_EQ(-1, info.Required);
    EXPECT_EQ(324u, info.SettingsSize);
    EXPECT_STREQ("\xD4\xE8\xF1\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0 "
                 "\xC7\xC5\xCB\xD2\xC0-240\xCC\xCA", info.Description);

    std::uint8_t block[400];
    EXPECT_FALSE(drv.GetDefaults(nullptr, 324));
    for (std::int32_t size : {323, 325, 0}) EXPECT_FALSE(drv.GetDefaults(block, size));
    ASSERT_TRUE(drv.GetDefaults(block, 324));
    EXPECT_EQ(0, std::memcmp(block, &FPtrDefaultSettings(), 324));
}

TEST(DriverInfoBlock, OpenWithoutSettingsTouchesNoPort) {
    TManualClock clock;
    TMemoryPipe pipe(clock);
    TZeltaDriver drv(pipe.A(), clock);
    EXPECT_TRUE(drv.Open(nullptr));
    EXPECT_EQ(0, pipe.A().OpenCount());
    ASSERT_NE(nullptr, drv.ReceiptCopy);
}

TEST_F(TDriverTest, SetupHandsTheBlockBackUnchanged) {
    TFPtrSettings s = FPtrDefaultSettings();
    s.DeskNumber = 7;
    EXPECT_TRUE(Drv.Setup(&s, sizeof s));
    EXPECT_EQ(7, Drv.Settings.DeskNumber);
    EXPECT_EQ(7, s.DeskNumber);
    EXPECT_TRUE(Drv.Setup(nullptr, 0));
}
