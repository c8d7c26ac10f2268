#include "SessnMng.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "BaseCalc.h"
#include "DateTime.h"
#include "ShowNote.h"

TShiftRecord PosShift{};

const char* const ShiftStatusNames[kShiftStatusCount] = {
    "закрыта", "открыта", "заблокирована", "аварийная текущая", "аварийная архивная",
};

namespace {

const char* const kStructureText = "Некорректная структура файла данных смены : ";
const char* const kSecondActiveText = "\r\n - обнаружено более одного активного пользователя! ";
const char* const kNoActiveUserText = "Нет активного пользователя !";
const char* const kFormatText = "Ошибка в формате чека!\r\nДокумент не будет добавлен!";

constexpr std::int64_t kSaleLineSize = sizeof(TSaleLine);
constexpr std::int64_t kClientSize = sizeof(TClientBlock);
constexpr std::int64_t kPaymentSize = sizeof(TPaymentLine);
constexpr std::int64_t kCashSize = sizeof(TCashRecord);
constexpr std::int64_t kMaxRecordLength = 0xFFFFFF;

std::uint32_t TagAt(const std::uint8_t* p) {
    std::uint32_t tag;
    std::memcpy(&tag, p, sizeof tag);
    return tag;
}

bool MeansValid(TPaymentMeans means) { return means >= 1 && means <= 9; }

// A running sum of magnitudes: false once it no longer fits. A stored document
// whose amounts pass it can be summed, netted and negated in any part by its
// readers (reports, the archive viewer, returns) without leaving 64 bits.
bool AddMagnitude(TMoney& sum, TMoney value) {
    if (value == std::numeric_limits<TMoney>::min()) return false;
    return CheckedAdd(sum, value < 0 ? -value : value, sum);
}

// The last 12 characters of a path (its name in the archive's naming scheme),
// not starting inside a UTF-8 sequence.
std::string NameTail(const std::string& path) {
    if (path.size() <= 12) return path;
    std::size_t from = path.size() - 12;
    while (from > 0 && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) --from;
    return path.substr(from);
}

// Where the payment lines of a sale or return document start, or -1 when the
// counts do not fit the document. `size` is the whole document.
std::int64_t PaymentsOffset(const std::uint8_t* doc, std::int64_t size, std::int64_t lines, bool& client) {
    client = false;
    if (lines < 0) return -1;
    std::int64_t pos = kDocumentHeaderSize + kSaleLineSize * lines;
    if (pos > size) return -1;
    if (size - pos >= 4 && TagAt(doc + pos) == kTagClientBlock) {
        client = true;
        pos += kClientSize;
        if (pos > size) return -1;
    }
    return pos;
}

// True when `length` is what the header's kind and counts make of a whole
// document, as every appended document is.
bool LengthFitsCounts(const TDocumentHeader& h, std::int64_t length) {
    if (h.Kind == dkCashIn || h.Kind == dkCashOut) return length == kCashDocumentSize;
    if (h.LineCount == 0 && h.PaymentCount == 0 && length == kX1DocumentSize) return true;
    if ((h.Kind != dkSale && h.Kind != dkReturn) || h.LineCount < 0 || h.PaymentCount < 0) return false;
    const std::int64_t base = kDocumentHeaderSize + kSaleLineSize * h.LineCount + kPaymentSize * h.PaymentCount;
    return length == base || length == base + kClientSize;
}

}  // namespace

void SetShortString(char (&field)[20], std::string_view text) {
    std::memset(field, 0, sizeof field);
    std::size_t n = std::min<std::size_t>(text.size(), 19);
    field[0] = static_cast<char>(n);
    std::memcpy(field + 1, text.data(), n);
}

std::string ShortString(const char (&field)[20]) {
    std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(field[0]), 19);
    return std::string(field + 1, n);
}

