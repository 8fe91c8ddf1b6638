// The ticket workflow as the operator drives it from the ticket page: a new ticket, weighing
// gross and tare, the closing offered at once, voiding and cloning, restoring, the delivery
// note; re-weighing, the negative net, the buttons shown by list type. Questions are answered
// by the test through the question service; the list is the real page on a real database.

#include "ticketpages/ticketactions.h"
#include "ticketpages/ticketlistpage.h"

#include "common/inifile.h"
#include "core/language.h"
#include "core/params.h"
#include "reportwin/ticketprinting.h"
#include "scale/measure.h"
#include "scale/tserial.h"
#include "support/fbtestdb.h"
#include "support/ptypair.h"
#include "support/sqlsource.h"
#include "support/ticketfixture.h"
#include "tickets/userlists.h"
#include "widgets/dbgrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <QTest>

#include <deque>
#include <functional>
#include <utility>

using namespace zorb;
using namespace tickettest;

namespace {

// One question as the ask service saw it: caption, text and button list, the default and escape
// answers passed in, and whether the idle refresh was suspended at that moment.
struct Question
{
    QString caption, text, buttons;
    int def = 0, esc = 0;
    bool idleStopped = false;
};

// Fixture with a temporary embedded database holding the schema and Hungarian texts, one article,
// partner and movement kind, and fake services. The services record every question, edit,
// weighing, print and export, so a test can script answers and weights and then check what
// happened.
class TicketActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database is created anew for each test, so the first closing in any test gets number
        // 1, as several tests expect.
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        // The language script is run with TLANGHU as its extra argument; its Hungarian texts are
        // what the literal Hungarian strings in the assertions compare against.
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang.sql"), QStringLiteral("TLANGHU"));
        SetLanguage(language, QStringLiteral("hu"), nullptr, &conn);
        env.db = &conn;
        env.translate = StoreTranslator(language);
        params.setOption(QStringLiteral("prt.szallev"), QStringLiteral("szallev.zrp"));
        env.params = &params;

        cikk = Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, AKTIV) VALUES ('Búza', 1) RETURNING CIKKID"));
        partner = Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES ('Kovács Kft.', 1) "
                                      "RETURNING PARTNERID"));
        // The movement kind carries the delivery note pattern SZ-####/A; the first test expects
        // the hash run to be filled with the next number and to widen past four digits, SZ-9999/A
        // giving SZ-10000/A.
        mnem = Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, AKTIV, SZALLMINTA) "
                                   "VALUES ('Eladás', 'Eladás', 'K', 1, 'SZ-####/A') RETURNING MNEMID"));

        // Answers come from the answers queue in order, and kEscape maps to the escape value the
        // caller passed. A question with no queued answer fails the test and returns escape, so
        // the code under test takes its cancel path.
        services.ask = [this](QWidget*, const QString& caption, const QString& text, const QString& buttons, int def,
                              int esc) {
            // idleStopped is captured here so tests can check the refresh was suspended while the
            // question was open.
            questions.push_back({caption, text, buttons, def, esc, idleStopped});
            if (whileAsking)
                std::exchange(whileAsking, {})();
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << caption.toStdString() << " / " << text.toStdString();
                return esc;
            }
            const int a = answers.front();
            answers.pop_front();
            return a == kEscape ? esc : a;
        };
        // The editor: a new ticket is saved with plate, article, movement kind and partner.
        services.edit = [this](QWidget*, int merlegid, int mode) {
            edits << qMakePair(merlegid, mode);
            // An existing ticket comes back unsaved with its own id. Only merlegid 0, a new
            // ticket, inserts a row, whose id is returned as if the editor had saved it.
            if (merlegid != 0)
                return TicketEditOutcome{false, merlegid};
            return TicketEditOutcome{true, NewRow()};
        };
        // Weighings are scripted the same way: each call records its prompt and takes the next
        // queued weight. An unscripted weighing fails the test and returns 0, which the reweighing
        // test shows changes nothing.
        services.measure = [this](const QString& prompt) {
            prompts << prompt;
            if (weights.empty()) {
                ADD_FAILURE() << "unexpected weighing";
                return 0;
            }
            const int w = weights.front();
            weights.pop_front();
            return w;
        };
        services.print = [this](int id, const QString& key) { printed << qMakePair(id, key); };
        services.writeExport = [this](int id) { exported << id; };
        // The suspend and resume services only flip idleStopped, which the ask service copies into
        // each Question.
        services.suspendIdle = [this] { idleStopped = true; };
        services.resumeIdle = [this] { idleStopped = false; };
    }
    void TearDown() override
    {
        // The actions are built on the page, so they are destroyed before it, and both before the
        // connection they use is closed.
        actions.reset();
        page.reset();
        conn.close();
    }

    // Runs a statement and returns its single result as int; for the INSERT ... RETURNING
    // statements here that is the new id.
    int Exec(const QString& sql, const QVariantList& values = {})
    {
        return int(testutil::ExecSql(conn, sql, values));
    }
    // Reads one column of one ticket; for a deleted ticket the result is an invalid QVariant,
    // which the delete test relies on.
    QVariant Col(int id, const QString& column)
    {
        return SingleValue(conn, {QStringLiteral("SELECT ") + column + QStringLiteral(" FROM TMERLEG WHERE MERLEGID=?"),
                                  {id}});
    }
    // Inserts an open ticket for plate ABC-123 with the fixture's article, partner and movement
    // kind, net computed as gross minus tare, and creation time now. No weighing times are set, so
    // tests that need a complete ticket set BTTOIDO and TARAIDO themselves.
    int NewRow(int btto = 0, int tara = 0)
    {
        return Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, BTTO, TARA, "
                                   "NETTO, LEVONAS, CRIDO) VALUES ('K1', 'ABC-123', ?, ?, 'K', ?, ?, ?, ?, 0, ?) "
                                   "RETURNING MERLEGID"),
                    {cikk, mnem, partner, btto, tara, btto - tara, QDateTime::currentDateTime()});
    }

    // The list page gets empty services and the actions get the scripted ones. The page is shown
    // and searched so its dataset holds the open tickets before a test clicks anything.
    void MakePage()
    {
        page = std::make_unique<TTicketListPage>(env, TicketListServices{});
        actions = std::make_unique<TTicketActions>(*page, env, services);
        page->resize(1000, 500);
        page->show();
        actions->show();
        page->Search();
    }
    // The key of the current row of the page's dataset, read as a ticket id.
    int Current() const { return page->dataset().keyValue().toInt(); }

    // Queued in answers to stand for pressing Escape: the ask service then returns the esc value
    // the caller gave.
    static constexpr int kEscape = -1;

    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    LanguageStore language;
    ParamStore params;
    TicketEnv env;
    TicketActionServices services;
    std::unique_ptr<TTicketListPage> page;
    std::unique_ptr<TTicketActions> actions;
    int cikk = 0, partner = 0, mnem = 0;
    bool idleStopped = false;
    std::deque<int> answers, weights;
    // Runs once while the next question is open (another station's work meanwhile).
    std::function<void()> whileAsking;
    std::vector<Question> questions;
    QStringList prompts;
    QList<QPair<int, int>> edits;
    QList<QPair<int, QString>> printed;
    QList<int> exported;
};

