/*
 * Builds each document of the current shift as one byte buffer and hands it to the session
 * manager, which numbers it and writes it. NewShift or ResumeShift opens the desk's ".cur" file,
 * the Write methods append to it, and FinishShift closes and renames it. All of them work on the
 * inherited Header, which holds the counters and running totals. A writer copies Header before it
 * touches a total, so that Store can put the copy back when the append fails.
 */
#include "HistrMng.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "BaseCalc.h"
#include "DateTime.h"
#include "POSSet.h"
#include "ShowNote.h"

std::atomic<std::uint8_t> ReportRunSequence{0};

namespace {

constexpr std::int32_t kMaxShiftNumber = 9999;  // four digits in the file name
const char* const kMismatchQuestion =
    "Обнаружено рассогласование итоговых данных АРМ и ФР\r\nПродолжить смену?";
const char* const kRenameFailedText = "Не удалось переименовать файл данных смены : ";
const char* const kFormatText = "Ошибка в формате чека!\r\nДокумент не будет добавлен!";

std::string DeskDigits(std::int32_t desk) {
    char buf[8];
    // The second modulo keeps a negative desk at two digits: -1 gives 99. Desks 7 and 107 both
    // give "07" and so share their file names.
    std::snprintf(buf, sizeof buf, "%02d", ((desk % 100) + 100) % 100);
    return buf;
}

void CopySerial(char (&dst)[20], const char (&src)[16]) {
    std::memset(dst, 0, sizeof dst);
    // The source may fill all 16 bytes without a terminator, so its length is bounded; the 20-byte
    // target then still ends in zeros.
    std::memcpy(dst, src, strnlen(src, sizeof src));
}

// One buffer for a document: the header, then the records in order.
class TDocumentBuilder {
public:
    explicit TDocumentBuilder(const TDocumentHeader& h) { Add(&h, sizeof h); }
    void Add(const void* p, std::size_t n) {
        const std::size_t at = Bytes.size();
        Bytes.resize(at + n);
        std::memcpy(Bytes.data() + at, p, n);
    }
    std::vector<std::uint8_t> Bytes;
};

TDocumentHeader NewHeader() {
    TDocumentHeader h{};
    // AddDocument accepts a buffer only with this tag and replaces it with one that carries the
    // real length.
    h.Tag = kTagDocumentNew;
    return h;
}

// The order is fixed: readers skip LineCount lines, recognise a client block by its tag, and
// expect PaymentCount payments to fill the rest. The counts in the header must therefore equal the
// sizes of the spans passed here.
std::vector<std::uint8_t> BuildDocument(const TDocumentHeader& h, std::span<const TSaleLine> lines,
                                        const TClientBlock* client, std::span<const TPaymentLine> payments) {
    TDocumentBuilder b(h);
    for (const TSaleLine& l : lines) b.Add(&l, sizeof l);
    if (client) b.Add(client, sizeof *client);
    for (const TPaymentLine& p : payments) b.Add(&p, sizeof p);
    return std::move(b.Bytes);
}

}  // namespace

THistoryManager::THistoryManager(const std::string& dataFolder) {
    Folder = plat::Join(dataFolder, "SESSIONS") + "/";
    plat::MakeDirs(Folder);
}

std::string THistoryManager::ShiftFileName(std::int32_t desk, std::int32_t shift, const std::string& ext) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", shift);
    return "s0" + DeskDigits(desk) + buf + ext;
}

