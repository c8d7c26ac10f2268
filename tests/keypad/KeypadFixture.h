// A keypad test's surroundings: the command window with a processor that
// records every POS command, a state whose mask lets every command through,
// the screen class of the test, and a way to act inside a modal keypad.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CashPrcs.h"
#include "POSStat.h"
#include "RoundedPanel.h"
#include "ServiceLib.h"

struct TSentCommand {
    std::uint32_t Code;
    std::string Text;  // the bytes sent, Windows-1251
    std::int32_t Length;
    bool operator==(const TSentCommand&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TSentCommand& c) {
    return os << "{" << c.Code << ", \"" << c.Text << "\", " << c.Length << "}";
}

// Runs `action` with the modal widget as soon as one is open; fails the test
// when none opens within five seconds.
inline void WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, action, clock] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal keypad opened";
        }
    });
    timer->start(2);
}

// A touch on a key: press and release at its centre.
inline void Touch(TRoundedPanel* key) {
    ASSERT_NE(key, nullptr);
    QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
}

class KeypadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SavedScreenClass = ScreenClass;
        ResetPosStat();
        CommandDone = true;
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor([this](std::uint32_t code, const char* text, std::int32_t length) {
            Sent.push_back({code, text && length > 0 ? std::string(text, length) : std::string(), length});
            CommandDone = true;
            if (OnCommand) OnCommand(Sent.back());
            return true;
        });
        SetPosState(psStart);
        PosCommandMask = 0xFFFFFFFFu;
    }
    void TearDown() override {
        DestroyPosWindow();
        SetPosCommandProcessor({});
        ResetPosStat();
        ScreenClass = SavedScreenClass;
    }

    std::vector<TSentCommand> Sent;
    std::function<void(const TSentCommand&)> OnCommand;
    std::uint8_t SavedScreenClass = 1;
};
