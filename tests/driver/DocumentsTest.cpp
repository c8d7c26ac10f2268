// The dispatcher and the registrar documents against the scripted registrar:
// the frames the printer received and what it would print, per document kind.
#include <functional>

#include "DriverFixture.h"

// Checks which item frames directly follow a login frame. OpenDriver has already dropped the
// set-up traffic, so Commands starts with this test's first line.
TEST_F(TDriverTest, LoginFrameOnlyBeforeTheFirstItemAndAfterARejection) {
    OpenDriver();
    TSaleLine a = MakeLine("Milk", R(1), R(1.00));
    ASSERT_TRUE(Line(a));
    ASSERT_TRUE(Line(a));
    // The key is a single space, so only item frames use up the count; login frames start with W
    // and pass. Once all four are spent, the next line is accepted again.
    Reg.Refuse[" "] = 4;  // the first send and all three resends
    EXPECT_FALSE(Line(a));
    ASSERT_TRUE(Line(a));
    ASSERT_TRUE(Line(a));
    std::vector<bool> loginBefore;
    // An item frame is known by its leading space, and the frame just before it tells whether a
    // login came first. The test i > 0 guards the index.
    for (std::size_t i = 0; i < Reg.Commands.size(); ++i)
        if (Reg.Commands[i][0] == ' ')
            loginBefore.push_back(i > 0 && Reg.Commands[i - 1].rfind("W  ", 0) == 0);
    // first line, second, the rejected one (four sends, login before the first
    // of them only), then again with the login and then without.
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false, false, true, false}), loginBefore);
}

// The registrar compares the text after the W and two spaces with its own DevicePassword, so the
// settings and the registrar must be given the same value. A mismatch would be refused and leave
// error 8 pending.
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
    // The registrar refuses this line with error 6, which blocks later lines until the cashier
    // login registers the cashier.
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(1.00))));
    auto plain = Reg.Plain();
    ASSERT_GE(plain.size(), 3u);
    // Counted from the end, so the check does not depend on how often the line was sent before the
    // cure: the cashier login must come second to last and the accepted line last.
    EXPECT_EQ("590817", plain[plain.size() - 2]);
    EXPECT_EQ(' ', plain.back()[0]);
}

TEST_F(TDriverTest, PaperOutIsShownAndTheCommandSentAgain) {
    OpenDriver();
    Reg.Refuse["I"] = 1;
    // The registrar looks the error up by the same key that caused the refusal, so both maps need
    // the key "I".
    Reg.RefuseWithError["I"] = 10;
    ASSERT_TRUE(Exec(dcXReport, nullptr, 0));
    EXPECT_EQ((std::vector<std::uint32_t>{fePaperOut}), Dialog.Codes());
    // One report in the journal shows that the error was cleared before the repeat: the registrar
    // refuses the report while error 10 is pending, and the command it takes to clear it is e.
    EXPECT_EQ((std::vector<std::string>{"X REPORT"}), Reg.Journal);
}

TEST_F(TDriverTest, AnnulmentPaymentBeginsANewAnnulmentDocument) {
    OpenDriver();
    TSaleLine a = MakeLine("Milk", R(1), R(1.00));
    // Two lines of 1.00 make 200 kopecks and the payment is also 200, so the registrar sees the
    // annulment as paid in full and closes it.
    TPaymentLine p = MakePayment(pmCash, R(2.00));
    ASSERT_TRUE(Exec(dcAnnulLine, &a, sizeof a));
    ASSERT_TRUE(Exec(dcAnnulLine, &a, sizeof a));  // same document: no new status check, no login
    int enq = Reg.Enquiries;
    ASSERT_TRUE(Pay(p, dcAnnulPayment));
    ASSERT_TRUE(Exec(dcAnnulLine, &a, sizeof a));  // begins a new one
    EXPECT_GT(Reg.Enquiries, enq);
    int logins = 0;
    // The comparison adds 1 for each login frame. Two are expected: one for the first line of each
    // annulment document.
    for (auto& c : Reg.Commands) logins += c.rfind("W  ", 0) == 0;
    EXPECT_EQ(2, logins);
}

// ---- the dispatcher's refusals ----------------------------------------------

