// The driver's own error dialog (Qt), and the plain box it falls back to.
#pragma once
#include <QDialog>

#include "FPtrErrors.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

// The form for one error: code, text, note and extra text in a read-only
// memo, and the buttons of the dialog's style. Created per dialog.
class TFPtrDlgForm : public QDialog {
public:
    explicit TFPtrDlgForm(const TFPtrDialogView& view, QWidget* parent = nullptr);

    QFrame* ErrBevel = nullptr;
    QLabel* ErrImage = nullptr;
    QTextEdit* ErrMemo = nullptr;
    QPushButton* RetryBtn = nullptr;   // 4, default
    QPushButton* CancelBtn = nullptr;  // 2, cancel key
    QPushButton* YesBtn = nullptr;     // 6, default
    QPushButton* NoBtn = nullptr;      // 7, cancel key
    QPushButton* CloseBtn = nullptr;   // "Ok": 2, cancel key

    void reject() override;  // Esc and the close box answer the cancel button's result

private:
    int CancelResult = drCancel;
};

// Shows TFPtrDlgForm modally; throws when no widget application runs.
class TQtErrorDialog final : public IFPtrErrorDialog {
public:
    int Show(const TFPtrDialogView& view) override;
};

// The fallback: a plain message box (error icon, on top, the style's buttons)
// with the code's text and the extra text; without a widget application the
// text goes to standard error and the answer is drCancel.
class TMessageBoxErrorDialog final : public IFPtrErrorDialog {
public:
    int Show(const TFPtrDialogView& view) override;
};

// Makes the Qt dialog and its fallback the ones ShowFPtrError uses.
void InstallFPtrQtDialogs();
