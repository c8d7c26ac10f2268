// Error codes, their texts and severities, and what the error dialog shows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FPtrErrors.h"

namespace {

// Severity runs from 0 to 3 and selects the sentence returned by FPtrSeverityNote.
struct TextCase {
    std::uint32_t Code;
    const char* Text;
    int Severity;
};

// The last three rows are codes without a text of their own. They get the generic message with the
// code as eight uppercase hex digits, so 3000 becomes 0x00000BB8, and severity 3. Longer texts
// break their lines with a carriage return and a line feed.
const TextCase kTexts[] = {
    {0, "Ошибку обнаружить не удалось", 3},
    {1, "Фискальный регистратор занят\r\n(возможно у него закончилась бумага)", 3},
    {2, "Фискальная память заполнена", 3},
    {3, "Ошибка фискальной памяти", 3},
    {4, "Фискальная ошибка", 3},
    {5, "Команда не выполнена", 3},
    {6, "Кассир не зарегистрирован", 2},
    {7, "Неправильно указан налог", 3},
    {8, "Некорректный параметр\r\n(проверьте правильность пароля в настройках)", 3},
    {9, "Cбой принтера (неисправен или поднят рычаг)", 0},
    {10, "Конец бумаги (ленты)", 0},
    {11, "Превышение лимита смены.", 2},
    {1000, "Устройство недоступно\r\n(п/порт отсутвствует или занят)", 3},
    {1001, "Устройство недоступно\r\n(отсутствует, выключено или неисправно)", 3},
    {1002, "Ошибка при обмене данными\r\n(некорректный контрольный параметр)", 3},
    {1003, "Устройство не реагирует на команды\r\n(возможно у него закончилась бумага)", 3},
    {1004, "Устройство не реагирует на запросы\r\n(возможно у него закончилась бумага)", 3},
    {1005, "Ошибка при обмене данными\r\n(не удалось обновить статус)", 3},
    {1006, "Ошибка при обмене данными\r\n(некорректные данные)", 3},
    {1007, "Не удалось получить данные о состоянии устройства", 3},
    {1008, "Ошибка при создании документа", 3},
    {1009, "Некорректный тип документа", 3},
    {1010, "Нет активного документа", 3},
    {1011, "Незавершенная смена", 2},
    {1012, "Незавершенный документ", 1},
    {1013, "O-o-ps-s-s, 13 !!!", 3},
    {1014, "Во время печати чека были ошибки,\r\nВы желаете \"перепечатать\" его?", 0},
    {1015, "Сервис не поддерживается (данным ФР)", 3},
    {1016, "Сервис не реализован (пока :-)", 3},
    {1017, "Системная ошибка", 3},
    {2000, "Вы используете \"старую\" версию ФР", 3},
    {3000, "Неизвестная ошибка (код: 0x00000BB8)", 3},
    {12, "Неизвестная ошибка (код: 0x0000000C)", 3},
    {0xFFFFFFFFu, "Неизвестная ошибка (код: 0xFFFFFFFF)", 3},
};

TEST(ErrorTextTest, EveryCode) {
    for (const auto& c : kTexts) {
        const TFPtrErrorText t = GetFPtrErrorText(c.Code);
        EXPECT_EQ(t.Text, c.Text) << c.Code;
        EXPECT_EQ(t.Severity, c.Severity) << c.Code;
    }
    // The comparison is on one byte. The Cyrillic letter that looks the same takes two bytes in
    // UTF-8, so it could not match here.
    EXPECT_EQ(GetFPtrErrorText(9).Text.substr(0, 1), "C") << "the Latin letter C";
}

// These sentences come back in the dialog as the note for codes without special advice. Code 6 has
// severity 2, for example, so its note asks to close the shift.
TEST(ErrorTextTest, SeverityNotes) {
    EXPECT_EQ(FPtrSeverityNote(0), "проблема может быть устранена без потери данных.");
    EXPECT_EQ(FPtrSeverityNote(1), "текущий документ (чек) будет потерян (отменен).");
    EXPECT_EQ(FPtrSeverityNote(2), "для продолжения работы необходимо закрыть смену.");
    EXPECT_EQ(FPtrSeverityNote(3), "работа с устройством невозможна.");
}

// The bars are not part of the dialog text; they mark the breaks between four memo lines, in the
// form Joined produces.
const std::string kFrontPanel =
    "Примечание: после того как Вы устраните неполадки принтера|"
    "не забудьте нажать на самую правую (\"четвертую\") кнопку|"
    "на передней панели фискального регистратора|"
    "(и лучше несколько раз)";

// Joins the lines from index from to the end, with a bar only between them. Lines "a", "", "b",
// "c" read from index 2 give "b|c". An index at or past the end gives an empty string.
std::string Joined(const TFPtrDialogView& v, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < v.Lines.size(); ++i)
        s += (i > from ? "|" : "") + v.Lines[i].Text;
    return s;
}

