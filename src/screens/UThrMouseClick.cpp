#include "UThrMouseClick.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

bool MousePressPending = false;

// ---- the hook -------------------------------------------------------------------------

namespace {
// The hook's state lock. Recursive: the press sent ahead of a lone release
// can run a handler whose own event loop brings the next mouse event here.
std::recursive_mutex gHookLock;
std::unique_ptr<TMouseHookFilter> gHook;
// The last left press that came to a window was let through.
bool gLastPressPassed = false;
// The window of the press let through last, and a number for that press.
QPointer<QWindow> gPressWindow;
unsigned gPressSerial = 0;
// The press let through last lost its window to a modal one (a note opened
// under the finger). Qt keeps a blocked window's mouse events from every
// filter, so that release is never seen there; should it come after all,
// once the window is free again, it is stale.
bool gPressOrphaned = false;
// While InjectClickAtCursor delivers its release: the number of its press.
unsigned gInjectedReleaseOf = 0;

bool DroppedButton(Qt::MouseButton button) { return button == Qt::RightButton || button == Qt::MiddleButton; }

// The widget a window event is meant for: the child under the point, or the
// window's own widget.
QWidget* TargetWidget(QWindow* window, const QPointF& local) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        QWidget* child = top->childAt(local.toPoint());
        return child ? child : top;
    }
    return nullptr;
}

// A release that comes without its press: the widget under it first gets a
// press at its own point (0, 0) with no key flags, then the release. Both go
// straight to the widget and do not pass the hook; the release cannot take
// Qt's own way, which drops a release whose press it never delivered.
void DeliverLoneRelease(QWindow* window, const QMouseEvent& release) {
    QPointer<QWidget> target = TargetWidget(window, release.position());
    if (!target) return;
    // Taken first: a new event of the same device updates the points it shares.
    const QPointF global = release.globalPosition();
    const Qt::MouseButtons buttons = release.buttons();
    const Qt::KeyboardModifiers modifiers = release.modifiers();
    const QPointF origin(0, 0);
    QMouseEvent press(QEvent::MouseButtonPress, origin, QPointF(target->mapToGlobal(QPoint(0, 0))), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (!target) return;
    QMouseEvent up(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(target, &up);
}
}  // namespace

bool MouseHookProc(QObject* watched, QEvent* event) {
    if (!watched || !event || !watched->isWindowType()) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowBlocked) {
        // The pending press's release will not reach this hook: the next
        // press is a touch of its own and must not be taken for a second one.
        std::lock_guard<std::recursive_mutex> lock(gHookLock);
        if (MousePressPending && gPressWindow == watched) {
            MousePressPending = false;
            gPressOrphaned = true;
        }
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;  // moves, non-client events, the wheel
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const Qt::MouseButton button = mouse.button();
    std::lock_guard<std::recursive_mutex> lock(gHookLock);
    if (type == QEvent::MouseButtonDblClick) {
        if (DroppedButton(button)) return true;
        if (button != Qt::LeftButton) return false;
        // Qt hands the widgets this event instead of the press just before it.
        // When the hook let that press through, it never arrives now, so it
        // no longer counts and its release is a lone one. (Qt also reports a
        // quick second press without a release as a double click; that press
        // was dropped and the first one still waits for its release.)
        if (gLastPressPassed) MousePressPending = false;
        gLastPressPassed = false;
        return true;
    }
    if (DroppedButton(button)) return true;
    if (button != Qt::LeftButton) return false;
    if (type == QEvent::MouseButtonPress) {
        gLastPressPassed = !MousePressPending;
        if (MousePressPending) return true;
        MousePressPending = true;
        gPressWindow = static_cast<QWindow*>(watched);
        if (++gPressSerial == 0) ++gPressSerial;  // 0 stands for none
        gPressOrphaned = false;
        return false;
    }
    // An injected release whose own press is no longer the pending one (its
    // handler ran a note that took touches of its own) belongs to nothing.
    if (gInjectedReleaseOf != 0 && (!MousePressPending || gInjectedReleaseOf != gPressSerial)) return true;
    if (!MousePressPending && gPressOrphaned) {
        gPressOrphaned = false;
        return true;  // the release of a press whose window was blocked
    }
    if (!MousePressPending) {
        DeliverLoneRelease(static_cast<QWindow*>(watched), mouse);
        MousePressPending = false;
        return true;  // delivered above
    }
    MousePressPending = false;
    return false;
}

bool TMouseHookFilter::eventFilter(QObject* watched, QEvent* event) { return MouseHookProc(watched, event); }

bool InstallMouseHook() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    if (gHook) return true;
    gHook = std::make_unique<TMouseHookFilter>();
    app->installEventFilter(gHook.get());
    return true;
}

