#include "platform/fbdatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLoggingCategory>

namespace {

// After every test no database attachment of the process may be left open: a forgotten
// one keeps a server busy (and the test server from ending) long after the test.
class NoAttachmentLeft : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const int open = zorb::fb::Database::openCount();
        if (open != m_before && !info.result()->Skipped())
            ADD_FAILURE() << open - m_before << " database attachment(s) left open by the test";
        m_before = zorb::fb::Database::openCount();
    }
    void OnTestStart(const ::testing::TestInfo&) override { m_before = zorb::fb::Database::openCount(); }

    int m_before = 0;
};

} // namespace

// One QApplication for the whole test program, so that window, timer, serial port and
// socket tests can run their event loops. Without a display the offscreen platform is used.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoAttachmentLeft);
    return RUN_ALL_TESTS();
}
