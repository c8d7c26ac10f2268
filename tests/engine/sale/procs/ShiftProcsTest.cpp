// Registration of users, opening, taking up, continuing and closing a shift,
// cash in and out and the X1 report, over a scripted registrar on the device
// bus and a real archive in a temporary folder.
#include <clocale>
#include <fstream>
#include <iterator>
#include <cstring>

#include "ProcsFixture.h"

namespace procstest {
namespace {

// Shown when the registrar does not answer the status call, whether the shift is being reset,
// opened, taken up or continued.
const char* const kHardware = "Ошибка оборудования при сверке данных!\r\nСмена заблокирована по причине сбоя.";
// Shared by opening and resuming: the same text appears when the registrar refuses dcOpenShift and
// when it refuses dcResumeShift.
const char* const kOpenFailed = "Не удалось открыть смену !";

using ShiftProcs = TProcsTest;

// A cash document the registrar refused, stored unconfirmed: the shift file
// numbers a document the registrar never counted; `stored` is the header then.
class UncountedDocument : public TProcsTest {
protected:
    // The assertion inside leaves only this helper when it fails, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. CashIn returns true despite the refusal because the document is
    // stored, and from then on the file's DocCounter is ahead of the registrar's.
    void StoreADocumentTheRegistrarDidNotCount(TShiftRecord& stored) {
        OpenTheShift(Senior());
        Reg.Refuse[dcCashIn] = -1;
        ASSERT_TRUE(CashIn("40", 2));
        // The refusal is lifted again, so that cash documents a test makes later are accepted and
        // counted.
        Reg.Refuse.erase(dcCashIn);
        stored = History->Header;
    }
};

// ---- RegisterCashier -------------------------------------------------------------------

class RegisterOnQuietShift : public TProcsTest, public ::testing::WithParamInterface<TShiftStatus> {};

// A shift that is not open or current records the user and touches nothing else.
TEST_P(RegisterOnQuietShift, RecordsTheUserAndSendsNothing) {
    PosShift.Status = GetParam();
    const TUserRecord u = Cashier();
    EXPECT_TRUE(RegisterCashier(u));
    // The whole record is compared by bytes: registration has to take over every field of the
    // user, not just the number and the level.
    EXPECT_EQ(std::memcmp(&PosCashier, &u, sizeof u), 0);
    EXPECT_TRUE(Reg.Codes().empty());
    EXPECT_TRUE(View.Notes.empty());
}
// The statuses in which a registration sends the devices nothing. An open shift and a current
// emergency do log the user in and have tests of their own below.
INSTANTIATE_TEST_SUITE_P(Statuses, RegisterOnQuietShift, ::testing::Values(ssClosed, ssBlocked, ssEmergencyArchived));

TEST_F(ShiftProcs, RegisterWithoutLevelIsRefusedAndKeepsTheRegisteredUser) {
    PosCashier = Senior();
    TUserRecord nobody = Cashier();
    // All other fields are those of a valid cashier, so it is the missing level that refuses the
    // registration. The senior registered before must survive the attempt.
    nobody.Level = ulNone;
    PosShift.Status = ssClosed;
    EXPECT_FALSE(RegisterCashier(nobody));
    EXPECT_EQ(PosCashier.Level, ulSeniorCashier);
}

TEST_F(ShiftProcs, RegisterOnOpenShiftReconcilesLogsInAndOpensTheUserBlock) {
    OpenTheShift(Senior());
    EXPECT_TRUE(RegisterCashier(Cashier()));
    // The status comes before the login: the shift is reconciled first, so that nobody is logged
    // in on a registrar whose figures disagree with the file.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcGetStatus, dcCashierLogin}));
    ASSERT_EQ(Reg.Last(dcCashierLogin)->Size, 128);
    EXPECT_EQ(Reg.Records<TUserRecord>(dcCashierLogin)[0].UserNumber, 12);
    EXPECT_EQ(PosCashier.UserNumber, 12);
    // Each pair holds the user's number and whether the block has been closed. The first block
    // belongs to the senior who opened the shift; the new cashier's block, number 12, is still
    // open.
    const auto blocks = UserBlocksIn(History->FileName());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], std::make_pair(12, false));
}

TEST_F(ShiftProcs, RegisterOnOpenShiftThatDisagreesBlocksItWithoutLogin) {
    OpenTheShift(Senior());
    // Ten roubles that the shift file knows nothing about are enough. The mismatch blocks the
    // shift before the login, so the login count stays at zero.
    Reg.SalesTotal += Rub(10);
    EXPECT_FALSE(RegisterCashier(Cashier()));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Reg.Count(dcCashierLogin), 0);
    ASSERT_EQ(Infos().size(), 1u);
    EXPECT_NE(Infos()[0].find("Обнаружено рассогласование данных!"), std::string::npos);
}

TEST_F(ShiftProcs, RegisterOnCurrentEmergencyLogsInWithoutReconciling) {
    OpenTheShift(Senior());
    // A current emergency is a shift already known not to agree, so the comparison is left out.
    // The same ten roubles that block an open shift change nothing here, and the login is the
    // single call.
    PosShift.Status = ssEmergencyCurrent;
    Reg.SalesTotal += Rub(10);  // would not reconcile
    EXPECT_TRUE(RegisterCashier(Cashier()));
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcCashierLogin}));
    EXPECT_EQ(PosShift.Status, ssEmergencyCurrent);
}

TEST_F(ShiftProcs, RegisterRefusedByTheDevicesShowsItsNote) {
    OpenTheShift(Senior());
    Reg.Refuse[dcCashierLogin] = -1;
    EXPECT_FALSE(RegisterCashier(Cashier()));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Не удалось зарегистрировать кассира !"}));
    // The user block is written after the devices have accepted the login. With the login refused,
    // the file keeps just the block of the senior cashier.
    EXPECT_EQ(UserBlocksIn(History->FileName()).size(), 1u);
}

TEST_F(ShiftProcs, RegisterWhoseUserBlockCannotBeWrittenLogsTheUserOutAgain) {
    OpenTheShift(Senior());
    History->FailWrites = true;
    EXPECT_FALSE(RegisterCashier(Cashier()));
    History->FailWrites = false;
    // The login has already happened when the file refuses the block, so it is undone with a
    // logout for the same user. Without this step the registrar would have a cashier the shift
    // file does not know.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcGetStatus, dcCashierLogin, dcCashierLogout}));
    EXPECT_EQ(Reg.Records<TUserRecord>(dcCashierLogout)[0].UserNumber, 12);
}

// ---- UnregisterCashier ------------------------------------------------------------------

TEST_F(ShiftProcs, UnregisterOnOpenShiftLogsOutAndClosesTheBlock) {
    OpenTheShift(Senior());
    EXPECT_TRUE(UnregisterCashier());
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcCashierLogout}));
    EXPECT_EQ(PosCashier.Level, ulNone);
    // The senior's block is marked as closed, so the file shows where that user's work ended.
    EXPECT_EQ(UserBlocksIn(History->FileName()), (std::vector<std::pair<std::int32_t, bool>>{{2, true}}));
}

TEST_F(ShiftProcs, UnregisterRefusedOnOpenShiftFailsButForgetsTheUser) {
    OpenTheShift(Senior());
    Reg.Refuse[dcCashierLogout] = -1;
    // The global user is cleared even though the devices refused. The block stays open in the
    // file, matching a registrar where the user is still logged in.
    EXPECT_FALSE(UnregisterCashier());
    EXPECT_EQ(PosCashier.Level, ulNone);
    EXPECT_EQ(UserBlocksIn(History->FileName()), (std::vector<std::pair<std::int32_t, bool>>{{2, false}}));
}

TEST_F(ShiftProcs, UnregisterOnOpenShiftWithNobodyRegisteredFails) {
    OpenTheShift(Senior());
    // An empty user record on an open shift: there is nobody to log out, so the call fails before
    // it reaches the devices.
    PosCashier = TUserRecord{};
    EXPECT_FALSE(UnregisterCashier());
    EXPECT_TRUE(Reg.Codes().empty());
}

TEST_F(ShiftProcs, UnregisterOnAShiftThatIsNotOpenTouchesNothing) {
    // In these four statuses forgetting the user is all there is to do, and that counts as
    // success. The cashier is set again in each pass because the call before has cleared it.
    for (TShiftStatus s : {ssClosed, ssBlocked, ssEmergencyCurrent, ssEmergencyArchived}) {
        PosShift.Status = s;
        PosCashier = Cashier();
        EXPECT_TRUE(UnregisterCashier()) << s;
        EXPECT_EQ(PosCashier.Level, ulNone) << s;
    }
    EXPECT_TRUE(Reg.Codes().empty());
}

