// A sale screen of either size with a recording command processor behind the
// command gate, a recording keypad, recorded pauses and a cursor the test
// places; touches go through QTest as a cashier's would.
#pragma once
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Cashier6.h"
#include "Cashier8.h"
#include "CashPrcs.h"
#include "CashSale.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "RoundedPanel.h"
#include "SalesDoc.h"
#include "ScrCfg.h"
#include "ShowNote.h"

struct TSentCommand {
    std::uint32_t Code;
    std::string Text;
    TPosState State;  // the state the command found
};

class TKeypadRecorder : public TSaleInputView {
public:
    std::vector<std::pair<TNumInputKind, bool>> Calls;
    void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) override { Calls.emplace_back(kind, cancelSendsEscape); }
};

// Copies a text into a record's field, cut to the field.
inline void CopyText(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// A page with `buttons` goods on its first rows, codes "<page><index>".
inline std::unique_ptr<TScreenPage> MakePage(int number, int buttons, const char* caption = nullptr) {
    auto page = std::make_unique<TScreenPage>();
    page->Number = number;
    page->PanelColor = 0x0000FF;  // red
    page->FontColor = 0xFFFFFF;
    const std::string title = caption ? caption : "Page" + std::to_string(number);
    CopyText(page->Caption, sizeof page->Caption, title);
    for (int i = 0; i < buttons && i < kScreenRows * kScreenColumns; ++i) {
        auto b = std::make_unique<TScreenButton>();
        b->Color = 0x00FF00;
        b->FontColor = 0x000000;
        const std::string name = "Item" + std::to_string(i);
        CopyText(b->Caption, sizeof b->Caption, name);
        const std::string code = std::to_string(number) + std::to_string(1000 + i);
        CopyText(b->ItemCode, sizeof b->ItemCode, code);
        page->Buttons[i / kScreenColumns][i % kScreenColumns] = std::move(b);
    }
    return page;
}

class SaleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        PosSettings = DefaultPosSettings();
        PosBroadcastHook = nullptr;
        CommandDone = true;
        CommandsEnabled = true;
        ScreenSections.clear();
        FirstSection = 0;
        SelectedSection = kNoSection;
        DiscountSign = 1;
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor([this](std::uint32_t code, const char* text, std::int32_t length) {
            Sent.push_back({code, text ? std::string(text, static_cast<std::size_t>(length)) : std::string(), PosState});
            if (OnCommand) OnCommand(code);
            CommandDone = true;
            return true;
        });
        SetSaleInputView(&Keypad);
        SetPosState(psReceiptOpen);
    }

    void TearDown() override {
        Form.reset();
        DestroyPosWindow();
        SetPosCommandProcessor({});
        SetSaleInputView(nullptr);
        ResetPosStat();
        Document.reset();
        ScreenSections.clear();
        PosSettings = DefaultPosSettings();
    }

    // The form of the wanted size, with the test's pauses, cursor and replay.
    void MakeForm(bool small = false) {
        if (small)
            Form = std::make_unique<TCashierForm640>();
        else
            Form = std::make_unique<TCashierForm800>();
        Form->Hooks.Pause = [this](int ms) { Pauses.push_back(ms); };
        Form->Hooks.CursorPos = [this] { return Cursor; };
        Form->Hooks.ReplayClick = [this] { ++Replays; };
    }

    // An open sale whose first part has `lines` goods lines.
    void OpenDocument(int lines, TDocState state = dsOpen) {
        Document = NewSaleDocument();
        Document->State = state;
        for (int i = 0; i < lines; ++i) Document->FirstPart->Lines.push_back(std::make_unique<TSaleLine>());
        PosDocument = Document.get();
    }

    // A touch at `pos` (default: the centre) with the cursor already there.
    void Touch(QWidget* w, QPoint pos = {}) {
        if (pos.isNull()) pos = w->rect().center();
        Cursor = w->mapToGlobal(pos);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    }
    void Touch(const char* controlButton) {
        TRoundedPanel* b = Form->ControlButton(controlButton);
        ASSERT_NE(b, nullptr) << controlButton;
        Touch(b);
    }

    std::vector<std::uint32_t> Codes() const {
        std::vector<std::uint32_t> r;
        for (const auto& c : Sent) r.push_back(c.Code);
        return r;
    }

    TRecordingView View;
    TKeypadRecorder Keypad;
    std::unique_ptr<TCashierForm800> Form;
    std::unique_ptr<TSaleDocument> Document;
    std::vector<TSentCommand> Sent;
    std::function<void(std::uint32_t)> OnCommand;
    std::vector<int> Pauses;
    QPoint Cursor;
    int Replays = 0;
};
