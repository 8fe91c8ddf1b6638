#include "support/ptypair.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "platform/qtserialport.h"
#include "scale/seriallog.h"
#include "scale/tserial.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

using namespace zorb;

namespace {

// A clock that moves 5 ms on each reading, so every time stamp of a log is known.
SerialLogger::Clock steppingClock()
{
    auto t = std::make_shared<QDateTime>(QDate(2026, 12, 15), QTime(10, 20, 30, 0));
    return [t] {
        const QDateTime now = *t;
        *t = t->addMSecs(5);
        return now;
    };
}

// Compares with tests/scale/golden/<name>; ZORB_UPDATE_GOLDEN=1 rewrites the file.
void expectGolden(const QByteArray& actual, const QString& name)
{
    const QString path = testutil::fixturePath(QStringLiteral("scale/golden/") + name);
    if (qEnvironmentVariableIntValue("ZORB_UPDATE_GOLDEN") == 1)
        testutil::writeBytes(path, actual);
    const QByteArray expected = testutil::readBytes(path);
    EXPECT_EQ(actual, expected) << "golden file " << name.toStdString() << ":\n" << actual.toStdString();
}

} // namespace

TEST(SerialLogText, EscapesAndTimeStamps)
{
    const std::pair<QString, QString> escapes[] = {
        {QStringLiteral("XB\r"), QStringLiteral("XB<cr>")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a<cr><lf>b")},
        {QString(QChar(2)) + QStringLiteral("x") + QChar(4), QStringLiteral("<02>x<04>")},
        {QStringLiteral("\t"), QStringLiteral("<09>")},
        {QString(QChar(0x1F)), QStringLiteral("<1F>")},
        {QString(QChar(0)), QStringLiteral("<00>")},
        {FromCp1250(QByteArray("\xC8\x7F ", 3)), FromCp1250(QByteArray("\xC8\x7F ", 3))},
    };
    for (const auto& [in, out] : escapes)
        EXPECT_EQ(SerialLogger::EscapeForLog(in), out);

    SerialLogger log;
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    EXPECT_EQ(log.logTimeText(true, t), QStringLiteral("03:04:05:006,----"));
    EXPECT_EQ(log.logTimeText(false, t.addMSecs(42)), QStringLiteral("03:04:05:048,0042"));
    EXPECT_EQ(log.logTimeText(false, t.addMSecs(123456)), QStringLiteral("03:06:08:462,123456"));
    EXPECT_EQ(log.logTimeText(false, t.addMSecs(-5)), QStringLiteral("03:04:05:001,-0005"));
}

TEST(SerialLogFile, OnAndOffGivesFourLines)
{
    QTemporaryDir dir;
    Tserial link;
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ncom=com3\npar=19200,E,7,2\n"));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    link.setLogDirectory(dir.path());
    link.logger().setClock(steppingClock());
    link.logger().setOsText(QStringLiteral("TestOS 1.0"));
    link.SerialLog(2);
    EXPECT_TRUE(link.logger().isOn());
    link.SerialLog(2);
    EXPECT_FALSE(link.logger().isOn());
    expectGolden(testutil::readBytes(link.logFilePath()), QStringLiteral("onoff.log"));
    // Every stop replaces the file.
    link.logger().setClock(steppingClock());
    link.SerialLog(1);
    link.SerialLog(0);
    expectGolden(testutil::readBytes(link.logFilePath()), QStringLiteral("onoff.log"));
}

// A polled session over a real line: poll, an answer in two chunks, line changes, a byte
// of code 200 and a TAB, garbage cleared by a pause, and a line of the simulator.
TEST(SerialLogFile, PolledSessionGolden)
{
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QTemporaryDir dir;
    Tserial link(LinkTimings{1000, 200, 500}, std::make_unique<QtSerialPort>());
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=EV2001\nauto=0\ntime=0\ncom=%1\n").arg(pair.a()));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    link.setLogDirectory(dir.path());
    link.logger().setClock(steppingClock());
    link.logger().setOsText(QStringLiteral("TestOS 1.0"));

    link.SerialLog(1);
    ASSERT_TRUE(link.OpenLink()); // opening ends the running log
    EXPECT_FALSE(link.logger().isOn());
    ASSERT_EQ(SplitLines(FromCp1250(testutil::readBytes(link.logFilePath()))).size(), 4);

    serialpty::FarEnd far(pair.b());
    ASSERT_TRUE(far.isOpen());
    link.SerialLog(1);
    QTest::qWait(1100); // the first chunk comes after a pause
    auto send = [&](const QByteArray& bytes) {
        const qsizetype before = link.logger().lines().size();
        far.write(bytes);
        return testutil::waitFor([&] { return link.logger().lines().size() >= before + 3; }, 5000);
    };
    link.Tick();
    ASSERT_TRUE(testutil::waitFor([&] { return far.received() == QByteArray("XB\r"); }, 5000));
    ASSERT_TRUE(send("E0152"));
    ASSERT_TRUE(send("00kg\r\n"));
    EXPECT_EQ(link.weight(), 15200);
    link.SetLine(true, false, QStringLiteral("DTR"), QStringLiteral("TAVOZHAT"));
    ASSERT_TRUE(send(QByteArray("E1\xC8\t99kg\r\n")));
    EXPECT_EQ(link.weight(), 99);
    link.SetLine(false, true, QStringLiteral("RTS"), QStringLiteral("AMMERES"));
    ASSERT_TRUE(send("zz"));
    QTest::qWait(1100); // a pause well beyond the packet gap
    ASSERT_TRUE(send("E015300kg\r\n"));
    ASSERT_TRUE(send("E015400kg\r\n"));
    EXPECT_EQ(link.weight(), 15400);
    link.LogLine(QStringLiteral("Mérve: 26-12-15 10:20:31"));
    link.CloseLink(); // closing stops and saves
    EXPECT_FALSE(link.logger().isOn());

    QByteArray bytes = testutil::readBytes(link.logFilePath());
    bytes.replace(ToCp1250(pair.a()), "PTY");
    expectGolden(bytes, QStringLiteral("session.log"));
}
