// The shift file: layout, structure check, user blocks, documents and totals,
// and what a failed or interrupted write leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ShiftTestUtil.h"

using namespace shifttest;

namespace {

// A structure error is expected as this text followed by the last 12 characters of the file path,
// and in some cases by kSecondActive. The comparisons are exact, so the spaces and line breaks
// inside these constants count.
const std::string kStructure = "Некорректная структура файла данных смены : ";
const std::string kSecondActive = "\r\n - обнаружено более одного активного пользователя! ";
const std::string kNoActiveUser = "Нет активного пользователя !";
const std::string kFormat = "Ошибка в формате чека!\r\nДокумент не будет добавлен!";

// The start values are not zero, so a total that is overwritten can be told from one that is added
// to. With DocCounter at 100 the first document becomes number 101, and the tests use fiscal
// number 57 as the one after 56.
TShiftRecord SampleHeader() {
    TShiftRecord h{};
    h.Tag = kTagShiftRecord;
    h.DeskNumber = 7;
    h.ShiftNumber = 12;
    h.DocCounter = 100;
    h.LastFiscalNumber = 56;
    h.Totals[0] = Rub(1000);
    h.Totals[pmCash] = Rub(250);
    h.Status = ssOpen;
    return h;
}

// The name is given as six single bytes, the same ones the golden-bytes test expects at offset 16
// of the stored block. User number 65535 fills 16 bits and appears there as ff ff 00 00.
TUserRecord Cashier() { return MakeUser(ulCashier, "\xea\xe0\xf1\xf1\xe8\xf0", "530948162", 65535); }

// One line, no client and one cash payment, so the receipt takes 128 + 112 + 80 = 320 bytes. The
// change is worked out as paid minus sum: a sum of 150 paid with 200 gives 50.
TBytes CashReceipt(TMoney sum, TMoney paid, std::int32_t fiscal) {
    return MakeReceipt({MakeLine(1, "A", 10000, sum)}, nullptr, {MakePayment(pmCash, paid)}, sum, paid - sum, fiscal);
}

// A file made by hand: header, then blocks given as raw records.
struct TFileBuilder {
    TBytes Bytes;
    // Calls append in the order they are chained and check nothing, which is what lets the cases
    // build damaged files. Any change to the header has to be made on the record passed in here.
    explicit TFileBuilder(const TShiftRecord& h = SampleHeader()) { AppendRecord(Bytes, h); }
    TFileBuilder& User(std::uint32_t tag) {
        TUserRecord u = Cashier();
        // The manager stores the login code as zeros, so a hand-made block has to look the same.
        std::memset(u.LoginCode, 0, sizeof u.LoginCode);
        // The tag is taken as given and holds both the record kind (2 in the top byte) and the
        // length, so a case can claim a length that does not match the bytes written.
        u.Tag = tag;
        AppendRecord(Bytes, u);
        return *this;
    }
    // With the default body a document is 128 + 4 = 132 bytes, or 0x84, so tag 0x03000084 is the
    // one that fits. The tag is not derived from bodyBytes, so a caller who changes one has to
    // adjust the other.
    TFileBuilder& Doc(std::uint32_t tag, std::int32_t number, std::size_t bodyBytes = 4) {
        TDocumentHeader d{};
        d.Tag = tag;
        d.DocNumber = number;
        AppendRecord(Bytes, d);
        TBytes body(bodyBytes, 0);
        if (bodyBytes == 4) std::memcpy(body.data(), &kTagX1Marker, 4);
        Bytes.insert(Bytes.end(), body.begin(), body.end());
        return *this;
    }
};

class SessionTest : public TShiftTest {
protected:
    // The file name is exactly 12 characters long, so the 12 characters shown in a structure
    // message are the whole name and nothing of the directory.
    std::string Path() const { return Dir / "s0070012.cur"; }
    // A fresh file with the sample header and one open cashier block.
    void StartFile(TSessionManager& m) {
        // The header must be filled before the file is created, so that the file starts with the
        // sample counters. The user block then follows at offset 192. A failed ASSERT here leaves
        // only this helper, and the calling test runs on.
        m.Header = SampleHeader();
        ASSERT_TRUE(m.CreateShiftFile(Path()));
        ASSERT_TRUE(m.OpenUser(Cashier()));
    }
    TDocumentHeader HeaderOfBuffer(const TBytes& doc) {
        TDocumentHeader h;
        // The header is copied out because a byte buffer need not be aligned for the struct.
        std::memcpy(&h, doc.data(), sizeof h);
        return h;
    }
};

}  // namespace

// ------------------------------------------------------------------ layout

TEST_F(SessionTest, ShortStringsAreLengthPrefixedAndCutToNineteen) {
    char field[20];
    SetShortString(field, "abc");
    EXPECT_EQ(field[0], 3);
    EXPECT_EQ(std::string(field + 1, 3), "abc");
    EXPECT_EQ(ShortString(field), "abc");
    SetShortString(field, std::string(25, 'x'));
    // The field has 20 bytes: one for the length and 19 for characters. A 25-character string
    // therefore loses its last six.
    EXPECT_EQ(field[0], 19);
    EXPECT_EQ(ShortString(field), std::string(19, 'x'));
    // 200 does not fit a signed char and would read back as a negative number. Whichever way the
    // byte is read, the length must be held to 19 so that nothing beyond the field is touched.
    field[0] = static_cast<char>(200);  // damaged length byte
    EXPECT_EQ(ShortString(field).size(), 19u);
}

TEST_F(SessionTest, StatusNames) {
    EXPECT_STREQ(ShiftStatusNames[ssClosed], "закрыта");
    EXPECT_STREQ(ShiftStatusNames[ssOpen], "открыта");
    EXPECT_STREQ(ShiftStatusNames[ssBlocked], "заблокирована");
    EXPECT_STREQ(ShiftStatusNames[ssEmergencyCurrent], "аварийная текущая");
    EXPECT_STREQ(ShiftStatusNames[ssEmergencyArchived], "аварийная архивная");
}