bool ParseStoredDocument(const void* document, std::size_t size, TStoredDocument& out) {
    out = TStoredDocument{};
    if (size < static_cast<std::size_t>(kDocumentHeaderSize) || size > static_cast<std::size_t>(kMaxRecordLength))
        return false;
    const auto* p = static_cast<const std::uint8_t*>(document);
    const auto total = static_cast<std::int64_t>(size);
    std::memcpy(&out.Header, p, sizeof out.Header);
    const TDocumentHeader& h = out.Header;
    if (TagType(h.Tag) != rtDocument || TagLength(h.Tag) != size) return false;
    const std::int64_t body = total - kDocumentHeaderSize;

    if (body == 4 && TagAt(p + kDocumentHeaderSize) == kTagX1Marker) {
        out.IsX1Marker = true;
        return true;
    }
    if (h.Kind == dkCashIn || h.Kind == dkCashOut) {
        if (body != kCashSize || TagType(TagAt(p + kDocumentHeaderSize)) != rtCashRecord) return false;
        std::memcpy(&out.Cash, p + kDocumentHeaderSize, sizeof out.Cash);
        if (!MeansValid(out.Cash.Means)) return false;
        TMoney amount = 0;
        if (!AddMagnitude(amount, out.Cash.Amount) || !AddMagnitude(amount, h.Sum)) return false;
        out.IsCash = true;
        return true;
    }
    if (h.Kind != dkSale && h.Kind != dkReturn) return false;
    if (h.LineCount < 0 || h.PaymentCount < 0) return false;
    TMoney headerSums = 0;
    if (!AddMagnitude(headerSums, h.Sum) || !AddMagnitude(headerSums, h.Change)) return false;

    bool client = false;
    const std::int64_t payPos = PaymentsOffset(p, total, h.LineCount, client);
    if (payPos < 0 || total - payPos != kPaymentSize * h.PaymentCount) return false;

    out.Lines.resize(static_cast<std::size_t>(h.LineCount));
    TMoney sums = 0, netSums = 0, quantities = 0, returned = 0;
    for (std::int32_t i = 0; i < h.LineCount; ++i) {
        const std::uint8_t* r = p + kDocumentHeaderSize + kSaleLineSize * i;
        if (TagType(TagAt(r)) != rtSaleLine) return false;
        TSaleLine& line = out.Lines[static_cast<std::size_t>(i)];
        std::memcpy(&line, r, sizeof(TSaleLine));
        if (!AddMagnitude(sums, line.Sum) || !AddMagnitude(netSums, line.NetSum) ||
            !AddMagnitude(quantities, line.Quantity))
            return false;
        // What is returned of a sale line is reckoned against its quantity; a
        // return document's lines carry nothing there.
        if (h.Kind == dkSale && (!AddMagnitude(returned, line.ReturnedQty) || !AddMagnitude(quantities, line.ReturnedQty)))
            return false;
    }
    if (client) {
        out.HasClient = true;
        std::memcpy(&out.Client, p + payPos - kClientSize, sizeof out.Client);
    }
    out.Payments.resize(static_cast<std::size_t>(h.PaymentCount));
    TMoney amounts = 0, used = 0;
    for (std::int32_t i = 0; i < h.PaymentCount; ++i) {
        const std::uint8_t* r = p + payPos + kPaymentSize * i;
        if (TagType(TagAt(r)) != rtPaymentLine) return false;
        TPaymentLine& line = out.Payments[static_cast<std::size_t>(i)];
        std::memcpy(&line, r, sizeof line);
        if (!MeansValid(line.Means)) return false;
        if (!AddMagnitude(amounts, line.Amount)) return false;
        // A sale payment's refunded part is taken from its amount.
        if (h.Kind == dkSale && (!AddMagnitude(used, line.Used) || !AddMagnitude(amounts, line.Used))) return false;
    }
    return true;
}

// ---------------------------------------------------------------- file access

TSessionManager::~TSessionManager() { CloseShiftFile(); }

bool TSessionManager::CreateNew() {
    CloseFile();
    if (FFileName.empty()) return false;
    if (!FFile.Open(FFileName, plat::TOpenMode::CreateNew)) return false;
    FFileSize = 0;
    // The new name must survive a crash as well as the bytes written into it.
    plat::SyncDir(plat::DirName(FFileName));
    return true;
}

