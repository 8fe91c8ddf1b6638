// Unattended weighing on a real line: the indicator is played on a pseudo-terminal (its lamp
// lines are the pseudo-terminal's stand-in lines), the weighing database is on the test
// server behind a socat detour that the test cuts. A lorry whose ticket cannot be stored is
// held at the wait lamp while its measurement waits in the journal, and gets the go lamp
// once the journal stored its ticket; a reading that moves by one division is weighed; a
// lorry still on the scale when the window is opened again is not weighed twice.

#include "app/autolink.h"
#include "common/codepage.h"
#include "common/inifile.h"
#include "common/text.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "platform/qtserialport.h"
#include "scale/tserial.h"
#include "support/ptypair.h"
#include "support/serverdetour.h"
#include "support/sqlsource.h"
#include "support/testutil.h"
#include "tickets/tickethistory.h"
#include "tickets/weighingjournal.h"
#include "tools/indicatorsim.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

class AutoLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fbtest::ServerAddress().isEmpty())
            GTEST_SKIP() << "ZORB_TEST_FB_SERVER is not set";
        ASSERT_TRUE(pair.ready());
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Server);
        tmp->create(direct.db());
        testutil::RunSqlSource(direct.db(), QStringLiteral("core/sql/merleg.sql"));
        const int cikk = int(testutil::ExecSql(direct, QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, MEGYS, "
                                                                      "AKTIV) VALUES ('Búza', 14, 0.1, 't', 1) RETURNING CIKKID")));
        const int mnem = int(testutil::ExecSql(direct, QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, "
                                                                      "AKTIV) VALUES ('BE', 'Beszállítás', 'B', 0, 1) "
                                                                      "RETURNING MNEMID")));
        SetTableValue(direct, QStringLiteral("TFILE"), kAutoTemplateKey,
                      QStringLiteral("cikk=%1\tmnem=%2\tfrsz=ABC-123").arg(cikk).arg(mnem), true);
        ASSERT_TRUE(detour.restore());
        Attach();
        env.db = &station;
        env.params = &params;
        SetProgramLogDirectory(work.path());
        journal = std::make_unique<TWeighingJournal>(work.filePath(TWeighingJournal::FileName()), env);

        // The indicator's end of the line.
        ApplyIndicatorType(playerConfig, QStringLiteral("EMX"));
        SerialPortSettings ps;
        ps.portName = pair.b();
        playerPort.setSettings(ps);
        ASSERT_TRUE(playerPort.open());
        Play(QStringLiteral("hold 0"));

        // The station's link: steady for 0.6 s, lamps 0.5 s.
        link = std::make_unique<Tserial>(LinkTimings{1000, 200, 500}, std::make_unique<QtSerialPort>());
        link->setLogDirectory(work.path());
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=1\ncom=%1\nautomerlegel.meresido=0.6\n"
                                   "automerlegel.mereslampaido=0.5\n")
                        .arg(pair.a()));
        link->ReadConfig(ini, QStringLiteral("merleg"));
    }
    void TearDown() override
    {
        form.reset();
        if (player)
            player->stop();
        player.reset();
        link.reset();
        playerPort.close();
        journal.reset();
        station.close();
        direct.close();
        detour.cut();
    }

    void Attach()
    {
        station.close();
        station.db().attach(detour.address() + QLatin1Char(':') + tmp->path(), tmp->account());
    }
    // The indicator plays script from now on.
    void Play(const QString& text)
    {
        if (player)
            player->stop();
        WeightScript script;
        ASSERT_TRUE(script.parse(text));
        player = std::make_unique<IndicatorPlayer>(playerPort, playerConfig, script, 100);
        player->setStandInLines(pair.a());
        player->start();
    }
    TFAuto& Open()
    {
        AutoWindowServices services = MakeAutoWindowServices(env, {});
        services.journal = journal.get();
        services.ask = [](QWidget*, const QString&, const QString&, const QString&, int, int) { return 1; };
        services.showTicket = [this](int merlegid) { shown << merlegid; };
        form = std::make_unique<TFAuto>(*link, services);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        link->SerialLog(1);
        return *form;
    }
    // The lamp lines the link drove, in order ("AMMEHET=1" ...), from its serial log.
    QStringList Lamps()
    {
        link->logger().flush();
        QStringList out;
        for (const QString& l : SplitLines(FromCp1250(testutil::readBytes(link->logFilePath()))))
            for (const char* name : {"AMMERES(", "AMMEHET("})
                if (l.startsWith(QLatin1String(name)))
                    out << l.left(l.indexOf(QLatin1Char('('))) + QLatin1Char('=') + l.right(1);
        return out;
    }
    // The lamp lines as the stand-in line file shows them now ("DTR=0 RTS=1").
    QString LinesOut()
    {
        return QString::fromLatin1(testutil::readBytes(pair.a() + QStringLiteral(".lines-out"))).trimmed();
    }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        return SingleValue(direct, {sql, values}, {.ownStatement = true});
    }
    int Tickets() { return Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(); }

    serialpty::Pair pair;
    QTemporaryDir work;
    std::unique_ptr<fbtest::TempDatabase> tmp;
    fbtest::ServerDetour detour;
    SqlConnection direct;
    SqlConnection station;
    ParamStore params;
    TicketEnv env;
    std::unique_ptr<TWeighingJournal> journal;
    LinkConfig playerConfig;
    QtSerialPort playerPort;
    std::unique_ptr<IndicatorPlayer> player;
    std::unique_ptr<Tserial> link;
    std::unique_ptr<TFAuto> form;
    QList<int> shown;
};

} // namespace