TEST_F(SessionTest, UserBlockGoldenBytesOpenThenClosed) {
    TSessionManager m;
    StartFile(m);
    TBytes open = ReadBytes(Path());
    // 192 bytes of file header plus one user block of 128.
    ASSERT_EQ(open.size(), 320u);
    const TBytes expectedOpen = Hex(
        "00 00 00 02 01 00 00 00 01 00 00 00 fd ff ff ff"   // open tag, rights, level, config offset -3
        "ea e0 f1 f1 e8 f0 00 00 00 00 00 00 00 00 00 00"   // "кассир"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"   // login code zeroed from offset 56
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 ff ff 00 00 00 00 00 00"); // close time 0, user number 65535
    EXPECT_EQ(TBytes(open.begin() + 192, open.end()), expectedOpen);

    ASSERT_TRUE(m.CloseUser());
    TBytes closed = ReadBytes(Path());
    // Closing may change just two things in the block: the length in the tag and the eight bytes
    // of the close time at offset 112. Starting from the open image makes any other changed byte
    // fail the comparison.
    TBytes expectedClosed = expectedOpen;
    expectedClosed[0] = 0x80;  // tag 0x02000080: the block's own 128 bytes
    const TBytes closeTime = Hex("00 00 00 00 10 76 e6 40");
    std::copy(closeTime.begin(), closeTime.end(), expectedClosed.begin() + 112);
    EXPECT_EQ(TBytes(closed.begin() + 192, closed.end()), expectedClosed);
}

// ------------------------------------------------------- structure check

struct TStructureCase {
    const char* Name;
    std::function<TBytes()> Make;
    bool Opens;
    // Mostly the count matters here. Each entry stands for one structure message with the file
    // name, and only text after a '|' would be added to it. The placeholder "x" has no '|', so it
    // adds nothing.
    std::vector<std::string> Messages;  // error notes, in order (the file name appended)
};

class StructureCheck : public SessionTest, public ::testing::WithParamInterface<TStructureCase> {};

// The file is built inside the test and opened in the default mode, without recovery. After a
// refusal the manager must be empty again, with no file name and a zero header tag, so that no
// half-loaded state can be used.
TEST_P(StructureCheck, Opens) {
    const TStructureCase& c = GetParam();
    WriteBytes(Path(), c.Make());
    TSessionManager m;
    EXPECT_EQ(m.OpenShiftFile(Path()), c.Opens);
    std::vector<std::string> expected;
    for (const std::string& text : c.Messages) {
        const std::size_t cut = text.find('|');
        expected.push_back(kStructure + "s0070012.cur" + (cut == std::string::npos ? "" : text.substr(cut + 1)));
    }
    EXPECT_EQ(Errors(), expected);
    if (!c.Opens) {
        EXPECT_TRUE(m.FileName().empty());
        EXPECT_EQ(m.Header.Tag, 0u);
    }
}

// The number of messages shows how deep the check got. A bad file header is refused silently, a
// bad user block gives one message, and a bad document inside an open block gives two. The lengths
// sit just off the valid ones: 0xC1 is 193 for a 192-byte header, 0x40 is 64 and so less than a
// block header, 0x81 is 129 where 128 bytes remain, and 0x85 is 133 for a document of 132. A
// document length of zero would never move a walk forward.
INSTANTIATE_TEST_SUITE_P(
    Files, StructureCheck,
    ::testing::Values(
        TStructureCase{"HeaderOnly", [] { return TFileBuilder().Bytes; }, true, {}},
        TStructureCase{"ShortBy1", [] { TBytes b = TFileBuilder().Bytes; b.pop_back(); return b; }, false, {}},
        TStructureCase{"BadHeaderTag",
                       [] { TShiftRecord h = SampleHeader(); h.Tag = 0x010000C1; return TFileBuilder(h).Bytes; },
                       false, {}},
        TStructureCase{"ClosedBlock", [] { return TFileBuilder().User(0x02000080).Bytes; }, true, {}},
        TStructureCase{"OpenBlockWithDocs",
                       [] { return TFileBuilder().User(kTagUserBlockOpen).Doc(0x03000084, 1).Doc(0x03000084, 2).Bytes; },
                       true, {}},
        TStructureCase{"BlockBadTag", [] { return TFileBuilder().User(0x05000080).Bytes; }, false, {"x"}},
        TStructureCase{"BlockLengthBelowHeader", [] { return TFileBuilder().User(0x02000040).Bytes; }, false, {"x"}},
        TStructureCase{"BlockLengthPastEnd", [] { return TFileBuilder().User(0x02000081).Bytes; }, false, {"x"}},
        TStructureCase{"BlockTrailingBytes",
                       [] { TBytes b = TFileBuilder().User(0x02000080).Bytes; b.resize(b.size() + 10, 1); return b; },
                       false, {"x"}},
        TStructureCase{"DocumentLengthZero",
                       [] { return TFileBuilder().User(kTagUserBlockOpen).Doc(0x03000000, 1).Bytes; }, false, {"x", "x"}},
        TStructureCase{"DocumentBadTag",
                       [] { return TFileBuilder().User(kTagUserBlockOpen).Doc(0x04000084, 1).Bytes; }, false, {"x", "x"}},
        TStructureCase{"DocumentPastEnd",
                       [] { return TFileBuilder().User(kTagUserBlockOpen).Doc(0x03000085, 1).Bytes; }, false, {"x", "x"}},
        TStructureCase{"TwoOpenBlocks",
                       [] { return TFileBuilder().User(kTagUserBlockOpen).User(kTagUserBlockOpen).Bytes; }, false,
                       {"x", "x"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An open block runs to the end of the file, so a second open block after it
// breaks the first one's document chain (two plain messages, above). Loading an
// open block other than the recorded active one adds the second message.
TEST_F(SessionTest, SecondOpenBlockIsReportedWhenLoaded) {
    // The closed block lies at 192 and the open one at 320, which opening the file records as the
    // active block.
    TBytes bytes = TFileBuilder().User(0x02000080).User(kTagUserBlockOpen).Bytes;
    WriteBytes(Path(), bytes);
    TSessionManager m;
    ASSERT_TRUE(m.OpenShiftFile(Path()));
    EXPECT_EQ(m.ActiveUserOffset, 192 + 128);
    m.ActiveUserOffset = 192;  // as if another block had been recorded as active
    EXPECT_FALSE(m.LoadUser(192 + 128));
    EXPECT_EQ(Errors(), std::vector<std::string>{kStructure + "s0070012.cur" + kSecondActive});
    // After the refusal no block is loaded, but the recorded offset stays at 192. The failed load
    // must not make the second block the active one.
    EXPECT_FALSE(m.UserLoaded());
    EXPECT_EQ(m.ActiveUserOffset, 192);
}

TEST_F(SessionTest, EmptyFileWalksAtOnceAndRefusesDocuments) {
    WriteBytes(Path(), TFileBuilder().Bytes);
    TSessionManager m;
    ASSERT_TRUE(m.OpenShiftFile(Path()));
    int calls = 0;
    // With no blocks the walk ends at once and still counts as complete, so the result is true
    // although the callback never ran.
    EXPECT_TRUE(m.EnumUsers([&](TSessionManager&) { ++calls; return false; }));
    EXPECT_EQ(calls, 0);
    TBytes doc = CashReceipt(Rub(10), Rub(10), 57);
    EXPECT_FALSE(m.AddDocument(doc.data(), doc.size()));
    EXPECT_EQ(Errors(), std::vector<std::string>{kNoActiveUser});
    EXPECT_EQ(ReadBytes(Path()).size(), 192u);
}

TEST_F(SessionTest, StructureMessageNamesTheWholePathWhenShort) {
    // The name "a.x" has three characters, so the message also shows the nine before it from the
    // directory. The cut is made by length and not at a path separator. The expected text below
    // relies on the whole path having at least 12 characters.
    const std::string shortName = Dir / "a.x";
    WriteBytes(shortName, TFileBuilder().User(0x05000080).Bytes);
    TSessionManager m;
    EXPECT_FALSE(m.OpenShiftFile(shortName));
    ASSERT_EQ(Errors().size(), 1u);
    // The path is longer than 12 characters: its last 12 are shown.
    EXPECT_EQ(Errors()[0], kStructure + shortName.substr(shortName.size() - 12));
}

// ------------------------------------------------------------ user blocks

TEST_F(SessionTest, OpenUserAndCloseUserTagsAndLengths) {
    TSessionManager m;
    m.Header = SampleHeader();
    ASSERT_TRUE(m.CreateShiftFile(Path()));
    // The size before OpenUser is the offset at which the new block must start, here 192.
    const std::int64_t n = m.FileSize();
    ASSERT_TRUE(m.OpenUser(Cashier()));
    EXPECT_EQ(m.UserOffset, n);
    EXPECT_EQ(m.ActiveUserOffset, n);
    EXPECT_EQ(m.UserLength, 128);
    EXPECT_TRUE(m.UserOpen);
    TBytes bytes = ReadBytes(Path());
    std::uint32_t tag;
    std::memcpy(&tag, bytes.data() + n, 4);
    // While a block is open its stored tag has length zero, and the real length is known only in
    // memory. The tag gets its length when the block is closed.
    EXPECT_EQ(tag, 0x02000000u);

    TBytes a = CashReceipt(Rub(10), Rub(10), 101);
    TBytes b = CashReceipt(Rub(20), Rub(50), 102);
    ASSERT_TRUE(m.AddDocument(a.data(), a.size()));
    ASSERT_TRUE(m.AddDocument(b.data(), b.size()));
    EXPECT_EQ(m.UserLength, static_cast<std::int64_t>(128 + a.size() + b.size()));
    ASSERT_TRUE(m.CloseUser());
    EXPECT_EQ(m.ActiveUserOffset, 0);
    EXPECT_FALSE(m.UserLoaded());

    bytes = ReadBytes(Path());
    TUserRecord stored;
    std::memcpy(&stored, bytes.data() + n, sizeof stored);
    // Two receipts of 320 bytes each make the block 128 + 640 = 768 bytes long, so the stored tag
    // is 0x02000300.
    EXPECT_EQ(stored.Tag, 0x02000000u + 128 + a.size() + b.size());
    EXPECT_EQ(stored.CloseTime, kNow);
    // The code handed to OpenUser must not reach the file, so all 44 bytes are zero.
    EXPECT_EQ(std::string(stored.LoginCode, 44), std::string(44, '\0'));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionTest, OpenBlockLeftByAStopIsClosedByTheNextOpenUser) {
    {
        // The inner scope destroys the first manager without CloseUser. Destroying it must leave
        // the block open on disk, because that is the state the second manager has to take up.
        TSessionManager m;
        StartFile(m);
        TBytes a = CashReceipt(Rub(10), Rub(10), 101);
        ASSERT_TRUE(m.AddDocument(a.data(), a.size()));
    }  // the program stops with the block open
    TSessionManager m;
    ASSERT_TRUE(m.OpenShiftFile(Path()));
    EXPECT_EQ(m.ActiveUserOffset, 192);
    EXPECT_TRUE(m.UserOpen);
    // The tag of an open block holds no length, so the length is taken from the end of the file:
    // 128 + 320 = 448 bytes.
    EXPECT_EQ(m.UserLength, m.FileSize() - 192);
    // The length is saved before OpenUser because the new block makes the file longer. OpenUser
    // first closes the old block with tag 0x020001C0 and then puts the new one at 192 + 448 = 640.
    const std::int64_t firstLength = m.FileSize() - 192;
    ASSERT_TRUE(m.OpenUser(MakeUser(ulSeniorCashier, "S", "846305291", 65534)));
    EXPECT_EQ(m.ActiveUserOffset, 192 + firstLength);
    TBytes bytes = ReadBytes(Path());
    std::uint32_t tag;
    std::memcpy(&tag, bytes.data() + 192, 4);
    EXPECT_EQ(tag, MakeTag(2, static_cast<std::uint32_t>(firstLength)));
    // Both blocks walk; the file reopens.
    TSessionManager again;
    EXPECT_TRUE(again.OpenShiftFile(Path()));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionTest, CloseUserRefusesAnOpenBlockThatIsNotTheActiveOne) {
    TSessionManager m;
    StartFile(m);
    m.ActiveUserOffset = 999;  // as if another block had been recorded
    EXPECT_FALSE(m.CloseUser());
    EXPECT_EQ(Errors(), std::vector<std::string>{kStructure + "s0070012.cur" + kSecondActive});
    // The refused block is unloaded, while the recorded offset is left for the caller as it was.
    // LoadUser behaves the same way on this conflict.
    EXPECT_FALSE(m.UserLoaded());
    EXPECT_EQ(m.ActiveUserOffset, 999);
}

TEST_F(SessionTest, EnsureNoActiveUserClosesTheRecordedBlock) {
    TSessionManager m;
    StartFile(m);
    EXPECT_TRUE(m.EnsureNoActiveUser());  // loaded block open: it is closed
    EXPECT_EQ(m.ActiveUserOffset, 0);
    // A second call finds no active block and still succeeds, so callers need not check first.
    EXPECT_TRUE(m.EnsureNoActiveUser());
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path()));
    EXPECT_EQ(r.ActiveUserOffset, 0);
    EXPECT_FALSE(r.UserOpen);
}

// --------------------------------------------------------------- documents

TEST_F(SessionTest, DocumentsGetConsecutiveNumbersWhateverTheCallerWrote) {
    TSessionManager m;
    StartFile(m);
    // The last arguments, 500 here and 7 below, are the document numbers set by the caller.
    // AddDocument replaces them with the counter plus one, giving 101 and 102.
    TBytes a = MakeReceipt({MakeLine(1, "A", 10000, Rub(5))}, nullptr, {MakePayment(pmCash, Rub(5))}, Rub(5), 0, 57, 500);
    TBytes b = MakeReceipt({MakeLine(1, "A", 10000, Rub(5))}, nullptr, {MakePayment(pmCash, Rub(5))}, Rub(5), 0, 58, 7);
    ASSERT_TRUE(m.AddDocument(a.data(), a.size()));
    ASSERT_TRUE(m.AddDocument(b.data(), b.size()));
    // The number and the final tag are written into the caller's own buffer, which is how a caller
    // learns them. For these 320-byte receipts the tag becomes 0x03000140.
    EXPECT_EQ(HeaderOfBuffer(a).DocNumber, 101);
    EXPECT_EQ(HeaderOfBuffer(b).DocNumber, 102);
    EXPECT_EQ(HeaderOfBuffer(b).Tag, MakeTag(3, static_cast<std::uint32_t>(b.size())));
    EXPECT_EQ(m.Header.DocCounter, 102);
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path()));
    EXPECT_EQ(r.Header.DocCounter, 102);
    EXPECT_TRUE(r.FindDocument(101));
    EXPECT_TRUE(r.FindDocument(102));
}

TEST_F(SessionTest, DocumentTagMustBeExactlyNew) {
    TSessionManager m;
    StartFile(m);
    TBytes a = CashReceipt(Rub(5), Rub(5), 57);
    // The lowest byte of the tag comes first in the buffer, so this gives the tag a length. A new
    // document must come with length zero. This refusal shows no message, unlike the format errors
    // below.
    a[0] = 0x80;  // tag 0x03000080
    EXPECT_FALSE(m.AddDocument(a.data(), a.size()));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(m.Header.DocCounter, 100);
}

struct TFormatCase {
    const char* Name;
    int SizeDelta;  // bytes added to or cut from the right size
    bool Accepted;
};

class ReceiptFormat : public SessionTest, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(ReceiptFormat, SizeMustMatchTheCounts) {
    TSessionManager m;
    StartFile(m);
    const TClientBlock client = MakeClient("7700123", "Client", 5 * kPercent);
    TBytes doc = MakeReceipt({MakeLine(1, "A", 10000, Rub(10)), MakeLine(2, "B", 10000, Rub(20))}, &client,
                             {MakePayment(pmCash, Rub(30))}, Rub(30), 0, 57);
    ASSERT_EQ(doc.size(), 536u);  // 128 + 2 x 112 + 104 + 80
    // The counts in the header stay as they were and only the buffer changes size. Cutting 80
    // bytes removes the whole payment record, although the header still claims one.
    doc.resize(static_cast<std::size_t>(536 + GetParam().SizeDelta), 0);
    const TShiftRecord before = m.Header;
    const std::int64_t sizeBefore = m.FileSize();
    EXPECT_EQ(m.AddDocument(doc.data(), doc.size()), GetParam().Accepted);
    if (GetParam().Accepted) {
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(m.Header.DocCounter, 101);
    } else {
        EXPECT_EQ(Errors(), std::vector<std::string>{kFormat});
        // A refused receipt must leave no trace: the header is compared byte for byte, and the
        // size is checked both as the manager knows it and on disk.
        EXPECT_EQ(std::memcmp(&m.Header, &before, sizeof before), 0);
        EXPECT_EQ(m.FileSize(), sizeBefore);
        EXPECT_EQ(static_cast<std::int64_t>(ReadBytes(Path()).size()), sizeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceiptFormat,
                         ::testing::Values(TFormatCase{"Exact", 0, true}, TFormatCase{"OneShort", -1, false},
                                           TFormatCase{"OneOver", 1, false},
                                           TFormatCase{"WithoutPayment", -80, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SessionTest, PaymentWithoutATotalSlotIsRefused) {
    TSessionManager m;
    StartFile(m);
    // The means is used as an index into the ten totals, and slot 0 already holds the sales sum,
    // so only 1 to 9 are valid. The list takes the values next to both ends and one far outside.
    for (TPaymentMeans means : {0, 10, -1, 1000}) {
        // Notes pile up between calls, so they are cleared for each pass to see just its own
        // message.
        View.Notes.clear();
        TBytes doc = MakeReceipt({MakeLine(1, "A", 10000, Rub(5))}, nullptr, {MakePayment(means, Rub(5))}, Rub(5), 0, 57);
        EXPECT_FALSE(m.AddDocument(doc.data(), doc.size())) << means;
        EXPECT_EQ(Errors(), std::vector<std::string>{kFormat});
    }
    // Unregistered lines skip the size check, but the payments must still fit.
    TSaleLine unregistered = MakeLine(1, "A", 10000, Rub(5));
    unregistered.Tag = kTagSaleLineNew;
    TBytes doc = MakeReceipt({unregistered}, nullptr, {MakePayment(pmCash, Rub(5))}, Rub(5), 0, 57);
    TDocumentHeader h = HeaderOfBuffer(doc);
    // Three payments would need 240 bytes where the buffer has 80. Without this check the totals
    // would be read from beyond the buffer.
    h.PaymentCount = 3;  // more payments than the buffer holds
    std::memcpy(doc.data(), &h, sizeof h);
    EXPECT_FALSE(m.AddDocument(doc.data(), doc.size()));
    EXPECT_EQ(m.Header.DocCounter, 100);
}

struct TTotalsCase {
    const char* Name;
    TBytes Doc;
    TMoney Sales, Card, Cash;   // changes of Totals[0], [1], [8]
    std::int32_t LastFiscal;
};

class Totals : public SessionTest, public ::testing::WithParamInterface<TTotalsCase> {};

TEST_P(Totals, FollowTheDocument) {
    const TTotalsCase& c = GetParam();
    TSessionManager m;
    StartFile(m);
    // AddDocument writes the number and tag into the buffer, and the parameter is const, so each
    // test works on a copy.
    TBytes doc = c.Doc;
    ASSERT_TRUE(m.AddDocument(doc.data(), doc.size()));
    const TShiftRecord base = SampleHeader();
    EXPECT_EQ(m.Header.Totals[0] - base.Totals[0], c.Sales);
    EXPECT_EQ(m.Header.Totals[pmCard] - base.Totals[pmCard], c.Card);
    EXPECT_EQ(m.Header.Totals[pmCash] - base.Totals[pmCash], c.Cash);
    EXPECT_EQ(m.Header.LastFiscalNumber, c.LastFiscal);
    EXPECT_EQ(m.Header.LastDocTime, kNow);
    // The header in the file says the same.
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path()));
    // The comparison covers the whole record, so it also catches a field that was changed in
    // memory but not written to the file.
    EXPECT_EQ(std::memcmp(&r.Header, &m.Header, sizeof m.Header), 0);
}

TBytes ReturnDoc(TMoney total, TPaymentMeans means) {
    // The sum in the header is negative while the payment amount stays positive, so the direction
    // of the payment comes from the document kind. The fiscal number is 0.
    TBytes d = MakeReceipt({MakeLine(1, "A", 10000, total)}, nullptr, {MakePayment(means, total)}, -total, 0, 0);
    // Offset 40 of the document header holds the kind. It is set in the finished bytes, after
    // MakeReceipt has built the rest.
    d[40] = dkReturn;
    return d;
}

// Change comes out of the cash total: in CardAndCash, 100 by card and 250 in cash with 50 change
// add 300 to sales, 100 to card and 200 to cash. A return lowers the total of its means but leaves
// sales alone, and its fiscal number 0 keeps the last one at 56. A cancelled receipt moves no
// money yet still takes fiscal number 57.
INSTANTIATE_TEST_SUITE_P(
    Documents, Totals,
    ::testing::Values(
        TTotalsCase{"CashWithChange", CashReceipt(Rub(150), Rub(200), 57), Rub(150), 0, Rub(150), 57},
        TTotalsCase{"Card",
                    MakeReceipt({MakeLine(1, "A", 10000, Rub(99.9))}, nullptr, {MakePayment(pmCard, Rub(99.9), "4276=1")},
                                Rub(99.9), 0, 57),
                    Rub(99.9), Rub(99.9), 0, 57},
        TTotalsCase{"CardAndCash",
                    MakeReceipt({MakeLine(1, "A", 10000, Rub(300))}, nullptr,
                                {MakePayment(pmCard, Rub(100)), MakePayment(pmCash, Rub(250))}, Rub(300), Rub(50), 58),
                    Rub(300), Rub(100), Rub(200), 58},
        TTotalsCase{"ReturnInCash", ReturnDoc(Rub(30), pmCash), 0, 0, -Rub(30), 56},
        TTotalsCase{"ReturnToCard", ReturnDoc(Rub(30), pmCard), 0, -Rub(30), 0, 56},
        TTotalsCase{"CancelledReceipt", CashReceipt(0, 0, 57), 0, 0, 0, 57}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SessionTest, FindDocumentMissLeavesTheLastDocumentLoaded) {
    TSessionManager m;
    StartFile(m);
    for (int i = 0; i < 3; ++i) {
        TBytes d = CashReceipt(Rub(1 + i), Rub(1 + i), 57 + i);
        ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    }
    // Opening the second user closes the first block, so documents 101 to 103 lie in a closed
    // block and 104 in the open one. The search has to cross from one block to the other.
    ASSERT_TRUE(m.OpenUser(MakeUser(ulCashier, "B", "1", 2311)));
    TBytes d = CashReceipt(Rub(9), Rub(9), 60);
    ASSERT_TRUE(m.AddDocument(d.data(), d.size()));

    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path()));
    EXPECT_TRUE(r.FindDocument(102));
    EXPECT_EQ(r.DocHeader.DocNumber, 102);
    EXPECT_EQ(r.UserOffset, 192);
    // The search fails only after walking all blocks, so the last document read, 104, stays
    // loaded. Callers must check the result before they use DocHeader. 99 lies just below the
    // first number and 105 just above the last, whose end is also the end of the file.
    for (std::int32_t missing : {0, 99, 105, -1}) {
        EXPECT_FALSE(r.FindDocument(missing)) << missing;
        EXPECT_EQ(r.DocHeader.DocNumber, 104) << missing;
        EXPECT_EQ(r.DocOffset + r.DocLength, r.FileSize());
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionTest, RewriteDocumentOnlyOverTheLoadedDocument) {
    TSessionManager m;
    StartFile(m);
    TBytes d = CashReceipt(Rub(10), Rub(10), 57);
    ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    TBytes d2 = CashReceipt(Rub(20), Rub(20), 58);
    ASSERT_TRUE(m.AddDocument(d2.data(), d2.size()));

    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path()));
    ASSERT_TRUE(r.FindDocument(101));
    TBytes stored(static_cast<std::size_t>(r.DocLength));
    // FindDocument has already loaded the 128-byte header, and ReadDocumentBody supplies the rest.
    // Together they give the full stored image that RewriteDocument expects.
    std::memcpy(stored.data(), &r.DocHeader, sizeof r.DocHeader);
    ASSERT_TRUE(r.ReadDocumentBody(stored.data() + 128, stored.size() - 128));
    const TBytes fileBefore = ReadBytes(Path());

    TBytes wrong = stored;
    const std::int32_t otherNumber = 102;
    // Offset 4 holds the document number. Number 102 does exist in the file, but 101 is the one
    // loaded, so writing this image would put it over the wrong document.
    std::memcpy(wrong.data() + 4, &otherNumber, 4);
    wrong[128 + 104] = 0x55;  // returned quantity of the line
    EXPECT_FALSE(r.RewriteDocument(wrong.data(), wrong.size()));
    TBytes longer = stored;
    // One extra byte would run into the next document, so a rewrite must keep the stored length
    // exactly.
    longer.push_back(0);
    EXPECT_FALSE(r.RewriteDocument(longer.data(), longer.size()));
    EXPECT_EQ(ReadBytes(Path()), fileBefore);

    stored[128 + 104] = 0x55;
    EXPECT_TRUE(r.RewriteDocument(stored.data(), stored.size()));
    TBytes after = ReadBytes(Path());
    EXPECT_EQ(after.size(), fileBefore.size());
    // Offset 232 lies in the first line record, which starts at 128. The byte must change there
    // while the file keeps its size.
    EXPECT_EQ(after[static_cast<std::size_t>(r.DocOffset) + 128 + 104], 0x55);
}

// Reads come from a window of the file read ahead; what another handle
// rewrites is seen by the next walk, and by reads after this handle's own
// writes, never from the window read before.
TEST_F(SessionTest, ReadsAfterAWriteOrANewWalkSeeTheFileAsItIsNow) {
    TSessionManager m;
    StartFile(m);
    for (int i = 0; i < 3; ++i) {
        TBytes d = CashReceipt(Rub(10 + i), Rub(10 + i), 57 + i);
        ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    }
    auto sums = [](TSessionManager& s) {
        std::vector<TMoney> seen;
        // A callback returns false to let the walk go on. The inner result is negated so that an
        // inner walk returning false makes this callback return true and does not pass for a
        // complete one.
        EXPECT_TRUE(s.EnumUsers([&](TSessionManager& u) {
            return !u.EnumDocuments([&](TSessionManager& d) {
                seen.push_back(d.DocHeader.Sum);
                return false;
            });
        }));
        return seen;
    };
    TSessionManager reader;
    // The reader opens the file while the writer still holds it, so both handles work on one file
    // at the same time.
    ASSERT_TRUE(reader.OpenShiftFile(Path(), faReadOnly));
    EXPECT_EQ(sums(reader), (std::vector<TMoney>{Rub(10), Rub(11), Rub(12)}));

    // The writer rewrites the second document in place.
    ASSERT_TRUE(m.FindDocument(102));
    TBytes stored(static_cast<std::size_t>(m.DocLength));
    std::memcpy(stored.data(), &m.DocHeader, sizeof m.DocHeader);
    ASSERT_TRUE(m.ReadDocumentBody(stored.data() + 128, stored.size() - 128));
    const TMoney changed = Rub(99);
    // Only the sum in the header changes, and the line and payment keep 11. RewriteDocument
    // accepts this, as the expectation below shows, so the test can use the sum as a marker.
    std::memcpy(stored.data() + offsetof(TDocumentHeader, Sum), &changed, sizeof changed);
    ASSERT_TRUE(m.RewriteDocument(stored.data(), stored.size()));
    // The writer's own reads follow its write.
    ASSERT_TRUE(m.FindDocument(102));
    EXPECT_EQ(m.DocHeader.Sum, Rub(99));

    // This is the same reader object as before, without reopening. The new walk must drop what was
    // read ahead during the first one, or the second sum would still be 11.
    EXPECT_EQ(sums(reader), (std::vector<TMoney>{Rub(10), Rub(99), Rub(12)}));
    EXPECT_TRUE(reader.FindDocument(102));
    EXPECT_EQ(reader.DocHeader.Sum, Rub(99));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionTest, StoredDocumentsAreCheckedWhenRead) {
    TSessionManager m;
    StartFile(m);
    const TClientBlock client = MakeClient("77", "C", 0);
    TBytes d = MakeReceipt({MakeLine(1, "A", 10000, Rub(10))}, &client, {MakePayment(pmCash, Rub(10))}, Rub(10), 0, 57);
    ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path()));
    ASSERT_TRUE(r.FindDocument(101));
    TStoredDocument sd;
    ASSERT_TRUE(r.ReadDocument(sd));
    EXPECT_EQ(sd.Lines.size(), 1u);
    EXPECT_TRUE(sd.HasClient);
    EXPECT_STREQ(sd.Client.CardCode, "77");
    ASSERT_EQ(sd.Payments.size(), 1u);
    EXPECT_EQ(sd.Payments[0].Amount, Rub(10));

    // Damaged copies: counts that do not fit, a means outside 1..9.
    struct TDamage {
        std::size_t Offset;
        std::int32_t Value;
    };
    // The payment record starts after the header, one line and the client, at 344, and its means
    // follows the 4-byte tag, at 348.
    const std::size_t meansOffset = 128 + 112 + 104 + 4;
    // Offsets 32 and 36 hold counts, and the document has one line and one payment, so 2 and 5
    // claim more than there is. 0x40000000 times a record size of 80 or 112 is a multiple of 2^32,
    // so a size worked out in 32 bits would wrap to 0 and seem to fit.
    for (TDamage damage : {TDamage{32, 2}, TDamage{32, -1}, TDamage{36, 5}, TDamage{36, 0x40000000},
                           TDamage{meansOffset, 0}, TDamage{meansOffset, 12}}) {
        // After AddDocument the buffer holds the stored form with its final tag and number, so the
        // damaged value is the only thing wrong with each copy.
        TBytes bad = d;
        std::memcpy(bad.data() + damage.Offset, &damage.Value, 4);
        TStoredDocument out;
        EXPECT_FALSE(ParseStoredDocument(bad.data(), bad.size(), out)) << damage.Offset << " " << damage.Value;
    }
}

