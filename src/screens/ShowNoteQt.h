// The note dialog on the screen: a region dialog with the kind's system icon,
// the text in a 12-point bold font and one or two flat touch buttons.
#pragma once
#include <QFont>
#include <memory>
#include <string>

#include "PosView.h"
#include "QvDialogs.h"

namespace scr {

// The notes' own font: 12 points, bold.
QFont NoteFont();

// Builds one note, not yet shown: "Image", the text label, "btnYes" and for
// a question "btnNo", sized and placed from the text, centred on the screen.
// The text is UTF-8; each CR LF starts a new line. A note is never wider than
// the screen (`screenWidth`, 0: the primary screen's): a text too wide for it
// is wrapped to the screen's width, and the note grows in height instead.
std::unique_ptr<TfRgnDialog> CreateNoteDialog(TNoteKind kind, const std::string& text, const QFont& font,
                                              int screenWidth = 0);

// Builds the note, shows it modally and frees it; true when it was closed by
// "btnYes" ("Продолжить" or "Да").
bool ShowNoteDialog(TNoteKind kind, const std::string& text);

}  // namespace scr
