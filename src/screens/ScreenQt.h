// The Qt side of the view layer and the program's wiring: the five main forms
// of the chosen size, the engine's view interfaces plugged into them, and the
// engine's start-up and shut-down around them. GUI thread only.
#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "CashPrcs.h"
#include "Screen.h"
#include "ScreenView.h"
#include "Viewer.h"

class TStartForm800;
class TCashierForm800;
class TMainCashierForm800;
class TSysAdminForm800;
class TNumInputForm800;
class TMainCashierFormView;

// Captions, visibility and repaints of the start form, the sale screen and the
// return form, found through the forms of the run (StartForm800,
// CashierForm800, RetAnnForm800); a form that does not exist is not written.
class TQtScreenForms final : public IScreenForms {
public:
    void SetCaption(TScreenForm form, const std::string& name, const std::string& text) override;
    void SetFormVisible(TScreenForm form, bool visible) override;
    void RepaintNow(TScreenForm form, const std::string& name) override;
};

// The view layer over the Qt forms, plus what only the Qt screens know: the
// keypad, the sign of the discount button and the sale screen's sections.
class TQtScreenView final : public TScreenView {
public:
    TQtScreenView(ITextList* receiptList, ITextList* returnList, IScreenForms* forms)
        : TScreenView(receiptList, returnList, forms) {}

    void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) override;
    int DiscountSign() const override;
    void SetSelectedSection(int index) override;
    void ShowSections(const TScreenSections& pages, int first) override;
    void SelectSection(const TScreenSections& pages, int index) override;
};

// What the command processor asks of the screens: the start form, the
// keypad's cancel, the administrator form, the senior-cashier form, the return
// form; the archive browser comes from TArchiveBrowserView.
class TQtProcessorView final : public TArchiveBrowserView {
public:
    void CancelNumInput() override;
    void ShowStartForm() override;
    void HideStartForm() override;
    void ShowAdministratorForm() override;
    void HideSeniorForm() override;
    void FocusSeniorForm() override;
    void CreateReturnForm() override;
    void FreeReturnForm() override;
    void SetReturnCaption(const std::string& text) override;
    void SetReturnInputMode(TReturnInputMode mode) override;
    void ShowReturnForm(bool focus) override;
    void FocusReturnForm() override;
    void ActivateReturnForm() override;
    void SetReturnLabel(TReturnLabel label, const std::string& text) override;
    void SetReturnLabelVisible(TReturnLabel label, bool visible) override;
};

// The engine's view of the program: the Qt notes and boxes of TQtPosView, the
// state display of the view layer and the two lists of the forms.
class TQtMainView final : public TQtPosView {
public:
    explicit TQtMainView(TScreenView& screen) : FScreen(screen) {}
    void ShowPosState(TPosState state, TPosState old) override;
    ITextList* ReceiptList() override;
    ITextList* ReturnList() override;

private:
    TScreenView& FScreen;
};

// The five main forms of one size, created in their order (start form, sale
// screen, senior-cashier form, administrator form, keypad) and made the forms
// of the run; freed in the reverse order. Class 0 selects the 640 x 480 forms,
// every other class the 800 x 600 ones.
class TMainForms {
public:
    explicit TMainForms(std::uint8_t screenClass);
    ~TMainForms();
    TMainForms(const TMainForms&) = delete;
    TMainForms& operator=(const TMainForms&) = delete;

    TStartForm800* Start() const { return FStart.get(); }
    TCashierForm800* Cashier() const { return FCashier.get(); }
    TMainCashierForm800* Senior() const { return FSenior.get(); }
    TSysAdminForm800* SysAdmin() const { return FSysAdmin.get(); }
    TNumInputForm800* NumInput() const { return FNumInput.get(); }

private:
    std::unique_ptr<TStartForm800> FStart;
    std::unique_ptr<TCashierForm800> FCashier;
    std::unique_ptr<TMainCashierForm800> FSenior;
    std::unique_ptr<TSysAdminForm800> FSysAdmin;
    std::unique_ptr<TNumInputForm800> FNumInput;
};

// The program between its single-instance guard and its message loop: the
// forms, the views installed, the engine started; and all of it undone in the
// reverse order. Needs the application object.
class TPosProgram {
public:
    explicit TPosProgram(std::uint8_t screenClass, TStartupFolders folders = {});
    ~TPosProgram();  // Stop()
    TPosProgram(const TPosProgram&) = delete;
    TPosProgram& operator=(const TPosProgram&) = delete;

    // Creates the forms, installs the views and runs the engine's start-up.
    // True when the message loop is to run: the configuration loaded and
    // nothing asked the application to end.
    bool Start();
    // The engine's shut-down, the views removed, the forms freed. Once.
    void Stop();

    TMainForms* Forms() const { return FForms.get(); }
    TQtMainView* View() const { return FView.get(); }
    TQtScreenView* Screen() const { return FScreen.get(); }

private:
    std::uint8_t FScreenClass;
    TStartupFolders FFolders;
    std::unique_ptr<TMainForms> FForms;
    TQtScreenForms FScreenForms;
    std::unique_ptr<TQtScreenView> FScreen;
    std::unique_ptr<TQtMainView> FView;
    TQtProcessorView FProcessorView;
    std::unique_ptr<TMainCashierFormView> FSeniorView;
    TQtGuiMarshaller FMarshaller;
    bool FStarted = false;
};

// The message shown when the mouse hook cannot be installed.
extern const char* const kNoMouseText;