struct NoteCase {
    std::uint32_t Code;
    int Style;
    std::string Note;  // memo lines after the empty line, joined with "|"
};

// The note depends on the code and sometimes on the style. Code 1002 takes both paths: with Retry
// and Cancel it suggests restarting the device, with OK it falls back to the sentence for its
// severity, 3. The unknown code 3000 ends at that same sentence.
TEST(ErrorDialogTest, NoteLineByCodeAndStyle) {
    const NoteCase cases[] = {
        {10, dsOk, kFrontPanel}, {9, dsRetryCancel, kFrontPanel}, {1, dsRetryCancel, kFrontPanel},
        {1003, dsRetryCancel, kFrontPanel}, {1004, dsOk, kFrontPanel},
        {1014, dsYesNo,
         "Примечание: если Вы ответите \"Да\", то программа попытается|аннулировать текущий чек и \"пробить\" его "
         "заново,|после того как Вы устраните неполадки принтера|не забудьте нажать на самую правую (\"четвертую\") "
         "кнопку|на передней панели фискального регистратора|(и лучше несколько раз)"},
        {2000, dsYesNo, "Примечание: Вы не сможете воспользоваться новыми возможностями программы"},
        {1002, dsRetryCancel, "Примечание: попробуйте \"перезапустить\" устройство"},
        {1002, dsOk, "Примечание: работа с устройством невозможна."},
        {6, dsOk, "Примечание: для продолжения работы необходимо закрыть смену."},
        {1012, dsOk, "Примечание: текущий документ (чек) будет потерян (отменен)."},
        {3000, dsOk, "Примечание: работа с устройством невозможна."},
    };
    for (const auto& c : cases) {
        // No extra text is passed, so everything after the empty line belongs to the note.
        const TFPtrDialogView v = BuildFPtrDialogView(c.Code, c.Style, {});
        std::size_t empty = 0;
        // The bound stops the search when there is no empty line. The index then equals the size,
        // and the assertion below ends the test before Joined is compared.
        while (empty < v.Lines.size() && !v.Lines[empty].Text.empty())
            ++empty;
        ASSERT_LT(empty, v.Lines.size()) << c.Code;
        EXPECT_EQ(Joined(v, empty + 1), c.Note) << c.Code << " style " << c.Style;
    }
}

TEST(ErrorDialogTest, HeadLinesAndBold) {
    const TFPtrDialogView v = BuildFPtrDialogView(5, dsOk, "Код команды: 3138h");
    // Fatal on a mismatch because the checks below index up to 4. The order is code, error text,
    // empty line, note, extra text; the note's wording is covered by the test above.
    ASSERT_EQ(v.Lines.size(), 5u);
    EXPECT_EQ(v.Lines[0].Text, "Код ошибки: 5");
    EXPECT_FALSE(v.Lines[0].Bold);
    EXPECT_EQ(v.Lines[1].Text, "Команда не выполнена");
    EXPECT_TRUE(v.Lines[1].Bold);
    EXPECT_EQ(v.Lines[2].Text, "");
    EXPECT_EQ(v.Lines[4].Text, "Код команды: 3138h");
    EXPECT_FALSE(v.Lines[4].Bold);
    EXPECT_EQ(v.Caption, "Ошибка при работе с фискальным регистратором");
    // The fallback text puts the error text and the extra text together with no separator, and
    // leaves out the code line and the note.
    EXPECT_EQ(v.FallbackText, "Команда не выполненаКод команды: 3138h");
    // Five lines: memo 85, bevel 115, form 195, buttons at 135.
    EXPECT_EQ(v.MemoHeight, 85);
    // In this case the bevel is 30 higher than the memo, the form 80 higher than the bevel, and
    // the buttons start 60 above the form's lower edge: 85, 115, 195 and 135.
    EXPECT_EQ(v.BevelHeight, 115);
    EXPECT_EQ(v.FormHeight, 195);
    EXPECT_EQ(v.ButtonTop, 135);
}

