// The cashier's whole sale played through the command window with the real
// fiscal printer driver against the registrar simulator on a pseudo-terminal:
// login, two goods codes, a quantity, cash with change and "Да"; then the
// simulator's journal and the shift file must tell the same receipt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingView.h"
#include "SimulatedSale.h"
#include "StoredDocuments.h"

namespace {

using saleutil::CatalogLine;
using saleutil::Rub;

// The view layer's part in a sale: the closing question on entering psConfirmClose.
class TSaleScreen : public TRecordingView {
public:
    void ShowPosState(TPosState s, TPosState old) override {
        TRecordingView::ShowPosState(s, old);
        if (s == psConfirmClose) ConfirmCloseCheck();
    }
};

bool Send(std::uint32_t code, const std::string& text = {}) {
    return SendPosCommand(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
}

TEST(ProcessorEndToEnd, CashierSellsByCodesAndPaysCashWithChangeOnTheSimulator) {
    TSimulatedSaleOptions options;
    options.Host = &SendPosCommand;
    options.Catalogue = CatalogLine("4600000000017", "Bread", "12.50") + CatalogLine("4600000000024", "Milk", "58.90");
    options.Users = true;
    TSimulatedSale<TSaleScreen> e2e("proc-e2e", options);
    ASSERT_TRUE(e2e.Start());
    auto [sim, devices, history, view] = e2e.Parts();
    TItemsManager& items = *e2e.Items;
    e2e.Users->AddUser(saleutil::MakeUser(ulCashier, "Ivanova", "1111", 12));
    ASSERT_TRUE(items.Loaded());

    // The shift as the senior cashier opened it.
    ASSERT_TRUE(OpenRegistrarShift(devices, history));

    ASSERT_TRUE(CreatePosWindow());
    SetPosCommandProcessor(&ProcessPosCommand);
    SetPosState(psStart);

    // The cashier's road.
    ASSERT_TRUE(Send(pcEnter, "1111"));
    ASSERT_EQ(PosState, psCashierIdle);
    EXPECT_TRUE(sim.Sim().State().CashierLoggedIn);
    ASSERT_TRUE(Send(pcEnter, "4600000000017"));
    ASSERT_TRUE(Send(pcQuantity, "2"));
    ASSERT_TRUE(Send(pcGoodsCode, "4600000000024"));
    ASSERT_EQ(PosState, psReceiptOpen);
    ASSERT_NE(PosDocument, nullptr);
    const TMoney total = PosDocument->TotalToPay;
    EXPECT_EQ(total, Rub(12.50) + 2 * Rub(58.90));
    const TMoney grandBefore = sim.Sim().State().GrandTotal;
    ASSERT_TRUE(Send(pcPay));
    EXPECT_TRUE(Send(pcEnter, "200"));
    EXPECT_EQ(PosState, psCashierIdle);
    EXPECT_EQ(view.NoteTexts(nkQuestion), std::vector<std::string>{"Завершить чек ?"});
    EXPECT_TRUE(view.NoteTexts(nkInformation).empty()) << view.NoteTexts(nkInformation).front();
    EXPECT_EQ(PosDocument->State, dsClosed);
    EXPECT_EQ(PosShift.Status, ssOpen);

    // The registrar took the receipt with the engine's total.
    EXPECT_EQ(sim.Sim().State().GrandTotal - grandBefore, total / kKopeck);
    const std::vector<std::string> journal = sim.Sim().Journal();
    auto sale = std::find(journal.begin(), journal.end(), "==== ПРОДАЖА ====");
    ASSERT_NE(sale, journal.end());
    const std::vector<std::string> receipt(sale, journal.end());
    EXPECT_TRUE(JournalHas(receipt, "Bread"));
    EXPECT_TRUE(JournalHas(receipt, "Milk"));
    EXPECT_TRUE(JournalHas(receipt, "ИТОГ 130.30"));
    EXPECT_TRUE(JournalHas(receipt, "СДАЧА 69.70"));

    // The shift file holds the same receipt, stored once.
    std::vector<TStoredDocument> docs;
    ASSERT_TRUE(ReadStoredDocuments(history.FileName(), docs));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, total);
    EXPECT_EQ(docs[0].Header.Change, Rub(200) - total);
    ASSERT_EQ(docs[0].Lines.size(), 2u);
    EXPECT_EQ(docs[0].Lines[1].Quantity, Rub(2));
    ASSERT_EQ(docs[0].Payments.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Means, pmCash);

    // The cashier leaves; the registrar logs the cashier out.
    EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(PosState, psStart);
}

}  // namespace
