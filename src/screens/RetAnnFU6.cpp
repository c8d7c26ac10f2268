/*
 * Supplies the positions, sizes and captions for the small screen and hands them to the shared
 * return form, which builds its widgets from them and keeps all the behaviour.
 */
#include "RetAnnFU6.h"

// Names at 416, values at 480 (number and total) or 496; places below scaled
// to the 291-pixel client height.
const TRetAnnGeometry RetAnnGeometry640 = {
    /*Client*/ {625, 291},
    /*FontHeight*/ 13,
    /*Labels*/ {{
        {"Label1", "Чек №", {416, 7, 0, 0}, rlcInactiveCaption, true, false},
        {"Label2", "333333", {480, 7, 0, 0}, rlcActiveCaption, true, false},
        {"Label3", "итог:", {416, 28, 0, 0}, rlcInactiveCaption, true, false},
        {"Label4", "00000000", {480, 28, 0, 0}, rlcActiveCaption, true, false},
        {"Label17", "Добавить:", {444, 56, 0, 0}, rlcInactiveCaption, false, false},
        {"Label6", "кол-во", {416, 77, 0, 0}, rlcInactiveCaption, false, false},
        {"Label7", "", {496, 77, 0, 0}, rlcRed, true, false},
        {"Label8", "цена", {416, 97, 0, 0}, rlcInactiveCaption, false, false},
        {"Label9", "", {496, 97, 0, 0}, rlcBtnText, true, false},
        {"Label10", "скидка", {416, 118, 0, 0}, rlcInactiveCaption, false, false},
        {"Label11", "", {496, 118, 0, 0}, rlcBtnText, true, false},
        {"Label12", "сумма", {416, 139, 0, 0}, rlcInactiveCaption, false, false},
        {"Label13", "", {496, 139, 0, 0}, rlcBtnText, true, false},
        {"Label15", "Чек возврата товара", {408, 167, 200, 57}, rlcInactiveCaption, false, true},
        {"Label16", "", {408, 230, 201, 0}, rlcRed, true, true},
    }},
    /*ListBox1*/ {401, 256},
    /*ListFontHeight*/ 12,
    /*ListRowHeight*/ 16,
    /*PanelHeight*/ 35,
    /*Label14*/ {8, 8},
};

// The base constructor builds all widgets from the table and keeps a reference to it, so the table
// has to outlive the form, as a global does. The base also sets its own object name, which is why
// the name is set again here, afterwards. The client height of 291 less the panel's 35 leaves 256,
// exactly the list's height.
TRetAnnForm640::TRetAnnForm640(QWidget* parent) : TRetAnnForm800(RetAnnGeometry640, parent) {
    setObjectName(QStringLiteral("RetAnnForm640"));
}
