// The test helper that acts inside modal dialogs: each new dialog gets the
// action once, also when it is created where the one before it stood.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <new>

#include "ProgramFixture.h"

using progtest::WhenModal;

// Two notes in a row at one address, as an allocator may well place them.
TEST(ModalHelper, ASecondDialogAtTheSameAddressIsRecognised) {
    alignas(QDialog) unsigned char storage[sizeof(QDialog)];
    int handled = 0;
    WhenModal([&](QWidget* d) {
        ++handled;
        static_cast<QDialog*>(d)->reject();
    }, 2);
    for (int i = 0; i < 2; ++i) {
        auto* dialog = new (storage) QDialog;
        // Should the helper pass a dialog over, it is closed all the same and the count tells.
        QTimer::singleShot(7000, dialog, [dialog] { dialog->reject(); });
        dialog->exec();
        dialog->~QDialog();
    }
    EXPECT_EQ(handled, 2);
}
