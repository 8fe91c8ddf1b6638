// The station's weighing journal: a weighing whose ticket could not be stored because the
// server went away is kept in a local file and stored once the database answers again, once
// only, also when the station restarts or stops between storing and clearing its journal.
// The server goes away through a socat detour that the test cuts.

#include "tickets/weighingjournal.h"

#include "common/codepage.h"
#include "core/users.h"
#include "tickets/tickethistory.h"

#include "support/serverdetour.h"
#include "support/testutil.h"
#include "ticketdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace zorb;
using namespace tickettest;

namespace {

class WeighingJournalTest : public TicketDbTest
{
protected:
    void SetUp() override
    {
        TicketDbTest::SetUp();
        if (IsSkipped())
            return;
        mnem = Movement(QStringLiteral("Bevét"), QStringLiteral("B"));
        partner = Partner(QStringLiteral("Gazda Kft."));
        cikk = Article(QStringLiteral("Búza"), 14.0, 1.2);
        env.stationPrefix = QStringLiteral("K1");
        CurrentUser().userName = QStringLiteral("kata");
        path = QDir(dir.path()).filePath(TWeighingJournal::FileName());
    }

    // A new ticket as the editor would save it, gross weighed at 06:40:05.
    Tmerlegjegy NewTicket(int gross = 31480)
    {
        Tmerlegjegy t;
        TicketClear(t, env);
        t.frsz = QStringLiteral("ABC-123");
        t.mnem = mnem;
        t.mnemtipus = QStringLiteral("B");
        t.partner = partner;
        t.cikk = cikk;
        t.btto = gross;
        t.netto = gross;
        t.tiszta = gross;
        t.bttoido = QDateTime(QDate(2026, 3, 9), QTime(6, 40, 5));
        t.megj = QStringLiteral("éjjel\tjött, ő hozta\\");
        return t;
    }
    int Tickets() { return Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(); }
    QString Details(int merlegid)
    {
        const QList<HistoryEntry> h = TicketHistory(conn, merlegid);
        return h.isEmpty() ? QString() : h.last().details;
    }

    QTemporaryDir dir;
    QString path;
    int mnem = 0, partner = 0, cikk = 0;
};

// The same database reached through a detour that the test cuts and opens again.
class WeighingJournalOutage : public WeighingJournalTest
{
protected:
    void SetUp() override
    {
        WeighingJournalTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(detour.restore());
        ConnectStation();
    }
    void TearDown() override
    {
        station.reset();
        detour.cut();
    }
    // The station's connection, through the detour; a new one stands for a restarted station
    // (or the connection made again).
    void ConnectStation()
    {
        station = std::make_unique<SqlConnection>();
        station->db().attach(detour.address() + QLatin1Char(':') + tmp->path(), tmp->account());
        stationEnv = env;
        stationEnv.db = station.get();
    }

    fbtest::ServerDetour detour;
    std::unique_ptr<SqlConnection> station;
    TicketEnv stationEnv;
};

} // namespace

