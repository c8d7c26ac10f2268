/*
 * Walks the archive of stored shifts in four levels, desks, shifts, receipts and one receipt's
 * lines, and draws each into the same grid. BrowseArchive compares the request with the PosBrowse
 * variables, which hold the level on show, then opens the shift file, finds the document and turns
 * it into a receipt part. The part lives in gParts until it is freed, with offsets into its stored
 * bytes; SaveArchivedPart uses them to write returns back, while the same document is still loaded
 * in the shift file. CloseArchiveBrowser and ResetViewerState drop part, file and position.
 */
#include "ViewerLogic.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Cp1251.h"
#include "Files.h"
#include "HistrMng.h"
#include "MCashier8.h"  // IGrid
#include "NetMan.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RetCheck.h"
#include "SalesDoc.h"
#include "ServiceLib.h"
#include "SessnMng.h"
#include "ShowNote.h"

// The arguments of the last BrowseArchive call, kept even when that call fails. The PosBrowse
// variables differ: they fall back to 0 for a level that could not be shown.
std::int32_t ViewerDesk = 0;
std::int32_t ViewerShift = 0;
std::int32_t ViewerReceipt = 0;

namespace {

const char* const kLocalDesk = "локальная";
const char* const kNetDesk = "сетевая";
const char* const kNotModified = "Исходный чек продаж не был модифицирован!";

// Not owned. Null until SetViewerSurface is called; the browser then still keeps its variables but
// draws nothing.
TViewerSurface* gSurface = nullptr;

// The browser's own shift-file object behind PosBrowseFile.
std::unique_ptr<TSessionManager> gBrowseFile;

// A loaded receipt: the part and where its lines and payments sit in the
// stored copy, so that what the returns change goes back into the copy.
struct TArchivedPart {
    // Part->Client is a plain pointer into Client, so both must live and die together. Each is a
    // heap object of its own, which keeps its address when this struct is moved into the map.
    std::unique_ptr<TReceiptPart> Part;
    std::unique_ptr<TClientBlock> Client;
    std::vector<std::size_t> LineOffsets;     // of Part->Lines[i]
    std::vector<std::size_t> PaymentOffsets;  // of Part->Payments[i]
};
// Owns the loaded parts, keyed by their own address: erasing an entry destroys the part and its
// client block, and a pointer to it held elsewhere is then dead.
std::map<const TReceiptPart*, TArchivedPart> gParts;

// Declared apart from the definition to carry the format attribute, which has the compiler check
// the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the length the full text would have had, so it is cut to the 255
    // characters the buffer can hold.
    return std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

// For display only; sums and comparisons stay in the scaled integers.
double Units(TMoney raw) { return static_cast<double>(raw) / static_cast<double>(kMoneyScale); }

// A stored value as a decimal number in the regional notation.
std::string Decimal(const char* format, TMoney raw) {
    return ReplaceChar(Format(format, Units(raw)), '.', plat::DecimalSeparator());
}

// A fixed character field up to its first zero byte, at most `max` bytes, as UTF-8.
std::string FieldText(const char* field, std::size_t max) {
    // strnlen stops at `max`, so a field filled to its last byte, with no zero at the end, is not
    // read past its end.
    return plat::Cp1251ToUtf8(std::string(field, ::strnlen(field, max)));
}

IGrid* Grid() { return gSurface ? gSurface->Grid() : nullptr; }

// Empties the grid and gives it `widths.size()` columns with these header texts.
void StartGrid(IGrid& grid, std::initializer_list<std::pair<const char*, int>> columns) {
    // Row 0 is the header. The list functions raise the row count only once they have rows, so an
    // empty list leaves the header alone.
    grid.ClearCells();
    grid.SetRowCount(1);
    grid.SetColCount(static_cast<int>(columns.size()));
    int c = 0;
    for (const auto& [caption, width] : columns) {
        grid.SetColWidth(c, width);
        grid.SetCell(c, 0, caption);
        ++c;
    }
}

// 0 means that nothing is chosen on this level: the caption is hidden and the value emptied. The
// variable is set even without a surface, since BrowseArchive steers by it.
void SetBrowseLabel(std::int32_t& variable, std::int32_t value, const char* caption, const char* valueLabel) {
    variable = value;
    if (!gSurface) return;
    gSurface->SetLabelVisible(caption, value != 0);
    gSurface->SetLabelText(valueLabel, value != 0 ? std::to_string(value) : std::string());
}

bool IsThisDesk(std::int32_t desk) { return desk == PosSettings.DeskNumber; }

// The folder "sessions" inside another desk's data folder, found without
// regard to letter case as the desk's own system would.
std::string SessionsFolder(const std::string& dataFolder) {
    // The names are joined without a separator, so a non-empty data folder must end with one. If
    // the listing fails or holds no such folder, the lower-case name is returned all the same and
    // the failure shows up later, when the files are looked for.
    std::vector<plat::TDirEntry> entries;
    if (plat::ListDir(dataFolder.empty() ? std::string(".") : dataFolder, entries))
        for (const plat::TDirEntry& e : entries)
            if (e.IsDir && plat::SameNameNoCase(e.Name, "sessions")) return dataFolder + e.Name + "/";
    return dataFolder + "sessions/";
}

// The folder holding the shift files of a desk; false for a desk the network
// list does not know.
bool DeskFolder(std::int32_t desk, std::string& folder) {
    // This desk's folder comes from the history manager and not from the network list, so the own
    // archive can be browsed without a network.
    if (IsThisDesk(desk)) {
        folder = PosHistory ? PosHistory->ShiftFolder() : std::string();
        return PosHistory != nullptr;
    }
    const std::string* path = PosNet ? PosNet->FindPath(desk) : nullptr;
    if (!path) return false;
    folder = SessionsFolder(*path);
    return true;
}

const char* ShiftStateText(const std::string& ext) {
    if (ext == ".dat") return "закрыта";
    if (ext == ".cur") return "текущая";
    if (ext == ".bad") return "аварийная";
    // Any other extension is no shift file; ShowShiftList leaves it out.
    return nullptr;
}

template <class T>
T RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // Copied rather than cast, because a record may start at an unaligned offset. The caller must
    // have checked that the whole record lies within the bytes.
    T r{};
    std::memcpy(&r, bytes.data() + offset, sizeof r);
    return r;
}

