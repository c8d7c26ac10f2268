// The employee catalogue "employees.txt" ("employees.dat" once in use): the
// code on an employee's card and the employee's name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Notifier.h"

// A length-prefixed text of at most N characters (Windows-1251).
template <std::size_t N>
struct TShortText {
    std::uint8_t Length = 0;
    char Text[N] = {};

    void Assign(std::string_view s) {
        Length = static_cast<std::uint8_t>(s.size() < N ? s.size() : N);
        std::memcpy(Text, s.data(), Length);
    }
    std::string Str() const { return std::string(Text, Length); }
};

struct TEmployeeRecord {
    TShortText<19> EmployeeCode;
    TShortText<50> EmployeeName;
};
static_assert(sizeof(TEmployeeRecord) == 71);
static_assert(offsetof(TEmployeeRecord, EmployeeName) == 20);

class TEmployeesManager : public TNotifyObject {
public:
    static constexpr const char* ArrivingName = "employees.txt";

    // Reads "employees.dat" from `folder` at once (an empty list when it is missing).
    explicit TEmployeesManager(std::string folder);

    // The first employee whose code equals `code` exactly; its name becomes the
    // current employee name. False for an empty code or no match (the current
    // name then stays).
    bool FindEmployee(const std::string& code);
    // The name found by the last successful FindEmployee (Windows-1251).
    std::string GetCurrentEmployeeName() const;

    // Takes a pending file into use, or reads the working file again. Safe on
    // the GUI thread and the watcher thread at once: a reload never overlaps a
    // look-up or another reload.
    void ReloadCatalog();

    // Watcher thread: claims "employees.txt" and takes it into use at once.
    std::string AcceptFile(const std::string& name) override;
    void FileArrived(const std::string& name) override;

    // A copy of the list, in file order.
    std::vector<TEmployeeRecord> GetEmployees() const;
    std::string GetCurrentName() const;
    std::string GetPendingName() const;

private:
    // Reads the working file into the list; false when it cannot be read.
    bool ReadFile(const std::string& name);

    mutable std::mutex DataLock;  // Employees, CurrentEmployeeName and the reload sequence
    std::vector<TEmployeeRecord> Employees;
    std::string CurrentEmployeeName;
    std::string PendingName;
    std::string CurrentName;
};
