// The automatic weighing window on a database built from the real schema, with its template
// held by the real ticket editor and the readings coming as indicator frames through the
// fake port (which carries the lamp lines). With ZORB_SHOT_DIR set it leaves a picture of
// the running window:
//   ZORB_SHOT_DIR=shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24"
//   build/tests/test_weighing --gtest_filter='AutoWindow.*'

#include "app/autolink.h"
#include "common/codepage.h"
#include "common/inifile.h"
#include "common/text.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "platform/fakeserialport.h"
#include "scale/tserial.h"
#include "tickets/weighingjournal.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "support/testutil.h"
#include "ui/translate.h"
#include "widgets/weightdisplay.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Each test gets a fresh embedded database built from core/sql/merleg.sql, a weighing journal and
// link log in a temporary directory, and a Tserial link that reads indicator frames from a
// FakeSerialPort and takes its time from the fixture's clock field instead of the wall clock.
// Tests drive readings with play(), answer questions through the answer field and read what
// happened from the tables, the fake port's lamp lines, the window's widgets and the link's log.
class AutoWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        env.db = &conn;
        env.params = &params;
        SetProgramLogDirectory(logDir.path());
        // The journal file lives in the per-test log directory, so no measurement left pending by
        // an earlier test can be replayed into this one.
        journal = std::make_unique<TWeighingJournal>(QDir(logDir.path()).filePath(TWeighingJournal::FileName()), env);

        auto port = std::make_unique<FakeSerialPort>();
        // The raw pointer stays usable only while link owns the port; every test reads lamp lines
        // through it with dtr() and rts().
        fake = port.get();
        link = std::make_unique<Tserial>(LinkTimings{1000, 200, 500}, std::move(port));
        link->setLogDirectory(logDir.path());
        // The link sees each frame at the fixture's clock, which play() moves on by 500 ms per
        // reading, so steadiness and lamp timings elapse without real waiting.
        link->setFrameClock([this] { return clock; });
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=0\ntime=0\ncom=COM2\n"));
        link->ReadConfig(ini, QStringLiteral("merleg"));
    }
    void TearDown() override
    {
        // The window is destroyed first because it holds a reference to *link and a pointer to the
        // journal; the link goes next, then the journal, then the connection.
        form.reset();
        link.reset();
        journal.reset();
        conn.close();
    }

    // Narrows ExecSql's result to int so that INSERT ... RETURNING gives the new id straight back.
    int Exec(const QString& sql, const QVariantList& values = {}) { return int(testutil::ExecSql(conn, sql, values)); }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        return SingleValue(conn, {sql, values}, {.ownStatement = true});
    }
    // A stored template with an article and a movement kind.
    void StoreTemplate()
    {
        const int cikk = Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, MEGYS, AKTIV) "
                                             "VALUES ('Búza', 14, 0.1, 't', 1) RETURNING CIKKID"));
        const int mnem = Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, AKTIV) "
                                             "VALUES ('BE', 'Beszállítás', 'B', 0, 1) RETURNING MNEMID"));
        // The template is stored as tab-separated key=value pairs naming the new article id, the
        // movement kind id and a plate number; every ticket stored from it in these tests is
        // expected to carry FRSZ ABC-123.
        SetTableValue(conn, QStringLiteral("TFILE"), kAutoTemplateKey,
                      QStringLiteral("cikk=%1\tmnem=%2\tfrsz=ABC-123").arg(cikk).arg(mnem), true);
    }
    TFAuto& Open(bool remote = false)
    {
        AutoWindowServices services = MakeAutoWindowServices(env, {});
        // The window shows its remote button only when this returns true, so Open(true) is the way
        // into remote mode.
        services.remoteButton = [remote] { return remote; };
        // Each question is recorded as "caption|text" and answered with the current answer field;
        // tests set it to 2 before a click to decline and to 1 to accept.
        services.ask = [this](QWidget*, const QString& caption, const QString& text, const QString&, int, int) {
            questions << caption + QLatin1Char('|') + text;
            return answer;
        };
        services.showTicket = [this](int merlegid) { shown << merlegid; };
        // A fixed time of 07:30:15.480: stored tickets are expected at 07:30:15 and the log line
        // as "2026-05-04 07:30:15: 3100 kg.", so the milliseconds never reach the ticket or the
        // log.
        services.now = [] { return QDateTime(QDate(2026, 5, 4), QTime(7, 30, 15, 480)); };
        services.journal = journal.get();
        form = std::make_unique<TFAuto>(*link, services);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Serial logging is switched on only after the window is shown, so lamps() sees the lamp
        // changes made while weighing.
        link->SerialLog(1);
        return *form;
    }
    // One reading per half second, stable or not as the indicator reports it.
    void play(const QList<int>& weights, bool stable = true)
    {
        for (int w : weights) {
            // The clock moves before the frame arrives, so the first reading of a fresh test is
            // seen at 100500, the next at 101000 and so on.
            clock += 500;
            // Readings are EMX-style frames: play({3100}) sends "AX/B=3100S\r\n", and with stable
            // false the S is left off.
            fake->receive("AX/B=" + QByteArray::number(w) + (stable ? "S" : "") + "\r\n");
        }
    }
    QStringList lamps()
    {
        link->logger().flush();
        QStringList out;
        // A log line starting with "AMMEHET(" whose last character is 1 becomes "AMMEHET=1"; every
        // other line is dropped.
        for (const QString& l : SplitLines(FromCp1250(testutil::readBytes(link->logFilePath()))))
            for (const char* name : {"AMMERES(", "AMMEHET(", "TAVOZHAT("})
                if (l.startsWith(QLatin1String(name)))
                    out << l.left(l.indexOf(QLatin1Char('('))) + QLatin1Char('=') + l.right(1);
        return out;
    }
    int Tickets() { return Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(); }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    ParamStore params;
    TicketEnv env;
    QTemporaryDir logDir;
    std::unique_ptr<TWeighingJournal> journal;
    FakeSerialPort* fake = nullptr;
    std::unique_ptr<Tserial> link;
    std::unique_ptr<TFAuto> form;
    qint64 clock = 100000;
    QStringList questions;
    int answer = 1;
    QList<int> shown;
};

} // namespace

