/*
 * Turns the driver's numeric error codes into operator texts, lays them out as a dialog and
 * returns the operator's answer. ShowFPtrError builds a view from the code, style and extra text,
 * then passes it to the given dialog; if building or showing throws, it tries a fallback dialog.
 * The installed dialogs are plain pointers shared by the whole program, with stderr output
 * standing in for a missing one. ErrorShownInDocument is shared with the document code, which
 * clears it when a document is opened.
 */
#include "FPtrErrors.h"

#include <cstdio>
#include <iostream>

namespace {

struct TErrorRow {
    std::uint32_t Code;
    const char* Text;
    int Severity;
};

// Searched from the top, so the first row with a code wins. Severity is an index into
// kSeverityNotes, and each "\r\n" in a text starts a new memo line.
const TErrorRow kErrors[] = {
    {feNone, "Ошибку обнаружить не удалось", 3},
    {feBusy, "Фискальный регистратор занят\r\n(возможно у него закончилась бумага)", 3},
    {feMemoryFull, "Фискальная память заполнена", 3},
    {feMemoryError, "Ошибка фискальной памяти", 3},
    {feFiscalError, "Фискальная ошибка", 3},
    {feCommandFailed, "Команда не выполнена", 3},
    {feNoCashier, "Кассир не зарегистрирован", 2},
    {feBadTax, "Неправильно указан налог", 3},
    {feBadParameter, "Некорректный параметр\r\n(проверьте правильность пароля в настройках)", 3},
    // The first letter is a Latin C, as the printer's documentation writes it.
    {fePrinterFault, "Cбой принтера (неисправен или поднят рычаг)", 0},
    {fePaperOut, "Конец бумаги (ленты)", 0},
    {feShiftLimit, "Превышение лимита смены.", 2},
    {fePortUnavailable, "Устройство недоступно\r\n(п/порт отсутвствует или занят)", 3},
    {feDeviceUnavailable, "Устройство недоступно\r\n(отсутствует, выключено или неисправно)", 3},
    {feExchangeError, "Ошибка при обмене данными\r\n(некорректный контрольный параметр)", 3},
    {feNoCommandReply, "Устройство не реагирует на команды\r\n(возможно у него закончилась бумага)", 3},
    {feNoQueryReply, "Устройство не реагирует на запросы\r\n(возможно у него закончилась бумага)", 3},
    {feStatusFailed, "Ошибка при обмене данными\r\n(не удалось обновить статус)", 3},
    {feBadData, "Ошибка при обмене данными\r\n(некорректные данные)", 3},
    {feNoState, "Не удалось получить данные о состоянии устройства", 3},
    {feDocumentCreate, "Ошибка при создании документа", 3},
    {feBadDocumentType, "Некорректный тип документа", 3},
    {feNoDocument, "Нет активного документа", 3},
    {feShiftOpen, "Незавершенная смена", 2},
    {feDocumentOpen, "Незавершенный документ", 1},
    {feInternal, "O-o-ps-s-s, 13 !!!", 3},
    {feReprintOffer, "Во время печати чека были ошибки,\r\nВы желаете \"перепечатать\" его?", 0},
    {feNotSupported, "Сервис не поддерживается (данным ФР)", 3},
    {feNotImplemented, "Сервис не реализован (пока :-)", 3},
    {feSystemError, "Системная ошибка", 3},
    {feOldFirmware, "Вы используете \"старую\" версию ФР", 3},
};

// The position is the severity value, so reordering these notes changes what every row of kErrors
// says.
const char* const kSeverityNotes[4] = {
    "проблема может быть устранена без потери данных.",
    "текущий документ (чек) будет потерян (отменен).",
    "для продолжения работы необходимо закрыть смену.",
    "работа с устройством невозможна.",
};

constexpr const char* kCaption = "Ошибка при работе с фискальным регистратором";
constexpr const char* kNoticeCaption = "К сведению ...";
constexpr const char* kZQuestion = "Снять Z-отчет ?";
constexpr const char* kFrontPanelNote =
    "Примечание: после того как Вы устраните неполадки принтера\r\n"
    "не забудьте нажать на самую правую (\"четвертую\") кнопку\r\n"
    "на передней панели фискального регистратора\r\n"
    "(и лучше несколько раз)";
constexpr const char* kReprintNote =
    "Примечание: если Вы ответите \"Да\", то программа попытается\r\n"
    "аннулировать текущий чек и \"пробить\" его заново,\r\n"
    "после того как Вы устраните неполадки принтера\r\n"
    "не забудьте нажать на самую правую (\"четвертую\") кнопку\r\n"
    "на передней панели фискального регистратора\r\n"
    "(и лучше несколько раз)";
constexpr const char* kOldFirmwareNote = "Примечание: Вы не сможете воспользоваться новыми возможностями программы";
constexpr const char* kRestartNote = "Примечание: попробуйте \"перезапустить\" устройство";

constexpr int kLineHeight = 17;

// Adds a text to the memo as the memo would hold it: one line per "\r\n"
// (or a lone "\n") part.
void AddLines(std::vector<TFPtrDialogLine>& lines, std::string_view text, bool bold) {
    // "A\r\nB" gives the lines "A" and "B". An empty text still gives one empty line, and a text
    // ending in a line break gives an extra empty one.
    for (;;) {
        std::size_t eol = text.find('\n');
        std::string_view part = text.substr(0, eol);
        // The split is at "\n", so the "\r" of a pair is still at the end of the part.
        if (!part.empty() && part.back() == '\r')
            part.remove_suffix(1);
        lines.push_back({std::string(part), bold});
        if (eol == std::string_view::npos)
            return;
        text.remove_prefix(eol + 1);
    }
}

// Built on first use, so it is ready even when an error is shown during static initialization.
TStderrErrorDialog& StderrDialog() {
    static TStderrErrorDialog dialog;
    return dialog;
}

// Not owned: an installed dialog must outlive its use here. Null means stderr output.
IFPtrErrorDialog* MainDialog = nullptr;
IFPtrErrorDialog* FallbackDialog = nullptr;

}  // namespace