// Takes one ticket through its whole life on one page, checking the database and the recorded
// service calls after each step.
TEST_F(TicketActionsTest, NewWeighGrossWeighTareCloseVoidAndCloneRestoreDeliveryNote)
{
    MakePage();
    // A new ticket: the editor saves it, the list shows it; nothing to close yet, no question.
    actions->btnmainnew->click();
    ASSERT_EQ(edits.size(), 1);
    // The new-ticket button opens the editor in full mode for id 0.
    EXPECT_EQ(edits.at(0), qMakePair(0, int(EditFull)));
    const int id = Current();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(questions.empty());

    // Gross: stored, the silent closing attempt says nothing (no tare yet).
    weights = {38000};
    actions->btnbtto->click();
    // The gross button weighs with the prompt from translation key abruttomeres.
    EXPECT_EQ(prompts, QStringList{language.Translate(QStringLiteral("abruttomeres"))});
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 38000);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Current(), id);

    // Tare completes the ticket: closing is offered at once; "close and print".
    weights = {14000};
    answers = {1};
    actions->btntara->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).caption, language.Translate(QStringLiteral("mjegyzarasa")));
    EXPECT_EQ(questions.at(0).buttons, language.Translate(QStringLiteral("mjegyzarsel")));
    EXPECT_TRUE(questions.at(0).text.contains(QStringLiteral("ABC-123")));
    // The snapshot shows the idle refresh was off while the closing question was open.
    EXPECT_TRUE(questions.at(0).idleStopped);
    EXPECT_FALSE(idleStopped); // started again after the handler
    // Net is 38000 − 14000 = 24000. The ticket gets the current year, number 1, flag C and a print
    // time, and is printed with prt.merlegjegy and exported once.
    EXPECT_EQ(Col(id, QStringLiteral("NETTO")).toInt(), 24000);
    EXPECT_EQ(Col(id, QStringLiteral("MEV")).toInt(), QDate::currentDate().year());
    EXPECT_EQ(Col(id, QStringLiteral("MSRSZ")).toInt(), 1);
    EXPECT_EQ(Col(id, QStringLiteral("FLAG")).toString(), QStringLiteral("C"));
    EXPECT_TRUE(Col(id, QStringLiteral("PRINTIDO")).toDateTime().isValid());
    EXPECT_EQ(printed, (QList<QPair<int, QString>>{{id, QStringLiteral("prt.merlegjegy")}}));
    EXPECT_EQ(exported, QList<int>{id});
    EXPECT_EQ(page->dataset().rowCount(), 0); // no open ticket left

    // The closed list: void and clone.
    page->selectListType(1);
    ASSERT_EQ(Current(), id);
    questions.clear();
    // Answer 2 voids and clones: the original gets flag D and keeps its number, and an open copy
    // with the same weights is inserted with a higher id.
    answers = {2};
    actions->btnmdel->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).buttons, language.Translate(QStringLiteral("mjegylerontasa")));
    EXPECT_EQ(Col(id, QStringLiteral("FLAG")).toString(), QStringLiteral("D"));
    EXPECT_EQ(Col(id, QStringLiteral("MSRSZ")).toInt(), 1);
    // The copy is found as the highest id, since no other row was inserted meanwhile.
    const int copy = SingleValue(conn, {QStringLiteral("SELECT MAX(MERLEGID) FROM TMERLEG"), {}}).toInt();
    EXPECT_GT(copy, id);
    EXPECT_EQ(Col(copy, QStringLiteral("FLAG")).toString(), QString());
    EXPECT_EQ(Col(copy, QStringLiteral("BTTO")).toInt(), 38000);
    EXPECT_EQ(Col(copy, QStringLiteral("TARA")).toInt(), 14000);

    // The voided list: restore.
    page->selectListType(2);
    ASSERT_EQ(Current(), id);
    answers = {1};
    // Restoring sets the flag back to C. The void and the restore add two more exports of the
    // ticket, so there are three in all.
    actions->btnmdelVissza->click();
    EXPECT_EQ(Col(id, QStringLiteral("FLAG")).toString(), QStringLiteral("C"));
    EXPECT_EQ(exported, (QList<int>{id, id, id}));

    // The delivery note after SZ-9999/A is SZ-10000/A.
    Exec(QStringLiteral("INSERT INTO TMERLEG (SZALLIDC) VALUES ('SZ-9999/A')"));
    page->selectListType(1);
    // Requery makes the ticket the current row of the closed list again before the menu is
    // updated.
    page->Requery(id);
    ASSERT_TRUE(actions->mnuol_szallitolevelnyomtat_);
    // Here the item is expected to be enabled: the ticket is closed and its movement kind has a
    // pattern.
    actions->updatePrintMenu();
    EXPECT_TRUE(actions->mnuol_szallitolevelnyomtat_->isEnabled());
    questions.clear();
    printed.clear();
    answers = {1};
    // The first print asks a question, then stores SZ-10000/A, the number after the highest
    // existing one, and prints with prt.szallito.
    actions->mnuol_szallitolevelnyomtat_->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).caption, language.Translate(QStringLiteral("szallevnyomtat")));
    EXPECT_EQ(Col(id, QStringLiteral("SZALLIDC")).toString(), QStringLiteral("SZ-10000/A"));
    EXPECT_EQ(printed, (QList<QPair<int, QString>>{{id, QStringLiteral("prt.szallito")}}));
    // Printed again: it has its number, no question.
    actions->mnuol_szallitolevelnyomtat_->trigger();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(printed.size(), 2);
}

