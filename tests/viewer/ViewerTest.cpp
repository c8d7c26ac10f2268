// The archive browser over real shift files: each level's columns and cells,
// going down and up, the browse variables and labels, the choice among a
// shift's files, damaged files, loading and writing back a receipt and the
// payment look-ups.
#include "ViewerFixture.h"

namespace viewertest {
namespace {

using TRow = std::vector<std::string>;

// The text must not be longer than n, since the subtraction is unsigned and would wrap. It counts
// bytes, so it suits ASCII names: "Milk" padded to 40 gets 36 spaces.
std::string Pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// ---- desks ----------------------------------------------------------------------------

TEST_F(ViewerTest, DeskListShowsTheNetworkDesksAndSelectsThisOne) {
    // The first zero argument picks the level: (0, 0, 0) lists desks, (7, 0, 0) the shifts of desk
    // 7, (7, 1, 0) the receipts of its shift 1, and three non-zero numbers show one receipt's
    // lines.
    ASSERT_TRUE(BrowseArchive(0, 0, 0));
    EXPECT_EQ(G().RowTexts(0), (TRow{"№ кассы", "тип кассы"}));
    EXPECT_EQ(G().AllWidths(), (std::vector<int>{60, 160}));
    ASSERT_EQ(G().RowCount(), 3);
    EXPECT_EQ(G().RowTexts(1), (TRow{"  3", "сетевая"}));
    EXPECT_EQ(G().RowTexts(2), (TRow{"  7", "локальная"}));
    EXPECT_EQ(G().Row(), 2);
    EXPECT_EQ(PosBrowseDesk, 0);
    EXPECT_FALSE(Shown("Label22"));
    EXPECT_EQ(Label("Label23"), "");
}

TEST_F(ViewerTest, DeskListWithoutTheNetworkListIsThisDeskAlone) {
    // Both passes browse with the same arguments, yet the second must show the new list. The desk
    // list is therefore expected to be rebuilt on a repeated call, unlike the shift and receipt
    // lists.
    for (const std::string& netset : {std::string(), std::string("3=" + Desk3 + "/\r\n")}) {
        SCOPED_TRACE(netset);
        WriteNetset(netset);
        ASSERT_TRUE(BrowseArchive(0, 0, 0));
        if (netset.empty()) {
            ASSERT_EQ(G().RowCount(), 2);
            EXPECT_EQ(G().RowTexts(1), (TRow{"  7", "локальная"}));
            EXPECT_EQ(G().Row(), 1);
        } else {
            // A list that does not hold this desk selects no row.
            ASSERT_EQ(G().RowCount(), 2);
            EXPECT_EQ(G().RowTexts(1), (TRow{"  3", "сетевая"}));
            EXPECT_EQ(G().Row(), -1);
        }
    }
}

// ---- shifts -----------------------------------------------------------------------------

TEST_F(ViewerTest, ShiftListOfThisDeskSelectsTheCurrentShiftAndSkipsOtherNames) {
    // A shift file is "s", three digits of desk, four of shift and a known lower-case extension.
    // The names break this one rule at a time: shift 0, letters for digits, an upper-case
    // extension, an unknown one, another desk, a digit too many, another first letter.
    for (const char* odd : {"s0070000.dat", "s007abcd.dat", "s0070003.DAT", "s0070004.txt", "s0080005.dat",
                            "s00700061.dat", "x0070007.dat"})
        WriteBytes(Sessions(odd), TBytes{1});
    ASSERT_TRUE(BrowseArchive(7, 0, 0));
    EXPECT_EQ(G().RowTexts(0), (TRow{"№ смены", " статус"}));
    EXPECT_EQ(G().AllWidths(), (std::vector<int>{60, 80}));
    ASSERT_EQ(G().RowCount(), 3);
    EXPECT_EQ(G().RowTexts(1), (TRow{"     1", "закрыта"}));
    EXPECT_EQ(G().RowTexts(2), (TRow{"     2", "текущая"}));
    EXPECT_EQ(G().Row(), 2);
    EXPECT_EQ(PosBrowseDesk, 7);
    EXPECT_TRUE(Shown("Label22"));
    EXPECT_EQ(Label("Label23"), "7");
}

TEST_F(ViewerTest, ShiftListNamesEachStateByItsExtension) {
    // The copy holds the data of a properly closed shift, so the state shown for it can come from
    // the extension alone and not from the contents.
    std::filesystem::copy_file(Sessions("s0070001.dat"), Sessions("s0070009.bad"));
    ASSERT_TRUE(BrowseArchive(7, 0, 0));
    ASSERT_EQ(G().RowCount(), 4);
    EXPECT_EQ(G().RowTexts(3), (TRow{"     9", "аварийная"}));
}

TEST_F(ViewerTest, ShiftListOfAnotherDeskComesFromItsDataFolder) {
    ASSERT_TRUE(BrowseArchive(3, 0, 0));
    ASSERT_EQ(G().RowCount(), 2);
    EXPECT_EQ(G().RowTexts(1), (TRow{"     5", "закрыта"}));
    EXPECT_EQ(G().Row(), -1);  // the current shift number (2) is not among them
    EXPECT_EQ(PosBrowseDesk, 3);
}

TEST_F(ViewerTest, UnknownDeskShowsOnlyTheHeaderAndClearsTheDesk) {
    // Desk 7 is opened first so that the failing call has a desk number and a visible label to
    // clear.
    ASSERT_TRUE(BrowseArchive(7, 0, 0));
    EXPECT_FALSE(BrowseArchive(9, 0, 0));
    EXPECT_EQ(G().RowCount(), 1);
    // The column titles are already those of the shift list, although the call fails.
    EXPECT_EQ(G().RowTexts(0), (TRow{"№ смены", " статус"}));
    EXPECT_EQ(PosBrowseDesk, 0);
    EXPECT_FALSE(Shown("Label22"));
    EXPECT_EQ(Label("Label23"), "");
}

TEST_F(ViewerTest, DeskWithoutShiftFilesGivesAnEmptyList) {
    // Removes the one shift left to desk 3. The desk itself is still in the network list, so
    // browsing it succeeds with the header row alone, where an unknown desk fails.
    std::filesystem::remove(Desk3 + "/SESSIONS/" + THistoryManager::ShiftFileName(3, 5, ".dat"));
    EXPECT_TRUE(BrowseArchive(3, 0, 0));
    EXPECT_EQ(G().RowCount(), 1);
    EXPECT_EQ(PosBrowseDesk, 3);
}

// ---- receipts -------------------------------------------------------------------------

TEST_F(ViewerTest, ReceiptListShowsFiscalReceiptsWithTheirMarks) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_EQ(G().RowTexts(0), (TRow{"  №", " № док.", "   итог", " оплата", " статус ", "  клиент"}));
    EXPECT_EQ(G().AllWidths(), (std::vector<int>{30, 60, 80, 70, 70, 280}));
    // The cash-in is no receipt.
    ASSERT_EQ(G().RowCount(), 3);
    // The document number depends on how many documents the archive wrote before, so the expected
    // cell is made from the stored number, right-aligned in six places as the list shows it.
    char num[16];
    std::snprintf(num, sizeof num, "%6d", Receipt1);
    EXPECT_EQ(G().RowTexts(1), (TRow{"  1", num, "    24.50", "", "", ""}));
    std::snprintf(num, sizeof num, "%6d", Receipt2);
    // This receipt was paid 20 by card and 10 in cash; one card payment is enough for the card
    // mark.
    EXPECT_EQ(G().RowTexts(2), (TRow{"  2", num, "    30.00", "карта", "", "Иванов И.И."}));
    EXPECT_EQ(G().Row(), -1);
    EXPECT_EQ(PosBrowseShift, 1);
    EXPECT_EQ(Label("Label25"), "1");
    EXPECT_TRUE(Shown("Label24"));
}

TEST_F(ViewerTest, FilesOfAShiftAreTriedInTheirOrder) {
    struct TCase {
        const char* Name;
        std::vector<const char*> Files;  // made from the closed shift 1
        std::int32_t Shift;
        const char* Opened;  // nullptr: none opens
    };
    // The files made here are copies of shift 1 under another number, so their contents are the
    // same and the name of the opened file is what tells which one was chosen.
    const TCase cases[] = {
        {".dat before .bad", {"s0070004.dat", "s0070004.bad"}, 4, "s0070004.dat"},
        {".bad alone", {"s0070004.bad"}, 4, "s0070004.bad"},
        {".cur of an earlier shift", {"s0070004.cur", "s0070004.bad"}, 4, "s0070004.cur"},
        {"the current shift's .cur first", {}, 2, "s0070002.cur"},
        {"no file", {}, 6, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears what the pass before left, or its files would take part in this case's choice.
        for (const char* ext : {".dat", ".cur", ".bad"})
            std::filesystem::remove(Sessions(std::string("s0070004") + ext));
        for (const char* f : c.Files) std::filesystem::copy_file(Sessions("s0070001.dat"), Sessions(f));
        // The current shift's .dat would be tried second; make one to see it is not taken.
        if (c.Shift == 2) std::filesystem::copy_file(Sessions("s0070001.dat"), Sessions("s0070002.dat"),
                                                     std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(BrowseArchive(7, 0, 0));
        // Called directly, without the receipt list, so that the choice of the file is tested
        // apart from reading its documents.
        EXPECT_EQ(OpenArchivedShift(7, c.Shift), c.Opened != nullptr);
        // When nothing opens, PosBrowseFile still exists and has an empty file name.
        EXPECT_EQ(plat::BaseName(PosBrowseFile->FileName()), c.Opened ? c.Opened : "");
        if (c.Shift == 2) std::filesystem::remove(Sessions("s0070002.dat"));
    }
}

TEST_F(ViewerTest, MissingShiftFailsAndClearsTheLowerLabels) {
    // Shift 1 is opened first, so the failing call has an open file, a shift number and a label to
    // give up. The desk level above it must survive.
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_FALSE(BrowseArchive(7, 6, 0));
    EXPECT_EQ(PosBrowseDesk, 7);
    EXPECT_EQ(PosBrowseShift, 0);
    EXPECT_EQ(PosBrowseReceipt, 0);
    EXPECT_TRUE(Shown("Label22"));
    EXPECT_FALSE(Shown("Label24"));
    EXPECT_EQ(Label("Label25"), "");
    EXPECT_TRUE(PosBrowseFile->FileName().empty());
}

// A shift file cut at every byte: it is reported or read, never past its end.
TEST_F(ViewerTest, DamagedShiftFileIsReported) {
    int shownCuts = 0, failedCuts = 0;
    const TBytes whole = ReadBytes(Sessions("s0070001.dat"));
    const std::size_t firstDoc = kShiftRecordSize + kUserBlockHeaderSize;
    // The cuts start behind a whole shift record; the file is shortened to each length from there
    // up to one byte less than its full size.
    for (std::size_t cut = kShiftRecordSize; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteBytes(Sessions("s0070001.dat"), whole, cut);
        // Notes pile up in the view, so they are emptied for each cut; otherwise the first error
        // could belong to an earlier length.
        View.Notes.clear();
        // Going up to the shift list closes the file. Without this step the next call could repeat
        // the arguments of the last one and leave the old list standing instead of reading the
        // shortened file.
        ASSERT_TRUE(BrowseArchive(7, 0, 0));
        const bool shown = BrowseArchive(7, 1, 0);
        (shown ? shownCuts : failedCuts)++;
        // An open user block ends with the file: documents cut inside it are
        // damaged unless the cut falls between two of them.
        if (!shown) {
            ASSERT_FALSE(Errors().empty());
            EXPECT_EQ(Errors()[0], "Некорректная структура файла данных смены : s0070001.dat");
            EXPECT_EQ(PosBrowseShift, 0);
            EXPECT_EQ(PosBrowseDesk, 7);
        } else {
            EXPECT_TRUE(Errors().empty());
            EXPECT_LE(G().RowCount(), 3);
            // Here the file ends right after the user block's header, before its first document: a
            // readable shift with no receipts.
            if (cut == firstDoc) {
                EXPECT_EQ(G().RowCount(), 1);
            }
        }
    }
    // Cuts between documents read as a shorter shift; every other cut is damage.
    EXPECT_EQ(shownCuts, 4);
    EXPECT_GT(failedCuts, 0);
}

TEST_F(ViewerTest, DamagedReceiptIsReportedOnItsLines) {
    // The receipt's line count no longer fits its length.
    TBytes bytes = ReadBytes(Sessions("s0070001.dat"));
    // The first document starts behind the shift record and the header of the first user block; in
    // this archive it is Receipt1.
    const std::size_t doc = kShiftRecordSize + kUserBlockHeaderSize;
    // The receipt was stored with three lines.
    const std::int32_t lines = 9;
    std::memcpy(bytes.data() + doc + offsetof(TDocumentHeader, LineCount), &lines, sizeof lines);
    WriteBytes(Sessions("s0070001.dat"), bytes);
    // The receipt list still opens, since it does not trip over the line count; the damage comes
    // to light when the lines themselves are loaded.
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_FALSE(BrowseArchive(7, 1, Receipt1));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Некорректная структура файла данных смены : s0070001.dat"}));
    EXPECT_EQ(PosBrowseReceipt, 0);
    EXPECT_EQ(PosBrowsePart, nullptr);
}

// ---- lines ---------------------------------------------------------------------------------

TEST_F(ViewerTest, ReceiptLinesShowEveryLineWithQuantity) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt1));
    EXPECT_EQ(G().RowTexts(0), (TRow{"№поз", "кол-во", "   штрихкод", "скидка", " наименование "}));
    EXPECT_EQ(G().AllWidths(), (std::vector<int>{40, 55, 110, 55, 330}));
    ASSERT_EQ(G().RowCount(), 3);  // the voided line is left out
    // The quantity 20000 shows as 2, and the 5 % is the receipt's manual discount. The name is
    // padded to 40 characters, not bytes: its four letters take eight bytes in UTF-8, so Pad would
    // add four spaces too few.
    EXPECT_EQ(G().RowTexts(1), (TRow{"  1", "     2", "4600000000012", "    5%", "Хлеб" + std::string(36, ' ')}));
    // 15000 shows as 1.5. The discount is 3 %, not the receipt's 5 %, because the line's
    // MaxDiscount of 30000 caps it. The eight-digit code gets its leading zeros back and is filled
    // to 13 places.
    EXPECT_EQ(G().RowTexts(2), (TRow{"  2", "   1.5", "00000123     ", "    3%", Pad("Milk", 40)}));
    EXPECT_EQ(G().Row(), 1);
    EXPECT_EQ(PosBrowseReceipt, Receipt1);
    EXPECT_EQ(Label("Label27"), std::to_string(Receipt1));
    EXPECT_TRUE(Shown("Label26"));
    ASSERT_NE(PosBrowsePart, nullptr);
    EXPECT_EQ(PosBrowsePart->ReceiptNumber, Receipt1);
}

