// A new station from scratch with the real executables: zorb-install into an empty folder,
// then "zorb -SETUP -P:<folder>" builds both databases headless through the upgrade scripts.

#include "common/codepage.h"
#include "common/version.h"
#include "platform/fbdatabase.h"
#include "core/singleinstance.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "tools/installer.h"
#include "tools/upgradeencoder.h"
#include "support/testutil.h"
#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

using apptest::ProcessRun;
using apptest::Tool;
// The programs show windows here: on the offscreen platform.
const auto Execute = apptest::ExecuteOffscreen;

// Table names created by an SQL source of the schema.
QSet<QString> TablesOf(const char* sqlFile)
{
    // Opens the schema source from the core sql fixtures. A failed open is only an EXPECT, so the
    // test goes on, and an unreadable file yields an empty set that then fails the comparison with
    // the database.
    QFile f(testutil::fixturePath(QStringLiteral("../core/sql/%1").arg(QLatin1String(sqlFile))));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Matches CREATE TABLE or RECREATE TABLE at the start of each statement, in any case. The
    // captured name is upper-cased to match the stored names, so "recreate table vx (...)" gives
    // "VX".
    static const QRegularExpression re(QStringLiteral("^(?:RE)?CREATE TABLE (\\w+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
    for (const QString& st : SplitSqlSource(QString::fromUtf8(f.readAll()))) {
        const auto m = re.match(st);
        if (m.hasMatch())
            out.insert(m.captured(1).toUpper());
    }
    return out;
}

// Lists the user tables of a database: rows whose system flag is 0 or null. TRIM removes the
// padding of the fixed-width name column.
QSet<QString> TablesIn(SqlConnection& conn)
{
    QSet<QString> out;
    fb::Statement& st = conn.statement();
    // The connection's single statement is shared, so it is closed before each new prepare and
    // again after reading.
    st.close();
    st.prepare(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    while (st.next())
        out.insert(st.value(0).toString());
    st.close();
    // Commits so the reading transaction ends before the next query or close.
    conn.transaction().commit();
    return out;
}

// Everything the second run could change: the state values and the row counts.
QStringList Snapshot(SqlConnection& conn, const QStringList& tables)
{
    // VX rows come first, as "KOD=ERTEK" in key order, then one "table#count" per table in the
    // order given. Two snapshots compare equal only if values, counts and order all match.
    QStringList out;
    fb::Statement& st = conn.statement();
    st.close();
    st.prepare(QStringLiteral("SELECT KOD, ERTEK FROM VX ORDER BY KOD"));
    st.execute();
    while (st.next())
        out << st.value(0).toString() + QLatin1Char('=') + st.value(1).toString();
    st.close();
    for (const QString& t : tables)
        out << t + QLatin1Char('#')
                   + QString::number(RunStatement(conn, QStringLiteral("SELECT COUNT(*) AS N FROM ") + t,
                                                  QStringLiteral("N"), true));
    conn.transaction().commit();
    return out;
}

// Each test gets a new temporary folder, which is removed with the fixture.
class NewStation : public ::testing::Test
{
protected:
    QString In(const char* name) const { return QDir(tmp.path()).filePath(QString::fromLatin1(name)); }
    QString Dir() const { return tmp.path(); }

    // Rewrites every line that is exactly "lang=..." in zorbp.ini, read and written in the 1250
    // code page; if there is no such line the file stays the same. A failed ASSERT here returns
    // only from this helper, not from the test.
    void IniFileLanguage(const QString& code)
    {
        QStringList lines;
        ASSERT_TRUE(ReadTextFile1250(In("zorbp.ini"), lines));
        lines.replaceInStrings(QRegularExpression(QStringLiteral("^lang=.*$")), QStringLiteral("lang=") + code);
        ASSERT_TRUE(WriteTextFile1250(In("zorbp.ini"), lines));
    }

    // Runs the zorb copied into the folder by the installer, not the one in the build tree, with
    // the "-P:" form of the folder argument.
    ProcessRun RunSetup() { return Execute(In("zorb"), {QStringLiteral("-SETUP"), QStringLiteral("-P:") + Dir()}); }

    QTemporaryDir tmp;
};

TEST_F(NewStation, InstallThenSetupBuildsBothDatabasesAndASecondRunChangesNothing)
{
    // Installs into the empty temporary folder; both databases must exist afterwards, still before
    // any setup run.
    const ProcessRun install = Execute(Tool("zorb-install"), {Dir()});
    ASSERT_EQ(install.code, 0) << qPrintable(install.err);
    for (const char* f : {"zorb", "keld", "zorbp.ini", "zorb.dat", "zorb.up", "merleg.up",
                          "zorb.fdb", "merleg.fdb"})
        EXPECT_TRUE(QFileInfo::exists(In(f))) << f;
    // Every design the program prints with came with it, the same as shipped.
    const QDir shipped(testutil::fixturePath(QStringLiteral("../data/reports")));
    // The number of shipped designs must equal the required list, and each installed design must
    // be byte-for-byte the shipped file.
    const QStringList designs = shipped.entryList({QStringLiteral("*.zrp")}, QDir::Files);
    EXPECT_EQ(designs.size(), RequiredReportDesigns().size());
    for (const QString& design : designs)
        EXPECT_EQ(testutil::readBytes(QDir(In("reports")).filePath(design)), testutil::readBytes(shipped.filePath(design)))
            << qPrintable(design);

    // A successful first setup removes zorb.up, while merleg.up stays in the folder.
    const ProcessRun first = RunSetup();
    ASSERT_EQ(first.code, 0) << qPrintable(first.err);
    EXPECT_FALSE(QFileInfo::exists(In("zorb.up")));
    EXPECT_TRUE(QFileInfo::exists(In("merleg.up")));

    SqlConnection program, weighing;
    program.db().attach(In("zorb.fdb"));
    weighing.db().attach(In("merleg.fdb"));
    EXPECT_EQ(TablesIn(program), TablesOf("zorb.sql"));
    EXPECT_EQ(TablesIn(weighing), TablesOf("merleg.sql"));
    // Each named table must be in at least one of the two databases. TablesIn is queried again for
    // every name.
    for (const char* t : {"TPAR", "TUSER", "TLANGHU", "TLANGEN", "TLANGRO", "VX", "TMERLEG",
                          "TPARTNER", "TCIKK", "TMNEM", "TGK", "TKOD", "TORSZAG", "TGKORSZAG",
                          "TEKAER", "TTELEP", "TFILE"})
        EXPECT_TRUE(TablesIn(program).contains(QString::fromLatin1(t))
                    || TablesIn(weighing).contains(QString::fromLatin1(t)))
            << t;
    EXPECT_EQ(ReadStateValue(weighing, QStringLiteral("dbver")), VersionText(VersionForm::Short));
    EXPECT_EQ(GetTableValue(program, QStringLiteral("TPAR"), QStringLiteral("prg.meret")), QStringLiteral("0"));
    // Only the first 13 characters of the Hungarian text are compared, so the rest of the message
    // may change.
    EXPECT_EQ(LookupValue(program, QStringLiteral("SELECT NEV FROM TLANGHU WHERE KOD = :k"),
                          QStringLiteral("k"), QStringLiteral("errregdbase"), QStringLiteral("NEV"))
                  .toString()
                  .left(13),
              QStringLiteral("Az adatbázis "));

    const QStringList programTables{QStringLiteral("TPAR"), QStringLiteral("TLANGHU"),
                                    QStringLiteral("TLANGEN"), QStringLiteral("TLANGRO"),
                                    QStringLiteral("TUSER")};
    const QStringList weighingTables{QStringLiteral("TMERLEG"), QStringLiteral("TLANGHU")};
    // The two snapshots are joined into one list, program tables first, and compared whole after
    // the second run.
    const QStringList before = Snapshot(program, programTables) + Snapshot(weighing, weighingTables);
    // The test's connections are closed while the program runs and attached again afterwards.
    program.close();
    weighing.close();

    const ProcessRun second = RunSetup();
    ASSERT_EQ(second.code, 0) << qPrintable(second.err);
    program.db().attach(In("zorb.fdb"));
    weighing.db().attach(In("merleg.fdb"));
    // The second setup must leave every state value and every row count of the listed tables
    // exactly as before.
    EXPECT_EQ(Snapshot(program, programTables) + Snapshot(weighing, weighingTables), before);
    program.close();
    weighing.close();

    // The installer never overwrites a database.
    const QByteArray db = testutil::readBytes(In("merleg.fdb"));
    // Installing again into the same folder must fail, name the file that already exists and leave
    // merleg.fdb byte-for-byte the same.
    const ProcessRun again = Execute(Tool("zorb-install"), {Dir()});
    EXPECT_NE(again.code, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("already exists"))) << qPrintable(again.err);
    EXPECT_EQ(testutil::readBytes(In("merleg.fdb")), db);

    // A failing upgrade statement ends the run with a message and a non-zero code, and the
    // setup file stays for the next start.
    ASSERT_TRUE(WriteTextFile1250(In("setup.ini"), {QStringLiteral("[SQL.MERLEG]"),
                                                    QStringLiteral("a=INSERT INTO NO_SUCH_TABLE VALUES (1)")}));
    // setup.ini holds one statement under [SQL.MERLEG] against a table that does not exist. The
    // error must name that table, and the file must still be there afterwards.
    const ProcessRun failing = RunSetup();
    EXPECT_NE(failing.code, 0);
    EXPECT_TRUE(failing.err.contains(QStringLiteral("NO_SUCH_TABLE"))) << qPrintable(failing.err);
    EXPECT_TRUE(QFileInfo::exists(In("setup.ini")));
}

TEST_F(NewStation, MissingStationIniIsReportedInHungarianWithItsPath)
{
    // Uses the build-tree zorb and the "/P=" form on a folder with no zorbp.ini. The error must be
    // the Hungarian message plus the full path of the missing ini file.
    const ProcessRun r = Execute(Tool("zorb"), {QStringLiteral("-SETUP"), QStringLiteral("/P=") + Dir()});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Az adatbázis nem nyitható meg!"))) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QDir(Dir()).filePath(QStringLiteral("zorbp.ini")))) << qPrintable(r.err);
}

TEST_F(NewStation, UnreachableDatabaseShowsTheDataFileMessageAndStops)
{
    ASSERT_EQ(Execute(Tool("zorb-install"), {Dir()}).code, 0);
    // With only the program database removed, setup must fail on zorb.fdb and stop before it
    // mentions merleg.fdb.
    ASSERT_TRUE(QFile::remove(In("zorb.fdb")));
    const ProcessRun r = RunSetup();
    EXPECT_NE(r.code, 0);
    // The message comes from zorb.dat; only one is shown (the weighing database is not tried).
    EXPECT_TRUE(r.err.contains(QStringLiteral("zorb.fdb"))) << qPrintable(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("merleg.fdb"))) << qPrintable(r.err);
}

TEST_F(NewStation, UnknownLanguageIsNamedWithTheOnesThereAreAndHungarianIsUsed)
{
    ASSERT_EQ(Execute(Tool("zorb-install"), {Dir()}).code, 0);
    // The installed zorbp.ini now names "de". Setup must still succeed, list en, hu and ro, report
    // in Hungarian, and never name a TLANGDE table.
    IniFileLanguage(QStringLiteral("de"));
    const ProcessRun r = RunSetup();
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("(de)"))) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("en, hu, ro"))) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("magyarul"))) << qPrintable(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("TLANGDE"))) << qPrintable(r.err);

    // Before the databases are open the texts of zorb.dat and the built-in ones are
    // Hungarian too, not empty.
    ASSERT_TRUE(QFile::remove(In("zorb.fdb")));
    // zorb.fdb was removed above, so this run fails early. Its message must be the Hungarian text,
    // not an empty one.
    const ProcessRun missing = RunSetup();
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Az adatbázis nem nyitható meg.")))
        << qPrintable(missing.err);
}

TEST_F(NewStation, SecondCopyShowsTheBuiltInMessageAndTouchesNoDatabase)
{
    ASSERT_EQ(Execute(Tool("zorb-install"), {Dir()}).code, 0);
    IniFileLanguage(QStringLiteral("en"));
    // The test process holds the single-instance lock for the installed zorb path until the end of
    // the test. The refused setup must leave zorb.up in place, which shows no upgrade ran.
    SingleInstance running(In("zorb"));
    ASSERT_TRUE(running.tryAcquire());
    const ProcessRun r = RunSetup();
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("This program can only run one instance on the machine!")))
        << qPrintable(r.err);
    EXPECT_TRUE(QFileInfo::exists(In("zorb.up"))); // no upgrade ran
}

} // namespace
