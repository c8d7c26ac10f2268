// Text reports of a shift for the back office: the shift's counters, ten money
// totals by payment means and one block of lines per stored document, written
// as Windows-1251 text into "otchet" under the reports folder, with a copy
// under the copies folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TSessionManager;
class THistoryManager;
struct TShiftRecord;

// Receives the report's messages (UTF-8) in order: how the administrator
// form's message list is filled. An empty function means no message list.
using TReportMessages = std::function<void(const std::string& text)>;

// The two folders of the reports, as the settings hold them (Windows-1251,
// Windows or POSIX paths); empty: not set.
struct TReportFolders {
    std::string Reports;
    std::string Copies;
};
// The folders of PosSettings.
TReportFolders SettingsReportFolders();

// Writes the report of the shift file open in `shiftFile` (an X report, or a
// T report when `final` is set) and its copy. True when the report file was
// written into the reports folder, whatever became of the copy. A T report
// with no shift open writes nothing and answers false.
bool WriteShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, bool final);
bool WriteShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, bool final,
                      const TReportFolders& folders);

// The interim (T) report of the current shift for "0.dat": the shift file is
// read through a read-only view of its own, as it stood after its last
// completed write. No shift held: nothing is written, false.
bool WriteInterimReport(const THistoryManager& history);
bool WriteInterimReport(const THistoryManager& history, const TReportFolders& folders);

// The report file's name: "X" + yymmdd of the last document, or "T" + the run
// sequence number + mmdd; then the desk number and "." + three digits of the shift.
std::string ReportFileName(const TShiftRecord& header, bool final, std::uint8_t sequence);

// Raises the T reports' run sequence number (1..99, then 1 again) and answers it.
std::uint8_t NextReportSequence();

// The whole report text (Windows-1251, CR LF lines) of the open shift file.
// False when the walk of the file broke off at damage: the text then holds
// what was walked, `documents` how many documents that was.
bool BuildShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, std::string& text);
bool BuildShiftReport(TSessionManager& shiftFile, const TReportMessages& messages, std::string& text,
                      int& documents);
