// A PosView that records every call and answers prompts from a script: how an
// engine test plays the cashier.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "PosView.h"

struct TRecordedNote {
    TNoteKind Kind;
    std::string Text;
};

class TRecordingView : public TPosView {
public:
    TRecordingView() { SetPosView(this); }
    ~TRecordingView() override { SetPosView(nullptr); }

    std::vector<TRecordedNote> Notes;
    std::vector<std::string> PlainBoxes;
    std::vector<std::pair<TPosState, TPosState>> States;  // (new, old)
    std::vector<std::string> Progress;
    int WaitCursorOn = 0;
    int QuitCalls = 0;
    // Answers for notes, first in first out; an empty script answers true.
    std::deque<bool> Answers;
    // Runs while a note is open (e.g. to send a nested POS command).
    std::function<void(const TRecordedNote&)> OnNote;

    bool Note(TNoteKind kind, const std::string& text) override {
        Notes.push_back({kind, text});
        if (OnNote) OnNote(Notes.back());
        if (Answers.empty()) return true;
        bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void PlainErrorBox(const std::string& text) override { PlainBoxes.push_back(text); }
    void ShowPosState(TPosState s, TPosState old) override { States.emplace_back(s, old); }
    void SetWaitCursor(bool on) override { WaitCursorOn += on ? 1 : -1; }
    void ProgressOpen(const std::string& c, int max) override { Progress.push_back("open:" + c + ":" + std::to_string(max)); }
    void ProgressStep(int p) override { Progress.push_back("step:" + std::to_string(p)); }
    void ProgressClose() override { Progress.push_back("close"); }
    void Quit() override { ++QuitCalls; }

    // Texts of the notes of one kind, in order.
    std::vector<std::string> NoteTexts(TNoteKind kind) const {
        std::vector<std::string> r;
        for (auto& n : Notes) if (n.Kind == kind) r.push_back(n.Text);
        return r;
    }
};
