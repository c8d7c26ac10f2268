/*
 * Shows a driver error and turns the button pressed into a dr result code. TFPtrDlgForm lays out a
 * prepared view with one of three button sets, and TQtErrorDialog runs it modally or throws when
 * there is no QApplication. TMessageBoxErrorDialog offers the same choices in a standard message
 * box, or hands the view to the stderr dialog when widgets are unavailable. InstallFPtrQtDialogs
 * registers the two as the main and the fallback dialog.
 */
#include "dlin_fptr_dlg.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <stdexcept>

namespace {

constexpr int kClientWidth = 567;
constexpr int kButtonWidth = 137;
constexpr int kButtonHeight = 25;
constexpr int kImageSize = 69;
constexpr int kMargin = 8;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

TFPtrDlgForm::TFPtrDlgForm(const TFPtrDialogView& view, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(view.Caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, view.FormHeight);

    ErrBevel = new QFrame(this);
    ErrBevel->setObjectName("ErrBevel");
    ErrBevel->setFrameShape(QFrame::Box);
    ErrBevel->setFrameShadow(QFrame::Sunken);
    ErrBevel->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin, view.BevelHeight);

    ErrImage = new QLabel(this);
    ErrImage->setObjectName("ErrImage");
    ErrImage->setGeometry(kMargin + 4, kMargin + 4, kImageSize, kImageSize);
    ErrImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kImageSize, kImageSize));
    ErrImage->setAlignment(Qt::AlignCenter);

    ErrMemo = new QTextEdit(this);
    ErrMemo->setObjectName("ErrMemo");
    ErrMemo->setReadOnly(true);
    // Disabled as well as read-only, so the text takes no focus or selection and the keyboard
    // stays with the buttons.
    ErrMemo->setEnabled(false);
    ErrMemo->setFrameShape(QFrame::NoFrame);
    ErrMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ErrMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font("Arial");
    font.setPixelSize(13);
    ErrMemo->setFont(font);
    ErrMemo->document()->setDocumentMargin(0);
    QString html;
    for (const TFPtrDialogLine& line : view.Lines) {
        // Escaped before the tags are added, so that "<" or "&" in a message is displayed and not
        // parsed as markup.
        const QString text = Q(line.Text).toHtmlEscaped();
        html += QStringLiteral("<div style=\"line-height:17px\">%1</div>")
                    .arg(line.Text.empty() ? QStringLiteral("&nbsp;") : (line.Bold ? "<b>" + text + "</b>" : text));
    }
    ErrMemo->setHtml(html);
    const int memoLeft = kMargin + kImageSize + 16;
    ErrMemo->setGeometry(memoLeft, kMargin + 15, kClientWidth - memoLeft - kMargin - 4, view.MemoHeight);

    // All five buttons are created whatever the style, and only those of the view's style are
    // shown. The result passed to done() becomes the return value of exec().
    auto makeButton = [this, &view](const char* name, const char* caption, int result, int style) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        b->resize(kButtonWidth, kButtonHeight);
        b->setVisible(style == view.Style);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    RetryBtn = makeButton("RetryBtn", "Повторить", drRetry, dsRetryCancel);
    CancelBtn = makeButton("CancelBtn", "Отмена", drCancel, dsRetryCancel);
    YesBtn = makeButton("YesBtn", "Да", drYes, dsYesNo);
    NoBtn = makeButton("NoBtn", "Нет", drNo, dsYesNo);
    CloseBtn = makeButton("CloseBtn", "Ok", drCancel, dsOk);

    // The visible buttons sit side by side, centred, at the form height - 60.
    QPushButton* shown[2] = {};
    int count = 0;
    if (view.Style == dsRetryCancel) {
        shown[count++] = RetryBtn, shown[count++] = CancelBtn;
        RetryBtn->setDefault(true);
        CancelResult = drCancel;
    } else if (view.Style == dsYesNo) {
        shown[count++] = YesBtn, shown[count++] = NoBtn;
        YesBtn->setDefault(true);
        CancelResult = drNo;
    } else {
        shown[count++] = CloseBtn;
        CloseBtn->setDefault(true);
        CancelResult = drCancel;
    }
    const int gap = 16;
    // Two buttons take 2 * 137 + 16 = 290 of the 567 pixels, so they start at 138 and 291; a
    // single one starts at 215.
    int x = (kClientWidth - (count * kButtonWidth + (count - 1) * gap)) / 2;
    for (int i = 0; i < count; ++i, x += kButtonWidth + gap)
        shown[i]->move(x, view.ButtonTop);
    if (count)
        shown[0]->setFocus();
}

// Esc and the window's close button arrive here. QDialog's own version would return 0; this one
// answers with the negative choice of the current style, so closing a yes/no question counts as
// No.
void TFPtrDlgForm::reject() { done(CancelResult); }

int TQtErrorDialog::Show(const TFPtrDialogView& view) {
    if (!HaveWidgets())
        throw std::runtime_error("no widget application");
    TFPtrDlgForm form(view, QApplication::activeWindow());
    const QRect screen = form.screen() ? form.screen()->availableGeometry() : QRect();
    if (screen.isValid())
        form.move(screen.center() - form.rect().center());
    return form.exec();
}

int TMessageBoxErrorDialog::Show(const TFPtrDialogView& view) {
    if (!HaveWidgets()) {
        TStderrErrorDialog plain;
        return plain.Show(view);
    }
    QMessageBox box(QMessageBox::Critical, Q(view.Caption), Q(view.FallbackText));
    // The box has no parent to stay above, so the hint keeps it from disappearing behind other
    // windows.
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    QAbstractButton* retry = nullptr;
    QAbstractButton* yes = nullptr;
    QAbstractButton* no = nullptr;
    if (view.Style == dsRetryCancel) {
        retry = box.addButton(QString::fromUtf8("Повторить"), QMessageBox::AcceptRole);
        box.setEscapeButton(box.addButton(QString::fromUtf8("Отмена"), QMessageBox::RejectRole));
    } else if (view.Style == dsYesNo) {
        yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
        no = box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
        box.setEscapeButton(no);
    } else {
        box.setEscapeButton(box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole));
    }
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    // `retry` and `yes` stay null in the styles that lack them. Without the test of `pressed`, a
    // box closed with no button recorded would match a null `retry` and report a retry.
    if (pressed && pressed == retry)
        return drRetry;
    if (pressed && pressed == yes)
        return drYes;
    if (view.Style == dsYesNo)
        return drNo;
    return drCancel;
}

void InstallFPtrQtDialogs() {
    // Static because only their addresses are handed over, and these must stay valid after this
    // function returns.
    static TQtErrorDialog dialog;
    static TMessageBoxErrorDialog fallback;
    SetFPtrErrorDialogs(&dialog, &fallback);
}
