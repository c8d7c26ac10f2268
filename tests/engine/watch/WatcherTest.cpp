// The incoming-folder watcher on real folders, with its waits cut to milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CmdWindow.h"
#include "DirWatch.h"
#include "ItemsFixture.h"
#include "Notifier.h"
#include "RecordingView.h"
#include "TempDir.h"

namespace {

// What the watcher did, in order, from whichever thread.
class TEventLog {
public:
    // The mutex is released before the notification, so a woken waiter does not run straight into
    // it.
    void Add(const std::string& e) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Events.push_back(e);
        }
        Cv.notify_all();
    }
    // Returns a copy, so a test can walk through the events while the watcher thread goes on
    // adding more.
    std::vector<std::string> Get() const {
        std::lock_guard<std::mutex> lock(Mutex);
        return Events;
    }
    bool Has(const std::string& e) const {
        auto v = Get();
        return std::find(v.begin(), v.end(), e) != v.end();
    }
    // A match counts at position 0 alone: "try:" finds "try:users.txt:1" but would not find the
    // same text further inside an event.
    std::size_t CountPrefix(const std::string& prefix) const {
        auto v = Get();
        return std::count_if(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    // Waits for a condition that is due, woken by each event and looking again
    // every few milliseconds (for conditions on files); the bound only ends a failing test.
    template <class P>
    bool WaitFor(P pred) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition runs without the mutex held, because conditions call Has and CountPrefix,
        // which lock it themselves and would deadlock.
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::unique_lock<std::mutex> lock(Mutex);
            // An event added between the check and this wait notifies nobody, so the short timeout
            // also bounds the delay from such a missed wake-up.
            Cv.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    mutable std::mutex Mutex;
    std::condition_variable Cv;
    std::vector<std::string> Events;
};

class TFakeManager : public TNotifyObject {
public:
    // Keeps a reference to the log, which therefore has to outlive the manager. The claims do not
    // change after construction, so the watcher thread reads them without a lock.
    TFakeManager(std::string folder, std::vector<std::string> claims, TEventLog& log, std::string tag)
        : TNotifyObject(std::move(folder)), Claims(std::move(claims)), Log(log), Tag(std::move(tag)) {}
    // The answer is the folder the file should go to, and an empty string refuses it. Names are
    // compared exactly, including case.
    std::string AcceptFile(const std::string& name) override {
        for (const auto& c : Claims)
            if (c == name) return Folder;
        return {};
    }
    void FileArrived(const std::string& name) override { Log.Add(Tag + ":" + name); }

private:
    std::vector<std::string> Claims;
    TEventLog& Log;
    std::string Tag;
};

// Runs every call at once on the calling thread.
class TInlineMarshaller : public plat::IGuiMarshaller {
public:
    // No thread passes for the GUI thread, so a caller that asks is told to hand its work over,
    // and that work then runs on the caller's own thread.
    bool OnGuiThread() const override { return false; }
    void RunBlocking(const std::function<void()>& fn) override { fn(); }
    void Post(std::function<void()> fn) override { fn(); }
};

// Keeps posted calls until the test runs them.
class THoldingMarshaller : public plat::IGuiMarshaller {
public:
    bool OnGuiThread() const override { return false; }
    void RunBlocking(const std::function<void()>& fn) override { fn(); }
    // Posted calls are held back, while RunBlocking above still runs at once. The lock is needed
    // because the watcher thread posts while the test thread counts.
    void Post(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(Mutex);
        Held.push_back(std::move(fn));
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Held.size();
    }
    // Takes the queue out under the lock and runs it unlocked, so a call that posts again does not
    // deadlock; its new call waits for the next RunAll.
    void RunAll() {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            calls.swap(Held);
        }
        for (auto& fn : calls) fn();
    }

private:
    std::mutex Mutex;
    std::deque<std::function<void()>> Held;
};

// Root comes first because In and Prog are built from it. A watcher is a local of the test body,
// so it is destroyed, and its thread ended, before TearDown removes the marshaller and before the
// log and the managers it points to go away.
class WatcherTest : public ::testing::Test {
protected:
    TTempDir Root;
    std::string In = Root / "in";
    std::string Prog = Root / "prog";
    TEventLog Log;
    TInlineMarshaller Inline;
    TRecordingView View;
    // The first two figures are a 5 ms step and four tries, so a file that never gets ready is
    // given up after about 20 ms.
    TWatchTimings Fast{5, 4, 100, 30};
    std::vector<std::unique_ptr<TNotifyObject>> Managers;

