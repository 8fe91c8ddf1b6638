// The watch over the database connections, on the test server reached through a way that
// the test cuts and opens again: a statement that fails because the server is away makes
// the watch offline (and every further call fail at once), nothing is re-run, and once the
// server is back the connection is attached again by itself: restored() comes, the
// statements work on the new attachment, an open dataset shows what was stored meanwhile,
// and the error log keeps both moments.

#include "core/connectionwatch.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "platform/dataset.h"
#include "support/serverdetour.h"
#include "support/testutil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

TEST(ConnectionLoss, KnownByTheEngineCodes)
{
    struct Case
    {
        std::vector<qint64> codes;
        bool loss;
    };
    const Case cases[] = {
        {{335544721, 335544726}, true},  // network error, error reading data
        {{335544721, 335544727}, true},  // network error, error writing data
        {{335544741}, true},             // connection lost to database
        {{335544856}, true},             // connection shutdown
        {{335544528}, true},             // database shut down
        {{335544648}, true},             // connection lost to pipe server
        {{335544665, 335544349}, false}, // unique key violation
        {{335544336}, false},            // deadlock
        {{335544569, 335544580}, false}, // table unknown
        {{}, false},
    };
    for (const Case& c : cases) {
        const fb::FbError e(QStringLiteral("x"), -902, c.codes.empty() ? 0 : c.codes.front(), c.codes);
        EXPECT_EQ(fb::IsConnectionLoss(e), c.loss) << (c.codes.empty() ? 0 : c.codes.front());
    }
    EXPECT_TRUE(fb::IsConnectionLoss(fb::ConnectionLostError(QStringLiteral("srv:/x.fdb"))));
}

TEST(ConnectionLoss, ServerOfADatabaseName)
{
    struct Case
    {
        const char* name;
        bool server;
        const char* host;
        quint16 port;
    };
    const Case cases[] = {
        {"dbhost:/data/merleg.fdb", true, "dbhost", 3050},
        {"10.0.0.5/3051:/data/merleg.fdb", true, "10.0.0.5", 3051},
        {"127.0.0.1/40123:C:\\data\\merleg.fdb", true, "127.0.0.1", 40123},
        {"/data/merleg.fdb", false, "", 0},
        {"C:\\data\\merleg.fdb", false, "", 0},
        {"dbhost/gds_db:/x.fdb", false, "", 0},
    };
    for (const Case& c : cases) {
        QString host;
        quint16 port = 0;
        EXPECT_EQ(ServerOfDatabaseName(QString::fromLatin1(c.name), &host, &port), c.server) << c.name;
        if (c.server) {
            EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.name;
            EXPECT_EQ(port, c.port) << c.name;
        }
    }
}

class ConnectionWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fbtest::ServerAddress().isEmpty())
            GTEST_SKIP() << "ZORB_TEST_FB_SERVER is not set";
        SetProgramLogDirectory(logDir.path());
        ASSERT_TRUE(detour.restore());
        // The database on the server, made straight there; the watched connection goes
        // through the detour.
        db = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Server);
        db->create(other.db());
        other.db().executeImmediate(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20))"));
        Execute(other, {QStringLiteral("INSERT INTO T (ID, S) VALUES (1, 'one')"), {}}, {.commit = true});
        conn.db().attach(detour.address() + QLatin1Char(':') + db->path(), db->account());
        watch.watch(conn, QStringLiteral("dbmerleg"));
        watch.setRetryInterval(200);
    }
    void TearDown() override
    {
        watch.unwatch(conn);
        conn.close();
        other.close();
        SetProgramLogDirectory(QString());
    }

    qint64 Count(SqlConnection& c)
    {
        return SingleValue(c, {QStringLiteral("SELECT COUNT(*) FROM T"), {}}).toLongLong();
    }

    QTemporaryDir logDir;
    fbtest::ServerDetour detour;
    std::unique_ptr<fbtest::TempDatabase> db;
    SqlConnection other; // another station, straight on the server
    SqlConnection conn;
    ConnectionWatch watch;
};

