// The history button of the ticket editor: shown in view mode only, it lists the ticket's
// events oldest first.

#include "ticketpages/tickethistorywindow.h"
#include "ticketpages/ticketeditor.h"

#include "core/language.h"
#include "core/users.h"
#include "core/sqlkit.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "tickets/ticketedit.h"
#include "tickets/ticketflow.h"
#include "ui/translate.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace zorb;

namespace {

// Each test gets a fresh embedded temporary database with the ticket schema and the Hungarian
// message table loaded, so event names and value labels come out in Hungarian.
class TicketHistoryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang-messages.sql"));
        // The language is set before it is installed as the current store, so the texts the tests
        // expect ("létrehozás", "Bruttó") are read from the message table loaded just above.
        SetLanguage(language, QStringLiteral("hu"), nullptr, &conn);
        SetCurrentLanguageStore(&language);
        env.db = &conn;
        // The prefix K1 is the one the second test passes to TicketNumberText when it builds the
        // expected title.
        env.stationPrefix = QStringLiteral("K1");
    }
    void TearDown() override
    {
        // The global store pointer is cleared before the fixture's language member is destroyed,
        // so nothing is left pointing at it.
        SetCurrentLanguageStore(nullptr);
        conn.close();
    }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    LanguageStore language;
    TicketEnv env;
    TicketEditorServices services;
};

TEST_F(TicketHistoryWindowTest, TheViewModeListsTheTicketsEvents)
{
    Tmerlegjegy t;
    TicketClear(t, env);
    t.frsz = QStringLiteral("ABC-123");
    const int id = TicketSave(env, t);
    // Gross 31500 minus tare 11500 gives a net of 20000, which the details of the last row must
    // show.
    StoreWeighing(env, id, WeighColumn::Gross, 31500);
    StoreWeighing(env, id, WeighColumn::Tare, 11500);
    EXPECT_TRUE(PutSzallLevSrsz(env, id).number.isEmpty()); // no pattern: no event

    {
        // The editor in mode 0 lives only in this block and is told not to save on close, so its
        // lifetime adds no event to the three counted below.
        Tfmjegy editing(env, services);
        editing.SetMode(0);
        editing.SetMjegy(id);
        EXPECT_TRUE(editing.btnhistory->isHidden());
        editing.setNoSaveOnClose(true);
    }

    Tfmjegy view(env, services);
    view.SetMode(3);
    view.SetMjegy(id);
    view.show();
    ASSERT_FALSE(view.btnhistory->isHidden());
    QTest::qWait(100);
    view.grab().save(QDir::temp().filePath(QStringLiteral("zorb-editor-view-history.png")));
    int rows = 0;
    QStringList events;
    QString values;
    // The history window is modal, so the mouse click further down blocks in its event loop. This
    // timer, queued before the click, fires inside that loop, reads the grid and clicks close so
    // that the click can return.
    QTimer::singleShot(300, [&] {
        auto* window = qobject_cast<TFTicketHistory*>(QApplication::activeModalWidget());
        if (!window)
            return;
        rows = window->grhistory->rowCount();
        for (int r = 0; r < rows; ++r)
            events << window->grhistory->item(r, 1)->text();
        // The last row holds the tare weighing, and its details carry the gross and the net
        // computed from both weighings.
        values = window->grhistory->item(rows - 1, 5)->text();
        const QString out = QDir::temp().filePath(QStringLiteral("zorb-ticket-history.png"));
        window->grab().save(out);
        window->btnclose->click();
    });
    QTest::mouseClick(view.btnhistory, Qt::LeftButton);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(events, (QStringList{QStringLiteral("létrehozás"), QStringLiteral("bruttó mérés"),
                                   QStringLiteral("tára mérés")}));
    EXPECT_TRUE(values.contains(QStringLiteral("Bruttó: 31 500"))) << values.toStdString();
    EXPECT_TRUE(values.contains(QStringLiteral("Nettó: 20 000"))) << values.toStdString();
    view.setNoSaveOnClose(true);
    view.reject();
}