    void SetUp() override {
        std::filesystem::create_directory(In);
        std::filesystem::create_directory(Prog);
        // With the default queue a report would wait for the test thread to run posted calls, and
        // that thread is usually sitting in WaitFor.
        plat::SetGuiMarshaller(&Inline);
    }
    void TearDown() override { plat::SetGuiMarshaller(nullptr); }

    // The order of the calls is the order in which the watcher gets the managers. The fixture
    // keeps ownership, and an empty folder stands for Prog.
    TFakeManager* AddManager(std::vector<std::string> claims, const std::string& tag, std::string folder = "") {
        Managers.push_back(std::make_unique<TFakeManager>(folder.empty() ? Prog : folder, std::move(claims), Log, tag));
        return static_cast<TFakeManager*>(Managers.back().get());
    }
    // The hooks have to be in place before SetFolder, because the watcher stays suspended until it
    // is given a folder and may call them from its own thread straight after. The list holds plain
    // pointers into Managers.
    std::unique_ptr<TNotifyThread> Start(const std::string& folder, TWatchTimings timings) {
        std::vector<TNotifyObject*> list;
        for (auto& m : Managers) list.push_back(m.get());
        auto w = std::make_unique<TNotifyThread>(list, timings);
        w->SetReportHook([this] { Log.Add("report"); });
        // Tries are numbered from 1, so the first one for users.txt is logged as
        // "try:users.txt:1".
        w->SetTryHook([this](const std::string& name, int n) { Log.Add("try:" + name + ":" + std::to_string(n)); });
        w->SetScanHook([this] { Log.Add("scan"); });
        w->SetFolder(folder);
        return w;
    }
    std::unique_ptr<TNotifyThread> Start() { return Start(In, Fast); }
    static void Write(const std::string& path, const std::string& data) {
        // The temporary stream closes at the end of the statement, so the data is in the file when
        // Write returns.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Passes follow one another on a single thread, so waiting for two scans makes sure that one
    // complete pass lies behind.
    bool Scanned(std::size_t n) const { return Log.CountPrefix("scan") >= n; }
};

// Both managers claim screen.txt, so the result depends on their order: A was added first and B
// must not hear of the file.
TEST_F(WatcherTest, FileGoesToTheFirstManagerThatClaimsIt) {
    AddManager({"screen.txt"}, "A");
    AddManager({"screen.txt", "users.txt"}, "B");
    Write(In + "/screen.txt", "layout");
    Write(In + "/users.txt", "users");
    auto w = Start();
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:screen.txt") && Log.Has("B:users.txt"); }));
    EXPECT_FALSE(Log.Has("B:screen.txt"));
    EXPECT_EQ(Read(Prog + "/screen.txt"), "layout");
    EXPECT_EQ(Read(Prog + "/users.txt"), "users");
    EXPECT_FALSE(Exists(In + "/screen.txt"));
    EXPECT_FALSE(Exists(In + "/users.txt"));
    EXPECT_EQ(w->State(), wsRunning);
}

TEST_F(WatcherTest, ArrivedFileReplacesTheOldOneInTheTargetFolder) {
    AddManager({"screen.txt"}, "A");
    Write(Prog + "/screen.txt", "old");
    Write(In + "/screen.txt", "new");
    auto w = Start();
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:screen.txt"); }));
    EXPECT_EQ(Read(Prog + "/screen.txt"), "new");
}

TEST_F(WatcherTest, UnclaimedFileIsDeleted) {
    AddManager({"screen.txt"}, "A");
    Write(In + "/other.txt", "x");
    auto w = Start();
    // A deletion leaves no event in the log, so the file itself is watched.
    ASSERT_TRUE(Log.WaitFor([&] { return !Exists(In + "/other.txt"); }));
    EXPECT_EQ(Log.CountPrefix("A:"), 0u);
    EXPECT_FALSE(Exists(Prog + "/other.txt"));
}

// Being unchanged is not enough to be ready: a file of 0 bytes uses up all four tries and is then
// deleted without reaching the manager that claims its name.
TEST_F(WatcherTest, EmptyFileIsTriedThenDeleted) {
    AddManager({"users.txt"}, "A");
    Write(In + "/users.txt", "");
    auto w = Start();
    ASSERT_TRUE(Log.WaitFor([&] { return !Exists(In + "/users.txt"); }));
    EXPECT_EQ(Log.CountPrefix("try:users.txt:"), static_cast<std::size_t>(Fast.ReadyTries));
    EXPECT_EQ(Log.CountPrefix("A:"), 0u);
}

TEST_F(WatcherTest, SubfolderIsLeftInPlace) {
    // The folder's own name is claimed too, which shows that it is passed over for its kind and
    // not for want of a taker.
    AddManager({"sub", "inner.txt"}, "A");
    std::filesystem::create_directory(In + "/sub");
    Write(In + "/sub/inner.txt", "x");
    auto w = Start();
    ASSERT_TRUE(Log.WaitFor([&] { return Scanned(2); }));
    // Ends the watcher thread first, so neither the log nor the folder can change during the
    // checks.
    w.reset();
    EXPECT_TRUE(Exists(In + "/sub/inner.txt"));
    EXPECT_EQ(Log.CountPrefix("try:"), 0u);
    EXPECT_EQ(Log.CountPrefix("A:"), 0u);
}

TEST_F(WatcherTest, ReportTriggerInAnyCaseGetsOneTry) {
    struct TCase {
        const char* Name;
        const char* Data;
    };
    // The last case is empty: the trigger gets a single try even then, where an ordinary empty
    // file would get four.
    const TCase cases[] = {{"0.dat", "1"}, {"0.DAT", "1"}, {"0.Dat", ""}};
    for (const TCase& c : cases) {
        TTempDir root;
        std::filesystem::create_directory(root / "in");
        TEventLog log;
        // Managers grows by one in each round, but the watcher below is given the newest alone.
        AddManager({}, "A");
        const std::string path = root / "in" + "/" + c.Name;
        Write(path, c.Data);
        // Declared after the log and the path its hooks use, so at the end of each round it is
        // destroyed before them.
        TNotifyThread w({Managers.back().get()}, Fast);
        w.SetReportHook([&] { log.Add(std::string("report:") + (Exists(path) ? "present" : "gone")); });
        w.SetTryHook([&](const std::string& name, int n) { log.Add("try:" + name + ":" + std::to_string(n)); });
        w.SetFolder(root / "in");
        ASSERT_TRUE(log.WaitFor([&] { return !Exists(path); })) << c.Name;
        // The report comes first, the file is still there for it, and then one try.
        const std::vector<std::string> expected = {"report:present", std::string("try:") + c.Name + ":1"};
        EXPECT_EQ(log.Get(), expected) << c.Name;
    }
}

// One name ends with the trigger and the other begins with it, so a suffix or prefix comparison
// would be caught.
TEST_F(WatcherTest, OnlyTheExactTriggerNameWritesTheReport) {
    AddManager({}, "A");
    Write(In + "/10.dat", "1");
    Write(In + "/0.dat.txt", "1");
    auto w = Start();
    ASSERT_TRUE(Log.WaitFor([&] { return !Exists(In + "/10.dat") && !Exists(In + "/0.dat.txt"); }));
    EXPECT_FALSE(Log.Has("report"));
}

TEST_F(WatcherTest, SlowlyWrittenFileIsTakenOnceItStopsGrowing) {
    AddManager({"users.txt"}, "A");
    const std::string path = In + "/users.txt";
    Write(path, "part0;");
    auto w = std::unique_ptr<TNotifyThread>();
    {
        std::vector<TNotifyObject*> list{Managers[0].get()};
        // Built by hand because Start installs a hook that merely logs. Ten tries leave room for
        // the growth, which the usual four would just barely cover.
        w = std::make_unique<TNotifyThread>(list, TWatchTimings{5, 10, 100, 30});
        // The writer adds a piece before each of the first three tries.
        w->SetTryHook([&](const std::string& name, int n) {
            Log.Add("try:" + name + ":" + std::to_string(n));
            // The hook runs before the file is looked at, so the first three tries see 12, 18 and
            // 24 bytes, each a new size. The fourth finds 24 again and takes the file.
            if (n <= 3) std::ofstream(path, std::ios::binary | std::ios::app) << "part" << n << ";";
        });
        w->SetFolder(In);
    }
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:users.txt"); }));
    EXPECT_EQ(Read(Prog + "/users.txt"), "part0;part1;part2;part3;");
    const auto events = Log.Get();
    const std::vector<std::string> expected = {"try:users.txt:1", "try:users.txt:2", "try:users.txt:3",
                                               "try:users.txt:4", "A:users.txt"};
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5), expected);
}

