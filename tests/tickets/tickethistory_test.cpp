// The ticket history: every workflow step leaves one chained row with the ticket's values;
// two stations working at once on the server leave one unbroken chain; and what is done to
// the tickets or the history behind the program's back is found by the verifier, which names
// the ticket.

#include "tickets/tickethistory.h"

#include "core/users.h"
#include "tickets/ticketedit.h"
#include "tickets/ticketflow.h"

#include "ticketdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>
#include <vector>

using namespace zorb;
using namespace tickettest;

namespace {

// Fixture for the history tests: tickets are made and changed only through the program's workflow
// functions, so every step writes a history row; the station prefix K1 and the user kata set here
// are what those rows record.
class TicketHistoryTest : public TicketDbTest
{
protected:
    void SetUp() override
    {
        TicketDbTest::SetUp();
        if (IsSkipped())
            return;
        mnem = Movement(QStringLiteral("Eladás"), QStringLiteral("K"), QStringLiteral("SZ-####/A"));
        partner = Partner(QStringLiteral("Vevő Kft."));
        cikk = Article(QStringLiteral("Búza"), 14.0, 1.2);
        env.stationPrefix = QStringLiteral("K1");
        // Writes the user name through the reference CurrentUser() returns; the no-login test
        // replaces the whole record.
        CurrentUser().userName = QStringLiteral("kata");
    }

    int NewTicket(const QString& plate)
    {
        Tmerlegjegy t;
        // TicketClear fills in the defaults from env before the plate, movement, partner and
        // article are set; TicketSave returns the new id.
        TicketClear(t, env);
        t.frsz = plate;
        t.mnem = mnem;
        t.mnemtipus = QStringLiteral("K");
        t.partner = partner;
        t.cikk = cikk;
        return TicketSave(env, t);
    }

    // A closed ticket with a delivery note, after create, gross, tare and an edit.
    int ClosedTicket(const QString& plate)
    {
        // Leaves six history rows in this order: create, gross 32000, tare 12000, edit, close,
        // note.
        const int id = NewTicket(plate);
        StoreWeighing(env, id, WeighColumn::Gross, 32000);
        StoreWeighing(env, id, WeighColumn::Tare, 12000);
        TicketEditState s;
        LoadEditState(env, s, id);
        s.ticket.megj = QStringLiteral("raktár 2");
        // Changes only the comment, so the edit row holds one MEGJ change, from empty to "raktár
        // 2".
        TicketSave(env, s.ticket);
        // EXPECT rather than ASSERT, because the helper returns a value and so cannot use ASSERT.
        EXPECT_GT(Merlegjegylezar(env, id).serial, 0);
        EXPECT_TRUE(PutSzallLevSrsz(env, id).given);
        return id;
    }

    QStringList Events(int id)
    {
        QStringList events;
        // Event kinds of one ticket, in the order TicketHistory returns them, which the tests
        // compare with the order of the steps.
        for (const HistoryEntry& e : TicketHistory(conn, id))
            events << e.event;
        return events;
    }

