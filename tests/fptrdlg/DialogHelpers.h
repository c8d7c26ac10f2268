// Helpers for driving modal dialogs from inside their own event loop.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `action` on the modal dialog named `name` once it is up. When it does
// not come up within `tries` turns of the event loop, the test fails and
// whatever modal dialog is open is cancelled, so nothing hangs.
inline void WhenModal(const QString& name, std::function<void(QWidget*)> action, int tries = 200) {
    QTimer::singleShot(0, [name, action = std::move(action), tries]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->objectName() == name) {
            action(w);
            return;
        }
        if (tries > 0) {
            WhenModal(name, std::move(action), tries - 1);
            return;
        }
        ADD_FAILURE() << "no modal dialog " << name.toStdString();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
}

// Clicks a check box on its indicator, where a click always counts.
inline void ClickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
