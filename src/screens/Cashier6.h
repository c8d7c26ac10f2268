// The sale screen for 640 x 480 screens: the same form with the smaller
// figures and only the first page of the control panel.
#pragma once
#include "Cashier8.h"

extern const TCashierGeometry CashierGeometry640;

class TCashierForm640 : public TCashierForm800 {
    Q_OBJECT
public:
    explicit TCashierForm640(QWidget* parent = nullptr);
};
