// The touch keypad: every number the cashier types (password, sum, quantity,
// goods code, discount or surcharge percent) is typed here and leaves the
// keypad as one POS command whose code the input kind fixes. The keypad never
// interprets the number. 800 x 600 resource (640 x 480: NumForm6).
#pragma once
#include <QDialog>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <string>

// TNumInputKind and its values (nikPassword .. nikSurcharge) are the engine's
// own, declared with the sale-time procedures that open the keypad.
#include "CashSale.h"

class QFrame;
class QLabel;
class QMouseEvent;
class TRoundedPanel;

// What an input kind fixes: the POS command of the typed text, the keypad's
// caption (UTF-8) and whether the typed text is hidden.
struct TNumInputKindDef {
    std::uint32_t Command;
    const char* Caption;
    bool Hidden;
};
constexpr int kNumInputKinds = 6;
extern const TNumInputKindDef NumInputKindDefs[kNumInputKinds];

// The longest text the keypad holds.
constexpr int kMaxTypedText = 13;

// Key codes (tags) with a meaning of their own; 0..9 are the digits. Codes
// below kFirstControlKey act on the typed text as soon as the key is pressed.
enum : int {
    kkBack = 10,
    kkClear = 11,
    kkDoubleZero = 12,
    kkPoint = 13,
    kFirstControlKey = 100,
    kkCancel = 101,
    kkEnter = 102,
};

// One key of the keypad. Font height in pixels (the resource's negative height).
struct TNumKeyDef {
    const char* Name;
    int Tag;
    QRect Bounds;
    const char* Caption;  // UTF-8
    bool Symbol;          // the symbol font's arrow rather than a text
    int FontHeight;
};
constexpr int kNumKeys = 16;
using TNumKeyTable = std::array<TNumKeyDef, kNumKeys>;
// The key tables; the keypad takes the 640 one when ScreenClass is 0.
extern const TNumKeyTable NumKeys800;
extern const TNumKeyTable NumKeys640;
const TNumKeyTable& NumKeysOfScreenClass(std::uint8_t screenClass);

// The figures of the form resource that differ between the two sizes.
struct TNumInputGeometry {
    QSize Client;
    QRect Panel1;
    QRect Display;       // stxtHiddenData inside Panel1
    int DisplayFontHeight;
};
extern const TNumInputGeometry NumInputGeometry800;

class TNumInputForm800 : public QDialog {
    Q_OBJECT
public:
    explicit TNumInputForm800(QWidget* parent = nullptr);
    ~TNumInputForm800() override;

    // ---- components ---------------------------------------------------------
    QFrame* Panel1 = nullptr;
    QLabel* stxtHiddenData = nullptr;
    // A key by its name ("Button1", "btnBack", ...); nullptr for an unknown name.
    TRoundedPanel* Key(const char* name) const;
    TRoundedPanel* KeyOfTag(int tag) const;

    // ---- input state (set by every Execute) ---------------------------------
    std::uint32_t Command = 0;
    bool Hidden = false;
    bool CancelSendsEscape = false;
    std::string TypedText;  // at most kMaxTypedText characters

    // The system decimal separator that replaces every '.' of the typed text
    // on OK; replaceable for tests.
    char (*DecimalSeparatorOf)() = nullptr;

    // Shows the keypad modally for the kind, then sends the typed text as the
    // kind's command (OK) or, as the caller asked, pcEscape (any other close).
    // The command is handled before Execute returns. An unknown kind, or a
    // keypad that is already open, shows nothing.
    void Execute(TNumInputKind kind, bool cancelSendsEscape);
    // Closes an open keypad as cancelled: it takes its cancel path.
    void CancelInput();
    // True while Execute runs the keypad.
    bool Executing() const { return FExecuting; }

    // ---- event handlers -----------------------------------------------------
    void FormShow();
    void KeyMouseDown(TRoundedPanel* key, QMouseEvent* event);
    void KeyMouseUp(TRoundedPanel* key, QMouseEvent* event);
    void AnyDigitButtonClick(TRoundedPanel* key);
    void btnEnterClick();
    void btnCancelClick();
    void ShowTypedText();

protected:
    TNumInputForm800(const TNumInputGeometry& geometry, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    const TNumInputGeometry& FGeometry;
    std::array<TRoundedPanel*, kNumKeys> FKeys{};
    bool FExecuting = false;
};

// The keypad of the run (either size); nullptr until the start-up creates it.
// Not owned here.
extern TNumInputForm800* NumInputForm800;

// The keypad for one input kind on NumInputForm800 (nothing without one).
// This is what the Qt side's sale input view answers the engine's
// ShowNumInput with.
void ShowNumInput(TNumInputKind kind, bool cancelSendsEscape);
// Closes NumInputForm800 as cancelled when it is open; the engine's way of
// ending a password entry when the login came through another input channel.
void CancelNumInput();
