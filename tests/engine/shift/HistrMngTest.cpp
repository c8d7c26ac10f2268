// The shift archive: file names and numbers, starting, taking up and finishing
// a shift, the documents it writes, and a reader on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ShiftTestUtil.h"

using namespace shifttest;

namespace {

// The only question ResumeDecision accepts, compared whole, so the CR LF between the two sentences
// counts as part of the text.
const std::string kQuestion = "Обнаружено рассогласование итоговых данных АРМ и ФР\r\nПродолжить смену?";
// The error expected when a document is written while the shift file has no open user block.
const std::string kNoActiveUser = "Нет активного пользователя !";

// The registrar as the sample shift was opened on it.
TRegistrarStatus OpeningStatus() { return MakeStatus(41, 1200, 56, Rub(1234.5)); }

TUserRecord Senior() { return MakeUser(ulSeniorCashier, "S", "846305291", 65534); }

// An unregistered record is still a valid one to store: the document is then marked NotConfirmed,
// and its amount still moves the cash total (see CashInRefused).
TCashRecord Cash(TMoney amount, bool registered = true) {
    TCashRecord c{};
    c.Tag = kTagCashRecord;
    c.Means = pmCash;
    c.Amount = amount;
    c.Time = 45999.75;
    c.Registered = registered ? 1 : 0;
    return c;
}

// Each test works in the SESSIONS folder under Dir, so files can be planted there before or
// between calls. Several managers may be opened one after another on the same folder to play a
// program restart.
class ArchiveTest : public TShiftTest {
protected:
    std::string Sessions() const { return Dir / "SESSIONS"; }
    std::string InSessions(const std::string& name) const { return Sessions() + "/" + name; }
    // The file is empty, so it counts for shift numbering, which goes by the name, but cannot be
    // opened as a shift.
    void Touch(const std::string& name) const { WriteBytes(InSessions(name), TBytes{}); }
    // A new shift of desk 7 with the senior cashier registered.
    void StartShift(THistoryManager& h) {
        // A failed ASSERT leaves only this helper; the calling test runs on. After success the
        // file holds the 192-byte header and a 128-byte user block, so the first document begins
        // at offset 320.
        ASSERT_TRUE(h.NewShift(7, OpeningStatus()));
        ASSERT_TRUE(h.OpenUser(Senior()));
    }
    // The lines and payments are copied into the fixture first, so they outlive the temporary
    // vectors the callers pass. Each call overwrites the previous copies.
    TReceiptPartData Receipt(const std::vector<TSaleLine>& lines, const std::vector<TPaymentLine>& payments,
                             TMoney total, TMoney change) {
        Lines = lines;
        Payments = payments;
        TReceiptPartData p;
        p.ReceiptNumber = 1;
        p.Total = total;
        p.Change = change;
        p.Lines = Lines;
        p.Payments = Payments;
        p.Completed = true;
        // Nineteen characters fill the stored code completely: the golden bytes show a length byte
        // 0x13 followed by nineteen digits.
        p.EmployeeCode = std::string(19, '0');
        return p;
    }
    // Opening a file leaves the header of its last document in DocHeader, so no search is needed.
    // A separate read-only manager is used, which checks what is on disk and not what the writer
    // holds in memory.
    TDocumentHeader LastDocument(const std::string& path) {
        TSessionManager r;
        EXPECT_TRUE(r.OpenShiftFile(path, faReadOnly));
        return r.DocHeader;
    }
    std::vector<TSaleLine> Lines;
    std::vector<TPaymentLine> Payments;
};

}  // namespace

// ------------------------------------------------------------ names, numbers

TEST_F(ArchiveTest, FolderIsMadeUnderTheDataFolder) {
    THistoryManager h(Dir.Path);
    EXPECT_EQ(h.ShiftFolder(), Sessions() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(Sessions()));
    EXPECT_TRUE(h.FileName().empty());
}

// The desk is reduced to its last two digits and padded to three, then the shift follows in four.
// Desk 112 with shift 3 gives 012 and 0003; desk 100 gives 000.
TEST_F(ArchiveTest, FileNames) {
    struct TCase {
        std::int32_t Desk, Shift;
        const char* Ext;
        const char* Name;
    };
    for (const TCase& c : {TCase{7, 12, ".cur", "s0070012.cur"}, TCase{7, 1, ".dat", "s0070001.dat"},
                           TCase{112, 3, ".bad", "s0120003.bad"}, TCase{100, 9999, ".cur", "s0009999.cur"},
                           TCase{12, 0, ".cur", "s0120000.cur"}})
        EXPECT_EQ(THistoryManager::ShiftFileName(c.Desk, c.Shift, c.Ext), c.Name);
}

// The next number is one above the highest found among the desk's well-formed names. For desk 7
// only 12 and 13 count, giving 14: the other names fail on the desk, the digits, the extension or
// the first letter.
TEST_F(ArchiveTest, NextShiftNumberOverMixedNames) {
    THistoryManager h(Dir.Path);
    EXPECT_EQ(h.NextShiftNumber(7), 1);
    for (const char* name : {"s0070012.dat", "s0070013.bad", "s0030020.dat", "s007abcd.cur", "s0070099.tx",
                             "x0070098.dat", "s00700 9.dat"})
        Touch(name);
    // A directory is passed over too; had it counted, desk 7 would get 51.
    std::filesystem::create_directory(InSessions("s0070050.dir"));
    EXPECT_EQ(h.NextShiftNumber(7), 14);
    EXPECT_EQ(h.NextShiftNumber(3), 21);
    // A number once seen is not given again, even when its files are gone.
    std::filesystem::remove(InSessions("s0070013.bad"));
    std::filesystem::remove(InSessions("s0070012.dat"));
    // The remembered number belongs to the manager, not to the desk: 21 is what desk 3 was given
    // just above, and desk 7 has no files left. It is 21 and not 22, so asking for a number does
    // not use it up.
    EXPECT_EQ(h.NextShiftNumber(7), 21);
}

