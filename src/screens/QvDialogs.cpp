/*
 * Gives dialogs rounded corners, a thin black outline and a background colour chosen once from the
 * screen's depth. Each activation of the window rebuilds the mask from the current size, and
 * painting derives the outline from that mask. A left press that reaches the dialog itself drags
 * the window, through the window system where it agrees and by hand otherwise.
 */
#include "QvDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace {
bool gColorChosen = false;
QColor gColor(255, 255, 204);
}  // namespace

QColor RgnDialogColorForDepth(int bitsPerPixel) {
    return bitsPerPixel == 8 ? QColor(255, 251, 240) : QColor(255, 255, 204);
}

void ChooseRgnDialogColor(int bitsPerPixel) {
    gColor = RgnDialogColorForDepth(bitsPerPixel);
    gColorChosen = true;
}

// Fixes the colour on first use, so an earlier call with an explicit depth wins. Without a screen,
// depth 32 is assumed. Dialogs copy the colour when constructed, so a later choice does not reach
// existing ones.
void ChooseRgnDialogColor() {
    if (gColorChosen) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ChooseRgnDialogColor(screen ? screen->depth() : 32);
}

QColor RgnDialogColor() {
    ChooseRgnDialogColor();
    return gColor;
}

TfRgnDialog::TfRgnDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The message font of the system, where the platform names one.
    setFont(QApplication::font("QMessageBox"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, RgnDialogColor());
    setPalette(pal);
    setAutoFillBackground(true);
}

TfRgnDialog::~TfRgnDialog() {
    if (!FRegion.isEmpty()) clearMask();
}

void TfRgnDialog::BuildRegion() {
    if (!FRegion.isEmpty()) {
        clearMask();
        FRegion = QRegion();
    }
    const QRect r = rect();
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 10, 10);
    QRegion region(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    // Without a region the dialog stays a plain rectangle.
    if (region.isEmpty()) return;
    FRegion = region;
    setMask(FRegion);
}

// On a plain 5 x 5 rectangle the inner part is 3 x 3, which leaves a frame of 16 pixels.
QRegion TfRgnDialog::FrameRegion() const {
    const QRegion whole = FRegion.isEmpty() ? QRegion(rect()) : FRegion;
    // A pixel is inside the frame when one of its four neighbours is outside.
    const QRegion inner = whole & whole.translated(1, 0) & whole.translated(-1, 0) & whole.translated(0, 1) &
                          whole.translated(0, -1);
    return whole - inner;
}

bool TfRgnDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) BuildRegion();
    return QDialog::event(event);
}

void TfRgnDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The clip limits the black fill to the outline; the background was already filled before this
    // event.
    p.setClipRegion(FrameRegion());
    p.fillRect(rect(), Qt::black);
}

void TfRgnDialog::keyPressEvent(QKeyEvent* event) {
    // Only a cancel button closes a dialog from the keyboard, and a region
    // dialog has none of its own.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfRgnDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // When the system takes over the move, FDragging stays false and mouseMoveEvent does not move
    // the window as well.
    if (QWindow* w = windowHandle(); w && w->startSystemMove()) return;
    FDragging = true;
    // A press at (500, 300) on a dialog at (450, 280) gives (50, 20); moving to (510, 300) then
    // puts the dialog at (460, 280).
    FDragOffset = event->globalPosition().toPoint() - pos();
}

void TfRgnDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragging || !(event->buttons() & Qt::LeftButton)) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - FDragOffset);
    event->accept();
}

void TfRgnDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FDragging = false;
    QDialog::mouseReleaseEvent(event);
}
