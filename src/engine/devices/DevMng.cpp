#include "DevMng.h"

#include <algorithm>

#include "Cp1251.h"
#include "POSStat.h"
#include "PosView.h"

namespace {
// Descriptions compare without letter case (Windows-1251 letters included).
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(plat::Cp1251Upper(a[i]));
        unsigned char y = static_cast<unsigned char>(plat::Cp1251Upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
}  // namespace

// Busy is a count: a device command nested inside another (a driver's dialog
// delivering a command, a re-print) keeps the gate closed until the outermost ends.
struct TDeviceManager::TBusyScope {
    TDeviceManager& M;
    explicit TBusyScope(TDeviceManager& m) : M(m) { ++M.BusyCount; ++PosDevicesBusy; }
    ~TBusyScope() { --M.BusyCount; --PosDevicesBusy; }
};

TDeviceManager::TDeviceManager(TPosCommandCallback callback, std::string programFolder)
    : Callback(callback), ProgramFolder(std::move(programFolder)) {}

TDeviceManager::~TDeviceManager() {
    while (!List.empty()) List.pop_back();  // last to first: each closes and unloads
}

TDevice* TDeviceManager::AddDevice(const std::string& path, std::string* error, bool* duplicate) {
    if (duplicate) *duplicate = false;
    auto dev = std::make_unique<TDevice>(path, ProgramFolder);
    if (!dev->Loaded()) {
        if (error) *error = dev->LoadError();
        return nullptr;
    }
    dev->HostCallback = Callback;
    const std::string desc = dev->Description();
    auto pos = List.begin();
    for (; pos != List.end(); ++pos) {
        int c = CompareNoCase((*pos)->Description(), desc);
        if (c == 0) {
            if (error) *error = "a device with this description is installed already";
            if (duplicate) *duplicate = true;
            return nullptr;
        }
        if (c > 0) break;
    }
    TDevice* raw = dev.get();
    List.insert(pos, std::move(dev));
    return raw;
}

void TDeviceManager::RemoveDevices(std::int32_t key) {
    for (int i = Count() - 1; i >= 0; --i) {
        if (List[i]->OwnerKey() == key) {
            List[i]->Close();
            List.erase(List.begin() + i);
        }
    }
}

void TDeviceManager::OpenAll() {
    TBusyScope busy(*this);
    for (int i = Count() - 1; i >= 0; --i) {
        TDevice& d = *List[i];
        if (!d.Opened()) d.Open(d.Settings().empty() ? nullptr : d.Settings().data());
    }
}

void TDeviceManager::CheckAll() {
    TBusyScope busy(*this);
    for (int i = Count() - 1; i >= 0; --i) List[i]->Check();
}

void TDeviceManager::CloseAll() {
    TBusyScope busy(*this);
    for (int i = Count() - 1; i >= 0; --i) List[i]->Close();
}

bool TDeviceManager::SendCommand(std::uint8_t command, void* data, std::int32_t size) {
    bool result = true;
    PosView().SetWaitCursor(true);
    {
        TBusyScope busy(*this);
        // Iterate by index: a driver's dialog cannot change the list, but the
        // bus must not hold iterators across foreign code.
        for (int i = 0; i < Count(); ++i) {
            TDevice& d = *List[i];
            if (command >= kDeviceCommandCount || !((d.Info().CommandMask >> command) & 1u)) continue;
            if (!d.Opened()) {
                if (!d.Required()) continue;
                if (!d.Open(nullptr)) {
                    result = false;
                    continue;
                }
            }
            if (!d.Execute(command, data, size) && d.Required()) result = false;
        }
    }
    PosView().SetWaitCursor(false);
    // The state broadcast's answer is never read; every other command would
    // otherwise pass without the driver that was configured to carry it.
    if (!Missing.empty() && command != dcPosState) result = false;
    return result;
}

bool BroadcastToPosDevices(std::uint8_t command, void* data, std::int32_t size) {
    return PosDevices ? PosDevices->SendCommand(command, data, size) : true;
}