// The text is 13 places wide for each kind of key. A key with a digit count is filled with zeros
// to that count, one without is written as it is, a negative key gives the character of that code
// at the right edge (-65 is "A"), and 0 gives blanks.
TEST(ViewerGoodsCode, EachKindOfKey) {
    struct TCase {
        std::int64_t Key;
        const char* Text;
    };
    const TCase cases[] = {
        {13 * kFactor + 4600000000012LL, "4600000000012"},
        {8 * kFactor + 123, "00000123     "},
        {2 * kFactor + 7, "07           "},
        {123, "123          "},
        {-65, "            A"},
        {0, "             "},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatGoodsCode(c.Key), c.Text) << c.Key;
}

TEST_F(ViewerTest, ReceiptThatIsNoFiscalSaleIsRefused) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    // The first number belongs to a stored document that is no sale, the second to no document.
    // Both are refused in the same way, and the shift stays open.
    for (std::int32_t receipt : {CashDoc, 999}) {
        SCOPED_TRACE(receipt);
        EXPECT_FALSE(BrowseArchive(7, 1, receipt));
        EXPECT_EQ(PosBrowseReceipt, 0);
        EXPECT_EQ(PosBrowsePart, nullptr);
        EXPECT_EQ(Label("Label27"), "");
        EXPECT_EQ(PosBrowseShift, 1);
    }
}