// Restoring a voided ticket whose copy (void and clone) still counts would count the load
// twice: the question says so, naming the copy; a voided copy, or none, adds nothing.
TEST_F(TicketActionsTest, RestoringATicketWhoseCopyStillCountsSaysSoFirst)
{
    // The phrase the restore question must contain exactly when a copy still counts.
    const QString warning = QStringLiteral("kétszer számít");
    struct Case
    {
        const char* name;
        int voidAnswer; // 1 void, 2 void and clone
        std::function<void(int copy)> then; // done to the copy before the restore
        QString says; // "" = no warning
    };
    // Four cases: an open copy, a closed copy, a copy closed and then voided, and a plain void
    // with no copy. Only the first two expect the warning.
    const Case cases[] = {
        {"open copy", 2, [](int) {}, QStringLiteral("lezáratlan, ")},
        {"closed copy", 2, [this](int copy) { Merlegjegylezar(env, copy); }, QStringLiteral("(lezárt)")},
        {"voided copy", 2,
         [this](int copy) {
             Merlegjegylezar(env, copy);
             VoidTicket(env, copy);
         },
         QString()},
        {"no copy", 1, [](int) {}, QString()},
    };
    MakePage();
    // Weighing times start at a fixed hour today and move one hour per case, with tare ten minutes
    // after gross.
    QDateTime weighed(QDate::currentDate(), QTime(6, 0));
    for (const Case& c : cases) {
        const int id = NewRow(38000, 14000);
        weighed = weighed.addSecs(3600); // every load its own weighing times
        Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=? WHERE MERLEGID=?"),
             {weighed, weighed.addSecs(600), id});
        // Each ticket is closed directly through Merlegjegylezar, which must give a positive
        // serial, before the page voids it.
        ASSERT_GT(Merlegjegylezar(env, id).serial, 0) << c.name;
        page->selectListType(1);
        page->Requery(id);
        ASSERT_EQ(Current(), id) << c.name;
        answers = {c.voidAnswer};
        actions->btnmdel->click();
        // After the void, the highest id is the copy when voidAnswer is 2.
        const int last = SingleValue(conn, {QStringLiteral("SELECT MAX(MERLEGID) FROM TMERLEG"), {}}).toInt();
        if (c.voidAnswer == 2) {
            ASSERT_GT(last, id) << c.name;
            c.then(last);
        }
        page->selectListType(2);
        page->Requery(id);
        ASSERT_EQ(Current(), id) << c.name;
        questions.clear();
        answers = {2}; // no: nothing changes
        actions->btnmdelVissza->click();
        ASSERT_EQ(questions.size(), 1u) << c.name;
        const QString text = questions.at(0).text;
        EXPECT_TRUE(text.startsWith(language.Translate(QStringLiteral("mjegyvisszaq")))) << c.name;
        EXPECT_EQ(text.contains(warning), !c.says.isEmpty()) << c.name << ": " << text.toStdString();
        if (!c.says.isEmpty()) {
            EXPECT_TRUE(text.contains(c.says)) << c.name << ": " << text.toStdString();
        }
        // The default is the second button, the answer that leaves the ticket voided, as the flag
        // check after it confirms.
        EXPECT_EQ(questions.at(0).def, 2) << c.name;
        EXPECT_EQ(Col(id, QStringLiteral("FLAG")).toString(), QStringLiteral("D")) << c.name;
    }

    // A copy made before the history kept its source: the same plate, weights and times.
    const QDateTime gross = QDateTime(QDate(2025, 9, 1), QTime(8, 0)), tare = gross.addSecs(1800);
    // Inserts a row with plate OLD-001, weights 30000/10000 and fixed times. An empty flag gives
    // an open row with no year, number or print time; any other flag gives a numbered, printed
    // row.
    const auto old = [&](const QString& flag) {
        return Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, MNEMTIPUS, BTTO, TARA, NETTO, "
                                   "BTTOIDO, TARAIDO, CRIDO, PRINTIDO) VALUES ('K1', ?, ?, ?, 'OLD-001', 'K', 30000, "
                                   "10000, 20000, ?, ?, ?, ?) RETURNING MERLEGID"),
                    {flag.isEmpty() ? 0 : 2025, flag.isEmpty() ? 0 : 7, flag, gross, tare, tare,
                     flag.isEmpty() ? QVariant() : QVariant(QDateTime::currentDateTime())});
    };
    const int voided = old(QStringLiteral("D"));
    old(QString());
    // The voided old row and the open one match only by plate, weights and times, and the warning
    // must still name the open one as a live copy.
    const QString text = LiveCopiesWarning(env, LiveCopiesOf(env, voided));
    EXPECT_TRUE(text.contains(warning)) << text.toStdString();
}