    int mnem = 0, partner = 0, cikk = 0;
};

TEST_P(TicketHistoryTest, EveryStepLeavesOneRowWithWhoWhatAndTheValuesAfterIt)
{
    const int id = ClosedTicket(QStringLiteral("ABC-123"));
    EXPECT_TRUE(VoidTicket(env, id));
    EXPECT_TRUE(RestoreTicket(env, id));
    MerlegjegyBttoTaraCsere(env, id);
    // A full clone of the swapped ticket is open, so it can be deleted, and it gets its own
    // history rows.
    const int copy = MakeKlon(env, id, true);
    ASSERT_GT(copy, 0);
    EXPECT_TRUE(DeleteOpenTicket(env, copy));

    EXPECT_EQ(Events(id), (QStringList{"create", "gross", "tare", "edit", "close", "note", "void", "restore", "swap"}));
    EXPECT_EQ(Events(copy), (QStringList{"create", "delete"}));

    const QList<HistoryEntry> rows = TicketHistory(conn, id);
    // Row 1 is the gross weighing, after the create row at index 0.
    const HistoryEntry& gross = rows.at(1);
    EXPECT_TRUE(gross.details.contains(QStringLiteral("weight=32000")));
    EXPECT_TRUE(gross.details.contains(QStringLiteral("manual=0")));
    // ticketValues holds one "COLUMN=value" line for each ticket column, each ending in a newline.
    EXPECT_TRUE(gross.ticketValues.contains(QStringLiteral("BTTO=32000\n")));
    EXPECT_EQ(gross.prefix, QStringLiteral("K1"));
    EXPECT_EQ(gross.user, QStringLiteral("kata"));
    EXPECT_FALSE(gross.machine.isEmpty());
    EXPECT_TRUE(rows.at(3).details.contains(QStringLiteral("MEGJ:  -> raktár 2"))) << rows.at(3).details.toStdString();
    EXPECT_TRUE(rows.at(4).details.contains(QStringLiteral("number=")));
    EXPECT_TRUE(rows.at(4).ticketValues.contains(QStringLiteral("FLAG=C\n")));
    EXPECT_TRUE(rows.at(5).details.contains(QStringLiteral("number=SZ-0001/A")));
    // Row 8 is the swap: gross 12000 and tare 32000 give net 12000 - 32000 = -20000.
    EXPECT_TRUE(rows.at(8).ticketValues.contains(QStringLiteral("BTTO=12000\n")));
    EXPECT_TRUE(rows.at(8).ticketValues.contains(QStringLiteral("NETTO=-20000\n")));

    const HistoryCheck check = VerifyHistory(conn);
    EXPECT_TRUE(check.ok()) << check.problems.join(QLatin1Char('\n')).toStdString();
    // 12 rows: the chain's first row, the nine events of id and the two of the clone.
    EXPECT_EQ(check.rows, 1 + 9 + 2); // the chain's first row, then the events
}

// A site without logins: every row still names who was at the scale, the system's user.
TEST_P(TicketHistoryTest, WithoutALoginTheSystemsUserIsRecorded)
{
    // A default TUserRec stands for no login; each row then holds SystemUserName() cut to 40
    // characters.
    CurrentUser() = TUserRec();
    const int id = NewTicket(QStringLiteral("NOLOGIN-1"));
    StoreWeighing(env, id, WeighColumn::Gross, 25000);
    const QList<HistoryEntry> rows = TicketHistory(conn, id);
    // One create row and one gross row.
    ASSERT_EQ(rows.size(), 2);
    for (const HistoryEntry& e : rows) {
        EXPECT_FALSE(e.user.isEmpty()) << e.event.toStdString();
        EXPECT_EQ(e.user, SystemUserName().left(40));
    }
    EXPECT_TRUE(VerifyHistory(conn).ok());
}

TEST_P(TicketHistoryTest, TicketsFromBeforeTheHistoryAreNotReported)
{
    // This ticket is written by raw SQL before any history row exists; the verifier counts it (2
    // tickets) but reports nothing, while a ticket inserted after history began is reported
    // (InsertedTicket below).
    Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, FRSZ, BTTO, TARA, NETTO) VALUES ('K1', 'OLD-1', 30000, 10000, 20000)"));
    const int id = NewTicket(QStringLiteral("NEW-1"));
    StoreWeighing(env, id, WeighColumn::Gross, 25000);
    const HistoryCheck check = VerifyHistory(conn);
    EXPECT_TRUE(check.ok()) << check.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(check.tickets, 2);
}

// What is done behind the program's back, and what the verifier must say about it.
struct Tampering
{
    const char* name;
    // The single "?" is bound to the id of the ticket being tampered with.
    const char* sql; // "?" is the tampered ticket
    // Text that the verifier's problem list must contain for this case.
    const char* says;
};

const Tampering kTamperings[] = {
    {"ChangedGrossOfAClosedTicket", "UPDATE TMERLEG SET BTTO = BTTO + 500 WHERE MERLEGID = ?", "BTTO 32000 -> 32500"},
    {"DeletedHistoryRow", "DELETE FROM THISTORY WHERE MERLEGID = ? AND EVENTKIND = 'gross'", "missing"},
    {"DeletedLastHistoryRowOfTheTicket",
     "DELETE FROM THISTORY WHERE HISTID = (SELECT MAX(HISTID) FROM THISTORY WHERE MERLEGID = ?)", "changed"},
    {"EditedHistoryRow",
     "UPDATE THISTORY SET TICKETVALUES = REPLACE(TICKETVALUES, 'TARA=12000', 'TARA=11000') WHERE MERLEGID = ? "
     "AND EVENTKIND = 'tare'",
     "hash differs"},
    {"DeletedTicketRow", "DELETE FROM TMERLEG WHERE MERLEGID = ?", "ticket row is missing"},
    {"InsertedTicket",
     "INSERT INTO TMERLEG (MERLEGID, PRE, FRSZ, BTTO) VALUES (CAST(? AS INTEGER) + 100, 'K1', 'GHOST', 1000)", "has no history"},
};

// A subclass of its own, so that the tampering test gets its own instantiation.
class TicketHistoryTampering : public TicketHistoryTest
{
};

TEST_P(TicketHistoryTampering, TheVerifierNamesTheTicketAndWhatDiffers)
{
    for (const Tampering& t : kTamperings) {
        SCOPED_TRACE(t.name);
        // Each case on a database of its own.
        conn.close();
        tmp.reset();
        TicketHistoryTest::SetUp();
        ClosedTicket(QStringLiteral("AAA-111"));
        // The tampered ticket is the middle of three, with closed tickets on both sides.
        const int id = ClosedTicket(QStringLiteral("BBB-222"));
        ClosedTicket(QStringLiteral("CCC-333"));
        ASSERT_TRUE(VerifyHistory(conn).ok());
        Exec(QString::fromUtf8(t.sql), {id});
        const HistoryCheck check = VerifyHistory(conn);
        ASSERT_FALSE(check.ok());
        const QString all = check.problems.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QStringLiteral("ticket %1").arg(t.name == QByteArray("InsertedTicket") ? id + 100 : id)))
            << all.toStdString();
        EXPECT_TRUE(all.contains(QString::fromUtf8(t.says))) << all.toStdString();
        // No problem may be reported for the ticket created before the tampered one, so the report
        // names only the changed ticket.
        EXPECT_FALSE(all.contains(QStringLiteral("ticket %1:").arg(id - 1))) << all.toStdString();
    }
}