// The window speaks the operator's words: the ticket's number in the title, who did each
// step, the columns and the state by their names, weights as they are written elsewhere.
TEST_F(TicketHistoryWindowTest, TheWindowNamesTheTicketItsColumnsAndWhoDidEachStep)
{
    // With an empty current user, each row must still name who did the step.
    CurrentUser() = TUserRec(); // a site without logins
    Tmerlegjegy t;
    TicketClear(t, env);
    t.frsz = QStringLiteral("XYZ-987");
    const int id = TicketSave(env, t);
    StoreWeighing(env, id, WeighColumn::Gross, 32000);
    StoreWeighing(env, id, WeighColumn::Tare, 12000);
    // Closing supplies the year and serial that make up the ticket number in the title.
    const ClosingResult closed = Merlegjegylezar(env, id);
    ASSERT_GT(closed.serial, 0);
    TicketEditState s;
    LoadEditState(env, s, id);
    // Raising gross from 32000 to 32500 and then saving records a change that must read "Bruttó:
    // 32 000 → 32 500". With creation, the two weighings and the closing, that makes the five rows
    // expected below.
    s.ticket.btto = 32500;
    s.ticket.netto = 20500;
    TicketSave(env, s.ticket);

    TFTicketHistory window(conn, id);
    window.show();
    QTest::qWait(50);
    window.grab().save(QDir::temp().filePath(QStringLiteral("zorb-ticket-history-named.png")));
    const QString number = TicketNumberText(env, QStringLiteral("K1"), closed.year, closed.serial);
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" – ") + number + QStringLiteral(" (XYZ-987)")))
        << window.windowTitle().toStdString();
    // The title must show the ticket number and plate, never the bare database id.
    EXPECT_FALSE(window.windowTitle().contains(QStringLiteral("– %1").arg(id)));
    const int rows = window.grhistory->rowCount();
    ASSERT_EQ(rows, 5);
    QStringList texts;
    for (int r = 0; r < rows; ++r) {
        EXPECT_FALSE(window.grhistory->item(r, 3)->text().isEmpty()) << "user of row " << r;
        texts << window.grhistory->item(r, 4)->text() << window.grhistory->item(r, 5)->text();
    }
    const QString all = texts.join(QLatin1Char('|'));
    // Neither the details nor the column texts may show raw column names or raw stored codes.
    for (const char* raw : {"BTTO", "TARA", "NETTO", "FLAG", "MSRSZ", "=C"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(raw))) << raw << " in " << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Bruttó: 32 000 → 32 500"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Állapot: lezárt"))) << all.toStdString();
    for (int c = 0; c < window.grhistory->columnCount(); ++c)
        EXPECT_NE(window.grhistory->horizontalHeaderItem(c)->text(), QStringLiteral("user"));
}

TEST_F(TicketHistoryWindowTest, TheAutomaticWeighingsSavesAreRecordedAsAutomaticEvents)
{
    int id = 0;
    // On the first pass id is 0 and a new ticket is saved. The second pass loads that ticket,
    // changes its plate and saves it again, so one ticket ends up with two automatic events.
    for (const QString& plate : {QStringLiteral("AUT-001"), QStringLiteral("AUT-002")}) {
        Tfmjegy e(env, services);
        e.setAutomatic(true);
        e.setNoSaveOnClose(true);
        e.SetMode(0);
        e.SetMjegy(id);
        e.emjfrsz->setText(plate);
        e.setSaveRequested(true);
        id = e.Save();
    }
    const QList<HistoryEntry> rows = TicketHistory(conn, id);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).event, QStringLiteral("automatic"));
    EXPECT_EQ(rows.at(1).event, QStringLiteral("automatic"));
    // Stored details keep the plain "->" form and the raw column name. Only the window translates
    // these.
    EXPECT_TRUE(rows.at(1).details.contains(QStringLiteral("FRSZ: AUT-001 -> AUT-002"))) << rows.at(1).details.toStdString();
    EXPECT_TRUE(VerifyHistory(conn).ok());
}

} // namespace
