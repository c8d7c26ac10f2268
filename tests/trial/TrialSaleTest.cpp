// A trial run played on the real screens: the seed tool's configuration,
// login codes and back-office delivery; the workstation takes the delivery in
// from its incoming folder; the senior cashier opens the shift, a cashier logs
// in, touches seeded goods buttons (a piece of goods and a weighed-goods
// label) and pays cash; the receipt is registered on the simulator through
// the real driver and stored in the shift file; the shift is closed with its
// report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "Autorize.h"
#include "CashPrcs.h"
#include "Cashier8.h"
#include "Cp1251.h"
#include "Files.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "MCashier8.h"
#include "NumForm8.h"
#include "POSSet.h"
#include "POSStat.h"
#include "ProgramFixture.h"
#include "RealDriverEnv.h"
#include "RoundedPanel.h"
#include "LongCheck.h"
#include "SalesDoc.h"
#include "ScreenQt.h"
#include "StForm8.h"
#include "StoredDocuments.h"
#include "TrialSeed.h"

namespace {

using progtest::WaitUntil;

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + 0.5); }

// The keys that type `text` on the keypad, then "Ввод".
std::vector<std::string> Keys(const std::string& text) {
    std::vector<std::string> keys;
    for (char c : text) {
        if (c == '.') keys.emplace_back("Button16");
        else if (c == '0') keys.emplace_back("Button11");
        else keys.push_back(std::string("Button") + c);
    }
    keys.emplace_back("btnEnter");
    return keys;
}

// Plays whatever opens modally: the keypad types the next queued input; a
// note is recorded and answered with its first button ("Да", "Продолжить").
class TModalPlayer {
public:
    TModalPlayer() {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Tick(); });
        Timer.start(5);
    }
    std::deque<std::vector<std::string>> Inputs;
    std::vector<std::string> Notes;

private:
    void Tick() {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || !d->isVisible()) return;
        if (auto* keypad = qobject_cast<TNumInputForm800*>(d)) {
            if (Inputs.empty()) {
                ADD_FAILURE() << "the keypad opened with nothing to type";
                QTest::mouseClick(keypad->Key("btnCancel"), Qt::LeftButton);
                return;
            }
            const std::vector<std::string> keys = Inputs.front();
            Inputs.pop_front();
            for (const std::string& name : keys) {
                TRoundedPanel* key = keypad->Key(name.c_str());
                ASSERT_NE(key, nullptr) << name;
                QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
            }
            return;
        }
        std::string text;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (!l->text().isEmpty()) text += l->text().toStdString();
        Notes.push_back(text);
        if (QWidget* b = d->findChild<QWidget*>(QStringLiteral("btnYes"))) QTest::mouseClick(b, Qt::LeftButton);
    }
    QTimer Timer;
};

// A goods button of the page on screen that sends `code`.
TRoundedPanel* GoodsButtonFor(const std::string& code) {
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c)
            if (const TScreenButton* b = CashierForm800->GoodsRecord(c, r); b && b->ItemCode == code)
                return CashierForm800->GoodsButton(c, r);
    return nullptr;
}

