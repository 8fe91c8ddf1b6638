// The ticket editor when the database server goes away under it: a failed save says so and
// keeps the ticket and its weights in the window, leaving never drops a measured weight
// without a question, and a measured weight that could not be stored waits in the station's
// journal until the database is back, and becomes one ticket only. The server goes away
// through a socat detour that the test cuts.

#include "ticketpages/ticketeditor.h"

#include "core/sqlkit.h"
#include "support/serverdetour.h"
#include "support/sqlsource.h"
#include "tickets/tickethistory.h"
#include "tickets/weighingjournal.h"
#include "widgets/custommessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

struct Question
{
    QString caption;
    QString text;
    QString buttons;
};

class EditorOutage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fbtest::ServerAddress().isEmpty())
            GTEST_SKIP() << "ZORB_TEST_FB_SERVER is not set";
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Server);
        tmp->create(direct.db());
        testutil::RunSqlSource(direct.db(), QStringLiteral("core/sql/merleg.sql"));
        ASSERT_TRUE(detour.restore());
        Attach();
        env.db = &station;
        journal = std::make_unique<TWeighingJournal>(QDir(dir.path()).filePath(TWeighingJournal::FileName()), env);
        services.ask = [this](QWidget*, const QString& caption, const QString& text, const QString& buttons, int,
                              int) {
            questions << Question{caption, text, buttons};
            return answers.isEmpty() ? 1 : answers.takeFirst();
        };
        services.measure = [this](const QString&) { return weight; };
        services.journal = journal.get();
    }
    void TearDown() override
    {
        editor.reset();
        journal.reset();
        station.close();
        direct.close();
        detour.cut();
    }

    // The station's connection through the detour; called again, it stands for the
    // connection made again once the server is back.
    void Attach()
    {
        station.close();
        station.db().attach(detour.address() + QLatin1Char(':') + tmp->path(), tmp->account());
    }
    void ServerBack()
    {
        ASSERT_TRUE(detour.restore());
        Attach();
    }
    Tfmjegy& Open()
    {
        editor = std::make_unique<Tfmjegy>(env, services);
        editor->SetMode(0);
        editor->SetMjegy(0);
        editor->show();
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return *editor;
    }
    // A new ticket with a plate and a gross weight from the scale.
    Tfmjegy& Weighed(int gross)
    {
        Tfmjegy& e = Open();
        e.emjfrsz->setText(QStringLiteral("ABC-123"));
        weight = gross;
        QTest::mouseClick(e.btnbtto, Qt::LeftButton);
        EXPECT_EQ(e.emjbtto->text(), QString::number(gross));
        return e;
    }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        return SingleValue(direct, {sql, values}, {.ownStatement = true});
    }
    int Tickets() { return Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(); }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    fbtest::ServerDetour detour;
    SqlConnection direct;  // the test's own way to the server
    SqlConnection station; // the editor's, through the detour
    TicketEnv env;
    QTemporaryDir dir;
    std::unique_ptr<TWeighingJournal> journal;
    TicketEditorServices services;
    std::unique_ptr<Tfmjegy> editor;
    QList<Question> questions;
    QList<int> answers;
    int weight = 0;
};

} // namespace

TEST_F(EditorOutage, AFailedSaveSaysSoKeepsTheWeightAndLeavingKeepsItInTheJournalUntilTheServerIsBack)
{
    Tfmjegy& e = Weighed(31480);
    detour.cut();
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    // Told, and still there with the ticket's values.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.last().text.contains(QStringLiteral("helyi naplóba került"))) << questions.last().text.toStdString();
    EXPECT_TRUE(e.isVisible());
    EXPECT_FALSE(e.saved());
    EXPECT_EQ(e.emjbtto->text(), QStringLiteral("31480"));
    EXPECT_EQ(e.emjfrsz->text(), QStringLiteral("ABC-123"));
    EXPECT_EQ(journal->pendingCount(), 1);

    // Leaving asks; the default keeps the weighing in the journal and closes the window.
    QTest::keyClick(&e, Qt::Key_Escape);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions.last().buttons, QStringLiteral("Naplóban hagy|Elvetés|Vissza"));
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(journal->pendingCount(), 1);
    EXPECT_EQ(Tickets(), 0);

    // The server is back: the journal stores it, once.
    ServerBack();
    journal->replay();
    journal->replay();
    EXPECT_EQ(journal->pendingCount(), 0);
    ASSERT_EQ(Tickets(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 31480);
    EXPECT_EQ(Value(QStringLiteral("SELECT FRSZ FROM TMERLEG")).toString().trimmed(), QStringLiteral("ABC-123"));
    const QList<HistoryEntry> history = TicketHistory(direct, Value(QStringLiteral("SELECT MERLEGID FROM TMERLEG")).toInt());
    ASSERT_FALSE(history.isEmpty());
    EXPECT_TRUE(history.first().details.contains(QStringLiteral("outage=1")));
}