TEST_F(ShiftProcs, UnregisterReleasesAUsersFileUser) {
    // Columns: level 1, number 3-8, code 10-29, rights 31-33, name 40-59.
    std::string line(59, ' ');
    // String offsets are one less than the columns named above: the number starts in column 3 and
    // so at offset 2, the code in column 10 and so at offset 9.
    line.replace(0, 1, "1");
    line.replace(2, 2, "31");
    line.replace(9, 4, "5555");
    line.replace(30, 3, "100");
    line.replace(39, 7, "Sidorov");
    ASSERT_TRUE(Users->LoadTextUsers(line + "\r\n", false));
    ASSERT_TRUE(Users->Login(pcEnter, "5555"));
    // Makes sure that the user really comes from the loaded list, since the release checked at the
    // end concerns such users.
    ASSERT_TRUE(Users->FromTextList());
    PosShift.Status = ssClosed;
    EXPECT_TRUE(UnregisterCashier());
    EXPECT_EQ(Users->CurrentUser(), nullptr);
}

// ---- ResetShiftFromRegistrar --------------------------------------------------------------

TEST_F(ShiftProcs, ResetTakesTheRegistrarFieldsOfAClosedShift) {
    // A stale number and an open status, both of which the reset has to wipe out.
    PosShift.ShiftNumber = 99;
    PosShift.Status = ssOpen;
    Reg.SalesTotal = Rub(1234.5);
    Reg.Serial = "SERIAL0123456789";  // all sixteen characters
    ResetShiftFromRegistrar();
    // Starts from zeros, so every field not filled in here is expected to be zero after the reset.
    // What remains is the desk number from the settings and the registrar's serial, counters and
    // sales total.
    TShiftRecord expected{};
    expected.DeskNumber = 7;
    std::memcpy(expected.RegistrarSerial, "SERIAL0123456789", 16);
    expected.ZCounter = 17;
    expected.DocCounter = 300;
    expected.Totals[0] = Rub(1234.5);
    EXPECT_EQ(std::memcmp(&PosShift, &expected, sizeof expected), 0);
    EXPECT_EQ(Reg.Last(dcGetStatus)->Size, 88);
}

TEST_F(ShiftProcs, ResetWithoutAnAnswerLeavesAZeroShiftAndSaysSo) {
    PosShift.ShiftNumber = 99;
    Reg.Refuse[dcGetStatus] = -1;
    ResetShiftFromRegistrar();
    const TShiftRecord zero{};
    // When no answer comes, not even the desk number is filled in. The old shift is gone as well,
    // so no later step can work with a half-filled record.
    EXPECT_EQ(std::memcmp(&PosShift, &zero, sizeof zero), 0);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kHardware}));
}

// ---- OpenShift --------------------------------------------------------------------------

TEST_F(ShiftProcs, OpenShiftClosesTheRegistrarShiftStartsAFileAndRegisters) {
    EXPECT_TRUE(OpenShift(Senior()));
    // The first call closes whatever shift the registrar may still have open, and the status then
    // supplies the counters for the new file. After dcOpenShift the second status and the login
    // are those of the cashier's registration, the same pair as on any open shift.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcCloseShift, dcGetStatus, dcOpenShift, dcGetStatus,
                                                      dcCashierLogin}));
    // This first close carries no shift record, unlike the close at the end of a shift, which
    // sends all 192 bytes.
    EXPECT_EQ(Reg.Calls[0].Size, 0);
    const TShiftRegistrar::TCall* open = Reg.Last(dcOpenShift);
    ASSERT_EQ(open->Size, 192);
    TShiftRecord sent;
    // The call log keeps raw bytes, so the record is copied out before its fields are read.
    std::memcpy(&sent, open->Data.data(), sizeof sent);
    // The record goes out as already open and with its final number, which is 1 because the
    // archive is still empty.
    EXPECT_EQ(sent.Status, ssOpen);
    EXPECT_EQ(sent.DeskNumber, 7);
    EXPECT_EQ(sent.ShiftNumber, 1);
    // The pause follows a successful dcOpenShift; the test of the refused opening expects none.
    EXPECT_EQ(Pauses, (std::vector<int>{1000}));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(PosCashier.UserNumber, 2);
    EXPECT_TRUE(fs::exists(ShiftPath(".cur")));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ShiftProcs, OpenShiftWhileAShiftIsKnownDoesNothing) {
    // In each of these statuses a shift is already known. The refusal comes before the first
    // device call and before any file is made, so the registrar is not asked to close a shift that
    // is in use.
    for (TShiftStatus s : {ssOpen, ssBlocked, ssEmergencyCurrent, ssEmergencyArchived}) {
        PosShift.Status = s;
        EXPECT_FALSE(OpenShift(Senior())) << s;
        EXPECT_EQ(PosShift.Status, s);
    }
    EXPECT_TRUE(Reg.Codes().empty());
    EXPECT_TRUE(fs::is_empty(History->ShiftFolder()));
}

TEST_F(ShiftProcs, OpenShiftRefusedByTheRegistrarKeepsTheFileAndBlocks) {
    Reg.Refuse[dcOpenShift] = -1;
    EXPECT_FALSE(OpenShift(Senior()));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // The file is created before the registrar is asked, so a refusal leaves a current file
    // behind. The shift is therefore blocked and not closed; neither the pause nor the login is
    // reached.
    EXPECT_TRUE(fs::exists(ShiftPath(".cur")));
    EXPECT_EQ(Infos(), (std::vector<std::string>{kOpenFailed}));
    EXPECT_TRUE(Pauses.empty());
    EXPECT_EQ(Reg.Count(dcCashierLogin), 0);
}

TEST_F(ShiftProcs, OpenShiftWithoutRegistrarStatusLeavesAZeroShift) {
    // Without the status there are no counters to start a file with. The opening ends there, with
    // an empty folder and a zero shift.
    Reg.Refuse[dcGetStatus] = -1;
    EXPECT_FALSE(OpenShift(Senior()));
    const TShiftRecord zero{};
    EXPECT_EQ(std::memcmp(&PosShift, &zero, sizeof zero), 0);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kHardware}));
    EXPECT_TRUE(fs::is_empty(History->ShiftFolder()));
}

TEST_F(ShiftProcs, OpenShiftWhoseFileCannotBeMadeTakesTheRegistrarFieldsAndNamesTheFile) {
    History->FailWrites = true;
    Reg.SalesTotal = Rub(77);
    EXPECT_FALSE(OpenShift(Senior()));
    History->FailWrites = false;
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_EQ(PosShift.DeskNumber, 7);
    EXPECT_EQ(PosShift.ZCounter, 17);
    EXPECT_EQ(PosShift.Totals[0], Rub(77));
    // Number 1 was meant for the new shift and appears in the file name of the note, but the shift
    // falls back to the closed form with number 0 and the registrar's own fields.
    EXPECT_EQ(PosShift.ShiftNumber, 0);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Не удалось создать файл данных смены : " + History->ShiftFolder() +
                                                 THistoryManager::ShiftFileName(7, 1, ".cur")}));
    // The registrar is not asked to open a shift that has no file to record it.
    EXPECT_EQ(Reg.Count(dcOpenShift), 0);
    EXPECT_TRUE(fs::is_empty(History->ShiftFolder()));
}

TEST_F(ShiftProcs, OpenShiftWhoseRegistrationFailsBlocks) {
    // By the time the login fails, the registrar's shift is open and the file exists. The shift
    // can no longer be called closed, so it is blocked.
    Reg.Refuse[dcCashierLogin] = -1;
    EXPECT_FALSE(OpenShift(Senior()));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Не удалось зарегистрировать кассира !"}));
}

// ---- LoginSeniorCashier -------------------------------------------------------------------

TEST_F(ShiftProcs, SeniorLoginWithoutACurrentFileRecordsTheUserOnTheRegistrarFields) {
    // False means that no current shift was found here, not that the login failed: the senior is
    // registered on a closed shift and no note appears. The caller can open a shift next.
    EXPECT_FALSE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_EQ(PosShift.ZCounter, 17);
    EXPECT_EQ(PosShift.DocCounter, 300);
    EXPECT_EQ(PosCashier.UserNumber, 2);
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcGetStatus}));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ShiftProcs, SeniorLoginWithoutRegistrarStatusFails) {
    Reg.Refuse[dcGetStatus] = -1;
    EXPECT_FALSE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(Infos(), (std::vector<std::string>{kHardware}));
    // The same result as in the test before, but nobody is registered. The note and the empty
    // level tell this real failure from a mere lack of a shift.
    EXPECT_EQ(PosCashier.Level, ulNone);
}

