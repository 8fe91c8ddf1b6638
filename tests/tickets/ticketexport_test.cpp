// The ticket export file: the template, the file names, the counter shared by stations and
// a file that appears whole.

#include "tickets/ticketexport.h"

#include "common/codepage.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "ticketdb_fixture.h"
#include "support/testutil.h"
#include "support/ticketfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <cstdlib>

using namespace zorb;
using namespace tickettest;

namespace {

// A child process of this test program that takes counter values: it attaches to the
// database named in the variable and prints each value it gets on a line of its own.
constexpr const char* kCounterDb = "ZORB_TEST_EXPORT_COUNTER_DB";
// Each child process prints this many values. The server test expects the distinct values, and the
// counter stored afterwards, both to equal kChildren times this number.
constexpr int kValuesPerChild = 200;

// Runs during static initialisation, before the test runner starts. When the variable is unset,
// this is false and the program runs its tests as usual. When it is set, the process acts only as
// a counter child and ends here, so no test ever runs in it.
const bool counterChild = [] {
    const QString name = qEnvironmentVariable(kCounterDb);
    if (name.isEmpty())
        return false;
    SqlConnection conn;
    conn.db().attach(name, fb::ServerAccount(IniFile()));
    for (int i = 0; i < kValuesPerChild; ++i)
        std::printf("%d\n", NextExportCounter(conn));
    // std::_Exit does not flush stdio buffers, so without this flush the parent could read
    // truncated output.
    std::fflush(stdout);
    conn.db().close();
    // _Exit skips atexit handlers and static destructors, so nothing of the test runner runs in
    // the child. Exit code 0 is what the parent asserts.
    std::_Exit(0);
}();

class TicketExport : public TicketDbTest
{
protected:
    void SetUp() override
    {
        // The base fixture may skip the test for an unavailable target; in that case nothing below
        // is set up.
        TicketDbTest::SetUp();
        if (IsSkipped())
            return;
        env.params = &params;
        env.stationPrefix = QStringLiteral("K1");
        // The export folder option is the temporary drop folder with a trailing backslash. Setting
        // this option empty or to a missing folder switches the export off, as the second test
        // shows.
        params.setOption(QStringLiteral("export.mjegy-csv"), drop.path() + QStringLiteral("\\"));
    }

    // A closed ticket K1-25/0012: gross 32 000, tare 12 000.
    int ClosedTicket(const QString& flag = QStringLiteral("C"))
    {
        const int mnem = Movement(QStringLiteral("Bevét"), QStringLiteral("B"));
        // PRE "K1", MEV 2025 and MSRSZ 12 give the ticket number "K1-25/0012" and the file name
        // "K1-25-0012.CSV" seen below. NETTO 20000 is written explicitly as 32000 minus 12000.
        return int(Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, MNEM, MNEMTIPUS, BTTO, TARA, "
                                       "NETTO, PRINTIDO, CRIDO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                       "RETURNING MERLEGID"),
                        {QStringLiteral("K1"), 2025, 12, flag, QStringLiteral("ABC-123"), mnem, QStringLiteral("B"),
                         32000, 12000, 20000, At(2025, 3, 5, 8, 5, 30), At(2025, 3, 5, 7, 0, 0)}));
    }

    // Hidden files are listed too, so a leftover temporary file from a write would show up in the
    // counts.
    QStringList DropFiles() const { return QDir(drop.path()).entryList(QDir::Files | QDir::Hidden); }

    QByteArray Read(const QString& path) { return testutil::readBytes(path); }

    ParamStore params{QDir::tempPath()};
    // The temporary drop folder is removed, with everything in it, when the fixture is destroyed.
    QTemporaryDir drop;
};

