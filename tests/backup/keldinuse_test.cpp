// Databases backed up while another program writes to them without pause: every
// archive's database opens as it is, passes the engine's full validation and holds the
// state of one moment of the writer; a database that cannot be locked fails the backup
// and leaves the archives as they were.

#include "backup/keldtask.h"
#include "keldtestutil.h"
#include "platform/fbdatabase.h"
#include "support/fbtestdb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zorb;
using namespace kt;

namespace {

// Round after round, each in a transaction of its own: a new row, one more on an older
// row's counter, and the totals row (rows, counters) kept with them. A row in STOPPED
// ends it.
const char* kWriterSchema[] = {
    "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER NOT NULL)",
    "CREATE TABLE C (N INTEGER NOT NULL, S INTEGER NOT NULL)",
    "CREATE TABLE STOPPED (X INTEGER)",
};
const char* kWriterScript =
    "SET TERM ^;\n"
    "EXECUTE BLOCK AS\n"
    "  DECLARE I INTEGER = 0;\n"
    "  DECLARE GOING INTEGER = 1;\n"
    "BEGIN\n"
    "  WHILE (GOING = 1) DO\n"
    "  BEGIN\n"
    "    IN AUTONOMOUS TRANSACTION DO\n"
    "    BEGIN\n"
    "      I = I + 1;\n"
    "      INSERT INTO R (ID, V) VALUES (:I, 1);\n"
    "      UPDATE R SET V = V + 1 WHERE ID = (:I + 1) / 2;\n"
    "      UPDATE C SET N = N + 1, S = S + 2;\n"
    "      IF (EXISTS (SELECT 1 FROM STOPPED)) THEN GOING = 0;\n"
    "    END\n"
    "  END\n"
    "END^\n"
    "SET TERM ;^\n"
    "QUIT;\n";

struct Totals
{
    qint64 rows = -1; // COUNT(*) of R
    qint64 maxId = -1;
    qint64 sum = -1;  // SUM(V)
    qint64 n = -1;    // the totals row
    qint64 s = -1;
};

Totals ReadTotals(const QString& name, const fb::DbAccount& account)
{
    Totals t;
    fb::Database db;
    db.attach(name, account);
    {
        fb::Statement st(db.transaction());
        st.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(MAX(ID), 0), COALESCE(SUM(V), 0), "
                                  "(SELECT N FROM C), (SELECT S FROM C) FROM R"));
        st.execute();
        if (st.next()) {
            t.rows = st.value(0).toLongLong();
            t.maxId = st.value(1).toLongLong();
            t.sum = st.value(2).toLongLong();
            t.n = st.value(3).toLongLong();
            t.s = st.value(4).toLongLong();
        }
        st.close();
    }
    db.transaction().commit();
    db.close();
    return t;
}

// The writer program (isql) on the database.
class Writer
{
public:
    Writer(const QString& name, const fb::DbAccount& account) : m_name(name), m_account(account)
    {
        // (on a server isql takes the account from the environment, as the tests set it)
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), name});
        m_p.write(kWriterScript);
        m_p.closeWriteChannel();
    }
    ~Writer() { stop(); }

    // Ends the writer by its own rule; the output it gave.
    QByteArray stop()
    {
        if (m_p.state() == QProcess::NotRunning)
            return m_output;
        try {
            fb::Database db;
            db.attach(m_name, m_account);
            db.executeImmediate(QStringLiteral("INSERT INTO STOPPED VALUES (1)"));
            db.close();
        } catch (const fb::FbError&) {
        }
        if (!m_p.waitForFinished(30000)) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
        m_output = m_p.readAll();
        return m_output;
    }
    bool running() const { return m_p.state() == QProcess::Running; }

private:
    QString m_name;
    fb::DbAccount m_account;
    QProcess m_p;
    QByteArray m_output;
};

// A project whose merleg.fdb is a real database, reached as name.
struct DatabaseProject : Project
{
    QString db;
    QString name;
    fb::DbAccount account;

