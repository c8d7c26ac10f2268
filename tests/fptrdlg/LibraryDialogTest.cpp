// Entry point "7" of the built library in a host that runs a Qt application:
// the dialog comes up modally on the caller's block, OK hands the edited
// block back, Cancel does not; the keyboard button follows entry point "9".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <cstring>

#include "DevEntrs.h"
#include "DialogHelpers.h"
#include "LibraryCopy.h"
#include "dlin_fptr_cfg.h"

namespace {

// The library's widgets are found by name: its classes are its own.
template <class T>
T* Child(QWidget* form, const char* name) {
    // findChild() searches the whole tree and matches on the Qt class and object name, which works
    // although the form's own class is inside the library.
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    // EXPECT, because an ASSERT can only be used in a function that returns void.
    EXPECT_NE(nullptr, w) << name;
    return w;
}

// Takes the size as the number of characters without the closing zero, so snprintf() is given one
// more. The text is Windows-1251, like the block's.
const char* ScreenKeyboard(void*, char* buffer, std::int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size) + 1, "%s", "\xCA\xE0\xF1\xF1\xE0");  // "Касса"
    return buffer;
}

class TLibrarySetup : public ::testing::Test {
protected:
    // Loaded on first use and shared by every test of this class. The library's live block
    // therefore carries over from one test to the next, and so would a keyboard callback.
    static TLibraryCopy& Lib() {
        static TLibraryCopy lib("app", "COM4=/dev/null\nCOM6=/dev/null\n");
        return lib;
    }
    void SetUp() override {
        // A failed load ends the test here, before anything is bound, with the loader's own reason
        // in the output.
        ASSERT_NE(nullptr, Lib().Handle) << ::dlerror();
        Setup = Lib().Bind<TDriverSetup>("7");
        Defaults = Lib().Bind<TDriverGetDefaults>("8");
        SetKeyboard = Lib().Bind<TDriverSetKeyboardCallback>("9");
        ASSERT_TRUE(Setup && Defaults && SetKeyboard);
    }
    void TearDown() override {
        // Takes the callback out of the shared library again; the Cancel test relies on the
        // keyboard button being hidden. The pointer is null when SetUp() failed.
        if (SetKeyboard) SetKeyboard(nullptr);
    }
    TDriverSetup Setup = nullptr;
    TDriverGetDefaults Defaults = nullptr;
    TDriverSetKeyboardCallback SetKeyboard = nullptr;
};

TEST_F(TLibrarySetup, OkHandsTheEditedBlockBack) {
    SetKeyboard(&ScreenKeyboard);
    TFPtrSettings block = FPtrDefaultSettings();
    block.DeskNumber = 3;
    bool keyboardShown = false;
    QString password;
    // Runs while Setup() is blocked in the dialog. It records what it saw in locals that are
    // checked once Setup() has returned.
    WhenModal("FPtrCfgForm", [&](QWidget* form) {
        keyboardShown = Child<QToolButton>(form, "bScrKbd")->isVisible();
        password = Child<QLineEdit>(form, "PassEdit")->text();
        auto* ports = Child<QComboBox>(form, "PortComboBox");
        // Looked up by text, so the step does not depend on where the port stands in the list.
        ports->setCurrentIndex(ports->findText("COM6"));
        Child<QLineEdit>(form, "NPOSEdit")->setText("42");
        // The first row's name has no number and the second row's box ends in 2, so these reach
        // Header[0] and Header[1].
        Child<QLineEdit>(form, "HeaderEdit")->setFocus();
        QTest::mouseClick(Child<QToolButton>(form, "bScrKbd"), Qt::LeftButton);
        ClickBox(Child<QCheckBox>(form, "HeaderCheckBox2"));
        QTest::mouseClick(Child<QPushButton>(form, "OkButton"), Qt::LeftButton);
    });
    EXPECT_EQ(1, Setup(&block, sizeof block));
    EXPECT_TRUE(keyboardShown);
    EXPECT_EQ("480736", password.toStdString());
    EXPECT_EQ(42, block.DeskNumber);
    EXPECT_EQ("COM6", ShortString(block.PortName, sizeof block.PortName));
    EXPECT_EQ("\xCA\xE0\xF1\xF1\xE0", ShortString(block.Header[0].Text, sizeof block.Header[0].Text));
    EXPECT_EQ(1, block.Header[1].Bold);

    // The live block is the edited one.
    TFPtrSettings live{};
    // Entry point "8" answers the live block, which shows that OK changed the library's own copy
    // as well as the caller's.
    ASSERT_EQ(1, Defaults(&live, sizeof live));
    EXPECT_EQ(0, std::memcmp(&block, &live, sizeof live));
}

