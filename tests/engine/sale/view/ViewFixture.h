// Recording stand-ins for the screens' text lists and captions, and small
// helpers that count characters of UTF-8 lines.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PosView.h"
#include "ScreenView.h"

namespace viewtest {

// A list box: the lines, the top index and one selected line. An index out of
// range is a test failure, not a silent no-op, so a wrong position shows.
class TRecordingList : public ITextList {
public:
    std::vector<std::string> Lines;
    int Top = 0;
    int Sel = -1;
    int Repaints = 0;

    void Insert(int index, const std::string& text) override {
        if (index < 0 || index > Count()) {
            ADD_FAILURE() << "insert at " << index << " of " << Count();
            return;
        }
        Lines.insert(Lines.begin() + index, text);
    }
    void Replace(int index, const std::string& text) override {
        if (index < 0 || index >= Count()) {
            ADD_FAILURE() << "replace at " << index << " of " << Count();
            return;
        }
        Lines[static_cast<std::size_t>(index)] = text;
    }
    void Remove(int index) override {
        if (index < 0 || index >= Count()) {
            ADD_FAILURE() << "remove at " << index << " of " << Count();
            return;
        }
        Lines.erase(Lines.begin() + index);
    }
    void Clear() override {
        Lines.clear();
        Top = 0;
        Sel = -1;
    }
    int Count() const override { return static_cast<int>(Lines.size()); }
    std::string Line(int index) const override { return Lines.at(static_cast<std::size_t>(index)); }
    int TopIndex() const override { return Top; }
    void SetTopIndex(int index) override { Top = index; }
    int Selected() const override { return Sel; }
    void SetSelected(int index) override { Sel = index; }
    void RepaintNow() override { ++Repaints; }
};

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
