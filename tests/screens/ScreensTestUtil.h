// Helpers for driving modal dialogs from a test: the test's code runs from a
// timer inside the dialog's own modal loop, as a cashier's touch would.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "QvFlatButton.h"

// Runs `action` with the modal widget as soon as one is open. When none
// opens within five seconds the test fails.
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
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
    timer->start(5);
}

// Closes any modal dialog still open after a few seconds, so that a test
// whose action failed ends with a failure instead of hanging.
class TModalWatchdog {
public:
    TModalWatchdog() {
        QObject::connect(&Timer, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal dialog was left open";
                d->done(0);
            }
        });
        Timer.start(8000);
    }
private:
    QTimer Timer;
};

// The text label of a note: its one unnamed label.
inline QLabel* NoteLabel(QWidget* dialog) {
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->objectName().isEmpty()) return l;
    return nullptr;
}

inline TQvFlatButton* NoteButton(QWidget* dialog, const char* name) {
    return dialog->findChild<TQvFlatButton*>(QString::fromLatin1(name));
}

// The bounding box of the pixels for which `pick` holds; empty when none.
inline QRect PixelBox(const QImage& image, const std::function<bool(QColor)>& pick) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pick(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

inline QImage Render(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
