/*
 * Tests the log-file helpers and DataModule, which opens the program and weighing databases, holds
 * the configuration and the loaded parameters, and writes zorb.log. The module test runs once with
 * option -log and once without: the log starts with a START line either way, but only with the
 * option does it also get the messages passed to log and the SQL statements run. While it lives,
 * the module is the current one, and destroying it rolls back a statement left pending.
 */
#include "support/sqlkit_fixture.h"

#include "common/cmdline.h"
#include "core/applog.h"
#include "core/datamodule.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so the comparisons below fail plainly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AppLog, LineFormatAndStart)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Lines take the form (yy-MM-dd hh:mm:ss) text followed by CR LF: 5 March 2024 at 07:08:09
    // becomes 24-03-05 07:08:09.
    EXPECT_EQ(LogLine(QStringLiteral("try:x"), when), QStringLiteral("(24-03-05 07:08:09) try:x\r\n"));

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("zorb.log"));
    WriteLog(path, QStringLiteral("old"));
    CreateLog(path); // afresh
    WriteLog(path, QStringLiteral("ő – ű"));
    // With its flag false, WriteLogIf leaves the file alone.
    WriteLogIf(path, QStringLiteral("not written"), false);
    const QByteArray text = ReadAll(path);
    const QRegularExpression re(QStringLiteral(
        "^\\(\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\) START\r\n\\(\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\) \xF5 \x96 \xFB\r\n$"));
    // The file is read as Latin-1 so each stored byte is one character; the pattern wants one byte
    // for each of the three non-ASCII characters, and no trace of the old line.
    EXPECT_TRUE(re.match(QString::fromLatin1(text)).hasMatch()) << text.constData();
    OpenLog(path); // keeps an existing log
    EXPECT_EQ(ReadAll(path), text);
    // CreateLog throws LogError when the folder does not exist.
    EXPECT_THROW(CreateLog(QDir(dir.path()).filePath(QStringLiteral("no/such/dir/zorb.log"))), LogError);
}

class DataModuleTest : public ::testing::TestWithParam<bool> // option LOG
{
};

TEST_P(DataModuleTest, OwnsConnectionsAndLogsStatementsWithOptionLog)
{
    QTemporaryDir dir;
    const bool withLog = GetParam();
    fbtest::TempDatabase program(fbtest::Target::Embedded, QStringLiteral("zorb.fdb"));
    fbtest::TempDatabase weighing(fbtest::Target::Embedded, QStringLiteral("merleg.fdb"));
    {
        // The inner scope ends the module's life before the log and the database are checked.
        DataModule dm(CommandLineOptions(withLog ? QStringList{QStringLiteral("-log")} : QStringList{}), dir.path());
        EXPECT_EQ(DataModule::current(), &dm);
        EXPECT_EQ(dm.programDir(), dir.path());
        dm.setTempDir(dir.path());
        EXPECT_EQ(dm.logEnabled(), withLog);
        dm.startLog();
        dm.log(QStringLiteral("try:") + program.name());
        program.create(dm.programDb().db());
        weighing.create(dm.weighingDb().db());
        sqlkittest::CreateToolkitTables(dm.programDb().db());
        sqlkittest::CreateToolkitTables(dm.weighingDb().db());
        // Parameters exist only once loadParams has run.
        EXPECT_EQ(dm.params(), nullptr);
        dm.config().setText(QStringLiteral("[prg]\npre=K1\n"));
        dm.writeParam(QStringLiteral("prg.meret"), QStringLiteral("1"), QStringLiteral("0"));
        dm.loadParams();
        ASSERT_NE(dm.params(), nullptr);
        // Parameter keys ignore case.
        EXPECT_EQ(dm.params()->readText(QStringLiteral("PRG.MERET")), QStringLiteral("1"));
        EXPECT_EQ(dm.stationPrefix(), QStringLiteral("K1"));
        dm.writeParam(QStringLiteral("prg.meret"), QStringLiteral("2"), QStringLiteral("0"));
        // A write after loading also updates the loaded parameters.
        EXPECT_EQ(dm.params()->readText(QStringLiteral("prg.meret")), QStringLiteral("2"));

        // Left pending on purpose: destroying the module must roll it back, not hang.
        dm.weighingDb().statement().prepare(QStringLiteral("INSERT INTO VX (KOD, ERTEK) VALUES ('p', 'x')"));
        dm.weighingDb().statement().execute();
    }
    EXPECT_EQ(DataModule::current(), nullptr);

    const QString log = QString::fromLatin1(ReadAll(QDir(dir.path()).filePath(QStringLiteral("zorb.log"))));
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(") START")));
    if (withLog) {
        EXPECT_TRUE(log.contains(QStringLiteral(") try:") + program.name()));
        // A logged statement is an empty message line followed by the SQL text on its own line.
        EXPECT_TRUE(log.contains(QStringLiteral(") \r\nUPDATE OR INSERT INTO TPAR (KOD, ERTEK, DEF) VALUES (?, ?, ?)\r\n")));
    } else {
        // Without the option nothing but the START line is written.
        EXPECT_EQ(lines.size(), 1);
    }

    // A separate connection counts the rows, proving the pending insert was rolled back when the
    // module was destroyed.
    fb::Database check;
    weighing.attach(check);
    fb::Statement st(check.transaction());
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM VX"));
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Log, DataModuleTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two instances readable names.
                             return std::string(info.param ? "WithLog" : "WithoutLog");
                         });

} // namespace
