// One touch on the sale screen whose goods button opens a note: the hook on
// real windows, the real sale screen and the real note. Qt withholds the
// release of the goods press from the blocked sale screen, and a replayed
// click's release comes only after the note has closed; neither may cost the
// note its first touch or turn into a second command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CashPrcs.h"
#include "LongCheck.h"
#include "Cashier8.h"
#include "POSSet.h"
#include "POSStat.h"
#include "ProgramFixture.h"
#include "RoundedPanel.h"
#include "SalesDoc.h"
#include "ScrCfg.h"
#include "Screen.h"
#include "ShowNote.h"
#include "UThrMouseClick.h"

namespace {

using progtest::WaitUntil;

// A touch of "Продолжить" as the panel gives it: a press and a release at the
// note's window.
void TouchContinue(QWidget* note) {
    QWidget* yes = note->findChild<QWidget*>(QStringLiteral("btnYes"));
    if (!yes) return;
    const QPoint at = yes->mapTo(note, yes->rect().center());
    QPointer<QWidget> guard(note);
    QWindow* window = note->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    if (guard && guard->isVisible()) QTest::mouseRelease(window, Qt::LeftButton, {}, at);
}

class TouchWithNote : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        PosSettings = DefaultPosSettings();
        PosBroadcastHook = nullptr;
        CommandDone = true;
        CommandsEnabled = true;
        MousePressPending = false;
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor([this](std::uint32_t code, const char* text, std::int32_t length) {
            if (code == pcEnter) Goods.emplace_back(text, static_cast<std::size_t>(length));
            CommandDone = true;
            return true;
        });
        SetPosView(&View);
        // A receipt above the payment limit: every goods touch ends with the
        // note about the receipt's sum.
        Document = NewSaleDocument();
        Document->FirstPart->Lines.push_back(std::make_unique<TSaleLine>());
        Document->TotalToPay = PosSettings.MaxPaySum + 10000;
        PosDocument = Document.get();

        ScreenSections.clear();
        auto page = std::make_unique<TScreenPage>();
        page->Number = 1;
        for (int i = 0; i < 2; ++i) {
            auto b = std::make_unique<TScreenButton>();
            b->Color = 0x00FF00;
            std::strcpy(b->Caption, i ? "Milk" : "Bread");
            std::strcpy(b->ItemCode, i ? "222" : "111");
            page->Buttons[0][i] = std::move(b);
        }
        ScreenSections.push_back(std::move(page));
        SelectedSection = kNoSection;
        FirstSection = 0;

        Form = std::make_unique<TCashierForm800>();
        Form->Hooks.Pause = [](int) {};
        Form->Hooks.ReplayClick = [] { TThrMouseClick::Start(); };
        Form->move(0, 0);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        SetPosState(psReceiptOpen);
        ASSERT_TRUE(InstallMouseHook());
        TThrMouseClick::SetHooks({[](int) {}, {}, {}});
    }
    void TearDown() override {
        TThrMouseClick::StopAll();
        TThrMouseClick::SetHooks({});
        RemoveMouseHook();
        MousePressPending = false;
        Form.reset();
        ScreenSections.clear();
        SetPosView(nullptr);
        DestroyPosWindow();
        SetPosCommandProcessor({});
        ResetPosStat();
        Document.reset();
        PosSettings = DefaultPosSettings();
    }

    // The centre of the first goods button in the sale screen's window.
    QPoint GoodsPoint() const {
        TRoundedPanel* b = Form->GoodsButton(0, 0);
        return b->mapTo(Form.get(), b->rect().center());
    }
    TQtPosView View;
    std::unique_ptr<TSaleDocument> Document;
    std::unique_ptr<TCashierForm800> Form;
    std::vector<std::string> Goods;
    bool closer_released = false;
};

// Notes are closed by touches until none is open; counts the notes and the
// touches each of them took.
class TNoteCloser {
public:
    TNoteCloser() {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget* note = QApplication::activeModalWidget();
            if (!note || !note->isVisible() || !note->findChild<QWidget*>(QStringLiteral("btnYes"))) return;
            if (note != Last) {
                Last = note;
                TouchesPerNote.push_back(0);
            }
            ++TouchesPerNote.back();
            if (TouchesPerNote.back() > 3) {  // give up: a hanging test helps nobody
                if (auto* d = qobject_cast<QDialog*>(note)) d->done(0);
                return;
            }
            if (BeforeTouch) BeforeTouch();
            TouchContinue(note);
        });
        Timer.start(2);
    }
    std::function<void()> BeforeTouch;
    std::vector<int> TouchesPerNote;

private:
    QTimer Timer;
    QPointer<QWidget> Last;
};

// The finger lifts while the note is open: Qt keeps that release from the
// blocked sale screen. The note's button still takes the first touch, and so
// does the next goods button.
TEST_F(TouchWithNote, TheNoteTakesTheFirstTouchAfterAGoodsPress) {
    const QPoint at = GoodsPoint();
    QCursor::setPos(Form->mapToGlobal(at));
    TNoteCloser closer;
    bool lifted = false;
    closer.BeforeTouch = [&] {
        if (lifted) return;
        lifted = true;
        QTest::mouseRelease(Form->windowHandle(), Qt::LeftButton, {}, at);
    };
    for (int touch = 1; touch <= 2; ++touch) {
        lifted = false;
        QTest::mousePress(Form->windowHandle(), Qt::LeftButton, {}, at);
        WaitUntil([] { return false; }, 50);
        EXPECT_TRUE(lifted) << touch;
        EXPECT_EQ(closer.TouchesPerNote, std::vector<int>(static_cast<std::size_t>(touch), 1)) << touch;
        EXPECT_EQ(Goods, std::vector<std::string>(static_cast<std::size_t>(touch), "111")) << touch;
        EXPECT_FALSE(MousePressPending) << touch;
    }
}

// The note closed from the keyboard while the finger is still down: the
// release that follows on the sale screen is the end of that touch, not a new one.
TEST_F(TouchWithNote, AReleaseAfterANoteClosedFromTheKeyboardSellsNothing) {
    const QPoint at = GoodsPoint();
    QCursor::setPos(Form->mapToGlobal(at));
    QTimer enter;
    QObject::connect(&enter, &QTimer::timeout, [] {
        QWidget* note = QApplication::activeModalWidget();
        if (note && note->isVisible()) QTest::keyClick(note, Qt::Key_Return);
    });
    enter.start(2);
    QTest::mousePress(Form->windowHandle(), Qt::LeftButton, {}, at);
    enter.stop();
    QTest::mouseRelease(Form->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitUntil([] { return TThrMouseClick::Running() == 0; }));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(Goods, std::vector<std::string>{"111"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A replayed click's press opens the note; its release arrives once the note
// has gone. It is stale and sells nothing: one touch, one goods line.
TEST_F(TouchWithNote, AReplayedClicksLateReleaseSellsNothing) {
    const QPoint at = GoodsPoint();
    QCursor::setPos(Form->mapToGlobal(at));
    TNoteCloser closer;
    InjectClickAtCursor();
    ASSERT_TRUE(WaitUntil([] { return TThrMouseClick::Running() == 0; }));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(Goods, std::vector<std::string>{"111"});
    EXPECT_EQ(closer.TouchesPerNote, std::vector<int>{1});
    EXPECT_FALSE(MousePressPending);
}

}  // namespace
