// The type faces of the forms. The forms are laid out in pixels for the faces
// they were designed with (Arial, MS Sans Serif, Courier New, ...); each of
// those is shown in a free face with the same metrics, installed from the
// system's packages, so that every caption keeps the width the layout gives
// it. The mapping lives here and nowhere else.
#pragma once
#include <QFont>
#include <QString>

// The installed face that stands for a design face (letter case ignored);
// an unknown name is kept as it is.
QString FormFontFamily(const QString& designFamily);

// A font of a design face, `pixels` high (the form resources' negative
// heights) or `points` high.
QFont FormFont(const QString& designFamily, int pixels, bool bold = false);
QFont FormFontPoints(const QString& designFamily, int points, bool bold = false);

// The workstation's default face, which every control without a face of its
// own takes (the forms' MS Sans Serif, 11 pixels), and with it every dialog
// the workstation hosts (the drivers' settings and error dialogs).
QFont WorkstationFont();

// The widest face that a label of `font` may take for `text` within `width`
// pixels: the font itself when the text fits, else the same face made smaller
// until it does (never below 6 pixels).
QFont FontFitting(const QFont& font, const QString& text, int width);
