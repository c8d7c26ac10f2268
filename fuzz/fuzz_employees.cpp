// The employee catalogue "employees.txt" as it arrives and is reloaded, then
// look-ups of codes taken from its own lines.
#include <string>

#include "FuzzSupport.h"
#include "unEmplMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Clear();
    const std::string_view input = fuzz::Bytes(data, size);
    fuzz::WriteFile(fuzz::PathOf("employees.txt"), input);
    TEmployeesManager m(fuzz::Folder());
    m.FileArrived("employees.txt");
    m.ReloadCatalog();
    for (const TEmployeeRecord& e : m.GetEmployees()) {
        const std::string code(e.EmployeeCode.Str());
        if (!code.empty()) FUZZ_CHECK(m.FindEmployee(code));
    }
    m.FindEmployee(std::string(input.substr(0, input.find('$'))));
    m.GetCurrentEmployeeName();
    return 0;
}
