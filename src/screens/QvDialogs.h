// A dialog clipped to a rounded rectangle, framed in black and moved by
// dragging any free point of it.
#pragma once
#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QRegion>

// Background of every region dialog, chosen once from the screen's colour
// depth: cream (255, 251, 240) on 8 bits per pixel, pale yellow
// (255, 255, 204) on any other depth.
QColor RgnDialogColor();
// The colour for a colour depth.
QColor RgnDialogColorForDepth(int bitsPerPixel);
// Chooses the colour from the primary screen, once; later calls keep it.
// The first region dialog does this when the start-up has not.
void ChooseRgnDialogColor();
// Chooses the colour for a given depth (start-up and tests).
void ChooseRgnDialogColor(int bitsPerPixel);

class TfRgnDialog : public QDialog {
    Q_OBJECT
public:
    // Frameless; the system's message font; the region dialog colour.
    explicit TfRgnDialog(QWidget* parent = nullptr);
    ~TfRgnDialog() override;

    // Replaces the window region by a rounded rectangle (corner ellipse
    // 20 x 20) on the current client rectangle. Runs on every activation.
    void BuildRegion();
    // The region set last; empty before the first activation.
    const QRegion& Region() const { return FRegion; }

    // The pixels of the black frame: the region's (or the window's) own
    // pixels that touch its border.
    QRegion FrameRegion() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRegion FRegion;
    bool FDragging = false;
    QPoint FDragOffset;
};
