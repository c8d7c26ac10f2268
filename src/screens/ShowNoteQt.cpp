#include "ShowNoteQt.h"

#include <QApplication>
#include <algorithm>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include "QvFlatButton.h"
#include "FormFont.h"

namespace scr {

namespace {

// How much wider a note is than its text.
constexpr int kNoteMarginWidth = 100;

QStyle::StandardPixmap IconOf(TNoteKind kind) {
    switch (kind) {
        case nkError: return QStyle::SP_MessageBoxCritical;
        case nkQuestion: return QStyle::SP_MessageBoxQuestion;
        default: return QStyle::SP_MessageBoxInformation;
    }
}

// Line breaks as the text's author meant them: CR LF, and a lone CR or LF.
QString NoteText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

TQvFlatButton* AddButton(TfRgnDialog* dialog, const char* name, const char* caption, int result, int left, int width) {
    auto* b = new TQvFlatButton(dialog);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(caption));
    b->SetShape(qbsRoundRect);
    b->SetBorderWidth(1);
    b->setFont(dialog->font());
    const QColor face = dialog->palette().color(QPalette::Window);
    b->SetColor(face);
    b->SetDownColor(face);
    b->SetFocusRectColor(Qt::black);
    b->SetBorderColor(Qt::black);
    b->SetModalResult(result);
    b->setGeometry(left, dialog->height() - 60, width, 46);
    return b;
}

}  // namespace

QFont NoteFont() {
    // The system's message face.
    return FormFontPoints(QStringLiteral("MS Sans Serif"), 12, true);
}

std::unique_ptr<TfRgnDialog> CreateNoteDialog(TNoteKind kind, const std::string& text, const QFont& font,
                                              int screenWidth) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screenWidth <= 0 && screen) screenWidth = screen->geometry().width();
    auto dialog = std::make_unique<TfRgnDialog>();
    dialog->setFont(font);

    auto* image = new QLabel(dialog.get());
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(10, 10, 32, 32);
    image->setPixmap(QApplication::style()->standardIcon(IconOf(kind)).pixmap(32, 32));

    // Plain text: a goods name with '<' in it is shown as it is.
    auto* label = new QLabel(dialog.get());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(dialog->font());
    label->setText(NoteText(text));
    label->adjustSize();
    if (screenWidth > 0 && label->width() + kNoteMarginWidth > screenWidth) {
        // Too wide for the screen: the text wraps within it. A word longer
        // than a line (a path) may break after its separators, where a line
        // can end without loss.
        const int lwWrapped = std::max(screenWidth - kNoteMarginWidth, 1);
        const QFontMetrics fm(label->font());
        const QStringList words = label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (std::any_of(words.begin(), words.end(), [&](const QString& w) { return fm.horizontalAdvance(w) > lwWrapped; })) {
            QString wrapped = label->text();
            wrapped.replace(QStringLiteral("/"), QStringLiteral("/\u200B"));
            wrapped.replace(QStringLiteral("\\"), QStringLiteral("\\\u200B"));
            label->setText(wrapped);
        }
        label->setWordWrap(true);
        label->resize(lwWrapped, label->heightForWidth(lwWrapped));
    }
    const int lw = label->width(), lh = label->height();

    // Everything follows from the text's size (integer division toward zero).
    const int w = lw + kNoteMarginWidth, h = lh + 150;
    dialog->setFixedSize(w, h);
    label->move(w / 2 - lw / 2 + 10, h / 2 - lh / 2 - 40);

    if (screen) {
        const QRect s = screen->geometry();
        dialog->move(s.x() + (s.width() - w) / 2, s.y() + (s.height() - h) / 2);
    }

    TQvFlatButton* yes;
    if (kind == nkQuestion) {
        yes = AddButton(dialog.get(), "btnYes", "Да", mrOk, (w / 2) / 2 - 50, 101);
        AddButton(dialog.get(), "btnNo", "Нет", mrCancel, (w / 2) / 2 + w / 2 - 50, 101);
    } else {
        yes = AddButton(dialog.get(), "btnYes", "Продолжить", mrOk, w / 2 - 75, 151);
    }
    yes->setDefault(true);
    yes->setFocus();
    return dialog;
}

bool ShowNoteDialog(TNoteKind kind, const std::string& text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QFont font = NoteFont();
    std::unique_ptr<TfRgnDialog> dialog = CreateNoteDialog(kind, text, font);
    return dialog->exec() == mrOk;
}

}  // namespace scr
