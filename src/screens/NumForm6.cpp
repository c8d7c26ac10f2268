/*
 * Builds the keypad in the size the screen class selects; the small form only passes its own
 * figures to the shared constructor, while the key table follows the global ScreenClass.
 */
#include "NumForm6.h"

const TNumInputGeometry NumInputGeometry640 = {
    /*Client*/ {226, 385},
    /*Panel1*/ {23, 14, 180, 35},
    /*Display*/ {1, 1, 178, 33},
    /*DisplayFontHeight*/ 24,
};

TNumInputForm640::TNumInputForm640(QWidget* parent) : TNumInputForm800(NumInputGeometry640, parent) {
    setObjectName(QStringLiteral("NumInputForm640"));
}

std::unique_ptr<TNumInputForm800> CreateNumInputForm(std::uint8_t screenClass, QWidget* parent) {
    if (screenClass == 0) return std::make_unique<TNumInputForm640>(parent);
    return std::make_unique<TNumInputForm800>(parent);
}