TEST_F(ShiftProcs, SeniorLoginOnAKnownShiftOnlyRegisters) {
    // With a shift already known there is no search in the archive and no status call. The senior
    // is recorded as in any registration, and on a blocked shift that sends nothing.
    PosShift.Status = ssBlocked;
    EXPECT_TRUE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(PosCashier.UserNumber, 2);
    EXPECT_TRUE(Reg.Codes().empty());
}

// A shift left open by a previous run: a new archive object and a zero PosShift.
class SeniorLoginAfterRestart : public TProcsTest {
protected:
    void SetUp() override {
        TProcsTest::SetUp();
        OpenTheShift(Cashier());
        // Kept aside, because PosShift is zeroed below and the tests have to recognise the shift
        // by its number.
        Number = PosShift.ShiftNumber;
        // Cleared before the old archive object is replaced, so the global does not point to a
        // destroyed one. The new object is built on the same folder and has to find the shift file
        // by itself.
        PosHistory = nullptr;
        History = std::make_unique<TTestHistory>(Dir.Path);
        PosHistory = History.get();
        PosShift = TShiftRecord{};
        PosCashier = TUserRecord{};
    }
    std::int32_t Number = 0;
};

TEST_F(SeniorLoginAfterRestart, TakesTheShiftUpAndRegistersTheSenior) {
    EXPECT_TRUE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(PosShift.ShiftNumber, Number);
    // The status is compared with the file first, then the stored shift is resumed with its full
    // record. The second status and the login come from the senior's registration, as after an
    // opening.
    EXPECT_EQ(Reg.Codes(),
              (std::vector<std::uint8_t>{dcGetStatus, dcResumeShift, dcGetStatus, dcCashierLogin}));
    EXPECT_EQ(Reg.Last(dcResumeShift)->Size, 192);
    EXPECT_EQ(Pauses, (std::vector<int>{1000}));
    EXPECT_EQ(PosCashier.UserNumber, 2);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(SeniorLoginAfterRestart, ResumeRefusedBlocksTheShift) {
    Reg.Refuse[dcResumeShift] = -1;
    EXPECT_FALSE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kOpenFailed}));
    // As with an opening, the pause belongs to a successful call and is left out after a refusal.
    EXPECT_TRUE(Pauses.empty());
}

TEST_F(SeniorLoginAfterRestart, FailedRegistrationAfterResumeBlocksTheShift) {
    Reg.Refuse[dcCashierLogin] = -1;
    EXPECT_FALSE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // Two notes in this order: the registration reports its own failure, and the login that called
    // it adds that the senior could not be registered.
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Не удалось зарегистрировать кассира !",
                                                 "Не удалось зарегистрировать\r\nстаршего кассира !"}));
}

TEST_F(SeniorLoginAfterRestart, AShiftTheRegistrarHasAlreadyReportedIsAnEmergency) {
    // A Z counter one higher together with a sales total of zero is what a registrar looks like
    // after a Z report the file knows nothing of.
    Reg.ZCounter += 1;
    Reg.SalesTotal = 0;
    View.Answers = {false};  // the archive's question whether to go on with the registrar's counters
    // The login succeeds all the same, so the senior can work on the shift; the status tells that
    // it is an emergency.
    EXPECT_TRUE(LoginSeniorCashier(Senior()));
    EXPECT_EQ(PosShift.Status, ssEmergencyArchived);
    EXPECT_EQ(PosCashier.UserNumber, 2);
    EXPECT_EQ(Reg.Count(dcCashierLogin), 0);  // nothing is registered on an archived emergency
}

// ---- ContinueShift ------------------------------------------------------------------------------

TEST_F(ShiftProcs, ContinueNeedsABlockedShift) {
    struct TCase {
        TShiftStatus Status;
        const char* Note;
    } cases[] = {
        {ssClosed, "Невозможно продолжить неоткрытую смену !"},
        {ssOpen, "Попытка продолжить открытую смену ?!"},
        {ssEmergencyCurrent, nullptr},
        {ssEmergencyArchived, nullptr},
    };
    // Continuing makes sense for a blocked shift alone. A closed and an open shift are refused
    // with a note of their own, the two emergencies silently; in all four the status stays and the
    // registrar is not asked.
    for (const TCase& c : cases) {
        View.Notes.clear();
        PosShift.Status = c.Status;
        EXPECT_FALSE(ContinueShift()) << c.Status;
        EXPECT_EQ(PosShift.Status, c.Status);
        if (c.Note)
            EXPECT_EQ(Infos(), (std::vector<std::string>{c.Note})) << c.Status;
        else
            EXPECT_TRUE(View.Notes.empty()) << c.Status;
    }
    EXPECT_TRUE(Reg.Codes().empty());
}

TEST_F(ShiftProcs, ContinueWithoutRegistrarStatusStaysBlocked) {
    OpenTheShift(Senior());
    // Changes the shift in memory alone; the header in the archive still says open.
    PosShift.Status = ssBlocked;
    Reg.Refuse[dcGetStatus] = -1;
    EXPECT_FALSE(ContinueShift());
    // The missing answer decides nothing about the shift, so it stays blocked and can be continued
    // later.
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kHardware}));
}

// How the registrar moved on while the shift was blocked, and what follows.
struct TContinueCase {
    const char* Name;
    // The four differences are added to the scripted registrar after the shift has been opened, so
    // the file's figures are the zero point for each of them.
    int ZDelta;
    TMoney TotalDelta;
    int DocDelta;
    int FiscalDelta;
    bool Result;
    TShiftStatus Status;
    const char* Note;
    bool Registers;  // the senior cashier is logged in again
};

const char* const kUnknownDoc = "Смена не может быть продолжена.\r\nБыл проведен неизвестный документ !";
const char* const kForcedZ = "Смена не может быть продолжена.\r\nПринудительно был снят Z1-отчет !";

class ContinueDecision : public TProcsTest, public ::testing::WithParamInterface<TContinueCase> {};

TEST_P(ContinueDecision, FollowsTheRegistrar) {
    const TContinueCase& c = GetParam();
    OpenTheShift(Senior());
    // A copy of the header as the file has it after the opening, used to show that an emergency
    // does not move the document counter.
    const TShiftRecord stored = History->Header;
    PosShift.Status = ssBlocked;
    // The value exists in memory and not in the file. It must be 0 after the call, which shows
    // that continuing starts from the stored header and not from PosShift.
    PosShift.Totals[3] = Rub(1);  // what PosShift alone had received is dropped
    // A difference of -1 becomes the largest 32-bit value, and the unsigned addition wraps around,
    // so a counter of 17 goes to 16.
    Reg.ZCounter += static_cast<std::uint32_t>(c.ZDelta);
    Reg.SalesTotal += c.TotalDelta;
    Reg.DocCounter += static_cast<std::uint32_t>(c.DocDelta);
    Reg.LastFiscal += static_cast<std::uint32_t>(c.FiscalDelta);

    EXPECT_EQ(ContinueShift(), c.Result);
    EXPECT_EQ(PosShift.Status, c.Status);
    EXPECT_EQ(PosShift.Totals[3], 0);
    // The decision is written to the archive's header as well, so it does not live in PosShift
    // alone.
    EXPECT_EQ(History->Header.Status, c.Status);
    EXPECT_EQ(Reg.Count(dcCashierLogin), c.Registers ? 1 : 0);
    if (c.Note)
        EXPECT_EQ(Infos(), (std::vector<std::string>{c.Note}));
    else
        EXPECT_TRUE(View.Notes.empty()) << View.Notes.front().Text;
    // A shift that goes on has to agree with the registrar's counters. An emergency keeps the
    // stored document counter, because the file cannot explain what the registrar counted.
    if (c.Status == ssOpen) {
        EXPECT_EQ(PosShift.DocCounter, static_cast<std::int32_t>(Reg.DocCounter));
        EXPECT_EQ(PosShift.LastFiscalNumber, static_cast<std::int32_t>(Reg.LastFiscal));
    } else {
        EXPECT_EQ(PosShift.DocCounter, stored.DocCounter);
    }
}

