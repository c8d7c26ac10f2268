/*
 * Keeps the employee list in memory, replaced whole when a file is taken into use, and finds a
 * name by its card code. An arriving file goes from FileArrived through RecordPending to
 * ReloadCatalog, which renames it to the working name and has ReadFile read it. DataLock guards
 * the list and the found name, Lock the two file names; where both are held, DataLock is taken
 * first.
 */
#include "unEmplMgr.h"

#include "FilesLib.h"
#include "ShowNote.h"

namespace {

const char kWorkingName[] = "employees.dat";

// A line is code, '$', name; a second '$' ends the name and the rest is dropped. "17$Anna$x" gives
// code "17" and name "Anna"; without '$' the whole line is the code and the name stays empty.
TEmployeeRecord ParseEmployee(std::string_view line) {
    TEmployeeRecord r;
    std::size_t p = line.find('$');
    r.EmployeeCode.Assign(line.substr(0, p));
    if (p != std::string_view::npos) {
        std::string_view rest = line.substr(p + 1);
        r.EmployeeName.Assign(rest.substr(0, rest.find('$')));
    }
    return r;
}

}  // namespace

TEmployeesManager::TEmployeesManager(std::string folder) : TNotifyObject(std::move(folder)) {
    std::lock_guard<std::mutex> data(DataLock);
    std::string name = FindFileNoCase(Folder, kWorkingName);
    ReadFile(name.empty() ? std::string(kWorkingName) : name);
}

// The caller holds DataLock. The new list is built aside and swapped in after the file has been
// read, so a failed read leaves the old list.
bool TEmployeesManager::ReadFile(const std::string& name) {
    std::string text;
    if (!plat::ReadWholeFile(JoinPath(Folder, name), text)) return false;
    std::vector<TEmployeeRecord> list;
    ForEachTextLine(text, [&](std::string_view line) {
        list.push_back(ParseEmployee(line));
        return false;
    });
    Employees.swap(list);
    return true;
}

bool TEmployeesManager::FindEmployee(const std::string& code) {
    if (code.empty()) return false;
    std::lock_guard<std::mutex> data(DataLock);
    for (const TEmployeeRecord& r : Employees) {
        // Stored codes hold at most 19 characters, so a longer code never matches.
        if (r.EmployeeCode.Str() == code) {
            CurrentEmployeeName = r.EmployeeName.Str();
            return true;
        }
    }
    return false;
}

std::string TEmployeesManager::GetCurrentEmployeeName() const {
    std::lock_guard<std::mutex> data(DataLock);
    return CurrentEmployeeName;
}

void TEmployeesManager::ReloadCatalog() {
    bool renameFailed = false;
    {
        std::lock_guard<std::mutex> data(DataLock);
        std::string name;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock);
            // With nothing pending the working file is read again.
            if (PendingName.empty()) PendingName = kWorkingName;
            CurrentName = PendingName;
            PendingName.clear();
            name = CurrentName;
        }
        // The file on disk may carry the name in other letter case: a found "EMPLOYEES.DAT"
        // differs from kWorkingName and so goes through the rename below, after which ReadFile can
        // use the exact name.
        if (name == kWorkingName) {
            std::string found = FindFileNoCase(Folder, kWorkingName);
            if (!found.empty()) name = found;
        }
        if (name != kWorkingName) {
            // The file in use is not deleted first: this one rename replaces it,
            // so a failed rename leaves the old list's file in place.
            bool renamed = plat::RenameReplace(JoinPath(Folder, name), JoinPath(Folder, kWorkingName));
            {
                std::lock_guard<std::recursive_mutex> guard(Lock);
                CurrentName = kWorkingName;
            }
            if (renamed) plat::SyncDir(plat::MapWindowsPath(Folder));
            else renameFailed = true;
        }
        if (!renameFailed) ReadFile(kWorkingName);
    }
    // The note is raised after the list's lock is released, so a look-up on
    // the GUI thread never waits for it.
    if (renameFailed) ShowError("Ошибка при обновлении каталога сотрудников !");
}

std::string TEmployeesManager::AcceptFile(const std::string& name) {
    return LowerAscii(name) == ArrivingName ? Folder : std::string();
}

void TEmployeesManager::FileArrived(const std::string& name) {
    RecordPending(PendingName, name);
    ReloadCatalog();
}

std::vector<TEmployeeRecord> TEmployeesManager::GetEmployees() const {
    std::lock_guard<std::mutex> data(DataLock);
    return Employees;
}

// Empty until the first ReloadCatalog, since the constructor leaves it unset.
std::string TEmployeesManager::GetCurrentName() const {
    return LockedName(CurrentName);
}

std::string TEmployeesManager::GetPendingName() const {
    return LockedName(PendingName);
}