TEST_F(WatcherTest, FileLockedByItsWriterWaits) {
    AddManager({"users.txt"}, "A");
    const std::string path = In + "/users.txt";
    Write(path, "users");
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::vector<TNotifyObject*> list{Managers[0].get()};
    TNotifyThread w(list, TWatchTimings{5, 10, 100, 30});
    w.SetTryHook([&](const std::string& name, int n) {
        Log.Add("try:" + name + ":" + std::to_string(n));
        // Closing the descriptor drops the lock before the third try looks. The size has stood at
        // 5 bytes since the first try, so this try takes the file and no fourth one follows.
        if (n == 3) ::close(fd);  // the writer is done
    });
    w.SetFolder(In);
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:users.txt"); }));
    EXPECT_EQ(Log.CountPrefix("try:"), 3u);
    EXPECT_EQ(Read(Prog + "/users.txt"), "users");
}

TEST_F(WatcherTest, FileLockedForEverIsGivenUp) {
    AddManager({"users.txt"}, "A");
    const std::string path = In + "/users.txt";
    Write(path, "users");
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto w = Start();
    // The lock is advisory and does not keep the name from being removed, so the file goes
    // although its writer still has it open.
    ASSERT_TRUE(Log.WaitFor([&] { return !Exists(path); }));
    ::close(fd);
    EXPECT_EQ(Log.CountPrefix("try:users.txt:"), static_cast<std::size_t>(Fast.ReadyTries));
    EXPECT_EQ(Log.CountPrefix("A:"), 0u);
}