TEST_F(AutoWindow, SteadyLoadSavesOneOpenTicketFromTheTemplateWithoutTheEditorsSaveButton)
{
    StoreTemplate();
    TFAuto& w = Open();
    w.btnstartstop->click();
    ASSERT_TRUE(w.running());
    EXPECT_TRUE(link->autoActive());
    EXPECT_FALSE(w.btnSablon->isVisible());
    EXPECT_FALSE(w.btnVissza->isVisible());
    EXPECT_TRUE(questions.isEmpty()); // a complete template needs no question

    // The last reading of 3100 puts the status into measuring, yet no ticket may exist before the
    // next five steady readings arrive.
    play({0, 2500, 3100});
    EXPECT_EQ(w.lMerlegelStatus->text(), QStringLiteral("Jármű a mérlegen, mérés..."));
    play({3100, 3100, 3100, 3100, 3100});
    ASSERT_EQ(Tickets(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 3100);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTOIDO FROM TMERLEG")).toDateTime(),
              QDateTime(QDate(2026, 5, 4), QTime(7, 30, 15)));
    EXPECT_EQ(Value(QStringLiteral("SELECT FRSZ FROM TMERLEG")).toString(), QStringLiteral("ABC-123"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COALESCE(FLAG, '') FROM TMERLEG")).toString(), QString());
    EXPECT_EQ(shown, QList<int>({Value(QStringLiteral("SELECT MERLEGID FROM TMERLEG")).toInt()}));
    EXPECT_EQ(w.MLog->toPlainText(), QStringLiteral("2026-05-04 07:30:15: 3100 kg."));
    EXPECT_EQ(w.lMerlegelStatus->text(), QStringLiteral("Mérés kész: 3100 kg. A jármű elhagyhatja a mérleget."));
    // The measuring lamp goes on, goes off, then the go lamp comes on; this is the whole lamp
    // history for one weighing.
    EXPECT_EQ(lamps(), QStringList({"AMMERES=1", "AMMERES=0", "AMMEHET=1"}));

    // The vehicle stays a while and leaves; the next one gets a ticket of its own.
    play({3100, 3100, 3100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Eleven empty readings after the vehicle leaves clear the finished-weighing status, and the
    // next steady load of 4200 gets a new ticket.
    EXPECT_TRUE(w.lMerlegelStatus->text().isEmpty());
    play({4200, 4200, 4200, 4200, 4200, 4200});
    EXPECT_EQ(Tickets(), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(BTTO) FROM TMERLEG")).toInt(), 4200);
}

// Readings alternate between 3100 and 3120 for thirty half-second steps, with no empty-scale
// reading before them; neither a ticket nor a log line may appear.
TEST_F(AutoWindow, WobblingReadingSavesNothing)
{
    StoreTemplate();
    TFAuto& w = Open();
    w.btnstartstop->click();
    QList<int> weights;
    for (int i = 0; i < 30; ++i)
        weights << 3100 + (i % 2) * 20;
    play(weights);
    EXPECT_EQ(Tickets(), 0);
    EXPECT_TRUE(w.MLog->toPlainText().isEmpty());
}

TEST_F(AutoWindow, AFailedInsertHoldsTheVehicleAtTheWaitLampWithItsMeasurementInTheJournal)
{
    StoreTemplate();
    Exec(QStringLiteral("CREATE EXCEPTION E_FULL 'the disk is full'"));
    // The trigger makes every insert into TMERLEG fail with the exception's text, standing for a
    // database that cannot store the ticket.
    Exec(QStringLiteral("CREATE TRIGGER TMERLEG_FULL FOR TMERLEG BEFORE INSERT AS BEGIN EXCEPTION E_FULL; END"));
    TFAuto& w = Open();
    w.btnstartstop->click();
    play({0, 3100, 3100, 3100, 3100, 3100, 3100});
    EXPECT_EQ(Tickets(), 0);
    const QString log = w.MLog->toPlainText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("2026-05-04 07:30:15: 3100 kg."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("the disk is full"))) << log.toStdString();
    const QString errors = QString::fromUtf8(testutil::readBytes(ErrorLogPath()));
    EXPECT_TRUE(errors.contains(QStringLiteral("3100 kg.")) && errors.contains(QStringLiteral("the disk is full")))
        << errors.toStdString();
    // The vehicle waits: no go lamp, the measuring lamp stays on, and it says why.
    EXPECT_FALSE(fake->dtr());
    // The go lamp (DTR) stays off and the measuring lamp (RTS) stays on while the vehicle is held.
    EXPECT_TRUE(fake->rts());
    EXPECT_TRUE(link->autoHeld());
    EXPECT_TRUE(w.lMerlegelStatus->text().contains(QStringLiteral("nem érhető el"))) << w.lMerlegelStatus->text().toStdString();
    EXPECT_TRUE(w.btnElenged->isVisible());
    ASSERT_EQ(journal->pendingCount(), 1);
    EXPECT_EQ(journal->pending().first().ticket.btto, 3100);
    // The journal keeps the ticket with the measurement's weight and its time already cut to
    // seconds.
    EXPECT_EQ(journal->pending().first().ticket.bttoido, QDateTime(QDate(2026, 5, 4), QTime(7, 30, 15)));
    // No other vehicle is taken meanwhile.
    play(QList<int>(12, 0));
    // After twelve empty readings a second vehicle of 3300 stands steady for three seconds, yet
    // the link is still held for the first one.
    play(QList<int>(6, 3300));
    EXPECT_TRUE(link->autoHeld());

    // Stored from the journal once the database takes it: the go lamp, and the mode goes on.
    Exec(QStringLiteral("DROP TRIGGER TMERLEG_FULL"));
    // With the trigger gone, replay stores the journalled ticket, hands its id to showTicket,
    // switches the lamps to go and hides the release button.
    journal->replay();
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 3100);
    EXPECT_EQ(shown, QList<int>({Value(QStringLiteral("SELECT MERLEGID FROM TMERLEG")).toInt()}));
    EXPECT_TRUE(fake->dtr());
    EXPECT_FALSE(fake->rts());
    EXPECT_FALSE(w.btnElenged->isVisible());
    play(QList<int>(12, 0));
    play({3300, 3300, 3300, 3300, 3300, 3300});
    // Weighing goes on normally: after the scale empties, the next steady load is stored directly.
    EXPECT_EQ(Tickets(), 2);
}

TEST_F(AutoWindow, TheOperatorMayLetAHeldVehicleGoWhileItsMeasurementWaitsInTheJournal)
{
    StoreTemplate();
    Exec(QStringLiteral("CREATE EXCEPTION E_FULL 'the disk is full'"));
    Exec(QStringLiteral("CREATE TRIGGER TMERLEG_FULL FOR TMERLEG BEFORE INSERT AS BEGIN EXCEPTION E_FULL; END"));
    TFAuto& w = Open();
    w.btnstartstop->click();
    play({0, 3100, 3100, 3100, 3100, 3100, 3100});
    ASSERT_TRUE(link->autoHeld());
    // A declined question leaves the vehicle held; only an accepted one releases it.
    answer = 2;
    w.btnElenged->click();
    EXPECT_TRUE(link->autoHeld());
    answer = 1;
    w.btnElenged->click();
    EXPECT_FALSE(link->autoHeld());
    EXPECT_TRUE(fake->dtr());
    // Releasing turns the go lamp on but leaves the measurement in the journal; it is not dropped.
    EXPECT_EQ(journal->pendingCount(), 1);
    EXPECT_TRUE(w.lMerlegelStatus->text().contains(QStringLiteral("elhagyhatja"))) << w.lMerlegelStatus->text().toStdString();
    // It leaves and the next one is weighed; the first is stored when the database takes it.
    play(QList<int>(12, 0));
    Exec(QStringLiteral("DROP TRIGGER TMERLEG_FULL"));
    play({4200, 4200, 4200, 4200, 4200, 4200});
    // The second vehicle is stored directly once the trigger is gone, while the first still waits
    // in the journal until replay; after replay MIN(BTTO) is the first vehicle's 3100.
    EXPECT_EQ(Tickets(), 1);
    journal->replay();
    EXPECT_EQ(Tickets(), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT MIN(BTTO) FROM TMERLEG")).toInt(), 3100);
}

TEST_F(AutoWindow, ClosingInAnyWayStopsTheModeAndSwitchesTheLampsOff)
{
    StoreTemplate();
    // The same checks run for closing with Escape and with the close box, each on a freshly opened
    // window.
    for (const char* how : {"Escape", "close box"}) {
        SCOPED_TRACE(how);
        TFAuto& w = Open();
        w.btnstartstop->click();
        play({0, 3100});
        ASSERT_TRUE(fake->rts());
        if (QLatin1String(how) == QLatin1String("Escape"))
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        EXPECT_FALSE(w.running());
        EXPECT_FALSE(link->autoActive());
        EXPECT_FALSE(fake->rts());
        EXPECT_FALSE(fake->dtr());
        form.reset();
        // The window is destroyed here, so steady readings that would otherwise finish a weighing
        // must neither reach it nor store a ticket.
        play({3100, 3100, 3100, 3100, 3100, 3100}); // no callback into the closed window
        EXPECT_EQ(Tickets(), 0);
    }
}

TEST_F(AutoWindow, RemoteModeKeepsTheRunningFlagAndClosingClearsIt)
{
    StoreTemplate();
    TFAuto& w = Open(true);
    ASSERT_TRUE(w.btnRemoteControll->isVisibleTo(&w));
    w.btnRemoteControll->click();
    // Remote mode disables the local start button and writes "1" under kRemoteRunningKey in TFILE;
    // closing the window writes "0".
    EXPECT_TRUE(w.remoteRunning());
    EXPECT_FALSE(w.btnstartstop->isEnabled());
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("TFILE"), kRemoteRunningKey, true), QStringLiteral("1"));
    play({3100, 3100, 3100, 3100, 3100, 3100}); // remote mode does not weigh by itself
    EXPECT_EQ(Tickets(), 0);
    w.AddLogLine(QStringLiteral("Jegy 12 kész"));
    // The log shows exactly the added line, as remote mode writes nothing of its own for the
    // steady readings above.
    EXPECT_EQ(w.MLog->toPlainText(), QStringLiteral("Jegy 12 kész"));
    w.close();
    EXPECT_FALSE(w.running());
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("TFILE"), kRemoteRunningKey, true), QStringLiteral("0"));
}