// zorbverify on a station's folder: "ok" and 0 on a clean database; the ticket and what
// differs, and 1, once a weight was changed behind the program's back.
TEST_P(TicketHistoryTest, TheVerifyToolReadsTheStationsFolderAndExitsNonZeroOnAChange)
{
    const int id = ClosedTicket(QStringLiteral("ABC-123"));
    conn.close(); // the embedded engine lets one process at a time open the file
    const QString dir = tmp->dir();
    // The tool reads the folder given with -P:; the ini names the test database under [prg]
    // merlegalias, with CRLF line ends.
    QFile ini(QDir(dir).filePath(QStringLiteral("zorbp.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[prg]\r\nmerlegalias=%1\r\n").arg(tmp->name()).toLocal8Bit());
    ini.close();
    // Runs the tool, waits up to 60 s, merges stdout and stderr into out and returns the exit
    // code.
    auto run = [&](QString& out) {
        QProcess p;
        p.start(QStringLiteral(ZORB_BUILD_DIR "/app/zorbverify"), {QStringLiteral("-P:") + dir});
        EXPECT_TRUE(p.waitForFinished(60000));
        out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(run(out), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("ok"))) << out.toStdString();

    // Reopens the database only to change a weight, then closes it again before the tool runs.
    tmp->attach(conn.db());
    Exec(QStringLiteral("UPDATE TMERLEG SET BTTO = 33000 WHERE MERLEGID = ?"), {id});
    conn.close();
    EXPECT_EQ(run(out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ticket %1: changed since history row").arg(id))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("BTTO 32000 -> 33000"))) << out.toStdString();
}

// The history tests run on the embedded engine only.
INSTANTIATE_TEST_SUITE_P(Targets, TicketHistoryTest, ::testing::Values(fbtest::Target::Embedded), TargetParamName);
INSTANTIATE_TEST_SUITE_P(Targets, TicketHistoryTampering, ::testing::Values(fbtest::Target::Embedded),
                         TargetParamName);

// Two stations on the server doing a day's work at the same moment.
class StationsHistory : public TicketHistoryTest
{
};

TEST_P(StationsHistory, TwoStationsAtOnceLeaveOneUnbrokenChain)
{
    constexpr int kTickets = 40;
    conn.close(); // the stations alone
    // The go-day file is created only after both processes have started, and its path is passed to
    // each station.
    const QString start = QDir(tmp->dir()).filePath(QStringLiteral("go-day"));
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int s = 1; s <= 2; ++s) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(ZORB_BUILD_DIR "/tests/ticketstation"));
        // Arguments: the database name, the start file, "day", the station number, the number of
        // tickets and the year.
        p->setArguments({tmp->name(), start, QStringLiteral("day"), QString::number(s), QString::number(kTickets),
                         QStringLiteral("2031")});
        p->start();
        ASSERT_TRUE(p->waitForStarted(10000));
        stations.push_back(std::move(p));
    }
    QFile go(start);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    int events = 0;
    for (auto& p : stations) {
        EXPECT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // The second space-separated field of each station's output is taken as its event count,
        // and the counts are summed.
        events += QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 1).toInt();
    }
    tmp->attach(conn.db());
    const HistoryCheck check = VerifyHistory(conn);
    EXPECT_TRUE(check.ok()) << check.problems.join(QLatin1Char('\n')).toStdString();
    // One row per reported event plus the chain's first row means no event was lost or written
    // twice.
    EXPECT_EQ(check.rows, 1 + events); // no row lost, none twice
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(DISTINCT PRE) FROM THISTORY WHERE MERLEGID > 0")).toInt(), 2);
    // 40 / 5 = 8 'automatic' rows per station, 16 in all.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM THISTORY WHERE EVENTKIND = 'automatic'")).toInt(),
              2 * (kTickets / 5));
    // The stations really wrote at the same time: their rows alternate in the chain.
    int turns = 0;
    QString previous;
    ForEachRow(conn, {QStringLiteral("SELECT PRE FROM THISTORY WHERE MERLEGID > 0 ORDER BY HISTID"), {}},
               [&](const fb::Statement& row) {
                   const QString pre = row.value(0).toString();
                   // Counts each change of PRE between rows next to each other in HISTID order;
                   // more than 10 changes shows that the two stations' rows are mixed, not in two
                   // blocks.
                   turns += !previous.isEmpty() && pre != previous ? 1 : 0;
                   previous = pre;
               });
    EXPECT_GT(turns, 10);
    RecordProperty("station_turns", turns);
    conn.close();
}

// Two processes at once need the server target.
INSTANTIATE_TEST_SUITE_P(Targets, StationsHistory, ::testing::Values(fbtest::Target::Server), TargetParamName);

} // namespace