bool TSessionManager::OpenExisting() {
    CloseFile();
    if (FFileName.empty()) return false;
    if (!FFile.Open(FFileName, FReadOnly ? plat::TOpenMode::Read : plat::TOpenMode::ReadWrite)) return false;
    std::int64_t size = FFile.Size();
    if (size >= 0 && FSizeLimit >= 0) size = size < FSizeLimit ? -1 : FSizeLimit;
    if (size < kShiftRecordSize) {
        FFile.Close();
        return false;
    }
    FFileSize = size;
    return true;
}

void TSessionManager::CloseFile() {
    FWindowLength = 0;
    FFile.Close();
}

bool TSessionManager::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
    if (FFileName.empty()) return false;
    if (!FFile.IsOpen() && !OpenExisting()) return false;
    if (offset < 0 || count < 0 || offset > FFileSize - count) return false;
    if (count > kReadAheadSize) return FFile.ReadAt(offset, buffer, count) == count;
    // Small reads come from a window read ahead in one call, so that a walk
    // costs one read per window instead of two per document.
    if (offset < FWindowAt || offset + count > FWindowAt + FWindowLength) {
        FWindowLength = 0;
        if (!FWindow) FWindow = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAheadSize);
        const std::int64_t got = FFile.ReadAt(offset, FWindow.get(), std::min(kReadAheadSize, FFileSize - offset));
        if (got < count) return false;
        FWindowAt = offset;
        FWindowLength = got;
    }
    std::memcpy(buffer, FWindow.get() + (offset - FWindowAt), static_cast<std::size_t>(count));
    return true;
}

bool TSessionManager::WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) {
    if (FFileName.empty() || FReadOnly) return false;
    FWindowLength = 0;
    if (!FFile.IsOpen() && !OpenExisting()) return false;
    if (offset < 0 || count < 0 || offset > FFileSize - count) return false;
    return WriteDurable(offset, buffer, count);
}

bool TSessionManager::Append(const void* buffer, std::int64_t count) {
    if (FFileName.empty() || FReadOnly || count < 0) return false;
    FWindowLength = 0;
    if (!FFile.IsOpen() && !OpenExisting()) return false;
    const std::int64_t before = FFileSize;
    if (WriteDurable(before, buffer, count)) {
        FFileSize = before + count;
        return true;
    }
    // Whatever part of the record reached the file is cut off again, so that the
    // file ends with its last whole record.
    CutFile(before);
    return false;
}

bool TSessionManager::WriteDurable(std::int64_t offset, const void* buffer, std::int64_t count) {
    return FFile.WriteAt(offset, buffer, count) && FFile.Flush();
}

bool TSessionManager::CutFile(std::int64_t size) {
    FWindowLength = 0;
    bool ok = FFile.IsOpen() && FFile.Truncate(size) && FFile.Flush();
    FFileSize = size;
    return ok;
}

// ------------------------------------------------------------ shift file level

void TSessionManager::StructureError(const std::string& extra) {
    ShowError(std::string(kStructureText) + NameTail(FFileName) + extra);
}

void TSessionManager::ClearLoadedDocument() {
    DocOffset = 0;
    DocLength = 0;
    DocHeader = TDocumentHeader{};
}

void TSessionManager::ClearLoadedUser() {
    UserOffset = 0;
    UserLength = 0;
    UserOpen = false;
    UserHeader = TUserRecord{};
}

// Name, size and (when given) header change together, so a reader never sees
// a header and a size of two different moments.
void TSessionManager::Publish(const TShiftRecord* writtenHeader) {
    std::lock_guard<std::mutex> lock(FCommitLock);
    FCommittedName = FFileName;
    FCommittedSize = FFileSize;
    if (writtenHeader) FCommittedHeader = *writtenHeader;
}

bool TSessionManager::CommittedState(std::string& name, std::int64_t& size, TShiftRecord& header) const {
    std::lock_guard<std::mutex> lock(FCommitLock);
    if (FCommittedName.empty()) return false;
    name = FCommittedName;
    size = FCommittedSize;
    header = FCommittedHeader;
    return true;
}