TEST_F(WatcherTest, LinkInTheFolderIsNeverFollowed) {
    AddManager({"users.txt"}, "A");
    Write(Root / "secret", "secret");
    std::filesystem::create_symlink(Root / "secret", In + "/users.txt");
    auto w = Start();
    // Asks about the link itself; Exists would follow it to the secret file. The later read proves
    // that the link was removed and not its target.
    ASSERT_TRUE(Log.WaitFor([&] { return !std::filesystem::is_symlink(In + "/users.txt"); }));
    EXPECT_EQ(Log.CountPrefix("A:"), 0u);
    EXPECT_FALSE(Exists(Prog + "/users.txt"));
    EXPECT_EQ(Read(Root / "secret"), "secret");
}

// The target folder does not exist yet, so the move fails. A claimed file is kept in that case,
// unlike one that nobody claims.
TEST_F(WatcherTest, ClaimedFileThatCannotBeMovedStaysAndTheRescanTakesIt) {
    const std::string target = Root / "later";
    AddManager({"screen.txt"}, "A", target);
    Write(In + "/screen.txt", "layout");
    auto w = Start();
    // The second scan shows that an attempt to move the file has already failed before the folder
    // is made.
    ASSERT_TRUE(Log.WaitFor([&] { return Log.CountPrefix("try:screen.txt:") >= 2 && Scanned(2); }));
    EXPECT_TRUE(Exists(In + "/screen.txt"));
    // Nothing changes in the incoming folder now: only the periodic rescan finds the way open.
    std::filesystem::create_directory(target);
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:screen.txt"); }));
    EXPECT_EQ(Read(target + "/screen.txt"), "layout");
}

TEST_F(WatcherTest, FolderCreatedLaterIsWatched) {
    AddManager({"users.txt"}, "A");
    const std::string late = Root / "late";
    auto w = Start(late, Fast);
    // The passes go on while the folder is missing, so the watcher is known to have met its
    // absence before the folder appears.
    ASSERT_TRUE(Log.WaitFor([&] { return Scanned(2); }));
    std::filesystem::create_directory(late);
    Write(late + "/users.txt", "users");
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:users.txt"); }));
}

TEST_F(WatcherTest, WindowsPathOfTheSettingIsMapped) {
    ::setenv("TORVANE_DRIVE_Q", Root.path().c_str(), 1);
    AddManager({"users.txt"}, "A");
    Write(In + "/users.txt", "users");
    // The drive letter is looked up in the variable set above and the backslash becomes a
    // separator, so the setting leads to the same folder as In.
    auto w = Start("Q:\\in", Fast);
    // The result is stored and checked after the variable is removed, because a failed ASSERT
    // would return at once and leave it set for later tests.
    const bool arrived = Log.WaitFor([&] { return Log.Has("A:users.txt"); });
    ::unsetenv("TORVANE_DRIVE_Q");
    EXPECT_TRUE(arrived);
}