// A touch on the panel: the cursor is where the finger is.
void Touch(QWidget* w) {
    const QPoint at = w->rect().center();
    const QPoint global = w->mapToGlobal(at);
    CashierForm800->Hooks.CursorPos = [global] { return global; };
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

// Goods lines of the sale under way.
std::size_t DocLines() { return PosDocument && PosDocument->FirstPart ? PosDocument->FirstPart->Lines.size() : 0; }

const TTrialButton& SeededButton(int page, int row, int column) {
    for (const TTrialButton& b : TrialButtons())
        if (b.Page == page && b.Row == row && b.Column == column) return b;
    ADD_FAILURE() << "no trial button at " << page << "/" << row << "/" << column;
    return TrialButtons().front();
}

TEST(TrialRun, TheSeniorCashierOpensTheShiftAndACashierSellsSeededGoodsButtons) {
    // The simulator's own defaults, as the run's command-line simulator has them.
    TRealDriverEnv sim({}, "trial-sale");
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    // The run's folder is the program's folder and its working folder, as
    // the run script makes it.
    TTestFolder run("trial-run"), drive("trial-drive");
    setenv("TORVANE_DRIVE_C", drive.Path.c_str(), 1);
    const std::string incoming = run.Path + "/incoming";
    bool created = false;
    ASSERT_TRUE(SeedConfig({run.Path, sim.Library(), incoming, run.Path + "/reports"}, created, error)) << error;
    ASSERT_TRUE(created);
    const TBuiltInCodes trialCodes = NewTrialCodes();
    ASSERT_TRUE(WriteTrialCodes(BuiltInCodesPath(run.Path), trialCodes, created, error)) << error;
    const std::string stamp = TrialStamp();
    ASSERT_TRUE(WriteTrialDelivery(incoming, stamp, error)) << error;
    const TBuiltInCodes codes = ReadBuiltInCodes(BuiltInCodesPath(run.Path));
    EXPECT_EQ(codes.SeniorCashier, trialCodes.SeniorCashier);

    ResetPosStat();
    CommandDone = true;
    TModalPlayer player;
    TPosProgram app(1, {run.Path, run.Path});
    ASSERT_TRUE(app.Start());
    ASSERT_EQ(PosState, psStart);
    ASSERT_NE(PosDevices->Device(0), nullptr);
    EXPECT_TRUE(PosDevices->Device(0)->Opened());

    // The watcher takes every file of the delivery into the program folder:
    // the layout and the employees at once, the discount clients and the
    // goods catalogue as pending until the cashier's registration.
    const std::string catalog = "X" + stamp + ".txt";
    auto takenUp = [&] {
        std::error_code ec;
        return std::filesystem::is_empty(incoming, ec) && !ec && PosItems->PendingName() == catalog &&
               plat::FileExists(plat::Join(run.Path, catalog)) && plat::FileExists(plat::Join(run.Path, "screen.dat")) &&
               plat::FileExists(plat::Join(run.Path, "employees.dat")) &&
               plat::FileExists(plat::Join(run.Path, "newcurclient.txt"));
    };
    ASSERT_TRUE(WaitUntil(takenUp, 60000));

    // The senior cashier logs in and opens the shift.
    player.Inputs.push_back(Keys(codes.SeniorCashier));
    QTest::mouseClick(StartForm800->btnAutorize, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosState == psSeniorMenu; })) << int(PosState);
    ASSERT_TRUE(MainCashierForm800->isVisible());
    EXPECT_EQ(MainCashierForm800->btnSessControl->text().toStdString(), "Новая смена");
    QTest::mouseClick(MainCashierForm800->btnSessControl, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosShift.Status == ssOpen && PosState == psSeniorMenu; }, 10000))
        << int(PosShift.Status) << " " << int(PosState);
    EXPECT_TRUE(sim.Sim().State().ShiftOpen);
    QTest::mouseClick(MainCashierForm800->btnBack, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosState == psStart; })) << int(PosState);

    // The cashier logs in; the sale screen shows the seeded layout.
    player.Inputs.push_back(Keys(codes.Cashier));
    QTest::mouseClick(StartForm800->btnAutorize, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosState == psCashierIdle; }, 10000)) << int(PosState);
    ASSERT_TRUE(CashierForm800->isVisible());
    EXPECT_TRUE(PosItems->PendingName().empty());
    EXPECT_FALSE(PosItems->CurrentName().empty());

    // A loaf from the first section, then apples by their scale label from the last.
    const TTrialButton& loaf = SeededButton(1, 1, 2);
    TRoundedPanel* loafButton = GoodsButtonFor(loaf.Code);
    ASSERT_NE(loafButton, nullptr);
    Touch(loafButton);
    ASSERT_TRUE(WaitUntil([] { return DocLines() == 1; })) << int(PosState);
    Touch(CashierForm800->SectionTab(4));
    const TTrialButton& apples = SeededButton(5, 1, 1);
    TRoundedPanel* applesButton = GoodsButtonFor(apples.Code);
    ASSERT_NE(applesButton, nullptr);
    Touch(applesButton);
    ASSERT_TRUE(WaitUntil([] { return DocLines() == 2; })) << int(PosState);
    // 39.50 + 1.250 kg at 129.90 (162.375, rounded half up).
    const TMoney total = Rub(39.50) + Rub(162.38);
    EXPECT_EQ(PosDocument->TotalToPay, total);

    // Cash, 250.00, with change; "Завершить чек ?" is answered "Да".
    player.Inputs.push_back(Keys("250"));
    Touch(CashierForm800->ControlButton("btnEnterPay"));
    ASSERT_TRUE(WaitUntil([] { return PosState == psCashierIdle && PosDocument && PosDocument->State == dsClosed; },
                          10000))
        << int(PosState);
    EXPECT_EQ(PosShift.Status, ssOpen);

    // The registrar printed the receipt and closed it.
    const std::vector<std::string> journal = sim.Sim().Journal();
    auto sale = std::find(journal.begin(), journal.end(), "==== ПРОДАЖА ====");
    ASSERT_NE(sale, journal.end());
    const std::vector<std::string> receipt(sale, journal.end());
    EXPECT_TRUE(JournalHas(receipt, "Батон нарезной 350 г"));
    EXPECT_TRUE(JournalHas(receipt, "Яблоки, кг"));
    EXPECT_TRUE(JournalHas(receipt, "ИТОГ " + Kopecks(total)));
    EXPECT_TRUE(JournalHas(receipt, "СДАЧА " + Kopecks(Rub(250) - total)));
    EXPECT_EQ(sim.Sim().State().Doc.Kind, rdNone);
    EXPECT_EQ(sim.Sim().State().LastKindClosed, rdSale);

    // The shift file holds the same receipt.
    const std::vector<TStoredDocument> docs = StoredDocuments(PosHistory->FileName());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, total);
    EXPECT_EQ(docs[0].Header.Change, Rub(250) - total);
    ASSERT_EQ(docs[0].Lines.size(), 2u);
    EXPECT_EQ(docs[0].Lines[1].Quantity, Rub(1.250));
    ASSERT_EQ(docs[0].Payments.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Means, pmCash);

    // The cashier leaves; the senior cashier closes the shift with the Z1
    // report, so the next run's new registrar starts a new shift: the shift
    // file gets its final name and the report lies in the reports folder.
    Touch(CashierForm800->ControlButton("btnExit"));
    ASSERT_TRUE(WaitUntil([] { return PosState == psStart; }, 10000)) << int(PosState);
    player.Inputs.push_back(Keys(codes.SeniorCashier));
    QTest::mouseClick(StartForm800->btnAutorize, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosState == psSeniorMenu; })) << int(PosState);
    EXPECT_EQ(MainCashierForm800->btnSessControl->text().toStdString(), "Завершить смену ( Z1-отчет )");
    QTest::mouseClick(MainCashierForm800->btnSessControl, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosShift.Status == ssClosed; }, 15000)) << int(PosShift.Status);
    EXPECT_FALSE(sim.Sim().State().ShiftOpen);
    EXPECT_TRUE(plat::FileExists(plat::Join(run.Path, "SESSIONS/s0070001.dat")));
    std::vector<std::string> reports;
    for (const auto& e : std::filesystem::directory_iterator(run.Path + "/reports/otchet"))
        reports.push_back(e.path().filename().string());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].front(), 'X');
    EXPECT_EQ(reports[0].substr(reports[0].size() - 4), ".001");
    QTest::mouseClick(MainCashierForm800->btnBack, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return PosState == psStart; })) << int(PosState);

    // Nothing on the way was refused: the one question is the closing one.
    EXPECT_EQ(player.Notes, std::vector<std::string>{"Завершить чек ?"});
    EXPECT_TRUE(player.Inputs.empty());

    app.Stop();
    unsetenv("TORVANE_DRIVE_C");
    ResetPosStat();
}

}  // namespace