std::uint32_t TagAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // A document that ends before the tag, such as one with a header and no body, yields 0 instead
    // of a read past the end.
    return offset + 4 <= bytes.size() ? RecordAt<std::uint32_t>(bytes, offset) : 0;
}

// The whole loaded document of `file` (its header and body), or false.
bool ReadLoadedDocument(TSessionManager& file, std::vector<std::uint8_t>& bytes) {
    // DocLength counts the header too. The header is taken from memory, where the shift file
    // already holds it; only the remaining bytes are read.
    if (file.DocLength < kDocumentHeaderSize) return false;
    bytes.assign(static_cast<std::size_t>(file.DocLength), 0);
    std::memcpy(bytes.data(), &file.DocHeader, sizeof file.DocHeader);
    return file.ReadDocumentBody(bytes.data() + kDocumentHeaderSize, bytes.size() - kDocumentHeaderSize);
}

// Where the records of a checked sale document lie in its bytes.
struct TDocumentLayout {
    std::vector<std::size_t> Lines;
    std::size_t Client = 0;  // 0: no client block
    std::vector<std::size_t> Payments;
};

// Lines are counted forward from the header, payments back from the end, and the client block sits
// right before the payments. With two payments the first starts at size - 2 *
// sizeof(TPaymentLine). This holds only for a `doc` parsed from exactly these `size` bytes, as
// nothing is checked here.
TDocumentLayout LayoutOf(const TStoredDocument& doc, std::size_t size) {
    TDocumentLayout l;
    for (std::size_t i = 0; i < doc.Lines.size(); ++i)
        l.Lines.push_back(static_cast<std::size_t>(kDocumentHeaderSize) + i * sizeof(TSaleLine));
    const std::size_t payments = size - doc.Payments.size() * sizeof(TPaymentLine);
    if (doc.HasClient) l.Client = payments - sizeof(TClientBlock);
    for (std::size_t i = 0; i < doc.Payments.size(); ++i) l.Payments.push_back(payments + i * sizeof(TPaymentLine));
    return l;
}

}  // namespace

TViewerSurface* ViewerSurface() { return gSurface; }
void SetViewerSurface(TViewerSurface* surface) { gSurface = surface; }