// ------------------------------------------------------- failed appends

// Fails the n-th write after letting `Partial` bytes of it reach the file.
class TFailingSession : public TSessionManager {
public:
    // Writes are counted from zero, so -1 matches none. Setting FailAt to the current Writes makes
    // the next write fail, and Writes + 1 the one after it.
    int FailAt = -1;
    std::int64_t Partial = 0;
    int Writes = 0;

protected:
    bool WriteDurable(std::int64_t offset, const void* buffer, std::int64_t count) override {
        // The count goes up even on the failing write, so only that one fails. A second try goes
        // through without resetting FailAt.
        if (Writes++ == FailAt) {
            // The base version is named explicitly, so this write is not counted again. The caller
            // sees a plain failure either way, even though some bytes have reached the file.
            if (Partial > 0) TSessionManager::WriteDurable(offset, buffer, std::min(Partial, count));
            return false;
        }
        return TSessionManager::WriteDurable(offset, buffer, count);
    }
};

TEST_F(SessionTest, FailedAppendIsCutBackAndLeavesHeaderAsItWas) {
    // The cases stop before the first byte, after one byte, one byte short of the 128-byte
    // document header, and inside the line record that follows it.
    for (std::int64_t partial : {0, 1, 127, 200}) {
        SCOPED_TRACE(partial);
        // CreateShiftFile refuses an existing file, so the one from the previous pass has to go
        // first.
        std::filesystem::remove(Path());
        TFailingSession m;
        StartFile(m);
        TBytes first = CashReceipt(Rub(10), Rub(10), 57);
        ASSERT_TRUE(m.AddDocument(first.data(), first.size()));
        const TShiftRecord before = m.Header;
        const TBytes fileBefore = ReadBytes(Path());

        TBytes doc = CashReceipt(Rub(150), Rub(200), 58);
        const TBytes docBefore = doc;
        m.FailAt = m.Writes;
        m.Partial = partial;
        EXPECT_FALSE(m.AddDocument(doc.data(), doc.size()));
        EXPECT_EQ(std::memcmp(&m.Header, &before, sizeof before), 0);
        EXPECT_EQ(ReadBytes(Path()), fileBefore);
        EXPECT_EQ(m.FileSize(), static_cast<std::int64_t>(fileBefore.size()));
        // The number and tag already put into the buffer must be taken back as well. Otherwise the
        // retry would offer a tag that is no longer new and would be refused.
        EXPECT_EQ(doc, docBefore);  // the buffer can be tried again

        ASSERT_TRUE(m.AddDocument(doc.data(), doc.size()));
        // The failed try used up no number, so the retry gets 102, right after the 101 of the
        // first receipt.
        EXPECT_EQ(HeaderOfBuffer(doc).DocNumber, 102);
        TSessionManager r;
        ASSERT_TRUE(r.OpenShiftFile(Path()));
        EXPECT_EQ(r.Header.DocCounter, 102);
        // Cash grows by 10 from the first receipt and by 200 - 50 = 150 from the second. The
        // failed try is not counted.
        EXPECT_EQ(r.Header.Totals[pmCash], SampleHeader().Totals[pmCash] + Rub(160));
    }
}