TEST_P(WeighingJournalTest, AnEntryIsOneLineInCodePage1250AndReadsBackAfterARestart)
{
    JournalEntry e;
    {
        TWeighingJournal journal(path, env);
        Tmerlegjegy t = NewTicket();
        t.def = QStringLiteral("rakodo=2|ekaer=X\nY|");
        t.szaritalg = 1;
        t.viz = 16.35;
        e = journal.MakeEntry(t, JournalSource::Automatic, true, false);
        ASSERT_TRUE(journal.Add(e));
        EXPECT_EQ(journal.pendingCount(), 1);
    }
    const QByteArray bytes = testutil::readBytes(path);
    EXPECT_EQ(bytes.count("\r\n"), 1);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_TRUE(bytes.contains(ToCp1250(QStringLiteral("ő hozta"))));
    EXPECT_FALSE(bytes.contains("\xc5\x91")); // no UTF-8

    TWeighingJournal again(path, env);
    ASSERT_EQ(again.pendingCount(), 1);
    const JournalEntry r = again.pending().first();
    EXPECT_EQ(r.id, e.id);
    EXPECT_EQ(r.recorded, e.recorded);
    EXPECT_EQ(r.recorded.time().msec(), 0);
    EXPECT_EQ(r.source, JournalSource::Automatic);
    EXPECT_EQ(r.database, conn.db().name());
    EXPECT_EQ(r.user, QStringLiteral("kata"));
    EXPECT_TRUE(r.gross);
    EXPECT_FALSE(r.tare);
    EXPECT_EQ(r.ticket.btto, 31480);
    EXPECT_EQ(r.ticket.bttoido, QDateTime(QDate(2026, 3, 9), QTime(6, 40, 5)));
    EXPECT_EQ(r.ticket.megj, QStringLiteral("éjjel\tjött, ő hozta\\"));
    EXPECT_EQ(r.ticket.def, QStringLiteral("rakodo=2|ekaer=X\nY|"));
    EXPECT_EQ(r.ticket.viz, 16.35);
    EXPECT_EQ(r.ticket.mnem, mnem);
    EXPECT_EQ(r.ticket.pre, QStringLiteral("K1"));
    // Taking the last one out leaves no file.
    ASSERT_TRUE(again.Remove(e.id));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(WeighingJournalTest, AnEntryIsStoredOnceAlsoWhenTheStationStoppedBeforeClearingIt)
{
    QString id;
    {
        TWeighingJournal journal(path, env);
        const JournalEntry e = journal.MakeEntry(NewTicket(), JournalSource::Editor, true, false);
        id = e.id;
        ASSERT_TRUE(journal.Add(e));
    }
    // The journal as it was before the store: as if the program stopped between the
    // ticket's commit and the journal's rewrite.
    const QByteArray before = testutil::readBytes(path);

    int merlegid = 0;
    {
        TWeighingJournal journal(path, env);
        QList<std::pair<QString, int>> stored;
        QObject::connect(&journal, &TWeighingJournal::entryStored,
                         [&](const QString& entry, int m) { stored << std::pair{entry, m}; });
        const TWeighingJournal::ReplayResult r = journal.Replay();
        EXPECT_EQ(r.stored, 1);
        EXPECT_EQ(r.failed, 0);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first().first, id);
        merlegid = stored.first().second;
        EXPECT_EQ(journal.pendingCount(), 0);
        EXPECT_FALSE(journal.retryScheduled());
        // A second replay has nothing to do.
        EXPECT_EQ(journal.Replay().stored, 0);
    }
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(Tickets(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG WHERE MERLEGID = ?"), {merlegid}).toInt(), 31480);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTOIDO FROM TMERLEG WHERE MERLEGID = ?"), {merlegid}).toDateTime(),
              QDateTime(QDate(2026, 3, 9), QTime(6, 40, 5)));
    EXPECT_EQ(Value(QStringLiteral("SELECT MEGJ FROM TMERLEG WHERE MERLEGID = ?"), {merlegid}).toString(),
              QStringLiteral("éjjel\tjött, ő hozta\\"));
    EXPECT_EQ(Value(QStringLiteral("SELECT MERLEGID FROM TJOURNAL WHERE JOURNALID = ?"), {id}).toInt(), merlegid);
    const QString details = Details(merlegid);
    EXPECT_TRUE(details.contains(QStringLiteral("outage=1"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("journal=") + id)) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("weighedby=kata"))) << details.toStdString();

    // The stopped station starts with its old journal: the entry is cleared, not stored again.
    ASSERT_TRUE(testutil::writeBytes(path, before));
    TWeighingJournal restarted(path, env);
    ASSERT_EQ(restarted.pendingCount(), 1);
    int again = 0;
    QObject::connect(&restarted, &TWeighingJournal::entryStored, [&](const QString&, int m) { again = m; });
    const TWeighingJournal::ReplayResult r = restarted.Replay();
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.already, 1);
    EXPECT_EQ(again, merlegid);
    EXPECT_EQ(restarted.pendingCount(), 0);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_TRUE(VerifyHistory(conn).ok());
}