void InstallBrowseArguments() {
    // The variables are read when the function is called, not when it is installed, so the caller
    // gets the latest request.
    LastBrowseArguments = [] { return TBrowseArguments{ViewerDesk, ViewerShift, ViewerReceipt}; };
}

// ---- labels ------------------------------------------------------------------------

void SetBrowseDesk(std::int32_t value) { SetBrowseLabel(PosBrowseDesk, value, "Label22", "Label23"); }
void SetBrowseShift(std::int32_t value) { SetBrowseLabel(PosBrowseShift, value, "Label24", "Label25"); }
void SetBrowseReceipt(std::int32_t value) { SetBrowseLabel(PosBrowseReceipt, value, "Label26", "Label27"); }

// ---- levels --------------------------------------------------------------------------

bool ShowDeskList(IGrid& grid) {
    StartGrid(grid, {{"№ кассы", 60}, {"тип кассы", 160}});
    const std::int32_t own = PosSettings.DeskNumber;
    const int count = PosNet ? PosNet->DeskCount() : 0;
    // No network list and an empty one are treated alike: the own desk is the only row, and it is
    // selected.
    if (count == 0) {
        grid.SetRowCount(2);
        grid.SetCell(0, 1, Format("%3d", own));
        grid.SetCell(1, 1, kLocalDesk);
        grid.SetRow(1);
        return true;
    }
    grid.SetRowCount(count + 1);
    int selected = -1;
    for (int i = 0; i < count; ++i) {
        const std::int32_t desk = PosNet->GetDesk(i).DeskNumber;
        grid.SetCell(0, i + 1, Format("%3d", desk));
        grid.SetCell(1, i + 1, desk == own ? kLocalDesk : kNetDesk);
        if (desk == own && selected < 0) selected = i + 1;
    }
    // Stays -1, no selection, when the network list does not name this desk.
    grid.SetRow(selected);
    return true;
}

// Returns false only when the desk's folder is not known. A folder without shift files is a valid,
// empty list.
bool ShowShiftList(std::int32_t desk, IGrid& grid, std::int32_t selection) {
    StartGrid(grid, {{"№ смены", 60}, {" статус", 80}});
    std::string folder;
    if (!DeskFolder(desk, folder)) return false;
    const std::string mask = Format("s%3.3u????.???", static_cast<unsigned>(desk));

    std::vector<plat::TDirEntry> entries;
    plat::ListDir(folder, entries);
    // Names in order, as the file search of the desks' own system gives them.
    std::sort(entries.begin(), entries.end(),
              [](const plat::TDirEntry& a, const plat::TDirEntry& b) { return a.Name < b.Name; });

    struct TRow {
        std::int32_t Shift;
        const char* State;
    };
    std::vector<TRow> rows;
    for (const plat::TDirEntry& e : entries) {
        if (e.IsDir || !plat::MatchMask(e.Name, mask)) continue;
        const std::int32_t shift = THistoryManager::ShiftNumberOfName(e.Name);
        if (shift <= 0) continue;
        // Eight characters stand before the dot, the s, three desk digits and four shift digits,
        // so the rest is the extension with its dot.
        const char* state = ShiftStateText(e.Name.substr(8));
        if (!state) continue;
        rows.push_back({shift, state});
    }
    if (rows.empty()) return true;

    // With no shift asked for, the shift now running on this workstation is looked for.
    if (selection == 0) selection = PosShift.ShiftNumber;
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    int selected = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        grid.SetCell(0, r, Format("%6u", static_cast<unsigned>(rows[i].Shift)));
        grid.SetCell(1, r, rows[i].State);
        // The first match wins. If shift 12 has both a .bad and a .dat file, both are listed and
        // the .bad row, earlier by name, is selected.
        if (selected < 0 && rows[i].Shift == selection) selected = r;
    }
    grid.SetRow(selected);
    return true;
}

