#include "ScrCfg.h"

#include <cstring>
#include <string_view>

#include "DateTime.h"
#include "FilesLib.h"
#include "ShowNote.h"

TScreenSections ScreenSections;

namespace {

const char kWorkingName[] = "screen.dat";
constexpr std::size_t kLineMin = 70;

// A non-negative decimal number with leading blanks allowed; -1 when the field
// is anything else (a trailing blank included).
int ParseField(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return -1;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return negative && v != 0 ? -1 : v;
}

// Six hexadecimal digits as the colour value; 0 when the field is not hexadecimal.
std::uint32_t ParseColour(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return 0;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

void CopyText(char* dest, std::size_t size, std::string_view text) {
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// Monday = 1 .. Sunday = 7 for today.
int TodayIndex() {
    int dow = plat::DecodeDateTime(plat::NowDateTime()).DayOfWeek;  // 1 = Sunday
    return (dow + 5) % 7 + 1;
}

void ParseLine(std::string_view line, int weekday, std::vector<std::unique_ptr<TScreenPage>>& byNumber) {
    if (line.size() < kLineMin) return;
    int page = ParseField(line.substr(0, 2));
    int row = ParseField(line.substr(2, 2));
    int col = ParseField(line.substr(4, 2));
    if (page < 0 || row < 0 || col < 0) return;
    if (line[static_cast<std::size_t>(62 + weekday)] != '1') return;
    if (page < 1) return;
    if (byNumber.size() < static_cast<std::size_t>(page) + 1) byNumber.resize(static_cast<std::size_t>(page) + 1);
    std::unique_ptr<TScreenPage>& entry = byNumber[static_cast<std::size_t>(page) - 1];
    if (!entry) {
        entry = std::make_unique<TScreenPage>();
        entry->Number = page;
    }
    const std::uint32_t colour = ParseColour(line.substr(7, 6));
    const std::uint32_t fontColour = ParseColour(line.substr(14, 6));
    const std::string_view code = Trim(line.substr(21, 13));
    const std::string_view caption = Trim(line.substr(35, 27));
    if (row == 0 && col == 0) {
        for (auto& r : entry->Buttons)
            for (auto& b : r) b.reset();
        entry->PanelColor = colour;
        entry->FontColor = fontColour;
        CopyText(entry->Caption, sizeof entry->Caption, caption);
    } else if (row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenColumns) {
        std::unique_ptr<TScreenButton>& button = entry->Buttons[row - 1][col - 1];
        if (!button) button = std::make_unique<TScreenButton>();
        button->Color = colour;
        button->FontColor = fontColour;
        CopyText(button->Caption, sizeof button->Caption, caption);
        CopyText(button->ItemCode, sizeof button->ItemCode, code);
    }
}

// Moves the rows with buttons up and the buttons of each row left, in order;
// false when the page has no button at all.
bool PackPage(TScreenPage& page) {
    int toRow = 0;
    for (int r = 0; r < kScreenRows; ++r) {
        int toCol = 0;
        for (int c = 0; c < kScreenColumns; ++c) {
            if (!page.Buttons[r][c]) continue;
            if (toRow != r || toCol != c) page.Buttons[toRow][toCol] = std::move(page.Buttons[r][c]);
            ++toCol;
        }
        if (toCol > 0) ++toRow;
    }
    return toRow > 0;
}

}  // namespace

bool TScreenManager::LoadScreen(TScreenSections& pages, const std::string& fileName, bool packButtons) {
    const int weekday = TodayIndex();
    // The name is taken in the manager's folder; the process's working folder stays as it is.
    std::string name = FindFileNoCase(Folder, LowerAscii(fileName));
    if (name.empty()) return false;
    std::string text;
    if (!plat::ReadWholeFile(JoinPath(Folder, name), text)) return false;

    std::vector<std::unique_ptr<TScreenPage>> byNumber;  // page p at position p - 1
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) rest = std::string_view();
        else rest = rest.substr(end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1));
        ParseLine(line, weekday, byNumber);
    }

    TScreenSections result;
    for (auto& page : byNumber) {
        if (!page) continue;
        if (packButtons && !PackPage(*page)) continue;
        result.push_back(std::move(page));
    }
    pages.swap(result);
    return true;
}

std::string TScreenManager::AcceptFile(const std::string& name) {
    return LowerAscii(name) == "screen.txt" ? Folder : std::string();
}

void TScreenManager::FileArrived(const std::string& name) {
    RecordPending(PendingName, name);
    ApplyNewFile();
}

void TScreenManager::ApplyNewFile() {
    std::string name;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock);
        if (PendingName.empty()) return;
        CurrentName = PendingName;
        PendingName.clear();
        name = CurrentName;
    }
    if (name == kWorkingName) return;
    // The layout in use is not deleted first: this one rename replaces it, so a
    // load on the GUI thread reads either the old or the new file whole, and a
    // failed rename leaves the old layout.
    bool renamed = plat::RenameReplace(JoinPath(Folder, name), JoinPath(Folder, kWorkingName));
    {
        std::lock_guard<std::recursive_mutex> guard(Lock);
        CurrentName = kWorkingName;
    }
    if (!renamed) {
        ShowError("Ошибка при обновлении конфигурации экрана !");
        return;
    }
    plat::SyncDir(plat::MapWindowsPath(Folder));
}

std::string TScreenManager::GetCurrentName() const {
    return LockedName(CurrentName);
}

std::string TScreenManager::GetPendingName() const {
    return LockedName(PendingName);
}
