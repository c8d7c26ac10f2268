/*
 * Holds the layout of the senior-cashier form for a 632 x 453 client area and picks the form class
 * for a screen. The table is plain data: TMainCashierForm640 hands it to the base constructor,
 * which builds the controls from it. In the two button lists the order of rows matters, because
 * the base class ties a button to its field by index, while labels are looked up by name later.
 * Places are about 0.8 of the larger form's, so the value labels at x 248 stand at 198 here.
 */
#include "MCashier6.h"

// Places of the larger resource scaled to the 632 x 453 client area; label
// fonts scaled alike (the large labels -21).
const TSeniorGeometry SeniorGeometry640 = {
    /*Client*/ {632, 453},
    /*Labels*/ {{
        {"Label1", "Касса", {6, 6}, 21, false},
        {"Label2", "", {96, 7}, 21, true},
        {"Label3", "Смена", {147, 6}, 21, false},
        {"Label4", "", {230, 6}, 21, true},
        {"Label5", "Состояние", {6, 38}, 21, false},
        {"Label6", "", {147, 38}, 21, true},
        {"Label15", "фиск.рег-р:", {6, 70}, 19, false},
        {"Label16", "", {141, 70}, 19, true},
        {"Label17", "Z-счетчик:", {6, 101}, 15, false},
        {"Label19", "", {96, 101}, 16, true},
        {"Label18", "сч.док-в:", {179, 101}, 15, false},
        {"Label20", "", {262, 101}, 16, true},
        {"Label7", "Итог продаж", {6, 133}, 21, false},
        {"Label8", "", {198, 133}, 21, true},
        {"Label9", "Возврат", {6, 171}, 21, false},
        {"Label10", "", {198, 171}, 21, true},
        {"Label11", "Аннулирование", {6, 209}, 21, false},
        {"Label12", "", {198, 209}, 21, true},
        {"Label13", "Наличные", {6, 247}, 21, false},
        {"Label14", "", {198, 247}, 21, true},
    }},
    /*Buttons*/ {{
        {"btnSessControl", "Продолжение смены", {424, 6, 193, 25}},
        {"btnImport", "Внесение", {424, 44, 89, 25}},
        {"btnExport", "Выплата", {528, 44, 89, 25}},
        {"btnItemAnn", "Анн. поз.", {424, 82, 89, 25}},
        {"btnCheckAnn", "Анн. чека", {528, 82, 89, 25}},
        {"btnItemRet", "Возврат товара по чеку", {424, 120, 193, 25}},
        {"btnRetItemUnk", "Возврат товара без чека", {424, 158, 193, 25}},
        {"btnX1Report", "X1 отчет", {424, 196, 89, 25}},
        {"btnStartView", "Просмотр", {528, 196, 89, 25}},
        {"btnBack", "Назад", {424, 246, 193, 25}},
    }},
    /*ButtonFontHeight*/ 8,
    /*Button11*/ {307, 240, 1, 1},
    /*imgGlyph*/ {333, 6, 32, 16},
    /*PanelHeight*/ 169,
    /*PanelFontHeight*/ 13,
    /*Grid*/ {416, 167},
    /*GridFontHeight*/ 9,
    /*PanelButtons*/ {{
        {"btnOpen", "Открыть", {426, 16, 193, 25}},
        {"btnCloseCheck", "Зав. чек", {426, 52, 89, 25}},
        {"btnCancelCheck", "Отм. чек", {530, 52, 89, 25}},
    }},
    /*PanelLabels*/ {{
        // Over the browse labels, inside the panel (see the larger form).
        {"Label21", "Просмотр:", {426, 82}, 13, false},
        {"Label22", "касса", {426, 104}, 13, false},
        {"Label23", "", {470, 103}, 13, true},
        {"Label24", "смена", {530, 104}, 13, false},
        {"Label25", "", {574, 103}, 13, true},
        {"Label26", "чек №", {426, 130}, 13, false},
        {"Label27", "", {470, 130}, 13, true},
    }},
};

TMainCashierForm640::TMainCashierForm640(QWidget* parent) : TMainCashierForm800(SeniorGeometry640, parent) {
    // The base constructor has already named the object MainCashierForm800, so the name must be
    // set here, after it has run.
    setObjectName(QStringLiteral("MainCashierForm640"));
}

// The caller owns the form through the returned pointer. When a parent is given, the form has to
// be destroyed before that parent, since a Qt parent deletes its children too. The
// MainCashierForm800 pointer is not set here.
std::unique_ptr<TMainCashierForm800> CreateMainCashierForm(std::uint8_t screenClass, QWidget* parent) {
    if (screenClass == 0) return std::make_unique<TMainCashierForm640>(parent);
    return std::make_unique<TMainCashierForm800>(parent);
}
