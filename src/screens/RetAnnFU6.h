// The return form for 640 x 480 screens: the same form with the smaller resource.
#pragma once
#include "RetAnnFU8.h"

extern const TRetAnnGeometry RetAnnGeometry640;

class TRetAnnForm640 : public TRetAnnForm800 {
    Q_OBJECT
public:
    explicit TRetAnnForm640(QWidget* parent = nullptr);
};
