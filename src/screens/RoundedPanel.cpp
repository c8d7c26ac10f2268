/*
 * Paints a captioned button and turns mouse events into handler calls; the rounded corners come
 * from a widget mask, not from the painting. The mask is fixed when UpdateRegion runs, so a new
 * size or curve needs another call. The mouse handlers do not change the look themselves:
 * ShowPressLook and UndoPressLook do, and the pressed flag they test keeps the colour swap and the
 * move in step.
 */
#include "RoundedPanel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

TRoundedPanel::TRoundedPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

TRoundedPanel::~TRoundedPanel() { FreeRegion(); }

void TRoundedPanel::UpdateRegion() {
    QPainterPath path;
    // The curve is a diameter while addRoundedRect takes radii: the default 20 gives corners of
    // radius 10.
    path.addRoundedRect(QRectF(0, 0, width(), height()), FRoundRectCurve / 2.0, FRoundRectCurve / 2.0);
    QRegion region(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    if (region.isEmpty()) return;  // nothing to clip to: the panel stays as it is
    FRegion = region;
    FHasRegion = true;
    setMask(FRegion);
}

void TRoundedPanel::FreeRegion() {
    if (!FHasRegion) return;
    clearMask();
    FRegion = QRegion();
    FHasRegion = false;
    update();
}

void TRoundedPanel::SetPressed(bool value) {
    // The move below is relative, so a repeated call would shift the panel by another 5 pixels.
    if (value == FPressed) return;
    FPressed = value;
    const int d = value ? kPressOffset : -kPressOffset;
    move(x() + d, y() + d);
    repaint();
}

void TRoundedPanel::SetCaption(const QString& text) {
    if (text == FCaption) return;
    FCaption = text;
    update();
}

void TRoundedPanel::SetColor(const QColor& color) {
    FColor = color;
    update();
}

void TRoundedPanel::SetFontColor(const QColor& color) {
    FFontColor = color;
    update();
}

void TRoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FColor);
    if (FCaption.isEmpty()) return;
    p.setFont(font());
    p.setPen(isEnabled() ? FFontColor : palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

void TRoundedPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) FClicking = true;
    if (OnMouseDown) OnMouseDown(this, event);
}

void TRoundedPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && FClicking) {
        FClicking = false;
        // The position is in the panel's own coordinates, so the test still holds after the press
        // has moved the panel.
        if (rect().contains(event->position().toPoint()) && OnClick) OnClick(this);
    }
    if (OnMouseUp) OnMouseUp(this, event);
}

QColor LabelFontColor(const QLabel& label) { return label.palette().color(QPalette::WindowText); }

void SetLabelFontColor(QLabel& label, const QColor& color) {
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, color);
    label.setPalette(pal);
}

namespace {
// The swap is its own inverse: white on black becomes black on white, and a second call restores
// it. Both calls need the same `caption`.
void SwapColours(TRoundedPanel& button, QLabel* caption) {
    const QColor back = button.Color();
    if (caption) {
        button.SetColor(LabelFontColor(*caption));
        SetLabelFontColor(*caption, back);
    } else {
        button.SetColor(button.FontColor());
        button.SetFontColor(back);
    }
}
}  // namespace

void ShowPressLook(TRoundedPanel& button, QLabel* caption) {
    if (button.Pressed()) return;
    // The colours go first, so that the repaint inside SetPressed already draws the panel with
    // them.
    SwapColours(button, caption);
    button.SetPressed(true);
}

void UndoPressLook(TRoundedPanel& button, QLabel* caption) {
    if (!button.Pressed()) return;
    SwapColours(button, caption);
    button.SetPressed(false);
}
