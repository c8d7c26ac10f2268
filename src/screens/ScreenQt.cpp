/*
 * Puts the engine's view interfaces on top of the Qt forms and runs start-up and shut-down around
 * both. Calls from the engine arrive at the view classes, which find their form through the global
 * form pointers and mostly do nothing while it is null. TMainForms creates the main forms and sets
 * those pointers; the return form comes and goes separately during the run. TPosProgram fixes the
 * order: forms, then views, then the engine, and on the way down the engine, the installed views,
 * the forms and last the view objects and the marshaller.
 */
#include "ScreenQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "Cashier6.h"
#include "FormFont.h"
#include "Cashier8.h"
#include "MCashier6.h"
#include "MCashier8.h"
#include "NumForm6.h"
#include "NumForm8.h"
#include "POSStat.h"
#include "RetAnnFU8.h"
#include "StForm6.h"
#include "StForm8.h"
#include "SysAdmin6.h"
#include "SysAdmin8.h"
#include "UThrMouseClick.h"

const char* const kNoMouseText = "\"Мышь\" не найдена, работа невозможна !";

namespace {
// Gives nullptr both for a form that is not created and for a value not listed; callers treat the
// two alike.
QWidget* FormOf(TScreenForm form) {
    switch (form) {
    case sfStart: return StartForm800;
    case sfCashier: return CashierForm800;
    case sfReturn: return RetAnnForm800;
    default: return nullptr;
    }
}

QWidget* ChildOf(QWidget* form, const std::string& name) {
    if (!form) return nullptr;
    // An empty name means the form itself, so RepaintNow with no name can repaint a whole form.
    if (name.empty()) return form;
    return form->findChild<QWidget*>(QString::fromStdString(name));
}

// The enumerator's number is part of the widget name: a value of 3 gives "Label3". Renumbering
// TReturnLabel would therefore address other labels.
std::string LabelName(TReturnLabel label) { return "Label" + std::to_string(static_cast<int>(label)); }

// Brings a form to the front as the active window.
void Activate(QWidget* form) {
    // raise() changes only the stacking order; activateWindow() asks for the keyboard focus as
    // well.
    form->raise();
    form->activateWindow();
}
}  // namespace

// ---- captions, visibility and repaints ------------------------------------------------

