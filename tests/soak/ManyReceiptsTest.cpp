// A long shift under faults: well over a thousand sale documents through the
// real engine, the real driver code and the registrar simulator, with faults
// on the line, in the registrar's answers and in the shift file's writes
// injected at random points from a fixed seed. After every operation the
// shift file and the registrar must tell the same shift; a failure is
// reported as a failure and leaves the shift blocked (then continued) or in
// agreement with the registrar. A violation names the seed and the receipt,
// so the run can be replayed.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "SoakBench.h"

namespace soak {
namespace {

// Which faults the run injects.
enum TFaultKind {
    fkLostAnswer,     // the answer byte never arrives (command executed)
    fkCutReply,       // a reply frame loses its end
    fkGarbledAnswer,  // the answer byte arrives corrupted (command executed)
    fkBadChecksum,    // a reply frame with a wrong check byte
    fkExtraBytes,     // line noise before the answer (command executed)
    fkNak,            // not executed, NAK
    fkExecutedNak,    // executed, NAK
    fkSilence,        // not executed, no answer
    fkBusy,           // the registrar reports busy
    fkWriteFails,     // the shift file's writes fail
    fkKinds
};

const char* const kFaultNames[fkKinds] = {"lost answer", "cut reply", "garbled answer", "bad check byte",
                                          "extra bytes", "NAK", "executed then NAK", "silence", "busy",
                                          "shift-file write fails"};

// Command prefixes the faults aim at, and the status requests and queries.
const char* const kCommandTargets[] = {" ", "2", "q", "d", "f", "s8", "918", "908", "t", "80", "81", "I", "W", "5", "7"};
const char* const kFrameTargets[] = {"\x05", "\x11", "S1", "S2"};

struct TCounts {
    int Receipts = 0;       // sale documents finished or tried
    int Failed = 0;         // operations that reported a failure
    int Continued = 0;      // blocked shifts continued
    int Faults[fkKinds] = {};
};

class TSoakRun {
public:
    TSoakRun(TSoakBench& bench, std::uint64_t seed) : B(bench), Seed(seed), Rng(seed) {}

    TSoakBench& B;
    std::uint64_t Seed;
    std::mt19937_64 Rng;
    TCounts Counts;
    std::string Violation;  // the first broken invariant, with the seed and the receipt
    std::string LastOp;
    std::string LastFault;

