// The archive browser's fixture: a program folder with a shift archive made
// by the real shift archive (a closed shift 1 and the current shift 2 of desk
// 7), a second desk (3) with its own archive folder, the network desk list
// naming both, a grid and labels that record what the browser shows, and a
// view that records the notes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShiftTestUtil.h"
#include "Cp1251.h"
#include "HistrMng.h"
#include "MCashier8.h"
#include "NetMan.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RetCheck.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ViewerLogic.h"

namespace viewertest {

using namespace shifttest;

// A grid of text cells kept in memory, with the same rules as the form's.
class TFakeGrid final : public IGrid {
public:
    int ColCount() const override { return Cols; }
    // Each row is resized along with Cols, so a row of Cells holds exactly Cols texts and Cell can
    // index it after checking the column against Cols. New columns start 64 wide, and a negative
    // count acts as 0.
    void SetColCount(int count) override {
        Cols = std::max(0, count);
        Widths.resize(static_cast<std::size_t>(Cols), 64);
        for (auto& r : Cells) r.resize(static_cast<std::size_t>(Cols));
    }
    int RowCount() const override { return static_cast<int>(Cells.size()); }
    // At least the header row stays: asking for 0 rows leaves RowCount at 1. Added rows are filled
    // with Cols empty texts.
    void SetRowCount(int count) override {
        Cells.resize(static_cast<std::size_t>(std::max(1, count)), std::vector<std::string>(static_cast<std::size_t>(Cols)));
        // A selection past the new end becomes -1, so Row does not name a row that is gone.
        if (Selected >= RowCount()) Selected = -1;
    }
    int ColWidth(int column) const override {
        return column >= 0 && column < Cols ? Widths[static_cast<std::size_t>(column)] : 0;
    }
    void SetColWidth(int column, int width) override {
        if (column >= 0 && column < Cols) Widths[static_cast<std::size_t>(column)] = width;
    }
    // A place outside the grid reads as an empty text and SetCell ignores one, so a wrong index
    // shows up as a failed comparison, not as an access past the vectors.
    std::string Cell(int column, int row) const override {
        if (column < 0 || column >= Cols || row < 0 || row >= RowCount()) return {};
        return Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    void SetCell(int column, int row, const std::string& text) override {
        if (column < 0 || column >= Cols || row < 0 || row >= RowCount()) return;
        Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    }
    int Row() const override { return Selected; }
    // The header cannot be selected: with three rows, 1 and 2 are kept, while 0, 3 and -1 give -1,
    // no selection.
    void SetRow(int row) override { Selected = row > 0 && row < RowCount() ? row : -1; }
    int TopRow() const override { return 1; }
    void SetTopRow(int) override {}
    void ClearCells() override {
        for (auto& r : Cells)
            for (auto& c : r) c.clear();
    }
    void RepaintNow() override {}

    std::vector<std::string> RowTexts(int row) const {
        std::vector<std::string> out;
        for (int c = 0; c < Cols; ++c) out.push_back(Cell(c, row));
        return out;
    }
    std::vector<int> AllWidths() const { return Widths; }

    int Cols = 0;
    std::vector<int> Widths;
    std::vector<std::vector<std::string>> Cells{std::vector<std::string>{}};
    int Selected = -1;
};

// Stands in for the form: labels and cells written by the browser are kept here, and the tests
// read them back through G, Label and Shown.
class TFakeSurface final : public TViewerSurface {
public:
    IGrid* Grid() override { return GridShown ? &TheGrid : nullptr; }
    void SetLabelText(const std::string& name, const std::string& text) override { Texts[name] = text; }
    void SetLabelVisible(const std::string& name, bool visible) override { Visible[name] = visible; }

    // When false, Grid returns null, which plays a form without a grid.
    bool GridShown = true;
    TFakeGrid TheGrid;
    std::map<std::string, std::string> Texts;
    std::map<std::string, bool> Visible;
};

// A goods key is the number of digits times this factor plus the code itself: 8 * kFactor + 123 is
// the eight-digit code 00000123.
constexpr std::int64_t kFactor = 100000000000000LL;  // code length factor, 10^14

inline TUserRecord Senior() { return MakeUser(ulSeniorCashier, "S", "846305291", 65534); }

// One stored receipt.
struct TReceiptSpec {
    // Quantities are in ten-thousandths, so 15000 is 1.5; percentages use the same scale, 50000
    // being 5 %.
    std::vector<TSaleLine> Lines;
    bool HasClient = false;
    TClientBlock Client{};
    std::vector<TPaymentLine> Payments;
    TMoney Total = 0;
    TMoney Change = 0;
    TMoney ManualDiscount = 0;
};

class ViewerTest : public TShiftTest {
protected:
    void SetUp() override {
        TShiftTest::SetUp();
        ResetViewerState();
        SetViewerSurface(&Surface);
        // Desk 3 keeps its data in a folder of its own.
        Desk3 = Dir / "desk3";
        std::filesystem::create_directories(Desk3);
        MakeArchive();
        WriteNetset("3=" + Desk3 + "/\r\n7=" + Dir.Path + "/\r\n");
    }
    // The browser is closed while the surface is still set, so it can empty the grid. The globals
    // are cleared next because PosNet and PosHistory point at objects owned by the fixture, which
    // die with it.
    void TearDown() override {
        CloseArchiveBrowser();
        ResetViewerState();
        SetViewerSurface(nullptr);
        LastBrowseArguments = nullptr;
        PosNet = nullptr;
        PosHistory = nullptr;
        PosShift = TShiftRecord{};
        TShiftTest::TearDown();
    }