// Desks 12 and 112 share file names and therefore one number sequence: the planted shift 5 makes
// this one 6. The header is where the full desk number is kept.
TEST_F(ArchiveTest, DeskAbove99NamesItsFilesLikeItsLastTwoDigits) {
    THistoryManager h(Dir.Path);
    Touch("s0120005.dat");
    ASSERT_TRUE(h.NewShift(112, OpeningStatus()));
    EXPECT_EQ(h.FileName(), InSessions("s0120006.cur"));
    EXPECT_EQ(h.Header.DeskNumber, 112);
}

// -------------------------------------------------------------- new shift

TEST_F(ArchiveTest, NewShiftHeaderGoldenBytes) {
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.NewShift(7, OpeningStatus()));
    EXPECT_EQ(h.FileName(), InSessions("s0070001.cur"));
    // Twelve rows of 16 bytes make the 192-byte record. Each block starts with its length in the
    // low bytes and its type in the fourth, here c0 and 01. The counters appear twice: the values
    // at opening (1200) and the running ones (1201), which later documents advance.
    const TBytes expected = Hex(
        "c0 00 00 01 00 00 01 00 07 00 00 00 01 00 00 00"   // tag, WordA 65536, desk 7, shift 1
        "29 00 00 00 5a 54 30 30 30 31 32 33 00 00 00 00"   // Z 41, "ZT000123"
        "00 00 00 00 00 00 00 00 00 00 00 00 10 76 e6 40"   // open time
        "b0 04 00 00 38 00 00 00 a8 5e bc 00 00 00 00 00"   // doc counter 1200, fiscal 56, total 1234.50
        "01 00 00 00 00 00 00 00 00 00 00 00 10 76 e6 40"   // WordB 1, last document time
        "b1 04 00 00 38 00 00 00 a8 5e bc 00 00 00 00 00"   // doc counter 1201, fiscal 56, Totals[0]
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"); // status open
    EXPECT_EQ(ReadBytes(h.FileName()), expected);
}

TEST_F(ArchiveTest, NewShiftResetsTheReportRunSequence) {
    // Any non-zero value will do; it shows that NewShift does the reset and that the zero was not
    // there before.
    ReportRunSequence = 17;
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.NewShift(7, OpeningStatus()));
    EXPECT_EQ(ReportRunSequence.load(), 0);
}

TEST_F(ArchiveTest, SerialOfSixteenCharactersKeepsItsTerminator) {
    THistoryManager h(Dir.Path);
    TRegistrarStatus s = OpeningStatus();
    // All sixteen bytes are characters, so the copy brings no terminator with it.
    std::memcpy(s.RegistrarSerial, "ABCDEFGHIJKLMNOP", 16);
    ASSERT_TRUE(h.NewShift(7, s));
    TBytes bytes = ReadBytes(h.FileName());
    // The serial starts at byte 20 of the record, right after the Z counter. The four bytes behind
    // its sixteen characters must stay zero, so that the field can be read as a C string.
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 36), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(TBytes(bytes.begin() + 36, bytes.begin() + 40), TBytes(4, 0));
}

TEST_F(ArchiveTest, NewShiftFailsWhenTheDeskHasNoNumbersLeft) {
    THistoryManager h(Dir.Path);
    // 9999 is the last number that fits the four digits of a name. The next would be 10000, so
    // NewShift must fail before it creates a file.
    Touch("s0079999.dat");
    EXPECT_FALSE(h.NewShift(7, OpeningStatus()));
    EXPECT_TRUE(h.FileName().empty());
    EXPECT_EQ(h.Header.DeskNumber, 7);  // filled in memory
    // This is the name a five-digit shift number would have produced.
    EXPECT_FALSE(std::filesystem::exists(InSessions("s00710000.cur")));
}

// ----------------------------------------------------------- taking up

struct TResumeCase {
    const char* Name;
    TShiftStatus Stored;
    int ZDelta;
    TMoney TotalDelta;
    int DocDelta;
    bool Answer;            // "Да" / "Нет" when asked
    bool Asked;
    // Status in memory and in the file are separate because they can part: after a refusal the
    // manager holds a blocked or emergency status while the file still says open.
    TShiftStatus InMemory;
    TShiftStatus InFile;
    bool TakesRegistrar;    // the header took the registrar's counters
    // By default the registrar is four fiscal numbers ahead of the file. Rows that need agreement
    // here must say 56.
    std::uint32_t Fiscal = 60;  // the registrar's last fiscal number (the file's is 56)
};

class ResumeDecision : public ArchiveTest, public ::testing::WithParamInterface<TResumeCase> {};

