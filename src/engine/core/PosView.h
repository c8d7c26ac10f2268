// The one interface through which the engine reaches the screens. The engine
// decides what is shown; an implementation shows it. Texts are UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include "Cmds.h"

using TNoteKind = std::uint8_t;
enum : TNoteKind { nkInformation = 0, nkError = 1, nkQuestion = 2 };

// A list of text lines (the sale screen's receipt list, the return form's list).
class ITextList {
public:
    virtual ~ITextList() = default;
    virtual void Insert(int index, const std::string& text) = 0;
    virtual void Replace(int index, const std::string& text) = 0;
    virtual void Remove(int index) = 0;
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    virtual std::string Line(int index) const = 0;
    virtual int TopIndex() const = 0;
    virtual void SetTopIndex(int index) = 0;
    virtual int Selected() const = 0;   // -1 when none
    virtual void SetSelected(int index) = 0;
    virtual void RepaintNow() = 0;
};

class TPosView {
public:
    virtual ~TPosView() = default;

    // A modal note; true when closed with its first button ("Продолжить" / "Да").
    virtual bool Note(TNoteKind kind, const std::string& text) = 0;
    // The plain message box (no owner, error icon, OK) used by the state stack.
    virtual void PlainErrorBox(const std::string& text) = 0;
    // The view layer's reaction to a POS state change.
    virtual void ShowPosState(TPosState state, TPosState old) = 0;
    // Wait cursor while a device command is on the bus.
    virtual void SetWaitCursor(bool on) = 0;
    // The progress box while a catalogue loads.
    virtual void ProgressOpen(const std::string& caption, int max) = 0;
    virtual void ProgressStep(int position) = 0;
    virtual void ProgressClose() = 0;
    // Ask the application to end its message loop.
    virtual void Quit() = 0;
    // The sale screen's receipt list; nullptr where there is none.
    virtual ITextList* ReceiptList() { return nullptr; }
    // The return form's list; nullptr where there is none.
    virtual ITextList* ReturnList() { return nullptr; }
};

// A view that shows nothing and answers every note with `answer` (the
// silent default answers false; a run that takes every default answers true).
class TSilentPosView final : public TPosView {
public:
    explicit TSilentPosView(bool answer = false) : Answer(answer) {}
    bool Note(TNoteKind, const std::string&) override { return Answer; }
    void PlainErrorBox(const std::string&) override {}
    void ShowPosState(TPosState, TPosState) override {}
    void SetWaitCursor(bool) override {}
    void ProgressOpen(const std::string&, int) override {}
    void ProgressStep(int) override {}
    void ProgressClose() override {}
    void Quit() override {}

private:
    bool Answer;
};

// The current view: never null (a silent default answers every call).
TPosView& PosView();
// Installs a view (nullptr restores the silent default). Not owned.
void SetPosView(TPosView* view);