TEST_P(TicketExport, BuiltInTemplateWritesOneLineNamedAfterTheTicket)
{
    const int id = ClosedTicket();
    const ExportResult r = ExportTicketFile(env, id, drop.path());
    ASSERT_TRUE(r.written) << r.error.toStdString();
    // With no template option, the file name is the ticket number with '/' turned into '-' and a
    // CSV extension.
    EXPECT_EQ(DropFiles(), QStringList{QStringLiteral("K1-25-0012.CSV")});
    // The built-in line holds the number, movement type, gross, tare, net and PRINTIDO, separated
    // by ';', and ends in a newline.
    EXPECT_EQ(Read(r.path), QByteArray("K1-25/0012;B;32000;12000;20000;2025.03.05 08:05:30\n"));

    // Voiding writes the same name again, now with the state the template asks for.
    params.setOption(QStringLiteral("export.mjegy-minta"), QStringLiteral("minta.txt"));
    QFile templ(QDir(drop.path()).filePath(QStringLiteral("minta.txt")));
    ASSERT_TRUE(templ.open(QIODevice::WriteOnly));
    // The template text is encoded to code page 1250 before writing. It ends in "{nincs", which
    // has no closing brace.
    templ.write(ToCp1250(QStringLiteral("{mjegyid};{flag};árú\n{netto}{nincs")));
    templ.close();
    Exec(QStringLiteral("UPDATE TMERLEG SET FLAG = 'D' WHERE MERLEGID = ?"), {id});
    const ExportResult again = ExportTicketFile(env, id, drop.path());
    ASSERT_TRUE(again.written);
    // The voided ticket is written to the same path as before, so the first file is overwritten
    // rather than a second one added.
    EXPECT_EQ(again.path, r.path);
    // A "{" without its "}" drops the rest; text and line breaks stay; code page 1250.
    EXPECT_EQ(Read(r.path), QByteArray("K1-25/0012;D;\xE1r\xFA\n20000\n"));
}

TEST_P(TicketExport, SwitchedOffOrMissingFolderWritesNothing)
{
    const int id = ClosedTicket();
    params.setOption(QStringLiteral("export.mjegy-csv"), QString());
    EXPECT_FALSE(ExportTicketFile(env, id, drop.path()).written);
    // The folder "nincs" does not exist. The export then writes nothing and reports no error, and
    // the folder stays empty.
    params.setOption(QStringLiteral("export.mjegy-csv"), drop.filePath(QStringLiteral("nincs")));
    const ExportResult r = ExportTicketFile(env, id, drop.path());
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(DropFiles().isEmpty());
}

TEST_P(TicketExport, NumberedNamesCountEveryFileAndKeepTheExtension)
{
    const int id = ClosedTicket();
    params.setOption(QStringLiteral("export.mjegy-fnev"), QStringLiteral("SRSZ.txt"));
    // The counter is seeded at 123, so the next numbered file must take 124.
    WriteStateValue(conn, QStringLiteral("export.merleg.srsz"), QStringLiteral("123"));
    // The year digits come from today's date, not from the ticket's 2025. For example, a current
    // year of 2026 would give "26".
    const QString yy = QString::number(QDate::currentDate().year() % 100).rightJustified(2, QLatin1Char('0'));
    // The name is the two-digit year followed by the counter padded to six digits, with the
    // pattern's ".txt" kept. For example, 124 becomes "000124", giving "yy000124.txt".
    EXPECT_TRUE(ExportTicketFile(env, id, drop.path()).path.endsWith(yy + QStringLiteral("000124.txt")));
    Exec(QStringLiteral("UPDATE TMERLEG SET FLAG = 'D' WHERE MERLEGID = ?"), {id});
    // Exporting the same ticket again still takes a new number, 125, so each file gets its own
    // name.
    EXPECT_TRUE(ExportTicketFile(env, id, drop.path()).path.endsWith(yy + QStringLiteral("000125.txt")));
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("export.merleg.srsz")), QStringLiteral("125"));
    EXPECT_EQ(DropFiles().size(), 2); // nothing else is left in the folder
}