// Rows are gathered first, because the grid needs its row count before the cells are filled. The
// walk loads one document after another into `file`, so a receipt chosen afterwards has to be
// found again with FindDocument.
bool ShowReceiptList(TSessionManager* file, IGrid& grid, std::int32_t selection) {
    if (!file) return false;
    StartGrid(grid, {{"  №", 30}, {" № док.", 60}, {"   итог", 80}, {" оплата", 70}, {" статус ", 70},
                     {"  клиент", 280}});
    struct TRow {
        std::string Cells[6];
        std::int32_t DocNumber;
    };
    std::vector<TRow> rows;
    const std::int32_t openFiscal = file->Header.OpenFiscalNumber;
    file->EnumUsers([&](TSessionManager& m) {
        m.EnumDocuments([&](TSessionManager& d) {
            const TDocumentHeader& h = d.DocHeader;
            // Documents without a fiscal number or with no positive total are not listed as
            // receipts.
            if (h.FiscalNumber <= 0 || h.Sum <= 0) return false;
            TRow row;
            row.DocNumber = h.DocNumber;
            // The number within the shift: with an opening fiscal number of 500, receipt 503 is
            // shown as 3.
            row.Cells[0] = Format("%3u", static_cast<unsigned>(h.FiscalNumber - openFiscal));
            row.Cells[1] = Format("%6u", static_cast<unsigned>(h.DocNumber));
            row.Cells[2] = Decimal("%9.2f", h.Sum);
            std::vector<std::uint8_t> bytes;
            TStoredDocument doc;
            // Only a readable, well-formed sale receipt fills the other columns.
            if (ReadLoadedDocument(d, bytes) && TagAt(bytes, kDocumentHeaderSize) == kTagSaleLine &&
                ParseStoredDocument(bytes.data(), bytes.size(), doc)) {
                for (const TSaleLine& l : doc.Lines)
                    if (l.ReturnedQty > 0 && l.Quantity > 0) row.Cells[4] = "возврат";
                if (doc.HasClient) row.Cells[5] = FieldText(doc.Client.ClientName, 40);
                for (const TPaymentLine& p : doc.Payments)
                    if (p.Means == pmCard) row.Cells[3] = "карта";
            }
            // Added even when the document could not be read or parsed; such a row just has its
            // payment, status and client columns empty.
            rows.push_back(std::move(row));
            return false;
        });
        return false;
    });
    if (rows.empty()) return true;

    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    int selected = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        for (int c = 0; c < 6; ++c) grid.SetCell(c, r, rows[i].Cells[c]);
        // `selection` is a document number, the one in column 1, not the number within the shift.
        // With 0 no row is selected.
        if (selection > 0 && selected < 0 && rows[i].DocNumber == selection) selected = r;
    }
    grid.SetRow(selected);
    return true;
}

// A key may carry the code's length above its lowest 14 digits, which saves leading zeros.
// 800000001234567 splits into length 8 and 1234567 and is shown as 01234567; a positive key below
// 10^14 has no length and is shown as it is. Both are padded on the right to 13 places.
std::string FormatGoodsCode(std::int64_t itemKey) {
    constexpr std::int64_t kCodeLengthFactor = 100000000000000LL;  // 10^14
    if (itemKey > 0) {
        const std::int64_t digits = itemKey / kCodeLengthFactor;
        if (digits > 0)
            return Format("%-13.*lld", static_cast<int>(digits), static_cast<long long>(itemKey % kCodeLengthFactor));
        return Format("%-13lld", static_cast<long long>(itemKey));
    }
    // A key of 0 or below stands for the one character whose code it negates.
    const std::int64_t code = -itemKey;
    // Key -65 gives the letter A, right-aligned in 13 places. The byte is a Windows-1251 one,
    // hence the conversion; a key of 0 or a code above 255 gives blanks only.
    const std::string ch = code > 0 && code < 256 ? std::string(1, static_cast<char>(code)) : std::string();
    return plat::Cp1251ToUtf8(Format("%13.13s", ch.c_str()));
}