// A tare weighed first leaves the ticket incomplete, so no closing is offered; the gross that
// follows completes it and the closing question comes.
TEST_F(TicketActionsTest, TareFirstThenGrossOffersClosingOnlyAfterTheSecond)
{
    const int id = NewRow();
    MakePage();
    weights = {14000};
    actions->WeighTare();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Col(id, QStringLiteral("TARA")).toInt(), 14000);
    // A weighed tare is not marked manual: KEZITARA stays 0.
    EXPECT_EQ(Col(id, QStringLiteral("KEZITARA")).toInt(), 0);

    // Escape on the closing question leaves the ticket open.
    weights = {38000};
    answers = {kEscape};
    actions->WeighGross();
    ASSERT_EQ(questions.size(), 1u);
    // After escape the ticket stays open with no year, yet the net 24000 is already stored.
    EXPECT_EQ(Col(id, QStringLiteral("MEV")).toInt(), 0);
    EXPECT_EQ(Col(id, QStringLiteral("NETTO")).toInt(), 24000);
    EXPECT_TRUE(printed.isEmpty());

    // Closing without printing: the year's first number.
    answers = {2};
    actions->btnlezar->click();
    // Answer 2 on the closing question closes without printing.
    EXPECT_EQ(Col(id, QStringLiteral("MSRSZ")).toInt(), 1);
    EXPECT_TRUE(printed.isEmpty());
}

// Close and print is blocked when the report folder lacks the ticket's design. The operator gets a
// message naming the missing file, and the ticket stays open, unprinted and unexported.
TEST_F(TicketActionsTest, CloseAndPrintWithoutItsDesignTellsSoAndLeavesTheTicketOpen)
{
    // The station's report folder without the ticket's design; the texts of a Hungarian station.
    QTemporaryDir reportDir;
    reports::PrintEnv pe;
    pe.reportDir = reportDir.path();
    pe.translate = env.translate;
    // The missing-design service checks the temporary folder, which starts empty.
    services.missingDesign = [&pe](const QString& key) { return TicketDesignMissing(pe, key); };
    const int id = NewRow(38000, 14000);
    Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=? WHERE MERLEGID=?"),
         {At(2026, 1, 5, 8, 0, 0), At(2026, 1, 5, 9, 0, 0), id});
    MakePage();

    answers = {1, 1}; // close and print; the message's OK
    actions->btnlezar->click();
    ASSERT_EQ(questions.size(), 2u);
    // The expected path uses native separators, so the comparison matches the message on each
    // platform.
    const QString design = QDir::toNativeSeparators(reportDir.filePath(QStringLiteral("rvmerlegjegy.zrp")));
    EXPECT_EQ(questions.at(1).caption, language.Translate(QStringLiteral("mjegyzarasa")));
    EXPECT_EQ(questions.at(1).text,
              QStringLiteral("A nyomtatási minta nem található: ") + design + QStringLiteral("|A mérlegjegy nyitva maradt."));
    EXPECT_EQ(questions.at(1).buttons, QStringLiteral("OK"));
    EXPECT_EQ(Col(id, QStringLiteral("MEV")).toInt(), 0);
    EXPECT_EQ(Col(id, QStringLiteral("FLAG")).toString(), QString());
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(exported.isEmpty());
    EXPECT_EQ(Current(), id);

    // Closing without printing needs no design.
    answers = {2};
    actions->btnlezar->click();
    // Answer 2 closes without printing and asks nothing more, so the count grows by one only.
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_EQ(Col(id, QStringLiteral("FLAG")).toString(), QStringLiteral("C"));
    EXPECT_TRUE(printed.isEmpty());

    // With the design in place the check lets the printout through.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORB_TEST_FIXTURES "/../data/reports/rvmerlegjegy.zrp"),
                            reportDir.filePath(QStringLiteral("rvmerlegjegy.zrp"))));
    EXPECT_EQ(TicketDesignMissing(pe, QStringLiteral("prt.merlegjegy")), QString());
}