    int Pick(int n) { return static_cast<int>(Rng() % static_cast<std::uint64_t>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    std::string Where() const {
        std::ostringstream os;
        os << "seed " << Seed << ", receipt " << Counts.Receipts << ", after " << LastOp;
        if (!LastFault.empty()) os << " with fault " << LastFault;
        return os.str();
    }
    bool Fail(const std::string& what) {
        if (Violation.empty()) {
            const TRegSimState st = B.Sim.State();
            std::ostringstream os;
            os << Where() << ": " << what << "\nnotes: " << B.Notes() << "\nregistrar: documents " << st.DocCounter
               << ", fiscal " << st.LastFiscalNumber << ", sales " << st.GrandTotal << "; shift: documents "
               << PosShift.DocCounter << ", fiscal " << PosShift.LastFiscalNumber << ", sales "
               << PosShift.Totals[0] / kKopeck;
            const std::vector<std::string> j = B.Sim.Journal();
            os << "\nthe registrar's journal ends:";
            for (std::size_t i = j.size() > 40 ? j.size() - 40 : 0; i < j.size(); ++i) os << "\n  " << j[i];
            os << "\nthe shift file ends:";
            std::vector<TDocumentHeader> docs;
            TSessionManager reader;
            if (reader.OpenShiftFile(B.History->FileName(), faReadOnly))
                reader.EnumUsers([&](TSessionManager& m) {
                    m.EnumDocuments([&](TSessionManager& d) {
                        docs.push_back(d.DocHeader);
                        return false;
                    });
                    return false;
                });
            for (std::size_t i = docs.size() > 6 ? docs.size() - 6 : 0; i < docs.size(); ++i)
                os << "\n  " << docs[i].DocNumber << " kind " << int(docs[i].Kind) << " fiscal " << docs[i].FiscalNumber
                   << " sum " << docs[i].Sum / kKopeck << " unconfirmed " << docs[i].NotConfirmed;
            Violation = os.str();
        }
        return false;
    }

    // ---- faults ---------------------------------------------------------------

    // The fault kinds in the mix: every operation gets every kind.
    std::vector<int> Kinds;

    // How often an operation gets a fault (percent), and how many requests in
    // a row one hits at most (more than one defeats the driver's resends and
    // the reads that follow a failed command).
    int FaultPercent = 30;
    int MaxHits = 1;

    void InjectFault(const std::vector<int>& kinds, const std::vector<std::string>& targets = {}) {
        LastFault.clear();
        if (kinds.empty() || !Chance(FaultPercent)) return;
        const int kind = kinds[static_cast<std::size_t>(Pick(static_cast<int>(kinds.size())))];
        ++Counts.Faults[kind];
        if (kind == fkWriteFails) {
            B.History->FailWrites = true;
            LastFault = kFaultNames[kind];
            return;
        }
        TRegSimFault f;
        const bool frame = kind == fkCutReply || kind == fkBadChecksum;
        f.Target = frame ? kFrameTargets[Pick(4)] : kCommandTargets[Pick(static_cast<int>(std::size(kCommandTargets)))];
        if (kind == fkBusy && Chance(50)) f.Target = kFrameTargets[Pick(2)];
        // Mostly aimed at the operation's own commands; a reply frame's fault
        // hits the status requests and queries that follow them.
        const bool aimed = !targets.empty() && !frame && Chance(70);
        if (aimed) f.Target = targets[static_cast<std::size_t>(Pick(static_cast<int>(targets.size())))];
        // An operation sends few of its own commands: mostly the first is hit.
        f.Skip = aimed ? Pick(4) / 3 : Pick(3);
        f.Times = MaxHits > 1 ? 1 + Pick(MaxHits) : 1;
        switch (kind) {
        case fkLostAnswer: f.Kind = rfLostAck; break;
        case fkCutReply: f.Kind = rfNoEtx; f.Param = 1; break;
        case fkGarbledAnswer: f.Kind = rfGarbage; break;
        case fkBadChecksum: f.Kind = rfBadChecksum; break;
        case fkExtraBytes: f.Kind = rfExtraBytes; f.Param = 1 + Pick(3); break;
        case fkNak: f.Kind = rfNak; break;
        case fkExecutedNak: f.Kind = rfExecutedNak; break;
        case fkSilence: f.Kind = rfNoAnswer; break;
        case fkBusy: f.Kind = rfBusy; f.Param = 1 + Pick(2); break;
        default: break;
        }
        B.Sim.AddFault(f);
        std::string shown = f.Target == "\x05" ? "ENQ" : f.Target == "\x11" ? "DC1" : "'" + f.Target + "'";
        LastFault = std::string(kFaultNames[kind]) + " on " + shown + " after " + std::to_string(f.Skip);
        if (f.Times > 1) LastFault += ", " + std::to_string(f.Times) + " times";
    }

    void ClearFaults() {
        B.Sim.ClearFaults();
        B.History->FailWrites = false;
    }

    // ---- operations -----------------------------------------------------------

    TMoney Price() { return Rub(1.00) + kKopeck * Pick(9900); }

    bool Sale() {
        ++Counts.Receipts;
        TSaleDocument& sale = CurrentSaleDocument();
        if (!OpenSaleDocument(PosShift, sale)) return false;
        const int max = static_cast<int>(PosSettings.MaxLines);
        const int lines = Chance(10) ? max + 1 + Pick(max + 2) : 1 + Pick(4);
        // With synchronous printing the first part's lines are registered as
        // they are added, and a voided one is taken back by a storno line; a
        // line that cannot be registered ends the sale, as on the sale screen.
        const bool registerNow = Chance(30);
        for (int i = 0; i < lines; ++i) {
            const std::int64_t key = 1000 + Pick(50);
            const TSaleLine line = Goods("Item " + std::to_string(key), Qty(1 + Pick(3)), Price(), key);
            if (!AddDocLine(&sale, line, registerNow)) {
                AbortSaleDocument(PosShift, &sale);
                return false;
            }
        }
        if (lines > 1 && Chance(15)) {
            TReceiptPart* part = sale.FirstPart.get();
            if (!VoidDocLine(&sale, part, Pick(static_cast<int>(part->Lines.size())))) {
                AbortSaleDocument(PosShift, &sale);
                return false;
            }
        }
        // A discount spreads over lines not yet registered.
        if (!registerNow && Chance(20)) SetDocManualDiscount(sale, "Petrova", 21, Chance(80) ? Rub(5) : Rub(-3));
        RecalcDocument(&sale);
        const TMoney due = sale.TotalToPay;
        if (due <= 0) {
            AbortSaleDocument(PosShift, &sale);
            return true;
        }
        if (Chance(25) && due > Rub(2)) {
            const TMoney card = due / 2 / kKopeck * kKopeck;
            if (!AddDocPayment(&sale, Payment(pmCard, card, "4276000011112222=2512"))) return false;
            if (!AddDocPayment(&sale, Payment(pmCash, due - card))) return false;
        } else if (Chance(15)) {
            const TMoney half = due / 2 / kKopeck * kKopeck;
            if (!AddDocPayment(&sale, Payment(pmCash, half))) return false;
            if (!AddDocPayment(&sale, Payment(pmCash, due - half + Rub(Pick(20))))) return false;
        } else {
            const TMoney roundUp = (due + Rub(10) - 1) / Rub(10) * Rub(10);
            if (!AddDocPayment(&sale, Payment(pmCash, roundUp))) return false;
        }
        return FinishSaleDocument(PosShift, &sale);
    }

    // A stored sale receipt with goods still to give back, or 0.
    std::int32_t SourceReceipt() {
        TSessionManager reader;
        if (!reader.OpenShiftFile(B.History->FileName(), faReadOnly)) return 0;
        std::vector<std::int32_t> numbers;
        reader.EnumUsers([&](TSessionManager& m) {
            m.EnumDocuments([&](TSessionManager& d) {
                if (d.DocHeader.Kind == dkSale && d.DocHeader.Sum > 0 && d.DocHeader.LineCount > 0)
                    numbers.push_back(d.DocHeader.DocNumber);
                return false;
            });
            return false;
        });
        if (numbers.empty()) return 0;
        return numbers[static_cast<std::size_t>(Pick(static_cast<int>(std::min<std::size_t>(numbers.size(), 30))))
                       + (numbers.size() > 30 ? numbers.size() - 30 : 0)];
    }

    bool ReturnOrAnnulment(bool annul) {
        const std::int32_t receipt = SourceReceipt();
        if (receipt == 0) return true;
        TArchivedReceipt archived;
        if (!archived.Load(B.History->FileName(), receipt)) return Fail("stored receipt " + std::to_string(receipt) + " does not open");
        TReceiptPart& part = *archived.Part;
        auto open = [](const TSaleLine& l) { return l.Quantity - l.ReturnedQty >= Qty(1); };
        auto it = std::find_if(part.Lines.begin(), part.Lines.end(), [&](const auto& l) { return open(*l); });
        if (it == part.Lines.end()) return true;
        if (part.Payments.empty()) return true;
        LastBrowseArguments = [receipt] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };
        if (!StartReturnDocument(PosShift, PosReturnDocument, annul ? smAnnulReceipt : smReturn)) return false;
        TReturnDocument& d = *PosReturnDocument;
        if (annul) {
            if (!AddAllOpenLines(&d, part)) return false;
        } else if (!AddReturnLine(&d, ReturnOf(**it, Qty(1)))) {
            return false;
        }
        // Refunded in cash, as far as the drawer holds it.
        TPaymentLine* cash = nullptr;
        for (auto& p : part.Payments)
            if (p->Means == pmCash) cash = p.get();
        if (!cash || -d.Balance > PosShift.Totals[pmCash] || -d.Balance > cash->Amount - cash->Used) {
            FreeReturnDocument(PosReturnDocument);
            return true;
        }
        if (!AddRefundPayment(&d, RefundOf(*cash, -d.Balance))) return false;
        const bool ok = FinishReturnDocument(&d);
        if (ok && !archived.Save()) return Fail("the returned receipt was not written back");
        FreeReturnDocument(PosReturnDocument);
        return ok;
    }

    bool Cash(bool in) {
        const long roubles = 10 + Pick(300);
        if (!in && Rub(static_cast<double>(roubles)) > PosShift.Totals[pmCash]) return true;
        const std::string text = std::to_string(roubles);
        const TMoney engineBefore = PosShift.Totals[pmCash];
        const std::int64_t registrarBefore = B.Sim.State().CashInDrawer;
        const bool ok = in ? CashIn(text.data(), static_cast<std::int32_t>(text.size()))
                           : CashOut(text.data(), static_cast<std::int32_t>(text.size()));
        const TMoney engineMoved = PosShift.Totals[pmCash] - engineBefore;
        const TMoney registrarMoved = (B.Sim.State().CashInDrawer - registrarBefore) * kKopeck;
        // A cash document the registrar refused is stored unconfirmed and
        // still moves the drawer total: that difference is the only one allowed.
        const TMoney amount = Rub(static_cast<double>(roubles)) * (in ? 1 : -1);
        // One the registrar took but the shift file refused is kept, with the
        // shift blocked, and stored when the shift is continued: the check
        // after the continuation compares the drawers.
        if (engineMoved == 0 && registrarMoved == amount && PosShift.Status == ssBlocked) return ok;
        if (engineMoved != registrarMoved) {
            if (registrarMoved != 0 || engineMoved != amount || !LastCashUnconfirmed())
                return Fail("cash document moved the drawer by " + std::to_string(engineMoved) +
                            " here and by " + std::to_string(registrarMoved) + " on the registrar");
            UnregisteredCash += amount;
        }
        return ok;
    }

    bool LastCashUnconfirmed() {
        TSessionManager reader;
        if (!reader.OpenShiftFile(B.History->FileName(), faReadOnly)) return false;
        TDocumentHeader last{};
        reader.EnumUsers([&](TSessionManager& m) {
            m.EnumDocuments([&](TSessionManager& d) {
                last = d.DocHeader;
                return false;
            });
            return false;
        });
        return (last.Kind == dkCashIn || last.Kind == dkCashOut) && last.NotConfirmed == 1;
    }

    // ---- after each operation ---------------------------------------------------

    // A blocked shift is continued by the senior cashier until it is open again.
    bool Recover() {
        for (int tries = 0; PosShift.Status == ssBlocked && tries < 6; ++tries) {
            ++Counts.Continued;
            ContinueShift();
        }
        if (PosShift.Status != ssOpen)
            return Fail("the shift is left " + std::to_string(PosShift.Status) + ", not open again");
        return true;
    }

    // The shift file and the registrar tell the same shift.
    bool CheckInvariants() {
        TSessionManager reader;
        if (!reader.OpenShiftFile(B.History->FileName(), faReadOnly)) return Fail("the shift file does not open");
        int stored = 0;
        TMoney storedSales = 0;
        TMoney storedReturns = 0;  // returns and annulments
        std::int32_t lastNumber = 0;
        bool rising = true;
        reader.EnumUsers([&](TSessionManager& m) {
            m.EnumDocuments([&](TSessionManager& d) {
                const TDocumentHeader& h = d.DocHeader;
                if (h.DocNumber <= lastNumber) rising = false;
                lastNumber = h.DocNumber;
                if (h.Kind == dkSale && h.Sum != 0 && h.LineCount > 0) {
                    ++stored;
                    storedSales += h.Sum;
                }
                if (h.Kind == dkReturn) storedReturns -= h.Sum;
                return false;
            });
            return false;
        });
        if (!rising) return Fail("two documents share a number, or numbers fall");
        // The header as the archive holds it: the file's copy takes it with
        // the next document written (a continuation changes it in memory).
        const TShiftRecord& header = B.History->Header;
        const TRegSimState st = B.Sim.State();
        const std::vector<std::string> journal = B.Sim.Journal();
        int registered = 0;
        for (std::size_t i = JournalMark; i < journal.size(); ++i)
            registered += journal[i].rfind("---- ЧЕК № ", 0) == 0;
        if (registered != stored)
            return Fail("the registrar registered " + std::to_string(registered) + " receipts, the shift file holds " +
                        std::to_string(stored));
        if (storedSales != st.ShiftSales * kKopeck)
            return Fail("stored sales " + std::to_string(storedSales) + " against the registrar's " +
                        std::to_string(st.ShiftSales * kKopeck));
        if (storedReturns != (st.ShiftReturns + st.ShiftAnnuls) * kKopeck)
            return Fail("stored returns and annulments " + std::to_string(storedReturns) + " against the registrar's " +
                        std::to_string((st.ShiftReturns + st.ShiftAnnuls) * kKopeck));
        const TMoney total = header.Totals[0] - st.GrandTotal * kKopeck;
        if (total < -kKopeck || total > kKopeck)
            return Fail("sales total " + std::to_string(header.Totals[0]) + " against the registrar's " +
                        std::to_string(st.GrandTotal * kKopeck));
        if (header.ZCounter != st.ZCounter) return Fail("Z counter differs");
        // An open shift leaves no receipt half registered on the registrar.
        if (st.Doc.Kind != rdNone) return Fail("the registrar holds a document open in an open shift");
        // The last fiscal number is the registrar's; it may lag only by
        // receipts the registrar cancelled since its last registered one
        // (a receipt whose first line failed): the next receipt takes the
        // registrar's number again.
        int cancelledSince = 0;
        for (std::size_t i = journal.size(); i > JournalMark; --i) {
            if (journal[i - 1].rfind("---- ЧЕК № ", 0) == 0) break;
            cancelledSince += journal[i - 1] == "**** ДОКУМЕНТ ОТМЕНЕН ****";
        }
        const int lag = st.LastFiscalNumber - header.LastFiscalNumber;
        if (lag < 0 || lag > cancelledSince)
            return Fail("last fiscal number " + std::to_string(header.LastFiscalNumber) + " against the registrar's " +
                        std::to_string(st.LastFiscalNumber));

        if (header.Totals[pmCash] - UnregisteredCash != st.CashInDrawer * kKopeck)
            return Fail("cash in the drawer " + std::to_string(header.Totals[pmCash]) + " (" +
                        std::to_string(UnregisteredCash) + " not registered) against the registrar's " +
                        std::to_string(st.CashInDrawer * kKopeck));
        return true;
    }

    // One operation of the mix, its faults, the recovery and the check.
    bool Step() {
        const int op = Pick(100);
        if (op < 80 || op >= 97) InjectFault(Kinds);
        else if (op < 85) InjectFault(Kinds, {"s8"});
        else if (op < 88) InjectFault(Kinds, {"d", "f", "7"});
        else InjectFault(Kinds, {"918", "908", "t"});
        bool ok;
        if (op < 80) {
            LastOp = "sale";
            ok = Sale();
        } else if (op < 85) {
            LastOp = "return";
            ok = ReturnOrAnnulment(false);
        } else if (op < 88) {
            LastOp = "annulment";
            ok = ReturnOrAnnulment(true);
        } else if (op < 93) {
            LastOp = "cash in";
            ok = Cash(true);
        } else if (op < 97) {
            LastOp = "cash out";
            ok = Cash(false);
        } else {
            LastOp = "X1 report";
            ok = PrintX1Report();
        }
        ClearFaults();
        // SOAK_TRACE=1 lists every operation of a replayed run.
        if (Trace)
            std::printf("receipt %d: %s, fault [%s], %s, shift %d; notes: %s\n", Counts.Receipts, LastOp.c_str(),
                        LastFault.c_str(), ok ? "ok" : "failed", int(PosShift.Status), B.Notes().c_str());
        if (!Violation.empty()) return false;
        if (!ok) ++Counts.Failed;
        B.View.Notes.clear();
        return Recover() && CheckInvariants();
    }

    std::size_t JournalMark = 0;
    TMoney UnregisteredCash = 0;
    bool Trace = std::getenv("SOAK_TRACE") != nullptr;
};

// One shift of `receipts` sale documents under the fault mix, closed with its
// Z report. A fixed seed; SOAK_SEED=<n> in the environment replays another run.
void RunShift(std::uint64_t fixedSeed, int receipts, int faultPercent, int maxHits) {
    const char* replay = std::getenv("SOAK_SEED");
    const std::uint64_t seed = replay ? std::strtoull(replay, nullptr, 10) : fixedSeed;
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    PosSettings.MaxLines = 5;
    TSoakRun run(bench, seed);
    run.FaultPercent = faultPercent;
    run.MaxHits = maxHits;
    // Every fault kind hits every operation: sales, X1 reports, cash
    // documents, returns and annulments, the last three mostly on their own
    // commands. A failure that leaves the shift file numbering a document the
    // registrar does not count (a return stored cancelled after the devices
    // refused it, a cash document the registrar refused, stored unconfirmed)
    // is resumed by the continuation, as nothing fiscal differs.
    for (int k = 0; k < fkKinds; ++k) run.Kinds.push_back(k);
    // The operator retries now and then, and gives up after a few tries.
    int retries = 0;
    bench.Dialog.Answer = [&](const TFPtrDialogView& v) {
        if (v.Style == dsYesNo) return drNo;
        if (v.Style == dsRetryCancel && retries < 3 && run.Chance(50)) {
            ++retries;
            return drRetry;
        }
        retries = 0;
        return drCancel;
    };
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    run.JournalMark = bench.Sim.Journal().size();
    bench.View.Notes.clear();

    while (run.Counts.Receipts < receipts)
        ASSERT_TRUE(run.Step()) << run.Violation;

    // The close with its Z report.
    run.LastOp = "shift close";
    run.LastFault.clear();
    ASSERT_TRUE(CloseShift(PosCashier)) << run.Where() << " " << bench.Notes();
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_FALSE(bench.Sim.State().ShiftOpen);

    std::printf("seed %" PRIu64 ": %d receipts, %d failed operations, %d continuations; faults:", seed,
                run.Counts.Receipts, run.Counts.Failed, run.Counts.Continued);
    for (int k = 0; k < fkKinds; ++k) std::printf(" %s %d;", kFaultNames[k], run.Counts.Faults[k]);
    std::printf("\n");
    for (int k : run.Kinds) EXPECT_GT(run.Counts.Faults[k], 0) << kFaultNames[k];
}

TEST(ManyReceipts, AShiftOfOverAThousandReceiptsUnderFaultsStaysInAgreementWithTheRegistrar) {
    RunShift(20261218, 1100, 30, 1);
}

// Most operations get a fault, and a fault may hit up to four requests in a
// row: resends run out, and the status and counter reads after a failed
// command fail too.
TEST(ManyReceipts, ADenseRunOfRepeatedFaultsStaysInAgreementWithTheRegistrar) {
    RunShift(20261218, 1100, 80, 4);
}

}  // namespace
}  // namespace soak
