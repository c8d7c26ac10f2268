// The administrator form for 640 x 480 screens: the same form with the
// smaller resource.
#pragma once
#include <cstdint>
#include <memory>

#include "SysAdmin8.h"

extern const TSysAdminGeometry SysAdminGeometry640;

class TSysAdminForm640 : public TSysAdminForm800 {
    Q_OBJECT
public:
    explicit TSysAdminForm640(QWidget* parent = nullptr);
};

// The administrator form of the size that the screen class selects: the
// 640 x 480 form for class 0, the 800 x 600 form for every other class.
std::unique_ptr<TSysAdminForm800> CreateSysAdminForm(std::uint8_t screenClass, QWidget* parent = nullptr);
