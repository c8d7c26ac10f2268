// The cashier played through SendPosCommand: the command window with the
// processor installed, users, a goods catalogue, employees, the archive in a
// temporary folder (the shift opened by the tests that want one), the scripted
// registrar on the bus and one scripted screen that answers notes, keypads,
// the archive grid and the return form.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ItemsMng.h"
#include "ScriptedSale.h"
#include "unEmplMgr.h"

namespace proctest {

using namespace saleutil;

// Login codes of the users the tests play.
constexpr const char* kCashierCode = "1111";   // Ivanova, cashier
constexpr const char* kSeniorCode = "2222";    // Petrov, senior cashier who may grant discounts
constexpr const char* kPlainSeniorCode = "3333";  // Sidorov, senior cashier without that right
constexpr const char* kAdminCode = "9001";     // the built-in administrator

// Goods of the catalogue.
constexpr const char* kBread = "4600000000017";  // "Bread", 12.50
constexpr const char* kMilk = "4600000000024";   // "Milk", 58.90
constexpr const char* kUnknown = "4600000000999";
constexpr const char* kEmployeeCard = "EMP0042";  // "Kitchen staff"

// The screens: notes (TRecordingView), the view layer's closing question,
// the keypad, the sale screen's selection, the senior-cashier form, the
// archive grid and the return form.
class TPlayView : public TRecordingView,
                  public TSaleInputView,
                  public TSeniorFormView,
                  public TProcessorView {
public:
    // ---- keypad: each entry answers one keypad; nullopt or none = cancelled
    std::deque<std::optional<std::string>> Keys;
    std::vector<TNumInputKind> KeypadKinds;
    // ---- what the screens were asked to do, in order
    std::vector<std::string> Events;
    // ---- sale screen
    int Sign = 1;
    bool HasSelection = false;
    TSaleDocument* SelDocument = nullptr;
    TReceiptPart* SelPart = nullptr;
    int SelLine = -1;
    int SelectionCleared = 0;
    // ---- senior form
    std::string SeniorCaption;
    std::map<std::string, bool> Buttons;
    std::map<std::string, bool> PanelVisible;
    // ---- archive grid: rows of the level shown (row 0 the header)
    std::vector<std::vector<std::string>> Grid;
    int Selected = -1;
    // ---- return form
    bool ReturnFormExists = false;
    std::string ReturnCaption;
    TReturnInputMode InputMode = rimNone;
    std::map<int, std::string> ReturnLabels;
    std::map<int, bool> ReturnLabelShown;
    // False: activating the return form opens nothing (the keypad left open).
    bool FormOpensKeypads = true;

    TPlayView() {
        SetSaleInputView(this);
        SetSeniorFormView(this);
        SetProcessorView(this);
        for (const char* b : {"btnSessControl", "btnImport", "btnExport", "btnItemRet", "btnItemAnn",
                              "btnCheckAnn", "btnRetItemUnk", "btnStartView", "btnX1Report"})
            Buttons[b] = true;
    }
    ~TPlayView() override {
        SetSaleInputView(nullptr);
        SetSeniorFormView(nullptr);
        SetProcessorView(nullptr);
    }

    bool Saw(const std::string& event) const {
        for (const auto& e : Events)
            if (e == event) return true;
        return false;
    }

    // The view layer asks the closing question on entering psConfirmClose.
    void ShowPosState(TPosState s, TPosState old) override {
        TRecordingView::ShowPosState(s, old);
        if (s == psConfirmClose) ConfirmCloseCheck();
    }

    // TSaleInputView
    void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) override {
        KeypadKinds.push_back(kind);
        std::optional<std::string> key;
        if (!Keys.empty()) {
            key = Keys.front();
            Keys.pop_front();
        }
        if (!key) {
            if (cancelSendsEscape) SendPosCommand(pcEscape, nullptr, 0);
            return;
        }
        std::string text = *key;
        if (kind == nikGoodsCode && text.size() < 13) text.insert(0, 13 - text.size(), '0');
        SendPosCommand(kind == nikQuantity ? pcQuantity : pcEnter, text.c_str(),
                       static_cast<std::int32_t>(text.size()));
    }
    bool GetSelectedReceiptLine(TSaleDocument*& document, TReceiptPart*& part, int& line) override {
        if (!HasSelection) return false;
        // A cancelled line leaves the list, and the selection with it.
        HasSelection = false;
        document = SelDocument;
        part = SelPart;
        line = SelLine;
        return true;
    }
    void ClearReceiptSelection() override {
        ++SelectionCleared;
        HasSelection = false;
    }
    int DiscountSign() const override { return Sign; }

    // TSeniorFormView
    void SetCaption(const std::string& text) override { SeniorCaption = text; }
    void SetPanelVisible(const std::string& name, bool visible) override { PanelVisible[name] = visible; }
    bool ButtonEnabled(const std::string& name) const override {
        auto it = Buttons.find(name);
        return it != Buttons.end() && it->second;
    }
    void SetButtonEnabled(const std::string& name, bool enabled) override { Buttons[name] = enabled; }
    void ShowForm() override { Events.push_back("ShowSeniorForm"); }