// Key releases on the list grid weigh: T the tare, B the gross. With Control held, B does nothing,
// as the unchanged prompt count shows.
TEST_F(TicketActionsTest, LettingGoOfBOrTOnTheListWeighs)
{
    const int id = NewRow();
    MakePage();
    weights = {14000};
    QTest::keyRelease(page->grmerlegview, Qt::Key_T);
    EXPECT_EQ(Col(id, QStringLiteral("TARA")).toInt(), 14000);
    QTest::keyRelease(page->grmerlegview, Qt::Key_B, Qt::ControlModifier); // not a plain B
    EXPECT_EQ(prompts.size(), 1);
    weights = {38000};
    // The gross completes the ticket, so a closing question follows; escape leaves it open.
    answers = {kEscape};
    QTest::keyRelease(page->grmerlegview, Qt::Key_B);
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 38000);
}

// A gross weighing on a ticket that already has one asks first, with default 2. Answer 2 or escape
// keeps the old weight without weighing; answer 1 weighs again.
TEST_F(TicketActionsTest, ReweighingAsksAndKeepsTheOldWeightUnlessTheFirstButton)
{
    const int id = NewRow(38000, 0);
    MakePage();
    answers = {2};
    actions->WeighGross();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).text, language.Translate(QStringLiteral("marmertelbtto")));
    EXPECT_EQ(questions.at(0).def, 2);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 38000);

    answers = {kEscape};
    actions->WeighGross();
    EXPECT_TRUE(prompts.isEmpty());

    answers = {1};
    weights = {39000};
    actions->WeighGross();
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 39000);

    // A weighing that gives no weight changes nothing.
    answers = {1};
    weights = {0};
    actions->WeighGross();
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 39000);
}

// Gross below tare gives a negative net. The silent closing attempt returns false without asking
// or swapping, while the closing button asks whether to swap the two weights.
TEST_F(TicketActionsTest, NegativeNetOffersTheSwapSilentClosingNeverSwaps)
{
    const int id = NewRow(14000, 38000);
    Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=? WHERE MERLEGID=?"),
         {At(2026, 1, 5, 8, 0, 0), At(2026, 1, 5, 9, 0, 0), id});
    MakePage();
    // MerlegjegyLezarIndit(true) is the silent attempt; it must ask nothing and leave the weights
    // untouched.
    EXPECT_FALSE(actions->MerlegjegyLezarIndit(true));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 14000);

    // Declining the swap leaves it as it is.
    answers = {2};
    actions->btnlezar->click();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).buttons, language.Translate(QStringLiteral("mjegyhibanettomo")));
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 14000);

    // Swap, then leave it open at the closing question.
    answers = {1, 3};
    actions->btnlezar->click();
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 38000);
    EXPECT_EQ(Col(id, QStringLiteral("TARA")).toInt(), 14000);
    EXPECT_EQ(Col(id, QStringLiteral("NETTO")).toInt(), 24000);
    EXPECT_EQ(Col(id, QStringLiteral("MEV")).toInt(), 0);
}

// Closing a ticket with no weights, plate or partner is refused with one OK message: the heading
// text followed by one text per missing item, in the key order shown.
TEST_F(TicketActionsTest, ClosingAnIncompleteTicketListsWhatIsMissing)
{
    const int id = NewRow(0, 0);
    Exec(QStringLiteral("UPDATE TMERLEG SET FRSZ='', PARTNER=NULL WHERE MERLEGID=?"), {id});
    MakePage();
    answers = {1};
    actions->btnlezar->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).text,
              language.Translate(QStringLiteral("mjegyhiba")) + language.Translate(QStringLiteral("mjegyhibabtto")) +
                  language.Translate(QStringLiteral("mjegyhibatara")) +
                  language.Translate(QStringLiteral("mjegyhibafrsz")) +
                  language.Translate(QStringLiteral("mjegyhibaugyfel")));
    EXPECT_EQ(questions.at(0).buttons, QStringLiteral("OK"));

    // A manual tare needs no plate.
    Exec(QStringLiteral("UPDATE TMERLEG SET PARTNER=?, BTTO=30000, TARA=10000, NETTO=20000, BTTOIDO=?, KEZITARA=1 "
                        "WHERE MERLEGID=?"),
         {partner, QDateTime::currentDateTime(), id});
    answers = {2};
    actions->btnlezar->click();
    EXPECT_EQ(Col(id, QStringLiteral("MSRSZ")).toInt(), 1);
}

