// A whole shift with the real fiscal printer driver against the registrar
// simulator on a pseudo-terminal: the senior cashier opens the shift, a goods
// code is sold and paid in cash, an X1 report, cash in and out, the closing
// with its Z report; the shift file, the simulator's state and its journal
// must tell the same shift.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "RecordingView.h"
#include "SimulatedSale.h"
#include "StoredDocuments.h"

namespace {

namespace fs = std::filesystem;

using saleutil::Rub;

std::string Notes(const TRecordingView& view) {
    std::string all;
    for (const auto& n : view.Notes) all += n.Text + " | ";
    return all;
}

TEST(ShiftEndToEnd, OpenSellX1CashInOutAndCloseAgreeWithTheRegistrar) {
    TSimulatedSaleOptions options;
    options.Catalogue = saleutil::CatalogLine("46000001", plat::Utf8ToCp1251("Хлеб белый"), "35.50");
    options.Users = true;
    options.ReportsInFolder = true;
    TSimulatedSale e2e("procs-e2e", options);
    ASSERT_TRUE(e2e.Start());
    auto [sim, devices, history, view] = e2e.Parts();
    TUserManager& users = *e2e.Users;
    const std::string reports = e2e.Reports();
    ASSERT_TRUE(users.Login(pcEnter, TBuiltInCodes().SeniorCashier));

    // The senior cashier logs in with no shift anywhere, then opens one.
    EXPECT_FALSE(LoginSeniorCashier(*users.CurrentUser()));
    EXPECT_EQ(PosShift.Status, ssClosed);
    ASSERT_TRUE(OpenShift(PosCashier)) << Notes(view);
    ASSERT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(sim.Sim().State().ShiftOpen);
    EXPECT_TRUE(sim.Sim().State().CashierLoggedIn);
    const std::string cur = history.FileName();
    const std::int32_t number = PosShift.ShiftNumber;

    // One goods code, two pieces, paid in cash.
    ASSERT_TRUE(OpenPosSaleDocument());
    SetPosState(psItemEntry);
    PosSaleLine.Quantity = Rub(2);
    ASSERT_TRUE(SellByCode("46000001", 8)) << Notes(view);
    ASSERT_EQ(PosDocument->TotalToPay, Rub(71));
    TPaymentLine cash{};
    cash.Tag = kTagPaymentLine;
    cash.Means = pmCash;
    cash.Amount = Rub(100);
    ASSERT_TRUE(AddDocPayment(PosDocument, cash));
    ASSERT_TRUE(FinishSaleDocument(PosShift, PosDocument)) << Notes(view);
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(71));

    EXPECT_TRUE(PrintX1Report()) << Notes(view);
    EXPECT_TRUE(CashIn("100", 3)) << Notes(view);
    EXPECT_TRUE(CashOut("30.5", 4)) << Notes(view);
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(71 + 100 - 30.5));
    EXPECT_TRUE(CashOut("1000", 4) == false);
    EXPECT_EQ(view.NoteTexts(nkInformation), (std::vector<std::string>{"Сумма наличных в кассе недостаточна !"}));
    view.Notes.clear();

    const TRegSimState before = sim.Sim().State();
    EXPECT_EQ(PosShift.Totals[0], before.GrandTotal * kKopeck);

    // The documents of the open shift, as stored.
    std::vector<TStoredDocument> docs;
    ASSERT_TRUE(ReadStoredDocuments(cur, docs));
    ASSERT_EQ(docs.size(), 4u);
    EXPECT_EQ(docs[0].Header.Kind, dkSale);
    EXPECT_EQ(docs[0].Header.Sum, Rub(71));
    EXPECT_EQ(docs[0].Header.NotConfirmed, 0);
    EXPECT_TRUE(docs[1].IsX1Marker);
    EXPECT_EQ(docs[2].Header.Kind, dkCashIn);
    EXPECT_EQ(docs[2].Header.Sum, Rub(100));
    EXPECT_EQ(docs[2].Header.NotConfirmed, 0);
    EXPECT_EQ(docs[3].Header.Kind, dkCashOut);
    EXPECT_EQ(docs[3].Header.Sum, Rub(30.5));
    EXPECT_EQ(docs[3].Header.NotConfirmed, 0);

    // The close: report, Z report, final name, the registrar read again.
    ASSERT_TRUE(CloseShift(PosCashier)) << Notes(view);
    const TRegSimState after = sim.Sim().State();
    EXPECT_FALSE(after.ShiftOpen);
    EXPECT_EQ(after.ZCounter, before.ZCounter + 1);
    EXPECT_EQ(PosShift.Status, ssClosed);
    EXPECT_EQ(PosShift.ZCounter, after.ZCounter);
    EXPECT_EQ(PosCashier.Level, ulSeniorCashier);
    EXPECT_FALSE(fs::exists(cur));
    EXPECT_TRUE(fs::exists(history.ShiftFolder() + THistoryManager::ShiftFileName(PosSettings.DeskNumber, number, ".dat")));
    EXPECT_FALSE(fs::is_empty(reports + "/otchet"));
    EXPECT_TRUE(view.Notes.empty()) << Notes(view);

    const std::vector<std::string> journal = sim.Sim().Journal();
    EXPECT_TRUE(JournalHas(journal, "Хлеб белый"));
}

}  // namespace
