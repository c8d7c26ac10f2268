// The administrator form over temporary program and work folders with real
// configuration, user and device managers, the scripted test drivers, a
// recording view that answers the notes, and a scripted file dialog.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QString>
#include <QTimer>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Autorize.h"
#include "CashPrcs.h"
#include "CfgMngr.h"
#include "Cp1251.h"
#include "DevMng.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "SysAdmin6.h"
#include "TempDir.h"

// The control block of a scripted test driver (its layout in the driver).
struct TTestDriverControl {
    std::uint8_t OpenAnswer;
    std::uint8_t CheckAnswer;
    std::uint8_t DefaultsAnswer;
    std::uint8_t ExecAnswer[256];
    int ExecCalls[256];
    int OpenCalls;
    int CloseCalls;
    std::uint8_t LastOpenHadSettings;
    std::uint8_t LastOpenSettings[64];
    TPosCommandCallback Callback;
    void (*Sink)(const char* desc, const char* event);
};

inline std::string DriverLib(const std::string& name) { return std::string(TEST_DRIVER_DIR) + "/lib" + name + ".so"; }

// The library stays loaded: a dlopen of the same path shares the copy the device uses.
inline TTestDriverControl* DriverControl(const std::string& name) {
    void* h = dlopen(DriverLib(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<TTestDriverControl* (*)()>(dlsym(h, "TestDriverControl"));
    return fn ? fn() : nullptr;
}

inline std::uint8_t AdminHostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

inline TUserRecord MakeUser(const char* name, const char* code, TUserLevel level = ulCashier,
                            std::uint32_t rights = urKeyboard) {
    TUserRecord u{};
    u.Rights = rights;
    u.Level = level;
    SetUserName(u, plat::Utf8ToCp1251(name));
    SetUserLoginCode(u, code);
    return u;
}

struct TChooserCall {
    QString Folder;
    QString Filter;
};

class AdminFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        PosSettings = DefaultPosSettings();
        Users = std::make_unique<TUserManager>();
        Devices = std::make_unique<TDeviceManager>(&AdminHostCallback, Program.path());
        PosUsers = Users.get();
        PosDevices = Devices.get();
        Config = std::make_unique<TConfigManager>(Program.path(), Work.path(), *Users);
        PosConfig = Config.get();
        View.Notes.clear();
        MakeForm(1);
    }
    void TearDown() override {
        Form.reset();
        PosConfig = nullptr;
        PosUsers = nullptr;
        PosDevices = nullptr;
        Devices.reset();
        Config.reset();
        Users.reset();
        PosSettings = DefaultPosSettings();
    }

    void MakeForm(std::uint8_t screenClass) {
        Form.reset();
        Form = CreateSysAdminForm(screenClass);
        Form->SetProgramFolder(Program.path());
        Form->SetFileChooser([this](const QString& folder, const QString& filter) {
            Chooser.push_back({folder, filter});
            return NextFile;
        });
    }

    // Loads "POS.dat" into the managers, as the start-up does.
    bool LoadConfig() { return Config->LoadConfig(&LoadConfigRecord); }

    // Shows the form modally; `inside` runs once it is up. Unless `inside`
    // closes it, "Выход" is pressed afterwards; a form that does not close
    // within five seconds fails the test and is closed with "Да" answers.
    void RunForm(const std::function<void(TSysAdminForm800&)>& inside) {
        auto* timer = new QTimer;
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        auto ran = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, [this, timer, clock, ran, inside] {
            if (!Form->isVisible()) return;
            if (!*ran) {
                *ran = true;
                QApplication::processEvents();
                inside(*Form);
                if (Form->isVisible()) Form->btnExit->click();
                if (!Form->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                }
                return;
            }
            if (clock->elapsed() > 5000) {
                ADD_FAILURE() << "the administrator form did not close";
                View.Answers.clear();
                timer->stop();
                timer->deleteLater();
                Form->btnExit->click();
            }
        });
        timer->start(1);
        Form->ShowSysAdminForm();
    }

    std::string PosDat() const { return Work.Read("POS.dat"); }
    // The settings record's body as "POS.dat" holds it.
    TPosSettings StoredSettings() const {
        TPosSettings s{};
        const std::string bytes = PosDat();
        if (bytes.size() >= 4 + sizeof s) std::memcpy(&s, bytes.data() + 4, sizeof s);
        return s;
    }
    // The bodies of the records of one type in "POS.dat", in file order.
    std::vector<std::string> StoredRecords(std::uint8_t type) const {
        std::vector<std::string> out;
        const std::string bytes = PosDat();
        std::size_t at = 0;
        while (at + 4 <= bytes.size()) {
            std::uint32_t header = 0;
            std::memcpy(&header, bytes.data() + at, 4);
            const std::size_t length = header & 0xFFFFFF;
            if (at + 4 + length > bytes.size()) {
                ADD_FAILURE() << "record at " << at << " runs past the end";
                break;
            }
            if ((header >> 24) == type) out.push_back(bytes.substr(at + 4, length));
            at += 4 + length;
        }
        return out;
    }
    std::vector<std::string> Notes(TNoteKind kind) const { return View.NoteTexts(kind); }

    TTempDir Program;
    TTempDir Work;
    TRecordingView View;
    std::unique_ptr<TUserManager> Users;
    std::unique_ptr<TDeviceManager> Devices;
    std::unique_ptr<TConfigManager> Config;
    std::unique_ptr<TSysAdminForm800> Form;
    std::vector<TChooserCall> Chooser;
    QString NextFile;
};

inline void SelectRow(QListWidget* list, int row) {
    list->setCurrentRow(row);
    if (QListWidgetItem* item = list->item(row)) emit list->itemClicked(item);
}