// The question takes index 2, straight after the error text, and pushes the rest down by one. That
// is why the OK variant of the same code has exactly one line less.
TEST(ErrorDialogTest, ZQuestionOnlyForShiftLimitInYesNo) {
    const TFPtrDialogView yesNo = BuildFPtrDialogView(11, dsYesNo, {});
    ASSERT_GE(yesNo.Lines.size(), 3u);
    EXPECT_EQ(yesNo.Lines[2].Text, "Снять Z-отчет ?");
    EXPECT_TRUE(yesNo.Lines[2].Bold);
    const TFPtrDialogView ok = BuildFPtrDialogView(11, dsOk, {});
    for (const auto& l : ok.Lines)
        EXPECT_NE(l.Text, "Снять Z-отчет ?");
    EXPECT_EQ(ok.Lines.size() + 1, yesNo.Lines.size());
}

TEST(ErrorDialogTest, OldFirmwareIsANotice) {
    // The requested style is overridden for this code whatever the caller passes. The check on
    // 1002 after the loop shows that other codes keep theirs.
    for (int style : {dsOk, dsYesNo, dsRetryCancel}) {
        const TFPtrDialogView v = BuildFPtrDialogView(2000, style, {});
        EXPECT_EQ(v.Style, dsOk);
        EXPECT_EQ(v.Caption, "К сведению ...");
        EXPECT_FALSE(v.SetsErrorShown);
    }
    EXPECT_EQ(BuildFPtrDialogView(1002, dsRetryCancel, {}).Style, dsRetryCancel);
}

TEST(ErrorDialogTest, ShowSetsErrorShownExceptForTheNotice) {
    TScriptedErrorDialog d;
    // One answer is scripted for two calls; the second call is expected to return Cancel.
    d.Answer(drRetry);
    ErrorShownInDocument = false;
    EXPECT_EQ(ShowFPtrError(d, 1004, dsRetryCancel, {}), drRetry);
    EXPECT_TRUE(ErrorShownInDocument);
    EXPECT_EQ(ShowFPtrError(d, 2000, dsOk, {}), drCancel);
    // The flag was true after the first call, so the notice actively clears it and does not merely
    // leave it alone.
    EXPECT_FALSE(ErrorShownInDocument);
    ASSERT_EQ(d.Shown.size(), 2u);
    EXPECT_EQ(d.Shown[0].Code, 1004u);
}

// Counts the call before throwing, so a test can tell that the dialog was tried even though it
// gave no answer.
struct TThrowing : IFPtrErrorDialog {
    int Calls = 0;
    int Show(const TFPtrDialogView&) override {
        ++Calls;
        throw std::runtime_error("no screen");
    }
};

// Covers both steps of the fallback: first the main dialog throws and the second one answers, then
// both throw and the caller still gets a result instead of an exception.
TEST(ErrorDialogTest, FallsBackAndNeverFails) {
    TThrowing main, broken;
    TScriptedErrorDialog fallback;
    fallback.Answer(drRetry);
    SetFPtrErrorDialogs(&main, &fallback);
    EXPECT_EQ(ShowFPtrError(1001, dsRetryCancel), drRetry);
    EXPECT_EQ(main.Calls, 1);
    ASSERT_EQ(fallback.Shown.size(), 1u);
    // With no extra text the fallback message is just the error text.
    EXPECT_EQ(fallback.Shown[0].FallbackText, GetFPtrErrorText(1001).Text);

    SetFPtrErrorDialogs(&main, &broken);
    EXPECT_EQ(ShowFPtrError(1001, dsRetryCancel), drCancel) << "both failed: the answer is Cancel";
    EXPECT_EQ(broken.Calls, 1);
    // The installed pointers refer to local objects of this test, so they must be cleared before
    // those objects go out of scope.
    SetFPtrErrorDialogs(nullptr, nullptr);
}

}  // namespace
