// A touch push button that draws itself completely: flat face, solid or
// rounded border, centred caption, engraved caption when disabled, and a
// focus mark while it is its window's active button.
#pragma once
#include <QColor>
#include <QPushButton>
#include <QRect>

enum TQvButtonShape : int { qbsRect = 0, qbsRoundRect = 1 };

// Modal results of a button that closes its dialog.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TQvFlatButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QColor DownColor READ DownColor WRITE SetDownColor)
    Q_PROPERTY(QColor FocusRectColor READ FocusRectColor WRITE SetFocusRectColor)
    Q_PROPERTY(int Shape READ Shape WRITE SetShape)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    // Colours and shape at their defaults; no border until BorderWidth is set.
    explicit TQvFlatButton(QWidget* parent = nullptr);
    // Stops following the focus first: the base classes move the focus away
    // while they are torn down, when this button is no longer whole.
    ~TQvFlatButton() override;

    QColor Color() const { return FColor; }
    void SetColor(const QColor& c);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& c);
    QColor DownColor() const { return FDownColor; }
    void SetDownColor(const QColor& c);
    QColor FocusRectColor() const { return FFocusRectColor; }
    void SetFocusRectColor(const QColor& c);
    int Shape() const { return FShape; }
    void SetShape(int shape);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int width);  // takes effect at the next paint
    // A press closes the button's dialog with this result (mrNone: it does not).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int result) { FModalResult = result; }

    // True while the button has the focus, or while it is the default button
    // and no other button of its window has the focus.
    bool IsActiveButton() const { return FIsActiveButton; }

    // The caption rectangle for a client size and press offset: the caption's
    // single-line size, centred; an empty caption gives an empty rectangle at
    // the centre.
    QRect CalcTextRect(int width, int height, int offset) const;

    // System colours the defaults stand for.
    static QColor BtnFaceColor();
    static QColor WindowFrameColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateActiveState();
    void DrawBorder(class QPainter& p, int left, int top, int right, int bottom) const;
    void Clicked();

    QColor FColor;
    QColor FBorderColor;
    QColor FDownColor;
    QColor FFocusRectColor;
    int FShape = qbsRect;
    int FBorderWidth = 0;
    int FModalResult = mrNone;
    bool FIsActiveButton = false;
    QMetaObject::Connection FFocusWatch;
};