TEST_F(SessionTest, FailedHeaderRewriteTakesTheDocumentBack) {
    TFailingSession m;
    StartFile(m);
    const TShiftRecord before = m.Header;
    const TBytes fileBefore = ReadBytes(Path());
    TBytes doc = CashReceipt(Rub(150), Rub(200), 57);
    // AddDocument writes the document first and the header second. If the header fails, the
    // document is already complete on disk and has to be cut off again, or it would stand in the
    // file without being counted in the totals.
    m.FailAt = m.Writes + 1;  // the append succeeds, the header rewrite fails
    EXPECT_FALSE(m.AddDocument(doc.data(), doc.size()));
    EXPECT_EQ(std::memcmp(&m.Header, &before, sizeof before), 0);
    EXPECT_EQ(ReadBytes(Path()), fileBefore);
    EXPECT_EQ(m.UserLength, 128);
    // A plain open without recovery must succeed, which shows that the failed call has cleaned up
    // after itself.
    TSessionManager r;
    EXPECT_TRUE(r.OpenShiftFile(Path()));
}

TEST_F(SessionTest, FailedCreateLeavesNoFile) {
    TFailingSession m;
    m.FailAt = 0;
    // Ten bytes of the header do reach the disk. The broken file must still be removed, since its
    // presence would make the next CreateShiftFile refuse the name.
    m.Partial = 10;
    EXPECT_FALSE(m.CreateShiftFile(Path()));
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_TRUE(m.FileName().empty());
    // An existing file is never replaced.
    WriteBytes(Path(), TBytes{1, 2, 3});
    TSessionManager other;
    EXPECT_FALSE(other.CreateShiftFile(Path()));
    EXPECT_EQ(ReadBytes(Path()), (TBytes{1, 2, 3}));
}

