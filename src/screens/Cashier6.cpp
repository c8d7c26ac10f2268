#include "Cashier6.h"

const TCashierGeometry CashierGeometry640 = {
    /*Client*/ {632, 453},
    /*ListBoxWidth*/ 188,
    /*ListFontHeight*/ 13,
    /*Panel5Width*/ 375,
    /*ControlsTop*/ 319,
    /*ControlsWidth*/ 354,
    /*TabSize*/ {65, 40},
    /*TabStep*/ 44,
    /*GoodsSize*/ {66, 38},
    /*GoodsStepX*/ 71,
    /*GoodsStepY*/ 45,
    /*GoodsLeft*/ 20,
    /*GoodsTop*/ 6,
    /*GoodsFontPoints*/ 8,
    /*ButtonSize*/ {64, 50},
    /*ButtonTop*/ 10,
    // No page toggle and no second page.
    /*ButtonLefts*/ {80, 149, 218, 287, -1, -1, -1, -1, -1},
};

TCashierForm640::TCashierForm640(QWidget* parent) : TCashierForm800(CashierGeometry640, parent) {
    setObjectName(QStringLiteral("CashierForm640"));
}