bool ShowReceiptLines(const TReceiptPart* part, IGrid& grid) {
    // Checked before the grid is touched, so a refusal leaves the previous list standing.
    if (!part || part->ReceiptNumber <= 0) return false;
    StartGrid(grid, {{"№поз", 40}, {"кол-во", 55}, {"   штрихкод", 110}, {"скидка", 55}, {" наименование ", 330}});
    grid.SetRowCount(static_cast<int>(part->Lines.size()) + 1);
    for (std::size_t i = 0; i < part->Lines.size(); ++i) {
        const TSaleLine& l = *part->Lines[i];
        const int r = static_cast<int>(i) + 1;
        grid.SetCell(0, r, Format("%3d", r));
        grid.SetCell(1, r, Decimal("%6g", l.Quantity));
        grid.SetCell(2, r, FormatGoodsCode(l.ItemKey));
        grid.SetCell(3, r, Decimal("%5g%%", MinAmount(l.MaxDiscount, part->ManualDiscount)));
        grid.SetCell(4, r, FieldText(l.Name, sizeof l.Name));
    }
    // Row 1 is the first line below the header; a receipt without lines has nothing to select.
    grid.SetRow(part->Lines.empty() ? -1 : 1);
    return true;
}

// ---- the loaded receipt -------------------------------------------------------------------

void FreeBrowsePart(TReceiptPart*& part) {
    // Erasing destroys the part with its lines, payments and client block. The pointer is taken by
    // reference so that the caller's own variable is cleared with it; a null one is fine.
    if (part) gParts.erase(part);
    part = nullptr;
}

// Builds a part from the document now loaded in `file`. Once the first check has passed, the old
// part is gone, and `part` stays null on every later failure.
bool LoadArchivedPart(TSessionManager* file, TReceiptPart*& part) {
    if (!file || file->DocHeader.FiscalNumber <= 0) return false;
    FreeBrowsePart(part);

    TArchivedPart a;
    a.Part = NewReceiptPart();
    TReceiptPart& p = *a.Part;
    p.StoredCopy.clear();
    if (!ReadLoadedDocument(*file, p.StoredCopy)) return false;
    if (TagAt(p.StoredCopy, kDocumentHeaderSize) != kTagSaleLine) return false;
    // The document is checked by the shift file, which reports a damaged one.
    TStoredDocument doc;
    if (!file->ReadDocument(doc)) return false;
    // The part is filled from this second parse, made from StoredCopy itself, so that records and
    // offsets belong to the same bytes that SaveArchivedPart patches. `doc` above serves only the
    // check.
    TStoredDocument copy;
    if (!ParseStoredDocument(p.StoredCopy.data(), p.StoredCopy.size(), copy)) return false;
    const TDocumentLayout layout = LayoutOf(copy, p.StoredCopy.size());

    const TDocumentHeader& h = copy.Header;
    p.State = dsNone;
    p.LinesLeft = 0;
    p.ReceiptNumber = h.DocNumber;
    p.Change = h.Change;
    p.ManualDiscount = h.ManualDiscount;
    p.DiscountUserName = ShortString(h.DiscountUserName);
    p.DiscountUserNumber = h.DiscountUserNumber;
    if (copy.HasClient) {
        a.Client = std::make_unique<TClientBlock>(copy.Client);
        p.Client = a.Client.get();
    }
    for (std::size_t i = 0; i < copy.Lines.size(); ++i) {
        if (copy.Lines[i].Quantity <= 0) continue;
        p.Lines.push_back(std::make_unique<TSaleLine>(copy.Lines[i]));
        a.LineOffsets.push_back(layout.Lines[i]);
    }
    for (std::size_t i = 0; i < copy.Payments.size(); ++i) {
        // Only payments with something left are taken over: 500 paid and 500 used is dropped, 500
        // paid and 200 used stays.
        if (copy.Payments[i].Amount - copy.Payments[i].Used <= 0) continue;
        p.Payments.push_back(std::make_unique<TPaymentLine>(copy.Payments[i]));
        a.PaymentOffsets.push_back(layout.Payments[i]);
    }
    // The pointer must be taken before the move empties `a`; the part itself does not move.
    part = a.Part.get();
    gParts.emplace(part, std::move(a));
    return true;
}