TEST_F(SessionTest, ReadOnlyFileIsNeverWritten) {
    {
        // The writing manager is gone before the read-only one opens, so the bytes compared below
        // can be changed by nobody else.
        TSessionManager m;
        StartFile(m);
    }
    const TBytes before = ReadBytes(Path());
    TSessionManager r;
    ASSERT_TRUE(r.OpenShiftFile(Path(), faReadOnly));
    TBytes d = CashReceipt(Rub(1), Rub(1), 57);
    EXPECT_FALSE(r.AddDocument(d.data(), d.size()));
    EXPECT_FALSE(r.WriteHeader());
    EXPECT_FALSE(r.OpenUser(Cashier()));
    EXPECT_EQ(ReadBytes(Path()), before);
}

// ------------------------------------------------------------ crash stops

// A receipt is appended; the file is then cut at every byte of that append, as
// a stop at that moment would leave it, and taken up again for writing.
TEST_F(SessionTest, StopAtEveryByteOfAnAppend) {
    TSessionManager m;
    StartFile(m);
    std::vector<std::int32_t> earlier;
    for (int i = 0; i < 2; ++i) {
        TBytes d = CashReceipt(Rub(10 + i), Rub(20), 57 + i);
        ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
        earlier.push_back(HeaderOfBuffer(d).DocNumber);
    }
    const TShiftRecord headerBefore = m.Header;
    const TBytes fileBefore = ReadBytes(Path());
    const TClientBlock client = MakeClient("1", "C", 0);
    // The receipt has every kind of part, so the cuts fall in each of them: 128 + 2 x 112 + 104 +
    // 2 x 80 = 616 bytes. The sum is 150 + 2 x 1 = 152, as quantity 20000 counts twice the price,
    // and 200 paid leaves 48 change.
    TBytes third = MakeReceipt({MakeLine(1, "A", 10000, Rub(150)), MakeLine(2, "B", 20000, Rub(1))}, &client,
                               {MakePayment(pmCard, Rub(100)), MakePayment(pmCash, Rub(100))}, Rub(152), Rub(48), 59);
    ASSERT_TRUE(m.AddDocument(third.data(), third.size()));
    const TShiftRecord headerAfter = m.Header;
    const TBytes fileAfter = ReadBytes(Path());
    m.CloseShiftFile();

    const std::string copy = Dir / "s0070099.cur";
    // The file grows from 960 to 1576 bytes and both ends are included, so there are 617 passes.
    // The first has nothing of the document and the last has all of it.
    for (std::size_t cut = fileBefore.size(); cut <= fileAfter.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Up to the whole document, the header is still the one before the append.
        TBytes bytes(fileAfter.begin(), fileAfter.begin() + static_cast<std::ptrdiff_t>(cut));
        // The document is written before the header, so a stop during the append leaves the old
        // header. The bytes taken from fileAfter hold the new one and must be put back.
        std::memcpy(bytes.data(), &headerBefore, sizeof headerBefore);
        WriteBytes(copy, bytes);
        View.Notes.clear();

        TSessionManager s;
        ASSERT_TRUE(s.OpenShiftFile(copy, faRecover));
        EXPECT_TRUE(View.Notes.empty());
        const bool whole = cut == fileAfter.size();
        // A torn document is dropped and the old header stays true. A whole one is kept, and
        // recovery brings the header up to it: the counter goes from 102 to 103 and the fiscal
        // number from 58 to 59.
        const TShiftRecord& expected = whole ? headerAfter : headerBefore;
        EXPECT_EQ(s.Header.DocCounter, expected.DocCounter);
        EXPECT_EQ(s.Header.LastFiscalNumber, expected.LastFiscalNumber);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(s.Header.Totals[k], expected.Totals[k]) << k;
        // Nothing before the append is lost.
        TBytes now = ReadBytes(copy);
        ASSERT_GE(now.size(), fileBefore.size());
        // The first 192 bytes are left out because recovery may rewrite the header when it catches
        // up.
        EXPECT_TRUE(std::equal(fileBefore.begin() + 192, fileBefore.end(), now.begin() + 192));
        for (std::int32_t n : earlier) EXPECT_TRUE(s.FindDocument(n)) << n;

        // The next document gets a number never given before.
        TBytes next = CashReceipt(Rub(1), Rub(1), expected.LastFiscalNumber + 1);
        ASSERT_TRUE(s.AddDocument(next.data(), next.size()));
        const std::int32_t given = HeaderOfBuffer(next).DocNumber;
        // This gives 103 after a torn document and 104 after a whole one. A torn document's number
        // may be used again, as that document is no longer in the file.
        EXPECT_EQ(given, expected.DocCounter + 1);
        EXPECT_GT(given, earlier.back());
        if (whole) {
            EXPECT_GT(given, HeaderOfBuffer(third).DocNumber);
        }
        s.CloseShiftFile();
        TSessionManager reopened;
        // The default mode does no recovery, so this shows that the file was really repaired on
        // disk and not just in memory.
        EXPECT_TRUE(reopened.OpenShiftFile(copy));
    }
}