TEST_F(TDriverTest, DispatcherRefusalsExchangeNothing) {
    OpenDriver();
    std::uint8_t buf[256] = {};
    // Fixed-size records must match exactly: a sale line takes 112 bytes, so 111 and 113 are both
    // refused, as is 112 with a null pointer. Text takes an array of pointers, so its size must be
    // a whole, non-negative number of pointers. The entry 0x100 + 40 has the low byte of 40 and is
    // refused like it. The largest size here, 192, still fits in buf.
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
    // A size of 0 with a real pointer is a valid empty text, while a null pointer with size 0 is
    // refused. The document type is set although no command frame goes out.
    EXPECT_TRUE(Exec(dcPrintText, none, 0));
    EXPECT_TRUE(Reg.Commands.empty());
    EXPECT_EQ(fdText, Drv.Docs.CurrentDocType);
}

TEST(DriverInfoBlock, GetInfoAndGetDefaults) {
    TManualClock clock;
    TMemoryPipe pipe(clock);
    TZeltaDriver drv(pipe.A(), clock);
    std::uint8_t buf[96];
    // Only exactly 80 is accepted. A larger buffer is refused too, and the 0xCC fill shows that a
    // refused call leaves the first byte alone.
    for (std::int32_t size : {0, 79, 81, 96}) {
        std::memset(buf, 0xCC, sizeof buf);
        EXPECT_EQ(0, drv.GetInfo(buf, size)) << size;
        EXPECT_EQ(0xCC, buf[0]);
    }
    EXPECT_EQ(0, drv.GetInfo(nullptr, 80));
    ASSERT_EQ(80, drv.GetInfo(buf, 80));
    TDeviceInfo info;
    // Copied out of the byte buffer instead of cast, because buf need not be aligned for
    // TDeviceInfo.
    std::memcpy(&info, buf, sizeof info);
    EXPECT_EQ(0x7E46AA1Eull, info.CommandMask);
    EXPECT_EQ(-1, info.Required);
    EXPECT_EQ(324u, info.SettingsSize);
    EXPECT_STREQ("\xD4\xE8\xF1\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0 "
                 "\xC7\xC5\xCB\xD2\xC0-240\xCC\xCA", info.Description);

    std::uint8_t block[400];
    EXPECT_FALSE(drv.GetDefaults(nullptr, 324));
    // The block is 400 bytes long, so 325 is refused for not being the exact size, not for want of
    // room.
    for (std::int32_t size : {323, 325, 0}) EXPECT_FALSE(drv.GetDefaults(block, size));
    ASSERT_TRUE(drv.GetDefaults(block, 324));
    EXPECT_EQ(0, std::memcmp(block, &FPtrDefaultSettings(), 324));
}

TEST(DriverInfoBlock, OpenWithoutSettingsTouchesNoPort) {
    TManualClock clock;
    TMemoryPipe pipe(clock);
    TZeltaDriver drv(pipe.A(), clock);
    // Opening without settings succeeds and leaves the port closed, but the receipt copy must
    // exist already.
    EXPECT_TRUE(drv.Open(nullptr));
    EXPECT_EQ(0, pipe.A().OpenCount());
    ASSERT_NE(nullptr, drv.ReceiptCopy);
}

TEST_F(TDriverTest, SetupHandsTheBlockBackUnchanged) {
    // A dialog that ends with OK and nothing edited.
    struct TOkDialog final : IFPtrSetupDialog {
        bool CanShow() const override { return true; }
        bool Run(TFPtrSettings&, const std::string&, TKeyboardCallback) override { return true; }
        void ShowFailure(const std::string&) override {}
    } ok;
    Drv.SetupDialog = &ok;
    TFPtrSettings s = FPtrDefaultSettings();
    s.DeskNumber = 7;
    EXPECT_TRUE(Drv.Setup(&s, sizeof s));
    // The edited block goes two ways: the driver takes it as its current settings, and the
    // caller's copy keeps the same desk number.
    EXPECT_EQ(7, Drv.CurrentSettings.DeskNumber);
    EXPECT_EQ(7, s.DeskNumber);
    // Unlike GetDefaults, Setup accepts a null block, here with size 0.
    EXPECT_TRUE(Drv.Setup(nullptr, 0));
}

// ---- command set and documents: further rules ----------------------------------

