// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TTestFolder {
public:
    // `tag` names the folder ("torvane-<tag>-XXXXXX") so a left-over one tells whose it was.
    explicit TTestFolder(const std::string& tag = "test") {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/torvane-" + tag + "-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        Path = made ? made : "";
    }
    ~TTestFolder() {
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    std::string Path;
};
