// The touch panel's mouse. The hook turns what a panel produces into clean
// single left clicks: every other button and every double click is dropped, a
// second press without a release is dropped, and a release without a press is
// given a press first. The replay thread injects a fresh left click at the
// cursor once the left button is up; the sale screen starts it when a touch
// arrives before the cursor has reached the touched point.
#pragma once
#include <QObject>
#include <functional>

class QEvent;

// A left press has been let through and its release has not come yet. Read
// and written only by the hook.
extern bool MousePressPending;

// The hook's decision for one event: true discards it. Only mouse events
// delivered to a window (the raw input, before Qt hands it to a widget) are
// judged; everything else passes.
bool MouseHookProc(QObject* watched, QEvent* event);

// The application-wide event filter that applies MouseHookProc.
class TMouseHookFilter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the hook on the application (GUI thread only); false when there is
// no application to hook or this is not its thread. Installing twice keeps one.
bool InstallMouseHook();
// Removes the hook; nothing when none is installed.
void RemoveMouseHook();
bool MouseHookInstalled();

// The click replay. Each Start runs a short-lived thread: it waits 30 ms,
// then waits in steps of 30 ms while the left button is held, then asks the
// GUI thread to inject a press and a release at the cursor. The thread ends by
// itself; it touches no program data.
class TThrMouseClick {
public:
    // What the thread uses, replaceable for tests. LeftButtonDown and
    // InjectClick run on the GUI thread; Pause on the replay thread.
    struct THooks {
        std::function<void(int ms)> Pause;
        std::function<bool()> LeftButtonDown;
        std::function<void()> InjectClick;
    };
    static void SetHooks(THooks hooks);  // empty members mean the defaults
    static void Start();
    // Ends every running replay without its click and waits for the threads
    // (the program's end, before the application goes). Later Starts work again.
    static void StopAll();
    // Replays not yet ended.
    static int Running();

private:
    static void Execute();
};

// A left press and release at the cursor's position, sent to the window under
// it as the platform's input would be (so they pass the hook). GUI thread.
// The release goes only with its own press: when the press's handler ran a
// note that took touches of its own, the late release is stale and dropped.
void InjectClickAtCursor();
// The number of the pending press the hook let through; 0 when none is pending.
unsigned MouseHookPressSerial();
