// The rounded touch button of the sale screen and the keypad: a panel with a
// centred caption, clipped to a rounded rectangle, that moves a little down
// and right while it is pressed.
#pragma once
#include <QColor>
#include <QFrame>
#include <QRegion>
#include <QString>
#include <functional>

class QLabel;
class QMouseEvent;

class TRoundedPanel : public QFrame {
    Q_OBJECT
public:
    // How far a pressed panel moves, right and down.
    static constexpr int kPressOffset = 5;

    explicit TRoundedPanel(QWidget* parent = nullptr);
    // Releases the region first.
    ~TRoundedPanel() override;

    // Width and height of the corner ellipses. Writing stores the value only;
    // the region follows at the next UpdateRegion.
    int RoundRectCurve() const { return FRoundRectCurve; }
    void SetRoundRectCurve(int value) { FRoundRectCurve = value; }

    // Builds the rounded region over the client rectangle and clips the panel
    // to it (no immediate redraw).
    void UpdateRegion();
    // Detaches and drops the region, when one is held.
    void FreeRegion();
    // The region created last; empty when none is held.
    const QRegion& Region() const { return FRegion; }
    bool HasRegion() const { return FHasRegion; }

    // The pressed look: moves the panel by the press offset and repaints it at
    // once. Nothing when the value does not change.
    bool Pressed() const { return FPressed; }
    void SetPressed(bool value);

    // The panel's own caption, drawn centred in the font colour.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& text);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor& color);

    int Tag = 0;

    // Handlers as the owner form sets them. OnClick runs on a left release
    // inside the panel after a press on it, before OnMouseUp.
    std::function<void(TRoundedPanel* sender, QMouseEvent* event)> OnMouseDown;
    std::function<void(TRoundedPanel* sender, QMouseEvent* event)> OnMouseUp;
    std::function<void(TRoundedPanel* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FRoundRectCurve = 20;
    QRegion FRegion;
    bool FHasRegion = false;
    bool FPressed = false;
    bool FClicking = false;
    QString FCaption;
    QColor FColor = Qt::white;
    QColor FFontColor = Qt::black;
};

// The press look of every rounded button: the background colour and the
// caption colour change places and the panel takes its pressed position.
// `caption` is the label that carries the text (goods buttons); nullptr means
// the panel's own caption. A press of a pressed button, or a release of one
// that is not pressed, changes nothing.
void ShowPressLook(TRoundedPanel& button, QLabel* caption = nullptr);
void UndoPressLook(TRoundedPanel& button, QLabel* caption = nullptr);

// The colour of a label's text and its setter, as the press look swaps it.
QColor LabelFontColor(const QLabel& label);
void SetLabelFontColor(QLabel& label, const QColor& color);