TEST_F(EditorOutage, SavingAgainOnceTheServerIsBackStoresOneTicketWhoeverStoresFirst)
{
    struct Case
    {
        const char* name;
        bool replayFirst; // the journal stored the weighing before the operator saved again
    };
    for (const Case c : {Case{"the operator saves again", false}, Case{"the journal stored it first", true}}) {
        SCOPED_TRACE(c.name);
        testutil::ExecSql(direct, QStringLiteral("DELETE FROM TMERLEG"));
        questions.clear();
        Tfmjegy& e = Weighed(27300);
        detour.cut();
        QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
        ASSERT_TRUE(e.isVisible());
        ASSERT_EQ(journal->pendingCount(), 1);
        ServerBack();
        if (c.replayFirst) {
            journal->replay();
            EXPECT_EQ(Tickets(), 1);
        }
        e.emjfrsz->setText(QStringLiteral("ABC-777"));
        QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
        EXPECT_FALSE(e.isVisible());
        EXPECT_TRUE(e.saved());
        EXPECT_EQ(journal->pendingCount(), 0);
        journal->replay();
        ASSERT_EQ(Tickets(), 1);
        EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 27300);
        EXPECT_EQ(Value(QStringLiteral("SELECT FRSZ FROM TMERLEG")).toString().trimmed(), QStringLiteral("ABC-777"));
        EXPECT_EQ(e.state().ticket.merlegid, Value(QStringLiteral("SELECT MERLEGID FROM TMERLEG")).toInt());
    }
}

TEST_F(EditorOutage, LeavingAfterAFailedSaveNeverHangsAndDiscardingAJournalledWeightAsksFirst)
{
    // Without a weight from the scale: told, and Esc leaves without a question.
    {
        Tfmjegy& e = Open();
        e.emjfrsz->setText(QStringLiteral("ABC-123"));
        detour.cut();
        QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(journal->pendingCount(), 0);
        QTest::keyClick(&e, Qt::Key_Escape);
        EXPECT_EQ(questions.size(), 1);
        EXPECT_FALSE(e.isVisible());
    }
    // With one: "Vissza" stays, "Elvetés" gives the weighing up and takes it out of the journal.
    ServerBack();
    questions.clear();
    Tfmjegy& e = Weighed(18000);
    detour.cut();
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    ASSERT_EQ(journal->pendingCount(), 1);
    answers = {3};
    QTest::mouseClick(e.btnmjexit, Qt::LeftButton);
    EXPECT_TRUE(e.isVisible());
    answers = {2};
    QTest::mouseClick(e.btnmjexit, Qt::LeftButton);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(journal->pendingCount(), 0);
    ServerBack();
    journal->replay();
    EXPECT_EQ(Tickets(), 0);
}

// With ZORB_SHOT_DIR set: a picture of what the operator is told when the save fails.
TEST_F(EditorOutage, ScreenshotOfTheFailedSave)
{
    const QByteArray dir = qgetenv("ZORB_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR not set";
    QDir().mkpath(QString::fromLocal8Bit(dir));
    services.ask = [&](QWidget* owner, const QString& caption, const QString& text, const QString& buttons, int def,
                       int esc) {
        QTimer::singleShot(300, [dir] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            box->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/fmjegy-mentesihiba.png"));
            box->close();
        });
        return TCustomMessage::Ask(owner, caption, text, buttons, def, esc);
    };
    Tfmjegy& e = Weighed(31480);
    detour.cut();
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(dir) + QStringLiteral("/fmjegy-mentesihiba.png")));
}
