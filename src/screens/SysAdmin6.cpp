/*
 * Holds the coordinates of the smaller administrator form and chooses between the two sizes. For
 * screen class 0 CreateSysAdminForm builds TSysAdminForm640, which hands SysAdminGeometry640 to
 * the base constructor; the base creates the controls and places them by the names in the table.
 * All behaviour stays in the base class, so a control added there needs a row here as well as in
 * the larger table.
 */
#include "SysAdmin6.h"

namespace {
// Each rectangle is x, y, width and height inside the control's parent, not inside the form:
// Button5 at {496, 19} lies in GroupBox2 at {6, 248}, so at {502, 267} on its page. The figures
// are about 0.8 of the larger table's, as 784 x 516 becoming 627 x 413 for PageControl1. A name
// must equal the control's object name, or its row has no effect.
constexpr TControlPlace kPlaces640[] = {
    {"PageControl1", {3, 3, 627, 413}},
    {"btnExit", {522, 422, 106, 30}},
    // "Отчеты"
    {"Label7", {13, 13, 104, 19}},   {"Label10", {120, 13, 184, 19}},
    {"Label11", {13, 35, 104, 19}},  {"Label12", {120, 35, 184, 19}},
    {"Label13", {13, 58, 104, 19}},  {"Label14", {120, 58, 184, 19}},
    {"Label17", {13, 80, 104, 19}}, {"Label18", {120, 80, 184, 19}},
    {"Label15", {13, 102, 104, 19}}, {"Label16", {120, 102, 184, 19}},
    {"Label19", {13, 125, 104, 19}}, {"Label20", {120, 125, 184, 19}},
    {"Label29", {320, 13, 120, 19}}, {"Label30", {448, 13, 160, 19}},
    {"Label27", {320, 35, 120, 19}}, {"Label28", {448, 35, 160, 19}},
    {"Label21", {320, 58, 120, 19}}, {"Label22", {448, 58, 160, 19}},
    {"Label23", {320, 80, 120, 19}}, {"Label24", {448, 80, 160, 19}},
    {"Label25", {320, 102, 120, 19}}, {"Label26", {448, 102, 160, 19}},
    {"Button11", {13, 157, 176, 29}},
    {"Button12", {224, 157, 176, 29}},
    {"Button13", {435, 157, 176, 29}},
    {"Memo2", {6, 195, 610, 186}},
    // "Конфигурация"
    {"GroupBox1", {6, 3, 610, 240}},
    {"PageControl2", {6, 19, 597, 214}},
    {"lblCashCode", {13, 13, 128, 19}},
    {"sedCashCode", {144, 10, 64, 26}},
    {"lblIncomingFolder", {13, 45, 566, 19}},
    {"Edit4", {13, 66, 566, 24}},
    {"lblReportsFolders", {13, 98, 566, 19}},
    {"lblReportsFolder1", {13, 125, 19, 19}},
    {"Edit5", {35, 122, 544, 24}},
    {"lblReportsFolder2", {13, 155, 19, 19}},
    {"Edit3", {35, 152, 544, 24}},
    {"GroupBox3", {13, 6, 264, 104}},
    {"rbtnCancelDenied", {10, 21, 240, 22}},
    {"rbtnCancelMCash", {10, 48, 240, 22}},
    {"rbtnCancelGranted", {10, 75, 240, 22}},
    {"CheckBox6", {296, 13, 280, 22}},
    {"CbPackButtons", {296, 45, 280, 22}},
    {"lblMaxLines", {13, 125, 416, 19}},
    {"SpinEdit2", {432, 122, 64, 26}},
    {"lblMinInputQuantity", {13, 6, 280, 18}},  {"edtMinInputQuantity", {13, 24, 104, 22}},
    {"lblMaxInputQuantity", {304, 6, 280, 18}}, {"edtMaxInputQuantity", {304, 24, 104, 22}},
    {"lblMinPrice", {13, 51, 280, 18}},         {"edtMinPrice", {13, 69, 104, 22}},
    {"lblMaxPrice", {304, 51, 280, 18}},        {"edtMaxPrice", {304, 69, 104, 22}},
    {"lblMinItemSum", {13, 96, 280, 18}},      {"edtMinItemSum", {13, 114, 104, 22}},
    {"lblMaxItemSum", {304, 96, 280, 18}},     {"edtMaxItemSum", {304, 114, 104, 22}},
    {"lblMinPaySum", {13, 141, 280, 18}},       {"edtMinPaySum", {13, 158, 104, 22}},
    {"lblMaxPaySum", {304, 141, 280, 18}},      {"edtMaxPaySum", {304, 158, 104, 22}},
    {"GroupBox2", {6, 248, 610, 134}},
    {"ListBox2", {6, 19, 480, 109}},
    {"Button5", {496, 19, 107, 29}},
    {"Button6", {496, 54, 107, 29}},
    {"Button7", {496, 90, 107, 29}},
    // "Пароли"
    {"lbxUsers", {6, 6, 240, 374}},
    {"lblUserName", {259, 6, 160, 18}},
    {"edtUserName", {259, 24, 352, 24}},
    {"lblUserPass", {259, 54, 160, 18}},
    {"edtUserPass", {259, 72, 176, 24}},
    {"GroupBox4", {259, 106, 352, 51}},
    {"cbKeyBoard", {8, 21, 112, 22}},
    {"cbScanCode", {124, 21, 96, 22}},
    {"cbMCard", {224, 21, 124, 22}},
    {"GroupBox5", {259, 165, 352, 104}},
    {"rbSysAdmin", {8, 21, 208, 22}},
    {"rbMCass", {8, 48, 184, 22}},
    {"rbCass", {8, 75, 208, 22}},
    {"CbCanSkidka", {196, 48, 152, 22}},
    {"btnAddUser", {259, 280, 112, 29}},
    {"btnChangeUser", {379, 280, 112, 29}},
    {"btnDeleteUser", {499, 280, 112, 29}},
    {"btnApplyUser", {379, 317, 112, 29}},
    {"btnCancelUser", {499, 317, 112, 29}},
};
}  // namespace

// The parts must fit the client size: PageControl1 ends at y 3 + 413 = 416, btnExit starts at 422
// and ends at 452, inside the height of 453.
const TSysAdminGeometry SysAdminGeometry640 = {
    /*Client*/ {632, 453},
    /*FontHeight*/ 11,
    /*Places*/ kPlaces640,
};

TSysAdminForm640::TSysAdminForm640(QWidget* parent) : TSysAdminForm800(SysAdminGeometry640, parent) {
    // The base constructor has already created and placed the controls under its own object name;
    // just the name is replaced here.
    setObjectName(QStringLiteral("SysAdminForm640"));
}

std::unique_ptr<TSysAdminForm800> CreateSysAdminForm(std::uint8_t screenClass, QWidget* parent) {
    // Neither branch sets the global SysAdminForm800, and ShowAdministratorForm does nothing while
    // that pointer is null.
    if (screenClass == 0) return std::make_unique<TSysAdminForm640>(parent);
    return std::make_unique<TSysAdminForm800>(parent);
}
