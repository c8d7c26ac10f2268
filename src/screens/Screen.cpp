/*
 * Carries the engine's view calls to Qt widgets on the application's thread. The widget work of
 * TQtPosView goes through OnGui, which runs it directly on that thread and otherwise hands it to
 * the installed marshaller and waits. The marshaller in turn uses queued calls on the application
 * object, so a waiting caller depends on the GUI thread processing events. The progress box and
 * the count of wait cursors are kept in the view between calls.
 */
#include "Screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <exception>

#include "ShowNoteQt.h"

// ---- progress box -----------------------------------------------------------

TProgressBox::TProgressBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ProgressBox"));
    setFixedSize(361, 74);
    StatusMesage = new QLabel(this);
    StatusMesage->setObjectName(QStringLiteral("StatusMesage"));
    StatusMesage->move(8, 8);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 32, 345, 33);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TProgressBox::Open(const QString& caption, int max) {
    setWindowTitle(caption);
    StatusMesage->clear();
    // A maximum of 0 or less gives the range 0..0, which Qt draws as a busy indicator instead of a
    // percentage.
    ProgressBar1->setRange(0, std::max(max, 0));
    ProgressBar1->setValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // On an 800 x 600 screen at the origin the box lands at (219, 263); s.x() and s.y() matter
        // when the primary screen does not start at 0.
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    show();
    raise();
    // Paints now, because the caller may go on loading without returning to the event loop.
    repaint();
}

void TProgressBox::Step(int position) {
    // A position past the end shows a full bar rather than none.
    ProgressBar1->setValue(std::clamp(position, ProgressBar1->minimum(), ProgressBar1->maximum()));
    ProgressBar1->repaint();
}

// ---- GUI marshaller -----------------------------------------------------------

bool TQtGuiMarshaller::OnGuiThread() const {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application the caller counts as the GUI thread, so RunBlocking runs the function
    // in place.
    return !app || QThread::currentThread() == app->thread();
}

void TQtGuiMarshaller::RunBlocking(const std::function<void()>& fn) {
    // Without an application there is no other thread to hand over to.
    if (OnGuiThread()) {
        // A blocking queued call to the caller's own thread would deadlock, so it is run directly.
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&fn, &error] {
            // An exception must not leave a function run by the Qt event loop. It is kept here and
            // thrown again on the calling thread, whose locals stay alive because that thread is
            // blocked meanwhile.
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

void TQtGuiMarshaller::Post(std::function<void()> fn) {
    // Without an application no loop will ever run it: the call is dropped,
    // as a call posted to a window that is gone.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The caller does not wait, so the function is moved into the queued event instead of being
    // referred to.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// ---- the view -----------------------------------------------------------------

namespace {
// Widgets live on the application's thread; a call from elsewhere is handed
// over (the program installs TQtGuiMarshaller for that).
template <typename F>
void OnGui(F&& f) {
    // Tested here and not through the marshaller, so calls on the GUI thread work even when none
    // is installed.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        plat::GuiMarshaller().RunBlocking(f);
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

TQtPosView::TQtPosView() = default;

TQtPosView::~TQtPosView() {
    // Qt keeps override cursors on a stack; the ones this view pushed and has not yet popped are
    // taken off here.
    if (HaveWidgets())
        while (FWaitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --FWaitCursors;
        }
}

bool TQtPosView::Note(TNoteKind kind, const std::string& text) {
    bool result = false;
    OnGui([&] { result = scr::ShowNoteDialog(kind, text); });
    return result;
}

void TQtPosView::PlainErrorBox(const std::string& text) {
    OnGui([&] {
        if (!HaveWidgets()) return;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

void TQtPosView::ShowPosState(TPosState, TPosState) {}

void TQtPosView::SetWaitCursor(bool on) {
    OnGui([&] {
        if (!HaveWidgets()) return;
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Calls nest: after two calls with true, the wait cursor goes only with the second
            // call with false.
            ++FWaitCursors;
        } else if (FWaitCursors > 0) {
            // The count keeps a surplus call with false from popping a cursor that this view did
            // not set.
            QApplication::restoreOverrideCursor();
            --FWaitCursors;
        }
    });
}

void TQtPosView::ProgressOpen(const std::string& caption, int max) {
    OnGui([&] {
        if (!HaveWidgets()) return;
        // Created by the first load and reused by later ones; ProgressClose only hides it.
        if (!FProgressBox) FProgressBox = std::make_unique<TProgressBox>();
        FProgressBox->Open(QString::fromStdString(caption), max);
    });
}

void TQtPosView::ProgressStep(int position) {
    OnGui([&] {
        if (FProgressBox) FProgressBox->Step(position);
    });
}

void TQtPosView::ProgressClose() {
    OnGui([&] {
        if (FProgressBox) FProgressBox->hide();
    });
}

void TQtPosView::Quit() {
    // quit() has no effect before the event loop runs, so the flag is what preserves a request
    // made during start-up.
    FQuitRequested = true;
    QCoreApplication::quit();
}
