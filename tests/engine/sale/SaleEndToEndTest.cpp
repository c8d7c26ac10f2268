// A whole sale with the real fiscal printer driver against the registrar
// simulator on a pseudo-terminal: three goods, a discount, card and cash;
// the simulator's journal and the shift file must tell the same receipt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "RecordingView.h"
#include "SimulatedSale.h"
#include "StoredDocuments.h"

namespace {

using saleutil::Pay;
using saleutil::Rub;

// A goods line with its name given in UTF-8.
TSaleLine Goods(const std::string& utf8Name, TMoney quantity, TMoney price, std::int64_t key) {
    return ::Goods(plat::Utf8ToCp1251(utf8Name), quantity, price, key);
}

TEST(SaleEndToEnd, CardAndCashSaleWithDiscountIsRegisteredStoredAndDuplicated) {
    // The registrar closes a sale as soon as the payments cover it.
    TSimulatedSale e2e("sale-e2e");
    ASSERT_TRUE(e2e.Start());
    auto [sim, devices, history, view] = e2e.Parts();

    // The shift as the senior cashier's procedures would open it.
    ASSERT_TRUE(OpenRegistrarShift(devices, history));
    TUserRecord cashier{};
    cashier.Tag = 0x02000080;
    cashier.Level = 1;
    std::memcpy(cashier.Name, "Ivanova", 7);
    cashier.UserNumber = 12;
    ASSERT_TRUE(history.OpenUser(cashier));
    ASSERT_TRUE(devices.SendCommand(dcCashierLogin, &cashier, sizeof cashier));
    ASSERT_TRUE(sim.Sim().State().CashierLoggedIn);

    // The sale: three goods, 5 % off, part by card, the rest in cash.
    TSaleDocument& d = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, d));
    ASSERT_TRUE(AddDocLine(&d, Goods("Хлеб белый", Rub(2), Rub(12.20), 101), false));
    ASSERT_TRUE(AddDocLine(&d, Goods("Молоко 3.2%", Rub(1), Rub(58.90), 102), false));
    ASSERT_TRUE(AddDocLine(&d, Goods("Сыр", Rub(0.350), Rub(640.00), 103), false));
    ASSERT_TRUE(SetDocManualDiscount(d, "Senior", 2, Rub(5)));
    const TMoney total = d.TotalToPay;
    ASSERT_GT(total, Rub(100));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCard, Rub(100), "4276123456789012=2512101", "778899")));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(500))));
    const std::int32_t number = d.FirstPart->ReceiptNumber;
    const TMoney grandBefore = sim.Sim().State().GrandTotal;

    const bool finished = FinishSaleDocument(PosShift, &d);
    if (!finished) sim.PrintJournal();
    ASSERT_TRUE(finished);
    EXPECT_EQ(d.State, dsClosed);
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(view.Notes.empty()) << view.Notes.front().Text;

    // The registrar took the receipt with the engine's total.
    const TRegSimState st = sim.Sim().State();
    EXPECT_EQ(st.GrandTotal - grandBefore, total / kKopeck);
    EXPECT_EQ(PosShift.Totals[0], st.GrandTotal * kKopeck);

    // The shift file holds the same receipt.
    std::vector<TStoredDocument> docs;
    ASSERT_TRUE(ReadStoredDocuments(history.FileName(), docs));
    ASSERT_EQ(docs.size(), 1u);
    const TStoredDocument& r = docs[0];
    EXPECT_EQ(r.Header.Sum, total);
    EXPECT_EQ(r.Header.Change, Rub(600) - total);
    EXPECT_EQ(r.Header.NotConfirmed, 0);
    ASSERT_EQ(r.Lines.size(), 3u);
    ASSERT_EQ(r.Payments.size(), 2u);
    EXPECT_EQ(r.Payments[0].Means, pmCard);
    EXPECT_EQ(r.Payments[1].Means, pmCash);

    const std::vector<std::string> journal = sim.Sim().Journal();
    auto sale = std::find(journal.begin(), journal.end(), "==== ПРОДАЖА ====");
    ASSERT_NE(sale, journal.end());
    const std::vector<std::string> receipt(sale, journal.end());
    const char* names[] = {"Хлеб белый", "Молоко 3.2%", "Сыр"};
    TMoney netTotal = 0;
    for (int i = 0; i < 3; ++i) {
        const TSaleLine& line = r.Lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(plat::Cp1251ToUtf8(std::string(line.Name, 40)).rfind(names[i], 0), 0u) << names[i];
        // The registrar's line carries the stored line's net sum.
        const auto printed = std::find_if(receipt.begin(), receipt.end(),
                                          [&](const std::string& l) { return l.rfind(names[i], 0) == 0; });
        ASSERT_NE(printed, receipt.end()) << names[i];
        EXPECT_NE(printed->find("= " + Kopecks(line.NetSum)), std::string::npos) << *printed;
        netTotal += line.NetSum;
    }
    EXPECT_EQ(netTotal, total);
    EXPECT_TRUE(JournalHas(receipt, "---- ЧЕК № " + std::to_string(r.Header.DocNumber) + " ----"));
    EXPECT_TRUE(JournalHas(receipt, "ИТОГ " + Kopecks(total)));
    EXPECT_TRUE(JournalHas(receipt, Kopecks(Rub(100))));
    EXPECT_TRUE(JournalHas(receipt, Kopecks(Rub(500))));
    EXPECT_TRUE(JournalHas(receipt, "СДАЧА " + Kopecks(Rub(600) - total)));

    // After the receipt, the duplicate as a text document (the printer has no "№").
    auto dup = std::find_if(sale, journal.end(),
                            [](const std::string& l) { return l.find("ДУБЛИКАТ чека") != std::string::npos; });
    ASSERT_NE(dup, journal.end());
    EXPECT_NE(dup->find(std::to_string(number)), std::string::npos);
    EXPECT_TRUE(JournalHas(std::vector<std::string>(dup, journal.end()), "---- КОНЕЦ ТЕКСТА ----"));
    // The text document took a number: the shift follows the registrar.
    EXPECT_EQ(history.Header.DocCounter, r.Header.DocNumber + 1);
    EXPECT_EQ(PosShift.DocCounter, st.DocCounter);
    const std::vector<std::string> duplicate(dup, journal.end());
    EXPECT_TRUE(JournalHas(duplicate, "ВСЕГО к оплате = " + Kopecks(total)));
    EXPECT_TRUE(JournalHas(duplicate, "************9012"));
    EXPECT_FALSE(JournalHas(journal, "4276123456789012"));
}

}  // namespace