// Each list type shows its own buttons. The edit button's caption and the editor mode depend on
// the type and on the option that allows correcting closed tickets.
TEST_F(TicketActionsTest, ButtonsByListTypeAndTheEditorsMode)
{
    NewRow();
    // One open and one closed ticket, so the open and closed lists both have a current row.
    const int closed = NewRow(30000, 10000);
    Exec(QStringLiteral("UPDATE TMERLEG SET MEV=2026, MSRSZ=1, FLAG='C', PRINTIDO=? WHERE MERLEGID=?"),
         {QDateTime::currentDateTime(), closed});
    MakePage();
    struct Case
    {
        int type;
        bool correctClosed;
        bool weighing, del, restore;
        const char* editKey;
        int mode;
    };
    const Case cases[] = {
        {0, false, true, true, false, "javitas", EditFull},
        {1, false, false, true, false, "megtekint", EditViewOnly},
        {1, true, false, true, false, "javitas", EditNoWeighing},
        {2, false, false, false, true, "megtekint", EditViewOnly},
    };
    for (const Case& c : cases) {
        // The actions are built again after the option is set, for each case.
        params.setOption(QStringLiteral("attekint.lezartjegy.jav"), c.correctClosed ? QStringLiteral("1") : QString());
        actions = std::make_unique<TTicketActions>(*page, env, services);
        page->selectListType(c.type);
        EXPECT_EQ(actions->pnlfelkesz->isHidden(), !c.weighing) << c.type;
        EXPECT_EQ(actions->btnmdel->isHidden(), !c.del) << c.type;
        EXPECT_EQ(actions->btnmdelVissza->isHidden(), !c.restore) << c.type;
        EXPECT_EQ(actions->btnmedit->text(), language.Translate(QString::fromLatin1(c.editKey))) << c.type;
        EXPECT_EQ(actions->editMode(), c.mode) << c.type;
    }
    // The delivery note item only for closed tickets with a pattern.
    page->selectListType(0);
    actions->updatePrintMenu();
    EXPECT_FALSE(actions->mnuol_szallitolevelnyomtat_->isEnabled());
    // The delivery note item is the first entry of the print menu.
    EXPECT_EQ(actions->MenuPrint->actions().value(0), actions->mnuol_szallitolevelnyomtat_);
}

// The print menu lists the stored user lists except forgalom, which btnvprint prints instead.
TEST_F(TicketActionsTest, PrintMenuHasTheStoredListsButTheTrafficListBeforeTheCsvEntries)
{
    SaveUserList(conn,
                 {{"napiosszesito", "&Napi összesítő"}, {"forgalom", "Forgalom"}, {"szallitok", "Szállítók"}},
                 QStringLiteral("szallitok"), {{"FRSZ", "20"}}, false);
    NewRow();
    MakePage();
    // The delivery note item and its separator, the lists in stored order, a separator.
    const QList<QAction*> items = actions->MenuPrint->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.at(0), actions->mnuol_szallitolevelnyomtat_);
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(items.at(2)->objectName(), QStringLiteral("mnuolnapiosszesito"));
    EXPECT_EQ(items.at(2)->text(), QStringLiteral("&Napi összesítő"));
    EXPECT_EQ(items.at(3)->objectName(), QStringLiteral("mnuolszallitok"));
    EXPECT_EQ(items.at(3)->text(), QStringLiteral("Szállítók"));
    EXPECT_TRUE(items.at(4)->isSeparator());
    // listItems holds only the stored-list entries, without the delivery note item and the
    // separators.
    EXPECT_EQ(actions->listItems, (QList<QAction*>{items.at(2), items.at(3)}));

    // An item prints its list of the shown tickets, titled after its caption and the state,
    // with the idle refresh stopped.
    QStringList printedLists;
    bool stoppedWhilePrinting = false;
    services.printList = [&](const QString& id, const QString& title) {
        printedLists << id + QLatin1Char('|') + title;
        stoppedWhilePrinting = idleStopped;
    };
    services.printDrying = [&](const QString& title) { printedLists << QStringLiteral("drying|") + title; };
    // The actions are rebuilt so they are made with the printList and printDrying services set
    // just above.
    actions = std::make_unique<TTicketActions>(*page, env, services);
    actions->listItems.at(0)->trigger();
    actions->btnvprint->click();
    // The title is the list's caption without its & plus the state of the shown list; the forgalom
    // list gets its own title with the state in brackets.
    EXPECT_EQ(printedLists, (QStringList{QStringLiteral("napiosszesito|Napi összesítő - lezáratlan mérlegjegyek"),
                                         QStringLiteral("forgalom|Forgalmi lista (lezáratlan)")}));
    EXPECT_TRUE(stoppedWhilePrinting);
    EXPECT_FALSE(idleStopped);

    // Nothing is printed from an empty list.
    printedLists.clear();
    // The voided list is empty in this test, so neither list printing nor the drying list calls a
    // service.
    page->selectListType(2);
    actions->listItems.at(1)->trigger();
    actions->btnvprint->click();
    actions->PrintDryingList();
    EXPECT_TRUE(printedLists.isEmpty());
}

