// A station on a database server that goes away while it runs (the way to the server is cut
// and opened again; the server itself keeps running for the other tests): the operator sees
// it at once on the main window and on the window open over it, an action that needs the
// database says so, and when the server is back the station goes on by itself, without a
// restart: the notice goes, the list shows what another station stored meanwhile, the
// actions work again, and the error log keeps both moments of each outage.
//
// With ZORB_SHOT_DIR set, the windows with the notice are saved there as pictures.

#include "app/station.h"
#include "common/inifile.h"
#include "core/applog.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "shell/mainwindow.h"
#include "support/serverdetour.h"
#include "support/station_fixture.h"
#include "ticketpages/ticketactions.h"
#include "ticketpages/ticketeditor.h"
#include "ticketpages/ticketlistpage.h"
#include "widgets/custommessage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zorb;

namespace {

// The database-away strip of a window, when it shows one.
QLabel* Notice(QWidget* window)
{
    QLabel* l = window->findChild<QLabel*>(QStringLiteral("lbldbnotice"), Qt::FindDirectChildrenOnly);
    return l && l->isVisible() ? l : nullptr;
}

void Shot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZORB_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The next message box that comes up over whatever modal window is open: its text, then
// it is closed with its first button. Empty when none came within the time. (Looked for
// from a timer: the box runs its own event loop inside the wait.)
QString NextMessage(const QString& shot, int timeoutMs = 15000)
{
    QString text;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TCustomMessage*>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = true;
        text = box->shownText();
        Shot(box, shot);
        box->done(1);
    });
    poll.start(20);
    testutil::waitFor([&] { return seen; }, timeoutMs);
    return text;
}

class ServerAwayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fbtest::ServerAddress().isEmpty())
            GTEST_SKIP() << "ZORB_TEST_FB_SERVER is not set";
        ASSERT_TRUE(detour.restore());
        // Attempts every 0.2 s while the server is away.
        st = std::make_unique<stationtest::Station>(QStringLiteral("dbretry=0.2\n"), QStringList{}, detour.address());
        ASSERT_TRUE(st->weighingDb().db().isOpen());
        // Another station, straight on the server.
        other.db().attach(fbtest::ServerAddress() + QLatin1Char(':') + st->path(QStringLiteral("merleg.fdb")),
                          fb::ServerAccount(IniFile()));
    }
    void TearDown() override
    {
        other.close();
        st.reset();
    }

    static qint64 Store(SqlConnection& conn, const QString& plate)
    {
        return ExecuteReturning(conn,
                                {QStringLiteral("INSERT INTO TMERLEG (PRE, FRSZ, BTTO, TARA, NETTO, LEVONAS, MEV, MSRSZ, "
                                                "CRIDO) VALUES ('', ?, 30000, 0, 30000, 0, 0, 0, ?) RETURNING MERLEGID"),
                                 {plate, QDateTime::currentDateTime()}},
                                QStringLiteral("MERLEGID"), {.commit = true})
            .toLongLong();
    }
    qint64 Tickets()
    {
        return SingleValue(other, {QStringLiteral("SELECT COUNT(*) FROM TMERLEG"), {}}, {.commit = true}).toLongLong();
    }
    static QStringList Plates(TTicketListPage& page)
    {
        QStringList plates;
        TDataset& ds = page.dataset();
        for (int r = 0; ds.isOpen() && r < ds.fetchedRows(); ++r)
            plates << ds.value(r, QStringLiteral("FRSZ")).toString().trimmed();
        return plates;
    }

    fbtest::ServerDetour detour;
    std::unique_ptr<stationtest::Station> st;
    SqlConnection other;
};

