// A fresh program folder per test and a recording view for the notes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "RecordingView.h"

// Gives a catalogue test its own temporary folder, helpers that write and read files there byte
// for byte, and the texts of the error notes.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in this very string, so it must be writable and
        // becomes the real folder name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "catalogs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing, so clean-up cannot
        // fail a test.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    std::string Path(const std::string& name) const { return (std::filesystem::path(Dir) / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps CR LF and Windows-1251 bytes as given.
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    // A set makes comparisons independent of directory order.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir)) names.insert(e.path().filename().string());
        return names;
    }
    std::vector<std::string> Errors() const { return View.NoteTexts(nkError); }

    std::string Dir;
    TRecordingView View;
};
