// The shift file: a 192-byte header with the shift's counters and totals,
// then one block per registered user, each holding that user's documents.
// TSessionManager reads and writes one such file with positioned reads and
// writes; every append and every rewrite reaches the disk before it returns.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Autorize.h"
#include "Files.h"
#include "POSTypes.h"

static_assert(std::endian::native == std::endian::little, "shift files are little-endian");

// Record types of a shift file.
enum : std::uint32_t {
    rtShiftRecord = 1,
    rtUserBlock = 2,
    rtDocument = 3,
    rtSaleLine = 4,
    rtClientBlock = 5,
    rtPaymentLine = 6,
    rtCashRecord = 7,
    rtX1Marker = 9,
};
constexpr std::uint32_t kTagShiftRecord = 0x010000C0;
constexpr std::uint32_t kTagUserBlockOpen = 0x02000000;  // an open block has length 0
constexpr std::uint32_t kTagDocumentNew = 0x03000000;    // length filled in when appended
constexpr std::uint32_t kTagX1Marker = 0x09000004;

constexpr std::int64_t kShiftRecordSize = 192;
constexpr std::int64_t kUserBlockHeaderSize = 128;
constexpr std::int64_t kDocumentHeaderSize = 128;
constexpr std::int64_t kX1DocumentSize = 132;
constexpr std::int64_t kCashDocumentSize = 160;

// Status of a shift.
using TShiftStatus = std::int32_t;
enum : TShiftStatus {
    ssClosed = 0,
    ssOpen = 1,
    ssBlocked = 2,
    ssEmergencyCurrent = 3,
    ssEmergencyArchived = 4,
};
constexpr int kShiftStatusCount = 5;
// Display names (UTF-8), indexed by the status.
extern const char* const ShiftStatusNames[kShiftStatusCount];

// Kind of a stored document (TDocumentHeader::Kind). An X1 marker has kind 0
// and is told by its one record.
using TDocumentKind = std::uint8_t;
enum : TDocumentKind {
    dkSale = 0,
    dkReturn = 1,
    dkCashIn = 2,
    dkCashOut = 3,
};

// The shift header (192 bytes): the file's first record and the engine's
// current shift state.
struct TShiftRecord {
    std::uint32_t Tag;                 // 0x010000C0 in the file
    std::int32_t WordA;                // settings' WordA when the shift was started
    std::int32_t DeskNumber;
    std::int32_t ShiftNumber;
    std::int32_t ZCounter;             // registrar's Z counter at opening
    char RegistrarSerial[20];          // up to 16 characters, zero-terminated; the rest zero
    TDateTime OpenTime;
    std::int32_t OpenDocCounter;       // registrar's document counter at opening
    std::int32_t OpenFiscalNumber;     // registrar's last fiscal number at opening
    TMoney OpenRegistrarTotal;         // registrar's sales total at opening
    std::int32_t WordB;                // settings' WordB when the shift was started
    std::uint32_t Reserved68;
    TDateTime LastDocTime;             // when the last document was appended
    std::int32_t DocCounter;           // number of the last document appended
    std::int32_t LastFiscalNumber;
    TMoney Totals[10];                 // [0] registrar's sales total; [1..9] per payment means
    TMoney AnnulTotal;
    TMoney ReturnTotal;
    TShiftStatus Status;
    std::uint32_t Reserved188;
};
static_assert(sizeof(TShiftRecord) == 192);
static_assert(offsetof(TShiftRecord, Tag) == 0);
static_assert(offsetof(TShiftRecord, WordA) == 4);
static_assert(offsetof(TShiftRecord, DeskNumber) == 8);
static_assert(offsetof(TShiftRecord, ShiftNumber) == 12);
static_assert(offsetof(TShiftRecord, ZCounter) == 16);
static_assert(offsetof(TShiftRecord, RegistrarSerial) == 20);
static_assert(offsetof(TShiftRecord, OpenTime) == 40);
static_assert(offsetof(TShiftRecord, OpenDocCounter) == 48);
static_assert(offsetof(TShiftRecord, OpenFiscalNumber) == 52);
static_assert(offsetof(TShiftRecord, OpenRegistrarTotal) == 56);
static_assert(offsetof(TShiftRecord, WordB) == 64);
static_assert(offsetof(TShiftRecord, Reserved68) == 68);
static_assert(offsetof(TShiftRecord, LastDocTime) == 72);
static_assert(offsetof(TShiftRecord, DocCounter) == 80);
static_assert(offsetof(TShiftRecord, LastFiscalNumber) == 84);
static_assert(offsetof(TShiftRecord, Totals) == 88);
static_assert(offsetof(TShiftRecord, AnnulTotal) == 168);
static_assert(offsetof(TShiftRecord, ReturnTotal) == 176);
static_assert(offsetof(TShiftRecord, Status) == 184);
static_assert(offsetof(TShiftRecord, Reserved188) == 188);