// ---- walking --------------------------------------------------------------------------------

TEST_F(ViewerTest, WalkDownAndUpKeepsVariablesAndSelections) {
    ASSERT_TRUE(BrowseArchive(0, 0, 0));
    ASSERT_TRUE(BrowseArchive(7, 0, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_EQ(PosBrowseFile->FileName(), Sessions("s0070001.dat"));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt2));
    EXPECT_EQ(G().RowTexts(1)[2], "            A");
    EXPECT_EQ(G().RowTexts(1)[3], "    0%");
    // The inner parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    EXPECT_EQ((TBrowseArguments{ViewerDesk, ViewerShift, ViewerReceipt}.Receipt), Receipt2);

    // Up to the receipts: the loaded receipt is freed, the file kept, the receipt selected.
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_EQ(PosBrowsePart, nullptr);
    EXPECT_EQ(PosBrowseReceipt, 0);
    // Row 2 is the receipt just left; a first visit to this list selects no row.
    EXPECT_EQ(G().Row(), 2);
    EXPECT_FALSE(PosBrowseFile->FileName().empty());

    // Up to the shifts: the file is closed, the shift selected again.
    ASSERT_TRUE(BrowseArchive(7, 0, 0));
    EXPECT_TRUE(PosBrowseFile->FileName().empty());
    // Shift 1, the one just left, takes the selection here. The current shift 2, which is selected
    // on a first visit, does not.
    EXPECT_EQ(G().Row(), 1);
    EXPECT_EQ(PosBrowseShift, 0);
    EXPECT_FALSE(Shown("Label24"));

    ASSERT_TRUE(BrowseArchive(0, 0, 0));
    EXPECT_EQ(PosBrowseDesk, 0);
    EXPECT_EQ(G().RowCount(), 3);
    EXPECT_EQ(G().Row(), 2);
}

