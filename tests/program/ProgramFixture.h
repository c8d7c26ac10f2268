// Helpers of the program's GUI tests: waiting for a condition while the event
// loop runs, acting inside a modal dialog, and a widget that records the
// mouse events it receives.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace progtest {

// Runs the event loop until `done` holds or `ms` have passed; answers `done`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs `action` with the modal widget as soon as one is open; fails the test
// when none opens within five seconds. `times` modal widgets in a row get it.
// A widget that had the action is marked on the widget itself: a new dialog
// may be created at the address of the one before it.
inline void WhenModal(std::function<void(QWidget*)> action, int times = 1) {
    static constexpr const char* kHandled = "progtestModalHandled";
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    auto left = std::make_shared<int>(times);
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, action, clock, left] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && !modal->property(kHandled).toBool()) {
            modal->setProperty(kHandled, true);
            clock->restart();
            action(modal);
            if (--*left == 0) {
                timer->stop();
                timer->deleteLater();
            }
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
    timer->start(2);
}

// The mouse events a widget received: "press 1 (x,y)", "release 1 (x,y)",
// "double 2 (x,y)" with the button's value and the widget's point.
class TMouseProbe : public QWidget {
public:
    explicit TMouseProbe(QWidget* parent = nullptr) : QWidget(parent) {}
    std::vector<std::string> Events;

protected:
    void mousePressEvent(QMouseEvent* e) override { Record("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record("release", e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Record("double", e); }

private:
    void Record(const char* what, QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        Events.push_back(std::string(what) + " " + std::to_string(static_cast<int>(e->button())) + " (" +
                         std::to_string(p.x()) + "," + std::to_string(p.y()) + ")");
        e->accept();
    }
};

}  // namespace progtest