TEST_F(WatcherTest, EmptySettingLeavesTheWatcherIdle) {
    AddManager({"users.txt"}, "A");
    Write(In + "/users.txt", "users");
    auto w = Start("", Fast);
    // Reaching this state shows that the thread has dealt with the empty setting; checking for
    // scans any earlier would prove nothing.
    ASSERT_TRUE(Log.WaitFor([&] { return w->State() == wsIdle; }));
    EXPECT_FALSE(Scanned(1));
    w.reset();  // ends without waiting for anything
    EXPECT_TRUE(Exists(In + "/users.txt"));
}

// The figures the workstation runs with; every other test here cuts them short.
TEST(WatchTimings, Defaults) {
    const TWatchTimings t;
    EXPECT_EQ(t.ReadyStepMs, 1000);  // each readiness try sleeps a second first
    EXPECT_EQ(t.ReadyTries, 20);     // about 20 s before a never-ready file is deleted
    EXPECT_EQ(t.RescanMs, 20000);    // a rescan at least every 20 s
    EXPECT_EQ(t.RetryMs, 5000);      // an unwatchable folder is tried again every 5 s
}

TEST_F(WatcherTest, SuspendedUntilAFolderIsGiven) {
    // It also goes out of scope in this state, so the destructor has to cope with a watcher that
    // was never given a folder.
    TNotifyThread w({}, Fast);
    EXPECT_EQ(w.State(), wsSuspended);
}

TEST_F(WatcherTest, NewFolderIsTakenUpAtTheNextPass) {
    AddManager({"users.txt"}, "A");
    const std::string other = Root / "other";
    std::filesystem::create_directory(other);
    auto w = Start(In, TWatchTimings{5, 4, 60000, 60000});  // no periodic pass within the test
    ASSERT_TRUE(Log.WaitFor([&] { return Scanned(1); }));
    // Written before the watcher knows the folder, so no change notification will come for it and
    // the first scan there has to find it.
    Write(other + "/users.txt", "users");
    // The periodic passes are a minute apart and WaitFor gives up after ten seconds, so the file
    // can arrive in time just because SetFolder wakes the watcher.
    w->SetFolder(other);
    ASSERT_TRUE(Log.WaitFor([&] { return Log.Has("A:users.txt"); }));
}

TEST_F(WatcherTest, StopsAtOnceInTheMiddleOfTheTries) {
    AddManager({"users.txt"}, "A");
    Write(In + "/users.txt", "users");
    // A readiness step of ten minutes: the test only ends because the stop cuts it short.
    auto w = Start(In, TWatchTimings{600000, 20, 600000, 600000});
    w.reset();
    EXPECT_TRUE(Exists(In + "/users.txt"));  // not given up, just left for the next run
    // A try sleeps its step before the hook is called, so a stop during the first step leaves no
    // try in the log.
    EXPECT_EQ(Log.CountPrefix("try:"), 0u);
}

TEST_F(WatcherTest, FilesOfOneScanAreHandledOneAfterTheOther) {
    AddManager({"a.txt", "b.txt", "c.txt"}, "A");
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) Write(In + "/" + n, n);
    std::vector<std::string> listing;
    // The listing is taken before the watcher starts, since the files vanish once it runs.
    // Comparing with it avoids assuming an alphabetical order, which folders do not promise.
    ASSERT_TRUE(plat::ListFolderFiles(In, listing));
    auto w = Start();
    ASSERT_TRUE(Log.WaitFor([&] { return Log.CountPrefix("A:") == 3; }));
    std::vector<std::string> order;
    for (const auto& e : Log.Get())
        if (e.rfind("A:", 0) == 0) order.push_back(e.substr(2));
    EXPECT_EQ(order, listing);
    // Every file's tries end before the next file's begin.
    std::string last;
    for (const auto& e : Log.Get()) {
        if (e.rfind("try:", 0) != 0) continue;
        // In "try:a.txt:1" the name starts at 4 and the next colon is at 9, which gives five
        // characters, "a.txt".
        std::string name = e.substr(4, e.find(':', 4) - 4);
        // A change of name must begin with try 1. Interleaved files would come back to an earlier
        // name with a higher number, such as "try:a.txt:2" after one of b.txt.
        if (name != last) {
            EXPECT_EQ(e, "try:" + name + ":1");
        }
        last = name;
    }
}