bool SaveArchivedPart(TSessionManager* file, TReceiptPart* part) {
    if (!file || !part) return false;
    std::vector<std::uint8_t>& copy = part->StoredCopy;
    const auto it = gParts.find(part);
    if (it != gParts.end()) {
        // What the returns changed in the lines and payments goes into the copy.
        const TArchivedPart& a = it->second;
        // Lines are matched by index, so the part's lines and payments must keep the order in
        // which they were loaded. Only ReturnedQty and Used are patched; the other bytes go back
        // as they were read. A part not in gParts has its copy written unpatched.
        for (std::size_t i = 0; i < a.LineOffsets.size() && i < part->Lines.size(); ++i) {
            const std::size_t at = a.LineOffsets[i] + offsetof(TSaleLine, ReturnedQty);
            if (at + sizeof(std::int64_t) <= copy.size())
                std::memcpy(copy.data() + at, &part->Lines[i]->ReturnedQty, sizeof(std::int64_t));
        }
        for (std::size_t i = 0; i < a.PaymentOffsets.size() && i < part->Payments.size(); ++i) {
            const std::size_t at = a.PaymentOffsets[i] + offsetof(TPaymentLine, Used);
            if (at + sizeof(std::int64_t) <= copy.size())
                std::memcpy(copy.data() + at, &part->Payments[i]->Used, sizeof(std::int64_t));
        }
    }
    // The length is compared first, so a copy that differs in size from the loaded document is
    // never written over it. Either failure is shown to the user.
    if (copy.size() != static_cast<std::size_t>(file->DocLength) ||
        !file->RewriteDocument(copy.data(), copy.size())) {
        ShowInfo(kNotModified);
        return false;
    }
    return true;
}

// Finds the first payment with exactly this text that still has an unused amount; one that is used
// up is passed over in favour of a later one with the same text. Means is not looked at.
TPaymentLine* FindCardPayment(TReceiptPart* part, const char* text, std::int32_t length) {
    if (!part || length < 0 || (length > 0 && !text)) return nullptr;
    for (const auto& p : part->Payments) {
        // The text field need not end with a zero byte, so its length is limited to 43.
        const std::size_t n = ::strnlen(p->Text, 43);
        if (n == static_cast<std::size_t>(length) && std::memcmp(p->Text, text, n) == 0 && p->Used < p->Amount)
            return p.get();
    }
    return nullptr;
}

TPaymentLine* FindNonCardPayment(TReceiptPart* part) {
    if (!part) return nullptr;
    for (const auto& p : part->Payments)
        if (p->Means > pmCard) return p.get();
    return nullptr;
}

// ---- the walk -----------------------------------------------------------------------------

namespace {

void CloseBrowseFile() {
    // The file is closed but the object stays, and PosBrowseFile still points to it, ready for the
    // next shift.
    if (PosBrowseFile) PosBrowseFile->CloseShiftFile();
}

}  // namespace

bool OpenArchivedShift(std::int32_t desk, std::int32_t shift) {
    if (!gBrowseFile) gBrowseFile = std::make_unique<TSessionManager>();
    // Set before anything can fail, so after a false return PosBrowseFile still points to a valid
    // object.
    PosBrowseFile = gBrowseFile.get();
    std::string folder;
    if (!DeskFolder(desk, folder)) return false;
    const auto name = [&](const char* ext) {
        return Format("%ss%3.3u%4.4u%s", folder.c_str(), static_cast<unsigned>(desk), static_cast<unsigned>(shift),
                      ext);
    };
    // The shift number alone decides, for other desks too. A wrong first guess costs little, since
    // the other extensions follow: .cur, .dat, .bad for the current number, .dat, .cur, .bad for
    // any other.
    const std::string first = name(shift == PosShift.ShiftNumber ? ".cur" : ".dat");
    std::vector<std::string> tried;
    for (const std::string& path : {first, name(".cur"), name(".dat"), name(".bad")}) {
        // A name already tried is not tried again: its failure was reported once.
        if (std::find(tried.begin(), tried.end(), path) != tried.end()) continue;
        tried.push_back(path);
        if (!plat::FileExists(path)) continue;
        // A file that exists but does not open does not end the search; the next extension is
        // tried.
        if (PosBrowseFile->OpenShiftFile(path, faReadWrite)) return true;
    }
    return false;
}