    // Replaces the desk list, also in the middle of a test; an empty text removes the file. PosNet
    // is cleared before its object is freed, and the new manager is built after the file has
    // changed.
    void WriteNetset(const std::string& text) {
        PosNet = nullptr;
        Net.reset();
        if (text.empty())
            std::filesystem::remove(Dir / "netset.txt");
        else
            WriteBytes(Dir / "netset.txt", TBytes(text.begin(), text.end()));
        Net = std::make_unique<TNetManager>(Dir.Path + "/");
        PosNet = Net.get();
    }

    // Writes one receipt and returns its document number, read from the shift record that the
    // write fills in. The check is an EXPECT because ASSERT macros cannot stand in a function that
    // returns a value.
    std::int32_t Store(THistoryManager& h, const TReceiptSpec& r) {
        TReceiptPartData p;
        p.ReceiptNumber = h.Header.DocCounter + 1;
        p.Total = r.Total;
        p.Change = r.Change;
        p.Lines = r.Lines;
        p.Client = r.HasClient ? &r.Client : nullptr;
        p.Payments = r.Payments;
        p.ManualDiscount = r.ManualDiscount;
        p.Completed = true;
        p.EmployeeCode = std::string(19, '0');
        TShiftRecord dst{};
        EXPECT_TRUE(h.WriteReceiptPart(dst, p));
        return dst.DocCounter;
    }

    // Shift 1 (closed): a cash receipt with a voided line, a card receipt of a
    // client, a cash-in; shift 2 (current): one cash receipt. Desk 3: shift 5.
    void MakeArchive() {
        {
            // This manager has a block of its own, so it is destroyed before History is made on
            // the same folder.
            THistoryManager h(Dir.Path);
            ASSERT_TRUE(h.NewShift(7, MakeStatus(40, 100, 57, 0)));
            ASSERT_TRUE(h.OpenUser(Senior()));
            TReceiptSpec r1;
            r1.Lines = {MakeLine(13 * kFactor + 4600000000012LL, plat::Utf8ToCp1251("Хлеб"), 20000, Rub(10)),
                        MakeLine(8 * kFactor + 123, "Milk", 15000, Rub(3)),
                        MakeLine(55, "Voided", 0, Rub(1))};
            r1.Lines[1].MaxDiscount = 30000;  // 3 %
            r1.Payments = {MakePayment(pmCash, Rub(30))};
            // 2 * 10 + 1.5 * 3 = 24.50, the voided line adding 0; 30 paid leaves 5.50 change.
            // Store does not work these sums out, so they have to agree here.
            r1.Total = Rub(24.5);
            r1.Change = Rub(5.5);
            r1.ManualDiscount = 50000;  // 5 %
            Receipt1 = Store(h, r1);
            TReceiptSpec r2;
            r2.Lines = {MakeLine(-65, "Text", 10000, Rub(30))};
            r2.HasClient = true;
            r2.Client = MakeClient("777", plat::Utf8ToCp1251("Иванов И.И."), 50000);
            r2.Payments = {MakePayment(pmCard, Rub(20), "4000123=99"), MakePayment(pmCash, Rub(10))};
            r2.Total = Rub(30);
            Receipt2 = Store(h, r2);
            // The cash-in takes a document number like a receipt does, which gives the tests a
            // number that exists but cannot be opened as a sale.
            TCashRecord cash{};
            cash.Tag = kTagCashRecord;
            cash.Means = pmCash;
            cash.Amount = Rub(100);
            TShiftRecord dst{};
            ASSERT_TRUE(h.WriteCashIn(dst, cash));
            CashDoc = dst.DocCounter;
            TShiftRecord s = h.Header;
            s.Status = ssOpen;
            ASSERT_TRUE(h.FinishShift(s));
        }
        // Unlike the manager of shift 1, this one stays open for the whole test, so the current
        // shift's file can grow while the browser has it open.
        History = std::make_unique<THistoryManager>(Dir.Path);
        ASSERT_TRUE(History->NewShift(7, MakeStatus(41, 110, 60, 0)));
        ASSERT_TRUE(History->OpenUser(Senior()));
        TReceiptSpec r3;
        r3.Lines = {MakeLine(9, "Tea", 10000, Rub(7))};
        r3.Payments = {MakePayment(pmCash, Rub(7))};
        r3.Total = Rub(7);
        Receipt3 = Store(*History, r3);
        PosShift = History->Header;
        PosHistory = History.get();
        {
            THistoryManager h3(Desk3);
            TRegistrarStatus s = MakeStatus(4, 10, 20, 0);
            // Shift numbers continue from the files present: make 1..4 first.
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(h3.NewShift(3, s));
                TShiftRecord f = h3.Header;
                f.Status = ssOpen;
                ASSERT_TRUE(h3.FinishShift(f));
            }
            // Leaves shift 5 alone, a number desk 7 does not have, so a list taken from the wrong
            // folder would be noticed.
            for (int i = 1; i < 5; ++i)
                std::filesystem::remove(Desk3 + "/SESSIONS/" + THistoryManager::ShiftFileName(3, i, ".dat"));
        }
    }

    std::string Sessions(const std::string& name) const { return Dir.Path + "/SESSIONS/" + name; }

    TFakeGrid& G() { return Surface.TheGrid; }
    // Looking up a name that was not set yet adds it with an empty text, or with false in Shown,
    // so an untouched label counts as empty and hidden.
    std::string Label(const std::string& name) { return Surface.Texts[name]; }
    bool Shown(const std::string& name) { return Surface.Visible[name]; }

    TFakeSurface Surface;
    std::string Desk3;
    std::unique_ptr<TNetManager> Net;
    std::unique_ptr<THistoryManager> History;
    std::int32_t Receipt1 = 0, Receipt2 = 0, CashDoc = 0, Receipt3 = 0;
};

}  // namespace viewertest
