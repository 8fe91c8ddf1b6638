// Several stations on one database server closing tickets and giving delivery notes at the
// same moment: every number of the year is given once, none is skipped, no station fails.
// Eight processes (tests/tickets/station) each number 200 tickets.

#include "tickets/ticketflow.h"

#include "ticketdb_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zorb;
using namespace tickettest;

namespace {

constexpr int kStations = 8;
constexpr int kPerStation = 200;
constexpr int kYear = 2031;

class StationNumbering : public TicketDbTest
{
protected:
    // The database of the fixture, but with the pages left to the system's cache: every
    // number is a commit, and a commit written through to the disk each time would make the
    // run wait for the disk rather than for the other stations.
    void SetUp() override
    {
        FBTEST_SKIP_WITHOUT_SERVER(GetParam());
        tmp = std::make_unique<fbtest::TempDatabase>(GetParam());
        conn.db().create(tmp->name(), tmp->account(), 8192, fb::Database::WriteMode::Async);
        RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        env.db = &conn;
    }

    // Starts every station on its own range of tickets in mode and waits for them all.
    // Returns the retries the stations reported.
    int RunStations(const QString& mode, int firstId)
    {
        const QString start = QDir(tmp->dir()).filePath(QStringLiteral("go-") + mode);
        std::vector<std::unique_ptr<QProcess>> stations;
        for (int s = 0; s < kStations; ++s) {
            auto p = std::make_unique<QProcess>();
            p->setProgram(QStringLiteral(ZORB_BUILD_DIR "/tests/ticketstation"));
            p->setArguments({tmp->name(), start, mode, QString::number(firstId + s * kPerStation),
                             QString::number(kPerStation), QString::number(kYear)});
            p->start();
            EXPECT_TRUE(p->waitForStarted(10000));
            stations.push_back(std::move(p));
        }
        QElapsedTimer clock;
        clock.start();
        QFile go(start);
        EXPECT_TRUE(go.open(QIODevice::WriteOnly));
        go.close();
        int retries = 0;
        for (auto& p : stations) {
            EXPECT_TRUE(p->waitForFinished(240000));
            const QString out = QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            retries += out.section(QLatin1Char(' '), 1).toInt();
        }
        std::printf("%s: %d stations x %d tickets in %lld ms, %d numbers taken by another station first\n",
                    qPrintable(mode), kStations, kPerStation, static_cast<long long>(clock.elapsed()), retries);
        RecordProperty((mode + QStringLiteral("_ms")).toStdString(), static_cast<int>(clock.elapsed()));
        RecordProperty((mode + QStringLiteral("_retries")).toStdString(), retries);
        return retries;
    }
};

TEST_P(StationNumbering, EightStationsGiveEveryNumberOnceWithoutGaps)
{
    Movement(QStringLiteral("Eladás"), QStringLiteral("K"), QStringLiteral("SZ-####/A"));
    Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN "
                        "WHILE (i < %1) DO BEGIN "
                        "INSERT INTO TMERLEG (PRE, FRSZ, MNEM, MNEMTIPUS, BTTO, TARA, NETTO, CRIDO) "
                        "VALUES ('K1', 'ABC-123', (SELECT FIRST 1 MNEMID FROM TMNEM), 'K', 30000, 10000, 20000, "
                        "CURRENT_TIMESTAMP); i = i + 1; END END")
             .arg(kStations * kPerStation));
    const int first = Value(QStringLiteral("SELECT MIN(MERLEGID) FROM TMERLEG")).toInt();
    ASSERT_EQ(Value(QStringLiteral("SELECT MAX(MERLEGID) - MIN(MERLEGID) + 1 FROM TMERLEG")).toInt(),
              kStations * kPerStation);
    conn.close(); // the stations alone

    RunStations(QStringLiteral("close"), first);
    tmp->attach(conn.db());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE MEV=? AND FLAG='C'"), {kYear}).toInt(),
              kStations * kPerStation);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(DISTINCT MSRSZ) FROM TMERLEG WHERE MEV=?"), {kYear}).toInt(),
              kStations * kPerStation);
    EXPECT_EQ(Value(QStringLiteral("SELECT MIN(MSRSZ) FROM TMERLEG WHERE MEV=?"), {kYear}).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(MSRSZ) FROM TMERLEG WHERE MEV=?"), {kYear}).toInt(),
              kStations * kPerStation);
    conn.close();

    RunStations(QStringLiteral("note"), first);
    tmp->attach(conn.db());
    std::vector<qint64> notes;
    const DeliveryNotePattern pattern = DeliveryNotePattern::Parse(QStringLiteral("SZ-####/A"));
    ForEachRow(conn, {QStringLiteral("SELECT SZALLIDC FROM TMERLEG"), {}}, [&](const fb::Statement& row) {
        notes.push_back(pattern.NumberOf(row.value(0).toString().trimmed()).value_or(-1));
    });
    std::sort(notes.begin(), notes.end());
    ASSERT_EQ(int(notes.size()), kStations * kPerStation);
    for (int i = 0; i < int(notes.size()); ++i)
        ASSERT_EQ(notes[i], i + 1) << "delivery note numbers 1 .. " << notes.size();
    conn.close();
}

INSTANTIATE_TEST_SUITE_P(Targets, StationNumbering, ::testing::Values(fbtest::Target::Server), TargetParamName);

} // namespace