TEST_P(ResumeDecision, ComparesWithTheRegistrar) {
    const TResumeCase& c = GetParam();
    std::string path;
    {
        // The scope destroys the first manager before the second opens the same file, so
        // everything the second knows comes from disk.
        THistoryManager h(Dir.Path);
        StartShift(h);
        // The status is changed in memory and stored by WriteHeader, which gives a file left in
        // the state the row asks for.
        h.Header.Status = c.Stored;
        ASSERT_TRUE(h.WriteHeader());
        path = h.FileName();
    }  // the program stops
    // The new serial shows which side the header came from: NEWSER if the registrar's values were
    // taken, ZT000123 if the file's were kept.
    TRegistrarStatus s = MakeStatus(41 + c.ZDelta, 1201 + c.DocDelta, c.Fiscal, Rub(1234.5) + c.TotalDelta, "NEWSER");
    View.Answers = {c.Answer};
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.ResumeShift(7, s));
    EXPECT_EQ(h.FileName(), path);
    EXPECT_EQ(Questions(), c.Asked ? std::vector<std::string>{kQuestion} : std::vector<std::string>{});
    EXPECT_EQ(h.Header.Status, c.InMemory);
    TShiftRecord file;
    TBytes bytes = ReadBytes(path);
    // The shift record is the first block of the file and is stored as its memory image, so its
    // leading bytes can be copied straight into the structure.
    std::memcpy(&file, bytes.data(), sizeof file);
    EXPECT_EQ(file.Status, c.InFile);
    if (c.TakesRegistrar) {
        EXPECT_EQ(file.DocCounter, static_cast<std::int32_t>(s.DocCounter));
        EXPECT_EQ(file.ZCounter, static_cast<std::int32_t>(s.ZCounter));
        EXPECT_EQ(file.LastFiscalNumber, static_cast<std::int32_t>(c.Fiscal));
        EXPECT_EQ(file.Totals[0], s.SalesTotal);
        EXPECT_STREQ(file.RegistrarSerial, "NEWSER");
        // On taking the registrar's values, the desk number is refreshed from the settings as
        // well.
        EXPECT_EQ(file.DeskNumber, PosSettings.DeskNumber);
        // Taking over must reach the file at once: the stored record and the one in memory have to
        // match byte for byte.
        EXPECT_EQ(std::memcmp(&file, &h.Header, sizeof file), 0);
    } else {
        EXPECT_EQ(file.DocCounter, 1201);
        EXPECT_STREQ(file.RegistrarSerial, "ZT000123");
    }
    EXPECT_TRUE(Errors().empty());
}

