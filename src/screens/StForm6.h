// The start form for 640 x 480 screens: the same form with the smaller
// resource.
#pragma once
#include <cstdint>
#include <memory>

#include "StForm8.h"

extern const TStartGeometry StartGeometry640;

class TStartForm640 : public TStartForm800 {
    Q_OBJECT
public:
    explicit TStartForm640(QWidget* parent = nullptr);
};

// The start form of the size that the screen class selects: the 640 x 480
// form for class 0, the 800 x 600 form for every other class.
std::unique_ptr<TStartForm800> CreateStartForm(std::uint8_t screenClass, QWidget* parent = nullptr);
