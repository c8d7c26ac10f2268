// Catalogue lines in the fixed-column layout, and a program folder per test
// with a recording view for the notes and the progress box.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "DateTime.h"
#include "ItemsMng.h"
#include "RecordingView.h"
#include "TempDir.h"

// One catalogue line: 6 unread characters, the code left-aligned in 13, the
// name in 50, the price right-aligned in 15, then the tail and CR LF.
inline std::string CatLine(const std::string& code, const std::string& name, const std::string& price,
                           const std::string& tail = "", const std::string& eol = "\r\n") {
    std::string line = "000001";
    line += (code + std::string(13, ' ')).substr(0, 13);
    line += (name + std::string(50, ' ')).substr(0, 50);
    std::string p = std::string(15, ' ') + price;
    line += p.substr(p.size() - 15);
    return line + tail + eol;
}

// A date-time on 15.03.2024 at the given time of day.
inline double At(int h, int m, int s, int ms = 0) {
    return plat::EncodeDateTime({2024, 3, 15, h, m, s, ms, 0});
}

inline std::int64_t Key(std::int64_t digits, std::int64_t number) { return digits * CodeLengthFactor + number; }

class ItemsTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TRecordingView View;

    std::unique_ptr<TItemsManager> Make() { return std::make_unique<TItemsManager>(Dir.path()); }
    // A manager over a folder holding one catalogue file.
    std::unique_ptr<TItemsManager> MakeWith(const std::string& lines,
                                            const std::string& name = "X20240101_120000.dat") {
        Dir.Write(name, lines);
        return Make();
    }
};
