// The fiscal printer driver loaded from a device record of "POS.dat" and
// driven over a pseudo-terminal against the registrar simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Autorize.h"
#include "CashPrcs.h"
#include "CfgMngr.h"
#include "DevMng.h"
#include "POSStat.h"
#include "RealDriverEnv.h"
#include "RecordingView.h"

namespace {

std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

TEST(RealDriver, LoadedFromADeviceRecordOpensQueriesStatusAndCloses) {
    TRealDriverEnv sim({}, "real-driver");
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    const std::string lib = sim.Library();

    ResetPosStat();
    TRecordingView view;
    TUserManager users;
    TDeviceManager devices(&HostCallback);
    PosUsers = &users;
    PosDevices = &devices;
    {
        // A configuration written on Windows names the driver as a .dll in the
        // program folder; the stored settings are the driver's own defaults.
        TConfigManager config(sim.Folder(), sim.Folder(), users);
        TDeviceManager probe(&HostCallback);
        TDevice* d = probe.AddDevice(lib);
        ASSERT_NE(d, nullptr) << "the driver did not load";
        EXPECT_EQ(d->Info().SettingsSize, 324u);
        EXPECT_TRUE(d->Required());
        ASSERT_NE(config.AppendDeviceRecord("C:\\POS\\Zelta240MK.dll", d->Settings()), 0);
    }
    TDeviceManager loaded(&HostCallback, sim.Folder() + "/");
    PosDevices = &loaded;
    TConfigManager config(sim.Folder(), sim.Folder(), users);
    view.Notes.clear();
    ASSERT_TRUE(config.LoadConfig(&LoadConfigRecord));
    EXPECT_TRUE(view.NoteTexts(nkError).empty());
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Device(0)->Description(), "\xD4\xE8\xF1\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0 \xC7\xC5\xCB\xD2\xC0-240\xCC\xCA");
    EXPECT_NE(loaded.Device(0)->OwnerKey(), 0);

    loaded.OpenAll();
    EXPECT_TRUE(loaded.Device(0)->Opened());

    TRegistrarStatus status{};
    ASSERT_TRUE(loaded.SendCommand(dcGetStatus, &status, sizeof status));
    EXPECT_STREQ(status.RegistrarSerial, sim.Sim().State().Serial.c_str());
    EXPECT_FALSE(loaded.Busy());

    // A code the driver does not announce reaches nobody and answers true.
    EXPECT_TRUE(loaded.SendCommand(dcAuthorizePayment, nullptr, 0));

    loaded.CloseAll();
    EXPECT_FALSE(loaded.Device(0)->Opened());
    PosDevices = nullptr;
    PosUsers = nullptr;
    sim.Stop();
}

}  // namespace
