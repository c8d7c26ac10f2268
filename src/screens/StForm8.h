// The start form: the program's main form, shown in the start state. It
// offers the login ("Авторизация", the password keypad) and the end of the
// program ("Выход"); closing it ends the program. 800 x 600 resource
// (640 x 480: StForm6).
#pragma once
#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

// The figures of the form resource that differ between the two sizes.
// Font heights in pixels.
struct TStartGeometry {
    QSize Client;
    int LabelFontHeight;   // title, version and developer labels
    QPoint Label8Pos;
    int Label8FontHeight;
    QRect Image1;
    QRect btnAutorize;
    QRect btnExit;
    int ButtonFontHeight;
};
extern const TStartGeometry StartGeometry800;

// The application-wide message hook of the start form: the program's queued
// request to change a window's position (the event type below) is swallowed
// for every window; every other event passes unchanged.
class TAppMessageFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The event type of a queued window-position-changing request.
    static QEvent::Type WindowPosChangingEvent();
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TStartForm800 : public QWidget {
    Q_OBJECT
public:
    explicit TStartForm800(QWidget* parent = nullptr);
    ~TStartForm800() override;

    // ---- components ---------------------------------------------------------
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* btnAutorize = nullptr;
    QPushButton* btnExit = nullptr;

    // ---- event handlers -----------------------------------------------------
    // Handled when the event is a queued window-position-changing request.
    static bool AppMessageFilter(const QEvent& event);
    void btnAutorizeClick();
    void btnExitClick();

    // Text of a label by name (UTF-8), the label sized to it; a label beside
    // the picture keeps clear of it. False for a name the form does not have.
    bool SetControlText(const std::string& name, const std::string& text);

protected:
    TStartForm800(const TStartGeometry& geometry, QWidget* parent);
    // The main form closing ends the program.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // The label's text in the labels' face, made smaller where the full size
    // would run under the picture.
    void FitBesideImage(QLabel& label);

    const TStartGeometry& FGeometry;
    std::unique_ptr<TAppMessageFilter> FMessageFilter;
};

// The start form of the run (either size); nullptr until the start-up creates
// it. Not owned here.
extern TStartForm800* StartForm800;