TEST_F(AutoWindow, TemplateWithoutArticleAsksBeforeStarting)
{
    // No template is stored, so starting asks a question whose text contains "Mégis indítja?"
    // before it runs.
    TFAuto& w = Open();
    answer = 2;
    w.btnstartstop->click();
    EXPECT_FALSE(w.running());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Mégis indítja?")));
    answer = 1;
    const QString startCaption = w.btnstartstop->text();
    w.btnstartstop->click();
    EXPECT_TRUE(w.running());
    // While running, the button carries another caption; stopping brings back the translated start
    // caption and shows btnVissza again.
    EXPECT_NE(w.btnstartstop->text(), startCaption);
    w.btnstartstop->click();
    EXPECT_FALSE(w.running());
    EXPECT_EQ(w.btnstartstop->text(),
              Translate(QStringLiteral("fauto.btnstartstop"), QStringLiteral("Automata mérlegelés indítása")));
    EXPECT_TRUE(w.btnVissza->isVisible());
}

TEST_F(AutoWindow, AStandingLorryWhoseReadingMovesByOneDivisionGetsOneTicket)
{
    StoreTemplate();
    TFAuto& w = Open();
    w.btnstartstop->click();
    // The scale is seen empty, then loaded, then forty readings alternate between 15200 and 15220
    // over twenty clock seconds; exactly one ticket results and the go lamp is on.
    QList<int> weights{0, 9000};
    for (int i = 0; i < 40; ++i)
        weights << (i % 2 ? 15220 : 15200);
    play(weights);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_TRUE(fake->dtr());
}