bool TSessionManager::CreateShiftFile(const std::string& path) {
    if (!FFileName.empty()) return false;
    FFileName = path;
    FReadOnly = false;
    FSizeLimit = -1;
    const bool created = CreateNew();
    Header.Tag = kTagShiftRecord;
    if (!created || !Append(&Header, kShiftRecordSize)) {
        CloseFile();
        // A file this call made but could not fill is not a shift file; it would
        // only be passed over later and use up its shift number.
        if (created) plat::RemoveFile(path);
        FFileName.clear();
        return false;
    }
    ActiveUserOffset = 0;
    ClearLoadedUser();
    ClearLoadedDocument();
    Publish(&Header);
    return true;
}

bool TSessionManager::OpenShiftFile(const std::string& path, TShiftFileAccess access) {
    return OpenCommon(path, access, -1, nullptr);
}

bool TSessionManager::OpenShiftFileView(const std::string& path, std::int64_t size, const TShiftRecord& header) {
    if (size < kShiftRecordSize) return false;
    return OpenCommon(path, faReadOnly, size, &header);
}

bool TSessionManager::OpenCommon(const std::string& path, TShiftFileAccess access, std::int64_t sizeLimit,
                                 const TShiftRecord* header) {
    CloseShiftFile();
    FFileName = path;
    FReadOnly = access == faReadOnly;
    FSizeLimit = sizeLimit;
    if (!OpenExisting()) {
        FFileName.clear();
        return false;
    }
    bool ok;
    if (header) {
        Header = *header;
        ok = true;
    } else {
        ok = ReadAt(0, &Header, kShiftRecordSize);
    }
    ok = ok && Header.Tag == kTagShiftRecord;
    if (ok) {
        ActiveUserOffset = 0;
        ClearLoadedUser();
        ClearLoadedDocument();
        if (access == faRecover) RecoverTail();
        ok = EnumUsers();
    }
    if (!ok) {
        CloseFile();
        FFileName.clear();
        Header = TShiftRecord{};
        return false;
    }
    Publish(&Header);
    CatchUpHeader(access == faRecover);
    return true;
}

bool TSessionManager::WriteHeader() {
    if (!WriteAt(0, &Header, kShiftRecordSize)) return false;
    Publish(&Header);
    return true;
}

void TSessionManager::CloseShiftFile() {
    if (FFileName.empty()) return;
    CloseFile();
    Header = TShiftRecord{};
    FFileName.clear();
    FFileSize = 0;
    FSizeLimit = -1;
    std::lock_guard<std::mutex> lock(FCommitLock);
    FCommittedName.clear();
    FCommittedSize = 0;
    FCommittedHeader = TShiftRecord{};
}

bool TSessionManager::FileIsClean(std::int64_t from, std::int64_t to) {
    std::uint8_t chunk[4096];
    while (from < to) {
        const std::int64_t n = std::min<std::int64_t>(to - from, sizeof chunk);
        if (!ReadAt(from, chunk, n)) return false;
        for (std::int64_t i = 0; i < n; ++i)
            if (chunk[i] != 0) return false;
        from += n;
    }
    return true;
}

