// POS command codes, POS states and device command codes shared by the
// workstation and the drivers.
#pragma once
#include <cstdint>

// A POS command code 0..31; bit n of a command mask stands for code n.
using TPosCommand = std::uint8_t;
enum : TPosCommand {
    pcEnter = 0,
    pcQuantity = 1,
    pcGoodsCode = 2,
    pcPay = 7,
    pcCardData = 8,
    pcScanData = 9,
    pcCashIn = 14,
    pcCashOut = 15,
    pcContinueShift = 16,
    pcCloseShift = 17,
    pcOpenShift = 18,
    pcX1Report = 19,
    pcCancelSelected = 20,
    pcReturnByReceipt = 21,
    pcReturnNoReceipt = 22,
    pcBrowseArchive = 23,
    pcAnnulLine = 24,
    pcAnnulReceipt = 25,
    pcVoucher = 26,
    pcDinner = 27,
    pcDiscountSurcharge = 28,
    pcEscape = 31,
};
constexpr unsigned kPosCommandCount = 32;

// The POS state 0..25.
using TPosState = std::int32_t;
enum : TPosState {
    psStart = 0,
    psSeniorMenu = 1,
    psCashierIdle = 2,
    psReceiptOpen = 3,
    psItemEntry = 5,
    psItemPending = 7,
    psPayMeans = 10,
    psPayAmount = 11,
    psSeniorAuth = 12,
    psMessage = 13,
    psConfirmClose = 14,
    psCashAmount = 15,
    psArchive = 16,
    psReturnPick = 17,
    psReturnQuantity = 18,
    psReturnConfirm = 19,
    psRefund = 20,
    psReturnGoodsCode = 21,
    psDiscountEntry = 25,
};
constexpr int kPosStateCount = 26;

// The senior cashier's current operation; also the kind of a return document.
using TSeniorMode = std::int32_t;
enum : TSeniorMode {
    smNone = 0,
    smCashIn = 1,
    smCashOut = 2,
    smAnnulLine = 3,
    smAnnulReceipt = 4,
    smReturn = 5,
};

// Device command codes 0..39: the unit of work between the engine and the drivers.
using TDeviceCommandCode = std::uint8_t;
enum : TDeviceCommandCode {
    dcOpenShift = 1,
    dcCloseShift = 2,
    dcCashierLogin = 3,
    dcCashierLogout = 4,
    dcItemQuantity = 5,
    dcItemPrice = 6,
    dcItemSum = 7,
    dcItemName = 8,
    dcSaleLine = 9,
    dcReceiptDiscount = 11,
    dcDocumentTotal = 12,
    dcSalePayment = 13,
    dcCancelDocument = 15,
    dcCashIn = 17,
    dcCashOut = 18,
    dcAuthorizePayment = 20,
    dcCheckRefundMeans = 21,
    dcGetStatus = 22,
    dcPosState = 23,
    dcRefundPayment = 24,
    dcXReport = 25,
    dcReturnLine = 26,
    dcReturnPayment = 27,
    dcAnnulLine = 28,
    dcAnnulPayment = 29,
    dcPrintText = 30,
    dcResumeShift = 31,
};
constexpr unsigned kDeviceCommandCount = 40;
