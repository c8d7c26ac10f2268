// The senior-cashier form of either size with a recording command processor
// behind the command gate (or the real one), a recording keypad and a
// recording view that answers notes; clicks go through QTest.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CashPrcs.h"
#include "CashProc.h"
#include "CashSale.h"
#include "MCashier6.h"
#include "MCashier8.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "RetAnnFU6.h"
#include "RetAnnFU8.h"
#include "RetCheck.h"
#include "ServiceLib.h"
#include "SessnMng.h"
#include "ShowNote.h"

struct TSentCommand {
    std::uint32_t Code;
    std::string Text;
    TPosState State;  // the state the command found
};

// The keypad as the engine reaches it: records each request and runs the
// test's reaction (a typed amount, a cancel) while it is "open".
class TKeypadRecorder : public TSaleInputView {
public:
    std::vector<std::pair<TNumInputKind, bool>> Calls;
    std::function<void(TNumInputKind)> OnShow;
    void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) override {
        Calls.emplace_back(kind, cancelSendsEscape);
        if (OnShow) OnShow(kind);
    }
};

// The view with the return form's list behind it, as the Qt screens give it.
class TReturnListView : public TRecordingView {
public:
    ITextList* ReturnList() override { return &RetAnnFormList(); }
};

// Forms freed with deleteLater are gone once this returns.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class SeniorFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        ResetCashSaleState();
        ResetCashProcState();
        PosSettings = DefaultPosSettings();
        PosShift = TShiftRecord{};
        PosShift.Status = ssOpen;
        PosBroadcastHook = nullptr;
        CommandDone = true;
        CommandsEnabled = true;
        ScreenClass = 1;
        ASSERT_TRUE(CreatePosWindow());
        UseRecordingProcessor();
        SetSaleInputView(&Keypad);
        SetSeniorFormView(&FormView);
        SetPosState(psSeniorMenu);
    }

    void TearDown() override {
        FreeRetAnnForm();
        FlushDeletes();
        MainCashierForm800 = nullptr;
        Form.reset();
        DestroyPosWindow();
        SetPosCommandProcessor({});
        SetSaleInputView(nullptr);
        SetSeniorFormView(nullptr);
        if (PosReturnDocument) FreeReturnDocument(PosReturnDocument);
        ResetCashSaleState();
        ResetCashProcState();
        ResetPosStat();
        PosShift = TShiftRecord{};
        PosSettings = DefaultPosSettings();
        ScreenClass = 1;
    }

    void UseRecordingProcessor() {
        SetPosCommandProcessor([this](std::uint32_t code, const char* text, std::int32_t length) {
            Sent.push_back({code, text ? std::string(text, static_cast<std::size_t>(length)) : std::string(), PosState});
            if (OnCommand) OnCommand(code);
            CommandDone = true;
            return true;
        });
    }
    void UseRealProcessor() { SetPosCommandProcessor(ProcessPosCommand); }

    // The form of the wanted size, shown, as the run's senior-cashier form.
    void MakeForm(bool small = false) {
        Form = CreateMainCashierForm(small ? 0 : 1);
        MainCashierForm800 = Form.get();
        Form->show();
    }

    void Click(const std::string& name) {
        QPushButton* b = Form->Button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::vector<std::uint32_t> Codes() const {
        std::vector<std::uint32_t> r;
        for (const auto& c : Sent) r.push_back(c.Code);
        return r;
    }

    // A return document in progress with `lines` lines.
    void StartDocument(int lines, TSeniorMode kind = smReturn) {
        NewReturnDocument(PosReturnDocument, kind);
        PosReturnDocument->Status = rsOpen;
        for (int i = 0; i < lines; ++i) PosReturnDocument->Lines.push_back(TReturnLine{});
    }

    TReturnListView View;
    TKeypadRecorder Keypad;
    TMainCashierFormView FormView;
    std::unique_ptr<TMainCashierForm800> Form;
    std::vector<TSentCommand> Sent;
    std::function<void(std::uint32_t)> OnCommand;
};

// The same over both sizes.
class SeniorBothSizes : public SeniorFormTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SeniorFormTest::SetUp();
        MakeForm(GetParam());
    }
};