// A stop in the middle of an append leaves a part of the record at the end of
// the file (or zeros where the file system had extended it). Appends go only to
// the end, so such a tail is exactly the one record whose append had not
// completed; it is cut off. Anything else that does not chain is left for the
// structure check to report.
void TSessionManager::RecoverTail() {
    if (FReadOnly) return;
    auto tailIsPartOf = [this](std::int64_t pos, std::uint32_t type) {
        const std::int64_t rest = FFileSize - pos;
        if (rest < 4) return true;
        std::uint32_t tag = 0;
        if (!ReadAt(pos, &tag, 4)) return false;
        return TagType(tag) == type || FileIsClean(pos, FFileSize);
    };
    std::int64_t pos = kShiftRecordSize;
    while (pos < FFileSize) {
        if (FFileSize - pos < kUserBlockHeaderSize) {
            if (tailIsPartOf(pos, rtUserBlock)) CutFile(pos);
            return;
        }
        TUserRecord user;
        if (!ReadAt(pos, &user, kUserBlockHeaderSize)) return;
        if (TagType(user.Tag) != rtUserBlock) {
            if (FileIsClean(pos, FFileSize)) CutFile(pos);
            return;
        }
        const std::int64_t length = TagLength(user.Tag);
        if (length != 0) {
            if (length < kUserBlockHeaderSize || pos + length > FFileSize) return;
            pos += length;
            continue;
        }
        // The open block runs to the end of the file.
        std::int64_t doc = pos + kUserBlockHeaderSize;
        while (doc < FFileSize) {
            if (FFileSize - doc < kDocumentHeaderSize) {
                if (tailIsPartOf(doc, rtDocument)) CutFile(doc);
                return;
            }
            TDocumentHeader h;
            if (!ReadAt(doc, &h, kDocumentHeaderSize)) return;
            if (TagType(h.Tag) != rtDocument) {
                if (FileIsClean(doc, FFileSize)) CutFile(doc);
                return;
            }
            const std::int64_t dl = TagLength(h.Tag);
            if (dl < kDocumentHeaderSize) return;
            if (doc + dl > FFileSize) {
                // Only a length that agrees with the document's own counts is a
                // torn append; any other is damage, and the documents behind it stay.
                if (LengthFitsCounts(h, dl)) CutFile(doc);
                return;
            }
            doc += dl;
        }
        return;
    }
}

// The number of the last document of the block at `offset`, or none (INT32_MIN)
// when it holds none or does not chain.
std::int32_t TSessionManager::LastDocNumberOfBlock(std::int64_t offset, std::int64_t length, std::int64_t stopAt) {
    std::int32_t last = std::numeric_limits<std::int32_t>::min();
    std::int64_t pos = offset + kUserBlockHeaderSize;
    const std::int64_t end = std::min(offset + length, stopAt);
    while (pos + kDocumentHeaderSize <= end) {
        TDocumentHeader h;
        if (!ReadAt(pos, &h, kDocumentHeaderSize)) break;
        const std::int64_t dl = TagLength(h.Tag);
        if (TagType(h.Tag) != rtDocument || dl < kDocumentHeaderSize || pos + dl > end) break;
        last = h.DocNumber;
        pos += dl;
    }
    return last;
}

// An append writes the document, then the header. A stop between the two
// leaves a header that does not count the last document yet; it is recognised
// by the last document's number lying above the header's counter while the
// document before it does not. Its counters and totals are then added to the
// header (in the file too when it is opened for recovery), so its number is
// not given again. Return and annulment totals are not caught up: the stored
// document does not tell the two apart.
void TSessionManager::CatchUpHeader(bool writeBack) {
    if (ActiveUserOffset == 0) return;
    constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
    std::int64_t pos = ActiveUserOffset + kUserBlockHeaderSize;
    std::int64_t lastOffset = -1;
    TDocumentHeader last{};
    std::int32_t previous = kNone;
    while (pos + kDocumentHeaderSize <= FFileSize) {
        TDocumentHeader h;
        if (!ReadAt(pos, &h, kDocumentHeaderSize)) return;
        const std::int64_t dl = TagLength(h.Tag);
        if (TagType(h.Tag) != rtDocument || dl < kDocumentHeaderSize || pos + dl > FFileSize) return;
        if (lastOffset >= 0) previous = last.DocNumber;
        last = h;
        lastOffset = pos;
        pos += dl;
    }
    if (lastOffset < 0 || last.DocNumber <= Header.DocCounter) return;
    if (previous == kNone) {
        // The document before it lies in an earlier block.
        std::int64_t block = kShiftRecordSize;
        while (block < ActiveUserOffset) {
            TUserRecord user;
            if (!ReadAt(block, &user, kUserBlockHeaderSize)) break;
            const std::int64_t length = TagLength(user.Tag);
            if (TagType(user.Tag) != rtUserBlock || length < kUserBlockHeaderSize) break;
            const std::int32_t n = LastDocNumberOfBlock(block, length, ActiveUserOffset);
            if (n != kNone) previous = n;
            block += length;
        }
    }
    if (previous != kNone && previous > Header.DocCounter) return;

    const std::int64_t size = TagLength(last.Tag);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    TStoredDocument doc;
    const bool parsed = ReadAt(lastOffset, bytes.data(), size) &&
                        ParseStoredDocument(bytes.data(), bytes.size(), doc);

    // Its number is taken whatever its records hold. Its amounts are added on
    // a copy: a document that does not read whole, or an amount that does not
    // fit, is damage; it is reported and the stored totals are kept.
    Header.DocCounter = last.DocNumber;
    if (last.FiscalNumber > 0) Header.LastFiscalNumber = last.FiscalNumber;
    TShiftRecord h = Header;
    bool fits = parsed;
    if (fits && last.FiscalNumber > 0) fits = CheckedAdd(h.Totals[0], last.Sum, h.Totals[0]);
    if (fits && doc.IsCash) {
        TMoney& total = h.Totals[doc.Cash.Means];
        if (last.Kind == dkCashIn || last.Kind == dkCashOut)
            fits = CheckedMove(total, doc.Cash.Amount, last.Kind == dkCashIn, total);
    } else if (fits && last.Sum != 0) {
        for (const TPaymentLine& p : doc.Payments)
            fits = fits && CheckedMove(h.Totals[p.Means], p.Amount, last.Sum > 0, h.Totals[p.Means]);
        fits = fits && CheckedSub(h.Totals[pmCash], last.Change, h.Totals[pmCash]);
    }
    if (fits)
        Header = h;
    else
        StructureError();
    if (writeBack) WriteHeader();
}