TEST_F(ViewerTest, SameListArgumentsLeaveTheGridAlone) {
    for (const TBrowseArguments& a : {TBrowseArguments{7, 0, 0}, TBrowseArguments{7, 1, 0}}) {
        SCOPED_TRACE(a.Shift);
        ASSERT_TRUE(BrowseArchive(a.Desk, a.Shift, a.Receipt));
        // Marks the grid by hand. If the second call filled the list again, the mark would be
        // overwritten, so its survival proves that the repeated call returned early with success.
        G().SetCell(0, 1, "mark");
        G().SetRow(-1);
        ASSERT_TRUE(BrowseArchive(a.Desk, a.Shift, a.Receipt));
        EXPECT_EQ(G().Cell(0, 1), "mark");
        EXPECT_EQ(ViewerShift, a.Shift);
    }
}

TEST_F(ViewerTest, TheSameReceiptTwiceIsLoadedOnce) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt1));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt1));
    ASSERT_NE(PosBrowsePart, nullptr);
    // Three lines are stored and the voided one is left out. A second load adding to the first
    // would show more than 2.
    EXPECT_EQ(PosBrowsePart->Lines.size(), 2u);
}

TEST_F(ViewerTest, ReceiptsOfAnotherDesk) {
    // A manager of desk 3 stays alive on the same folder while the browser opens the shift.
    THistoryManager h3(Desk3);
    ASSERT_TRUE(BrowseArchive(3, 5, 0));
    EXPECT_EQ(PosBrowseFile->FileName(), Desk3 + "/SESSIONS/s0030005.dat");
    // Shift 5 was finished without any receipt, so the list is the header alone and the call still
    // succeeds.
    EXPECT_EQ(G().RowCount(), 1);
}

