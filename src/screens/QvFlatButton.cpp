/*
 * Draws a push button from scratch and tracks whether it is the active button of its window.
 * Focus, show and paint events all lead to one test, ComputeActive, whose last answer is kept in
 * FIsActiveButton. Painting builds the face, border and caption in a pixmap, copies it to the
 * widget and then draws the focus mark over it. A click can also end the surrounding dialog with
 * the button's modal result.
 */
#include "QvFlatButton.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

QColor TQvFlatButton::BtnFaceColor() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Button); }

QColor TQvFlatButton::WindowFrameColor() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Shadow); }

// The down and focus colours start equal to the face colour, so with the defaults a press changes
// no colour and the focus mark blends into the face.
TQvFlatButton::TQvFlatButton(QWidget* parent)
    : QPushButton(parent),
      FColor(BtnFaceColor()),
      FBorderColor(WindowFrameColor()),
      FDownColor(BtnFaceColor()),
      FFocusRectColor(BtnFaceColor()) {
    // Qt calls slots in the order they were connected, so this one, connected during construction,
    // ends the dialog before handlers that are connected to clicked later get to run.
    connect(this, &QPushButton::clicked, this, &TQvFlatButton::Clicked);
    // The active button changes whenever the focus moves inside the window.
    if (qApp)
        FFocusWatch =
            connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { UpdateActiveState(); });
}

TQvFlatButton::~TQvFlatButton() { disconnect(FFocusWatch); }

void TQvFlatButton::SetColor(const QColor& c) {
    if (c == FColor) return;
    FColor = c;
    update();
}

void TQvFlatButton::SetBorderColor(const QColor& c) {
    if (c == FBorderColor) return;
    FBorderColor = c;
    update();
}

void TQvFlatButton::SetDownColor(const QColor& c) {
    if (c == FDownColor) return;
    FDownColor = c;
    update();
}

void TQvFlatButton::SetFocusRectColor(const QColor& c) {
    if (c == FFocusRectColor) return;
    FFocusRectColor = c;
    update();
}

void TQvFlatButton::SetShape(int shape) {
    if (shape == FShape) return;
    FShape = shape;
    update();
}

void TQvFlatButton::SetBorderWidth(int width) { FBorderWidth = width; }

QRect TQvFlatButton::CalcTextRect(int width, int height, int offset) const {
    int tw = 0, th = 0;
    if (!text().isEmpty()) {
        // The size comes from the widget's font, which paintEvent also sets on its painter; the
        // two must agree or the caption would not fit its rectangle. For width 100 and caption
        // width 40, x is 61 / 2 = 30; a caption wider than the button starts at a negative x, for
        // example width 20 and caption 31 give -5.
        const QSize s = QFontMetrics(font()).size(Qt::TextSingleLine, text());
        tw = s.width();
        th = s.height();
    }
    // Integer division truncating toward zero, as the layout rule says.
    return QRect((width - tw + 1) / 2 + offset, (height - th + 1) / 2 + offset, tw, th);
}

namespace {
bool ComputeActive(const TQvFlatButton* self) {
    // The window's own focus widget is asked for, not the application's, so the answer survives
    // while another window is in front. It may be null, and then a default button counts as
    // active.
    const QWidget* focus = self->window()->focusWidget();
    if (focus == self) return true;
    if (!self->isDefault()) return false;
    const bool otherButtonFocused = focus && qobject_cast<const QAbstractButton*>(focus) != nullptr;
    return !otherButtonFocused;
}
}  // namespace

void TQvFlatButton::UpdateActiveState() {
    const bool active = ComputeActive(this);
    // The focus signal arrives for each focus move in the application, so a repaint is asked for
    // only when the answer has changed.
    if (active == FIsActiveButton) return;
    FIsActiveButton = active;
    update();
}

void TQvFlatButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    UpdateActiveState();
}

void TQvFlatButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    UpdateActiveState();
}

void TQvFlatButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    // A default button can be active without the focus ever reaching it, so the state is also
    // worked out on showing and not only on focus changes.
    UpdateActiveState();
}

void TQvFlatButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}

void TQvFlatButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPushButton::mouseDoubleClickEvent(event);
        return;
    }
    // Two quick taps are two presses.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    // Qt sends the second press of a quick pair as a double click; handled as a press, it is
    // completed by the release that follows, and clicked is emitted twice.
    mousePressEvent(&press);
}

void TQvFlatButton::Clicked() {
    if (FModalResult == mrNone) return;
    // In a window that is not a QDialog the modal result has no effect.
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(FModalResult);
}