void TQtScreenForms::SetCaption(TScreenForm form, const std::string& name, const std::string& text) {
    // The sale screen and the return form look names up themselves, and their answer is final. The
    // start form is asked first, and a name it does not take falls through to the search by object
    // name below, which writes to labels and buttons only.
    switch (form) {
    case sfCashier:
        if (CashierForm800) CashierForm800->SetControlText(name, text);
        return;
    case sfReturn:
        if (RetAnnForm800) RetAnnForm800->SetControlText(name, text);
        return;
    case sfStart:
        if (StartForm800 && StartForm800->SetControlText(name, text)) return;
        break;
    default:
        break;
    }
    QWidget* w = ChildOf(FormOf(form), name);
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(QString::fromStdString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(QString::fromStdString(text));
}

void TQtScreenForms::SetFormVisible(TScreenForm form, bool visible) {
    QWidget* w = FormOf(form);
    // A form already in the wanted state is left alone, so asking again for a visible form does
    // not raise it or take the focus.
    if (!w || w->isVisible() == visible) return;
    if (!visible) {
        w->hide();
        return;
    }
    // The sale screen fills the screen and lays its panels out for it.
    if (form == sfCashier) w->showMaximized();
    else w->show();
    Activate(w);
}

void TQtScreenForms::RepaintNow(TScreenForm form, const std::string& name) {
    // The sale screen repaints by its own names. When it does not exist, the general path below
    // finds no form and does nothing.
    if (form == sfCashier && CashierForm800) {
        CashierForm800->RepaintNow(name);
        return;
    }
    if (QWidget* w = ChildOf(FormOf(form), name)) w->repaint();
}

// ---- the view layer's Qt part ----------------------------------------------------------------

void TQtScreenView::ShowNumInput(TNumInputKind kind, bool cancelSendsEscape) { ::ShowNumInput(kind, cancelSendsEscape); }

int TQtScreenView::DiscountSign() const { return ::DiscountSign; }

void TQtScreenView::SetSelectedSection(int index) { ::SelectedSection = index; }

void TQtScreenView::ShowSections(const TScreenSections& pages, int first) {
    if (CashierForm800) CashierForm800->ShowSections(pages, first);
}

void TQtScreenView::SelectSection(const TScreenSections& pages, int index) {
    if (CashierForm800) CashierForm800->SelectSection(pages, index);
}

// ---- the processor's view ------------------------------------------------------------------------

void TQtProcessorView::CancelNumInput() { ::CancelNumInput(); }

void TQtProcessorView::ShowStartForm() {
    // Unlike SetFormVisible, this brings the form to the front even when it is already visible.
    if (!StartForm800) return;
    StartForm800->show();
    Activate(StartForm800);
}

void TQtProcessorView::HideStartForm() {
    if (StartForm800) StartForm800->hide();
}

// The leading :: selects the global function; without it the method would call itself without end.
void TQtProcessorView::ShowAdministratorForm() { ::ShowAdministratorForm(); }

void TQtProcessorView::HideSeniorForm() {
    if (MainCashierForm800) MainCashierForm800->hide();
}

void TQtProcessorView::FocusSeniorForm() {
    // A hidden form is not shown by a request for focus.
    if (MainCashierForm800 && MainCashierForm800->isVisible()) Activate(MainCashierForm800);
}

void TQtProcessorView::CreateReturnForm() { ::CreateRetAnnForm(); }

void TQtProcessorView::FreeReturnForm() { ::FreeRetAnnForm(); }

// The return form exists only between its creation and its release, so this and the following
// setters drop what they are given while there is none.
void TQtProcessorView::SetReturnCaption(const std::string& text) {
    if (RetAnnForm800) RetAnnForm800->setWindowTitle(QString::fromStdString(text));
}

void TQtProcessorView::SetReturnInputMode(TReturnInputMode mode) {
    if (RetAnnForm800) RetAnnForm800->InputMode = mode;
}

void TQtProcessorView::ShowReturnForm(bool focus) {
    if (!RetAnnForm800) return;
    // Showing and focusing are separate steps: with `focus` false the form is shown without an
    // explicit activation, and a visible form can still be brought to the front with true.
    if (!RetAnnForm800->isVisible()) RetAnnForm800->show();
    if (focus) Activate(RetAnnForm800);
}

void TQtProcessorView::FocusReturnForm() {
    if (RetAnnForm800 && RetAnnForm800->isVisible()) Activate(RetAnnForm800);
}

void TQtProcessorView::ActivateReturnForm() {
    if (RetAnnForm800) RetAnnForm800->FormActivate();
}

void TQtProcessorView::SetReturnLabel(TReturnLabel label, const std::string& text) {
    if (RetAnnForm800) RetAnnForm800->SetControlText(LabelName(label), text);
}

void TQtProcessorView::SetReturnLabelVisible(TReturnLabel label, bool visible) {
    if (RetAnnForm800) RetAnnForm800->SetControlVisible(LabelName(label), visible);
}

// ---- the engine's view ------------------------------------------------------------------------------

void TQtMainView::ShowPosState(TPosState state, TPosState old) { FScreen.ShowPosState(state, old); }

// The receipt list belongs to the sale screen and is nullptr without it; the return list is
// available without a check for the return form.
ITextList* TQtMainView::ReceiptList() { return CashierForm800 ? &CashierForm800->ReceiptList() : nullptr; }

ITextList* TQtMainView::ReturnList() { return &RetAnnFormList(); }

// ---- the main forms -----------------------------------------------------------------------------------

TMainForms::TMainForms(std::uint8_t screenClass) {
    // Each global pointer is set right after its form is created, before the next form is built,
    // so a later form can already find the earlier ones.
    FStart = CreateStartForm(screenClass);
    StartForm800 = FStart.get();
    if (screenClass == 0) FCashier = std::make_unique<TCashierForm640>();
    else FCashier = std::make_unique<TCashierForm800>();
    CashierForm800 = FCashier.get();
    FSenior = CreateMainCashierForm(screenClass);
    MainCashierForm800 = FSenior.get();
    FSysAdmin = CreateSysAdminForm(screenClass);
    SysAdminForm800 = FSysAdmin.get();
    FNumInput = CreateNumInputForm(screenClass);
    NumInputForm800 = FNumInput.get();
}

TMainForms::~TMainForms() {
    // A return form still open at the end goes first; it floats above the others.
    delete RetAnnForm800;
    // The pointer is global and outlives this object, so it must not keep the address of the
    // deleted form.
    RetAnnForm800 = nullptr;
    FNumInput.reset();
    FSysAdmin.reset();
    FSenior.reset();
    FCashier.reset();
    FStart.reset();
}

// ---- the program ------------------------------------------------------------------------------------------

TPosProgram::TPosProgram(std::uint8_t screenClass, TStartupFolders folders)
    : FScreenClass(screenClass), FFolders(std::move(folders)) {}

TPosProgram::~TPosProgram() { Stop(); }

bool TPosProgram::Start() {
    if (FStarted) return false;
    // Set before any work, so that Stop also undoes a start that fails in CreateManagers.
    FStarted = true;
    // Installed before the engine starts, so that a view call from another thread has a way to the
    // GUI thread.
    plat::SetGuiMarshaller(&FMarshaller);
    // Set before the forms are built, so that their widgets start from this default font.
    QApplication::setFont(WorkstationFont());
    FForms = std::make_unique<TMainForms>(FScreenClass);
    FForms->Cashier()->Hooks.ReplayClick = [] { TThrMouseClick::Start(); };

    // Takes the address of the sale screen's receipt list, so the forms have to exist first. The
    // same object is installed below as the sale, sale input and return view.
    FScreen = std::make_unique<TQtScreenView>(&FForms->Cashier()->ReceiptList(), &RetAnnFormList(), &FScreenForms);
    FView = std::make_unique<TQtMainView>(*FScreen);
    FSeniorView = std::make_unique<TMainCashierFormView>();
    // The views go in before CreateManagers, so that whatever the engine reports while starting
    // already has a place to appear.
    SetPosView(FView.get());
    SetSaleView(FScreen.get());
    SetSaleInputView(FScreen.get());
    SetReturnView(FScreen.get());
    SetSeniorFormView(FSeniorView.get());
    SetProcessorView(&FProcessorView);
    InstallArchiveViewer();

    // The start form appears when the engine enters the start state.
    if (!CreateManagers(FFolders)) return false;
    // A Quit during start-up came before the message loop and would not end it; returning false
    // keeps the caller from entering the loop.
    return !FView->QuitRequested();
}

void TPosProgram::Stop() {
    if (!FStarted) return;
    // Cleared first, so a second call, such as the one from the destructor after an explicit Stop,
    // returns at once.
    FStarted = false;
    TThrMouseClick::StopAll();
    // The engine ends while the views and forms are still in place, so its last calls find them.
    // Only then are the views uninstalled, and the forms freed once nothing installed leads to
    // them.
    FreeManagers();
    SetProcessorView(nullptr);
    SetSeniorFormView(nullptr);
    SetReturnView(nullptr);
    SetSaleInputView(nullptr);
    SetSaleView(nullptr);
    SetPosView(nullptr);
    FForms.reset();
    FSeniorView.reset();
    // FView holds a reference to *FScreen and so goes before it.
    FView.reset();
    FScreen.reset();
    // Removed last, so calls from other threads can be handed over until the rest is gone.
    plat::SetGuiMarshaller(nullptr);
}
