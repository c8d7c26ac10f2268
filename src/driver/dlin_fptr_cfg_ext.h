// The driver's settings dialogs (Qt): the main one for port, device password,
// desk number and receipt header, and the extra one for the print options,
// the full cut and the shift length. Both are created for one showing.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "FPtrSetup.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

// "Дополнительные параметры ...": options, full cut, shift length.
class TFPtrCfgFormEx : public QDialog {
public:
    explicit TFPtrCfgFormEx(QWidget* parent = nullptr);  // the shift-length list, "24" selected

    QComboBox* SessionTimeLimitComboBox = nullptr;
    QCheckBox* PrintQuantityCheckBox = nullptr;
    QCheckBox* ForcedZCheckBox = nullptr;
    QCheckBox* CompletePartingCheckBox = nullptr;
    QCheckBox* PrintPriceCheckBox = nullptr;
    QCheckBox* DetailedDiscountCheckBox = nullptr;
    QLabel* DetailedDiscountInfoLabel = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Loads the boxes from the block: forced Z, price (its rule runs),
    // quantity, per-line discount, full cut, then the shift length.
    void LoadFrom(const TFPtrSettings& block);
    TFPtrExtValues Values() const;

    // The per-line discount box and its note are enabled only while the price
    // box is clear; a disabled box is cleared.
    void PrintPriceCheckBoxClick();
};

// "Настройка фискального регистратора "Зелта-240МК"": works on the block it
// is given; OK writes the controls into it.
class TFPtrCfgForm : public QDialog {
public:
    // `ports`: the port names to offer (OfferedPortNames). `keyboard`: the
    // host's screen keyboard, or null; `hostWindow` is handed to it.
    TFPtrCfgForm(TFPtrSettings* block, std::vector<std::string> ports, TKeyboardCallback keyboard,
                 void* hostWindow, QWidget* parent = nullptr);

    QLabel* Image = nullptr;
    QComboBox* PortComboBox = nullptr;
    QLineEdit* PassEdit = nullptr;  // shows its text masked
    QLineEdit* NPOSEdit = nullptr;
    QLineEdit* HeaderEdit[kHeaderLines] = {};
    QCheckBox* HeaderCheckBox[kHeaderLines] = {};
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* OpenExtDlgButton = nullptr;
    QPushButton* PreviewButton = nullptr;  // never shown
    QToolButton* bScrKbd = nullptr;
    QFrame* HeaderBevel = nullptr;
    QStatusBar* StatusBar = nullptr;

    TFPtrCfgValues Values() const;

    // Longest text of an edit: 6 for the password, 2 for the desk, 34 or 17 for a header row.
    static int MaxLength(const QLineEdit* edit);

    void ValidateSettings();
    void EditChange(QLineEdit* edit);
    void CheckBoxClick(int row);
    void OkButtonClick();
    void OpenExtDlgButtonClick();
    // With a keyboard callback and an edit focused: the callback's text
    // (Windows-1251, as every text across the driver's boundary) replaces
    // the edit's text, which then passes the edit's filter.
    void bScrKbdClick();

protected:
    void showEvent(QShowEvent* event) override;  // controls loaded from the block

private:
    void FormShow();

    TFPtrSettings* Block;
    std::vector<std::string> Ports;
    TKeyboardCallback Keyboard;
    void* HostWindow;
};

// The runner the driver library installs: shows TFPtrCfgForm modally on the
// GUI thread of a running QApplication.
class TQtSetupDialog final : public IFPtrSetupDialog {
public:
    bool CanShow() const override;
    bool Run(TFPtrSettings& block, const std::string& portMapFile, TKeyboardCallback keyboard) override;
    void ShowFailure(const std::string& message) override;

    std::string SysClassTty = "/sys/class/tty";  // where the machine's serial ports are listed
};

// The one runner of the library.
TQtSetupDialog& FPtrQtSetupDialog();
