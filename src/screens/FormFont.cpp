#include "FormFont.h"

#include <QFontMetrics>
#include <QStringList>

namespace {
struct TFaceMap {
    const char* Design;
    const char* Installed;
    QFont::StyleHint Hint;
};

// Liberation Sans, Serif and Mono share the advance widths of Arial, Times New
// Roman and Courier New; MS Sans Serif, the forms' default face, is shown in
// the sans face, and the symbol face's arrows come as Unicode arrows of it.
constexpr TFaceMap kFaces[] = {
    {"Arial", "Liberation Sans", QFont::SansSerif},
    {"MS Sans Serif", "Liberation Sans", QFont::SansSerif},
    {"Microsoft Sans Serif", "Liberation Sans", QFont::SansSerif},
    {"Tahoma", "Liberation Sans", QFont::SansSerif},
    {"Wingdings", "Liberation Sans", QFont::SansSerif},
    {"Times New Roman", "Liberation Serif", QFont::Serif},
    {"Courier New", "Liberation Mono", QFont::Monospace},
};

const TFaceMap* FaceOf(const QString& design) {
    for (const TFaceMap& f : kFaces)
        if (design.compare(QLatin1String(f.Design), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QFont MakeFont(const QString& design) {
    QFont font;
    if (const TFaceMap* f = FaceOf(design)) {
        font.setFamilies(QStringList{QString::fromLatin1(f->Installed), design});
        font.setStyleHint(f->Hint);
    } else {
        font.setFamily(design);
    }
    return font;
}
}  // namespace

QString FormFontFamily(const QString& designFamily) {
    const TFaceMap* f = FaceOf(designFamily);
    return f ? QString::fromLatin1(f->Installed) : designFamily;
}

QFont FormFont(const QString& designFamily, int pixels, bool bold) {
    QFont font = MakeFont(designFamily);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont FormFontPoints(const QString& designFamily, int points, bool bold) {
    QFont font = MakeFont(designFamily);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QFont WorkstationFont() { return FormFont(QStringLiteral("MS Sans Serif"), 11); }

QFont FontFitting(const QFont& font, const QString& text, int width) {
    QFont fitted = font;
    if (text.isEmpty() || width <= 0) return fitted;
    int pixels = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontMetrics(fitted).height();
    while (pixels > 6 && QFontMetrics(fitted).horizontalAdvance(text) > width) fitted.setPixelSize(--pixels);
    return fitted;
}