// The drying list button exists while crop drying is on, and only the movement filter at index 2
// enables it. While disabled, its tooltip says why.
TEST_F(TicketActionsTest, DryingListButtonShownWithCropDryingUsableForIncomingOnly)
{
    NewRow();
    MakePage();
    QStringList printedLists;
    services.printDrying = [&](const QString& title) { printedLists << title; };
    actions = std::make_unique<TTicketActions>(*page, env, services);
    // The movement filter has five radio buttons.
    const QList<QRadioButton*> moves = page->rgmnem->findChildren<QRadioButton*>();
    ASSERT_EQ(moves.size(), 5);
    struct Case
    {
        int movement;
        bool enabled;
    };
    // Index 2 comes second, so the case after it also checks that the button is disabled again.
    for (const Case c : {Case{0, false}, Case{2, true}, Case{3, false}, Case{1, false}, Case{4, false}}) {
        moves.at(c.movement)->click();
        EXPECT_FALSE(actions->btnvprint2->isHidden()) << c.movement;
        EXPECT_EQ(actions->btnvprint2->isEnabled(), c.enabled) << c.movement;
        // Disabled, it says why.
        EXPECT_EQ(actions->btnvprint2->toolTip().contains(QStringLiteral("Csak a bevételek")), !c.enabled)
            << c.movement << actions->btnvprint2->toolTip().toStdString();
    }
    moves.at(2)->click();
    page->selectListType(0);
    // The tickets and the movement kind are switched to type B, and the list is searched again
    // before printing.
    Exec(QStringLiteral("UPDATE TMERLEG SET MNEMTIPUS='B'"));
    Exec(QStringLiteral("UPDATE TMNEM SET TIPUS='B'"));
    page->Search();
    actions->btnvprint2->click();
    EXPECT_EQ(printedLists, QStringList{QStringLiteral("Szárítási lista (lezáratlan)")});
    // A picture of the buttons for a person to look at.
    if (const QString out = qEnvironmentVariable("ZORB_SHOT_DIR"); !out.isEmpty()) {
        actions->resize(actions->sizeHint());
        actions->show();
        EXPECT_TRUE(actions->grab().save(QDir(out).filePath(QStringLiteral("ticketactions-lists.png"))));
    }

    // Without crop drying the button is not there.
    env.options.cropDrying.on = false;
    // After the option change the actions are rebuilt; the button is then hidden and disabled.
    actions = std::make_unique<TTicketActions>(*page, env, services);
    EXPECT_TRUE(actions->btnvprint2->isHidden());
    EXPECT_FALSE(actions->btnvprint2->isEnabled());
}

// The clone button copies the current ticket without its weights but with its article. Delete asks
// first, and only answer 1 removes the row.
TEST_F(TicketActionsTest, DeleteOpenAfterTheQuestionAndPlainCloneTakesNoWeights)
{
    const int id = NewRow(30000, 10000);
    MakePage();
    actions->btnmklon->click();
    const int copy = Current();
    EXPECT_NE(copy, id);
    EXPECT_EQ(Col(copy, QStringLiteral("BTTO")).toInt(), 0);
    EXPECT_EQ(Col(copy, QStringLiteral("CIKK")).toInt(), cikk);
    // The copy becomes the current row, and the open list now holds both tickets.
    EXPECT_EQ(page->dataset().rowCount(), 2);

    answers = {2};
    actions->btnmdel->click();
    EXPECT_TRUE(Col(copy, QStringLiteral("MERLEGID")).isValid());
    answers = {1};
    actions->btnmdel->click();
    EXPECT_FALSE(Col(copy, QStringLiteral("MERLEGID")).isValid());
    EXPECT_EQ(page->dataset().rowCount(), 1);
}

// Editing a complete open ticket offers the closing afterwards; viewing a closed ticket asks
// nothing.
TEST_F(TicketActionsTest, EditingACompleteOpenTicketOffersClosingViewingAClosedOneDoesNot)
{
    const int id = NewRow(30000, 10000);
    Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=? WHERE MERLEGID=?"),
         {QDateTime::currentDateTime(), QDateTime::currentDateTime(), id});
    MakePage();
    // Answer 3 leaves the ticket open at the closing question.
    answers = {3};
    actions->btnmedit->click();
    EXPECT_EQ(edits, (QList<QPair<int, int>>{{id, int(EditFull)}}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).caption, language.Translate(QStringLiteral("mjegyzarasa")));
    EXPECT_EQ(Col(id, QStringLiteral("MEV")).toInt(), 0);

    answers = {2};
    actions->PrintTicket(); // F7 on the open list closes
    EXPECT_EQ(Col(id, QStringLiteral("MSRSZ")).toInt(), 1);
    page->selectListType(1);
    actions->acviewjav->trigger();
    // On the closed list the view action opens the editor view-only, and no closing question
    // follows.
    EXPECT_EQ(edits.last(), qMakePair(id, int(EditViewOnly)));
    EXPECT_EQ(questions.size(), 2u);
    actions->acmjprint->trigger(); // F7 on the closed list prints
    EXPECT_EQ(printed, (QList<QPair<int, QString>>{{id, QStringLiteral("prt.merlegjegy")}}));
}