// Another desk's closed shift whose number is this desk's current one: its
// ".dat" file is tried too.
TEST_F(ViewerTest, AnotherDesksClosedShiftWithThisDesksCurrentNumberOpens) {
    // For a current shift the ".cur" file comes first, but desk 3 has just the ".dat" one. The
    // match of the number alone must not end the search there.
    PosShift.ShiftNumber = 5;
    ASSERT_TRUE(BrowseArchive(3, 5, 0));
    EXPECT_EQ(PosBrowseFile->FileName(), Desk3 + "/SESSIONS/s0030005.dat");
    EXPECT_EQ(PosBrowseShift, 5);
}

TEST_F(ViewerTest, CloseEmptiesTheGridAndFreesTheFile) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt1));
    CloseArchiveBrowser();
    EXPECT_EQ(PosBrowseFile, nullptr);
    EXPECT_EQ(PosBrowsePart, nullptr);
    EXPECT_EQ(PosBrowseDesk + PosBrowseShift + PosBrowseReceipt, 0);
    EXPECT_EQ(G().ColCount(), 0);
    // The grid of the fixture keeps its header row even when asked for none, so an emptied grid
    // has 1 row here.
    EXPECT_EQ(G().RowCount(), 1);
    for (const char* l : {"Label22", "Label24", "Label26"}) EXPECT_FALSE(Shown(l)) << l;
}