TEST_F(TDriverTest, ProgrammingFollowsTheShiftAndDocumentState) {
    // The two conditions work independently: the 8 header commands need no open document, the 12
    // parameter commands need a closed shift. With both met 20 commands go out, with neither none.
    struct TCase { bool ShiftOpen; int DocKind; std::size_t Headers, Params; } cases[] = {
        {false, 0, 8, 12}, {true, 0, 8, 0}, {false, 1, 0, 12}, {true, 1, 0, 0},
    };
    for (auto& c : cases) {
        // Opened first, on a closed shift, so that the set-up traffic is forgotten before the
        // state under test is put in place.
        OpenDriver(nullptr, false);
        Reg.ShiftOpen = c.ShiftOpen;
        Reg.DocKind = c.DocKind;
        EXPECT_TRUE(Drv.Docs.FPtrProgram());
        std::size_t headers = 0, params = 0;
        for (auto& cmd : Reg.Plain()) {
            if (cmd.rfind("PH", 0) == 0) ++headers;
            else if (cmd.rfind("PJ", 0) == 0 || cmd.rfind("PN", 0) == 0 || cmd.rfind("PZ", 0) == 0) ++params;
        }
        EXPECT_EQ(c.Headers, headers) << c.ShiftOpen << c.DocKind;
        EXPECT_EQ(c.Params, params) << c.ShiftOpen << c.DocKind;
        // The two counts must add up to all that was sent apart from logins, so no other kind of
        // command slipped in.
        EXPECT_EQ(c.Headers + c.Params, Reg.Plain().size());
        // The next round's OpenDriver must start with no document open; the shift flag it sets
        // itself.
        Reg.DocKind = 0;
    }
}

TEST_F(TDriverTest, ParameterTwelveFromTheS3Reply) {
    // The value sent back is the one read with 0x10 set: 0A becomes 1A, while 1A and FF have it
    // already and stay. Text that is not hexadecimal counts as 0 and gives 10.
    struct TCase { const char* Reply; const char* Sent; } cases[] = {
        {"0A", "PJ121A"}, {"1A", "PJ121A"}, {"FF", "PJ12FF"}, {"zz", "PJ1210"}, {"  ", "PJ1210"},
    };
    for (auto& c : cases) {
        Reg.Param12Text = c.Reply;
        // Open is called directly because its own traffic is under test, and the commands of the
        // round before must go, since the check looks at the first one.
        Reg.Commands.clear();
        TFPtrSettings s = FPtrDefaultSettings();
        ASSERT_TRUE(Drv.Open(&s));
        ASSERT_FALSE(Reg.Plain().empty());
        EXPECT_EQ(c.Sent, Reg.Plain().front()) << c.Reply;
    }
}

TEST_F(TDriverTest, OldFirmwareNoticeOnlyWithoutDiscountedSums) {
    struct TCase { bool NewFw; std::uint32_t Options; bool Notice; } cases[] = {
        {false, 0, true}, {false, foPrintPrice, false}, {true, 0, false}, {true, foPrintPrice, false},
    };
    for (auto& c : cases) {
        Reg.NewFirmware = c.NewFw;
        // The notice appears during Open, so the dialog is emptied before it. OpenDriver would
        // wipe the notice afterwards.
        Dialog.Shown.clear();
        TFPtrSettings s = FPtrDefaultSettings();
        s.Options = c.Options;
        ASSERT_TRUE(Drv.Open(&s));
        EXPECT_EQ(c.NewFw, Drv.Docs.NewFirmware);
        EXPECT_EQ(c.Notice ? std::vector<std::uint32_t>{feOldFirmware} : std::vector<std::uint32_t>{},
                  Dialog.Codes())
            << c.NewFw << "/" << c.Options;
    }
}

TEST_F(TDriverTest, ClosingAClosedShiftSendsNothing) {
    OpenDriver(nullptr, false);
    // A shift that is already closed counts as success. Commands does not record status requests,
    // so the driver may still ask for the state.
    EXPECT_TRUE(Exec(dcCloseShift, nullptr, 0));
    EXPECT_TRUE(Reg.Commands.empty());
    EXPECT_TRUE(Dialog.Shown.empty());
}