std::int32_t THistoryManager::ShiftNumberOfName(const std::string& name) {
    if (name.size() < 8) return 0;
    std::int32_t n = 0;
    // In "s0070012.cur" the characters at indexes 4 to 7 are "0012", which gives shift 12.
    for (std::size_t i = 4; i < 8; ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::int32_t THistoryManager::NextShiftNumber(std::int32_t desk) {
    // The mask takes any extension, so finished and emergency shifts use up their numbers as well
    // as the current one.
    const std::string mask = "s0" + DeskDigits(desk) + "????.???";
    std::vector<plat::TDirEntry> entries;
    plat::ListDir(Folder, entries);
    for (const plat::TDirEntry& e : entries) {
        if (e.IsDir || !plat::MatchMask(e.Name, mask)) continue;
        // The maximum is kept between calls and only rises, so a number seen once is not given
        // again by this object even if its file is gone.
        MaxShiftSeen = std::max(MaxShiftSeen, ShiftNumberOfName(e.Name));
    }
    return MaxShiftSeen + 1;
}

bool THistoryManager::NewShift(std::int32_t desk, const TRegistrarStatus& status) {
    // CreateShiftFile refuses to work while another file is still open.
    CloseShiftFile();
    Header = TShiftRecord{};
    Header.WordA = PosSettings.WordA;
    Header.WordB = PosSettings.WordB;
    Header.DeskNumber = desk;
    Header.ShiftNumber = NextShiftNumber(desk);
    Header.ZCounter = static_cast<std::int32_t>(status.ZCounter);
    CopySerial(Header.RegistrarSerial, status.RegistrarSerial);
    Header.OpenTime = plat::NowDateTime();
    Header.LastDocTime = Header.OpenTime;
    Header.OpenDocCounter = static_cast<std::int32_t>(status.DocCounter);
    Header.OpenFiscalNumber = static_cast<std::int32_t>(status.LastFiscalNumber);
    Header.OpenRegistrarTotal = status.SalesTotal;
    // DocCounter runs one ahead of the registrar's reading: a status of 41 leaves OpenDocCounter
    // at 41, makes DocCounter 42, and the first stored document gets 43.
    Header.DocCounter = static_cast<std::int32_t>(status.DocCounter);
    // A registrar counter at the end of its range leaves no number for a document.
    if (!CheckedIncrement(Header.DocCounter)) return false;
    Header.LastFiscalNumber = static_cast<std::int32_t>(status.LastFiscalNumber);
    Header.Totals[0] = status.SalesTotal;
    Header.Status = ssOpen;
    ReportRunSequence = 0;
    // A fifth digit would break the naming scheme: the desk has no shift numbers left.
    if (Header.ShiftNumber > kMaxShiftNumber) return false;
    return CreateShiftFile(Folder + ShiftFileName(desk, Header.ShiftNumber, ".cur"));
}

bool THistoryManager::ResumeShift(std::int32_t desk, const TRegistrarStatus& status) {
    CloseShiftFile();
    ResumeStatus = status;
    const std::string mask = "s0" + DeskDigits(desk) + "????.cur";
    std::vector<plat::TDirEntry> entries;
    plat::ListDir(Folder, entries);
    bool opened = false;
    for (const plat::TDirEntry& e : entries) {
        if (e.IsDir || !plat::MatchMask(e.Name, mask)) continue;
        // Recovery cuts off a torn last record and catches the header up before the counters are
        // compared below. A file that does not open is passed over and the next match is tried.
        if (OpenShiftFile(Folder + e.Name, faRecover)) {
            opened = true;
            break;
        }
    }
    if (!opened) return false;

    const TShiftStatus stored = Header.Status;
    TShiftStatus found;
    // The first difference decides. With equal Z counters and sales totals and 50 documents in the
    // file, a registrar at 50 keeps the stored status, 51 gives ssBlocked and 53
    // ssEmergencyCurrent; 48 keeps the stored status only if the last fiscal numbers agree.
    if (static_cast<std::uint32_t>(Header.ZCounter) != ResumeStatus.ZCounter)
        found = ssEmergencyArchived;
    else if (Header.Totals[0] != ResumeStatus.SalesTotal)
        found = ssEmergencyCurrent;
    else if (ResumeStatus.DocCounter == static_cast<std::uint32_t>(Header.DocCounter))
        found = stored;
    else if (ResumeStatus.DocCounter == static_cast<std::uint32_t>(Header.DocCounter) + 1)
        found = ssBlocked;
    else if (RegistrarCountsFewerDocuments(Header, ResumeStatus) &&
             ResumeStatus.LastFiscalNumber == static_cast<std::uint32_t>(Header.LastFiscalNumber))
        found = stored;
    else
        found = ssEmergencyCurrent;
    // This changes the header in memory only; it is written below just when the user agrees to go
    // on. The method returns true either way, so the caller has to look at Header.Status.
    Header.Status = found;

    if (stored == ssOpen && found != ssOpen && AskYesNo(kMismatchQuestion)) {
        // Going on: the shift takes the registrar's counters.
        Header.DeskNumber = PosSettings.DeskNumber;
        Header.ZCounter = static_cast<std::int32_t>(ResumeStatus.ZCounter);
        CopySerial(Header.RegistrarSerial, ResumeStatus.RegistrarSerial);
        Header.DocCounter = static_cast<std::int32_t>(ResumeStatus.DocCounter);
        Header.LastFiscalNumber = static_cast<std::int32_t>(ResumeStatus.LastFiscalNumber);
        Header.Totals[0] = ResumeStatus.SalesTotal;
        Header.Status = ssOpen;
        WriteHeader();
    }
    return true;
}

bool THistoryManager::FinishShift(TShiftRecord& shift) {
    // The name is taken first because closing clears it. Closing also wipes Header, so `shift`
    // must be a separate record and not this manager's own Header.
    const std::string name = FileName();
    CloseShiftFile();
    if (name.empty()) return false;
    std::string target;
    // An open "s0070012.cur" becomes "s0070012.dat", and an emergency one "s0070012.bad". A shift
    // already closed gets no target and keeps its name, which counts as success.
    if (shift.Status == ssOpen && name.size() >= 4)
        target = name.substr(0, name.size() - 4) + ".dat";
    else if (shift.Status != ssClosed && name.size() >= 3)
        target = name.substr(0, name.size() - 3) + "bad";
    bool ok = true;
    if (!target.empty()) {
        // An existing file of the final name is never replaced: it is a stored shift.
        ok = !plat::FileExists(target) && plat::RenameReplace(name, target);
        // The folder is synced so that the new name survives a crash.
        if (ok)
            plat::SyncDir(plat::DirName(target));
        else
            ShowError(std::string(kRenameFailedText) + plat::BaseName(name));
    }
    // The status changes even when the rename failed; the file then still ends in ".cur", where
    // ResumeShift looks for it.
    shift.Status = ssClosed;
    return ok;
}

bool THistoryManager::Store(TShiftRecord& dst, std::vector<std::uint8_t>& document, const TShiftRecord& before) {
    const bool ok = AddDocument(document.data(), document.size());
    // AddDocument restores Header only to its state on entry, which already includes a total the
    // caller moved. `before` is older than that move, so it must be copied first.
    if (!ok) Header = before;
    dst = Header;
    return ok;
}

// A total or counter of the stored header that the document would carry out of
// its range: the file is damaged, and the document is not written.
bool THistoryManager::Refuse(TShiftRecord& dst) {
    StructureError();
    dst = Header;
    return false;
}

bool THistoryManager::WriteReceiptPart(TShiftRecord& dst, const TReceiptPartData& part) {
    TDocumentHeader h = NewHeader();
    h.DocNumber = part.ReceiptNumber;
    // A positive fiscal number makes AddDocument take it as the new last one and add the sum to
    // Totals[0]. After 118 this part gets 119.
    if (!CheckedAdd(Header.LastFiscalNumber, 1, h.FiscalNumber)) return Refuse(dst);
    h.Sum = part.Total;
    h.Change = part.Change;
    h.LineCount = static_cast<std::int32_t>(part.Lines.size());
    h.PaymentCount = static_cast<std::int32_t>(part.Payments.size());
    h.Kind = dkSale;
    h.Reserved44 = part.Reserved4;
    h.DocTime = part.StartTime;
    h.NotConfirmed = part.Completed ? 0 : 1;
    SetShortString(h.EmployeeCode, part.EmployeeCode);
    h.ManualDiscount = part.ManualDiscount;
    SetShortString(h.DiscountUserName, part.DiscountUserName);
    h.DiscountUserNumber = part.DiscountUserNumber;
    std::vector<std::uint8_t> doc = BuildDocument(h, part.Lines, part.Client, part.Payments);
    const TShiftRecord before = Header;
    return Store(dst, doc, before);
}

bool THistoryManager::WriteReturnDocument(TShiftRecord& dst, const TReturnDocumentData& ret) {
    TDocumentHeader h = NewHeader();
    h.DocNumber = ret.DocNumber;
    // The negative sum makes AddDocument subtract the refunds from the totals of their means: a
    // refund of 250 lowers that total by 250. FiscalNumber stays 0, so Totals[0] does not move.
    h.Sum = -ret.Total;
    h.LineCount = static_cast<std::int32_t>(ret.Lines.size());
    h.PaymentCount = static_cast<std::int32_t>(ret.Refunds.size());
    h.Kind = dkReturn;
    h.DocTime = ret.FirstSendTime;
    h.RefDesk = ret.RefDesk;
    h.RefShift = ret.RefShift;
    h.RefReceipt = ret.RefReceipt;
    h.NotConfirmed = ret.Reconciled ? 0 : 1;
    SetShortString(h.EmployeeCode, "0000000000000000000");
    h.ManualDiscount = ret.ManualDiscount;
    SetShortString(h.DiscountUserName, ret.DiscountUserName);
    h.DiscountUserNumber = ret.DiscountUserNumber;
    std::vector<std::uint8_t> doc = BuildDocument(h, ret.Lines, ret.Client, ret.Refunds);
    const TShiftRecord before = Header;
    TMoney& total = ret.Kind == smAnnulLine || ret.Kind == smAnnulReceipt ? Header.AnnulTotal : Header.ReturnTotal;
    // AddDocument does not know returns from annulments, so their total is moved here, before
    // Store, to reach the file with the same header write.
    if (!CheckedAdd(total, ret.Total, total)) return Refuse(dst);
    return Store(dst, doc, before);
}

bool THistoryManager::WriteCash(TShiftRecord& dst, const TCashRecord& cash, TDocumentKind kind) {
    // Means is an index into Totals, where 0 is the sales total, so only 1 to 9 may pass.
    if (cash.Means < 1 || cash.Means > 9) {
        ShowError(kFormatText);
        dst = Header;
        return false;
    }
    TDocumentHeader h = NewHeader();
    h.DocNumber = SaturatingAdd(Header.DocCounter, 1);  // replaced when appended
    h.Sum = cash.Amount;
    h.Kind = kind;
    h.DocTime = cash.Time;
    h.NotConfirmed = cash.Registered ? 0 : 1;
    TDocumentBuilder b(h);
    b.Add(&cash, sizeof cash);
    const TShiftRecord before = Header;
    TMoney& total = Header.Totals[cash.Means];
    // The document has no payment lines for AddDocument to add up, so the total is moved here:
    // from 1000, a cash-in of 500 gives 1500 and a cash-out of 200 then gives 1300.
    if (!CheckedMove(total, cash.Amount, kind == dkCashIn, total)) return Refuse(dst);
    return Store(dst, b.Bytes, before);
}

bool THistoryManager::WriteCashIn(TShiftRecord& dst, const TCashRecord& cash) { return WriteCash(dst, cash, dkCashIn); }

bool THistoryManager::WriteCashOut(TShiftRecord& dst, const TCashRecord& cash) {
    return WriteCash(dst, cash, dkCashOut);
}

bool THistoryManager::WriteX1Report(TShiftRecord& dst) {
    TDocumentHeader h = NewHeader();
    h.DocNumber = SaturatingAdd(Header.DocCounter, 1);  // replaced when appended
    TDocumentBuilder b(h);
    const std::uint32_t marker = kTagX1Marker;
    // A body of exactly these four bytes is how the parser recognises the report. With no sum it
    // moves no total, but it does take a document number.
    b.Add(&marker, sizeof marker);
    const TShiftRecord before = Header;
    return Store(dst, b.Bytes, before);
}

bool THistoryManager::OpenReader(TSessionManager& reader) const {
    std::string name;
    std::int64_t size = 0;
    TShiftRecord header{};
    // Name, size and header are copied together under the lock. The reader gets the size as its
    // limit and the header ready made, so a document being appended meanwhile stays invisible to
    // it.
    if (!CommittedState(name, size, header)) return false;
    return reader.OpenShiftFileView(name, size, header);
}