TEST_F(ViewerTest, NoGridNoLevel) {
    Surface.GridShown = false;
    EXPECT_FALSE(BrowseArchive(0, 0, 0));
    EXPECT_FALSE(BrowseArchive(7, 0, 0));
    EXPECT_EQ(PosBrowseDesk, 0);
}

TEST_F(ViewerTest, ReturnDocumentTakesTheBrowseArguments) {
    // Sets the LastBrowseArguments hook, which TearDown clears again. The hook is a global and
    // would otherwise reach into the next test.
    InstallBrowseArguments();
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt1));
    ASSERT_TRUE(LastBrowseArguments);
    const TBrowseArguments a = LastBrowseArguments();
    EXPECT_EQ(a.Desk, 7);
    EXPECT_EQ(a.Shift, 1);
    EXPECT_EQ(a.Receipt, Receipt1);
    // Stored first, whatever the outcome.
    EXPECT_FALSE(BrowseArchive(7, 1, 999));
    // The arguments are those of the last call, even a refused one, so they do not tell that a
    // receipt is loaded; PosBrowsePart does.
    EXPECT_EQ(LastBrowseArguments().Receipt, 999);
}

// ---- the loaded receipt and its write-back ---------------------------------------------------

TEST_F(ViewerTest, LoadedReceiptHoldsTheStoredDocument) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt2));
    const TReceiptPart& p = *PosBrowsePart;
    // The loaded part keeps the bytes of the whole stored document, as many as the file reports
    // for the document it stands on.
    EXPECT_EQ(p.StoredCopy.size(), static_cast<std::size_t>(PosBrowseFile->DocLength));
    EXPECT_EQ(p.State, dsNone);
    ASSERT_NE(p.Client, nullptr);
    EXPECT_EQ(p.Client->DiscountPercent, 50000);
    ASSERT_EQ(p.Payments.size(), 2u);
    EXPECT_EQ(p.Payments[0]->Means, pmCard);
    EXPECT_EQ(p.Owner, nullptr);
}

TEST_F(ViewerTest, WriteBackRecordsReturnedQuantitiesAndRefunds) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt2));
    // 10000 is one unit, the whole quantity of this line.
    PosBrowsePart->Lines[0]->ReturnedQty = 10000;
    PosBrowsePart->Payments[1]->Used = Rub(10);  // the cash wholly refunded
    ASSERT_TRUE(SaveArchivedPart(PosBrowseFile, PosBrowsePart));
    // A successful write-back is silent.
    EXPECT_TRUE(View.Notes.empty());

    // A reader of its own opens the file again, so the checks see what was written to disk and not
    // what the browser holds in memory.
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Sessions("s0070001.dat"), faReadOnly));
    ASSERT_TRUE(r.FindDocument(Receipt2));
    TStoredDocument d;
    ASSERT_TRUE(r.ReadDocument(d));
    EXPECT_EQ(d.Lines[0].ReturnedQty, 10000);
    EXPECT_EQ(d.Payments[1].Used, Rub(10));
    // The card payment was not touched, and writing back must leave it so.
    EXPECT_EQ(d.Payments[0].Used, 0);

    // The receipt list shows the return; reloaded, the refunded cash is gone.
    CloseArchiveBrowser();
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    EXPECT_EQ(G().RowTexts(2)[4], "возврат");
    EXPECT_EQ(G().RowTexts(1)[4], "");
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt2));
    // With 10 paid and 10 refunded nothing is left of the cash, and such a payment is not loaded.
    // The card payment moves up to index 0, so an index into Payments is not the position in the
    // stored document.
    ASSERT_EQ(PosBrowsePart->Payments.size(), 1u);
    EXPECT_EQ(PosBrowsePart->Payments[0]->Means, pmCard);
    EXPECT_EQ(FindNonCardPayment(PosBrowsePart), nullptr);
}

