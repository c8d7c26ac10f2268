#include "ShowNote.h"

#include "CashPrcs.h"
#include "POSStat.h"

bool CommandsEnabled = true;

bool ShowNoteDialog(TNoteKind kind, const std::string& text) { return PosView().Note(kind, text); }

void ShowInfo(const std::string& text) {
    // Only a state that was pushed is popped: with a full stack the note is
    // shown in the current state and that state stays.
    const bool pushed = PushPosState(psMessage);
    ShowNoteDialog(nkInformation, text);
    if (pushed) PopPosState();
}

void ShowError(const std::string& text) {
    CommandsEnabled = false;
    ShowNoteDialog(nkError, text);
    CommandsEnabled = true;
}

bool AskYesNo(const std::string& text) { return ShowNoteDialog(nkQuestion, text); }

void ConfirmCloseCheck() {
    if (AskYesNo("Завершить чек ?"))
        SendPosCommand(pcEnter, nullptr, 0);
    else
        SendPosCommand(pcEscape, nullptr, 0);
}