// The Z counter decides first: any difference, up or down, archives the shift, even in the row
// whose documents would not fit either. Then a different sales total means an unknown document.
// With equal totals one more document needs one more fiscal number, while one document less is
// accepted with zero or one more; fiscal differences of -1 and 2 are not explained.
INSTANTIATE_TEST_SUITE_P(
    Table, ContinueDecision,
    ::testing::Values(
        TContinueCase{"AllEqual", 0, 0, 0, 0, true, ssOpen, nullptr, true},
        TContinueCase{"OneDocumentAndOneFiscalMore", 0, 0, 1, 1, true, ssOpen, nullptr, true},
        TContinueCase{"OneDocumentMoreWithoutFiscal", 0, 0, 1, 0, false, ssEmergencyCurrent, kUnknownDoc, true},
        TContinueCase{"TwoDocumentsMore", 0, 0, 2, 2, false, ssEmergencyCurrent, kUnknownDoc, true},
        TContinueCase{"OneFiscalMoreOnly", 0, 0, 0, 1, true, ssOpen, nullptr, true},
        TContinueCase{"SalesTotalDiffers", 0, Rub(10), 1, 1, false, ssEmergencyCurrent, kUnknownDoc, true},
        TContinueCase{"OneDocumentLess", 0, 0, -1, 0, true, ssOpen, nullptr, true},
        TContinueCase{"OneDocumentLessAndOneFiscalMore", 0, 0, -1, 1, true, ssOpen, nullptr, true},
        TContinueCase{"OneDocumentLessAndOneFiscalLess", 0, 0, -1, -1, false, ssEmergencyCurrent, kUnknownDoc, true},
        TContinueCase{"OneDocumentLessAndTwoFiscalMore", 0, 0, -1, 2, false, ssEmergencyCurrent, kUnknownDoc, true},
        TContinueCase{"OneDocumentLessWithADifferentTotal", 0, Rub(10), -1, 0, false, ssEmergencyCurrent, kUnknownDoc,
                      true},
        TContinueCase{"ZReportTaken", 1, 0, 1, 0, false, ssEmergencyArchived, kForcedZ, false},
        TContinueCase{"ZCounterLower", -1, 0, 0, 0, false, ssEmergencyArchived, kForcedZ, false}),
    [](const ::testing::TestParamInfo<TContinueCase>& i) { return std::string(i.param.Name); });

// Another registrar never continues the stored shift: the shift stays blocked
// and its file as it was, so that neither a document nor the Z report goes to
// the wrong registrar; with its own registrar back the shift goes on.
TEST_F(ShiftProcs, ContinueOnAnotherRegistrarIsRefusedAndKeepsTheStoredShift) {
    OpenTheShift(Senior());
    PosShift.Status = ssBlocked;
    const std::string file = History->FileName();
    // Reads the file anew on each call, so the two results compare what is on disk before and
    // after, not what the archive object remembers.
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    Reg.Serial = "OTHER00000000001";
    // Five Z reports more would normally mean a forced Z report and an archived emergency. Another
    // serial number has to be noticed before that comparison, or the shift would be given up
    // because of a machine it does not belong to.
    Reg.ZCounter += 5;
    EXPECT_FALSE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // PosShift is blocked and the stored header still says open: the refusal writes nothing, which
    // the comparison of the bytes below confirms for the whole file.
    EXPECT_EQ(History->Header.Status, ssOpen);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Смена не может быть продолжена.\r\nПодключен другой фискальный "
                                                 "регистратор !\r\nФР смены: ZT240MK0000042\r\nподключен ФР: "
                                                 "OTHER00000000001"}));
    EXPECT_EQ(Reg.Count(dcCashierLogin), 0);
    EXPECT_FALSE(CloseShift(PosCashier));  // a blocked shift is not closed
    EXPECT_EQ(Reg.Count(dcCloseShift), 0);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(fs::exists(file));

    // Serial and counter both go back to what the shift file knows, so the same call now finds
    // nothing different.
    Reg.Serial = "ZT240MK0000042";
    Reg.ZCounter -= 5;
    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssOpen);
}

// A cash document the registrar refused is stored unconfirmed: the shift file
// numbers a document the registrar never counted. Nothing fiscal differs, so
// the shift goes on, and the file's numbers keep rising.
TEST_F(UncountedDocument, ContinueAfterADocumentTheRegistrarDidNotCountResumes) {
    TShiftRecord stored;
    ASSERT_NO_FATAL_FAILURE(StoreADocumentTheRegistrarDidNotCount(stored));
    // Checks the starting point: the file really is ahead of the registrar. Without this offset
    // the test would repeat the simple case where all counters are equal.
    ASSERT_LT(Reg.DocCounter, static_cast<std::uint32_t>(stored.DocCounter));
    PosShift.Status = ssBlocked;
    View.Notes.clear();

    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(History->Header.Status, ssOpen);
    // The text after the check is evaluated only when the check fails, and then there is at least
    // one note, so front() is not called on an empty list.
    EXPECT_TRUE(View.Notes.empty()) << View.Notes.front().Text;
    // The file keeps its own, higher counter. Taking the registrar's lower one would give the next
    // document a number that is already used, and the cash document below must get a higher one.
    EXPECT_EQ(History->Header.DocCounter, stored.DocCounter);
    EXPECT_EQ(Reg.Count(dcCashierLogin), 1);

    ASSERT_TRUE(CashIn("5", 1));
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_GT(docs[1].Header.DocNumber, docs[0].Header.DocNumber);
    EXPECT_EQ(docs[1].Header.NotConfirmed, 0);
}

// The same offset, and the registrar printed one fiscal document more that the
// file lacks: recognised as before, the file's counter going one past it.
TEST_F(UncountedDocument, ContinueAfterAnUncountedDocumentTakesTheRegistrarsNextFiscalDocument) {
    TShiftRecord stored;
    ASSERT_NO_FATAL_FAILURE(StoreADocumentTheRegistrarDidNotCount(stored));
    PosShift.Status = ssBlocked;
    // One fiscal document more while the document counts still differ by the unconfirmed one.
    Reg.LastFiscal += 1;
    View.Notes.clear();

    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(View.Notes.empty()) << View.Notes.front().Text;
    // Counted on from the file's own number and not set to the registrar's counter. The fiscal
    // number, by contrast, is taken from the registrar as it is.
    EXPECT_EQ(History->Header.DocCounter, stored.DocCounter + 1);
    EXPECT_EQ(History->Header.LastFiscalNumber, static_cast<std::int32_t>(Reg.LastFiscal));
}

// The file numbered a document the registrar did not count, and the registrar
// has a document of its own the file cannot explain: still the emergency.
TEST_F(UncountedDocument, ContinueAfterAnUncountedDocumentWithAnUnexplainedOneTakesTheEmergency) {
    TShiftRecord stored;
    ASSERT_NO_FATAL_FAILURE(StoreADocumentTheRegistrarDidNotCount(stored));
    PosShift.Status = ssBlocked;
    // One missing document can account for one fiscal number; a second has no explanation, so the
    // outcome is the same as for any unknown document.
    Reg.LastFiscal += 2;
    View.Notes.clear();

    EXPECT_FALSE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssEmergencyCurrent);
    EXPECT_EQ(History->Header.Status, ssEmergencyCurrent);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kUnknownDoc}));
    EXPECT_EQ(History->Header.DocCounter, stored.DocCounter);
}

TEST_F(ShiftProcs, ContinuedShiftIsStoredWithTheNextDocument) {
    OpenTheShift(Senior());
    PosShift.Status = ssBlocked;
    Reg.DocCounter += 1;
    Reg.LastFiscal += 1;
    ASSERT_TRUE(ContinueShift());
    ASSERT_TRUE(CashIn("5", 1));
    // A separate reader opens the file from disk, so the check covers what was written and not the
    // header the archive holds in memory. The cash document is what brings the continued shift's
    // fiscal number and open status into the file.
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(History->FileName(), faReadOnly));
    EXPECT_EQ(r.Header.LastFiscalNumber, static_cast<std::int32_t>(Reg.LastFiscal));
    EXPECT_EQ(r.Header.Status, ssOpen);
}