// The first 0 among desk, shift and receipt sets the level: 0 lists the desks, desk 3 with shift 0
// lists its shifts, and a full triple shows the receipt's lines. On failure the labels of the
// levels not reached go back to 0.
bool BrowseArchive(std::int32_t desk, std::int32_t shift, std::int32_t receipt) {
    ViewerDesk = desk;
    ViewerShift = shift;
    ViewerReceipt = receipt;
    // Worked out before any SetBrowse call, since those overwrite the values compared here.
    const bool deskChanged = desk != PosBrowseDesk;
    const bool shiftChanged = shift != PosBrowseShift;
    const bool receiptChanged = receipt != PosBrowseReceipt;
    const bool anyChanged = deskChanged || shiftChanged || receiptChanged;
    IGrid* grid = Grid();

    if (desk == 0) {
        FreeBrowsePart(PosBrowsePart);
        CloseBrowseFile();
        SetBrowseDesk(0);
        SetBrowseShift(0);
        SetBrowseReceipt(0);
        return grid && ShowDeskList(*grid);
    }

    if (shift == 0) {
        FreeBrowsePart(PosBrowsePart);
        CloseBrowseFile();
        // The list is already on the grid and is not drawn again, which keeps the user's selected
        // row.
        if (!anyChanged) return true;
        // PosBrowseShift still holds the shift just left, so stepping back selects its row. It may
        // be cleared only afterwards.
        const bool ok = grid && ShowShiftList(desk, *grid, PosBrowseShift);
        SetBrowseDesk(ok ? desk : 0);
        SetBrowseShift(0);
        SetBrowseReceipt(0);
        return ok;
    }

    // Stays set if the opening below fails; only shift and receipt are then cleared.
    SetBrowseDesk(desk);
    bool opened = true;
    // Moving between receipts of one shift keeps the file open.
    if (!PosBrowseFile || PosBrowseFile->FileName().empty() || deskChanged || shiftChanged)
        opened = OpenArchivedShift(desk, shift);
    if (!opened) {
        FreeBrowsePart(PosBrowsePart);
        CloseBrowseFile();
        SetBrowseShift(0);
        SetBrowseReceipt(0);
        return false;
    }

    if (receipt == 0) {
        FreeBrowsePart(PosBrowsePart);
        if (!anyChanged) return true;
        // As with the shifts, the receipt just left is passed as the selection before its label is
        // cleared.
        const bool ok = grid && ShowReceiptList(PosBrowseFile, *grid, PosBrowseReceipt);
        SetBrowseShift(ok ? shift : 0);
        SetBrowseReceipt(0);
        return ok;
    }

    SetBrowseShift(shift);
    // If nothing changed, no search is made, but the file must still have this very receipt
    // loaded. The part is loaded anew in either case, so changes not saved to the file are lost.
    const bool found = anyChanged ? PosBrowseFile->FindDocument(receipt)
                                  : PosBrowseFile->DocLength != 0 && PosBrowseFile->DocHeader.DocNumber == receipt;
    // Needed here because LoadArchivedPart is not reached when the receipt is not found, and
    // returns before freeing when the document has no fiscal number.
    FreeBrowsePart(PosBrowsePart);
    if (!found || !LoadArchivedPart(PosBrowseFile, PosBrowsePart)) {
        FreeBrowsePart(PosBrowsePart);
        SetBrowseReceipt(0);
        return false;
    }
    if (grid && ShowReceiptLines(PosBrowsePart, *grid)) {
        SetBrowseReceipt(receipt);
        return true;
    }
    FreeBrowsePart(PosBrowsePart);
    SetBrowseReceipt(0);
    return false;
}

void CloseArchiveBrowser() {
    // The file is closed before its object is destroyed, and PosBrowseFile is cleared right after,
    // so it does not dangle. The Viewer variables are left alone and still tell the last request.
    FreeBrowsePart(PosBrowsePart);
    CloseBrowseFile();
    gBrowseFile.reset();
    PosBrowseFile = nullptr;
    SetBrowseDesk(0);
    SetBrowseShift(0);
    SetBrowseReceipt(0);
    if (IGrid* grid = Grid()) {
        grid->ClearCells();
        grid->SetRowCount(1);
        grid->SetColCount(0);
    }
}

void ResetViewerState() {
    // Destroys every loaded part, so PosBrowsePart below only has to be cleared. Unlike
    // CloseArchiveBrowser, this sets the variables directly and touches neither labels nor grid.
    gParts.clear();
    if (gBrowseFile) gBrowseFile->CloseShiftFile();
    gBrowseFile.reset();
    PosBrowseFile = nullptr;
    PosBrowsePart = nullptr;
    PosBrowseDesk = PosBrowseShift = PosBrowseReceipt = 0;
    ViewerDesk = ViewerShift = ViewerReceipt = 0;
}
