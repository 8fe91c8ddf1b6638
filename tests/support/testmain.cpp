#include <gtest/gtest.h>

#include <QApplication>
#include <QLoggingCategory>

// One QApplication for the whole test program, so that window, timer, serial port and
// socket tests can run their event loops. Without a display the offscreen platform is used.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
