// The engine's view on the Qt screens: notes, the plain error box, the wait
// cursor, the progress box and the end of the run; and the hand-over of calls
// from other threads to the GUI thread.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "CmdWindow.h"
#include "PosView.h"

class QLabel;
class QProgressBar;

// The form "ProgressBox" shown while a catalogue loads: modeless, centred,
// client area 361 x 74.
class TProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit TProgressBox(QWidget* parent = nullptr);

    QLabel* StatusMesage = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // Caption, empty label, bar 0..max at 0; shown and painted at once.
    void Open(const QString& caption, int max);
    // Moves the bar and paints it at once.
    void Step(int position);
};

// Calls to the GUI thread over the Qt event loop: a call on the GUI thread
// runs at once; RunBlocking from another thread waits until the GUI thread
// has run it; Post queues it behind the events already waiting. Install it
// (plat::SetGuiMarshaller) only while the application object exists.
class TQtGuiMarshaller final : public plat::IGuiMarshaller {
public:
    bool OnGuiThread() const override;
    void RunBlocking(const std::function<void()>& fn) override;
    void Post(std::function<void()> fn) override;
};

class TQtPosView : public TPosView {
public:
    TQtPosView();
    ~TQtPosView() override;

    bool Note(TNoteKind kind, const std::string& text) override;
    void PlainErrorBox(const std::string& text) override;
    // The view layer's reaction to a state change; nothing yet.
    void ShowPosState(TPosState state, TPosState old) override;
    void SetWaitCursor(bool on) override;
    void ProgressOpen(const std::string& caption, int max) override;
    void ProgressStep(int position) override;
    void ProgressClose() override;
    void Quit() override;

    // The box, once a load has needed it (nullptr before).
    TProgressBox* ProgressBox() const { return FProgressBox.get(); }
    // True once Quit was asked, so a start-up that has not yet entered the
    // message loop can end instead of entering it.
    bool QuitRequested() const { return FQuitRequested; }

private:
    std::unique_ptr<TProgressBox> FProgressBox;
    int FWaitCursors = 0;
    bool FQuitRequested = false;
};