TEST_F(ConnectionWatchTest, AFailedStatementShowsTheLossAndTheConnectionComesBackByItself)
{
    QSignalSpy lost(&watch, &ConnectionWatch::lost);
    QSignalSpy restored(&watch, &ConnectionWatch::restored);
    TDataset ds(conn.db());
    ds.setSql(QStringLiteral("SELECT ID, S FROM T ORDER BY ID"));
    ds.setKeyField(QStringLiteral("ID"));
    ds.open();
    ASSERT_EQ(ds.fetchedRows(), 1);
    ASSERT_EQ(Count(conn), 1);
    EXPECT_TRUE(watch.online());

    // The server goes away: the next statement fails with a loss, and from then on every
    // call fails at once. The insert that failed is not run again later.
    detour.cut();
    try {
        Execute(conn, {QStringLiteral("INSERT INTO T (ID, S) VALUES (2, 'lost')"), {}}, {.commit = true});
        FAIL() << "the insert went through with the server away";
    } catch (const fb::FbError& e) {
        EXPECT_TRUE(fb::IsConnectionLoss(e)) << e.what();
    }
    EXPECT_FALSE(watch.online());
    EXPECT_TRUE(conn.db().isLost());
    EXPECT_TRUE(watch.lostAt().isValid());
    EXPECT_TRUE(lost.isEmpty()) << "told from the event loop, not inside the failing call";
    ASSERT_TRUE(lost.wait(5000));
    EXPECT_EQ(lost.takeFirst().at(0).toDateTime(), watch.lostAt());
    try {
        Count(conn);
        FAIL();
    } catch (const fb::FbError& e) {
        EXPECT_TRUE(watch.isUnavailable(e));
    }
    EXPECT_TRUE(watch.isUnavailable(fb::FbError(QStringLiteral("any database error while away"))));
    EXPECT_FALSE(watch.isUnavailable(std::runtime_error("not a database error")));

    // Still away: the attempts fail quietly.
    QTest::qWait(700);
    EXPECT_FALSE(watch.online());
    EXPECT_TRUE(restored.isEmpty());

    // Another station stores a row meanwhile; the server comes back.
    Execute(other, {QStringLiteral("INSERT INTO T (ID, S) VALUES (3, 'other')"), {}}, {.commit = true});
    ASSERT_TRUE(detour.restore());
    ASSERT_TRUE(restored.wait(30000));
    EXPECT_EQ(restored.size(), 1);
    EXPECT_TRUE(watch.online());
    EXPECT_FALSE(conn.db().isLost());
    EXPECT_FALSE(watch.lostAt().isValid());
    EXPECT_EQ(Count(conn), 2) << "the failed insert is not run again";
    EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT S FROM T WHERE ID = 3"), {}}).toString(), QStringLiteral("other"));
    // The open dataset was read again on the new attachment.
    EXPECT_TRUE(ds.isOpen());
    EXPECT_EQ(ds.fetchedRows(), 2);
    EXPECT_FALSE(ds.locate(QStringLiteral("ID"), 2));
    EXPECT_TRUE(ds.locate(QStringLiteral("ID"), 3));
    ds.close();

    const QString log = QString::fromLatin1(testutil::readBytes(ErrorLogPath()));
    EXPECT_EQ(log.count(QStringLiteral("database connection lost")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("database connection back")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("dbmerleg"))) << log.toStdString();
}

// A connection that has not failed yet is checked too before the watch says it is back:
// two connections through the same way, only one of them used while the server is away.
TEST_F(ConnectionWatchTest, EveryWatchedConnectionIsBackBeforeRestored)
{
    SqlConnection second;
    second.db().attach(detour.address() + QLatin1Char(':') + db->path(), db->account());
    watch.watch(second, QStringLiteral("dbzorb"));
    QSignalSpy restored(&watch, &ConnectionWatch::restored);
    detour.cut();
    EXPECT_THROW(Count(conn), fb::FbError);
    EXPECT_FALSE(second.db().isLost()) << "not used yet";
    ASSERT_TRUE(detour.restore());
    ASSERT_TRUE(restored.wait(30000));
    EXPECT_EQ(Count(conn), 1);
    EXPECT_EQ(Count(second), 1);
    watch.unwatch(second);
    second.close();
}

// Normal work does not wait for anything: the embedded engine's errors are no loss, and
// the watch stays online through them.
TEST(ConnectionWatchEmbedded, AnOrdinaryErrorIsNoLoss)
{
    fbtest::TempDatabase tmp(fbtest::Target::Embedded);
    SqlConnection conn;
    tmp.create(conn.db());
    ConnectionWatch watch;
    watch.watch(conn, QStringLiteral("dbzorb"));
    EXPECT_THROW(Execute(conn, {QStringLiteral("SELECT * FROM NOSUCHTABLE"), {}}), fb::FbError);
    EXPECT_TRUE(watch.online());
    EXPECT_FALSE(conn.db().isLost());
    EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}}).toInt(), 1);
    watch.unwatch(conn);
    conn.close();
}

} // namespace