// The header of a stored document (128 bytes), followed by its records.
struct TDocumentHeader {
    std::uint32_t Tag;                 // type 3, length = whole document
    std::int32_t DocNumber;
    std::int32_t FiscalNumber;         // above 0: fiscal, the fiscal number
    std::uint32_t Reserved12;
    TMoney Sum;                        // receipt total; minus the total of a return; cash amount
    TMoney Change;                     // sale receipt only
    std::int32_t LineCount;
    std::int32_t PaymentCount;
    TDocumentKind Kind;
    std::uint8_t Reserved41[3];
    std::int32_t Reserved44;           // sale receipt: the sale document's Reserved4
    TDateTime DocTime;
    std::int32_t RefDesk;              // return or annulment: the source receipt
    std::int32_t RefShift;
    std::int32_t RefReceipt;
    std::int32_t NotConfirmed;         // 1 when not confirmed by the devices
    char EmployeeCode[20];             // length byte, then up to 19 characters
    std::uint32_t Reserved92;
    TMoney ManualDiscount;             // percent granted by a user
    char DiscountUserName[20];         // length byte, then up to 19 characters
    std::int32_t DiscountUserNumber;
};
static_assert(sizeof(TDocumentHeader) == 128);
static_assert(offsetof(TDocumentHeader, Tag) == 0);
static_assert(offsetof(TDocumentHeader, DocNumber) == 4);
static_assert(offsetof(TDocumentHeader, FiscalNumber) == 8);
static_assert(offsetof(TDocumentHeader, Reserved12) == 12);
static_assert(offsetof(TDocumentHeader, Sum) == 16);
static_assert(offsetof(TDocumentHeader, Change) == 24);
static_assert(offsetof(TDocumentHeader, LineCount) == 32);
static_assert(offsetof(TDocumentHeader, PaymentCount) == 36);
static_assert(offsetof(TDocumentHeader, Kind) == 40);
static_assert(offsetof(TDocumentHeader, Reserved41) == 41);
static_assert(offsetof(TDocumentHeader, Reserved44) == 44);
static_assert(offsetof(TDocumentHeader, DocTime) == 48);
static_assert(offsetof(TDocumentHeader, RefDesk) == 56);
static_assert(offsetof(TDocumentHeader, RefShift) == 60);
static_assert(offsetof(TDocumentHeader, RefReceipt) == 64);
static_assert(offsetof(TDocumentHeader, NotConfirmed) == 68);
static_assert(offsetof(TDocumentHeader, EmployeeCode) == 72);
static_assert(offsetof(TDocumentHeader, Reserved92) == 92);
static_assert(offsetof(TDocumentHeader, ManualDiscount) == 96);
static_assert(offsetof(TDocumentHeader, DiscountUserName) == 104);
static_assert(offsetof(TDocumentHeader, DiscountUserNumber) == 124);

// Length-prefixed short strings of the document header (Windows-1251 bytes):
// the text is cut to 19 characters; reading clamps a damaged length byte.
void SetShortString(char (&field)[20], std::string_view text);
std::string ShortString(const char (&field)[20]);

// A stored document split into its records and checked against its header.
struct TStoredDocument {
    TDocumentHeader Header{};
    std::vector<TSaleLine> Lines;
    bool HasClient = false;
    TClientBlock Client{};
    std::vector<TPaymentLine> Payments;
    bool IsCash = false;
    TCashRecord Cash{};
    bool IsX1Marker = false;
};
// Splits a whole document (header and records, `size` bytes). False when the
// lengths, counts, record tags or payment means do not agree.
bool ParseStoredDocument(const void* document, std::size_t size, TStoredDocument& out);

// The current shift's header, as the engine keeps it.
extern TShiftRecord PosShift;

// How a shift file is opened.
using TShiftFileAccess = std::uint8_t;
enum : TShiftFileAccess {
    faReadWrite = 0,  // read and write (the archive viewer rewrites a returned receipt)
    faReadOnly = 1,   // read only
    faRecover = 2,    // read and write; a record left half-written by a crash is cut off first
};

class TSessionManager {
public:
    // Called with a block or document loaded; answering true stops the walk.
    using TWalkCallback = std::function<bool(TSessionManager&)>;

    TSessionManager() = default;
    virtual ~TSessionManager();
    TSessionManager(const TSessionManager&) = delete;
    TSessionManager& operator=(const TSessionManager&) = delete;

    const std::string& FileName() const { return FFileName; }
    std::int64_t FileSize() const { return FFileSize; }
    bool IsReadOnly() const { return FReadOnly; }