// A return the registrar registered while the shift file refused it is kept
// and stored when the shift is continued: the shift's counters then agree
// with the registrar and the shift goes on.
TEST_F(ShiftProcs, ReturnThatCannotBeStoredIsRecoveredWhenTheShiftIsContinued) {
    OpenTheShift(Senior());
    // Gives the drawer a known amount: 100.00 less the refund of 12.30 leaves the 87.70 checked
    // near the end.
    ASSERT_TRUE(CashIn("100", 3));
    TReturnDocument* d = nullptr;
    ASSERT_TRUE(StartReturnDocument(PosShift, d, smReturn));
    TReturnLine line;
    line.Line.Tag = kTagSaleLine;
    // The name field is fixed in length and filled with spaces, so it is set in full and not left
    // with zero bytes.
    std::memset(line.Line.Name, ' ', sizeof line.Line.Name);
    line.Line.Quantity = Rub(1);
    line.Line.Price = Rub(12.3);
    line.Line.Sum = Rub(12.3);
    line.Line.NetSum = Rub(12.3);
    ASSERT_TRUE(AddReturnLine(d, line));
    TRefundPayment refund;
    refund.Payment.Means = pmCash;
    // The balance of a return has the opposite sign to its refund, so its negative is the amount
    // to pay out, here 12.30 for the single line.
    refund.Payment.Amount = -d->Balance;
    ASSERT_TRUE(AddRefundPayment(d, refund));
    // Writes fail only while the return is being finished. The registrar has accepted it by then,
    // and that is the gap the continuation has to fill.
    History->FailWrites = true;
    EXPECT_FALSE(FinishReturnDocument(d));
    History->FailWrites = false;
    EXPECT_EQ(d->Status, rsArchiveFailed);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // Freeing the document must not lose the return: what is needed to store it is held apart from
    // d, as the pending flag two lines below confirms.
    FreeReturnDocument(d);  // as the processor does after a failed finish
    ASSERT_EQ(StoredIn(History->FileName()).size(), 1u);
    EXPECT_TRUE(ReturnDocumentPending());

    View.Notes.clear();
    // Stores the waiting return before the comparison with the registrar; otherwise the file would
    // lack a document that the registrar has.
    ASSERT_TRUE(ContinueShift()) << (View.Notes.empty() ? std::string() : View.Notes.back().Text);
    EXPECT_FALSE(ReturnDocumentPending());
    EXPECT_EQ(PosShift.Status, ssOpen);
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1].Header.Kind, dkReturn);
    // The stored document has a negative sum, while the shift's ReturnTotal grows by the positive
    // amount.
    EXPECT_EQ(docs[1].Header.Sum, -Rub(12.3));
    EXPECT_EQ(docs[1].Header.NotConfirmed, 0);
    ASSERT_EQ(docs[1].Lines.size(), 1u);
    ASSERT_EQ(docs[1].Payments.size(), 1u);
    EXPECT_EQ(PosShift.ReturnTotal, Rub(12.3));
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(100) - Rub(12.3));
    EXPECT_EQ(PosShift.DocCounter, static_cast<std::int32_t>(Reg.DocCounter));
    // Stored once only.
    PosShift.Status = ssBlocked;
    // The first continuation emptied the waiting place, so a second one finds nothing to store and
    // the file stays at two documents.
    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(StoredIn(History->FileName()).size(), 2u);
}

// A sale that was being closed when the shift was blocked.
class ContinueDuringSale : public TProcsTest {
protected:
    // Builds the sale by hand, without a catalogue: 2 x 15.50 makes one line of 31.00 in a single
    // part. The shift must be open first because the sale is opened on it, and the calls are
    // forgotten last so the tests count their own.
    void SetUp() override {
        TProcsTest::SetUp();
        OpenTheShift(Senior());
        TSaleDocument& d = CurrentSaleDocument();
        ASSERT_TRUE(OpenSaleDocument(PosShift, d));
        TSaleLine l{};
        l.Tag = kTagSaleLine;
        std::memset(l.Name, ' ', sizeof l.Name);
        l.Quantity = Rub(2);
        l.Price = Rub(15.5);
        l.Sum = LineSum(l.Quantity, l.Price);
        l.NetSum = l.Sum;
        l.MaxDiscount = kHundredPercent;
        ASSERT_TRUE(AddDocLine(&d, l, false));
        Doc = &d;
        Reg.ClearCalls();
    }
    TSaleDocument* Doc = nullptr;
};

TEST_F(ContinueDuringSale, RegistrarThatCompletedThePartLetsTheSaleGoOn) {
    // Stands for a sale interrupted after the registrar was told to close the receipt and before
    // the file had it.
    Doc->State = dsClosing;
    TReceiptPart* part = Doc->CurrentPart;
    ASSERT_NE(part, nullptr);
    PosShift.Status = ssBlocked;
    // The registrar moves by exactly what the part explains: its total of 31.00, one fiscal number
    // and one document. This match lets the continuation treat the receipt as printed.
    Reg.SalesTotal += part->Total;
    Reg.LastFiscal += 1;
    Reg.DocCounter += 1;
    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(Doc->CurrentPart, nullptr);  // the sale had one part
    EXPECT_EQ(Reg.Count(dcCashierLogin), 1);
    EXPECT_TRUE(View.Notes.empty()) << View.Notes.front().Text;
    // The receipt the registrar printed is in the shift file as a completed one.
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, Rub(31));
    EXPECT_EQ(docs[0].Header.NotConfirmed, 0);
    // The part's amount is added to the stored totals, so the next comparison with the registrar
    // finds no difference.
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
    EXPECT_EQ(PosShift.LastFiscalNumber, static_cast<std::int32_t>(Reg.LastFiscal));
}

// The receipt part the registrar completed cannot be stored: it is not taken
// as closed, the shift stays blocked with the note, and the next continuation
// stores it.
TEST_F(ContinueDuringSale, RecoveredPartThatCannotBeStoredKeepsTheShiftBlocked) {
    Doc->State = dsClosing;
    TReceiptPart* part = Doc->CurrentPart;
    ASSERT_NE(part, nullptr);
    // Remembered to show that a failed store does not move the part on to a closed state.
    const TDocState partState = part->State;
    PosShift.Status = ssBlocked;
    Reg.SalesTotal += part->Total;
    Reg.LastFiscal += 1;
    Reg.DocCounter += 1;
    History->FailWrites = true;
    EXPECT_FALSE(ContinueShift());
    History->FailWrites = false;
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Неудача при записи чека в архив!!!"}));
    // The same part is still the current one and the sale is still closing, so the next attempt
    // has all it needs. Had the part been taken as closed, the receipt would be missing from the
    // file for good.
    EXPECT_EQ(Doc->CurrentPart, part);
    EXPECT_EQ(part->State, partState);
    EXPECT_EQ(Doc->State, dsClosing);
    // The cashier is logged in after the store, so the failure comes before any login.
    EXPECT_EQ(Reg.Count(dcCashierLogin), 0);
    EXPECT_TRUE(StoredIn(History->FileName()).empty());

    View.Notes.clear();
    // Nothing has changed on the registrar since the first attempt; the file accepting writes
    // again is the only difference.
    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(Doc->CurrentPart, nullptr);
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, Rub(31));
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
}

// The registrar printed the receipt but the shift file refused it: the part
// is kept, and the continuation stores it before comparing, so the shift
// agrees with the registrar again and goes on.
TEST_F(ContinueDuringSale, ClosedReceiptThatCannotBeStoredIsStoredWhenTheShiftIsContinued) {
    TPaymentLine cash{};
    cash.Tag = kTagPaymentLineNew;
    cash.Means = pmCash;
    // 50.00 paid on a receipt of 31.00 gives the change of 19.00 checked in the stored document,
    // while the drawer rises by 31.00.
    cash.Amount = Rub(50);
    ASSERT_TRUE(AddDocPayment(Doc, cash));
    History->FailWrites = true;
    EXPECT_FALSE(FinishSaleDocument(PosShift, Doc));
    History->FailWrites = false;
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Неудача при записи чека в архив!!!"}));
    EXPECT_TRUE(ReceiptPartsPending());
    EXPECT_TRUE(StoredIn(History->FileName()).empty());
    // The registrar has the sale although the file is still empty, so blocking the shift keeps
    // further sales from building on a gap.
    ASSERT_EQ(Reg.SalesTotal, Rub(31));

    View.Notes.clear();
    EXPECT_TRUE(ContinueShift()) << (View.Notes.empty() ? std::string() : View.Notes.front().Text);
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_FALSE(ReceiptPartsPending());
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, Rub(31));
    EXPECT_EQ(docs[0].Header.Change, Rub(19));
    EXPECT_EQ(docs[0].Header.NotConfirmed, 0);
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(31));
    EXPECT_EQ(PosShift.LastFiscalNumber, static_cast<std::int32_t>(Reg.LastFiscal));
}

