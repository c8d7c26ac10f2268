// The device layer over scripted driver libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DevMng.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "TestDriverControl.h"

namespace {

// One log shared by all the test drivers, so the order of entries is the order of calls across
// devices. Tests clear it just before the step they want to look at.
std::vector<std::string> gEvents;
void Sink(const char* desc, const char* event) { gEvents.push_back(std::string(desc) + ":" + event); }

std::string Lib(const std::string& name) { return std::string(TEST_DRIVER_DIR) + "/lib" + name + ".so"; }

// The control block of a test driver; the library stays loaded (dlopen of the
// same path shares one copy with the device under test).
TTestDriverControl* Control(const std::string& name) {
    // The handle is deliberately kept open: it holds a reference to the library, so the returned
    // pointer stays valid after the device under test has let go of its own.
    void* h = dlopen(Lib(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<TTestDriverControlFn>(dlsym(h, "TestDriverControl"));
    TTestDriverControl* c = fn();
    // Reset to a clean script for every test.
    c->OpenAnswer = 1;
    c->CheckAnswer = 1;
    c->DefaultsAnswer = 1;
    // Every command code answers success until a test scripts a failure for it.
    std::memset(c->ExecAnswer, 1, sizeof c->ExecAnswer);
    std::memset(c->ExecCalls, 0, sizeof c->ExecCalls);
    c->OpenCalls = c->CloseCalls = 0;
    c->Callback = nullptr;
    c->Sink = &Sink;
    return c;
}

std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

class DeviceBus : public ::testing::Test {
protected:
    // The control blocks live as long as the libraries stay loaded, that is, across tests, so each
    // test has to start by resetting them. A fatal failure here keeps the test body from running.
    void SetUp() override {
        gEvents.clear();
        ResetPosStat();
        alpha = Control("tdrv_alpha");
        beta = Control("tdrv_beta");
        gamma = Control("tdrv_gamma");
        narrow = Control("tdrv_narrow");
        ASSERT_TRUE(alpha && beta && gamma && narrow);
    }
    TRecordingView view;
    TTestDriverControl *alpha = nullptr, *beta = nullptr, *gamma = nullptr, *narrow = nullptr;
};

TEST_F(DeviceBus, EmptyBusAnswersTrue) {
    TDeviceManager m(&HostCallback);
    EXPECT_TRUE(m.SendCommand(dcSaleLine, nullptr, 0));
    EXPECT_FALSE(m.Busy());
}

TEST_F(DeviceBus, DevicesAreOrderedByDescriptionAndBroadcastInOrder) {
    TDeviceManager m(&HostCallback);
    // Added in the reverse of the expected order, so the order checked below can only come from
    // the manager's sorting.
    ASSERT_NE(m.AddDevice(Lib("tdrv_gamma")), nullptr);
    ASSERT_NE(m.AddDevice(Lib("tdrv_beta")), nullptr);
    ASSERT_NE(m.AddDevice(Lib("tdrv_alpha")), nullptr);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.Device(0)->Description(), "Alpha device");
    EXPECT_EQ(m.Device(1)->Description(), "Beta device");
    EXPECT_EQ(m.Device(2)->Description(), "Gamma optional");
    gEvents.clear();
    m.OpenAll();  // last to first
    std::vector<std::string> opens;
    // Other driver calls are logged too, such as the setting of the callback; only the opens
    // matter here.
    for (auto& e : gEvents)
        if (e.find(":open") != std::string::npos) opens.push_back(e);
    // Alpha has settings and gets them. Beta and Gamma are opened with a null pointer, which the
    // test driver logs as "open(nil)".
    EXPECT_EQ(opens, (std::vector<std::string>{"Gamma optional:open(nil)", "Beta device:open(nil)", "Alpha device:open"}));
    gEvents.clear();
    EXPECT_TRUE(m.SendCommand(dcSaleLine, nullptr, 0));  // first to last
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Alpha device:exec9", "Beta device:exec9", "Gamma optional:exec9"}));
}

TEST_F(DeviceBus, OpenAllGivesEachDeviceItsOwnSettings) {
    TDeviceManager m(&HostCallback);
    TDevice* d = m.AddDevice(Lib("tdrv_alpha"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Settings().size(), 16u);
    EXPECT_EQ(d->Settings()[0], 0x5A);  // the driver's defaults
    // Settings() gives access to the device's own block, so this write changes what OpenAll hands
    // to the driver.
    d->Settings()[0] = 0x11;
    m.OpenAll();
    EXPECT_TRUE(alpha->LastOpenHadSettings);
    EXPECT_EQ(alpha->LastOpenSettings[0], 0x11);
}

// Scripted answers for opening and executing per driver, then the expected answer of the bus and
// how often each driver must have been called.
struct TBusCase {
    const char* name;
    std::uint8_t alphaOpen, alphaExec, betaOpen, betaExec, gammaOpen, gammaExec;
    std::uint8_t code;
    bool expected;
    int alphaExecs, betaExecs, gammaExecs;
};

class DeviceBusTable : public DeviceBus, public ::testing::WithParamInterface<TBusCase> {};

TEST_P(DeviceBusTable, CombinesAnswers) {
    const TBusCase& c = GetParam();
    TDeviceManager m(&HostCallback);
    ASSERT_NE(m.AddDevice(Lib("tdrv_alpha")), nullptr);
    ASSERT_NE(m.AddDevice(Lib("tdrv_beta")), nullptr);
    ASSERT_NE(m.AddDevice(Lib("tdrv_gamma")), nullptr);
    // The open answers must be set before OpenAll. In ClosedRequiredReopenFails alpha keeps
    // answering 0, so the reopening tried by SendCommand fails too: alpha executes nothing, the
    // bus answers false, and beta and gamma still get the command.
    alpha->OpenAnswer = c.alphaOpen;
    beta->OpenAnswer = c.betaOpen;
    gamma->OpenAnswer = c.gammaOpen;
    m.OpenAll();
    alpha->ExecAnswer[c.code] = c.alphaExec;
    beta->ExecAnswer[c.code] = c.betaExec;
    gamma->ExecAnswer[c.code] = c.gammaExec;
    // Only required devices can turn the answer to false. In RequiredFailsThenClosedOptional
    // beta's 0 does so, while the closed gamma is passed over without an attempt to open it.
    EXPECT_EQ(m.SendCommand(c.code, nullptr, 0), c.expected);
    EXPECT_EQ(alpha->ExecCalls[c.code], c.alphaExecs);
    EXPECT_EQ(beta->ExecCalls[c.code], c.betaExecs);
    EXPECT_EQ(gamma->ExecCalls[c.code], c.gammaExecs);
    EXPECT_FALSE(m.Busy());
}

// alpha and beta are required, gamma is not.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceBusTable, ::testing::Values(
    TBusCase{"AllSucceed", 1, 1, 1, 1, 1, 1, dcSaleLine, true, 1, 1, 1},
    TBusCase{"FirstRequiredFailsSecondStillRuns", 1, 0, 1, 1, 1, 1, dcSaleLine, false, 1, 1, 1},
    TBusCase{"RequiredFailsThenClosedOptional", 1, 1, 1, 0, 0, 1, dcSaleLine, false, 1, 1, 0},
    TBusCase{"OptionalFailureIgnored", 1, 1, 1, 1, 1, 0, dcSaleLine, true, 1, 1, 1},
    TBusCase{"ClosedOptionalSkipped", 1, 1, 1, 1, 0, 1, dcSaleLine, true, 1, 1, 0},
    TBusCase{"ClosedRequiredReopenFails", 0, 1, 1, 1, 1, 1, dcSaleLine, false, 0, 1, 1},
    TBusCase{"CodeAbove39ReachesNobody", 1, 1, 1, 1, 1, 1, 40, true, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceBus, ClosedRequiredDeviceIsReopenedWithoutSettings) {
    TDeviceManager m(&HostCallback);
    ASSERT_NE(m.AddDevice(Lib("tdrv_alpha")), nullptr);
    alpha->OpenAnswer = 0;
    m.OpenAll();
    EXPECT_FALSE(m.Device(0)->Opened());
    alpha->OpenAnswer = 1;
    gEvents.clear();
    EXPECT_TRUE(m.SendCommand(dcGetStatus, nullptr, 0));
    // Alpha does have stored settings, yet the reopening passes null, unlike the first opening by
    // OpenAll. The host callback is set again before the driver is opened.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Alpha device:callback", "Alpha device:open(nil)", "Alpha device:exec22"}));
}

TEST_F(DeviceBus, OnlyDevicesThatAnnounceTheCodeGetIt) {
    TDeviceManager m(&HostCallback);
    ASSERT_NE(m.AddDevice(Lib("tdrv_narrow")), nullptr);  // announces code 9 only
    m.OpenAll();
    // A code that no device announces counts as success, not as failure.
    EXPECT_TRUE(m.SendCommand(dcSalePayment, nullptr, 0));
    EXPECT_EQ(narrow->ExecCalls[dcSalePayment], 0);
    EXPECT_TRUE(m.SendCommand(dcSaleLine, nullptr, 0));
    EXPECT_EQ(narrow->ExecCalls[dcSaleLine], 1);
}

TEST_F(DeviceBus, OpenReportsTheDriversAnswer) {
    TDeviceManager m(&HostCallback);
    TDevice* d = m.AddDevice(Lib("tdrv_beta"));
    ASSERT_NE(d, nullptr);
    beta->OpenAnswer = 0;
    EXPECT_FALSE(d->Open(nullptr));
    // A refused opening is not final: the same device object can be opened again later.
    beta->OpenAnswer = 1;
    EXPECT_TRUE(d->Open(nullptr));
    EXPECT_TRUE(d->Opened());
}

TEST_F(DeviceBus, HostCallbackBeforeOpenAndAfterClose) {
    TDeviceManager m(&HostCallback);
    TDevice* d = m.AddDevice(Lib("tdrv_beta"));
    ASSERT_NE(d, nullptr);
    gEvents.clear();
    d->Open(nullptr);
    EXPECT_EQ(beta->Callback, &HostCallback);
    // Cleared so that the check after Close can see the callback being set a second time. The log
    // shows that this happens after the driver's close call.
    beta->Callback = nullptr;
    d->Close();
    EXPECT_EQ(beta->Callback, &HostCallback);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Beta device:callback", "Beta device:open(nil)", "Beta device:close",
                                                 "Beta device:callback"}));
}

