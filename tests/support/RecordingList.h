// A recording stand-in for a screen's text list (the receipt list, the return
// form's list).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PosView.h"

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