// A sale over two receipts, neither of which the shift file takes: both wait,
// in the registrar's order, and the continuation stores both.
TEST_F(ShiftProcs, TwoReceiptsOfASaleThatCannotBeStoredAreStoredInOrderWhenContinued) {
    OpenTheShift(Senior());
    // One line for each receipt: the second line does not fit and opens a following part, which
    // gives a sale of 10.00 and 20.00 on two receipts.
    PosSettings.MaxLines = 1;
    TSaleDocument& d = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, d));
    for (TMoney price : {Rub(10), Rub(20)}) {
        TSaleLine l{};
        l.Tag = kTagSaleLine;
        std::memset(l.Name, ' ', sizeof l.Name);
        l.Quantity = Rub(1);
        l.Price = price;
        l.Sum = price;
        l.NetSum = price;
        l.MaxDiscount = kHundredPercent;
        ASSERT_TRUE(AddDocLine(&d, l, false));
    }
    ASSERT_EQ(d.FollowParts.size(), 1u);
    TPaymentLine cash{};
    cash.Tag = kTagPaymentLineNew;
    cash.Means = pmCash;
    // A single payment covers both parts, 10.00 and 20.00, with no change.
    cash.Amount = Rub(30);
    ASSERT_TRUE(AddDocPayment(&d, cash));
    History->FailWrites = true;
    EXPECT_FALSE(FinishSaleDocument(PosShift, &d));
    History->FailWrites = false;
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // Both receipts were printed, so failing to store the first does not stop the second from
    // reaching the registrar.
    EXPECT_EQ(Reg.SalesTotal, Rub(30));
    EXPECT_TRUE(StoredIn(History->FileName()).empty());

    View.Notes.clear();
    EXPECT_TRUE(ContinueShift()) << (View.Notes.empty() ? std::string() : View.Notes.front().Text);
    EXPECT_EQ(PosShift.Status, ssOpen);
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].Header.Sum, Rub(10));
    EXPECT_EQ(docs[1].Header.Sum, Rub(20));
    // The waiting parts are stored in the order the registrar printed them, which keeps the
    // document numbers rising along with the amounts 10.00 and 20.00.
    EXPECT_LT(docs[0].Header.DocNumber, docs[1].Header.DocNumber);
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
    EXPECT_EQ(PosShift.DocCounter, static_cast<std::int32_t>(Reg.DocCounter));
    EXPECT_EQ(PosShift.LastFiscalNumber, static_cast<std::int32_t>(Reg.LastFiscal));
}

TEST_F(ContinueDuringSale, ADifferentTotalIsAnUnknownDocument) {
    Doc->State = dsClosing;
    PosShift.Status = ssBlocked;
    // One rouble more than the part is worth. The fiscal number moves as it would for the
    // interrupted receipt, but the amount shows that another document was registered.
    Reg.SalesTotal += Doc->CurrentPart->Total + Rub(1);
    Reg.LastFiscal += 1;
    EXPECT_FALSE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssEmergencyCurrent);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kUnknownDoc}));
}

TEST_F(ContinueDuringSale, ForcedZReportDropsTheSaleBeingPaid) {
    Doc->State = dsPaying;
    // Makes sure that there is an amount to lose; a sale with nothing to pay would pass the zero
    // check below untouched.
    ASSERT_GT(Doc->TotalToPay, 0);
    PosShift.Status = ssBlocked;
    Reg.ZCounter += 1;
    Reg.DocCounter += 1;
    Reg.SalesTotal = 0;
    EXPECT_FALSE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssEmergencyArchived);
    EXPECT_EQ(Doc->TotalToPay, 0);
    // With one document more and a new Z counter the sale under payment cannot be finished in this
    // shift, so it is reset completely, amount and state.
    EXPECT_EQ(Doc->State, dsNone);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kForcedZ}));
}

TEST_F(ContinueDuringSale, ForcedZReportWithMoreDocumentsKeepsTheSale) {
    Doc->State = dsPaying;
    PosShift.Status = ssBlocked;
    Reg.ZCounter += 1;
    // Two documents more instead of one is the only difference in the registrar from the test
    // before, and it is enough for the sale to be kept with its state and amount.
    Reg.DocCounter += 2;
    Reg.SalesTotal = 0;
    EXPECT_FALSE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssEmergencyArchived);
    EXPECT_EQ(Doc->State, dsPaying);
    EXPECT_GT(Doc->TotalToPay, 0);
}

// ---- CloseShift ----------------------------------------------------------------------------------

TEST_F(ShiftProcs, CloseShiftRefusalsAndNoOps) {
    // A closed shift is already what the call asks for, so it returns true. A blocked shift and a
    // user without a level are refused, and in none of the three does anything reach the
    // registrar.
    PosShift.Status = ssClosed;
    EXPECT_TRUE(CloseShift(Senior()));
    PosShift.Status = ssBlocked;
    EXPECT_FALSE(CloseShift(Senior()));
    PosShift.Status = ssOpen;
    TUserRecord nobody{};
    EXPECT_FALSE(CloseShift(nobody));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(Reg.Codes().empty());
}

TEST_F(ShiftProcs, CloseShiftWritesTheReportTakesTheZReportAndReadsTheRegistrarAgain) {
    const TUserRecord& senior = LoginBuiltInSenior();
    OpenTheShift(senior);
    // File name and number are read before the close, because afterwards PosShift is the empty
    // closed shift with number 0.
    const std::string cur = History->FileName();
    const std::int32_t number = PosShift.ShiftNumber;
    ASSERT_TRUE(CashIn("100", 3));
    Reg.ClearCalls();

    EXPECT_TRUE(CloseShift(PosCashier));
    const std::vector<std::uint8_t> codes = Reg.Codes();
    // The list may go on after these three, so the test fixes the start of the sequence and not
    // its length.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], dcCloseShift);
    // The Z report carries the whole shift record, whereas the close that precedes an opening
    // carries nothing.
    EXPECT_EQ(Reg.Calls[0].Size, 192);
    EXPECT_EQ(codes[1], dcGetStatus);  // the closed shift's registrar fields
    EXPECT_EQ(codes[2], dcGetStatus);  // the senior cashier's login looks for a current shift
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_EQ(PosShift.ShiftNumber, 0);
    EXPECT_EQ(PosShift.ZCounter, static_cast<std::int32_t>(Reg.ZCounter));
    EXPECT_EQ(PosCashier.Level, ulSeniorCashier);
    // The current file is renamed to its final name, so the two checks belong together: the old
    // name is gone and the .dat file is there.
    EXPECT_FALSE(fs::exists(cur));
    EXPECT_TRUE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".dat")));
    // The X report of the shift went to the reports folder.
    EXPECT_FALSE(fs::is_empty(Dir.Path + "/reports/otchet"));
    EXPECT_TRUE(View.Notes.empty()) << View.Notes.front().Text;
}

TEST_F(ShiftProcs, CloseShiftRegistersTheClosingUserInsteadOfAnother) {
    OpenTheShift(Cashier());
    EXPECT_TRUE(CloseShift(Senior()));
    const std::vector<std::uint8_t> codes = Reg.Codes();
    ASSERT_GE(codes.size(), 4u);
    // The user who closes must be the registered one. The cashier is logged out, the shift is
    // reconciled and the senior logged in, and only then does the Z report follow, so that it
    // bears user 2 and not 12.
    EXPECT_EQ(std::vector<std::uint8_t>(codes.begin(), codes.begin() + 4),
              (std::vector<std::uint8_t>{dcCashierLogout, dcGetStatus, dcCashierLogin, dcCloseShift}));
    EXPECT_EQ(Reg.Records<TUserRecord>(dcCashierLogin)[0].UserNumber, 2);
}

// No shift file is filed as closed without its Z report: a refused Z report
// keeps the file current and blocks the shift; continued, it closes on the retry.
TEST_F(ShiftProcs, CloseShiftRefusedByTheRegistrarKeepsTheShiftCurrentAndBlocked) {
    OpenTheShift(Senior());
    const std::int32_t number = PosShift.ShiftNumber;
    const std::string cur = ShiftPath(".cur");
    // The value 1 covers a single refusal: the second close further down gets through without the
    // entry being removed.
    Reg.Refuse[dcCloseShift] = 1;
    EXPECT_FALSE(CloseShift(PosCashier));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // Nothing of the shift is given up: number and file stay, and no .dat file exists that would
    // claim a Z report was taken.
    EXPECT_EQ(PosShift.ShiftNumber, number);
    EXPECT_TRUE(fs::exists(cur));
    EXPECT_FALSE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".dat")));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Z1-отчет не снят, смена не закрыта !\r\nСмена заблокирована."}));
    EXPECT_TRUE(Reg.ShiftOpen);
    EXPECT_FALSE(CloseShift(PosCashier));  // blocked: nothing is sent
    EXPECT_EQ(Reg.Count(dcCloseShift), 1);

    View.Notes.clear();
    // The registrar's Z counter has not moved, so the continuation finds the shift unchanged and
    // opens it again. The close is then repeated from the beginning, which makes two dcCloseShift
    // calls.
    ASSERT_TRUE(ContinueShift());
    EXPECT_TRUE(CloseShift(PosCashier));
    EXPECT_EQ(Reg.Count(dcCloseShift), 2);
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_FALSE(fs::exists(cur));
    EXPECT_TRUE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".dat")));
    EXPECT_TRUE(Infos().empty());
}