TEST_P(WeighingJournalTest, AWeighingOntoAnExistingTicketStoresOnlyTheMeasuredWeight)
{
    // An open ticket with its gross; another station corrects its plate meanwhile.
    Tmerlegjegy open = NewTicket(32000);
    const int openId = TicketSave(env, open);
    Tmerlegjegy closed = NewTicket(30000);
    const int closedId = TicketSave(env, closed);
    Exec(QStringLiteral("UPDATE TMERLEG SET FRSZ = 'XYZ-999' WHERE MERLEGID = ?"), {openId});
    Exec(QStringLiteral("UPDATE TMERLEG SET FLAG = 'C', MEV = 2026, MSRSZ = 7 WHERE MERLEGID = ?"), {closedId});

    TWeighingJournal journal(path, env);
    for (const int id : {openId, closedId}) {
        Tmerlegjegy t = id == openId ? open : closed;
        t.tara = 12500;
        t.taraido = QDateTime(QDate(2026, 3, 9), QTime(8, 1, 2, 345));
        t.frsz = QStringLiteral("ABC-124"); // typed in the editor: not the measurement
        ASSERT_TRUE(journal.Add(journal.MakeEntry(t, JournalSource::Editor, false, true)));
    }
    EXPECT_EQ(journal.Replay().stored, 2);

    const std::optional<SqlRow> row = FirstRow(conn, {QStringLiteral("SELECT * FROM TMERLEG WHERE MERLEGID = ?"), {openId}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(QStringLiteral("TARA")).toInt(), 12500);
    EXPECT_EQ(row->value(QStringLiteral("TARAIDO")).toDateTime(), QDateTime(QDate(2026, 3, 9), QTime(8, 1, 2)));
    EXPECT_EQ(row->value(QStringLiteral("NETTO")).toInt(), 32000 - 12500);
    EXPECT_EQ(row->value(QStringLiteral("FRSZ")).toString().trimmed(), QStringLiteral("XYZ-999"));
    EXPECT_EQ(row->value(QStringLiteral("BTTO")).toInt(), 32000);
    EXPECT_TRUE(Details(openId).contains(QStringLiteral("outage=1")));
    // The closed ticket keeps its number and weights; the measurement is a new open ticket.
    EXPECT_EQ(Value(QStringLiteral("SELECT TARA FROM TMERLEG WHERE MERLEGID = ?"), {closedId}).toInt(), 0);
    const int added = Value(QStringLiteral("SELECT MAX(MERLEGID) FROM TMERLEG")).toInt();
    ASSERT_GT(added, closedId);
    EXPECT_EQ(Value(QStringLiteral("SELECT TARA FROM TMERLEG WHERE MERLEGID = ?"), {added}).toInt(), 12500);
    EXPECT_EQ(Value(QStringLiteral("SELECT COALESCE(FLAG, '') FROM TMERLEG WHERE MERLEGID = ?"), {added}).toString(),
              QString());
    EXPECT_TRUE(Details(added).contains(QStringLiteral("forticket=%1").arg(closedId)));
}

TEST_P(WeighingJournalTest, TheEditorsOwnSaveOfAJournalledWeighingNeverMakesASecondTicket)
{
    TWeighingJournal journal(path, env);
    const JournalEntry e = journal.MakeEntry(NewTicket(), JournalSource::Editor, true, false);
    ASSERT_TRUE(journal.Add(e));
    const JournalMark mark = e.mark();

    // Stored by the editor first: TJOURNAL notes it, the journal's replay then only clears it.
    {
        Tmerlegjegy t = e.ticket;
        const int id = TicketSave(env, t, HistoryEvent::Create, &mark);
        ASSERT_GT(id, 0);
        EXPECT_TRUE(Details(id).contains(QStringLiteral("journal=") + e.id));
        const TWeighingJournal::ReplayResult r = journal.Replay();
        EXPECT_EQ(r.already, 1);
        EXPECT_EQ(Tickets(), 1);
    }
    // Stored by the journal first: the editor's later save changes that ticket.
    Exec(QStringLiteral("DELETE FROM TJOURNAL"));
    Exec(QStringLiteral("DELETE FROM TMERLEG"));
    const JournalEntry f = journal.MakeEntry(NewTicket(), JournalSource::Editor, true, false);
    ASSERT_TRUE(journal.Add(f));
    ASSERT_EQ(journal.Replay().stored, 1);
    Tmerlegjegy t = f.ticket; // the editor still holds MERLEGID 0
    t.frsz = QStringLiteral("ABC-777");
    const JournalMark fm = f.mark();
    const int id = TicketSave(env, t, HistoryEvent::Create, &fm);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT FRSZ FROM TMERLEG WHERE MERLEGID = ?"), {id}).toString().trimmed(),
              QStringLiteral("ABC-777"));
}