TEST_F(SessionTest, ZerosLeftAtTheEndAreCutOnRecovery) {
    TSessionManager m;
    StartFile(m);
    TBytes d = CashReceipt(Rub(1), Rub(1), 57);
    ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    m.CloseShiftFile();
    TBytes bytes = ReadBytes(Path());
    const std::size_t good = bytes.size();
    // 300 zero bytes are longer than two document headers, so the tail is not simply too short to
    // read. It has to be recognised by its zero tag.
    bytes.resize(good + 300, 0);
    WriteBytes(Path(), bytes);
    TSessionManager s;
    ASSERT_TRUE(s.OpenShiftFile(Path(), faRecover));
    EXPECT_EQ(s.FileSize(), static_cast<std::int64_t>(good));
    EXPECT_TRUE(View.Notes.empty());
}

TEST_F(SessionTest, RecoveryLeavesRealDamageAlone) {
    // A closed block whose length runs past the end was not cut by a stop.
    WriteBytes(Path(), TFileBuilder().User(0x02000200).Bytes);
    const TBytes before = ReadBytes(Path());
    TSessionManager s;
    EXPECT_FALSE(s.OpenShiftFile(Path(), faRecover));
    EXPECT_EQ(ReadBytes(Path()), before);
    EXPECT_EQ(Errors().size(), 1u);
    // A torn document is cut only when the file is taken up for writing.
    View.Notes.clear();
    TBytes torn = TFileBuilder().User(kTagUserBlockOpen).Doc(0x03000084, 1).Bytes;
    // One byte of the 132 is missing, which faRecover would cut away. The other modes refuse the
    // file instead and leave the torn document in place.
    torn.resize(torn.size() - 1);
    WriteBytes(Path(), torn);
    EXPECT_FALSE(s.OpenShiftFile(Path(), faReadWrite));
    EXPECT_FALSE(s.OpenShiftFile(Path(), faReadOnly));
    EXPECT_EQ(ReadBytes(Path()), torn);
}