// The registrar took the Z report but its answer was lost: its Z counter shows
// it, and the shift is closed as usual.
TEST_F(ShiftProcs, CloseShiftWhoseZReportAnswerIsLostClosesOnTheRegistrarsCounter) {
    OpenTheShift(Senior());
    const std::int32_t number = PosShift.ShiftNumber;
    // The registrar carries out the command and the caller still sees a failure. The Z counter,
    // read again, has moved on by one, which proves the report, so the close goes through and is
    // not sent a second time.
    Reg.LoseAnswer[dcCloseShift] = 1;
    EXPECT_TRUE(CloseShift(PosCashier));
    EXPECT_EQ(Reg.Count(dcCloseShift), 1);
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_TRUE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".dat")));
    EXPECT_TRUE(Infos().empty());
}

TEST_F(ShiftProcs, CurrentEmergencyWhoseZReportIsRefusedStaysCurrentForARetry) {
    OpenTheShift(Senior());
    const std::int32_t number = PosShift.ShiftNumber;
    PosShift.Status = ssEmergencyCurrent;
    // Set in both places, in memory and in the archive's header, as a continuation would have left
    // them.
    History->Header.Status = ssEmergencyCurrent;
    Reg.Refuse[dcCloseShift] = 1;
    EXPECT_FALSE(CloseShift(PosCashier));
    // An open shift would be blocked now. An emergency keeps its status, because ContinueShift
    // refuses emergencies and a blocked state would hide what happened; the close can simply be
    // tried again.
    EXPECT_EQ(PosShift.Status, ssEmergencyCurrent);
    EXPECT_TRUE(fs::exists(ShiftPath(".cur")));
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Z1-отчет не снят, смена не закрыта !"}));
    EXPECT_TRUE(CloseShift(PosCashier));
    EXPECT_TRUE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".bad")));
}

TEST_F(ShiftProcs, EmergencyShiftsCloseIntoBadFiles) {
    struct TCase {
        TShiftStatus Status;
        bool SendsZReport;
    } cases[] = {{ssEmergencyCurrent, true}, {ssEmergencyArchived, false}};
    for (const TCase& c : cases) {
        // A zero record, so that the helper can open a new shift in each pass.
        PosShift = TShiftRecord{};
        OpenTheShift(Senior());
        const std::int32_t number = PosShift.ShiftNumber;
        PosShift.Status = c.Status;
        History->Header.Status = c.Status;
        EXPECT_TRUE(CloseShift(PosCashier)) << c.Status;
        // A current emergency still needs its Z report. For an archived one the registrar has
        // already taken it, and a second would only close an empty shift.
        EXPECT_EQ(Reg.Count(dcCloseShift), c.SendsZReport ? 1 : 0) << c.Status;
        EXPECT_EQ(Reg.Count(dcCashierLogin), 0) << c.Status;
        // Both kinds end in a .bad file, which keeps them apart from the shifts that closed in
        // order as .dat.
        EXPECT_TRUE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".bad")))
            << c.Status;
        EXPECT_EQ(PosShift.Status, ssClosed);
    }
}

TEST_F(ShiftProcs, ZReportTakenElsewhereThenCloseMakesABadFileWithoutZReport) {
    OpenTheShift(Senior());
    const std::int32_t number = PosShift.ShiftNumber;
    PosShift.Status = ssBlocked;
    Reg.ZCounter += 1;
    Reg.DocCounter += 1;
    Reg.SalesTotal = 0;
    EXPECT_FALSE(ContinueShift());
    ASSERT_EQ(PosShift.Status, ssEmergencyArchived);
    // Forgets the calls of the continuation, so the count of zero below speaks for the close
    // alone.
    Reg.ClearCalls();
    EXPECT_TRUE(CloseShift(PosCashier));
    EXPECT_EQ(Reg.Count(dcCloseShift), 0);
    EXPECT_TRUE(fs::exists(History->ShiftFolder() + THistoryManager::ShiftFileName(7, number, ".bad")));
}

// ---- cash in and out ------------------------------------------------------------------------------

struct TAmountCase {
    const char* Text;
    char Separator;
    TMoney Expected;
};

TEST(CashAmount, ReadsTheRegionalDecimalNumber) {
    // An amount is held in ten-thousandths of a rouble: 0.00005 is half a unit and goes to 0,
    // 0.00025 is two and a half and goes to 2. The value -1 marks text that is no usable number,
    // including a point where a comma is expected; reading 12.5 as 12 there would book a wrong
    // amount.
    const TAmountCase cases[] = {
        {"0", '.', 0},
        {"12,5", ',', Rub(12.5)},
        {"12.5", '.', Rub(12.5)},
        {"12.5", ',', -1},
        {"100.01", '.', Rub(100.01)},
        {"  7 ", '.', Rub(7)},
        {"abc", '.', -1},
        {"", '.', -1},
        {"1e400", '.', -1},
        {"99999999999999999999", '.', -1},
        {"0.00005", '.', 0},   // half to even
        {"0.00025", '.', 2},
    };
    for (const TAmountCase& c : cases)
        EXPECT_EQ(ParseCashAmount(c.Text, static_cast<std::int32_t>(std::strlen(c.Text)), c.Separator), c.Expected)
            << c.Text << " " << c.Separator;
    // Only the first Length characters count.
    EXPECT_EQ(ParseCashAmount("125", 2, '.'), Rub(12));
}

TEST_F(ShiftProcs, CashInWritesADocumentAndRaisesTheDrawer) {
    OpenTheShift(Senior());
    struct TCase {
        const char* Text;
        TMoney Amount;
    } cases[] = {{"0", 0}, {"12.5", Rub(12.5)}, {"100", Rub(100)}, {"0.10", Rub(0.1)}, {"12.340", Rub(12.34)}};
    // Starts from the drawer as the opening left it and adds up along the way, so each document is
    // checked against the sum of all before it.
    TMoney drawer = PosShift.Totals[pmCash];
    // An amount of zero is accepted and makes a document like the others, hence five in the
    // registrar's log and in the file. 12.340 passes the limit of two decimals because its third
    // digit is zero.
    for (const TCase& c : cases) {
        ASSERT_TRUE(CashIn(c.Text, static_cast<std::int32_t>(std::strlen(c.Text)))) << c.Text;
        drawer += c.Amount;
        EXPECT_EQ(PosShift.Totals[pmCash], drawer) << c.Text;
    }
    const auto cash = Reg.Records<TCashRecord>(dcCashIn);
    ASSERT_EQ(cash.size(), 5u);
    EXPECT_EQ(Reg.Last(dcCashIn)->Size, 32);
    EXPECT_EQ(cash[1].Tag, 0x07000020u);
    EXPECT_EQ(cash[1].Means, pmCash);
    EXPECT_EQ(cash[1].Amount, Rub(12.5));
    // The document bears the time of the test clock and not that of the machine.
    EXPECT_EQ(cash[1].Time, kNow);
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 5u);
    EXPECT_EQ(docs[0].Header.Kind, dkCashIn);
    EXPECT_EQ(docs[0].Header.Sum, 0);
    EXPECT_EQ(docs[1].Header.Sum, Rub(12.5));
    // Registered on the cash line and NotConfirmed in the header tell the same story from two
    // sides: the registrar has accepted this document.
    EXPECT_EQ(docs[1].Cash.Registered, 1);
    EXPECT_EQ(docs[1].Header.NotConfirmed, 0);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ShiftProcs, CashInWithTheRegionalComma) {
    // The name of the locale differs between systems, so the first one that can be set is taken.
    // Where none is installed the test is skipped and not failed.
    const char* names[] = {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU"};
    const char* found = nullptr;
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) {
            found = n;
            break;
        }
    if (!found) GTEST_SKIP() << "no Russian locale installed";
    // The platform layer has to take up the new decimal separator after the locale has changed;
    // without this the amount would still be read with a point.
    plat::ReloadLocale();
    OpenTheShift(Senior());
    const bool ok = CashIn("12,5", 4);
    // The locale belongs to the whole process. It is set back before anything is asserted, so a
    // failed check cannot leave the comma behind for other tests.
    std::setlocale(LC_NUMERIC, "C");
    plat::ReloadLocale();
    ASSERT_TRUE(ok);
    EXPECT_EQ(StoredIn(History->FileName()).back().Header.Sum, Rub(12.5));
}