// Only an open shift leads to a question. A yes takes the registrar's values; a no blocks the
// shift if the registrar is exactly one document ahead with equal totals, and otherwise makes it
// an emergency one. A changed Z counter outweighs the other differences and gives
// ssEmergencyArchived, even for a blocked shift. In Agrees the fiscal number differs (60 against
// 56) without a question, so that alone is no discrepancy.
INSTANTIATE_TEST_SUITE_P(
    Table, ResumeDecision,
    ::testing::Values(
        TResumeCase{"Agrees", ssOpen, 0, 0, 0, true, false, ssOpen, ssOpen, false},
        TResumeCase{"OneMoreDocumentYes", ssOpen, 0, 0, 1, true, true, ssOpen, ssOpen, true},
        TResumeCase{"OneMoreDocumentNo", ssOpen, 0, 0, 1, false, true, ssBlocked, ssOpen, false},
        TResumeCase{"TwoMoreDocuments", ssOpen, 0, 0, 2, false, true, ssEmergencyCurrent, ssOpen, false},
        TResumeCase{"OneDocumentLess", ssOpen, 0, 0, -1, false, true, ssEmergencyCurrent, ssOpen, false},
        // The file numbers documents the registrar never counted (a refused
        // cash document stored unconfirmed, a return stored cancelled) and
        // nothing fiscal differs: the shift goes on as stored, as a
        // continuation resumes it, and the file keeps its counter.
        TResumeCase{"FewerDocumentsNothingFiscal", ssOpen, 0, 0, -1, false, false, ssOpen, ssOpen, false, 56},
        TResumeCase{"ThreeFewerDocumentsNothingFiscal", ssOpen, 0, 0, -3, false, false, ssOpen, ssOpen, false, 56},
        TResumeCase{"BlockedFewerDocumentsNothingFiscal", ssBlocked, 0, 0, -1, true, false, ssBlocked, ssBlocked,
                    false, 56},
        TResumeCase{"TotalDiffersYes", ssOpen, 0, Rub(0.01), 0, true, true, ssOpen, ssOpen, true},
        TResumeCase{"TotalDiffersNo", ssOpen, 0, Rub(0.01), 0, false, true, ssEmergencyCurrent, ssOpen, false},
        TResumeCase{"ZReportTakenNo", ssOpen, 1, Rub(5), 3, false, true, ssEmergencyArchived, ssOpen, false},
        TResumeCase{"ZReportWhileBlocked", ssBlocked, 1, 0, 0, true, false, ssEmergencyArchived, ssBlocked, false},
        TResumeCase{"BlockedAgrees", ssBlocked, 0, 0, 0, true, false, ssBlocked, ssBlocked, false},
        TResumeCase{"BlockedOneMore", ssBlocked, 0, 0, 1, true, false, ssBlocked, ssBlocked, false},
        TResumeCase{"EmergencyAgrees", ssEmergencyCurrent, 0, 0, 0, true, false, ssEmergencyCurrent,
                    ssEmergencyCurrent, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A .dat file is a finished shift. Finding only that is the normal case before a new shift, so the
// result is false with no message.
TEST_F(ArchiveTest, ResumeWithoutACurrentFile) {
    Touch("s0070003.dat");
    THistoryManager h(Dir.Path);
    EXPECT_FALSE(h.ResumeShift(7, OpeningStatus()));
    EXPECT_TRUE(h.FileName().empty());
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ArchiveTest, ResumePassesOverFilesThatDoNotOpen) {
    {
        THistoryManager h(Dir.Path);
        StartShift(h);
    }
    Touch("s0070009.cur");  // empty: not a shift file, no message
    TBytes damaged = ReadBytes(InSessions("s0070001.cur"));
    // The user block follows the 192-byte header, and the fourth byte of a block is its type. The
    // length stays intact, so only the type check can turn the file down.
    damaged[192 + 3] = 0x07;  // block tag of the wrong type
    WriteBytes(InSessions("s0070008.cur"), damaged);
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.ResumeShift(7, MakeStatus(41, 1201, 56, Rub(1234.5))));
    EXPECT_EQ(h.FileName(), InSessions("s0070001.cur"));
    // The loop fixes the text of a message but not how many there are; the empty file must not
    // appear among them.
    for (const std::string& e : Errors())
        EXPECT_EQ(e, "Некорректная структура файла данных смены : s0070008.cur");
}

// A receipt stored at the close of a sale is cut at every byte, as a stop would
// leave the file; the next run takes the shift up and goes on numbering.
TEST_F(ArchiveTest, ResumeAfterAStopAtEveryByteOfAReceipt) {
    TBytes before, after;
    TShiftRecord headerBefore{}, headerAfter{};
    {
        THistoryManager h(Dir.Path);
        StartShift(h);
        TShiftRecord dst{};
        ASSERT_TRUE(h.WriteReceiptPart(dst, Receipt({MakeLine(1, "A", 10000, Rub(10))}, {MakePayment(pmCash, Rub(10))},
                                                    Rub(10), 0)));
        headerBefore = h.Header;
        before = ReadBytes(h.FileName());
        ASSERT_TRUE(h.WriteReceiptPart(dst, Receipt({MakeLine(2, "B", 10000, Rub(150))}, {MakePayment(pmCash, Rub(200))},
                                                    Rub(150), Rub(50))));
        headerAfter = h.Header;
        after = ReadBytes(h.FileName());
    }
    const std::string path = InSessions("s0070001.cur");
    // The range includes both ends: the first cut has no byte of the receipt, the last has it
    // whole.
    for (std::size_t cut = before.size(); cut <= after.size(); ++cut) {
        SCOPED_TRACE(cut);
        TBytes bytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(cut));
        // The old header is put back because a document is appended before the header is
        // rewritten. At the last cut the file thus has a full receipt that its header has not
        // counted, and ResumeShift must add it itself.
        std::memcpy(bytes.data(), &headerBefore, sizeof headerBefore);
        WriteBytes(path, bytes);
        View.Notes.clear();
        View.Answers = {false};
        // The registrar printed the receipt before it was stored.
        TRegistrarStatus s = MakeStatus(41, static_cast<std::uint32_t>(headerAfter.DocCounter), 58, headerAfter.Totals[0]);
        THistoryManager h(Dir.Path);
        ASSERT_TRUE(h.ResumeShift(7, s));
        EXPECT_TRUE(Errors().empty());
        const bool whole = cut == after.size();
        // Without the receipt the registrar is one document ahead; with it, they agree.
        EXPECT_EQ(h.Header.DocCounter, whole ? headerAfter.DocCounter : headerBefore.DocCounter);
        EXPECT_EQ(h.Header.Totals[pmCash], whole ? headerAfter.Totals[pmCash] : headerBefore.Totals[pmCash]);
        EXPECT_EQ(Questions().size(), whole ? 0u : 1u);
        // With the receipt lost, the total differs by 150.00 besides the one document. That is why
        // a no gives ssEmergencyCurrent here and not ssBlocked, as it does when only the counter
        // is one ahead.
        EXPECT_EQ(h.Header.Status, whole ? ssOpen : ssEmergencyCurrent);
        EXPECT_TRUE(h.FindDocument(headerBefore.DocCounter));
        // The partial tail is cut off, so the next document starts at a clean block boundary.
        EXPECT_EQ(h.FileSize(), static_cast<std::int64_t>(whole ? after.size() : before.size()));
        // The next document, taken up after a senior cashier continues.
        h.Header.Status = ssOpen;
        TShiftRecord dst{};
        // No OpenUser is needed after a resume: the user block left open in the file is taken up
        // with the shift.
        ASSERT_TRUE(h.WriteX1Report(dst));
        // The number of a lost receipt is used again: 1203 after a partial cut, 1204 when the
        // receipt survived.
        EXPECT_EQ(dst.DocCounter, (whole ? headerAfter.DocCounter : headerBefore.DocCounter) + 1);
    }
}

// -------------------------------------------------------------- finishing

TEST_F(ArchiveTest, FinishShiftNamesTheFileByItsStatus) {
    struct TCase {
        TShiftStatus Status;
        const char* Name;
    };
    std::int32_t shift = 0;
    for (const TCase& c : {TCase{ssOpen, ".dat"}, TCase{ssEmergencyCurrent, ".bad"}, TCase{ssEmergencyArchived, ".bad"},
                           TCase{ssBlocked, ".bad"}, TCase{ssClosed, ".cur"}}) {
        SCOPED_TRACE(c.Status);
        THistoryManager h(Dir.Path);
        StartShift(h);
        const std::string cur = h.FileName();
        TShiftRecord shiftRecord = h.Header;
        shiftRecord.Status = c.Status;
        // The finished files stay in the folder, so every round gets the next number, 1 to 5.
        ++shift;
        EXPECT_TRUE(h.FinishShift(shiftRecord));
        EXPECT_EQ(shiftRecord.Status, ssClosed);
        EXPECT_TRUE(h.FileName().empty());
        const std::string name = THistoryManager::ShiftFileName(7, shift, c.Name);
        EXPECT_TRUE(std::filesystem::exists(InSessions(name)));
        // For a closed shift the final name equals the current one, so the old name is expected to
        // exist.
        if (c.Status != ssClosed) {
            EXPECT_FALSE(std::filesystem::exists(cur));
        }
        // The user block stays open in the closed file, which still opens.
        TSessionManager r;
        EXPECT_TRUE(r.OpenShiftFile(InSessions(name), faReadOnly));
        EXPECT_NE(r.ActiveUserOffset, 0);
        if (c.Status == ssClosed) {
            // Renaming takes away the .cur file this case leaves behind, so no current shift
            // remains in the folder.
            std::filesystem::rename(InSessions(name), InSessions(THistoryManager::ShiftFileName(7, shift, ".old")));
        }
    }
    EXPECT_TRUE(View.Notes.empty());
}

// Without a file there is nothing to finish, and the caller's record must keep its status.
TEST_F(ArchiveTest, FinishShiftWithoutAFile) {
    THistoryManager h(Dir.Path);
    TShiftRecord s{};
    s.Status = ssOpen;
    EXPECT_FALSE(h.FinishShift(s));
    EXPECT_EQ(s.Status, ssOpen);
}

TEST_F(ArchiveTest, FailedRenameIsReportedAndNothingIsReplaced) {
    THistoryManager h(Dir.Path);
    StartShift(h);
    // The obstacle is planted after the shift has started; earlier, it would have counted for
    // numbering and the shift would have become number 2.
    WriteBytes(InSessions("s0070001.dat"), TBytes{9, 9});
    TShiftRecord s = h.Header;
    EXPECT_FALSE(h.FinishShift(s));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Не удалось переименовать файл данных смены : s0070001.cur"});
    // The status is set before the rename, so the record is closed even though FinishShift returns
    // false. The file keeps its .cur name.
    EXPECT_EQ(s.Status, ssClosed);
    EXPECT_EQ(ReadBytes(InSessions("s0070001.dat")), (TBytes{9, 9}));
    EXPECT_TRUE(std::filesystem::exists(InSessions("s0070001.cur")));
}

// --------------------------------------------------------------- documents

TEST_F(ArchiveTest, ReceiptGoldenBytes) {
    THistoryManager h(Dir.Path);
    StartShift(h);
    // The name is given as Windows-1251 bytes, one per letter, which is how the file stores it;
    // the source text itself is UTF-8.
    TReceiptPartData p = Receipt({MakeLine(4600012345678, "\xd5\xeb\xe5\xe1", 10000, Rub(150))},
                                 {MakePayment(pmCash, Rub(200))}, Rub(150), Rub(50));
    p.ReceiptNumber = 77;  // replaced by the archive's number
    p.StartTime = 45999.25;
    TShiftRecord dst{};
    ASSERT_TRUE(h.WriteReceiptPart(dst, p));
    const TBytes file = ReadBytes(h.FileName());
    // The document takes 320 bytes: a 128-byte header, one sale line of 112 and one payment of 80.
    ASSERT_EQ(file.size(), 192u + 128 + 320);
    // The length in the document header (40 01, or 320) covers the whole document, while each line
    // and payment carries its own. Amounts are stored in ten-thousandths: 150.00 is 1500000, or 60
    // e3 16 00.
    const TBytes expected = Hex(
        // header
        "40 01 00 03 b2 04 00 00 39 00 00 00 00 00 00 00"   // 320 bytes, number 1202, fiscal 57
        "60 e3 16 00 00 00 00 00 20 a1 07 00 00 00 00 00"   // sum 150.00, change 50.00
        "01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"   // 1 line, 1 payment, sale
        "00 00 00 00 e8 75 e6 40 00 00 00 00 00 00 00 00"   // start time
        "00 00 00 00 00 00 00 00 13 30 30 30 30 30 30 30"   // confirmed; employee code 19 x "0"
        "30 30 30 30 30 30 30 30 30 30 30 30 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"   // no manual discount
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        // sale line
        "70 00 00 04 00 00 00 00 4e 11 1a 06 2f 04 00 00"
        "d5 eb e5 e1 20 20 20 20 20 20 20 20 20 20 20 20"   // "Хлеб", blank-padded
        "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"
        "20 20 20 20 20 20 20 20 10 27 00 00 00 00 00 00"   // quantity 1.000
        "60 e3 16 00 00 00 00 00 40 42 0f 00 00 00 00 00"   // price, max discount 100 %
        "60 e3 16 00 00 00 00 00 60 e3 16 00 00 00 00 00"   // sum, net sum
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        // payment
        "50 00 00 06 08 00 00 00 80 84 1e 00 00 00 00 00"   // cash 200.00
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(TBytes(file.begin() + 320, file.end()), expected);
    EXPECT_EQ(dst.LastFiscalNumber, 57);
    // A receipt raises the fiscal total at index 0 as well as the total of its means of payment.
    EXPECT_EQ(dst.Totals[0], Rub(1234.5) + Rub(150));
    // Cash counts net of change: 200.00 was handed over and 50.00 given back.
    EXPECT_EQ(dst.Totals[pmCash], Rub(150));
    EXPECT_EQ(std::memcmp(&dst, &h.Header, sizeof dst), 0);
}

TEST_F(ArchiveTest, X1MarkerCarriesOnlyItsTagAndNumber) {
    THistoryManager h(Dir.Path);
    StartShift(h);
    TShiftRecord dst{};
    ASSERT_TRUE(h.WriteX1Report(dst));
    const TBytes file = ReadBytes(h.FileName());
    // The marker block is nothing but its 4-byte prefix, so the document is 128 + 4 bytes long.
    ASSERT_EQ(file.size(), 192u + 128 + 132);
    TBytes expected(132, 0);
    const TBytes head = Hex("84 00 00 03 b2 04 00 00");
    std::copy(head.begin(), head.end(), expected.begin());
    const TBytes marker = Hex("04 00 00 09");
    std::copy(marker.begin(), marker.end(), expected.begin() + 128);
    EXPECT_EQ(TBytes(file.begin() + 320, file.end()), expected);
    EXPECT_EQ(dst.DocCounter, 1202);
    // An X1 report uses a document number but no fiscal number.
    EXPECT_EQ(dst.LastFiscalNumber, 56);
}

// One kind of non-fiscal document and the state expected after it. Sum is signed as stored, so
// returns and annulments are negative although they are passed in with a positive total.
struct TWriteCase {
    const char* Name;
    std::function<bool(THistoryManager&, TShiftRecord&)> Write;
    TMoney Sum;
    TDocumentKind Kind;
    std::int32_t NotConfirmed;
    TMoney Drawer;       // Totals[8] afterwards (250.00 before)
    TMoney AnnulTotal, ReturnTotal;
};

class WriteOperations : public ArchiveTest, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(WriteOperations, StoreAndCount) {
    const TWriteCase& c = GetParam();
    THistoryManager h(Dir.Path);
    StartShift(h);
    TShiftRecord dst{};
    // This first document takes number 1202 and puts 250.00 in the drawer, so there is cash to
    // take from and the document under test becomes 1203.
    ASSERT_TRUE(h.WriteCashIn(dst, Cash(Rub(250))));
    ASSERT_TRUE(c.Write(h, dst));
    EXPECT_EQ(std::memcmp(&dst, &h.Header, sizeof dst), 0);
    EXPECT_EQ(dst.Totals[pmCash], c.Drawer);
    EXPECT_EQ(dst.AnnulTotal, c.AnnulTotal);
    EXPECT_EQ(dst.ReturnTotal, c.ReturnTotal);
    EXPECT_EQ(dst.Totals[0], Rub(1234.5));  // nothing fiscal
    EXPECT_EQ(dst.LastFiscalNumber, 56);
    const TDocumentHeader d = LastDocument(h.FileName());
    EXPECT_EQ(d.DocNumber, 1203);
    EXPECT_EQ(d.Sum, c.Sum);
    EXPECT_EQ(d.Kind, c.Kind);
    EXPECT_EQ(d.FiscalNumber, 0);
    EXPECT_EQ(d.NotConfirmed, c.NotConfirmed);
    // The stored header is the one handed back.
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(h.FileName(), faReadOnly));
    // The header on disk must equal the caller's copy to the byte, which shows that the totals
    // were written back after the document and not just kept in memory.
    EXPECT_EQ(std::memcmp(&r.Header, &dst, sizeof dst), 0);
}

// Serves annulments and returns alike; kind decides which of the two totals grows. The document
// refers to receipt 1202 of shift 1 at desk 7, and tests that want it unconfirmed clear Reconciled
// afterwards.
TReturnDocumentData Annulment(TSeniorMode kind, TMoney total, const std::vector<TSaleLine>& lines,
                              const std::vector<TPaymentLine>& refunds) {
    TReturnDocumentData r;
    r.Kind = kind;
    r.Total = total;
    r.Lines = lines;
    r.Refunds = refunds;
    r.RefDesk = 7;
    r.RefShift = 1;
    r.RefReceipt = 1202;
    r.Reconciled = true;
    return r;
}

// These live at namespace scope because the lambdas in the table capture nothing.
const std::vector<TSaleLine> kReturnLines = {MakeLine(1, "A", 10000, Rub(30))};
const std::vector<TPaymentLine> kCashRefund = {MakePayment(pmCash, Rub(30))};

INSTANTIATE_TEST_SUITE_P(
    Kinds, WriteOperations,
    ::testing::Values(
        TWriteCase{"CashOut", [](THistoryManager& h, TShiftRecord& d) { return h.WriteCashOut(d, Cash(Rub(100))); },
                   Rub(100), dkCashOut, 0, Rub(150), 0, 0},
        TWriteCase{"CashInRefused",
                   [](THistoryManager& h, TShiftRecord& d) { return h.WriteCashIn(d, Cash(Rub(5), false)); }, Rub(5),
                   dkCashIn, 1, Rub(255), 0, 0},
        TWriteCase{"AnnulReceipt",
                   [](THistoryManager& h, TShiftRecord& d) {
                       return h.WriteReturnDocument(d, Annulment(smAnnulReceipt, Rub(30), kReturnLines, kCashRefund));
                   },
                   -Rub(30), dkReturn, 0, Rub(220), Rub(30), 0},
        TWriteCase{"AnnulLine",
                   [](THistoryManager& h, TShiftRecord& d) {
                       return h.WriteReturnDocument(d, Annulment(smAnnulLine, Rub(30), kReturnLines, kCashRefund));
                   },
                   -Rub(30), dkReturn, 0, Rub(220), Rub(30), 0},
        TWriteCase{"ReturnNotReconciled",
                   [](THistoryManager& h, TShiftRecord& d) {
                       TReturnDocumentData r = Annulment(smReturn, Rub(30), kReturnLines, kCashRefund);
                       // Unreconciled marks the document as not confirmed, yet the refund and the
                       // return total are booked all the same.
                       r.Reconciled = false;
                       return h.WriteReturnDocument(d, r);
                   },
                   -Rub(30), dkReturn, 1, Rub(220), 0, Rub(30)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ArchiveTest, ReturnDocumentFields) {
    THistoryManager h(Dir.Path);
    StartShift(h);
    TReturnDocumentData r = Annulment(smReturn, Rub(30), kReturnLines, kCashRefund);
    r.FirstSendTime = 45999.5;
    // The number given here is ignored: the archive assigns its own, 1202.
    r.DocNumber = 4444;
    TShiftRecord dst{};
    ASSERT_TRUE(h.WriteReturnDocument(dst, r));
    TSessionManager s;
    ASSERT_TRUE(s.OpenShiftFile(h.FileName(), faReadOnly));
    TStoredDocument doc;
    ASSERT_TRUE(s.ReadDocument(doc));
    EXPECT_EQ(doc.Header.DocNumber, 1202);
    EXPECT_EQ(doc.Header.RefDesk, 7);
    EXPECT_EQ(doc.Header.RefShift, 1);
    EXPECT_EQ(doc.Header.RefReceipt, 1202);
    // The document time is the time of the first send.
    EXPECT_EQ(doc.Header.DocTime, 45999.5);
    EXPECT_EQ(doc.Header.Change, 0);
    // Annulment sets no employee code, and the document still carries nineteen zeros.
    EXPECT_EQ(ShortString(doc.Header.EmployeeCode), std::string(19, '0'));
    EXPECT_FALSE(doc.HasClient);
    ASSERT_EQ(doc.Lines.size(), 1u);
    ASSERT_EQ(doc.Payments.size(), 1u);
    EXPECT_EQ(doc.Payments[0].Amount, Rub(30));
}

TEST_F(ArchiveTest, ReceiptWithClientAndManualDiscount) {
    THistoryManager h(Dir.Path);
    StartShift(h);
    const TClientBlock client = MakeClient("7700001", "Client", 5 * kPercent);
    TReceiptPartData p = Receipt({MakeLine(1, "A", 10000, Rub(10)), MakeLine(2, "B", 10000, Rub(20))},
                                 {MakePayment(pmCard, Rub(28.5), "4276=2512")}, Rub(28.5), 0);
    // The receipt holds only the address, so client has to live until the write is done.
    p.Client = &client;
    p.ManualDiscount = 5 * kPercent;
    // Longer than the stored field on purpose: the name is cut to nineteen characters and the
    // write still succeeds.
    p.DiscountUserName = std::string(25, 'N');
    p.DiscountUserNumber = 2311;
    p.Completed = false;
    p.EmployeeCode = "12345";
    TShiftRecord dst{};
    ASSERT_TRUE(h.WriteReceiptPart(dst, p));
    EXPECT_EQ(dst.Totals[pmCard], Rub(28.5));
    TSessionManager s;
    ASSERT_TRUE(s.OpenShiftFile(h.FileName(), faReadOnly));
    // Header, two sale lines of 112 bytes, the 104-byte client block and one payment of 80 make
    // 536 bytes.
    EXPECT_EQ(s.DocLength, 128 + 2 * 112 + 104 + 80);
    TStoredDocument doc;
    ASSERT_TRUE(s.ReadDocument(doc));
    EXPECT_TRUE(doc.HasClient);
    EXPECT_STREQ(doc.Client.CardCode, "7700001");
    // The receipt was not completed, so it is stored unconfirmed, although its 28.50 has already
    // been added to the card total.
    EXPECT_EQ(doc.Header.NotConfirmed, 1);
    EXPECT_EQ(ShortString(doc.Header.EmployeeCode), "12345");
    EXPECT_EQ(ShortString(doc.Header.DiscountUserName), std::string(19, 'N'));
    EXPECT_EQ(doc.Header.DiscountUserNumber, 2311);
    EXPECT_EQ(doc.Header.ManualDiscount, 5 * kPercent);
}

TEST_F(ArchiveTest, FailedWriteLeavesHeaderAndDestinationAsTheyWere) {
    THistoryManager h(Dir.Path);
    ASSERT_TRUE(h.NewShift(7, OpeningStatus()));  // no user block opened
    TShiftRecord dst{};
    ASSERT_FALSE(h.WriteCashIn(dst, Cash(Rub(100))));
    EXPECT_EQ(Errors(), std::vector<std::string>{kNoActiveUser});
    EXPECT_EQ(dst.Totals[pmCash], 0);
    // dst started out as zeros but now equals the manager's header, so a failed write also hands
    // back the current, unchanged record.
    EXPECT_EQ(std::memcmp(&dst, &h.Header, sizeof dst), 0);
    View.Notes.clear();
    ASSERT_FALSE(h.WriteReturnDocument(dst, Annulment(smAnnulReceipt, Rub(30), kReturnLines, kCashRefund)));
    EXPECT_EQ(dst.AnnulTotal, 0);
    EXPECT_EQ(dst.DocCounter, 1201);
    // A cash record whose means has no total is not stored.
    ASSERT_TRUE(h.OpenUser(Senior()));
    View.Notes.clear();
    TCashRecord bad = Cash(Rub(1));
    // Index 0 holds the fiscal total, so a cash record with means 0 must be refused before it can
    // change that sum.
    bad.Means = 0;
    EXPECT_FALSE(h.WriteCashIn(dst, bad));
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(dst.Totals[0], Rub(1234.5));
    // Nor one whose means lies above the last slot: nothing is written past
    // the totals, and the file does not grow.
    const auto size = std::filesystem::file_size(h.FileName());
    // The totals are indexed 0 to 9. The values lie just past the end, far past it and below zero,
    // and both directions of cash movement are tried with each.
    for (TPaymentMeans means : {10, 11, 1000, -1}) {
        View.Notes.clear();
        bad.Means = means;
        // The snapshot is taken anew for each value and compared whole, so a stray write next to
        // the totals would show as well.
        const TShiftRecord before = h.Header;
        EXPECT_FALSE(h.WriteCashIn(dst, bad)) << means;
        EXPECT_FALSE(h.WriteCashOut(dst, bad)) << means;
        // One message for each of the two refused calls.
        EXPECT_EQ(Errors().size(), 2u) << means;
        EXPECT_EQ(std::memcmp(&h.Header, &before, sizeof before), 0) << means;
        EXPECT_EQ(std::memcmp(&dst, &before, sizeof before), 0) << means;
        EXPECT_EQ(std::filesystem::file_size(h.FileName()), size) << means;
    }
    // The last slot itself takes a record.
    bad.Means = 9;
    const TMoney slot9 = h.Header.Totals[9];
    EXPECT_TRUE(h.WriteCashIn(dst, bad));
    EXPECT_EQ(dst.Totals[9], slot9 + Rub(1));
}

// ------------------------------------------------------------ other readers

TEST_F(ArchiveTest, ReaderSeesTheFileAsItWasWhenItOpened) {
    THistoryManager h(Dir.Path);
    TSessionManager reader;
    EXPECT_FALSE(h.OpenReader(reader));  // no shift held
    StartShift(h);
    TShiftRecord dst{};
    // Documents 1202 to 1204, 30.00 in all.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.WriteCashIn(dst, Cash(Rub(10))));
    ASSERT_TRUE(h.OpenReader(reader));
    EXPECT_TRUE(reader.IsReadOnly());
    const std::int64_t size = reader.FileSize();
    ASSERT_TRUE(h.WriteCashIn(dst, Cash(Rub(10))));
    EXPECT_TRUE(reader.FindDocument(1204));
    // 1205 is already in the file, but the reader keeps to the size and header it took when it
    // opened, so it neither finds the document nor sees the larger total.
    EXPECT_FALSE(reader.FindDocument(1205));
    EXPECT_EQ(reader.FileSize(), size);
    EXPECT_EQ(reader.Header.DocCounter, 1204);
    EXPECT_EQ(reader.Header.Totals[pmCash], Rub(30));
    // The writer's position and loaded state are its own.
    ASSERT_TRUE(h.WriteCashIn(dst, Cash(Rub(10))));
    // 1205 and this one follow 1204 without a gap: the reader's searches did not move the writer.
    EXPECT_EQ(dst.DocCounter, 1206);
}

TEST_F(ArchiveTest, ReaderOnAnotherThreadWhileDocumentsAreAppended) {
    THistoryManager h(Dir.Path);
    StartShift(h);
    std::atomic<bool> done{false};
    std::atomic<int> opened{0}, failed{0}, regressions{0};
    // The reader opens the file again and again while the main thread appends. Results go into
    // atomics and are checked after the join, so the expectations stay on the main thread.
    std::thread reader([&] {
        std::int64_t lastCount = 0;
        while (!done.load()) {
            TSessionManager r;
            // A failed opening is tried again and not counted as an error; only what an opened
            // reader shows is judged.
            if (!h.OpenReader(r)) continue;
            std::int64_t count = 0;
            bool ok = r.EnumUsers([&](TSessionManager& m) {
                // Returning false lets the enumeration go on, so count ends as the number of
                // documents in the user block.
                m.EnumDocuments([&](TSessionManager&) { ++count; return false; });
                return false;
            });
            // Each cash-in raises the counter by one from 1201, so header and documents fit
            // together only if the difference equals the count. A header newer or older than the
            // documents read would fail here.
            if (!ok || r.Header.DocCounter != 1201 + count) ++failed;
            // A later opening may show more documents but not fewer.
            if (count < lastCount) ++regressions;
            lastCount = count;
            ++opened;
        }
    });
    TShiftRecord dst{};
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.WriteCashIn(dst, Cash(Rub(1))));
    while (opened.load() < 5) std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(regressions.load(), 0);
    EXPECT_TRUE(View.Notes.empty());
}

// A cash document or an X1 marker cut at every byte of its append: the shift
// is taken up without it and without a message.
TEST_F(ArchiveTest, ResumeAfterAStopAtEveryByteOfACashDocumentOrMarker) {
    // Kind 0 appends a cash-out, kind 1 an X1 marker.
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        TBytes before, after;
        TShiftRecord headerBefore{};
        std::string path;
        {
            THistoryManager h(Dir.Path);
            StartShift(h);
            TShiftRecord dst{};
            ASSERT_TRUE(h.WriteCashIn(dst, Cash(Rub(10))));
            headerBefore = h.Header;
            before = ReadBytes(h.FileName());
            ASSERT_TRUE(kind == 0 ? h.WriteCashOut(dst, Cash(Rub(5))) : h.WriteX1Report(dst));
            after = ReadBytes(h.FileName());
            path = h.FileName();
        }
        // The full length is left out here, so each cut has lost at least one byte and the
        // document must be dropped.
        for (std::size_t cut = before.size(); cut < after.size(); ++cut) {
            SCOPED_TRACE(cut);
            TBytes bytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(cut));
            std::memcpy(bytes.data(), &headerBefore, sizeof headerBefore);
            WriteBytes(path, bytes);
            View.Notes.clear();
            THistoryManager h(Dir.Path);
            // The registrar is given the counters from before the append, so once the partial
            // document is gone both sides agree and there is no reason to ask.
            ASSERT_TRUE(h.ResumeShift(7, MakeStatus(41, static_cast<std::uint32_t>(headerBefore.DocCounter), 56,
                                                    headerBefore.Totals[0])));
            EXPECT_TRUE(View.Notes.empty());
            EXPECT_EQ(h.FileSize(), static_cast<std::int64_t>(before.size()));
            EXPECT_EQ(h.Header.DocCounter, headerBefore.DocCounter);
            EXPECT_EQ(h.Header.Totals[pmCash], headerBefore.Totals[pmCash]);
        }
        // The folder is shared by both rounds; without the removal the second would find the shift
        // file of the first.
        std::filesystem::remove(path);
    }
}
