// Recording stand-ins for the screens' text lists (RecordingList.h) and
// captions, and small helpers that count characters of UTF-8 lines.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PosView.h"
#include "RecordingList.h"
#include "ScreenView.h"

namespace viewtest {

using ::TRecordingList;

// Captions by form and name, visibility changes and repaints, in order.
class TRecordingForms : public IScreenForms {
public:
    std::map<std::pair<TScreenForm, std::string>, std::string> Captions;
    std::vector<std::string> Events;

    void SetCaption(TScreenForm form, const std::string& name, const std::string& text) override {
        Captions[{form, name}] = text;
        Events.push_back("caption " + std::to_string(form) + " " + name + "=" + text);
    }
    void SetFormVisible(TScreenForm form, bool visible) override {
        Events.push_back((visible ? "show " : "hide ") + std::to_string(form));
    }
    void RepaintNow(TScreenForm form, const std::string& name) override {
        Events.push_back("repaint " + std::to_string(form) + (name.empty() ? "" : " " + name));
    }
    std::string Caption(TScreenForm form, const std::string& name) const {
        auto it = Captions.find({form, name});
        return it == Captions.end() ? std::string() : it->second;
    }
};

// Characters (code points) of a UTF-8 text.
inline int Chars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

const std::string kDashes57(57, '-');

}  // namespace viewtest