TEST_F(ServerAwayTest, TheStationSaysSoAndGoesOnByItselfWhenTheServerIsBack)
{
    Store(st->weighingDb(), QStringLiteral("AAA-111"));
    ZorbStation station(*st->dm, *st->startup);
    ASSERT_TRUE(station.Create());
    Tfmerlegmain& w = station.window();
    w.resize(1366, 768);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnlista")), Qt::LeftButton);
    auto* page = w.findChild<TTicketListPage*>();
    auto* actions = w.findChild<TTicketActions*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(Plates(*page), QStringList{QStringLiteral("AAA-111")});
    EXPECT_EQ(Notice(&w), nullptr);

    // The server goes away while the station is idle; another station stores a ticket
    // meanwhile. The operator clones the listed ticket: the station finds the server away,
    // says so, and shows it on the main window with the time.
    detour.cut();
    Store(other, QStringLiteral("BBB-222"));
    actions->btnmklon->click();
    const QString said = NextMessage(QStringLiteral("serveraway-message"));
    EXPECT_TRUE(said.contains(QStringLiteral("nem érhető el"))) << said.toStdString();
    ASSERT_TRUE(testutil::waitFor([&] { return Notice(&w) != nullptr; }, 5000));
    EXPECT_TRUE(Notice(&w)->text().startsWith(QStringLiteral("Az adatbázis nem érhető el — újrakapcsolódás…")))
        << Notice(&w)->text().toStdString();
    EXPECT_TRUE(Notice(&w)->text().contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"))))
        << Notice(&w)->text().toStdString();
    Shot(&w, QStringLiteral("serveraway-main"));
    EXPECT_EQ(Tickets(), 2) << "no clone while the server is away";
    // Still away: the notice stays, whatever time passes.
    QTest::qWait(600);
    EXPECT_NE(Notice(&w), nullptr);

    // The server is back: the station attaches again by itself, the notice goes, the list
    // shows the other station's ticket, and the clone works.
    ASSERT_TRUE(detour.restore());
    EXPECT_TRUE(testutil::waitFor([&] { return Notice(&w) == nullptr; }, 30000));
    EXPECT_TRUE(testutil::waitFor([&] { return Plates(*page).contains(QStringLiteral("BBB-222")); }, 10000))
        << Plates(*page).join(QLatin1Char(' ')).toStdString();
    page->dataset().locate(QStringLiteral("FRSZ"), QStringLiteral("AAA-111"));
    actions->btnmklon->click();
    EXPECT_EQ(Tickets(), 3);
    EXPECT_EQ(Plates(*page).count(QStringLiteral("AAA-111")), 2) << Plates(*page).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The server goes away while the ticket editor is open over the main window: the notice
    // shows on both as soon as the editor finds it away, and goes from both when it is back.
    bool editorNoticed = false, mainNoticed = false, editorCleared = false, mainCleared = false;
    QString editorSaid;
    stationtest::OnNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<Tfmjegy*>(modal);
        if (!editor) {
            ADD_FAILURE() << "no editor";
            modal->close();
            return;
        }
        detour.cut();
        editor->emjcikk->setFocus();
        QTest::keyClicks(editor->emjcikk, QStringLiteral("B"));
        editorSaid = NextMessage(QStringLiteral("serveraway-editor-message"));
        editorNoticed = testutil::waitFor([&] { return Notice(editor) != nullptr; }, 5000);
        mainNoticed = Notice(&w) != nullptr;
        Shot(editor, QStringLiteral("serveraway-editor"));
        detour.restore();
        editorCleared = testutil::waitFor([&] { return Notice(editor) == nullptr; }, 30000);
        mainCleared = Notice(&w) == nullptr;
        editor->reject();
    });
    actions->btnmedit->click();
    EXPECT_TRUE(editorSaid.contains(QStringLiteral("nem érhető el"))) << editorSaid.toStdString();
    EXPECT_TRUE(editorNoticed);
    EXPECT_TRUE(mainNoticed);
    EXPECT_TRUE(editorCleared);
    EXPECT_TRUE(mainCleared);

    // The error log has both moments of both outages.
    const QString log = QString::fromLatin1(testutil::readBytes(ErrorLogPath()));
    EXPECT_EQ(log.count(QStringLiteral("database connection lost")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("database connection back")), 2) << log.toStdString();
}

} // namespace