TEST_F(SessionTest, HeaderIsNotCaughtUpAfterACounterWasSetBack) {
    // Counters set back on purpose (the registrar's were taken) are not a stop
    // between two writes: more than one document lies above the counter.
    TSessionManager m;
    StartFile(m);
    for (int i = 0; i < 3; ++i) {
        TBytes d = CashReceipt(Rub(1), Rub(1), 57 + i);
        ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    }
    // Documents 102 and 103 now lie above the counter. A stop between the two writes of
    // AddDocument can leave only one there, and that single case is the one recovery counts in.
    m.Header.DocCounter = 101;
    ASSERT_TRUE(m.WriteHeader());
    const TShiftRecord written = m.Header;
    m.CloseShiftFile();
    TSessionManager s;
    ASSERT_TRUE(s.OpenShiftFile(Path(), faRecover));
    EXPECT_EQ(std::memcmp(&s.Header, &written, sizeof written), 0);
}

TEST_F(SessionTest, RecoveryDoesNotCutDocumentsBehindADamagedLength) {
    // A document in the middle of the open block whose length runs past the end
    // is damage, not a stop during the last append: the documents behind it stay.
    TSessionManager m;
    StartFile(m);
    std::vector<std::int64_t> offsets;
    for (int i = 0; i < 3; ++i) {
        // The file size before each append is the offset of the document about to be written: 320,
        // 640 and 960.
        offsets.push_back(m.FileSize());
        TBytes d = CashReceipt(Rub(10 + i), Rub(20), 57 + i);
        ASSERT_TRUE(m.AddDocument(d.data(), d.size()));
    }
    m.CloseShiftFile();
    TBytes bytes = ReadBytes(Path());
    // The first length is far beyond the file. The second equals the file size of 1280, so it
    // looks possible by itself, but counted from offset 640 it ends at 1920.
    for (std::uint32_t damagedTag : {0x03100000u, 0x03000000u + static_cast<std::uint32_t>(bytes.size())}) {
        SCOPED_TRACE(damagedTag);
        TBytes damaged = bytes;
        std::memcpy(damaged.data() + offsets[1], &damagedTag, 4);
        WriteBytes(Path(), damaged);
        View.Notes.clear();
        TSessionManager s;
        EXPECT_FALSE(s.OpenShiftFile(Path(), faRecover));
        EXPECT_FALSE(Errors().empty());
        // Cutting at the damaged document would also remove the third one, which is intact.
        // Recovery must therefore refuse the file and write nothing.
        EXPECT_EQ(ReadBytes(Path()), damaged);
    }
}
