// The senior-cashier form for 640 x 480 screens: the same form with the
// smaller resource and three shorter captions.
#pragma once
#include <cstdint>
#include <memory>

#include "MCashier8.h"

extern const TSeniorGeometry SeniorGeometry640;

class TMainCashierForm640 : public TMainCashierForm800 {
    Q_OBJECT
public:
    explicit TMainCashierForm640(QWidget* parent = nullptr);
};

// The senior-cashier form of the size that the screen class selects: the
// 640 x 480 form for class 0, the 800 x 600 form for every other class.
std::unique_ptr<TMainCashierForm800> CreateMainCashierForm(std::uint8_t screenClass, QWidget* parent = nullptr);
