// The keypad for 640 x 480 screens: the same form with the smaller resource.
#pragma once
#include <cstdint>
#include <memory>

#include "NumForm8.h"

extern const TNumInputGeometry NumInputGeometry640;

class TNumInputForm640 : public TNumInputForm800 {
    Q_OBJECT
public:
    explicit TNumInputForm640(QWidget* parent = nullptr);
};

// The keypad of the size that the screen class selects: the 640 x 480 form
// for class 0, the 800 x 600 form for every other class.
std::unique_ptr<TNumInputForm800> CreateNumInputForm(std::uint8_t screenClass, QWidget* parent = nullptr);
