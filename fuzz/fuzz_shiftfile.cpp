// A shift file as every reader opens it: read-only with the structure check
// and a walk of every document, then taken up as the current shift (recovery,
// header catch-up, the comparison with the registrar, which the last input
// byte may put one document ahead so that "Да" to the mismatch question
// takes its counters) and written on by the archive's own writers. Property: a shift file that is taken up still passes
// its structure check after the writers have appended to it.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "HistrMng.h"
#include "POSSet.h"
#include "PosView.h"
#include "Reports.h"
#include "SessnMng.h"

namespace {

const char* const kName = "SESSIONS/s0070001.cur";

void WalkAll(TSessionManager& m) {
    m.EnumUsers([](TSessionManager& u) {
        u.EnumDocuments([](TSessionManager& d) {
            TStoredDocument doc;
            d.ReadDocument(doc);
            std::vector<std::uint8_t> body(64);
            d.ReadDocumentBody(body.data(), body.size());
            return false;
        });
        return false;
    });
    m.FindDocument(m.Header.DocCounter);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    PosSettings = DefaultPosSettings();
    PosSettings.DeskNumber = 7;
    const std::string path = fuzz::PathOf(kName);
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    {
        TSessionManager reader;
        if (reader.OpenShiftFile(path, faReadOnly)) {
            WalkAll(reader);
            std::string report;
            BuildShiftReport(reader, TReportMessages{}, report);
        }
    }
    THistoryManager h(fuzz::Folder());
    TRegistrarStatus s{};
    TShiftRecord stored{};
    if (size >= sizeof stored) std::memcpy(&stored, data, sizeof stored);
    // The registrar agrees with the stored header, so the shift goes on.
    s.ZCounter = static_cast<std::uint32_t>(stored.ZCounter);
    s.DocCounter = static_cast<std::uint32_t>(stored.DocCounter);
    s.LastFiscalNumber = static_cast<std::uint32_t>(stored.LastFiscalNumber);
    s.SalesTotal = stored.Totals[0];
    if (size > 0 && (data[size - 1] & 1)) s.DocCounter += 1;
    TSilentPosView yes(true);  // every question answered "Да"
    SetPosView(&yes);
    const bool resumed = h.ResumeShift(7, s);
    SetPosView(nullptr);
    if (!resumed) return 0;
    FUZZ_CHECK(!h.FileName().empty());

    TUserRecord user{};
    user.Tag = 0x02000080;
    user.Level = 2;
    user.UserNumber = 65534;
    TShiftRecord dst{};
    if (h.OpenUser(user)) {
        const TSaleLine line{kTagSaleLine, 0, 1, {'A'}, 10000, 1000000, 1000000, 1000000, 1000000, 0, 0, 0};
        TPaymentLine pay{};
        pay.Tag = kTagPaymentLine;
        pay.Means = pmCash;
        pay.Amount = 1000000;
        TReceiptPartData part;
        part.Total = 1000000;
        part.Lines = std::span<const TSaleLine>(&line, 1);
        part.Payments = std::span<const TPaymentLine>(&pay, 1);
        part.Completed = true;
        h.WriteReceiptPart(dst, part);
        TCashRecord cash{};
        cash.Tag = kTagCashRecord;
        cash.Means = pmCash;
        cash.Amount = 50000;
        cash.Registered = 1;
        h.WriteCashIn(dst, cash);
        h.WriteCashOut(dst, cash);
        TReturnDocumentData ret;
        ret.Total = 1000000;
        ret.Lines = part.Lines;
        ret.Refunds = part.Payments;
        h.WriteReturnDocument(dst, ret);
        h.WriteX1Report(dst);
        h.CloseUser();
    }
    const std::string name = h.FileName();
    h.CloseShiftFile();
    TSessionManager check;
    FUZZ_CHECK(check.OpenShiftFile(name, faReadOnly));
    WalkAll(check);
    return 0;
}