bool TSessionManager::EnumUsers(const TWalkCallback& callback) { return EnumUsers(callback, false); }

bool TSessionManager::EnumUsers(const TWalkCallback& callback, bool damagedOpenBlock) {
    if (FFileName.empty()) return false;
    FWindowLength = 0;  // every walk reads the file as it is now
    std::int64_t pos = kShiftRecordSize;
    while (true) {
        if (pos == FFileSize) return true;
        if (!LoadUser(pos)) {
            // An open block runs to the end of the file: its documents before
            // the damage are walked, and that walk reports the damage.
            if (damagedOpenBlock && callback && ReadAt(pos, &UserHeader, kUserBlockHeaderSize) &&
                UserHeader.Tag == kTagUserBlockOpen) {
                UserOffset = pos;
                UserLength = 0;
                UserOpen = true;
                callback(*this);
                ClearLoadedDocument();
                ClearLoadedUser();
                return false;
            }
            ClearLoadedUser();
            StructureError();
            return false;
        }
        const std::int64_t length = UserLength;
        if (callback && callback(*this)) return true;
        pos += length;
        if (length <= 0 || pos > FFileSize) {
            StructureError();
            return false;
        }
    }
}

bool TSessionManager::LoadUser(std::int64_t offset) {
    UserOffset = offset;
    bool ok = ReadAt(offset, &UserHeader, kUserBlockHeaderSize) && TagType(UserHeader.Tag) == rtUserBlock;
    if (ok) {
        const std::int64_t length = TagLength(UserHeader.Tag);
        if (length != 0) {
            // A closed block: at least its own header, inside the file.
            if (length >= kUserBlockHeaderSize && offset + length <= FFileSize) {
                UserLength = length;
                UserOpen = false;
                return true;
            }
            ok = false;
        } else {
            UserOpen = true;
            UserLength = 0;
            if (ActiveUserOffset == 0) ActiveUserOffset = offset;
            if (ActiveUserOffset != offset) {
                StructureError(kSecondActiveText);
                ok = false;
            } else {
                ok = EnumDocuments();
            }
        }
    }
    if (!ok) {
        ClearLoadedDocument();
        ClearLoadedUser();
    }
    return ok;
}

bool TSessionManager::EnumDocuments(const TWalkCallback& callback) {
    if (!UserLoaded()) return false;
    std::int64_t pos = UserOffset + kUserBlockHeaderSize;
    const std::int64_t end = UserOpen ? FFileSize : UserOffset + UserLength;
    while (true) {
        if (pos == end) {
            if (UserLength == 0) UserLength = end - UserOffset;
            return true;
        }
        if (end - pos < kDocumentHeaderSize || !LoadDocumentHeader(pos) || DocLength > end - pos) {
            ClearLoadedDocument();
            StructureError();
            return false;
        }
        const std::int64_t length = DocLength;
        if (callback && callback(*this)) return true;
        pos += length;
    }
}

