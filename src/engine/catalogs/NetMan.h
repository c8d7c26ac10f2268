// The other cash desks of the shop and the folder in which each keeps its
// data, read once from "netset.txt" or "netset.dat" in the program folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Notifier.h"

struct TNetDesk {
    std::int32_t DeskNumber = 0;
    // The desk's folder on this machine (Windows paths mapped), ending in '/';
    // empty when the file gives none.
    std::string DataFolder;
};

// The longest folder text of a line.
constexpr int kNetFolderMax = 259;

class TNetManager : public TNotifyObject {
public:
    // Chooses the file in `folder` and reads the desk list. A desk whose folder
    // cannot be used (it names a file, or leaves its drive through "..") is left
    // out with an error note.
    explicit TNetManager(std::string folder);

    int DeskCount() const { return static_cast<int>(Desks.size()); }
    // 0 <= index < DeskCount().
    const TNetDesk& GetDesk(int index) const { return Desks[static_cast<std::size_t>(index)]; }
    // The folder of the first desk numbered `desk`; nullptr when there is none.
    const std::string* FindPath(std::int32_t desk) const;

    // Claims "netset.txt" and records it as pending; nothing takes a pending
    // file into use, so the list stays as read for the whole run.
    std::string AcceptFile(const std::string& name) override;
    void FileArrived(const std::string& name) override;

    std::string GetCurrentName() const;
    std::string GetPendingName() const;

private:
    void ReadDesks();

    std::vector<TNetDesk> Desks;
    std::string CurrentName;
    std::string PendingName;
};
