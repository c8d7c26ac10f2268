#include "ShowNote.h"

#include "CashPrcs.h"
#include "CmdWindow.h"
#include "POSStat.h"

bool CommandsEnabled = true;

bool ShowNoteDialog(TNoteKind kind, const std::string& text) { return PosView().Note(kind, text); }

void ShowInfo(const std::string& text) {
    // A note raised on a worker thread is shown by the GUI thread once it
    // gets to it; the worker does not wait for the cashier.
    if (plat::OnWorkerThread()) {
        plat::GuiMarshaller().Post([text] { ShowInfo(text); });
        return;
    }
    // Only a state that was pushed is popped: with a full stack the note is
    // shown in the current state and that state stays.
    const bool pushed = PushPosState(psMessage);
    ShowNoteDialog(nkInformation, text);
    if (pushed) PopPosState();
}

void ShowError(const std::string& text) {
    if (plat::OnWorkerThread()) {
        plat::GuiMarshaller().Post([text] { ShowError(text); });
        return;
    }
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
