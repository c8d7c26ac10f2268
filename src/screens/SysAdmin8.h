// The administrator form: the workstation's settings and limits, the device
// drivers with their settings, the users ("Пароли" page) and the report of a
// stored shift file. It sends no POS commands: it works on the configuration,
// user and device managers directly. Device and user changes reach "POS.dat"
// at once; the settings are saved when the form closes and the administrator
// agrees. Every device is closed while the form is open. 800 x 600 resource
// (640 x 480: SysAdmin6).
#pragma once
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "Autorize.h"
#include "POSSet.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TSessionManager;

// Where one component sits: its object name and its rectangle in its parent.
struct TControlPlace {
    const char* Name;
    QRect Rect;
};

// The figures of the form resource that differ between the two sizes.
struct TSysAdminGeometry {
    QSize Client;
    int FontHeight;  // pixels
    std::span<const TControlPlace> Places;
};
extern const TSysAdminGeometry SysAdminGeometry800;

class TSysAdminForm800 : public QDialog {
    Q_OBJECT
public:
    explicit TSysAdminForm800(QWidget* parent = nullptr);
    ~TSysAdminForm800() override;

    // Chooses a file to open: the start folder and a Qt name filter; an empty
    // answer means none was chosen. The default is the platform's dialog.
    using TFileChooser = std::function<QString(const QString& startFolder, const QString& filter)>;
    void SetFileChooser(TFileChooser chooser) { FChooseFile = std::move(chooser); }
    // The program folder: the drivers' dialog starts in it and the shift
    // files' dialog in its "Sessions" folder. Default: the executable's folder.
    void SetProgramFolder(const std::string& folder) { FProgramFolder = folder; }
    const std::string& ProgramFolder() const { return FProgramFolder; }

    // ---- components ---------------------------------------------------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Отчеты"
    QWidget* TabSheet3 = nullptr;  // "Конфигурация"
    QWidget* TabSheet4 = nullptr;  // "Пароли"
    QPushButton* btnExit = nullptr;

    // "Отчеты": caption and value labels of the shift information
    QLabel *Label7 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr;
    QLabel *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr, *Label16 = nullptr;
    QLabel *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr;
    QLabel *Label21 = nullptr, *Label22 = nullptr, *Label23 = nullptr, *Label24 = nullptr;
    QLabel *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr;
    QLabel *Label29 = nullptr, *Label30 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

    // "Конфигурация"
    QGroupBox* GroupBox1 = nullptr;  // " Общие настройки "
    QTabWidget* PageControl2 = nullptr;
    QWidget* TabSheet5 = nullptr;    // "Кассир"
    QWidget* TabSheet7 = nullptr;    // "Система"
    QWidget* TabSheet2 = nullptr;    // "Ограничения"
    QSpinBox* sedCashCode = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QGroupBox* GroupBox3 = nullptr;  // " Режим отмены "
    QRadioButton* rbtnCancelDenied = nullptr;
    QRadioButton* rbtnCancelMCash = nullptr;
    QRadioButton* rbtnCancelGranted = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QCheckBox* CbPackButtons = nullptr;
    QLineEdit* edtMinInputQuantity = nullptr;
    QLineEdit* edtMaxInputQuantity = nullptr;
    QLineEdit* edtMinPrice = nullptr;
    QLineEdit* edtMaxPrice = nullptr;
    QLineEdit* edtMinItemSum = nullptr;
    QLineEdit* edtMaxItemSum = nullptr;
    QLineEdit* edtMinPaySum = nullptr;
    QLineEdit* edtMaxPaySum = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // " Устройства "
    QListWidget* ListBox2 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;

    // "Пароли"
    QListWidget* lbxUsers = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtUserPass = nullptr;
    QGroupBox* GroupBox4 = nullptr;  // " Источник ввода пароля "
    QCheckBox* cbKeyBoard = nullptr;
    QCheckBox* cbScanCode = nullptr;
    QCheckBox* cbMCard = nullptr;
    QGroupBox* GroupBox5 = nullptr;  // "Полномочия"
    QRadioButton* rbSysAdmin = nullptr;
    QRadioButton* rbMCass = nullptr;
    QRadioButton* rbCass = nullptr;
    QCheckBox* CbCanSkidka = nullptr;
    QPushButton* btnAddUser = nullptr;
    QPushButton* btnDeleteUser = nullptr;
    QPushButton* btnChangeUser = nullptr;
    QPushButton* btnApplyUser = nullptr;
    QPushButton* btnCancelUser = nullptr;

    // ---- the form's state ---------------------------------------------------
    std::int32_t DeskAtOpen = 0;
    bool Modified = false;
    bool SaveRequested = false;
    bool EditingExisting = false;
    TUserRecord AdminUserRecord{};
    // The shift file of the reports page; none until the first load.
    TSessionManager* AdminShiftFile() const { return FAdminShiftFile.get(); }

    // ---- published methods and event handlers -------------------------------
    // Loads the controls, shows the form modally and, when it has closed,
    // saves or drops the settings and opens the devices again.
    void ShowSysAdminForm();
    void FormActivate();
    void rbtnCancelGrantedClick();
    // The limit check of one of the eight limit edits; false when its text is
    // not a number (the error was shown and the edit has the focus again).
    bool edtMinInputQuantityExit(QLineEdit* edit);
    // The close question and the desk-number check; false when the form stays open.
    bool FormClose();
    void btnExitClick();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void ShowShiftInfo();

    // the users page
    void ShowUserRecord(const TUserRecord& record);
    void FillUserRecord(TUserRecord& record);
    void EnableUserForm();
    void DisableUserForm();
    bool CheckUserForm();
    void lbxUsersClick();
    void btnAddUserClick();
    void btnChangeUserClick();
    void btnDeleteUserClick();
    void btnApplyUserClick();
    void btnCancelUserClick();
    void rbMCassClick();

    // The eight limit edits in the order of the settings record.
    std::span<QLineEdit* const> LimitEdits() const { return FLimitEdits; }

protected:
    TSysAdminForm800(const TSysAdminGeometry& geometry, QWidget* parent);
    // Every way of closing the form passes here.
    void done(int result) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void ApplyGeometry();
    void LoadSettingsControls();
    void ReadSettingsControls(TPosSettings& settings, const TPosSettings& fallback);
    void FillDeviceList();
    void FillUserList();
    void SetBrowseButtons();
    void SetEditButtons();
    void SetShiftButtons(bool loaded);
    // False, after a note naming it, when a minimum limit is above its maximum.
    bool CheckLimitOrder();
    int SelectedDevice() const;
    int SelectedUserLine() const;
    // The manager's record of the user being changed, for the uniqueness check.
    const TUserRecord* UserBeingChanged() const;
    QString ChooseFile(const QString& startFolder, const QString& filter);

    const TSysAdminGeometry& FGeometry;
    QLineEdit* FLimitEdits[8] = {};
    TFileChooser FChooseFile;
    std::string FProgramFolder;
    std::unique_ptr<TSessionManager> FAdminShiftFile;
    bool FLoadingUsers = false;
    bool FCheckingLimit = false;
    bool FClosing = false;
    bool FActivated = false;
    // The selected user as it was when selected: a configured user by its
    // key, a users-file user by its record.
    bool FSelectedFromText = false;
    TUserRecord FSelectedOriginal{};
};

// The administrator form of the run (either size); nullptr until the start-up
// creates it. Not owned here.
extern TSysAdminForm800* SysAdminForm800;

// What the command processor's view calls when an administrator logs in:
// the form, modally, when the start-up has created it; nothing otherwise.
void ShowAdministratorForm();