    // On the disk, not in a folder in memory where the tests may run: there the writer
    // commits so fast that the database grows quicker than the backups can copy it.
    DatabaseProject(fbtest::Target target) : Project(QStringLiteral(ZORB_BUILD_DIR "/tests"))
    {
        db = path(QStringLiteral("merleg.fdb"));
        QFile::remove(db);
        if (target == fbtest::Target::Server) {
            name = fbtest::ServerAddress() + QLatin1Char(':') + db;
            account = fb::ServerAccount(IniFile());
            // zorbp.ini beside keld.ini names the database on the server, as the
            // weighbridge program reaches it.
            testutil::writeBytes(tmp.filePath(QStringLiteral("zorbp.ini")),
                                 "[prg]\r\nmerlegalias=" + name.toUtf8() + "\r\n");
        } else {
            name = db;
        }
        fb::Database d;
        d.create(name, account);
        for (const char* sql : kWriterSchema)
            d.executeImmediate(QString::fromLatin1(sql));
        d.executeImmediate(QStringLiteral("INSERT INTO C VALUES (0, 0)"));
        d.close();
    }
};

// The database of an archive, unpacked into dir.
QString UnpackDatabase(const QString& archive, const QString& entry, const QString& dir, int n)
{
    const QString file = QStringLiteral("%1/archived%2.fdb").arg(dir).arg(n);
    testutil::writeBytes(file, EntryData(archive, entry));
    return file;
}

} // namespace

class KeldDatabaseInUse : public ::testing::TestWithParam<fbtest::Target>
{
};

TEST_P(KeldDatabaseInUse, EveryArchiveHoldsAConsistentDatabase)
{
    FBTEST_SKIP_WITHOUT_SERVER(GetParam());
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gfix")).isEmpty())
        GTEST_SKIP() << "isql-fb or gfix is not installed";
    // ZORB_KELD_INUSE_RUNS: more backups by hand (20 on the embedded engine by default).
    const int runs = qEnvironmentVariableIsSet("ZORB_KELD_INUSE_RUNS")
        ? qEnvironmentVariableIntValue("ZORB_KELD_INUSE_RUNS")
        : GetParam() == fbtest::Target::Embedded ? 20 : 8;

    DatabaseProject p(GetParam());
    Writer writer(p.name, p.account);
    ASSERT_TRUE(testutil::waitFor([&] { return ReadTotals(p.name, p.account).n >= 50; }, 30000))
        << "the writer does not write";

    struct Backup
    {
        QString archive;
        qint64 before;
        qint64 after;
    };
    std::vector<Backup> backups;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i) {
        const qint64 before = ReadTotals(p.name, p.account).n;
        ScriptedUi ui;
        KeldTask task = MakeTask(ui, p, SilentTo(p.out, {QStringLiteral("/silend")}), kMay1.addSecs(60 * i));
        ASSERT_TRUE(task.start() && task.run()) << task.lastError().toStdString();
        backups.push_back(Backup{task.archivePath(), before, ReadTotals(p.name, p.account).n});
    }
    const qint64 elapsed = clock.elapsed();
    ASSERT_TRUE(writer.running()) << writer.stop().toStdString();
    const QByteArray writerOutput = writer.stop();
    EXPECT_FALSE(writerOutput.contains("SQLSTATE")) << writerOutput.toStdString();
    std::printf("%d backups beside the writer in %lld ms, while it went from %lld to %lld rounds\n", runs,
                static_cast<long long>(elapsed), static_cast<long long>(backups.front().before),
                static_cast<long long>(backups.back().after));

    EXPECT_TRUE(Leftovers(p.out).isEmpty()) << Leftovers(p.out).join(' ').toStdString();
    EXPECT_TRUE(Leftovers(p.data).isEmpty()) << Leftovers(p.data).join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(p.db + QStringLiteral(".delta")));

    QTemporaryDir unpacked;
    int n = 0;
    for (const Backup& b : backups) {
        ++n;
        const QString file = UnpackDatabase(b.archive, p.entry(QStringLiteral("merleg.fdb")), unpacked.path(), n);
        QByteArray validation;
        EXPECT_EQ(kt::Run(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), file}, &validation), 0)
            << b.archive.toStdString() << ": " << validation.toStdString();
        EXPECT_TRUE(validation.trimmed().isEmpty()) << b.archive.toStdString() << ": " << validation.toStdString();
        Totals t;
        try {
            t = ReadTotals(file, {});
        } catch (const fb::FbError& e) {
            ADD_FAILURE() << b.archive.toStdString() << " does not open: " << e.text().toStdString();
            continue;
        }
        // the rows, the counters and the totals row of one moment of the writer
        EXPECT_EQ(t.rows, t.n) << b.archive.toStdString();
        EXPECT_EQ(t.maxId, t.n) << b.archive.toStdString();
        EXPECT_EQ(t.sum, t.s) << b.archive.toStdString();
        EXPECT_EQ(t.s, 2 * t.n) << b.archive.toStdString();
        EXPECT_GE(t.n, b.before) << b.archive.toStdString();
        EXPECT_LE(t.n, b.after) << b.archive.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeldDatabaseInUse,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         [](const auto& info) { return std::string(fbtest::TargetName(info.param)); });