TEST_F(AutoWindow, ALorryStillOnTheScaleWhenTheWindowIsOpenedAgainGetsNoSecondTicket)
{
    StoreTemplate();
    {
        TFAuto& w = Open();
        w.btnstartstop->click();
        // The first window weighs the lorry at 15200 before it is closed and destroyed.
        play({0, 15200, 15200, 15200, 15200, 15200, 15200, 15200});
        ASSERT_EQ(Tickets(), 1);
        w.close();
        form.reset();
    }
    TFAuto& w = Open();
    w.btnstartstop->click();
    // The reopened window sees the same lorry for ten seconds without an empty reading: no second
    // ticket, both lamps off, and the status says it waits for the scale to clear.
    play(QList<int>(20, 15200));
    EXPECT_EQ(Tickets(), 1);
    EXPECT_FALSE(fake->dtr());
    EXPECT_FALSE(fake->rts());
    EXPECT_TRUE(w.lMerlegelStatus->text().contains(QStringLiteral("kiürülése"))) << w.lMerlegelStatus->text().toStdString();
    // It leaves; the next lorry gets its ticket.
    play({4000, 0, 0});
    play(QList<int>(6, 23400));
    EXPECT_EQ(Tickets(), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(BTTO) FROM TMERLEG")).toInt(), 23400);
}

TEST_F(AutoWindow, TheTemplateJustEditedShowsItsValuesInTheSummary)
{
    // Only an article exists; no template is stored, so the editor opens empty.
    Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, MEGYS, AKTIV) VALUES ('Napraforgó', 8, 0.1, 't', 1)"));
    TFAuto& w = Open();
    // Queued with zero delay, this runs inside the modal editor's own event loop, which
    // btnSablon's click starts and which reject() ends.
    QTimer::singleShot(0, [] {
        auto* e = qobject_cast<Tfmjegy*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        e->emjfrsz->setText(QStringLiteral("XYZ-987"));
        // The article is picked by typing, as the operator does.
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e));
        e->emjcikk->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(e->emjcikk, QStringLiteral("napra"));
        // Tab after "napra" must complete the article to "Napraforgó", as the assertion below
        // checks.
        QTest::keyClick(e->emjcikk, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(e->emjcikk->text(), QStringLiteral("Napraforgó"));
        e->reject();
    });
    w.btnSablon->click();
    // Although the editor was closed with reject(), the summary and the stored template both carry
    // the edited plate and article.
    EXPECT_TRUE(w.lbmjdat->text().contains(QStringLiteral("XYZ-987"))) << w.lbmjdat->text().toStdString();
    EXPECT_TRUE(w.lbmjdat->text().contains(QStringLiteral("Napraforgó"))) << w.lbmjdat->text().toStdString();
    EXPECT_TRUE(GetTableValue(conn, QStringLiteral("TFILE"), kAutoTemplateKey, true).contains(QStringLiteral("XYZ-987")));
}