TEST_F(TicketActionsTest, WeighingTakesTheWeightFromTheIndicatorOnTheLine)
{
    // An EMX indicator on the far end of a pseudo-terminal pair; the measurement has no
    // dialog, so a stable frame within the wait gives the weight.
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    // The link is configured from an ini text naming the near end of the pair; the far end plays
    // the indicator.
    Tserial link(LinkTimings{5000, 20, 100});
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=0\ntime=0\nerrcon=3\ncom=%1\n").arg(pair.a()));
    link.ReadConfig(ini);
    link.setMessageHandler([](const QString&) {});
    ASSERT_TRUE(link.OpenLink());
    serialpty::FarEnd indicator(pair.b());
    ASSERT_TRUE(indicator.isOpen());
    Measurement measurement(link);
    services.measure = [&](const QString& prompt) {
        prompts << prompt;
        // The frame is written 20 ms after the measurement starts, so it arrives while Measure
        // waits; the test expects 38040 from it.
        QTimer::singleShot(20, [&] { indicator.write("AX/B=38040S\r\n"); });
        return measurement.Measure(prompt, true);
    };

    // Tare and its time are already set, so the gross completes the ticket: net 38040 − 14000 =
    // 24040.
    const int id = NewRow(0, 14000);
    Exec(QStringLiteral("UPDATE TMERLEG SET TARAIDO=? WHERE MERLEGID=?"), {QDateTime::currentDateTime(), id});
    MakePage();
    // Answer 2 on the closing question closes without printing.
    answers = {2};
    actions->btnbtto->click();
    EXPECT_EQ(Col(id, QStringLiteral("BTTO")).toInt(), 38040);
    EXPECT_EQ(Col(id, QStringLiteral("NETTO")).toInt(), 24040);
    ASSERT_EQ(questions.size(), 1u); // the closing, offered at once
    EXPECT_EQ(Col(id, QStringLiteral("MSRSZ")).toInt(), 1);
    // The link is closed while the pseudo-terminal pair still exists.
    link.CloseLink();
}

} // namespace

namespace {

// Two stations close the same ticket at once: the one that comes second is told that the
// other one closed it (with the number it got there), or deleted it, and nothing is closed
// a second time.
TEST_F(TicketActionsTest, ClosingATicketAnotherStationClosedMeanwhileSaysSo)
{
    struct Case
    {
        const char* other; // what the other station did while the question was open
        // Text the later message must contain: the number the other station gave, or the word for
        // the delete.
        const char* told;
    };
    // The expected K1-24/0007 is built from the row's prefix K1, the last two digits of the MEV
    // set here, and MSRSZ 7 padded to four digits.
    const Case cases[] = {
        {"UPDATE TMERLEG SET MEV=2024, MSRSZ=7, FLAG='C' WHERE MERLEGID=?", "K1-24/0007"},
        {"DELETE FROM TMERLEG WHERE MERLEGID=?", "törölte"},
    };
    MakePage();
    for (const Case& c : cases) {
        const int id = NewRow(30000, 10000);
        Exec(QStringLiteral("UPDATE TMERLEG SET BTTOIDO=?, TARAIDO=? WHERE MERLEGID=?"),
             {QDateTime::currentDateTime(), QDateTime::currentDateTime(), id});
        page->Requery(id);
        ASSERT_EQ(Current(), id);
        questions.clear();
        printed.clear();
        exported.clear();
        // The hook runs once inside the ask service, so the other station's change lands between
        // the question and the closing.
        whileAsking = [&] { Exec(QString::fromUtf8(c.other), {id}); };
        answers = {1, 1}; // close and print; OK
        actions->btnlezar->click();
        ASSERT_EQ(questions.size(), 2u) << c.other;
        EXPECT_EQ(questions.at(1).caption, language.Translate(QStringLiteral("mjegyzarasa")));
        EXPECT_TRUE(questions.at(1).text.contains(QString::fromUtf8(c.told))) << questions.at(1).text.toStdString();
        EXPECT_TRUE(questions.at(1).text.contains(QStringLiteral("másik állomás"))) << questions.at(1).text.toStdString();
        EXPECT_EQ(questions.at(1).buttons, QStringLiteral("OK"));
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_TRUE(exported.isEmpty());
        // The ticket counts as closed once only: it keeps the other station's number after the
        // update and is gone after the delete.
        EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE MSRSZ > 0 AND MERLEGID=?"), {id}})
                      .toInt(),
                  std::string(c.other).starts_with("UPDATE") ? 1 : 0);
    }
}

} // namespace
