#include "NetMan.h"

#include <algorithm>

#include "Cp1251.h"
#include "FilesLib.h"
#include "PathMap.h"
#include "ShowNote.h"

namespace {

// A decimal integer with leading blanks and an optional sign; 0 when the text is not one.
std::int32_t ParseDeskNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return 0;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) return 0;
    }
    if (negative) v = -v;
    if (v < -2147483648LL || v > 2147483647LL) return 0;
    return static_cast<std::int32_t>(v);
}

// The folder text of a line as a folder on this machine, ending in '/'. False
// when it cannot stand for a desk's folder: a ".." step (which could leave the
// mapped drive) or a path that names something other than a folder.
bool LocalFolder(const std::string& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    std::string path = plat::MapWindowsPath(plat::Cp1251ToUtf8(text));
    // A POSIX path passes the mapping as written: a '\\' in it (a Windows
    // habit, or a trailing one) is a separator like every other.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    if (plat::FileExists(bare)) return false;
    if (path.back() != '/') path += '/';
    out = path;
    return true;
}

struct TDeskLine {
    bool HasEquals;
    std::string Key;     // the text before the first '='
    std::string Folder;  // the text after it, at most kNetFolderMax characters
};

}  // namespace

TNetManager::TNetManager(std::string folder) : TNotifyObject(std::move(folder)) {
    std::string chosen;
    for (const char* mask : {"netset.dat", "netset.txt"}) {
        EnumFiles(JoinPath(Folder, mask), [&](const plat::TDirEntry& entry) {
            if (!chosen.empty()) DeleteFileRetry(Folder, chosen);
            chosen = entry.Name;
            return false;
        });
    }
    CurrentName = chosen;
    ReadDesks();
}

void TNetManager::ReadDesks() {
    Desks.clear();
    if (CurrentName.empty()) return;
    std::string text;
    if (!plat::ReadWholeFile(JoinPath(Folder, CurrentName), text)) return;

    std::vector<TDeskLine> lines;
    ForEachTextLine(text, [&](std::string_view line) {
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            lines.push_back({false, std::string(), std::string()});
        else
            lines.push_back({true, std::string(line.substr(0, eq)),
                             std::string(line.substr(eq + 1).substr(0, kNetFolderMax))});
        return false;
    });

    std::vector<std::int32_t> refused;
    for (const TDeskLine& line : lines) {
        // A desk's folder comes from the first line with the same text before
        // its '='; a line without '=' matches the first line that begins with one.
        const TDeskLine* source = nullptr;
        for (const TDeskLine& other : lines) {
            if (other.HasEquals && plat::SameNameNoCase(other.Key, line.Key)) {
                source = &other;
                break;
            }
        }
        TNetDesk desk;
        desk.DeskNumber = ParseDeskNumber(line.Key);
        if (!LocalFolder(source ? source->Folder : std::string(), desk.DataFolder)) {
            refused.push_back(desk.DeskNumber);
            continue;
        }
        Desks.push_back(std::move(desk));
    }
    if (!refused.empty()) {
        std::string numbers;
        for (std::int32_t n : refused) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        ShowError("В файле \"" + plat::Cp1251ToUtf8(CurrentName) + "\" неверно указаны папки касс: " + numbers +
                  ". Эти кассы пропущены !");
    }
}

const std::string* TNetManager::FindPath(std::int32_t desk) const {
    for (const TNetDesk& d : Desks)
        if (d.DeskNumber == desk) return &d.DataFolder;
    return nullptr;
}

std::string TNetManager::AcceptFile(const std::string& name) {
    return LowerAscii(name) == "netset.txt" ? Folder : std::string();
}

void TNetManager::FileArrived(const std::string& name) {
    RecordPending(PendingName, name);
}

std::string TNetManager::GetCurrentName() const {
    return LockedName(CurrentName);
}

std::string TNetManager::GetPendingName() const {
    return LockedName(PendingName);
}