TEST_P(WeighingJournalTest, EntriesOfAnotherWeighingDatabaseWaitForIt)
{
    TWeighingJournal journal(path, env);
    JournalEntry e = journal.MakeEntry(NewTicket(), JournalSource::Editor, true, false);
    e.database = QStringLiteral("dbserver:/data/merleg-b.fdb");
    ASSERT_TRUE(journal.Add(e));
    const TWeighingJournal::ReplayResult r = journal.Replay();
    EXPECT_EQ(r.otherDatabase, 1);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(journal.pendingCount(), 1);
    EXPECT_EQ(Tickets(), 0);
}

TEST_P(WeighingJournalOutage, AWeighingMadeWhileTheServerIsAwayIsStoredOnceWhenItIsBack)
{
    Tmerlegjegy t = NewTicket();
    detour.cut();
    // The save fails: the weighing goes to the journal.
    EXPECT_ANY_THROW(TicketSave(stationEnv, t));
    JournalEntry e;
    {
        TWeighingJournal journal(path, stationEnv);
        journal.setRetryDelays(50, 200);
        e = journal.MakeEntry(t, JournalSource::Editor, true, false);
        ASSERT_TRUE(journal.Add(e));
        EXPECT_TRUE(journal.retryScheduled());
        const TWeighingJournal::ReplayResult r = journal.Replay();
        EXPECT_EQ(r.failed, 1);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(journal.pendingCount(), 1);
        // Retried on a timer whose wait grows up to the longest, as long as it fails.
        EXPECT_TRUE(journal.retryScheduled());
        testutil::waitFor([] { return false; }, 800);
        EXPECT_TRUE(journal.retryScheduled());
        EXPECT_EQ(journal.retryDelayMs(), 200);
        EXPECT_EQ(journal.pendingCount(), 1);
    }
    // The server is back; the station starts again with its journal.
    ASSERT_TRUE(detour.restore());
    ConnectStation();
    TWeighingJournal journal(path, stationEnv);
    ASSERT_EQ(journal.pendingCount(), 1);
    journal.replay();
    EXPECT_EQ(journal.pendingCount(), 0);
    journal.replay();
    ASSERT_EQ(Tickets(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 31480);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTOIDO FROM TMERLEG")).toDateTime(),
              QDateTime(QDate(2026, 3, 9), QTime(6, 40, 5)));
    EXPECT_TRUE(Details(Value(QStringLiteral("SELECT MERLEGID FROM TMERLEG")).toInt()).contains(QStringLiteral("outage=1")));
}

INSTANTIATE_TEST_SUITE_P(Targets, WeighingJournalTest, ::testing::Values(fbtest::Target::Embedded), TargetParamName);
INSTANTIATE_TEST_SUITE_P(Targets, WeighingJournalOutage, ::testing::Values(fbtest::Target::Server), TargetParamName);
