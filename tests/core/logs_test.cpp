// The program's logs: zorb.log of a start without option LOG, the error log written for
// exceptions that reach a handler entry point or the event delivery, and the print trace.

#include "support/station_fixture.h"

#include "common/codepage.h"
#include "common/version.h"
#include "core/errorlog.h"
#include "ui/zorbapplication.h"

#include "support/testutil.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace zorb;

namespace {

// Pattern for the timestamp that opens every log line, including the space after it.
const QString kPrefix = QStringLiteral("\\(\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\) ");

QStringList Lines(const QString& path)
{
    // Latin-1 keeps one character per byte; empty pieces are dropped, so the CR LF after the last
    // line adds no entry.
    return QString::fromLatin1(testutil::readBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TEST(ZorbLog, WithoutOptionLogHoldsExactlyOneStartLine)
{
    stationtest::Station st;
    const QString log = QString::fromLatin1(testutil::readBytes(st.path(QStringLiteral("zorb.log"))));
    // A station started without options leaves nothing in zorb.log but the START line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + kPrefix + QStringLiteral("START\r\n$")).match(log).hasMatch())
        << log.toStdString();
}

TEST(ZorbLog, WithOptionLogHoldsTheStartupSteps)
{
    // The option is accepted in upper case.
    stationtest::Station st(QString(), {QStringLiteral("-LOG")});
    const QStringList lines = Lines(st.path(QStringLiteral("zorb.log")));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(") START")));
    for (const char* step : {"setup ok", "pcreate ok", "datamodule ok."})
        EXPECT_TRUE(lines.contains(QRegularExpression(kPrefix + QRegularExpression::escape(QString::fromLatin1(step)) + QStringLiteral("$"))))
            << step;
}

class ErrorLogTest : public ::testing::Test
{
protected:
    // Error and print logs go to this test's temporary directory.
    void SetUp() override { SetProgramLogDirectory(dir.path()); }
    // The print log is switched off after each test so the setting does not reach the next one.
    void TearDown() override { SetPrintLogEnabled(false); }
    QTemporaryDir dir;
};

TEST_F(ErrorLogTest, ExceptionInAButtonHandlerIsLoggedWithItsClassAndSender)
{
    // The error log's name carries the long version text.
    EXPECT_EQ(ErrorLogPath(), QDir(dir.path()).filePath(QStringLiteral("!zorberr.") + VersionText(VersionForm::Long)
                                                        + QStringLiteral(".log")));
    QPushButton button(QStringLiteral("Hiba"));
    bool after = false;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     Logged(&button, [] { throw std::runtime_error("x"); }));
    QObject::connect(&button, &QPushButton::clicked, [&] { after = true; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(after); // the program goes on
    const QStringList lines = Lines(ErrorLogPath());
    // A fresh error log starts with a START line before the first entry.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(") START")));
    // An entry reads message, exception type in brackets, then Sender: and the sender's class
    // name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + kPrefix + QStringLiteral("x \\[std::runtime_error\\], Sender:QPushButton$"))
                    .match(lines[1]).hasMatch())
        << lines[1].toStdString();

    // The event delivery guard: a later entry is appended to the same log.
    QLabel label;
    // DeliverLogged returns false when the delivery throws, after logging the exception.
    EXPECT_FALSE(ZorbApplication::DeliverLogged(&label, []() -> bool { throw std::logic_error("ő hiba"); }));
    const QByteArray bytes = testutil::readBytes(ErrorLogPath());
    // The entry is stored in code page 1250.
    EXPECT_TRUE(bytes.endsWith(ToCp1250(QStringLiteral("ő hiba [std::logic_error], Sender:QLabel\r\n"))))
        << bytes.constData();
    EXPECT_EQ(Lines(ErrorLogPath()).size(), 3);
}

TEST_F(ErrorLogTest, PrintTraceOnlyWhenSwitchedOnAndAfreshAtTheFirstLineOfARun)
{
    SetPrintLogEnabled(false);
    LogPrint(QStringLiteral("gombnyomas"));
    // While switched off, nothing is written and no file is created.
    EXPECT_FALSE(QFile::exists(PrintLogPath()));
    EXPECT_TRUE(PrintLogPath().endsWith(QStringLiteral("!zorb.prtlog.") + VersionText(VersionForm::Long) + QStringLiteral(".log")));

    testutil::writeBytes(PrintLogPath(), "an earlier run\r\n");
    // Switching on marks a new run: its first line replaces the earlier content, starting the file
    // with a START line.
    SetPrintLogEnabled(true); // a new run
    LogPrint(QStringLiteral("gombnyomas"));
    LogPrint(QStringLiteral("fn.Merlegjegynyomtat(12,E)"));
    const QStringList lines = Lines(PrintLogPath());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(") START")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(") gombnyomas")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(") fn.Merlegjegynyomtat(12,E)")));
}

} // namespace
