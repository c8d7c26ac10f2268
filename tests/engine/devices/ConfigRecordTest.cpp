// Configuration records of "POS.dat" handed to the device and user managers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Autorize.h"
#include "CashPrcs.h"
#include "CfgMngr.h"
#include "DevMng.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "TempDir.h"

namespace {

std::string Lib(const std::string& name) { return std::string(TEST_DRIVER_DIR) + "/lib" + name + ".so"; }
std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

// The login code serves as a probe: a later Login with it succeeds only if the scan got as far as
// this user's record.
TUserRecord User(const char* name, const char* code) {
    TUserRecord u{};
    u.Rights = urKeyboard;
    u.Level = ulCashier;
    SetUserName(u, name);
    SetUserLoginCode(u, code);
    return u;
}

class ConfigRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        users = std::make_unique<TUserManager>();
        devices = std::make_unique<TDeviceManager>(&HostCallback);
        // LoadConfig gets only a handler and no device manager, so the globals must point at this
        // test's managers before a load.
        PosUsers = users.get();
        PosDevices = devices.get();
        config = std::make_unique<TConfigManager>(dir.path(), dir.path(), *users);
        view.Notes.clear();  // the note about the new file
    }
    // The managers are destroyed only after TearDown, so clearing the globals here leaves no
    // moment at which they point to dead objects.
    void TearDown() override {
        PosUsers = nullptr;
        PosDevices = nullptr;
    }
    bool Load() { return config->LoadConfig(&LoadConfigRecord); }
    std::vector<std::string> Errors() const { return view.NoteTexts(nkError); }

    // Members are destroyed in reverse order: config goes before the user manager it was built
    // with, and the folder goes last.
    TTempDir dir;
    TRecordingView view;
    std::unique_ptr<TUserManager> users;
    std::unique_ptr<TDeviceManager> devices;
    std::unique_ptr<TConfigManager> config;
};

TEST_F(ConfigRecords, DeviceRecordBecomesALoadedDeviceWithItsStoredSettings) {
    // 16 bytes is the settings size of this driver. The fill 0x33 differs from the driver's
    // default fill 0x5A, so equal settings later prove that the stored block replaced the
    // defaults.
    std::vector<std::uint8_t> block(16, 0x33);
    const std::int32_t key = config->AppendDeviceRecord(Lib("tdrv_alpha"), block);
    ASSERT_NE(key, 0);
    TUserRecord u = User("Иванова", "1111");
    ASSERT_NE(config->AddUserRecord(u), 0);
    EXPECT_TRUE(Load());
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(devices->Count(), 1);
    TDevice* d = devices->Device(0);
    // The key returned when the record was appended becomes the owner key, which ties the device
    // to its record.
    EXPECT_EQ(d->OwnerKey(), key);
    EXPECT_EQ(d->Settings(), block);
    EXPECT_TRUE(users->Login(pcEnter, "1111"));
}

TEST_F(ConfigRecords, DeletedRecordIsSkippedSilently) {
    std::vector<std::uint8_t> block(16, 0x33);
    const std::int32_t key = config->AppendDeviceRecord(Lib("tdrv_alpha"), block);
    ASSERT_TRUE(config->DeleteDeviceRecord(key, 16));
    EXPECT_TRUE(Load());
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(devices->Count(), 0);
}

TEST_F(ConfigRecords, WrongSettingsLengthStopsTheScanAndLaterUsersAreNotLoaded) {
    // One byte less than the driver's 16.
    std::vector<std::uint8_t> shortBlock(15, 0x33);
    ASSERT_NE(config->AppendDeviceRecord(Lib("tdrv_alpha"), shortBlock), 0);
    TUserRecord u = User("Петрова", "2222");
    ASSERT_NE(config->AddUserRecord(u), 0);
    EXPECT_TRUE(Load());  // a record that cannot be used ends the scan, not the start-up
    // The message carries the device's description, which comes from the driver itself. The driver
    // is therefore loaded before the length is refused, and that is why the device is still in the
    // list below.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Неверные данные конфигурации устройства :\r\nAlpha device"});
    ASSERT_EQ(devices->Count(), 1);  // stays with its driver's defaults, no owner key
    EXPECT_EQ(devices->Device(0)->OwnerKey(), 0);
    EXPECT_EQ(devices->Device(0)->Settings()[0], 0x5A);
    EXPECT_FALSE(users->Login(pcEnter, "2222"));
}

