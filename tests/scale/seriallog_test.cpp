#include "support/ptypair.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "platform/fakeserialport.h"
#include "platform/qtserialport.h"
#include "scale/seriallog.h"
#include "scale/tserial.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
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
        const qint64 before = link.logger().lineCount();
        far.write(bytes);
        return testutil::waitFor([&] { return link.logger().lineCount() >= before + 3; }, 5000);
    };
    link.Tick();
    ASSERT_TRUE(testutil::waitFor([&] { return far.received() == QByteArray("XB\r"); }, 5000));
    ASSERT_TRUE(send("E0152"));
    ASSERT_TRUE(send("00kg\r\n"));
    EXPECT_EQ(link.weight(), 15200);
    link.SetLine(true, false, QStringLiteral("DTR"), QStringLiteral("TAVOZHAT"));
    ASSERT_TRUE(send(QByteArray("E1\xC8\a99kg\r\n")));
    EXPECT_EQ(link.weight(), 15200); // a control byte inside makes it no frame; the log shows it all the same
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

namespace {

// A streaming EMX link on the fake port, logging into dir.
struct FakeLine
{
    explicit FakeLine(const QString& dir)
    {
        auto owned = std::make_unique<FakeSerialPort>();
        port = owned.get();
        link = std::make_unique<Tserial>(LinkTimings{1000, 200, 100}, std::move(owned));
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=1\nerrcon=60\ncom=COM2\n"));
        link->ReadConfig(ini, QStringLiteral("merleg"));
        link->setLogDirectory(dir);
    }
    FakeSerialPort* port;
    std::unique_ptr<Tserial> link;
};

} // namespace

// The log goes to its file while it runs, not only when it stops: a crash keeps it.
TEST(SerialLogFile, LinesReachTheFileWhileTheLogRuns)
{
    QTemporaryDir dir;
    FakeLine line(dir.path());
    ASSERT_TRUE(line.link->OpenLink());
    ASSERT_TRUE(line.link->SerialLog(1));
    QTest::qWait(150); // beyond the packet gap: a frame of its own
    line.port->receive("AX/B=15200S\r\n");
    EXPECT_EQ(line.link->weight(), 15200);
    // Nothing stops or flushes the log here: it reaches the file on its own.
    const QString path = line.link->logFilePath();
    EXPECT_TRUE(testutil::waitFor([&] { return testutil::readBytes(path).contains("RX("); }, 5000));
    const QStringList lines = SplitLines(FromCp1250(testutil::readBytes(path)));
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("OS: ")));
    EXPECT_TRUE(lines.at(2).startsWith(QLatin1String("CP(")));
    EXPECT_TRUE(lines.contains(QRegularExpression(QStringLiteral("^RX\\(.*\\)=AX/B=15200S<cr><lf>$"))));
    EXPECT_TRUE(line.link->logger().isOn());
    line.link->CloseLink();
    EXPECT_TRUE(SplitLines(FromCp1250(testutil::readBytes(path))).last().endsWith(QLatin1String(", Bye.")));
}

// Text without a terminator piles up in the receive buffer; each chunk's "!csomag" line
// shows only the chunk and a little before it, so the log grows with the input, not with
// the square of it.
TEST(SerialLogFile, FloodWithoutTerminatorKeepsChunkLinesShort)
{
    QTemporaryDir dir;
    FakeLine line(dir.path());
    ASSERT_TRUE(line.link->OpenLink());
    ASSERT_TRUE(line.link->SerialLog(1));
    const QByteArray chunk = "noise without end...";
    constexpr int kChunks = 150; // 3000 characters, below the splitter's limit
    for (int i = 0; i < kChunks; ++i)
        line.port->receive(chunk);
    const QByteArray big(900, 'b'); // and one large chunk
    line.port->receive(big);
    line.link->CloseLink();

    const QByteArray log = testutil::readBytes(line.link->logFilePath());
    QStringList shown;
    for (const QString& l : SplitLines(FromCp1250(log)))
        if (l.startsWith(QLatin1String("!csomag(")))
            shown << l.mid(l.indexOf(QLatin1String(")=")) + 2);
    ASSERT_EQ(shown.size(), kChunks + 1);
    QString buffer = QString::fromLatin1(chunk.repeated(kChunks));
    const int context = chunk.size() + SerialLogger::BufferContext;
    EXPECT_EQ(shown.first(), QString::fromLatin1(chunk));
    EXPECT_EQ(shown.at(kChunks - 1), QStringLiteral("<%1 skipped>").arg(buffer.size() - context) + buffer.right(context));
    for (const QString& s : shown.mid(0, kChunks))
        EXPECT_LE(s.size(), context + 16);
    // A large chunk shows the end of the buffer only: the chunk itself is on its "!RX" line.
    buffer += QString::fromLatin1(big);
    EXPECT_EQ(shown.last(), QStringLiteral("<%1 skipped>").arg(buffer.size() - SerialLogger::BufferShownMax)
                                + buffer.right(SerialLogger::BufferShownMax));
    // Three short lines a chunk besides the chunk itself; the whole buffer on every line
    // would be 75 times as much.
    EXPECT_LT(log.size(), 2 * (kChunks * chunk.size() + big.size()) + kChunks * 250);
}