TEST_F(AutoWindow, OnlyOneModeButtonSpansTheButtonRow)
{
    // With the remote button hidden, the start button alone must stretch from btnSablon's left
    // edge to btnVissza's right edge.
    TFAuto& w = Open(false);
    EXPECT_TRUE(w.btnstartstop->isVisible());
    EXPECT_FALSE(w.btnRemoteControll->isVisibleTo(&w));
    EXPECT_EQ(w.btnstartstop->geometry().left(), w.btnSablon->geometry().left());
    EXPECT_EQ(w.btnstartstop->geometry().right(), w.btnVissza->geometry().right());
}

TEST_F(AutoWindow, Screenshot)
{
    // Both screenshot tests are skipped unless ZORB_SHOT_DIR names a directory; it is created when
    // missing.
    const QByteArray dir = qgetenv("ZORB_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR not set";
    StoreTemplate();
    TFAuto& w = Open(true);
    w.btnstartstop->click();
    play({0, 2500, 3100, 3100, 3100, 3100, 3100, 3100});
    w.AddLogLine(QStringLiteral("Távoli üzenet: 2. jegy lezárva"));
    QApplication::processEvents();
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/fauto.png")));
}

TEST_F(AutoWindow, ScreenshotOfAVehicleHeldForItsUnsavedTicket)
{
    const QByteArray dir = qgetenv("ZORB_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR not set";
    StoreTemplate();
    Exec(QStringLiteral("CREATE EXCEPTION E_AWAY 'Unable to complete network request to host'"));
    // The trigger fails every insert with a network error text, so the held state is pictured with
    // that message.
    Exec(QStringLiteral("CREATE TRIGGER TMERLEG_AWAY FOR TMERLEG BEFORE INSERT AS BEGIN EXCEPTION E_AWAY; END"));
    TFAuto& w = Open();
    w.btnstartstop->click();
    QDir().mkpath(QString::fromLocal8Bit(dir));
    // Unstable readings leave the vehicle being measured, which is what the first picture shows.
    play({0, 15200}, false);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/fauto-wait.png")));
    // Readings alternating by 20 kg end the measurement; the failed insert holds the vehicle for
    // the second picture.
    play({15200, 15220, 15200, 15220, 15200, 15220});
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/fauto-held.png")));
}
