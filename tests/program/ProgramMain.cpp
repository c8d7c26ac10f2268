// The program's tests run inside one widget application on the offscreen
// platform, so they need no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

namespace {
// The offscreen platform cannot apply a window mask or raise a window and
// says so every time; those notices are dropped.
QtMessageHandler gDefaultHandler = nullptr;
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support setting window masks")) ||
        message.contains(QStringLiteral("does not support raise")))
        return;
    if (gDefaultHandler) gDefaultHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    gDefaultHandler = qInstallMessageHandler(FilterMessages);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