TEST_F(ConfigRecords, MissingDriverIsNamedAndTheBusRefusesToAnswerForIt) {
    const std::string path = std::string(TEST_DRIVER_DIR) + "/libabsent.so";
    std::vector<std::uint8_t> block(4, 0);
    ASSERT_NE(config->AppendDeviceRecord(path, block), 0);
    EXPECT_TRUE(Load());  // a record that cannot be used ends the scan, not the start-up
    EXPECT_EQ(Errors(), std::vector<std::string>{"Устройство не проинсталировано: " + path});
    // A bus without devices normally answers true; the failure comes from the configured driver
    // that could not be loaded.
    EXPECT_FALSE(devices->SendCommand(dcSaleLine, nullptr, 0));
}

// A second record for a driver whose description is loaded already is named
// and skipped: the loaded driver keeps working, and the records after it load.
TEST_F(ConfigRecords, DuplicateDriverIsNamedAndSkippedWithoutMarkingTheBus) {
    std::vector<std::uint8_t> block(16, 0x33);
    const std::int32_t key = config->AppendDeviceRecord(Lib("tdrv_alpha"), block);
    ASSERT_NE(key, 0);
    // This library describes itself like the first one. Its block is filled with 0x44, so the
    // settings check below would notice if the skipped record had overwritten the loaded device.
    ASSERT_NE(config->AppendDeviceRecord(Lib("tdrv_dup"), std::vector<std::uint8_t>(16, 0x44)), 0);
    TUserRecord u = User("Орлова", "4444");
    ASSERT_NE(config->AddUserRecord(u), 0);
    EXPECT_TRUE(Load());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Устройство не проинсталировано: " + Lib("tdrv_dup")});
    ASSERT_EQ(devices->Count(), 1);
    EXPECT_EQ(devices->Device(0)->OwnerKey(), key);
    EXPECT_EQ(devices->Device(0)->Settings(), block);
    // Unlike an absent driver, a duplicate must not be noted as missing, or each sale command
    // would fail from then on.
    EXPECT_TRUE(devices->MissingDevices().empty());
    // The loaded driver carries the device commands.
    EXPECT_TRUE(devices->SendCommand(dcSaleLine, nullptr, 0));
    EXPECT_TRUE(users->Login(pcEnter, "4444"));
}

struct TBadRecord {
    const char* name;
    std::int32_t type;
    std::int64_t length;
    const char* message;
};
// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConfigBadRecord : public ConfigRecords, public ::testing::WithParamInterface<TBadRecord> {};

TEST_P(ConfigBadRecord, IsNamedAndEndsTheScan) {
    // The body is all zeros because the cases differ only in type and length.
    std::vector<std::uint8_t> body(static_cast<std::size_t>(GetParam().length), 0);
    ASSERT_NE(config->AppendRecord(GetParam().type, body.data(), GetParam().length), 0);
    TUserRecord u = User("Сидорова", "3333");
    ASSERT_NE(config->AddUserRecord(u), 0);
    EXPECT_TRUE(Load());  // a record that cannot be used ends the scan, not the start-up
    EXPECT_EQ(Errors(), std::vector<std::string>{GetParam().message});
    // The user record behind the bad one is valid, so a failed login shows that the scan stopped
    // before it.
    EXPECT_FALSE(users->Login(pcEnter, "3333"));
}

// The name field becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigBadRecord, ::testing::Values(
    TBadRecord{"SettingsTypeAfterOffset0", 1, 880, "Недопустимый тип записи в файле конфигурации"},
    TBadRecord{"UnknownType", 9, 8, "Недопустимый тип записи в файле конфигурации"},
    TBadRecord{"UserRecordOfWrongLength", 3, 127, "Некорректная запись о пользователе в файле конфигурации"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
