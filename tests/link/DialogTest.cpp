// The Qt form of the error dialog: layout, buttons, results and fallback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <memory>

#include "dlin_fptr_dlg.h"

namespace {

// Creates the application on the first call and keeps it until the process ends. The arguments are
// static too, because QApplication refers to argc and argv for its whole lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "link_dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Has to run before any test that calls App(), since the application then stays alive. Shown
// directly, the Qt dialog throws; through ShowFPtrError the same failure turns into a Cancel
// answer.
TEST(DialogNoAppTest, WithoutWidgetsTheFallbackAnswersCancel) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    TQtErrorDialog qt;
    const TFPtrDialogView v = BuildFPtrDialogView(1001, dsRetryCancel, {});
    EXPECT_THROW(qt.Show(v), std::exception);
    InstallFPtrQtDialogs();
    EXPECT_EQ(ShowFPtrError(1001, dsRetryCancel), drCancel);
    // The installed dialogs are global state and would otherwise carry over into later tests.
    SetFPtrErrorDialogs(nullptr, nullptr);
}

// Visible lists the object names of the buttons expected on screen; a button not listed must be
// hidden.
struct LayoutCase {
    std::uint32_t Code;
    int Style;
    const char* Extra;
    std::vector<const char*> Visible;
};

// Compares the real widgets with the numbers computed in the view. Code 2000 is asked for with
// Retry and Cancel but shows only CloseBtn, because the view turns that notice into the OK style.
TEST(DialogFormTest, LayoutFollowsTheLines) {
    App();
    const LayoutCase cases[] = {
        {5, dsOk, "Код команды: 3138h", {"CloseBtn"}},
        {11, dsYesNo, "", {"YesBtn", "NoBtn"}},
        {1004, dsRetryCancel, "", {"RetryBtn", "CancelBtn"}},
        {2000, dsRetryCancel, "", {"CloseBtn"}},
    };
    for (const auto& c : cases) {
        const TFPtrDialogView v = BuildFPtrDialogView(c.Code, c.Style, c.Extra);
        TFPtrDlgForm form(v);
        // Child buttons report isVisible() only once their window is shown.
        form.show();
        EXPECT_EQ(form.width(), 567) << c.Code;
        EXPECT_EQ(form.height(), v.FormHeight) << c.Code;
        EXPECT_EQ(form.ErrMemo->height(), v.MemoHeight) << c.Code;
        EXPECT_EQ(form.ErrBevel->height(), v.BevelHeight) << c.Code;
        EXPECT_EQ(form.ErrImage->size(), QSize(69, 69));
        EXPECT_TRUE(form.ErrMemo->isReadOnly());
        EXPECT_FALSE(form.ErrMemo->isEnabled());
        EXPECT_EQ(form.windowTitle().toStdString(), v.Caption);
        for (QPushButton* b : {form.RetryBtn, form.CancelBtn, form.YesBtn, form.NoBtn, form.CloseBtn}) {
            const bool want = std::find(c.Visible.begin(), c.Visible.end(), b->objectName().toStdString()) != c.Visible.end();
            EXPECT_EQ(b->isVisible(), want) << c.Code << " " << b->objectName().toStdString();
            EXPECT_EQ(b->size(), QSize(137, 25));
            if (want) {
                // For the first case the form is 195 high, which puts its button at 195 - 60 =
                // 135.
                EXPECT_EQ(b->y(), v.FormHeight - 60);
            }
        }
        const std::string text = form.ErrMemo->toPlainText().toStdString();
        EXPECT_NE(text.find("Код ошибки: " + std::to_string(c.Code)), std::string::npos);
        EXPECT_NE(text.find(v.Lines[1].Text), std::string::npos);
    }
}

struct ResultCase {
    int Style;
    const char* Button;  // nullptr: Esc
    int Result;
};

// Esc must give the negative answer of each style: No for Yes/No, and Cancel for the other two.
TEST(DialogFormTest, ButtonsAnswerTheirResults) {
    App();
    const ResultCase cases[] = {
        {dsRetryCancel, "RetryBtn", drRetry}, {dsRetryCancel, "CancelBtn", drCancel}, {dsRetryCancel, nullptr, drCancel},
        {dsYesNo, "YesBtn", drYes},           {dsYesNo, "NoBtn", drNo},               {dsYesNo, nullptr, drNo},
        {dsOk, "CloseBtn", drCancel},          {dsOk, nullptr, drCancel},
    };
    for (const auto& c : cases) {
        TFPtrDlgForm form(BuildFPtrDialogView(11, c.Style, {}));
        // Queued before exec(), which blocks; the zero timer fires inside the dialog's own event
        // loop. Passing the form as context drops the call if the form is destroyed first.
        QTimer::singleShot(0, &form, [&] {
            if (c.Button)
                form.findChild<QPushButton*>(c.Button)->click();
            else
                form.reject();
        });
        EXPECT_EQ(form.exec(), c.Result) << c.Style << " " << (c.Button ? c.Button : "Esc");
    }
}

TEST(DialogFormTest, ShowFPtrErrorUsesTheForm) {
    App();
    InstallFPtrQtDialogs();
    // ShowFPtrError creates the form itself, so the test has no pointer to it. The timer fires
    // once the dialog's loop runs and finds the visible form among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TFPtrDlgForm*>(w); f && f->isVisible())
                f->RetryBtn->click();
    });
    EXPECT_EQ(ShowFPtrError(1004, dsRetryCancel), drRetry);
    SetFPtrErrorDialogs(nullptr, nullptr);
}

}  // namespace