    // TProcessorView: start form, keypad, administrator form
    void CancelNumInput() override { Events.push_back("CancelNumInput"); }
    void ShowStartForm() override { Events.push_back("ShowStartForm"); }
    void HideStartForm() override { Events.push_back("HideStartForm"); }
    void ShowAdministratorForm() override {
        Events.push_back("AdministratorForm:" + std::to_string(PosState));
    }
    void HideSeniorForm() override { Events.push_back("HideSeniorForm"); }
    void FocusSeniorForm() override { Events.push_back("FocusSeniorForm"); }

    // TProcessorView: the archive, one desk with one shift and its receipts.
    struct TArchivedReceipt {
        std::int32_t Number = 0;
        std::unique_ptr<TReceiptPart> Part;
        TClientBlock Client{};
    };
    std::int32_t Desk = 7;
    std::int32_t Shift = 1;
    std::vector<TArchivedReceipt> Receipts;
    std::vector<std::string> Browses;  // "d,s,r" of every call
    int Saves = 0;
    TBrowseArguments LastArgs;

    TReceiptPart& AddReceipt(std::int32_t number) {
        TArchivedReceipt r;
        r.Number = number;
        r.Part = NewReceiptPart();
        r.Part->ReceiptNumber = number;
        Receipts.push_back(std::move(r));
        return *Receipts.back().Part;
    }

    bool BrowseArchive(std::int32_t desk, std::int32_t shift, std::int32_t receipt) override {
        Browses.push_back(std::to_string(desk) + "," + std::to_string(shift) + "," + std::to_string(receipt));
        LastArgs = {desk, shift, receipt};
        PosBrowsePart = nullptr;
        Grid.assign(1, {"header"});
        Selected = -1;
        PosBrowseDesk = PosBrowseShift = PosBrowseReceipt = 0;
        if (desk == 0) {
            Grid.push_back({"  " + std::to_string(Desk), "local"});
            Selected = 1;
            return true;
        }
        if (desk != Desk) return false;
        PosBrowseDesk = desk;
        if (shift == 0) {
            Grid.push_back({"     " + std::to_string(Shift), "current"});
            Selected = 1;
            return true;
        }
        if (shift != Shift) return false;
        PosBrowseShift = shift;
        if (receipt == 0) {
            for (std::size_t i = 0; i < Receipts.size(); ++i)
                Grid.push_back({std::to_string(i + 1), std::to_string(Receipts[i].Number)});
            Selected = Receipts.empty() ? -1 : 1;
            return true;
        }
        for (auto& r : Receipts)
            if (r.Number == receipt) {
                PosBrowseReceipt = receipt;
                PosBrowsePart = r.Part.get();
                for (std::size_t i = 0; i < r.Part->Lines.size(); ++i) Grid.push_back({std::to_string(i + 1)});
                Selected = r.Part->Lines.empty() ? -1 : 1;
                return true;
            }
        return false;
    }
    void CloseArchiveBrowser() override {
        Events.push_back("CloseArchiveBrowser");
        PosBrowsePart = nullptr;
        PosBrowseDesk = PosBrowseShift = PosBrowseReceipt = 0;
        Grid.clear();
        Selected = -1;
    }
    bool SaveArchivedPart(TSessionManager*, TReceiptPart* part) override {
        if (!part) return false;  // nothing browsed: nothing to write back
        ++Saves;
        return true;
    }
    TPaymentLine* FindCardPayment(TReceiptPart* part, const char* text, std::int32_t length) override {
        if (!part || !text) return nullptr;
        for (auto& p : part->Payments)
            if (std::strlen(p->Text) == static_cast<std::size_t>(length) && std::memcmp(p->Text, text, length) == 0 &&
                p->Used < p->Amount)
                return p.get();
        return nullptr;
    }
    TPaymentLine* FindNonCardPayment(TReceiptPart* part) override {
        if (!part) return nullptr;
        for (auto& p : part->Payments)
            if (p->Means > pmCard) return p.get();
        return nullptr;
    }
    int SelectedGridRow() override { return Selected; }
    std::string GridCell(int column, int row) override {
        if (row < 0 || row >= static_cast<int>(Grid.size())) return {};
        const auto& r = Grid[static_cast<std::size_t>(row)];
        return column < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(column)] : std::string();
    }

    // TProcessorView: the return form
    void CreateReturnForm() override {
        if (!ReturnFormExists) Events.push_back("CreateReturnForm");
        ReturnFormExists = true;
    }
    void FreeReturnForm() override {
        Events.push_back("FreeReturnForm");
        ReturnFormExists = false;
        InputMode = rimNone;
    }
    void SetReturnCaption(const std::string& text) override { ReturnCaption = text; }
    void SetReturnInputMode(TReturnInputMode mode) override { InputMode = mode; }
    void ShowReturnForm(bool focus) override {
        Events.push_back(focus ? "ShowReturnForm:focus" : "ShowReturnForm");
        if (focus) ActivateReturnForm();
    }
    void FocusReturnForm() override {
        Events.push_back("FocusReturnForm");
        ActivateReturnForm();
    }
    // As the form does: the keypad or the question of the mode, once.
    void ActivateReturnForm() override {
        const TReturnInputMode mode = FormOpensKeypads ? InputMode : static_cast<TReturnInputMode>(rimNone);
        switch (mode) {
        case rimGoodsCode: ShowNumInput(nikGoodsCode, true); break;
        case rimSum: ShowNumInput(nikSum, true); break;
        case rimQuantity: ShowNumInput(nikQuantity, true); break;
        case rimConfirm: ConfirmCloseCheck(); break;
        default: break;
        }
        InputMode = rimNone;
    }
    void SetReturnLabel(TReturnLabel label, const std::string& text) override { ReturnLabels[label] = text; }
    void SetReturnLabelVisible(TReturnLabel label, bool visible) override { ReturnLabelShown[label] = visible; }
};

