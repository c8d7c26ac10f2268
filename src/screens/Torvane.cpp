// The workstation program: one running copy per user, the touch panel's
// mouse hook, the forms of the screen's size, the engine's start-up, the
// message loop, and everything undone in the reverse order.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>

#include "LockFile.h"
#include "ScreenQt.h"
#include "ServiceLib.h"
#include "UThrMouseClick.h"

namespace {
constexpr const char* kPosMutexName = "Point_Of_Sale_Process";

int PrimaryScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Another copy running, or no lock to be had: end at once, silently.
    plat::TNamedLock posMutex;
    if (posMutex.Acquire(kPosMutexName) != plat::lrAcquired) return 0;

    QApplication app(argc, argv);
    // Forms come and go (the administrator form is shown with no other form
    // on the screen); the run ends with the start form or a quit request.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!InstallMouseHook()) {
        QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(kNoMouseText), QMessageBox::Ok);
        box.exec();
        return 0;
    }

    GetScreenClass(PrimaryScreenWidth());
    int result = 0;
    {
        TPosProgram program(ScreenClass);
        bool terminated = false;
        // SIGTERM, SIGINT and SIGHUP end the run as a quit request does, also
        // while the start-up is still showing a note.
        std::unique_ptr<QSocketNotifier> signalWatch;
        const int signalFd = plat::TerminationSignalFd();
        if (signalFd >= 0) {
            signalWatch = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
            QObject::connect(signalWatch.get(), &QSocketNotifier::activated, &app, [&terminated] {
                if (!plat::DrainTerminationSignals()) return;
                terminated = true;
                // Every running loop ends, nested ones included; one opened
                // later returns at once.
                QCoreApplication::exit(0);
            });
        }
        if (program.Start() && !terminated) result = QApplication::exec();
        program.Stop();
    }
    RemoveMouseHook();
    posMutex.Release();
    return result;
}