bool TSessionManager::LoadDocumentHeader(std::int64_t offset) {
    DocOffset = offset;
    if (ReadAt(offset, &DocHeader, kDocumentHeaderSize) && TagType(DocHeader.Tag) == rtDocument &&
        TagLength(DocHeader.Tag) >= kDocumentHeaderSize) {
        DocLength = TagLength(DocHeader.Tag);
        return true;
    }
    ClearLoadedDocument();
    return false;
}

bool TSessionManager::ReadDocumentBody(void* buffer, std::size_t bufferSize) {
    if (DocLength < kDocumentHeaderSize) return false;
    const std::int64_t body = DocLength - kDocumentHeaderSize;
    if (static_cast<std::uint64_t>(body) > bufferSize) return false;
    return ReadAt(DocOffset + kDocumentHeaderSize, buffer, body);
}

bool TSessionManager::ReadDocument(TStoredDocument& out) {
    out = TStoredDocument{};
    if (DocLength < kDocumentHeaderSize) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(DocLength));
    if (!ReadAt(DocOffset, bytes.data(), DocLength)) return false;
    if (!ParseStoredDocument(bytes.data(), bytes.size(), out)) {
        StructureError();
        return false;
    }
    return true;
}

bool TSessionManager::CloseUser() {
    if (!UserLoaded()) return true;
    bool ok = true;
    if (UserOpen) {
        if (UserOffset != ActiveUserOffset || UserOffset + UserLength != FFileSize) {
            StructureError(kSecondActiveText);
            ok = false;
        } else if (!EnumDocuments()) {
            ok = false;
        } else {
            UserHeader.Tag = MakeTag(rtUserBlock, static_cast<std::uint32_t>(UserLength));
            UserHeader.CloseTime = plat::NowDateTime();
            ok = WriteAt(UserOffset, &UserHeader, kUserBlockHeaderSize);
            if (ok) ActiveUserOffset = 0;
        }
    }
    ClearLoadedDocument();
    ClearLoadedUser();
    if (ok) Publish();
    return ok;
}

bool TSessionManager::EnsureNoActiveUser() {
    if (ActiveUserOffset == 0) return true;
    return LoadUser(ActiveUserOffset) && CloseUser();
}

bool TSessionManager::OpenUser(const TUserRecord& user) {
    if (!CloseUser()) return false;
    if (!EnsureNoActiveUser()) return false;
    const std::int64_t offset = FFileSize;
    TUserRecord block = user;
    std::memset(block.LoginCode, 0, sizeof block.LoginCode);  // a login code never reaches a shift file
    block.Tag = kTagUserBlockOpen;
    block.CloseTime = 0;
    if (!Append(&block, kUserBlockHeaderSize)) return false;
    const bool ok = LoadUser(offset);
    Publish();
    return ok;
}