inline TUserRecord User(const char* name, const char* code, TUserLevel level, std::uint32_t rights,
                        std::int32_t number) {
    return MakeUser(level, name, code, number, rights);
}

class ProcessorTest : public TScriptedSaleTest<TPlayView> {
protected:
    // Commands come back through SendPosCommand; the built-in codes are the tests' own.
    ProcessorTest() {
        Options.Host = &SendPosCommand;
        TBuiltInCodes codes;
        codes.Administrator = kAdminCode;
        codes.SeniorCashier = "9002";
        codes.Cashier = "9003";
        Options.Users = codes;
        Options.ShowSale = true;
    }

    void SetUp() override {
        TScriptedSaleTest::SetUp();
        Users->AddUser(User("Ivanova", kCashierCode, ulCashier, urKeyboard | urCard | urScanner, 12));
        Users->AddUser(User("Petrov", kSeniorCode, ulSeniorCashier,
                            urKeyboard | urCard | urScanner | urManualDiscount, 21));
        Users->AddUser(User("Sidorov", kPlainSeniorCode, ulSeniorCashier, urKeyboard, 22));

        std::ofstream(Dir.Path + "/X20240101_120000.dat")
            << CatalogLine(kBread, "Bread", "12.50") << CatalogLine(kMilk, "Milk", "58.90");
        Items = std::make_unique<TItemsManager>(Dir.Path);
        ASSERT_TRUE(Items->Loaded());
        Items->QuantityCallback = [](bool check, std::int64_t v) { return SetLineQuantity(check, v); };
        Items->SumCallback = [](bool check, std::int64_t v) { return SetLineSum(check, v); };
        PosItems = Items.get();
        std::ofstream(Dir.Path + "/employees.dat") << kEmployeeCard << "$Kitchen staff\r\n";
        Employees = std::make_unique<TEmployeesManager>(Dir.Path);
        PosEmployees = Employees.get();

        LastBrowseArguments = [this] { return View.LastArgs; };
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor(&ProcessPosCommand);
        SetPosState(psStart);
    }

    // An open shift of this desk in the archive, as the registrar knows it.
    void OpenShiftInArchive() {
        ASSERT_TRUE(History->NewShift(PosSettings.DeskNumber, Reg.Status()));
        PosShift = History->Header;
        ASSERT_EQ(PosShift.Status, ssOpen);
    }

    bool Send(std::uint32_t code, const std::string& text = {}) {
        return SendPosCommand(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
    }
    bool Esc() { return Send(pcEscape); }

    // The cashier on the idle sale screen of an open shift.
    void LoginCashier() {
        OpenShiftInArchive();
        ASSERT_TRUE(Send(pcEnter, kCashierCode));
        ASSERT_EQ(PosState, psCashierIdle);
    }
    // A receipt holding the given goods codes, each sold once.
    void SellGoods(std::initializer_list<const char*> codes) {
        for (const char* c : codes) ASSERT_TRUE(Send(pcEnter, c)) << c;
        ASSERT_EQ(PosState, psReceiptOpen);
    }
    TSaleDocument& Doc() { return *PosDocument; }

    std::vector<std::string> Questions() const { return View.NoteTexts(nkQuestion); }
    bool Noted(const std::string& text) const {
        for (const auto& n : View.Notes)
            if (n.Text == text) return true;
        return false;
    }
    // The states entered since `from` (an index into View.States).
    std::vector<TPosState> StatesSince(std::size_t from) const {
        std::vector<TPosState> r;
        for (std::size_t i = from; i < View.States.size(); ++i) r.push_back(View.States[i].first);
        return r;
    }

    std::unique_ptr<TItemsManager> Items;
    std::unique_ptr<TEmployeesManager> Employees;
};

}  // namespace proctest