TEST_F(ViewerTest, FailedWriteBackIsReported) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt1));
    // A null file or part is refused without a note; the note is kept for a write that was tried
    // and failed.
    EXPECT_FALSE(SaveArchivedPart(nullptr, PosBrowsePart));
    EXPECT_FALSE(SaveArchivedPart(PosBrowseFile, nullptr));
    EXPECT_TRUE(View.Notes.empty());
    // The file now holds another document than the loaded one.
    ASSERT_TRUE(PosBrowseFile->FindDocument(Receipt2));
    // The part is still Receipt1 while the file stands on Receipt2. Writing now would put one
    // receipt's data over another's, so the call must refuse.
    EXPECT_FALSE(SaveArchivedPart(PosBrowseFile, PosBrowsePart));
    EXPECT_EQ(View.NoteTexts(nkInformation), (std::vector<std::string>{"Исходный чек продаж не был модифицирован!"}));
}

TEST_F(ViewerTest, CurrentShiftReceiptWrittenBackWhileTheArchiveAppends) {
    ASSERT_TRUE(BrowseArchive(7, 2, 0));
    ASSERT_TRUE(BrowseArchive(7, 2, Receipt3));
    PosBrowsePart->Lines[0]->ReturnedQty = 10000;
    // The archive appends the return to the same file meanwhile.
    TShiftRecord dst{};
    // The report is written by History, through its own handle, between loading the receipt and
    // saving it.
    ASSERT_TRUE(History->WriteX1Report(dst));
    ASSERT_TRUE(SaveArchivedPart(PosBrowseFile, PosBrowsePart));
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Sessions("s0070002.cur"), faReadOnly));
    ASSERT_TRUE(r.FindDocument(Receipt3));
    TStoredDocument d;
    ASSERT_TRUE(r.ReadDocument(d));
    EXPECT_EQ(d.Lines[0].ReturnedQty, 10000);
    // The appended report must still be found: the write-back changes the receipt in place and
    // does not cut or overwrite what was added behind it.
    EXPECT_TRUE(r.FindDocument(dst.DocCounter));
}

TEST_F(ViewerTest, PaymentLookUps) {
    ASSERT_TRUE(BrowseArchive(7, 1, 0));
    ASSERT_TRUE(BrowseArchive(7, 1, Receipt2));
    TReceiptPart* p = PosBrowsePart;
    const std::string card = "4000123=99";
    struct TCase {
        std::string Text;
        int Found;  // index of the payment, -1 none
    };
    // Data compared whole and by length; empty data is the cash payment's empty text.
    for (const TCase& c : {TCase{card, 0}, TCase{"4000123=9", -1}, TCase{card + "9", -1}, TCase{"4000123=98", -1},
                           TCase{"", 1}}) {
        SCOPED_TRACE(c.Text);
        // The length is passed apart from the text. The cases try data one character shorter, one
        // longer and one differing at the end, none of which may match by a common beginning.
        TPaymentLine* found = FindCardPayment(p, c.Text.c_str(), static_cast<std::int32_t>(c.Text.size()));
        EXPECT_EQ(found, c.Found >= 0 ? p->Payments[static_cast<std::size_t>(c.Found)].get() : nullptr);
    }
    EXPECT_EQ(FindNonCardPayment(p), p->Payments[1].get());
    // A card payment wholly refunded is no longer offered.
    p->Payments[0]->Used = p->Payments[0]->Amount;
    EXPECT_EQ(FindCardPayment(p, card.c_str(), static_cast<std::int32_t>(card.size())), nullptr);
    // Without a loaded receipt both look-ups give null, so callers may pass PosBrowsePart as it
    // is.
    EXPECT_EQ(FindCardPayment(nullptr, card.c_str(), 3), nullptr);
    EXPECT_EQ(FindNonCardPayment(nullptr), nullptr);
}

}  // namespace
}  // namespace viewertest
