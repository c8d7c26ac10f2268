#include "StForm6.h"

const TStartGeometry StartGeometry640 = {
    /*Client*/ {632, 453},
    /*LabelFontHeight*/ 24,
    // Moved up under the buttons so that the hint stays inside the smaller form.
    /*Label8Pos*/ {40, 420},
    /*Label8FontHeight*/ 16,
    /*Image1*/ {312, 16, 289, 129},
    /*btnAutorize*/ {433, 368, 166, 41},
    /*btnExit*/ {33, 368, 166, 41},
    /*ButtonFontHeight*/ 19,
};

TStartForm640::TStartForm640(QWidget* parent) : TStartForm800(StartGeometry640, parent) {
    setObjectName(QStringLiteral("StartForm640"));
}

std::unique_ptr<TStartForm800> CreateStartForm(std::uint8_t screenClass, QWidget* parent) {
    if (screenClass == 0) return std::make_unique<TStartForm640>(parent);
    return std::make_unique<TStartForm800>(parent);
}
