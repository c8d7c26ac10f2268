// A tiny key=value settings file: one "key=value" per line; blank lines,
// "[section]" lines and lines starting with ";" or "#" are skipped; keys are
// compared without case; the last entry of a key wins. A missing file reads
// as empty, so every key falls back to its default.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class TIniFile {
public:
    // False only when the file exists and cannot be read.
    bool Load(const std::string& path);
    void Parse(std::string_view text);
    // The value of `key`, or `fallback` when there is none.
    std::string Get(std::string_view key, std::string_view fallback = {}) const;
    bool Has(std::string_view key) const;
    // Entries in file order, keys as written, values trimmed.
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return Items; }

private:
    std::vector<std::pair<std::string, std::string>> Items;
};

}  // namespace plat
