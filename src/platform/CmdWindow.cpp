#include "CmdWindow.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace plat {

namespace {

// The marshaller used until the program installs its own: the first thread that
// creates a window or calls RunPosted is the GUI thread; calls from other threads
// wait in a queue that RunPosted works off on the GUI thread.
class TDefaultMarshaller final : public IGuiMarshaller {
public:
    void ClaimGuiThread() {
        std::thread::id none;
        GuiThread.compare_exchange_strong(none, std::this_thread::get_id());
    }

    bool OnGuiThread() const override { return GuiThread.load() == std::this_thread::get_id(); }

    void RunBlocking(const std::function<void()>& fn) override {
        if (OnGuiThread()) {
            fn();
            return;
        }
        // The call waits in the queue with its own completion record, so the
        // sender can block on it until the GUI thread has run it.
        auto done = std::make_shared<TCompletion>();
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Queue.push_back([&fn, done] {
                try {
                    fn();
                } catch (...) {
                    done->Error = std::current_exception();
                }
                std::lock_guard<std::mutex> l(done->Mutex);
                done->Finished = true;
                done->Cv.notify_all();
            });
        }
        std::unique_lock<std::mutex> wait(done->Mutex);
        done->Cv.wait(wait, [&] { return done->Finished; });
        if (done->Error) std::rethrow_exception(done->Error);
    }

    void Post(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(Mutex);
        Queue.push_back(std::move(fn));
    }

    void RunQueued() {
        ClaimGuiThread();
        if (!OnGuiThread()) return;
        // Runs what is queued now; calls queued meanwhile wait for the next turn,
        // so a call that posts again cannot keep the loop here for ever.
        std::size_t count;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            count = Queue.size();
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                if (Queue.empty()) break;
                fn = std::move(Queue.front());
                Queue.pop_front();
            }
            fn();
        }
    }

private:
    struct TCompletion {
        std::mutex Mutex;
        std::condition_variable Cv;
        bool Finished = false;
        std::exception_ptr Error;
    };

    std::atomic<std::thread::id> GuiThread{};
    std::mutex Mutex;
    std::deque<std::function<void()>> Queue;
};

TDefaultMarshaller& DefaultMarshaller() {
    static TDefaultMarshaller m;
    return m;
}

std::atomic<IGuiMarshaller*> Installed{nullptr};

}  // namespace

void SetGuiMarshaller(IGuiMarshaller* m) { Installed.store(m); }

IGuiMarshaller& GuiMarshaller() {
    if (IGuiMarshaller* m = Installed.load()) return *m;
    return DefaultMarshaller();
}

void RunPosted() { DefaultMarshaller().RunQueued(); }

struct TCommandWindow::TState {
    explicit TState(TWindowProc proc) : Proc(std::move(proc)) {}
    TWindowProc Proc;
    std::atomic<bool> Alive{true};  // touched on the GUI thread, read by queued calls
};

TCommandWindow::TCommandWindow(TWindowProc proc) : State(std::make_shared<TState>(std::move(proc))) {
    DefaultMarshaller().ClaimGuiThread();
}

TCommandWindow::~TCommandWindow() { State->Alive.store(false); }

std::intptr_t TCommandWindow::Send(std::uint32_t msg, std::intptr_t wparam, std::intptr_t lparam) {
    // Keep the state alive for the call: the procedure may destroy this window.
    std::shared_ptr<TState> st = State;
    IGuiMarshaller& gui = GuiMarshaller();
    if (gui.OnGuiThread()) return st->Alive.load() && st->Proc ? st->Proc(msg, wparam, lparam) : 0;
    std::intptr_t result = 0;
    gui.RunBlocking([st, msg, wparam, lparam, &result] {
        if (st->Alive.load() && st->Proc) result = st->Proc(msg, wparam, lparam);
    });
    return result;
}

void TCommandWindow::Post(std::uint32_t msg, std::intptr_t wparam, std::intptr_t lparam) {
    std::shared_ptr<TState> st = State;
    GuiMarshaller().Post([st, msg, wparam, lparam] {
        if (st->Alive.load() && st->Proc) st->Proc(msg, wparam, lparam);
    });
}

namespace {
thread_local bool tWorker = false;
}
void MarkWorkerThread(bool worker) { tWorker = worker; }
bool OnWorkerThread() { return tWorker; }

}  // namespace plat