TEST_F(TLibrarySetup, CancelAnswersTrueAndHandsNothingBack) {
    TFPtrSettings block = FPtrDefaultSettings();
    block.DeskNumber = 8;
    const TFPtrSettings before = block;
    bool keyboardShown = true;
    WhenModal("FPtrCfgForm", [&](QWidget* form) {
        keyboardShown = Child<QToolButton>(form, "bScrKbd")->isVisible();
        // A valid desk, so only Cancel keeps it from being stored.
        Child<QLineEdit>(form, "NPOSEdit")->setText("55");
        QTest::mouseClick(Child<QPushButton>(form, "CancelButton"), Qt::LeftButton);
    });
    // Cancel is not a failure: the answer is 1 as for OK, and the caller can tell only from its
    // unchanged block.
    EXPECT_EQ(1, Setup(&block, sizeof block));
    EXPECT_FALSE(keyboardShown);
    EXPECT_EQ(0, std::memcmp(&before, &block, sizeof block));
    // The caller's block was taken in before the dialog ran.
    TFPtrSettings live{};
    ASSERT_EQ(1, Defaults(&live, sizeof live));
    EXPECT_EQ(8, live.DeskNumber);
}

TEST_F(TLibrarySetup, ExtraOptionsReachTheCallerOnOk) {
    TFPtrSettings block = FPtrDefaultSettings();
    WhenModal("FPtrCfgForm", [&](QWidget* form) {
        // The inner action is queued from inside the outer one, before the click that opens the
        // extra dialog, because that click blocks until the dialog is closed.
        WhenModal("FPtrCfgFormEx", [](QWidget* ex) {
            ClickBox(Child<QCheckBox>(ex, "ForcedZCheckBox"));
            ClickBox(Child<QCheckBox>(ex, "CompletePartingCheckBox"));
            Child<QComboBox>(ex, "SessionTimeLimitComboBox")->setCurrentIndex(11);
            QTest::mouseClick(Child<QPushButton>(ex, "OkBtn"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(form, "OpenExtDlgButton"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(form, "OkButton"), Qt::LeftButton);
    });
    EXPECT_EQ(1, Setup(&block, sizeof block));
    // The price bit is set by default and was not touched, so the new bit joins it.
    EXPECT_EQ(std::uint32_t(foPrintPrice | foForcedZ), block.Options);
    EXPECT_EQ(0x00, block.DeviceParams[1]);  // default 01: the full cut was ticked off
    EXPECT_EQ(12, block.ShiftHours);
}

TEST_F(TLibrarySetup, AWrongSizeRunsTheDialogOnTheLiveBlockOnly) {
    // Shorter than a settings block, so it is neither read nor written: the dialog works on what
    // the live block holds, and OK leaves these bytes at zero.
    std::uint8_t small[100] = {};
    WhenModal("FPtrCfgForm", [](QWidget* form) {
        QTest::mouseClick(Child<QPushButton>(form, "OkButton"), Qt::LeftButton);
    });
    EXPECT_EQ(1, Setup(small, sizeof small));
    for (std::uint8_t b : small) EXPECT_EQ(0, b);
}

}  // namespace
