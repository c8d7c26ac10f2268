// The four notes of the workstation. Texts are UTF-8, shown unchanged.
// GUI thread only: code on another thread hands the call over first
// (plat::GuiMarshaller().RunBlocking).
#pragma once
#include <string>
#include "PosView.h"

// False exactly while an error note is open; the command gate reads it.
extern bool CommandsEnabled;

// The shared builder: true when the note was closed by its first button.
bool ShowNoteDialog(TNoteKind kind, const std::string& text);
// Information: psMessage is current while the note is open.
void ShowInfo(const std::string& text);
// Error: every POS command is refused while the note is open.
void ShowError(const std::string& text);
// Question: true for "Да".
bool AskYesNo(const std::string& text);
// "Завершить чек ?": sends pcEnter for "Да", pcEscape otherwise.
void ConfirmCloseCheck();