    // Creates Path (it must not exist) and writes Header into it with its tag.
    bool CreateShiftFile(const std::string& path);
    // Opens Path and checks its structure. A header older than the last
    // document (a stop between the two writes of an append) is brought up to it.
    bool OpenShiftFile(const std::string& path, TShiftFileAccess access = faReadWrite);
    // Opens Path read-only as it was at `size` bytes with `header`: how a reader
    // on another thread sees a file that a writer is appending to.
    bool OpenShiftFileView(const std::string& path, std::int64_t size, const TShiftRecord& header);
    bool WriteHeader();
    // Closes the file: Header zeroed, no file set; the loaded block and document stay.
    void CloseShiftFile();

    bool EnumUsers(const TWalkCallback& callback = {});
    // The same; an open block damaged inside is still handed to the callback,
    // whose walk of its documents then stops at the damage (the reports write
    // what precedes it). The answer is false as for any damage.
    bool EnumUsers(const TWalkCallback& callback, bool damagedOpenBlock);
    bool LoadUser(std::int64_t offset);
    bool EnumDocuments(const TWalkCallback& callback = {});
    bool LoadDocumentHeader(std::int64_t offset);
    // The loaded document's records after its header.
    bool ReadDocumentBody(void* buffer, std::size_t bufferSize);
    // The loaded document, whole and checked; a damaged one is reported.
    bool ReadDocument(TStoredDocument& out);
    bool CloseUser();
    bool EnsureNoActiveUser();
    // A new open block for User at the end of the file; its login code is not stored.
    bool OpenUser(const TUserRecord& user);
    // Appends a whole document (tag exactly 0x03000000) to the open block; the
    // buffer gets its tag length and number. Updates the header's counters and
    // totals; on any failure file and header stay as they were.
    bool AddDocument(void* document, std::size_t size);
    bool FindDocumentInUser(std::int32_t number);
    bool FindDocument(std::int32_t number);
    // Writes a document of the loaded document's number and length over it.
    bool RewriteDocument(const void* document, std::size_t size);

    // The state of the file, for readers (the archive viewer, the reports).
    TShiftRecord Header{};
    TUserRecord UserHeader{};          // the loaded user block (loaded while Level != 0)
    TDocumentHeader DocHeader{};       // the loaded document
    std::int64_t ActiveUserOffset = 0; // the one open block, 0 when none
    std::int64_t UserOffset = 0;
    std::int64_t UserLength = 0;
    bool UserOpen = false;
    std::int64_t DocOffset = 0;
    std::int64_t DocLength = 0;

    bool UserLoaded() const { return UserHeader.Level != 0; }

    // The file as it was after the last completed write: its name, size and
    // header. Safe to call from another thread.
    bool CommittedState(std::string& name, std::int64_t& size, TShiftRecord& header) const;

protected:
    // File access. ReadAt and WriteAt stay inside the file; Append extends it
    // and is cut back when it fails; every write is flushed to the disk.
    bool CreateNew();
    bool OpenExisting();
    void CloseFile();
    bool ReadAt(std::int64_t offset, void* buffer, std::int64_t count);
    bool WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    bool Append(const void* buffer, std::int64_t count);
    // The one place bytes reach the file: write and flush. Tests replace it to
    // fail part-way.
    virtual bool WriteDurable(std::int64_t offset, const void* buffer, std::int64_t count);
    bool CutFile(std::int64_t size);

    // "Некорректная структура файла данных смены : " + the file's name + extra.
    void StructureError(const std::string& extra = std::string());
    void ClearLoadedDocument();
    void ClearLoadedUser();
    void Publish(const TShiftRecord* writtenHeader = nullptr);

    std::string FFileName;
    plat::TFile FFile;
    std::int64_t FFileSize = 0;
    std::int64_t FSizeLimit = -1;  // a view sees no more than this
    bool FReadOnly = false;
    // Read-ahead of small reads; emptied by every write, by closing and at the start of a walk.
    static constexpr std::int64_t kReadAheadSize = 256 * 1024;
    std::unique_ptr<std::uint8_t[]> FWindow;
    std::int64_t FWindowAt = 0;
    std::int64_t FWindowLength = 0;

private:
    bool OpenCommon(const std::string& path, TShiftFileAccess access, std::int64_t sizeLimit,
                    const TShiftRecord* header);
    void RecoverTail();
    void CatchUpHeader(bool writeBack);
    bool FileIsClean(std::int64_t from, std::int64_t to);
    std::int32_t LastDocNumberOfBlock(std::int64_t offset, std::int64_t length, std::int64_t stopAt);

    mutable std::mutex FCommitLock;
    std::string FCommittedName;
    std::int64_t FCommittedSize = 0;
    TShiftRecord FCommittedHeader{};
};