TEST_P(TicketExport, ANameFromDataStaysInTheFolder)
{
    const int id = ClosedTicket();
    // With PRE set to "../", the ticket number itself contains a parent-directory step. The name
    // pattern adds "/../" as well.
    Exec(QStringLiteral("UPDATE TMERLEG SET PRE = ? WHERE MERLEGID = ?"), {QStringLiteral("../"), id});
    params.setOption(QStringLiteral("export.mjegy-fnev"), QStringLiteral("nev./../y"));
    const ExportResult r = ExportTicketFile(env, id, drop.path());
    ASSERT_TRUE(r.written) << r.error.toStdString();
    // Whatever path parts come from the data or the pattern, the written file's directory must be
    // the drop folder itself.
    EXPECT_EQ(QFileInfo(r.path).absolutePath(), QFileInfo(drop.path()).absoluteFilePath());
}

// A program watching the drop folder only ever finds whole files, while the same file is
// written again and again.
TEST_P(TicketExport, AReaderOfTheFolderNeverSeesAPartialFile)
{
    if (GetParam() != fbtest::Target::Embedded)
        GTEST_SKIP() << "the file, not the database, is under test";
    const int id = ClosedTicket();
    QFile templ(QDir(drop.path()).filePath(QStringLiteral("nagy.txt")));
    ASSERT_TRUE(templ.open(QIODevice::WriteOnly));
    // The template has 18 bytes repeated 4000 times. The output is 68 001 bytes, large enough that
    // a reader could catch a write half done.
    templ.write(QByteArray("{mjegyid};{netto};").repeated(4000));
    templ.close();
    params.setOption(QStringLiteral("export.mjegy-minta"), templ.fileName());
    // Each placeholder pair becomes "K1-25/0012;20000;", and a final newline is added.
    const QByteArray whole = QByteArray("K1-25/0012;20000;").repeated(4000) + '\n';

    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, partial{0};
    const QString folder = drop.path();
    // The reader polls the folder until writing stops. It counts every file it manages to open,
    // and every one whose content differs from the whole expected text.
    std::thread reader([&] {
        while (writing) {
            for (const QString& name : QDir(folder).entryList({QStringLiteral("*.CSV")}, QDir::Files)) {
                QFile f(QDir(folder).filePath(name));
                if (!f.open(QIODevice::ReadOnly))
                    continue; // between the rename and the read
                ++reads;
                if (f.readAll() != whole)
                    ++partial;
            }
        }
    });
    // All 150 exports overwrite the same file while the reader is running.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(ExportTicketFile(env, id, drop.path()).written);
    writing = false;
    // The reader is joined before its counters are read, so both counts are final.
    reader.join();
    // This check guards against a pass in which the reader never actually opened a file.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(partial.load(), 0);
}

// Two stations numbering their files at the same moment never get the same counter value.
TEST_P(TicketExport, CounterIsSharedSafelyByStations)
{
    if (GetParam() != fbtest::Target::Server)
        GTEST_SKIP() << "several processes share a database through the server";
    constexpr int kChildren = 2;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kChildren; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The child finds this database name in the variable and takes values from it.
        e.insert(QString::fromLatin1(kCounterDb), tmp->name());
        p->setProcessEnvironment(e);
        // Child stderr goes straight to this process's stderr, while stdout is captured for the
        // values.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each child is this same test executable, started with no arguments.
        p->start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(p->waitForStarted(10000));
        children.push_back(std::move(p));
    }
    QSet<int> seen;
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0);
        // The empty piece after the final '\n' is skipped below.
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        for (const QByteArray& l : lines)
            if (!l.isEmpty()) {
                EXPECT_FALSE(seen.contains(l.toInt())) << l.constData();
                seen.insert(l.toInt());
            }
    }
    // 400 distinct values across both children means no value was handed out twice.
    EXPECT_EQ(seen.size(), kChildren * kValuesPerChild);
    // Committing ends this connection's current transaction, so the read below sees what the
    // children committed.
    if (conn.transaction().isActive())
        conn.transaction().commit(); // a new look at the database
    // The stored counter must equal the number of values handed out, that is, 400 after the
    // children finish.
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("export.merleg.srsz")), QString::number(kChildren * kValuesPerChild));
}

} // namespace

// Every test runs once against the embedded target and once against the server; TargetParamName
// names each instance.
INSTANTIATE_TEST_SUITE_P(Targets, TicketExport, ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         TargetParamName);