const char* const kKopecks = "Сумма неверна !\r\nДопускается не более двух знаков после запятой.";

TEST_F(ShiftProcs, CashAmountsThatAreRefused) {
    OpenTheShift(Senior());
    // With 100.00 in the drawer each refusal has one cause: 100.01 is a kopeck too much, while
    // 99.999 would be covered and fails on its third decimal.
    ASSERT_TRUE(CashIn("100", 3));
    Reg.ClearCalls();
    // An empty entry is refused without a note. The row with the text 5 and length 0 shows that
    // the length decides what was typed and not the characters in the buffer.
    struct TCase {
        bool Out;
        const char* Text;
        std::int32_t Length;
        const char* Note;
    } cases[] = {
        {false, "", 0, nullptr},
        {true, "5", 0, nullptr},
        {false, "abc", 3, "Сумма неверна !"},
        {true, "-1", 2, "Сумма неверна !"},
        {true, "100.01", 6, "Сумма наличных в кассе недостаточна !"},
        // Finer than a kopeck: the registrar would round what the shift file keeps.
        {false, "12.345", 6, kKopecks},
        {false, "0.005", 5, kKopecks},
        {true, "0.00005", 7, kKopecks},
        {true, "99.999", 6, kKopecks},
    };
    for (const TCase& c : cases) {
        View.Notes.clear();
        EXPECT_FALSE(c.Out ? CashOut(c.Text, c.Length) : CashIn(c.Text, c.Length)) << c.Text;
        if (c.Note)
            EXPECT_EQ(Infos(), (std::vector<std::string>{c.Note})) << c.Text;
        else
            EXPECT_TRUE(View.Notes.empty()) << c.Text;
    }
    // All refusals come before the registrar and the file are touched, so what remains is the
    // single document of the first cash in.
    EXPECT_TRUE(Reg.Codes().empty());
    EXPECT_EQ(StoredIn(History->FileName()).size(), 1u);
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(100));
}

TEST_F(ShiftProcs, CashOutOfTheWholeDrawerEmptiesIt) {
    OpenTheShift(Senior());
    ASSERT_TRUE(CashIn("100", 3));
    // The limit includes the drawer's full amount: 100.00 out of 100.00 is allowed, and 100.01 is
    // not.
    EXPECT_TRUE(CashOut("100.00", 6));
    EXPECT_EQ(PosShift.Totals[pmCash], 0);
    EXPECT_EQ(Reg.Count(dcCashOut), 1);
    EXPECT_EQ(StoredIn(History->FileName()).back().Header.Kind, dkCashOut);
}

TEST_F(ShiftProcs, CashRefusedByTheDevicesIsStoredAsNotConfirmed) {
    OpenTheShift(Senior());
    Reg.Refuse[dcCashIn] = -1;
    // The result says that the document was stored, not that the registrar accepted it. The drawer
    // rises by 40.00 all the same, and NotConfirmed in the file keeps the refusal on record.
    EXPECT_TRUE(CashIn("40", 2));
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(40));
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.NotConfirmed, 1);
    EXPECT_EQ(docs[0].Cash.Registered, 0);
}

// Its second line, about the blocked shift, belongs to the case where the registrar has accepted
// the document. When the registrar refused as well, the first line appears alone.
const char* const kCashNotStored = "Неудача при записи кассового документа в архив!!!\r\nСмена заблокирована.";
// Shown for any further cash document while one is still waiting to be stored.
const char* const kCashPending = "Предыдущий документ не записан в архив !\r\nПродолжите смену.";

// The registrar took the cash document, the shift file did not: the note, the
// shift blocked, no second cash document; continuing the shift stores it.
TEST_F(ShiftProcs, CashThatCannotBeStoredBlocksTheShiftUntilItIsStored) {
    OpenTheShift(Senior());
    History->FailWrites = true;
    EXPECT_FALSE(CashIn("40", 2));
    // The drawer amount follows the file, so it does not rise until the document has been stored,
    // although the registrar already counts it.
    EXPECT_EQ(PosShift.Totals[pmCash], 0);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kCashNotStored}));
    // The keypad asks again: nothing more reaches the registrar.
    View.Notes.clear();
    // The file can be written again, yet both attempts are refused: what stops them is the waiting
    // document and not the earlier failure. A repeated entry would otherwise register the same
    // cash twice.
    History->FailWrites = false;
    EXPECT_FALSE(CashIn("40", 2));
    EXPECT_FALSE(CashOut("10", 2));
    EXPECT_EQ(Infos(), (std::vector<std::string>{kCashPending, kCashPending}));
    EXPECT_EQ(Reg.Count(dcCashIn), 1);
    EXPECT_EQ(Reg.Count(dcCashOut), 0);
    EXPECT_TRUE(StoredIn(History->FileName()).empty());

    // Continued, the shift file gets the document the registrar holds.
    View.Notes.clear();
    // Stores the waiting document first and compares afterwards. The drawer then reaches 40.00 and
    // the document counter matches the registrar's.
    ASSERT_TRUE(ContinueShift());
    EXPECT_TRUE(Infos().empty());
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(40));
    EXPECT_EQ(PosShift.DocCounter, static_cast<std::int32_t>(Reg.DocCounter));
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Kind, dkCashIn);
    EXPECT_EQ(docs[0].Header.Sum, Rub(40));
    EXPECT_EQ(docs[0].Header.NotConfirmed, 0);
    // With nothing waiting any more the next document goes through, and 40.00 less 10.00 leaves
    // 30.00.
    EXPECT_TRUE(CashOut("10", 2));
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(30));
}

TEST_F(ShiftProcs, CashStoreFailingAgainAtTheContinuationStaysBlocked) {
    OpenTheShift(Senior());
    History->FailWrites = true;
    // An amount of zero passes the check against the empty drawer, so the document gets as far as
    // the registrar and fails at the file.
    EXPECT_FALSE(CashOut("0", 1));
    View.Notes.clear();
    // The document is still waiting after this second failure: the same note appears, and the next
    // continuation stores it once.
    EXPECT_FALSE(ContinueShift());
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos(), (std::vector<std::string>{kCashNotStored}));
    History->FailWrites = false;
    EXPECT_TRUE(ContinueShift());
    EXPECT_EQ(StoredIn(History->FileName()).size(), 1u);
}

// Neither the registrar nor the shift file took it: nothing to recover, only the note.
TEST_F(ShiftProcs, CashRefusedAndNotStoredOnlySaysSo) {
    OpenTheShift(Senior());
    History->FailWrites = true;
    // The registrar refuses this one call, so neither side has the document and they still agree.
    // The shift can stay open, and the repeated entry at the end is accepted as a new document.
    Reg.Refuse[dcCashIn] = 1;
    EXPECT_FALSE(CashIn("40", 2));
    History->FailWrites = false;
    EXPECT_EQ(Infos(), (std::vector<std::string>{"Неудача при записи кассового документа в архив!!!"}));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(CashIn("40", 2));
}

TEST_F(ShiftProcs, ABlockedShiftStaysBlockedAfterACashDocument) {
    OpenTheShift(Senior());
    PosShift.Status = ssBlocked;
    // The result is left unchecked on purpose; what counts is that a cash document does not lift
    // the block.
    CashIn("1", 1);
    EXPECT_EQ(PosShift.Status, ssBlocked);
}

// ---- X1 report --------------------------------------------------------------------------------------

TEST_F(ShiftProcs, X1ReportPrintsAndMarksTheShiftFile) {
    OpenTheShift(Senior());
    EXPECT_TRUE(PrintX1Report());
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcXReport}));
    EXPECT_EQ(Reg.Calls[0].Size, 0);
    const auto docs = StoredIn(History->FileName());
    ASSERT_EQ(docs.size(), 1u);
    // The report is kept in the shift file as a marker among the documents, with nothing sent
    // along to the registrar but the command itself.
    EXPECT_TRUE(docs[0].IsX1Marker);
}

TEST_F(ShiftProcs, X1ReportRefusedWritesNothing) {
    OpenTheShift(Senior());
    Reg.Refuse[dcXReport] = -1;
    EXPECT_FALSE(PrintX1Report());
    // The marker is written after the registrar has printed, so a refused report leaves no trace
    // in the file.
    EXPECT_TRUE(StoredIn(History->FileName()).empty());
}

TEST_F(ShiftProcs, X1ReportThatCannotBeStoredFails) {
    OpenTheShift(Senior());
    History->FailWrites = true;
    // The registrar has printed by now, and the missing marker alone turns the result into false.
    EXPECT_FALSE(PrintX1Report());
    History->FailWrites = false;
}

}  // namespace
}  // namespace procstest