TEST(KeldDatabaseLock, DatabaseThatCannotBeLockedFailsTheBackupAndKeepsTheArchives)
{
    DatabaseProject p(fbtest::Target::Embedded);
    ScriptedUi first;
    KeldTask good = MakeTask(first, p, SilentTo(p.out, {QStringLiteral("/silend"), QStringLiteral("/mode=rot2")}));
    ASSERT_TRUE(good.start() && good.run()) << good.lastError().toStdString();
    const QStringList archives = p.outFiles();
    ASSERT_EQ(archives.size(), 1);
    const QByteArray archived = testutil::readBytes(good.archivePath());

    struct Case
    {
        const char* what;
        std::function<void()> before;
        std::function<void()> after;
    };
    fb::Database holder;
    const QString zorbp = p.tmp.filePath(QStringLiteral("zorbp.ini"));
    const Case cases[] = {
        // someone else's backup lock is on the database
        {"locked for backup by another program",
         [&] {
             holder.attach(p.name, p.account);
             holder.executeImmediate(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
         },
         [&] {
             holder.executeImmediate(QStringLiteral("ALTER DATABASE END BACKUP"));
             holder.close();
         }},
        // zorbp.ini names it on a server that does not answer
        {"its server does not answer",
         [&] { testutil::writeBytes(zorbp, "[prg]\r\nmerlegalias=127.0.0.1/1:" + p.db.toUtf8() + "\r\n"); },
         [&] { QFile::remove(zorbp); }},
    };
    int minute = 1;
    for (const Case& c : cases) {
        c.before();
        ScriptedUi ui;
        KeldTask task = MakeTask(ui, p, SilentTo(p.out, {QStringLiteral("/mode=rot2")}), kMay1.addSecs(60 * minute++));
        const bool ok = task.start() && task.run();
        c.after();
        EXPECT_FALSE(ok) << c.what;
        const QStringList warnings = ui.startingWith(QStringLiteral("warning:"));
        ASSERT_EQ(warnings.size(), 1) << c.what;
        EXPECT_TRUE(warnings.at(0).startsWith(kFailed + QStringLiteral("\r\n") + p.db + QStringLiteral("\r\n")
                                              + QStringLiteral("Az adatbázist nem tudtam a mentéshez zárolni és lemásolni:")))
            << c.what << ": " << warnings.at(0).toStdString();
        // the archives as they were, nothing of the failed run left
        EXPECT_EQ(p.outFiles(), archives) << c.what;
        EXPECT_EQ(testutil::readBytes(good.archivePath()), archived) << c.what;
        EXPECT_TRUE(Leftovers(p.out).isEmpty()) << c.what;
        EXPECT_EQ(IniKey(p, QStringLiteral("rotacio")), QStringLiteral("0")) << c.what;
    }

    // Unlocked again, the next backup goes ahead.
    ScriptedUi ui;
    KeldTask task = MakeTask(ui, p, SilentTo(p.out, {QStringLiteral("/silend"), QStringLiteral("/mode=rot2")}),
                             kMay1.addSecs(3600));
    EXPECT_TRUE(task.start() && task.run()) << task.lastError().toStdString();
}