// Right and bottom are exclusive, as for a client rectangle.
void TQvFlatButton::DrawBorder(QPainter& p, int left, int top, int right, int bottom) const {
    if (FBorderWidth <= 0) return;
    if (FShape == qbsRoundRect) {
        p.setPen(QPen(FBorderColor, 0));
        p.setBrush(Qt::NoBrush);
        // Each ring is one pixel further in and keeps the corner radius of 10. The extra -1 in the
        // size puts the stroke on the last column: for width 80 it runs on columns 0 and 79.
        for (int i = 0; i < FBorderWidth && right - left > 1 && bottom - top > 1; ++i) {
            p.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), 10, 10);
            ++left, ++top, --right, --bottom;
        }
        return;
    }
    // The outline runs through the last column and row.
    --right, --bottom;
    // With border width 2 on 80 x 30, the first ring takes columns 0 and 79 and rows 0 and 29, the
    // second columns 1 and 78 and rows 1 and 28. A border too wide for the button stops where the
    // sides meet.
    for (int i = 0; i < FBorderWidth && left <= right && top <= bottom; ++i) {
        const int w = right - left + 1, h = bottom - top + 1;
        p.fillRect(QRect(left, top, 1, h), FBorderColor);
        p.fillRect(QRect(left, top, w, 1), FBorderColor);
        p.fillRect(QRect(right, top, 1, h), FBorderColor);
        p.fillRect(QRect(left, bottom, w, 1), FBorderColor);
        ++left, ++top, --right, --bottom;
    }
}

void TQvFlatButton::paintEvent(QPaintEvent*) {
    // Worked out again here because the default flag can change without any focus move; no update
    // is needed, as this paint already uses the new value.
    FIsActiveButton = ComputeActive(this);
    const int w = width(), h = height();
    const bool disabled = !isEnabled();
    const bool down = !disabled && isDown();
    // Only the rounded shape moves its caption on a press, one pixel right and down; the
    // rectangular one shows a press by colour alone.
    const int offset = down && FShape == qbsRoundRect ? 1 : 0;

    // Face, border and caption go to an off-screen picture first, copied in one step.
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels, 80 x 30 at ratio 1.5 being 120 x 45, while the ratio
    // set on it lets the drawing below keep logical coordinates.
    QPixmap picture(QSize(w, h) * dpr);
    picture.setDevicePixelRatio(dpr);
    const QRect caption = CalcTextRect(w, h, offset);
    {
        // This painter must end before the pixmap is drawn on the screen, hence the inner block.
        QPainter p(&picture);
        p.setFont(font());
        // A new pixmap has undefined contents, so the fill has to cover it all.
        p.fillRect(QRect(0, 0, w, h), down ? FDownColor : FColor);
        DrawBorder(p, 0, 0, w, h);
        if (!text().isEmpty()) {
            const int flags = Qt::AlignCenter | Qt::TextSingleLine;
            p.setBrush(Qt::NoBrush);
            if (disabled) {
                // The light copy goes first, one pixel right and down, so that the dark one lies
                // over it and looks engraved.
                p.setPen(palette().color(QPalette::Active, QPalette::Light));
                p.drawText(caption.translated(1, 1), flags, text());
                p.setPen(palette().color(QPalette::Active, QPalette::Dark));
                p.drawText(caption, flags, text());
            } else {
                p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
                p.drawText(caption, flags, text());
            }
        }
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, picture);

    if (!FIsActiveButton) return;
    screen.setBrush(Qt::NoBrush);
    if (FShape == qbsRoundRect) {
        // Dotted, around the caption grown by 2 and moved one pixel right.
        const int l = caption.x() - 2 + 1, t = caption.y() - 2;
        // A caption at (30, 8) of size 40 x 14 gives l 29, t 6, r 73 and b 24; drawRect strokes
        // one pixel beyond the given size, so the outline runs on columns 29 to 72 and rows 6 to
        // 23.
        const int r = caption.x() + caption.width() + 2 + 1, b = caption.y() + caption.height() + 2;
        screen.setPen(QPen(FFocusRectColor, 0, Qt::DotLine));
        // Opaque mode fills the gaps between the dots with the face colour.
        screen.setBackgroundMode(Qt::OpaqueMode);
        screen.setBackground(FColor);
        screen.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    } else {
        screen.setPen(QPen(FFocusRectColor, 0));
        // The stroke leaves three pixels free on each side: for width 80 it runs on columns 3 and
        // 76.
        screen.drawRect(QRect(3, 3, w - 7, h - 7));
    }
}