bool TSessionManager::AddDocument(void* document, std::size_t size) {
    if (!(UserLoaded() && UserOpen) && ActiveUserOffset != 0) LoadUser(ActiveUserOffset);
    if (!(UserLoaded() && UserOpen)) {
        ShowError(kNoActiveUserText);
        return false;
    }
    if (size < static_cast<std::size_t>(kDocumentHeaderSize)) return false;
    auto* p = static_cast<std::uint8_t*>(document);
    TDocumentHeader h;
    std::memcpy(&h, p, sizeof h);
    if (h.Tag != kTagDocumentNew) return false;
    const auto total = static_cast<std::int64_t>(size);

    // A receipt of registered lines must be exactly as long as its counts say.
    bool client = false;
    const std::int64_t payPos = PaymentsOffset(p, total, h.LineCount, client);
    bool formatOk = total <= kMaxRecordLength;
    if (formatOk && total - kDocumentHeaderSize >= 4 && TagAt(p + kDocumentHeaderSize) == kTagSaleLine)
        formatOk = payPos >= 0 && h.PaymentCount >= 0 && total - payPos == kPaymentSize * h.PaymentCount;
    // The payments that move the means totals must lie inside the document and
    // name a means that has a total.
    if (formatOk && h.Sum != 0 && h.PaymentCount != 0) {
        formatOk = payPos >= 0 && h.PaymentCount > 0 && (total - payPos) / kPaymentSize >= h.PaymentCount;
        for (std::int32_t i = 0; formatOk && i < h.PaymentCount; ++i) {
            TPaymentLine line;
            std::memcpy(&line, p + payPos + kPaymentSize * i, sizeof line);
            formatOk = MeansValid(line.Means);
        }
    }
    if (!formatOk) {
        ShowError(kFormatText);
        return false;
    }

    const TShiftRecord before = Header;
    const std::int64_t userLengthBefore = UserLength;
    const std::int64_t sizeBefore = FFileSize;

    const std::uint32_t callerTag = h.Tag;
    const std::int32_t callerNumber = h.DocNumber;
    h.Tag = MakeTag(rtDocument, static_cast<std::uint32_t>(size));
    // Counters and totals that would leave their range come from a damaged
    // file: the document is refused and nothing changes.
    TShiftRecord next = Header;
    bool fits = CheckedIncrement(next.DocCounter);
    h.DocNumber = next.DocCounter;
    if (h.FiscalNumber > 0) {
        next.LastFiscalNumber = h.FiscalNumber;
        fits = fits && CheckedAdd(next.Totals[0], h.Sum, next.Totals[0]);
    }
    next.LastDocTime = plat::NowDateTime();
    if (h.Sum != 0) {
        for (std::int32_t i = 0; fits && i < h.PaymentCount; ++i) {
            TPaymentLine line;
            std::memcpy(&line, p + payPos + kPaymentSize * i, sizeof line);
            fits = CheckedMove(next.Totals[line.Means], line.Amount, h.Sum > 0, next.Totals[line.Means]);
        }
        fits = fits && CheckedSub(next.Totals[pmCash], h.Change, next.Totals[pmCash]);
    }
    if (!fits) {
        StructureError();
        return false;
    }
    Header = next;
    std::memcpy(p, &h.Tag, sizeof h.Tag);
    std::memcpy(p + offsetof(TDocumentHeader, DocNumber), &h.DocNumber, sizeof h.DocNumber);

    // On failure the caller's buffer is given back as it came, ready to be tried again.
    auto undoBuffer = [&] {
        std::memcpy(p, &callerTag, sizeof callerTag);
        std::memcpy(p + offsetof(TDocumentHeader, DocNumber), &callerNumber, sizeof callerNumber);
    };
    if (!Append(p, total)) {
        Header = before;
        undoBuffer();
        return false;
    }
    UserLength += total;
    if (!WriteHeader()) {
        // The header did not follow: the document is taken back so that file and
        // memory tell the same story.
        CutFile(sizeBefore);
        Header = before;
        UserLength = userLengthBefore;
        WriteHeader();
        Publish();
        undoBuffer();
        return false;
    }
    return true;
}

bool TSessionManager::FindDocumentInUser(std::int32_t number) {
    EnumDocuments([number](TSessionManager& m) { return m.DocHeader.DocNumber == number; });
    return DocLength != 0 && DocHeader.DocNumber == number;
}

bool TSessionManager::FindDocument(std::int32_t number) {
    EnumUsers([number](TSessionManager& m) { return m.FindDocumentInUser(number); });
    return DocLength != 0 && DocHeader.DocNumber == number;
}

bool TSessionManager::RewriteDocument(const void* document, std::size_t size) {
    if (DocLength < kDocumentHeaderSize || static_cast<std::int64_t>(size) != DocLength) return false;
    TDocumentHeader h;
    std::memcpy(&h, document, sizeof h);
    // Same number, same tag: the buffer replaces exactly the loaded document.
    if (h.DocNumber != DocHeader.DocNumber || h.Tag != DocHeader.Tag) return false;
    if (!WriteAt(DocOffset, document, DocLength)) return false;
    DocHeader = h;
    return true;
}