TEST_F(TDriverTest, PendingRegistrarErrorIsResetBeforeTheNextCommand) {
    OpenDriver();
    Reg.Refuse["I"] = 1;
    Reg.RefuseWithError["I"] = 8;
    EXPECT_FALSE(Exec(dcXReport, nullptr, 0));
    EXPECT_EQ((std::vector<std::uint32_t>{feBadParameter}), Dialog.Codes());
    // Clears only the records; error 8 stays pending inside the registrar. That is why the next
    // report must begin with e.
    Forget();
    ASSERT_TRUE(Exec(dcXReport, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"e", "W  480736", "I\xE0X"}), Reg.Commands);
}

TEST_F(TDriverTest, StornoLineGoesWithoutTheLoginFrame) {
    OpenDriver();
    TSaleLine storno = MakeLine("Milk", R(-1), R(12.50));
    ASSERT_TRUE(Line(storno));  // the first line of the document, still no login
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(12.50))));  // the last one was accepted: none either
    // The price 12.50 travels as 00001250 kopecks, and the name is padded to 35 characters: 4
    // letters and 31 spaces. The minus in the quantity shows only in the first letter.
    EXPECT_EQ((std::vector<std::string>{ItemFrame('\xA0', "00001250", "Milk" + std::string(31, ' ')),
                                        ItemFrame(' ', "00001250", "Milk" + std::string(31, ' '))}),
              Reg.Commands);
}

TEST_F(TDriverTest, ReceiptDiscountAndMarkupLines) {
    TFPtrSettings s = FPtrDefaultSettings();
    s.Options = 0;
    OpenDriver(&s);
    ASSERT_TRUE(Line(MakeLine("Milk", R(1), R(12.50))));
    // The sign is turned round on the way: a negative amount is a markup and is sent with a space,
    // a positive one is a discount and is sent with a minus.
    TMoney markup = -R(5.00), discount = R(1.25);
    ASSERT_TRUE(Exec(dcReceiptDiscount, &markup, sizeof markup));
    ASSERT_TRUE(Exec(dcReceiptDiscount, &discount, sizeof discount));
    auto plain = Reg.Plain();
    ASSERT_EQ(3u, plain.size());
    EXPECT_EQ("q 0000000500", plain[1]);
    EXPECT_EQ("q-0000000125", plain[2]);
    // The markup of 5.00 is not netted against the discount in the receipt copy.
    EXPECT_EQ(R(1.25), Drv.ReceiptCopy->Discount);
}

TEST_F(TDriverTest, DocumentOpeningAndClosingRules) {
    OpenDriver();
    // The type is set by hand, so closing is tested without any earlier exchange.
    Drv.Docs.CurrentDocType = fdReturn;
    EXPECT_TRUE(Drv.Docs.FPtrCloseDocument());  // a refund needs no closing command
    EXPECT_EQ(fdNone, Drv.Docs.CurrentDocType);
    EXPECT_TRUE(Reg.Commands.empty());

    Drv.Docs.CurrentDocType = fdCashIn;
    // A refused type must leave the current document type as it was.
    EXPECT_FALSE(Drv.Docs.FPtrOpenDocument(7));
    EXPECT_EQ(feBadDocumentType, Drv.Link.Info.ErrorCode);
    EXPECT_EQ(fdCashIn, Drv.Docs.CurrentDocType);

    Reg.DocKind = 1;  // the registrar has an unfinished document
    EXPECT_FALSE(Drv.Docs.FPtrOpenDocument(fdSale));
    EXPECT_EQ(feDocumentCreate, Drv.Link.Info.ErrorCode);
    EXPECT_TRUE(Reg.Commands.empty());
}

TEST_F(TDriverTest, OpenWithoutSettingsOpensThePortAtTheFirstCommand) {
    EXPECT_TRUE(Drv.Open(nullptr));
    EXPECT_EQ(0, Pipe.A().OpenCount());
    ASSERT_TRUE(Exec(dcXReport, nullptr, 0));
    EXPECT_EQ(1, Pipe.A().OpenCount());
    // Nothing was forgotten here, so the exact list also shows that no programming commands went
    // out before the report.
    EXPECT_EQ((std::vector<std::string>{"W  480736", "I\xE0X"}), Reg.Commands);
}