bool ErrorShownInDocument = false;

TFPtrErrorText GetFPtrErrorText(std::uint32_t code) {
    for (const TErrorRow& row : kErrors)
        if (row.Code == code)
            return {row.Text, row.Severity};
    // In UTF-8 the message takes 56 bytes plus the terminator; a longer wording needs a larger
    // buffer or snprintf cuts it.
    char text[64];
    std::snprintf(text, sizeof text, "Неизвестная ошибка (код: 0x%.8X)", code);
    return {text, fsDeviceUnusable};
}

std::string_view FPtrSeverityNote(int severity) {
    // A severity outside 0 to 3 takes the gravest note instead of reading past the array.
    return severity >= 0 && severity < 4 ? kSeverityNotes[severity] : kSeverityNotes[fsDeviceUnusable];
}

TFPtrDialogView BuildFPtrDialogView(std::uint32_t code, int style, std::string_view extra) {
    TFPtrDialogView v;
    v.Code = code;
    v.Style = style;
    v.Caption = kCaption;
    const TFPtrErrorText et = GetFPtrErrorText(code);

    AddLines(v.Lines, "Код ошибки: " + std::to_string(code), false);
    AddLines(v.Lines, et.Text, true);
    // The question is added only when the dialog has yes and no buttons to answer it.
    if (code == feShiftLimit && style == dsYesNo)
        AddLines(v.Lines, kZQuestion, true);
    AddLines(v.Lines, "", false);
    switch (code) {
    case fePaperOut:
    case fePrinterFault:
    case feBusy:
    case feNoCommandReply:
    case feNoQueryReply:
        AddLines(v.Lines, kFrontPanelNote, false);
        break;
    case feReprintOffer:
        AddLines(v.Lines, kReprintNote, false);
        break;
    case feOldFirmware:
        // This is a notice, not an error: the caller's style is overridden, and SetsErrorShown
        // makes ShowFPtrError lower the flag it has just raised.
        v.Style = dsOk;
        v.SetsErrorShown = false;
        v.Caption = kNoticeCaption;
        AddLines(v.Lines, kOldFirmwareNote, false);
        break;
    default:
        // Restarting the device is advised only where the operator can retry afterwards; otherwise
        // the note follows from the severity.
        if (code == feExchangeError && style == dsRetryCancel)
            AddLines(v.Lines, kRestartNote, false);
        else
            AddLines(v.Lines, std::string("Примечание: ") + std::string(FPtrSeverityNote(et.Severity)), false);
        break;
    }
    if (!extra.empty())
        AddLines(v.Lines, extra, false);

    v.FallbackText = et.Text + std::string(extra);
    // Computed after the last AddLines, since all sizes follow from the line count. fePaperOut
    // without extra text has 7 lines: code, text, blank and four of note, giving memo 119, bevel
    // 149, form 229 and button top 169.
    v.MemoHeight = static_cast<int>(v.Lines.size()) * kLineHeight;
    v.BevelHeight = v.MemoHeight + 30;
    v.FormHeight = v.MemoHeight + 110;
    v.ButtonTop = v.FormHeight - 60;
    return v;
}