TEST_F(DeviceBus, MissingConfiguredDriverFailsCommandsButNotTheStateBroadcast) {
    TDeviceManager m(&HostCallback);
    ASSERT_NE(m.AddDevice(Lib("tdrv_beta")), nullptr);
    m.OpenAll();
    m.MarkMissingDevice("C:\\POS\\Zelta240MK.dll");
    // Beta itself would answer success, so the false comes from the missing driver alone. The
    // state broadcast below is exempt from that rule.
    EXPECT_FALSE(m.SendCommand(dcSaleLine, nullptr, 0));
    EXPECT_TRUE(m.SendCommand(dcPosState, nullptr, 0));
}

TEST_F(DeviceBus, WaitCursorShownAndRestoredAroundEachCommand) {
    TDeviceManager m(&HostCallback);
    m.SendCommand(dcSaleLine, nullptr, 0);
    // Checks the balance only: once the command has ended, no wait cursor may be left on.
    EXPECT_EQ(view.WaitCursorOn, 0);
}

// Busy is a count: a command delivered while another is on the bus keeps it busy.
TDeviceManager* gNested = nullptr;
// The driver's sink is a plain function pointer, so the lambda below cannot capture anything and
// has to pass its result through globals.
bool gBusyAfterNested = false;
std::uint8_t NestedCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