TEST_F(WatcherTest, ReportIsWrittenOnTheGuiThread) {
    plat::SetGuiMarshaller(nullptr);  // the command window's own queue, worked off by this thread
    AddManager({}, "A");
    Write(In + "/0.dat", "1");
    // Needs no lock as long as the hook runs inside RunPosted on this thread, which is what the
    // test checks.
    std::thread::id reportThread;
    std::vector<TNotifyObject*> list{Managers[0].get()};
    TNotifyThread w(list, Fast);
    w.SetReportHook([&] {
        reportThread = std::this_thread::get_id();
        Log.Add("report");
    });
    w.SetTryHook([&](const std::string& name, int n) { Log.Add("try:" + name + ":" + std::to_string(n)); });
    w.SetFolder(In);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // WaitFor would not do here: the report waits in the queue until this thread runs it, so the
    // loop has to pump and poll in turn.
    while (Exists(In + "/0.dat") && std::chrono::steady_clock::now() < until) {
        plat::RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(Exists(In + "/0.dat"));
    EXPECT_EQ(reportThread, std::this_thread::get_id());
    EXPECT_EQ(Log.Get(), (std::vector<std::string>{"report", "try:0.dat:1"}));
}

TEST_F(WatcherTest, StopWhileTheReportWaitsForTheGuiThread) {
    THoldingMarshaller holding;
    plat::SetGuiMarshaller(&holding);
    AddManager({}, "A");
    Write(In + "/0.dat", "1");
    auto w = Start();
    // One held call means that the watcher has asked for the report and cannot go on until it is
    // run.
    ASSERT_TRUE(Log.WaitFor([&] { return holding.Count() == 1; }));
    w.reset();  // does not wait for the GUI thread
    holding.RunAll();  // the dropped call does nothing any more
    EXPECT_FALSE(Log.Has("report"));
    // The trigger was not dealt with, so it stays for the next run and the report is not lost.
    EXPECT_TRUE(Exists(In + "/0.dat"));
    // The marshaller is a local of this test, so it must be taken out before it is destroyed at
    // the end of the body.
    plat::SetGuiMarshaller(nullptr);
}

TEST_F(WatcherTest, GoodsCatalogueHandOver) {
    Write(Prog + "/X20240101_120000.dat", CatLine("46000001", "In use", "1.00"));
    auto items = std::make_unique<TItemsManager>(Prog);
    // The time in the name decides the order. Against the 20240101_120000 in use, two of the
    // arrivals are newer and the one from 20231231 is older.
    Write(In + "/X20240301_000000.txt", CatLine("46000001", "Newest", "3.00"));
    Write(In + "/X20240201_000000.txt", CatLine("46000001", "Newer", "2.00"));
    Write(In + "/X20231231_000000.txt", CatLine("46000001", "Older", "0.50"));
    auto w = std::make_unique<TNotifyThread>(std::vector<TNotifyObject*>{items.get()}, Fast);
    w->SetFolder(In);
    ASSERT_TRUE(Log.WaitFor([&] {
        std::vector<std::string> names;
        // An unreadable folder also yields an empty list, so the result of the call has to be
        // checked as well.
        return plat::ListFolderFiles(In, names) && names.empty();
    }));
    // Stops the watcher before the manager is examined, so from here on this thread alone uses it.
    w.reset();
    // Whatever the listing order, only the newest file waits, beside the one in use.
    EXPECT_EQ(items->PendingName(), "X20240301_000000.txt");
    std::vector<std::string> progFiles;
    for (const auto& e : std::filesystem::directory_iterator(Prog)) progFiles.push_back(e.path().filename().string());
    std::sort(progFiles.begin(), progFiles.end());
    // The older file and the overtaken 20240201 one are gone from here too, whichever of them was
    // handled first.
    EXPECT_EQ(progFiles, (std::vector<std::string>{"X20240101_120000.dat", "X20240301_000000.txt"}));
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "In use");  // until the GUI thread switches
    // The arrival merely left the new file pending; this call, made here by the test in place of
    // the GUI thread, puts it into use.
    ASSERT_TRUE(items->SwitchToNewCatalog());
    ASSERT_TRUE(items->FindItem("46000001", At(12, 0, 0)));
    EXPECT_EQ(items->FoundName, "Newest");
}

}  // namespace