int TScriptedErrorDialog::Show(const TFPtrDialogView& view) {
    Shown.push_back(view);
    // Answers are used up in order; once they run out, each further call returns Default.
    if (Next < Script.size())
        return Script[Next++];
    return Default;
}

// Appends to the answers still waiting; a count of zero or less adds nothing.
void TScriptedErrorDialog::Answer(int result, int times) {
    for (int i = 0; i < times; ++i)
        Script.push_back(result);
}

std::vector<std::uint32_t> TScriptedErrorDialog::Codes() const {
    std::vector<std::uint32_t> codes;
    for (const auto& v : Shown)
        codes.push_back(v.Code);
    return codes;
}

int TStderrErrorDialog::Show(const TFPtrDialogView& view) {
    std::cerr << view.Caption << ": " << view.FallbackText << '\n';
    // Nobody can answer here, so any question counts as cancelled.
    return drCancel;
}

void SetFPtrErrorDialogs(IFPtrErrorDialog* main, IFPtrErrorDialog* fallback) {
    MainDialog = main;
    FallbackDialog = fallback;
}

IFPtrErrorDialog& FPtrErrorDialog() {
    return MainDialog ? *MainDialog : StderrDialog();
}

int ShowFPtrError(IFPtrErrorDialog& dialog, std::uint32_t code, int style, std::string_view extra) {
    // Raised before anything can throw, so an error counts as shown even if its dialog fails.
    ErrorShownInDocument = true;
    int result = drCancel;
    TFPtrDialogView view;
    try {
        view = BuildFPtrDialogView(code, style, extra);
        if (!view.SetsErrorShown)
            ErrorShownInDocument = false;
        return dialog.Show(view);
    } catch (...) {
    }
    try {
        // An empty caption means the build itself threw and the view was never assigned; a
        // finished view is reused.
        if (view.Caption.empty())
            view = BuildFPtrDialogView(code, style, extra);
        IFPtrErrorDialog& fallback = FallbackDialog ? *FallbackDialog : StderrDialog();
        // A dialog that has just failed is not called a second time; the result then stays
        // drCancel.
        if (&fallback != &dialog)
            result = fallback.Show(view);
    } catch (...) {
        result = drCancel;
    }
    return result;
}

int ShowFPtrError(std::uint32_t code, int style, std::string_view extra) {
    return ShowFPtrError(FPtrErrorDialog(), code, style, extra);
}