TEST_F(DeviceBus, BusyStaysSetUntilTheOutermostCommandEnds) {
    TDeviceManager m(&NestedCallback);
    gNested = &m;
    ASSERT_NE(m.AddDevice(Lib("tdrv_beta")), nullptr);
    m.OpenAll();
    // Nest a bus command inside a running one by sending from the driver sink.
    beta->Sink = [](const char*, const char* ev) {
        // The nested dcGetStatus runs through this same sink as "exec22". Reacting to "exec9"
        // alone keeps it from nesting again without end.
        if (std::string(ev) == "exec9") {
            gNested->SendCommand(dcGetStatus, nullptr, 0);
            // At this point the nested command has ended and the outer one has not: the count went
            // from 2 back to 1. A simple flag would already be cleared.
            gBusyAfterNested = gNested->Busy() && PosDevicesBusy > 0;
        }
    };
    EXPECT_TRUE(m.SendCommand(dcSaleLine, nullptr, 0));
    EXPECT_TRUE(gBusyAfterNested);
    EXPECT_FALSE(m.Busy());
    EXPECT_EQ(PosDevicesBusy, 0);
}

struct TLoadCase {
    const char* name;
    // A std::string, because Lib() returns a temporary whose characters a plain pointer would not
    // keep alive.
    std::string path;
};
class DeviceLoadRefused : public DeviceBus, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(DeviceLoadRefused, AddDeviceAnswersNone) {
    TDeviceManager m(&HostCallback);
    // Gives the duplicate case something to collide with, and lets the final count show that a
    // refused library leaves the list as it was.
    ASSERT_NE(m.AddDevice(Lib("tdrv_alpha")), nullptr);
    std::string error;
    EXPECT_EQ(m.AddDevice(GetParam().path, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(m.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLoadRefused, ::testing::Values(
    TLoadCase{"DuplicateDescriptionIgnoringCase", Lib("tdrv_dup")},
    TLoadCase{"SettingsWithoutEntryPoint8", Lib("tdrv_no8")},
    TLoadCase{"WithoutEntryPoint4", Lib("tdrv_no4")},
    TLoadCase{"InfoAnswerNot80", Lib("tdrv_badinfo")},
    TLoadCase{"MissingFile", std::string(TEST_DRIVER_DIR) + "/nothing.so"},
    TLoadCase{"NotALibrary", std::string(TEST_DRIVER_DIR) + "/libnotalib.so"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceBus, WindowsDllNameFindsTheLinuxLibrary) {
    // The second argument is the folder to search. From the Windows path only the name is used:
    // "tdrv_beta.dll" leads to "libtdrv_beta.so" in that folder.
    TDeviceManager m(&HostCallback, std::string(TEST_DRIVER_DIR) + "/");
    TDevice* d = m.AddDevice("C:\\POS\\tdrv_beta.dll");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DriverPath(), "C:\\POS\\tdrv_beta.dll");  // the stored path is kept as stored
}

TEST_F(DeviceBus, RemoveDevicesByOwnerKey) {
    TDeviceManager m(&HostCallback);
    m.AddDevice(Lib("tdrv_alpha"))->SetOwnerKey(884);
    m.AddDevice(Lib("tdrv_beta"))->SetOwnerKey(0);
    m.AddDevice(Lib("tdrv_gamma"))->SetOwnerKey(884);
    // Both devices with key 884 go in one call, the first and the last of the three; Beta moves
    // from index 1 to 0.
    m.RemoveDevices(884);
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Device(0)->Description(), "Beta device");
}

}  // namespace