void RemoveMouseHook() {
    if (!gHook) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(gHook.get());
    gHook.reset();
}

bool MouseHookInstalled() { return gHook != nullptr; }

// ---- the click replay ----------------------------------------------------------------------

namespace {
constexpr int kReplayStepMs = 30;

std::mutex gReplayLock;
std::condition_variable gReplayDone;
int gRunning = 0;
std::atomic<bool> gStopping{false};
std::atomic<unsigned> gGeneration{0};
TThrMouseClick::THooks gHooks;

TThrMouseClick::THooks CurrentHooks() {
    std::lock_guard<std::mutex> lock(gReplayLock);
    TThrMouseClick::THooks h = gHooks;
    if (!h.Pause) h.Pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!h.LeftButtonDown) h.LeftButtonDown = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
    if (!h.InjectClick) h.InjectClick = [] { InjectClickAtCursor(); };
    return h;
}

// Asks the GUI thread and waits for the answer; nothing when there is no
// application or the replays are being stopped.
std::optional<bool> AskGuiThread(const std::function<bool()>& question) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || gStopping) return std::nullopt;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> result = answer->get_future();
    QMetaObject::invokeMethod(app, [answer, question] { answer->set_value(question()); }, Qt::QueuedConnection);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (gStopping) return std::nullopt;
    return result.get();
}
}  // namespace

void TThrMouseClick::SetHooks(THooks hooks) {
    std::lock_guard<std::mutex> lock(gReplayLock);
    gHooks = std::move(hooks);
}

void TThrMouseClick::Start() {
    {
        std::lock_guard<std::mutex> lock(gReplayLock);
        ++gRunning;
    }
    try {
        std::thread(&TThrMouseClick::Execute).detach();
    } catch (...) {
        // No thread: no replay, as when the touch had been lost.
        std::lock_guard<std::mutex> lock(gReplayLock);
        --gRunning;
        gReplayDone.notify_all();
    }
}

void TThrMouseClick::Execute() {
    const THooks hooks = CurrentHooks();
    const unsigned generation = gGeneration;
    bool click = true;
    hooks.Pause(kReplayStepMs);
    for (;;) {
        const std::optional<bool> held = AskGuiThread(hooks.LeftButtonDown);
        if (!held) {
            click = false;
            break;
        }
        if (!*held) break;
        hooks.Pause(kReplayStepMs);
    }
    if (click && !gStopping) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            auto inject = hooks.InjectClick;
            QMetaObject::invokeMethod(
                app,
                [inject, generation] {
                    if (generation == gGeneration) inject();
                },
                Qt::QueuedConnection);
        }
    }
    std::lock_guard<std::mutex> lock(gReplayLock);
    --gRunning;
    gReplayDone.notify_all();
}

void TThrMouseClick::StopAll() {
    std::unique_lock<std::mutex> lock(gReplayLock);
    gStopping = true;
    ++gGeneration;
    gReplayDone.wait(lock, [] { return gRunning == 0; });
    gStopping = false;
}

int TThrMouseClick::Running() {
    std::lock_guard<std::mutex> lock(gReplayLock);
    return gRunning;
}

unsigned MouseHookPressSerial() {
    std::lock_guard<std::recursive_mutex> lock(gHookLock);
    return MousePressPending ? gPressSerial : 0;
}

void InjectClickAtCursor() {
    const QPoint global = QCursor::pos();
    QPointer<QWindow> window = QGuiApplication::topLevelAt(global);
    if (!window) {
        if (QWidget* w = QApplication::widgetAt(global)) window = w->window()->windowHandle();
    }
    if (!window) return;
    const QPointF local = window->mapFromGlobal(global);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press's number is taken at once: its handler may run a note whose
    // own touches replace it before the press returns.
    unsigned pressed = 0;
    {
        struct TWatch : QObject {
            unsigned* Serial;
            explicit TWatch(unsigned* serial) : Serial(serial) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress && *Serial == 0) *Serial = MouseHookPressSerial();
                return false;
            }
        } watch(&pressed);
        // Sees the press after the hook (installed later, filters run first).
        QPointer<QWindow> target = window;
        target->installEventFilter(&watch);
        QCoreApplication::sendEvent(window, &press);
        if (target) target->removeEventFilter(&watch);
    }
    if (!window) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    {
        std::lock_guard<std::recursive_mutex> lock(gHookLock);
        // A press the hook did not let through has no release to deliver.
        gInjectedReleaseOf = pressed != 0 ? pressed : ~0u;
    }
    QCoreApplication::sendEvent(window, &release);
    std::lock_guard<std::recursive_mutex> lock(gHookLock);
    gInjectedReleaseOf = 0;
}
