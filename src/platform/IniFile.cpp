/*
 * Reads a settings text into an ordered list of key and value pairs and answers lookups on it.
 * Load takes the whole file into memory and hands it to Parse, which cuts it into lines and
 * appends the accepted ones to Items; Get and Has then scan that list. Repeated keys all stay in
 * the list, and Get settles them by searching from the end.
 */
#include "IniFile.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>
#include <filesystem>

namespace plat {
namespace {

std::string_view Trim(std::string_view s) {
    // The cast is needed: isspace is undefined for a negative char, which a byte above 0x7F is
    // where char is signed.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool TIniFile::Load(const std::string& path) {
    Items.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    Parse(all.str());
    return true;
}

void TIniFile::Parse(std::string_view text) {
    Items.clear();
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        // The file is opened in binary mode, so a Windows line still ends in '\r' here; Trim takes
        // it off.
        std::string_view line = Trim(text.substr(0, eol));
        // Without a final newline eol is npos, and eol + 1 would wrap to 0 and give the same text
        // again without end; the rest is emptied instead.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (key.empty())
            continue;
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". An empty value is
        // stored too, so Get then returns an empty text and not the fallback.
        Items.emplace_back(std::string(key), std::string(Trim(line.substr(eq + 1))));
    }
}

std::string TIniFile::Get(std::string_view key, std::string_view fallback) const {
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        if (SameKey(it->first, key))
            return it->second;
    return std::string(fallback);
}

bool TIniFile::Has(std::string_view key) const {
    for (const auto& item : Items)
        if (SameKey(item.first, key))
            return true;
    return false;
}

}  // namespace plat
