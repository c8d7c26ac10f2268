// A whole shift with the real fiscal printer driver against the registrar
// simulator on a pseudo-terminal: the senior cashier opens the shift, a goods
// code is sold and paid in cash, an X1 report, cash in and out, the closing
// with its Z report; the shift file, the simulator's state and its journal
// must tell the same shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Autorize.h"
#include "Cash.h"
#include "CashSale.h"
#include "CashShift.h"
#include "Cp1251.h"
#include "DevMng.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RealDriverEnv.h"
#include "RecordingView.h"
#include "SessnMng.h"
#include "StoredDocuments.h"

namespace {

namespace fs = std::filesystem;

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }

std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

std::string Notes(const TRecordingView& view) {
    std::string all;
    for (const auto& n : view.Notes) all += n.Text + " | ";
    return all;
}

TEST(ShiftEndToEnd, OpenSellX1CashInOutAndCloseAgreeWithTheRegistrar) {
    TRegSimOptions options;
    options.CloseOnFullPayment = true;
    TRealDriverEnv sim(options, "procs-e2e");
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    {
        std::string line = "000001";
        line += std::string("46000001") + std::string(5, ' ');
        line += (plat::Utf8ToCp1251("Хлеб белый") + std::string(50, ' ')).substr(0, 50);
        line += std::string(10, ' ') + "35.50";
        std::ofstream(sim.Folder() + "/X20240101_120000.dat", std::ios::binary) << line << "\r\n";
    }

    ResetPosStat();
    ResetCashSaleState();
    PosSettings = DefaultPosSettings();
    const std::string reports = sim.Folder() + "/reports";
    fs::create_directories(reports);
    std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
    std::memcpy(PosSettings.ReportsFolder, reports.data(), reports.size());
    PosShift = TShiftRecord{};
    PosCashier = TUserRecord{};
    SetShiftWait([](int) {});
    TRecordingView view;
    TDeviceManager devices(&HostCallback);
    ASSERT_TRUE(sim.LoadInto(devices));
    PosDevices = &devices;
    THistoryManager history(sim.Folder());
    PosHistory = &history;
    TItemsManager items(sim.Folder());
    PosItems = &items;
    TUserManager users;
    PosUsers = &users;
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

    FreeCurrentSaleDocument();
    devices.CloseAll();
    PosDevices = nullptr;
    PosHistory = nullptr;
    PosItems = nullptr;
    PosUsers = nullptr;
    PosShift = TShiftRecord{};
    PosCashier = TUserRecord{};
    SetShiftWait(nullptr);
    sim.Stop();
}

}  // namespace
