/*
 * Runs TConfigManager against real POS.dat files in temp folders and compares its answers, its
 * notes and the file's bytes. A file is a row of records, each with a 4-byte little-endian header
 * (type in the top byte, body length in the lower 24 bits) followed by the body. The first record
 * holds the 880 settings bytes, so later ones start at offset 884, and a record's offset serves as
 * its key. The tests prepare a file or let Open() create one, scan it through Load() or change its
 * records, and then read the bytes back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "Autorize.h"
#include "CfgMngr.h"
#include "ConfigTestUtil.h"
#include "DevEntrs.h"
#include "Files.h"
#include "RecordingView.h"

using namespace cfgtest;

namespace {

// Notes are compared whole with these texts, line break included, so a message reworded in the
// engine has to be changed here as well.
const char* const kReadError = "Ошибка чтения файла кофигурации !\r\nКонфигурация не загружена!";
const char* const kFormatError = "Некорректный формат файла кофигурации !";
const char* const kCreatedNote = "Не обнаружен файл конфигурации !\r\nПриняты установки по умолчанию.";
const char* const kCreateError = "Невозможно создать файл конфигурации !\r\nПриняты установки по умолчанию.";

// One record as the scan handed it over: Key is the offset of its 4-byte header in POS.dat, and
// Body leaves that header out.
struct TSeen {
    std::int32_t Key;
    std::uint8_t Type;
    TBytes Body;
};

// A program folder and a working folder, the recording screens and fresh settings.
class ConfigFixture : public ::testing::Test {
protected:
    // LoadConfig writes into the global PosSettings, so without the reset a desk number loaded by
    // one test would still be there in the next.
    void SetUp() override { PosSettings = DefaultPosSettings(); }
    void TearDown() override { PosSettings = DefaultPosSettings(); }

    std::string PosDat() const { return Work.File("POS.dat"); }
    std::unique_ptr<TConfigManager> Open() {
        // The constructor already opens POS.dat in Work, or creates it with the defaults when it
        // is missing, and reports trouble at once. A test that needs a given file must write it
        // before this call.
        return std::make_unique<TConfigManager>(Program.Str(), Work.Str(), Users);
    }
    // Loads with a handler that records every record it is handed.
    bool Load(TConfigManager& cfg, std::vector<TSeen>& seen, std::int32_t stopAt = -1) {
        return cfg.LoadConfig([&](std::int32_t key, std::uint8_t type, const std::uint8_t* body, std::int32_t len) {
            // The body is copied so that it can be compared after the scan is over.
            seen.push_back({key, type, TBytes(body, body + len)});
            // Answering true ends the scan. Keys are file offsets and so not negative, which makes
            // the default stopAt of -1 run to the last record.
            return key == stopAt;
        });
    }

    TTempDir Program;
    TTempDir Work;
    // Not passed to the manager: constructing it is enough for the notes to be recorded here.
    TRecordingView View;
    TUserManager Users;
};

// Gives a user that is not stored yet: the braces zero ConfigOffset and UserNumber, and
// AddUserRecord fills in both. With an offset already set it would refuse the record.
TUserRecord ConfiguredUser(const char* name, const char* code) {
    TUserRecord u{};
    u.Rights = urKeyboard;
    u.Level = ulCashier;
    SetUserName(u, name);
    SetUserLoginCode(u, code);
    return u;
}

}  // namespace

TEST_F(ConfigFixture, NewFileHoldsExactlyTheDefaults) {
    auto cfg = Open();
    EXPECT_TRUE(cfg->NewFile());
    EXPECT_TRUE(cfg->IsOpen());
    const TBytes file = ReadFile(PosDat());
    ASSERT_EQ(file.size(), 884u);
    // The header 0x01000370 in little-endian order: type 1 and length 0x370 = 880, which with the
    // 4 header bytes makes the 884 above.
    EXPECT_EQ(TBytes(file.begin(), file.begin() + 4), (TBytes{0x70, 0x03, 0x00, 0x01}));
    EXPECT_EQ(TBytes(file.begin() + 4, file.end()), GoldenDefaultSettings());
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{kCreatedNote});

    std::vector<TSeen> seen;
    // A value other than the default 7 shows that Load really takes the settings from the file.
    // The settings record is not passed to the handler, so seen stays empty.
    PosSettings.DeskNumber = 99;
    EXPECT_TRUE(Load(*cfg, seen));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(PosSettings.DeskNumber, 7);
}

TEST_F(ConfigFixture, ExistingFileIsOpenedNotRecreated) {
    WriteFile(PosDat(), DefaultFile());
    auto cfg = Open();
    EXPECT_FALSE(cfg->NewFile());
    EXPECT_EQ(cfg->FileSize(), 884u);
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(ConfigFixture, FileThatCannotBeCreatedIsReportedAndLoadFails) {
    auto cfg = std::make_unique<TConfigManager>(Program.Str(), Work.File("no-such-folder"), Users);
    // NewFile tells that no POS.dat was found, not that one exists now, so it is true here while
    // IsOpen is false.
    EXPECT_TRUE(cfg->NewFile());
    EXPECT_FALSE(cfg->IsOpen());
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{kCreateError});
    std::vector<TSeen> seen;
    EXPECT_FALSE(Load(*cfg, seen));
    // The failed load adds its own note after the one about the creation, hence back().
    EXPECT_EQ(View.NoteTexts(nkError).back(), kReadError);
}

TEST_F(ConfigFixture, ExistingFileHeldByAnotherIsLeftUntouched) {
    const TBytes original = Concat({DefaultFile(), Record(3, Filled(128, 1))});
    WriteFile(PosDat(), original);
    plat::TFile holder;
    // While holder has the file open this way, the manager cannot open it. NewFile must still
    // answer false: a held file taken for a missing one would end in defaults written over the
    // stored records.
    ASSERT_TRUE(holder.Open(PosDat(), plat::TOpenMode::ReadWrite, true));

    auto cfg = Open();
    EXPECT_FALSE(cfg->NewFile());
    EXPECT_FALSE(cfg->IsOpen());
    std::vector<TSeen> seen;
    EXPECT_FALSE(Load(*cfg, seen));
    EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{kReadError});
    // The temporary from Filled lives until the end of the full expression, so data() stays valid
    // during the call. An answer of 0 means that nothing was stored; it cannot be a key, because
    // offset 0 belongs to the settings.
    EXPECT_EQ(cfg->AppendRecord(crUser, Filled(128, 2).data(), 128), 0);
    // Destroys the manager before the comparison, so that a write made while closing would be
    // noticed too.
    cfg.reset();
    EXPECT_EQ(ReadFile(PosDat()), original);
}

// A folder at that path counts as something that exists, so no defaults are created in its place
// and the load simply fails.
TEST_F(ConfigFixture, FolderNamedLikeTheFileIsNotReplaced) {
    std::filesystem::create_directory(PosDat());
    auto cfg = Open();
    EXPECT_FALSE(cfg->NewFile());
    EXPECT_TRUE(std::filesystem::is_directory(PosDat()));
    std::vector<TSeen> seen;
    EXPECT_FALSE(Load(*cfg, seen));
}

// ---------------------------------------------------------------- record scans

struct TScanCase {
    // Also becomes the suffix of the gtest name, so it must be unique within the suite and hold
    // just ASCII letters, digits or underscores.
    const char* Name;
    TBytes File;
    bool Loaded;
    const char* Note;                   // nullptr: no note
    std::vector<std::int32_t> Keys;     // keys handed to the handler
    std::vector<std::uint8_t> Types;
};

// ConfigFixture brings the testing::Test base and the folders; WithParamInterface adds GetParam()
// without a second Test base.
class RecordScan : public ConfigFixture, public ::testing::WithParamInterface<TScanCase> {};

TEST_P(RecordScan, LoadsWhatTheFileHoldsAndNeverRewritesIt) {
    const TScanCase& c = GetParam();
    WriteFile(PosDat(), c.File);
    auto cfg = Open();
    std::vector<TSeen> seen;
    EXPECT_EQ(Load(*cfg, seen), c.Loaded);
    std::vector<std::int32_t> keys;
    std::vector<std::uint8_t> types;
    for (auto& s : seen) {
        keys.push_back(s.Key);
        types.push_back(s.Type);
    }
    // Compared for failed loads as well: records scanned before a bad one have already reached the
    // handler, so a caller may hold some of them when LoadConfig answers false.
    EXPECT_EQ(keys, c.Keys);
    EXPECT_EQ(types, c.Types);
    if (c.Note) {
        EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{c.Note});
    } else {
        EXPECT_TRUE(View.Notes.empty());
    }
    cfg.reset();
    EXPECT_EQ(ReadFile(PosDat()), c.File);
}

// Replaces the header and leaves the 880 body bytes as they are: 0x01000371 announces type 1 with
// 881 bytes, 0x02000370 announces type 2 with the right length.
static TBytes WithSettingsHeader(std::uint32_t header) {
    TBytes f = DefaultFile();
    Put32(f, 0, header);
    return f;
}

static TBytes Cut(TBytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// Cut-off settings or a partial header give the read error; a wrong first type or length, or a
// later record running past the end, gives the format error. A 128-byte body at key 884 needs 884
// + 4 + 128 = 1016 bytes, so a file of 1016 loads and one of 1015 does not. In
// BadRecordAfterGoodOnes the bytes 10 00 00 03 announce type 3 with 16 body bytes that are absent.
// Deleted records (type 0) and the unusual type 7 are passed on like the others, which leaves it
// to the handler to tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordScan,
    ::testing::Values(
        TScanCase{"SettingsOnly", DefaultFile(), true, nullptr, {}, {}},
        TScanCase{"DeviceAndUser", Concat({DefaultFile(), Record(2, Filled(584, 3)), Record(3, Filled(128, 4))}),
                  true, nullptr, {884, 884 + 588}, {2, 3}},
        TScanCase{"DeletedRecordHandedOnWithItsType",
                  Concat({DefaultFile(), Record(0, Filled(128, 5)), Record(3, Filled(128, 6))}), true, nullptr,
                  {884, 884 + 132}, {0, 3}},
        TScanCase{"EmptyBodyRecord", Concat({DefaultFile(), Record(7, {})}), true, nullptr, {884}, {7}},
        TScanCase{"LastRecordEndsExactlyAtTheEnd", Concat({DefaultFile(), Record(3, Filled(128, 7))}), true,
                  nullptr, {884}, {3}},
        TScanCase{"LastRecordOneBytePastTheEnd", Cut(Concat({DefaultFile(), Record(3, Filled(128, 7))}), 884 + 131),
                  false, kFormatError, {}, {}},
        TScanCase{"BadRecordAfterGoodOnes",
                  Concat({DefaultFile(), Record(2, Filled(16, 1)), TBytes{0x10, 0, 0, 3}}), false, kFormatError,
                  {884}, {2}},
        TScanCase{"HalfAHeaderAtTheEnd", Concat({DefaultFile(), TBytes{0x80, 0}}), false, kReadError, {}, {}},
        TScanCase{"SettingsOfAnotherSize", WithSettingsHeader(0x01000371), false, kFormatError, {}, {}},
        TScanCase{"SmallerSettings", Record(1, Filled(876, 1)), false, kFormatError, {}, {}},
        TScanCase{"WrongFirstType", WithSettingsHeader(0x02000370), false, kFormatError, {}, {}},
        TScanCase{"FirstRecordDeleted", WithSettingsHeader(0x00000370), false, kFormatError, {}, {}},
        TScanCase{"TruncatedSettings", Cut(DefaultFile(), 500), false, kReadError, {}, {}},
        TScanCase{"OnlyAHeader", Cut(DefaultFile(), 4), false, kReadError, {}, {}},
        TScanCase{"EmptyFile", TBytes{}, false, kReadError, {}, {}},
        TScanCase{"ThreeBytes", TBytes{0x70, 0x03, 0x00}, false, kReadError, {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ConfigFixture, SettingsAreTakenOnlyFromAValidFile) {
    TBytes f = DefaultFile();
    // The 4 skips the record header and the 8 is the field's offset in the settings, so the number
    // lands at file byte 12.
    Put32(f, 4 + 8, 11);  // DeskNumber
    WriteFile(PosDat(), f);
    {
        // The scope closes this manager before the test writes POS.dat again.
        auto cfg = Open();
        std::vector<TSeen> seen;
        ASSERT_TRUE(Load(*cfg, seen));
        EXPECT_EQ(PosSettings.DeskNumber, 11);
    }
    PosSettings = DefaultPosSettings();
    // The cut at 600 leaves the changed desk number readable at byte 12, yet nothing may be taken
    // from an incomplete settings record, so the default 7 stays.
    WriteFile(PosDat(), Cut(f, 600));
    auto cfg = Open();
    std::vector<TSeen> seen;
    EXPECT_FALSE(Load(*cfg, seen));
    EXPECT_EQ(PosSettings.DeskNumber, 7);
}

TEST_F(ConfigFixture, EveryCutOfAFileLoadsOnlyAtRecordEndsAndIsNeverRewritten) {
    const TBytes full = Concat({DefaultFile(), Record(2, Filled(40, 9)), Record(3, Filled(128, 8))});
    // The record ends are 884 after the settings, 884 + 4 + 40 = 928 after the second record and
    // 928 + 4 + 128 = 1060 after the third. A cut at 0 is not among them: an empty file is a
    // failed read, not a missing file that gets the defaults.
    const std::size_t ends[] = {884, 884 + 44, full.size()};
    for (std::size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const TBytes cut = Cut(full, n);
        WriteFile(PosDat(), cut);
        // Notes pile up over the rounds, while the count below is meant for one cut.
        View.Notes.clear();
        bool loaded;
        {
            auto cfg = Open();
            std::vector<TSeen> seen;
            loaded = Load(*cfg, seen);
        }
        const bool atEnd = std::find(std::begin(ends), std::end(ends), n) != std::end(ends);
        EXPECT_EQ(loaded, atEnd);
        EXPECT_EQ(View.Notes.size(), atEnd ? 0u : 1u);
        ASSERT_EQ(ReadFile(PosDat()), cut);
    }
}

TEST_F(ConfigFixture, DamagedBytesNeverCrashOrRewriteTheFile) {
    const TBytes full = Concat({DefaultFile(), Record(2, Filled(40, 9)), Record(3, Filled(128, 8))});
    // The fixed seed makes a failing round repeatable, since the standard fixes the sequence
    // mt19937 gives for a seed.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        TBytes damaged = full;
        // Hit the headers most of the time: that is where a scan can go wrong.
        static const std::size_t headers[] = {0, 1, 2, 3, 884, 885, 886, 887, 928, 929, 930, 931};
        for (int k = 0; k < 3; ++k) {
            // An odd draw hits one of the twelve header bytes, which belong to the records at 0,
            // 884 and 928; an even one hits any byte. The three hits may fall on the same byte or
            // write the value already there.
            std::size_t at = (rng() % 2) ? headers[rng() % std::size(headers)] : rng() % damaged.size();
            damaged[at] = std::uint8_t(rng());
        }
        WriteFile(PosDat(), damaged);
        {
            auto cfg = Open();
            std::vector<TSeen> seen;
            // The answer is left unchecked because both are possible: a changed byte inside a body
            // can leave a file that still loads, while a changed length can break the scan.
            Load(*cfg, seen);
            for (auto& s : seen) {
                // A record handed over must lie wholly inside the file. For the undamaged last
                // record this gives 928 + 4 + 128 = 1060, exactly the file's size.
                ASSERT_LE(std::size_t(s.Key) + 4 + s.Body.size(), damaged.size());
            }
        }
        ASSERT_EQ(ReadFile(PosDat()), damaged) << "round " << round;
    }
}

TEST_F(ConfigFixture, ScanEndedByTheHandlerStillCountsAsLoaded) {
    WriteFile(PosDat(), Concat({DefaultFile(), Record(2, Filled(16, 1)), Record(3, Filled(128, 2))}));
    auto cfg = Open();
    {
        std::vector<TSeen> seen;
        // The handler answers true at the first record, and ScanStoppedAt keeps the key of the
        // record where that happened.
        EXPECT_TRUE(Load(*cfg, seen, 884));
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(cfg->ScanStoppedAt(), 884);
    }
    {
        std::vector<TSeen> seen;
        // The first record takes 4 + 16 bytes, so the second has the key 884 + 20 = 904.
        EXPECT_TRUE(Load(*cfg, seen, 884 + 20));
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(cfg->ScanStoppedAt(), 884 + 20);
    }
    {
        std::vector<TSeen> seen;
        EXPECT_TRUE(Load(*cfg, seen));
        // A scan that runs to the end sets the value back to -1, so the 904 of the scan before
        // does not linger.
        EXPECT_EQ(cfg->ScanStoppedAt(), -1);
    }
}

// ---------------------------------------------------------------- changes

TEST_F(ConfigFixture, AppendRewriteDeleteRoundTrip) {
    std::int32_t keyA, keyB;
    const TBytes a = Filled(584, 10), b = Filled(128, 20), a2 = Filled(584, 30);
    {
        auto cfg = Open();
        keyA = cfg->AppendRecord(crDevice, a.data(), a.size());
        keyB = cfg->AppendRecord(crUser, b.data(), b.size());
        // A new record's key is the file size before the append: 884 first, then 884 + 4 + 584 =
        // 1472.
        EXPECT_EQ(keyA, 884);
        EXPECT_EQ(keyB, 884 + 588);
        EXPECT_EQ(cfg->FileSize(), 884u + 588 + 132);
        EXPECT_TRUE(cfg->RewriteRecord(keyA, a2.data(), a2.size()));
        EXPECT_TRUE(cfg->DeleteRecord(keyB, 128));
    }
    // Rewriting replaces the body in place. Deleting sets the type to 0 and keeps length and body,
    // so no record moves and the keys held elsewhere stay valid.
    const TBytes expected = Concat({DefaultFile(), Record(2, a2), Record(0, b)});
    EXPECT_EQ(ReadFile(PosDat()), expected);

    auto cfg = Open();
    std::vector<TSeen> seen;
    ASSERT_TRUE(Load(*cfg, seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Key, keyA);
    EXPECT_EQ(seen[0].Type, 2);
    EXPECT_EQ(seen[0].Body, a2);
    EXPECT_EQ(seen[1].Key, keyB);
    EXPECT_EQ(seen[1].Type, 0);
    EXPECT_EQ(seen[1].Body, b);
}

struct TRefusedChange {
    const char* Name;
    std::function<bool(TConfigManager&)> Change;  // true when it was (wrongly) accepted
};

class RefusedChange : public ConfigFixture, public ::testing::WithParamInterface<TRefusedChange> {};

TEST_P(RefusedChange, AnswersFailureAndWritesNothing) {
    {
        auto cfg = Open();
        const TBytes body = Filled(128, 1);
        // Leaves a file of 884 + 4 + 128 = 1016 bytes with one user record at key 884, which
        // several cases aim at.
        ASSERT_EQ(cfg->AppendRecord(crUser, body.data(), body.size()), 884);
    }
    const TBytes before = ReadFile(PosDat());
    auto cfg = Open();
    EXPECT_FALSE(GetParam().Change(*cfg));
    EXPECT_EQ(cfg->FileSize(), before.size());
    cfg.reset();
    EXPECT_EQ(ReadFile(PosDat()), before);
}

// Kept at namespace scope so that the lambdas of the cases can use them without a capture.
static const TBytes kBody128 = Filled(128, 77);
static const TBytes kBody129 = Filled(129, 77);

// A type must fit the one header byte and a length the other 24 bits; 16777216 is 2^24, the first
// length that does not fit. The buffer passed with it holds 128 bytes, so the refusal must come
// before the body is read. Key 1010 lies inside the 1016-byte file, but 1010 + 4 + 128 = 1142 runs
// past its end. The lengths 129 and 127 differ from the stored 128. The settings cannot be deleted
// even with their right length, because a load needs them as the first record.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChange,
    ::testing::Values(
        TRefusedChange{"TypeAbove255", [](TConfigManager& c) { return c.AppendRecord(256, kBody128.data(), 128) != 0; }},
        TRefusedChange{"NegativeType", [](TConfigManager& c) { return c.AppendRecord(-1, kBody128.data(), 128) != 0; }},
        TRefusedChange{"LengthAbove24Bits",
                       [](TConfigManager& c) { return c.AppendRecord(3, kBody128.data(), 16777216) != 0; }},
        TRefusedChange{"RewriteWithAnotherLength",
                       [](TConfigManager& c) { return c.RewriteRecord(884, kBody129.data(), 129); }},
        TRefusedChange{"RewritePastTheEnd", [](TConfigManager& c) { return c.RewriteRecord(1010, kBody128.data(), 128); }},
        TRefusedChange{"DeleteWithAnotherLength", [](TConfigManager& c) { return c.DeleteRecord(884, 127); }},
        TRefusedChange{"DeleteBeyondTheFile", [](TConfigManager& c) { return c.DeleteRecord(5000, 128); }},
        TRefusedChange{"DeleteTheSettings", [](TConfigManager& c) { return c.DeleteRecord(0, 880); }},
        TRefusedChange{"DefaultsIntoAFileThatIsNotEmpty",
                       [](TConfigManager& c) { return c.WriteDefaultSettings(DefaultPosSettings()); }},
        TRefusedChange{"DriverPathTooLong",
                       [](TConfigManager& c) {
                           // The path area of a device record is 260 bytes, so 260 characters
                           // leave no room for the terminating zero.
                           return c.AppendDeviceRecord(std::string(260, 'x'), TBytes(16)) != 0;
                       }},
        TRefusedChange{"UpdateDeviceNotStored",
                       [](TConfigManager& c) { return c.RewriteDeviceRecord(0, "lib.so", TBytes(16)); }},
        TRefusedChange{"DeleteUserNotStored",
                       [](TConfigManager& c) {
                           // A zeroed record has ConfigOffset 0, the mark of a user that is not in
                           // the file.
                           TUserRecord u{};
                           return c.DeleteUserRecord(u);
                       }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A desk number the administrator form cannot give: reported, the default desk
// applies, and the file is not rewritten; a new user is numbered in the
// default desk's block.
TEST_F(ConfigFixture, DamagedDeskNumberIsReportedAndTheDefaultApplies) {
    const char* const kDeskNote = "Недопустимый номер кассы в файле конфигурации !\r\nПринят номер кассы по умолчанию.";
    for (std::int32_t desk : {0, -1, 13, 7000000, std::numeric_limits<std::int32_t>::max(),
                              std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(desk);
        std::filesystem::remove(PosDat());
        {
            auto cfg = Open();
            TPosSettings s = DefaultPosSettings();
            s.DeskNumber = desk;
            // SaveSettings takes the bad number as it is, which is how the damaged file gets made;
            // the range is applied when loading.
            ASSERT_TRUE(cfg->SaveSettings(s));
        }
        const TBytes before = ReadFile(PosDat());
        // Drops the note about the newly created file, since the comparison below expects the desk
        // note alone.
        View.Notes.clear();
        auto cfg = Open();
        std::vector<TSeen> seen;
        EXPECT_TRUE(Load(*cfg, seen));
        EXPECT_EQ(PosSettings.DeskNumber, 7);
        EXPECT_EQ(View.NoteTexts(nkError), std::vector<std::string>{kDeskNote});
        EXPECT_EQ(ReadFile(PosDat()), before);
        TUserRecord u = ConfiguredUser("Ivanova", "1111");
        EXPECT_NE(cfg->AddUserRecord(u), 0);
        // Desk 7 starts its users at 7 * 330 + 1 = 2311. The renumbering test has the same step
        // for desk 3: 3 * 330 + 1 = 991.
        EXPECT_EQ(u.UserNumber, 2311);
        PosSettings = DefaultPosSettings();
    }
    // The range's own ends load as they are.
    for (std::int32_t desk : {1, 12}) {
        std::filesystem::remove(PosDat());
        {
            auto cfg = Open();
            TPosSettings s = DefaultPosSettings();
            s.DeskNumber = desk;
            ASSERT_TRUE(cfg->SaveSettings(s));
        }
        View.Notes.clear();
        auto cfg = Open();
        std::vector<TSeen> seen;
        EXPECT_TRUE(Load(*cfg, seen));
        EXPECT_EQ(PosSettings.DeskNumber, desk);
        EXPECT_TRUE(View.NoteTexts(nkError).empty());
    }
}

// The largest stored user number leaves none for the next user: the record is
// refused with a note and nothing is written.
TEST_F(ConfigFixture, UserIsNotAddedWhenNoNumberIsLeft) {
    auto cfg = Open();
    TUserRecord last = ConfiguredUser("Last", "9999");
    last.UserNumber = std::numeric_limits<std::int32_t>::max();
    last.ConfigOffset = 884;
    // This user is known to Users alone and has no record in POS.dat, in spite of its offset: the
    // next number is worked out from the users in memory, not by scanning the file.
    Users.AddUser(last);
    const TBytes before = ReadFile(PosDat());
    TUserRecord u = ConfiguredUser("Ivanova", "1111");
    EXPECT_EQ(cfg->AddUserRecord(u), 0);
    // Both fields keep their zeros, so the refused user still counts as not stored.
    EXPECT_EQ(u.ConfigOffset, 0);
    EXPECT_EQ(u.UserNumber, 0);
    EXPECT_EQ(View.NoteTexts(nkError).back(), "Нет свободного номера пользователя !\r\nПользователь не добавлен.");
    EXPECT_EQ(ReadFile(PosDat()), before);
}

TEST_F(ConfigFixture, SavedSettingsAreLoadedAtTheNextStart) {
    {
        auto cfg = Open();
        TPosSettings s = DefaultPosSettings();
        s.DeskNumber = 3;
        s.SyncPrinting = 1;
        std::strcpy(s.IncomingFolder, "D:\\IN");
        ASSERT_TRUE(cfg->SaveSettings(s));
    }
    auto cfg = Open();
    std::vector<TSeen> seen;
    ASSERT_TRUE(Load(*cfg, seen));
    EXPECT_EQ(PosSettings.DeskNumber, 3);
    EXPECT_EQ(PosSettings.SyncPrinting, 1);
    EXPECT_STREQ(PosSettings.IncomingFolder, "D:\\IN");
    // The saved settings replaced the first record in place, so the file is still 4 + 880 bytes
    // long.
    EXPECT_EQ(cfg->FileSize(), 884u);
}

namespace {
// The parts of a device object that the configuration manager stores.
struct TFakeDevice {
    // Holds 0 until the device is stored. AddDeviceRecord puts the record's key here and refuses a
    // device that already has one.
    std::int32_t Key = 0;
    std::string Path;
    std::vector<std::uint8_t> Block;
    TDeviceInfo InfoBlock{};
    std::int32_t OwnerKey() const { return Key; }
    void SetOwnerKey(std::int32_t k) { Key = k; }
    const std::string& DriverPath() const { return Path; }
    std::vector<std::uint8_t>& Settings() { return Block; }
    const TDeviceInfo& Info() const { return InfoBlock; }
};
}  // namespace

TEST_F(ConfigFixture, DeviceRecordHoldsThePathAndTheSettingsBlock) {
    TFakeDevice dev;
    dev.Path = "C:\\POS\\Zelta240MK.dll";
    // Equal to the size of Block below; with the 260-byte path area it makes the 584-byte body
    // checked further down.
    dev.InfoBlock.SettingsSize = 324;
    dev.Block = Filled(324, 40);
    auto cfg = Open();
    ASSERT_TRUE(cfg->AddDeviceRecord(dev));
    EXPECT_EQ(dev.Key, 884);
    EXPECT_FALSE(cfg->AddDeviceRecord(dev));  // stored already

    dev.Path = "/opt/torvane/libZelta240MK.so";
    dev.Block[0] = 0xEE;
    ASSERT_TRUE(cfg->UpdateDeviceRecord(dev));

    std::vector<TSeen> seen;
    ASSERT_TRUE(Load(*cfg, seen));
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].Body.size(), 584u);
    EXPECT_STREQ(reinterpret_cast<const char*>(seen[0].Body.data()), "/opt/torvane/libZelta240MK.so");
    // The path takes bytes 0 to 28 and its terminating zero byte 29, so the rest of the path area,
    // from byte 30 up to the settings at 260, must be zero.
    EXPECT_TRUE(std::all_of(seen[0].Body.begin() + 30, seen[0].Body.begin() + 260, [](auto c) { return c == 0; }));
    EXPECT_EQ(TBytes(seen[0].Body.begin() + 260, seen[0].Body.end()), dev.Block);

    ASSERT_TRUE(cfg->DeleteDeviceRecord(dev));
    seen.clear();
    ASSERT_TRUE(Load(*cfg, seen));
    // A deleted device record is still handed over by the scan, now with the deleted type.
    EXPECT_EQ(seen[0].Type, crDeleted);
}

TEST_F(ConfigFixture, UserRecordsGetTheirKeyAndTheDesksNextNumber) {
    auto cfg = Open();
    TUserRecord first = ConfiguredUser("Ivanova", "1111");
    EXPECT_EQ(cfg->AddUserRecord(first), 884);
    EXPECT_EQ(first.ConfigOffset, 884);
    EXPECT_EQ(first.UserNumber, 2311);
    // The caller has to put the stored user into Users itself. Numbering looks there, so without
    // this step 2311 would count as free for the next user.
    Users.AddUser(first);

    TUserRecord second = ConfiguredUser("Petrova", "2222");
    second.Tag = kTagUserRecord;  // taken over from the users file
    EXPECT_EQ(cfg->AddUserRecord(second), 884 + 132);
    EXPECT_EQ(second.UserNumber, 2312);
    Users.AddUser(second);

    EXPECT_EQ(cfg->AddUserRecord(second), 0);  // stored already
    TUserRecord builtIn = Users.BuiltInUser(2);
    EXPECT_EQ(cfg->AddUserRecord(builtIn), 0);
    // The refusal must leave the negative offset of a built-in user as it was.
    EXPECT_EQ(builtIn.ConfigOffset, -3);

    SetUserName(second, "Sidorova");
    EXPECT_TRUE(cfg->UpdateUserRecord(second));

    std::vector<TSeen> seen;
    ASSERT_TRUE(Load(*cfg, seen));
    ASSERT_EQ(seen.size(), 2u);
    TUserRecord stored;
    // Copied into a real TUserRecord instead of casting the pointer, since the vector holds plain
    // bytes.
    std::memcpy(&stored, seen[1].Body.data(), sizeof stored);
    EXPECT_EQ(UserName(stored), "Sidorova");
    // The body carries its own key, which has to agree with the place where the scan found the
    // record.
    EXPECT_EQ(stored.ConfigOffset, 884 + 132);
    EXPECT_EQ(stored.UserNumber, 2312);
    EXPECT_EQ(stored.Tag, kTagUserRecord);
}

TEST_F(ConfigFixture, FailedUserAppendRestoresTheRecord) {
    plat::TFile holder;
    WriteFile(PosDat(), DefaultFile());
    ASSERT_TRUE(holder.Open(PosDat(), plat::TOpenMode::ReadWrite, true));
    auto cfg = Open();  // cannot open the held file: every write fails
    TUserRecord u = ConfiguredUser("X", "1");
    // A number other than 0 shows that the caller's own value is back after the failed write, and
    // not a cleared field or a newly given number.
    u.UserNumber = 123;
    EXPECT_EQ(cfg->AddUserRecord(u), 0);
    EXPECT_EQ(u.ConfigOffset, 0);
    EXPECT_EQ(u.UserNumber, 123);
}

TEST_F(ConfigFixture, RenumberingMovesConfiguredUsersToTheNewDeskAndStoresThem) {
    auto cfg = Open();
    for (const char* code : {"11", "22"}) {
        TUserRecord u = ConfiguredUser("U", code);
        ASSERT_NE(cfg->AddUserRecord(u), 0);
        Users.AddUser(u);
    }
    EXPECT_EQ(Users.ConfigUsers()[0]->UserNumber, 2311);
    EXPECT_EQ(Users.ConfigUsers()[1]->UserNumber, 2312);
    // The position inside the desk's block is kept: 2311 is the first number for desk 7, so it
    // becomes 991, the first for desk 3. The manager is passed in because the changed records are
    // rewritten in POS.dat, as the scan below checks.
    Users.RenumberUsers(7, 3, *cfg);
    EXPECT_EQ(Users.ConfigUsers()[0]->UserNumber, 991);
    EXPECT_EQ(Users.ConfigUsers()[1]->UserNumber, 992);
    EXPECT_EQ(Users.BuiltInUser(0).UserNumber, 65533);

    std::vector<TSeen> seen;
    ASSERT_TRUE(Load(*cfg, seen));
    ASSERT_EQ(seen.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        TUserRecord stored;
        std::memcpy(&stored, seen[i].Body.data(), sizeof stored);
        EXPECT_EQ(stored.UserNumber, 991 + i);
    }
}

TEST_F(ConfigFixture, BuiltInLoginCodesNeverReachTheFile) {
    WriteText(Program.File("Torvane.ini"), "AdministratorCode=ADM-SECRET-1\n");
    // The codes are read from the program folder while this object is built, so the ini file has
    // to be there first. The fixture's own Users was built without it.
    TUserManager users(ReadBuiltInCodes(BuiltInCodesPath(Program.Str())));
    {
        TConfigManager cfg(Program.Str(), Work.Str(), users);
        TUserRecord u = ConfiguredUser("U", "77");
        ASSERT_NE(cfg.AddUserRecord(u), 0);
    }
    // The text keeps the file's raw bytes, zeros included, so the search below covers record
    // headers and bodies to the end of the file.
    const std::string file = ReadText(PosDat());
    for (const char* code : {"ADM-SECRET-1", "846305291", "530948162"}) {
        EXPECT_EQ(file.find(code), std::string::npos) << code;
    }
    for (auto& n : View.Notes) EXPECT_EQ(n.Text.find("ADM-SECRET-1"), std::string::npos);
}