TEST_F(AutoLine, ALorryWhoseTicketCannotBeStoredWaitsAtTheWaitLampUntilTheJournalStoredIt)
{
    TFAuto& w = Open();
    w.btnstartstop->click();
    ASSERT_TRUE(testutil::waitFor([&] { return link->autoWait() == Tserial::AutoWait::Idle && link->valid(); }, 10000));
    Play(QStringLiteral("ramp 0 15200 500ms; hold 15200 unstable 1s; hold 15200"));
    // The lorry is on the scale; the server goes away before it is measured.
    ASSERT_TRUE(testutil::waitFor([&] { return link->autoOnScale(); }, 10000));
    detour.cut();
    ASSERT_TRUE(testutil::waitFor([&] { return link->autoHeld(); }, 15000)) << w.lMerlegelStatus->text().toStdString();

    // No go: the lamps stay at wait, the window says why, the measurement is in the journal.
    EXPECT_FALSE(Lamps().contains(QStringLiteral("AMMEHET=1"))) << Lamps().join(u' ').toStdString();
    EXPECT_EQ(LinesOut(), QStringLiteral("DTR=0 RTS=1"));
    EXPECT_TRUE(w.lMerlegelStatus->text().contains(QStringLiteral("nem érhető el"))) << w.lMerlegelStatus->text().toStdString();
    EXPECT_TRUE(w.btnElenged->isVisible());
    ASSERT_EQ(journal->pendingCount(), 1);
    EXPECT_EQ(journal->pending().first().ticket.btto, 15200);
    // The lorry leaves anyway and the next one drives on: it is not taken while the first waits.
    Play(QStringLiteral("ramp 15200 0 300ms; hold 0 1s; ramp 0 9800 300ms; hold 9800"));
    testutil::waitFor([] { return false; }, 2500);
    EXPECT_TRUE(link->autoHeld());
    EXPECT_EQ(journal->pendingCount(), 1);
    EXPECT_FALSE(Lamps().contains(QStringLiteral("AMMEHET=1")));

    // The server is back (the connection made again): the journal stores the ticket, the
    // lamp says go, the window shows the ticket.
    ASSERT_TRUE(detour.restore());
    Attach();
    journal->replay();
    EXPECT_EQ(journal->pendingCount(), 0);
    EXPECT_FALSE(link->autoHeld());
    EXPECT_TRUE(Lamps().contains(QStringLiteral("AMMEHET=1")));
    EXPECT_TRUE(testutil::waitFor([&] { return LinesOut() == QLatin1String("DTR=1 RTS=0"); }, 5000)) << LinesOut().toStdString();
    ASSERT_EQ(Tickets(), 1);
    const int id = Value(QStringLiteral("SELECT MERLEGID FROM TMERLEG")).toInt();
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 15200);
    EXPECT_EQ(Value(QStringLiteral("SELECT FRSZ FROM TMERLEG")).toString().trimmed(), QStringLiteral("ABC-123"));
    EXPECT_EQ(shown, QList<int>({id}));
    const QList<HistoryEntry> history = TicketHistory(direct, id);
    ASSERT_FALSE(history.isEmpty());
    EXPECT_TRUE(history.first().details.contains(QStringLiteral("outage=1")));
    EXPECT_TRUE(w.MLog->toPlainText().contains(QStringLiteral("naplóból"))) << w.MLog->toPlainText().toStdString();
}

TEST_F(AutoLine, AReadingMovingByOneDivisionIsWeighedOnceAndNotAgainAfterTheWindowIsOpenedAgain)
{
    {
        TFAuto& w = Open();
        w.btnstartstop->click();
        ASSERT_TRUE(testutil::waitFor([&] { return link->autoWait() == Tserial::AutoWait::Idle && link->valid(); }, 10000));
        QStringList steps{QStringLiteral("ramp 0 15200 500ms")};
        for (int i = 0; i < 40; ++i)
            steps << (i % 2 ? QStringLiteral("hold 15200 200ms") : QStringLiteral("hold 15220 200ms"));
        steps << QStringLiteral("hold 15200");
        Play(steps.join(QStringLiteral("; ")));
        ASSERT_TRUE(testutil::waitFor([&] { return Tickets() == 1; }, 15000)) << w.lMerlegelStatus->text().toStdString();
        EXPECT_TRUE(Lamps().contains(QStringLiteral("AMMEHET=1")));
        const int weight = Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt();
        EXPECT_TRUE(weight == 15200 || weight == 15220) << weight;
        w.close();
    }
    form.reset();
    // Opened and started again with the same lorry standing there: no second ticket.
    TFAuto& w = Open();
    w.btnstartstop->click();
    testutil::waitFor([] { return false; }, 3000);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(link->autoWait(), Tserial::AutoWait::ScaleNotClear);
    EXPECT_TRUE(w.lMerlegelStatus->text().contains(QStringLiteral("kiürülése"))) << w.lMerlegelStatus->text().toStdString();
    // It leaves; the next lorry is weighed.
    Play(QStringLiteral("ramp 15200 0 300ms; hold 0 700ms; ramp 0 23400 300ms; hold 23400"));
    ASSERT_TRUE(testutil::waitFor([&] { return Tickets() == 2; }, 15000)) << w.lMerlegelStatus->text().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(BTTO) FROM TMERLEG")).toInt(), 23400);
}
