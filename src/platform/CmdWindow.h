// The command window: a handler that runs on the GUI thread. A call made on
// the GUI thread runs at once; a call from another thread is handed to the GUI
// thread and waited for. Posted calls run later, in order, on the GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

using TWindowProc = std::function<std::intptr_t(std::uint32_t msg, std::intptr_t wparam, std::intptr_t lparam)>;

// How calls reach the GUI thread; the Qt program installs its event loop here.
// Without one, the thread that created the window is the GUI thread and
// posted calls wait for RunPosted.
class IGuiMarshaller {
public:
    virtual ~IGuiMarshaller() = default;
    virtual bool OnGuiThread() const = 0;
    // Runs fn on the GUI thread and waits for it.
    virtual void RunBlocking(const std::function<void()>& fn) = 0;
    // Queues fn to run later on the GUI thread.
    virtual void Post(std::function<void()> fn) = 0;
};
void SetGuiMarshaller(IGuiMarshaller* m);  // not owned; nullptr restores the default
IGuiMarshaller& GuiMarshaller();
// Default marshaller only: runs the queued and posted calls (the message loop's work).
void RunPosted();

// A worker thread (the incoming-folder watcher) marks itself so that what it
// must show is handed to the GUI thread instead of touching the screens.
void MarkWorkerThread(bool worker);
bool OnWorkerThread();

class TCommandWindow {
public:
    explicit TCommandWindow(TWindowProc proc);
    ~TCommandWindow();
    TCommandWindow(const TCommandWindow&) = delete;
    TCommandWindow& operator=(const TCommandWindow&) = delete;
    // Synchronous: answers the window procedure's result.
    std::intptr_t Send(std::uint32_t msg, std::intptr_t wparam, std::intptr_t lparam);
    // Asynchronous: the call runs once the GUI thread's loop gets to it (the
    // window must still exist then; a destroyed window drops it).
    void Post(std::uint32_t msg, std::intptr_t wparam, std::intptr_t lparam);
private:
    struct TState;
    std::shared_ptr<TState> State;
};

}  // namespace plat
