// The ticket editor as the operator uses it: picking master rows by typing, the vehicle's
// stored tare, weighing through the measure service, saving and leaving, the modes, the
// remark choices; on a database built from the real schema. With ZORB_SHOT_DIR set it also
// leaves pictures of the editor on the demo data:
//   ZORB_SHOT_DIR=shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24"
//   build/tests/test_ticketpages --gtest_filter='TicketEditorShots.*'

#include "ticketpages/ticketeditor.h"

#include "core/language.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "platform/dataset.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "tickets/deffields.h"
#include "tools/demodata.h"
#include "ui/translate.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyleHints>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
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
};

class TicketEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new embedded database for each test, so rows inserted by one test never reach another.
        // create opens it on conn's handle, and the schema script then runs on it before any
        // helper inserts a row.
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        env.db = &conn;
        // Tests count on drying method 1 unless they set another method before opening the editor.
        // The full ticket test expects SZARITALG 1 from this setting.
        env.options.cropDrying.defaultMethod = 1;
        env.params = &params;
        // Records every question, then answers from the queued answers first and from the fixed
        // answer after them. With answers {1} and answer 2, the first question gets 1 and every
        // later one gets 2. The button texts and the two int arguments are ignored.
        services.ask = [this](QWidget*, const QString& caption, const QString& text, const QString&, int, int) {
            questions << Question{caption, text};
            return answers.isEmpty() ? answer : answers.takeFirst();
        };
        // Each weighing the editor actually asks for leaves its prompt here and gets the current
        // weight. Tests therefore count prompts to tell a real measurement from a refused one.
        services.measure = [this](const QString& prompt) {
            prompts << prompt;
            return weight;
        };
        // The editor's services and env share one ParamStore, so parameters the editor writes can
        // be read back by the test.
        services.params = &params;
        // The operator's pick in the list of free EKAER numbers: record pickEkaer (0: he
        // cancels), with the names the list shows.
        services.chooseEkaer = [this](QWidget*, const QString& caption) -> std::optional<EkaerChoice> {
            ekaerCaptions << caption;
            if (pickEkaer <= 0)
                return std::nullopt;
            // Joins the article, carrier and buyer names onto the TEKAER row, so the choice
            // carries the names the editor fills in.
            const std::optional<SqlRow> r = FirstRow(
                conn,
                {QStringLiteral("SELECT e.*, c.CIKKNEV, f.PARTNERNEV AS FUVAROZONEV, v.PARTNERNEV AS VEVONEV "
                                "FROM TEKAER e LEFT JOIN TCIKK c ON c.CIKKID = e.CIKK "
                                "LEFT JOIN TPARTNER f ON f.PARTNERID = e.FUVAROZO "
                                "LEFT JOIN TPARTNER v ON v.PARTNERID = e.VEVO WHERE e.EKAERID = ?"),
                 {pickEkaer}},
                {.ownStatement = true});
            // An id with no matching row is answered like a cancel.
            if (!r)
                return std::nullopt;
            // The lambda reads columns of r by name and is used only inside this call, so
            // capturing r by reference is enough.
            return EkaerChoiceFromRow([&](const QString& column) { return r->value(column); });
        };
    }
    // The editor goes first because it was built on env, whose db points at conn. Destroying it
    // after conn.close would leave it working on a closed connection.
    void TearDown() override
    {
        editor.reset();
        conn.close();
    }

    // ExecSql's result cast to int. For the INSERT ... RETURNING statements below, callers use it
    // as the new row's id.
    int Exec(const QString& sql, const QVariantList& values = {}) { return int(testutil::ExecSql(conn, sql, values)); }
    // The single value of the first row, e.g. a COUNT(*) or one column of one ticket.
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        return SingleValue(conn, {sql, values}, {.ownStatement = true});
    }
    // Every article gets VIZFAKTOR 0.1 and unit 't', which the full ticket test expects in lmegys.
    // The default VIZ of 14.0 is the value a typed moisture is compared against there.
    int Article(const QString& name, const QVariant& viz = 14.0)
    {
        return Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, MEGYS, AKTIV) VALUES (?, ?, 0.1, 't', 1) "
                                   "RETURNING CIKKID"),
                    {name, viz});
    }
    // Active partners only. Tests that need an inactive one insert it by hand.
    int Partner(const QString& name)
    {
        return Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES (?, 1) RETURNING PARTNERID"), {name});
    }
    // Adds a movement kind of TIPUS 'B' under one name for both columns. drying sets SZARIT, which
    // decides whether the editor applies the drying method and shows the impurity field.
    int Kind(const QString& name, bool drying = true)
    {
        return Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, AKTIV) VALUES (?, ?, 'B', ?, 1) "
                                   "RETURNING MNEMID"),
                    {name, name, drying ? 1 : 0});
    }
    // Every vehicle gets the same fixed tare time, so tests can compare the shown time text
    // exactly. A carrier of 0 is stored as NULL.
    int Vehicle(const QString& plate, int tare, int carrier = 0)
    {
        return Exec(QStringLiteral("INSERT INTO TGK (FRSZ, DTARA, DTARAIDO, FUVAR, AKTIV) VALUES (?, ?, ?, ?, 1) "
                                   "RETURNING GKID"),
                    {plate, tare, QDateTime(QDate(2025, 5, 2), QTime(6, 30)), carrier > 0 ? QVariant(carrier) : QVariant()});
    }

    // Replaces any earlier editor, which destroys it. The mode is set before the ticket is loaded,
    // and merlegid 0 opens a new ticket. The wait for activation is needed because key clicks and
    // focus checks only work on the active window.
    Tfmjegy& Open(int merlegid = 0, int mode = 0)
    {
        editor = std::make_unique<Tfmjegy>(env, services);
        editor->SetMode(mode);
        editor->SetMjegy(merlegid);
        editor->show();
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return *editor;
    }
    // Types into a lookup edit and leaves it with Tab.
    void Pick(QLineEdit* edit, const QString& typed)
    {
        // processEvents lets the focus change reach the editor before typing, so the lookup for
        // this field is active when the keys arrive.
        edit->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Tab);
        // Lets the lookup finish after Tab, so callers can read the picked row straight away.
        QApplication::processEvents();
    }
    // selectAll makes the typed text replace the field's old content instead of adding to it.
    // Unlike Pick, no events are processed afterwards.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // Members are destroyed in reverse order: editor, services, env, params, then conn, and tmp
    // last. The temporary database therefore outlives the connection.
    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    ParamStore params;
    TicketEnv env;
    TicketEditorServices services;
    std::unique_ptr<Tfmjegy> editor;
    QList<Question> questions;
    QStringList prompts;
    // Button 2 answers any question not covered by answers.
    int answer = 2;
    QList<int> answers; // the next answers in turn, before answer
    // The weight the measure service reports. Tests set it before each weighing.
    int weight = 0;
    // The TEKAER id the chooser returns. 0 or less means the operator cancels the list.
    int pickEkaer = 0;
    QStringList ekaerCaptions;
};

TEST_F(TicketEditorTest, ANewTicketLeftWithEscIsNotInserted)
{
    // Set to values the call must overwrite, so the checks below prove that OpenTicketEditor
    // filled both fields.
    TicketEditResult r{true, 99};
    // Runs inside the modal loop of OpenTicketEditor. It finds the editor as the active modal
    // widget, types a plate and leaves with Esc.
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<Tfmjegy*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        e->emjfrsz->setText(QStringLiteral("ABC-123"));
        QTest::keyClick(e, Qt::Key_Escape);
    });
    r = OpenTicketEditor(env, services, 0, 0, nullptr);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.merlegid, 0);
    // Esc on a new ticket without a weight from the scale writes no row.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 0);
}

TEST_F(TicketEditorTest, AFullNewTicketPickedByTypingWeighedAndSaved)
{
    const int cikk = Article(QStringLiteral("Búza"));
    Article(QStringLiteral("Kukorica"));
    const int carrier = Partner(QStringLiteral("Gyors Fuvar"));
    const int partner = Partner(QStringLiteral("Kovács Kft."));
    Partner(QStringLiteral("Kiss Bt."));
    const int mnem = Kind(QStringLiteral("Bevét"));
    Kind(QStringLiteral("Eladás"), false);
    Vehicle(QStringLiteral("ABC-123"), 15000, carrier);
    Vehicle(QStringLiteral("ABD-777"), 9000);

    // A new ticket starts with focus on the article and shows the gross weigh button.
    Tfmjegy& e = Open();
    EXPECT_TRUE(e.emjcikk->hasFocus());
    EXPECT_FALSE(e.btnbtto->isHidden());
    // Only one of the two articles starts with b, so one letter is enough to pick it.
    Pick(e.emjcikk, QStringLiteral("b"));
    EXPECT_EQ(e.emjcikk->text(), QStringLiteral("Búza"));
    EXPECT_EQ(e.state().ticket.cikk, cikk);
    EXPECT_EQ(e.lmegys->text(), QStringLiteral("t"));

    // Two plates begin with AB: no match yet; the third letter decides.
    e.emjfrsz->setFocus();
    // The two typed letters appear in upper case.
    QTest::keyClicks(e.emjfrsz, QStringLiteral("ab"));
    EXPECT_EQ(e.emjfrsz->text(), QStringLiteral("AB"));
    // While two plates still match, the grey hint stays empty. The side grid on the table page
    // shows the plate lookup's dataset.
    EXPECT_TRUE(e.greyLabel(e.emjfrsz)->text().isEmpty());
    EXPECT_EQ(e.mjnotebook->currentWidget(), e.pgtable);
    EXPECT_EQ(e.grgr->dataset(), e.lookupDataset(e.emjfrsz));
    QTest::keyClicks(e.emjfrsz, QStringLiteral("c"));
    // After the c only one plate is left, so the hint shows it before the field is left.
    EXPECT_EQ(e.greyLabel(e.emjfrsz)->text(), QStringLiteral("ABC-123"));
    QTest::keyClick(e.emjfrsz, Qt::Key_Tab);
    // The stored tare went into the empty tare without a question; the carrier came along.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(e.emjtara->text(), QStringLiteral("15000"));
    EXPECT_EQ(e.lmjtaraido->text(), QStringLiteral("2025-05-02 06:30:00"));
    EXPECT_EQ(e.emjfuvar->text(), QStringLiteral("Gyors Fuvar"));

    // A drying kind sets SZARITALG from the default method (1 here), keeps the stored tare time
    // and shows the impurity field's parent.
    Pick(e.emjmnem, QStringLiteral("bev"));
    EXPECT_EQ(e.state().ticket.mnem, mnem);
    EXPECT_EQ(e.state().ticket.szaritalg, 1);
    EXPECT_TRUE(e.state().ticket.taraido.isValid());
    EXPECT_FALSE(e.emjszemet->parentWidget()->isHidden());
    Pick(e.emjpartner, QStringLiteral("kov"));
    EXPECT_EQ(e.emjpartner->text(), QStringLiteral("Kovács Kft."));

    // The gross from the scale minus the stored tare gives the net: 42000 − 15000 = 27000.
    weight = 42000;
    QTest::mouseClick(e.btnbtto, Qt::LeftButton);
    // Exactly one measurement, because no gross weight was there to be replaced.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(e.emjbtto->text(), QStringLiteral("42000"));
    EXPECT_FALSE(e.lmjbttoido->text().isEmpty());
    EXPECT_EQ(e.lmjnettoertek->text(), QStringLiteral("27000"));
    // A moisture of 18, above the article's VIZ of 14, gives a clean weight below the net. The
    // test only checks that it is lower.
    Type(e.emjviz, QStringLiteral("18"));
    EXPECT_FALSE(e.lmjtisztaertek->text().isEmpty());
    const int clean = e.lmjtisztaertek->text().toInt();
    EXPECT_LT(clean, 27000);

    EXPECT_EQ(e.state().ticket.szaritalg, 1);
    EXPECT_TRUE(e.state().ticket.taraido.isValid());
    // F2 saves the ticket from anywhere in the window.
    QTest::keyClick(&e, Qt::Key_F2);
    EXPECT_TRUE(e.saved());
    const int id = e.state().ticket.merlegid;
    ASSERT_GT(id, 0);
    const std::optional<SqlRow> row =
        FirstRow(conn, {QStringLiteral("SELECT * FROM TMERLEG WHERE MERLEGID = ?"), {id}}, {.ownStatement = true});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(QStringLiteral("FRSZ")).toString(), QStringLiteral("ABC-123"));
    EXPECT_EQ(row->value(QStringLiteral("CIKK")).toInt(), cikk);
    EXPECT_EQ(row->value(QStringLiteral("MNEM")).toInt(), mnem);
    EXPECT_EQ(row->value(QStringLiteral("MNEMTIPUS")).toString(), QStringLiteral("B"));
    EXPECT_EQ(row->value(QStringLiteral("PARTNER")).toInt(), partner);
    EXPECT_EQ(row->value(QStringLiteral("FUVAR")).toInt(), carrier);
    EXPECT_EQ(row->value(QStringLiteral("BTTO")).toInt(), 42000);
    EXPECT_EQ(row->value(QStringLiteral("TARA")).toInt(), 15000);
    EXPECT_EQ(row->value(QStringLiteral("NETTO")).toInt(), 27000);
    EXPECT_EQ(row->value(QStringLiteral("TISZTA")).toInt(), clean);
    EXPECT_EQ(row->value(QStringLiteral("SZARITALG")).toInt(), 1);
    EXPECT_EQ(row->value(QStringLiteral("VIZ")).toDouble(), 18.0);
    // The gross came from the scale, so KEZIBTTO is 0 and BTTOIDO holds a time.
    EXPECT_EQ(row->value(QStringLiteral("KEZIBTTO")).toInt(), 0);
    EXPECT_TRUE(row->value(QStringLiteral("BTTOIDO")).toDateTime().isValid());
    EXPECT_EQ(row->value(QStringLiteral("TARAIDO")).toDateTime(), QDateTime(QDate(2025, 5, 2), QTime(6, 30)));
    EXPECT_TRUE(row->value(QStringLiteral("CRIDO")).toDateTime().isValid());
    // FLAG stays empty for this new ticket, unlike the 'C' row that the correction test inserts.
    EXPECT_EQ(row->value(QStringLiteral("FLAG")).toString(), QString());
}

TEST_F(TicketEditorTest, AStoredTareIsAskedForOnlyOverADifferentTare)
{
    Vehicle(QStringLiteral("KLM-500"), 15000);
    // One plate pick: the tare typed before it (empty: none), the button answered, how many
    // questions are expected, and the tare shown afterwards.
    struct Case
    {
        const char* typed;
        int answer;
        int questions;
        const char* tare;
    };
    // Empty or equal tare: the stored 15000 is used without a question. 14000 with button 2 keeps
    // the typed 14000. With button 1 the stored 15000 replaces it.
    for (const Case& c : {Case{"", 2, 0, "15000"}, Case{"15000", 2, 0, "15000"}, Case{"14000", 2, 1, "14000"},
                          Case{"14000", 1, 1, "15000"}}) {
        questions.clear();
        answer = c.answer;
        Tfmjegy& e = Open();
        if (*c.typed) {
            // The tare edit takes typed text only after the manual tare box is checked.
            e.chkmantara->setChecked(true);
            Type(e.emjtara, QString::fromLatin1(c.typed));
        }
        Pick(e.emjfrsz, QStringLiteral("klm"));
        // Placed after the actions but before the checks, which are all that need the case name.
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(questions.size(), c.questions);
        if (!questions.isEmpty()) {
            EXPECT_EQ(questions.first().caption, QStringLiteral("fmjegy.taramodositas.cim"));
        }
        EXPECT_EQ(e.emjtara->text(), QString::fromLatin1(c.tare));
        EXPECT_EQ(e.emjfrsz->text(), QStringLiteral("KLM-500"));
    }
}

TEST_F(TicketEditorTest, MethodTwoRaisesATypedImpurityWhenLeavingTheField)
{
    // Set before Open, so the editor uses method 2 for the drying kind picked below.
    env.options.cropDrying.defaultMethod = 2;
    Kind(QStringLiteral("Bevét"));
    Tfmjegy& e = Open();
    Pick(e.emjmnem, QStringLiteral("be"));
    EXPECT_EQ(e.state().ticket.szaritalg, 2);
    Type(e.emjszemet, QStringLiteral("1.5"));
    // Under method 2, an impurity typed as 1.5 is shown as 2.00 once the field is left.
    EXPECT_EQ(e.emjszemet->text(), QStringLiteral("2.00"));
}

TEST_F(TicketEditorTest, AClosedTicketCorrectedWithoutWeighingKeepsNumberStateAndTimes)
{
    const int mnem = Kind(QStringLiteral("Bevét"), false);
    const QDateTime gross(QDate(2025, 3, 1), QTime(7, 0)), tare(QDate(2025, 3, 1), QTime(7, 40)),
        closed(QDate(2025, 3, 1), QTime(7, 45)), created(QDate(2025, 3, 1), QTime(6, 59));
    // A closed ticket ('C') whose four times all differ, so the checks below can tell each one
    // apart.
    const int id = Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, MNEM, MNEMTIPUS, BTTO, TARA, "
                                       "NETTO, TISZTA, BTTOIDO, TARAIDO, PRINTIDO, CRIDO, KEZIBTTO, KEZITARA, LEVOK, "
                                       "SZARITALG) VALUES ('A', 2025, 41, 'C', 'ABC-123', ?, 'B', 30000, 12000, 18000, "
                                       "18000, ?, ?, ?, ?, 0, 0, 0, 0) RETURNING MERLEGID"),
                        {mnem, gross, tare, closed, created});
    // Mode 1 hides both weigh buttons and disables the manual gross box, but keeps Save.
    Tfmjegy& e = Open(id, 1);
    EXPECT_TRUE(e.btnbtto->isHidden());
    EXPECT_TRUE(e.btntara->isHidden());
    EXPECT_FALSE(e.chkmanbtto->isEnabled());
    EXPECT_FALSE(e.btnmjsave->isHidden());
    // The number is built from PRE, a two digit year and MSRSZ padded to four digits: 'A', 2025
    // and 41 give A-25/0041.
    EXPECT_TRUE(e.lblmerlegid->text().startsWith(QStringLiteral("A-25/0041")));
    // Only the remark is changed before saving.
    e.emjmegj->setEditText(QStringLiteral("javított"));
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    EXPECT_TRUE(e.saved());
    const std::optional<SqlRow> row =
        FirstRow(conn, {QStringLiteral("SELECT * FROM TMERLEG WHERE MERLEGID = ?"), {id}}, {.ownStatement = true});
    ASSERT_TRUE(row);
    // Number, FLAG, all four times and the net stay as stored after saving.
    EXPECT_EQ(row->value(QStringLiteral("MEV")).toInt(), 2025);
    EXPECT_EQ(row->value(QStringLiteral("MSRSZ")).toInt(), 41);
    EXPECT_EQ(row->value(QStringLiteral("FLAG")).toString(), QStringLiteral("C"));
    EXPECT_EQ(row->value(QStringLiteral("BTTOIDO")).toDateTime(), gross);
    EXPECT_EQ(row->value(QStringLiteral("TARAIDO")).toDateTime(), tare);
    EXPECT_EQ(row->value(QStringLiteral("PRINTIDO")).toDateTime(), closed);
    EXPECT_EQ(row->value(QStringLiteral("CRIDO")).toDateTime(), created);
    EXPECT_EQ(row->value(QStringLiteral("NETTO")).toInt(), 18000);
    EXPECT_EQ(row->value(QStringLiteral("MEGJ")).toString(), QStringLiteral("javított"));
    // The save updated the row and inserted no second one.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 1);

    // View only: nothing to change, nothing saved.
    Tfmjegy& v = Open(id, 3);
    // Mode 3 shows the measurement page with the notebook and its controls disabled, and offers no
    // Save.
    EXPECT_TRUE(v.btnmjsave->isHidden());
    EXPECT_FALSE(v.mjprop->isEnabled());
    EXPECT_FALSE(v.mjnotebook->isEnabled());
    EXPECT_EQ(v.mjnotebook->currentWidget(), v.pgmeres);
}

TEST_F(TicketEditorTest, AChangedRemarkListIsStoredAlsoWhenLeavingWithoutSaving)
{
    // The remark list is kept as one pipe separated parameter. Here its two entries fill the combo
    // box.
    params.set(QStringLiteral("file"), QStringLiteral("merlegmegj"), QStringLiteral("száraz|nedves"));
    Tfmjegy& e = Open();
    EXPECT_EQ(e.emjmegj->count(), 2);
    e.emjmegj->setEditText(QStringLiteral("dohos"));
    // The add button appends the combo's edit text to the list.
    QTest::mouseClick(e.btnmegjadd, Qt::LeftButton);
    // Leaving without saving writes no ticket, but the changed list is still stored.
    QTest::mouseClick(e.btnmjexit, Qt::LeftButton);
    EXPECT_FALSE(e.saved());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 0);
    QStringList lines;
    // The list is written as merlegmegj.txt, read back through conn, one entry per line. The
    // parameter gets the same entries joined by pipes.
    ASSERT_TRUE(ReadFileLines(conn, QStringLiteral("merlegmegj.txt"), lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("száraz"), QStringLiteral("nedves"), QStringLiteral("dohos")}));
    EXPECT_EQ(params.read(QStringLiteral("file"), QStringLiteral("merlegmegj")), QStringLiteral("száraz|nedves|dohos"));
    // The next editor offers the new list.
    EXPECT_EQ(Open().emjmegj->count(), 3);
}

TEST_F(TicketEditorTest, DefinableFieldsFollowTheMovementKindAndAreSavedInDef)
{
    // Three definable fields. The test shows that type V gives a combo box that cannot be edited,
    // filled from the comma list. A type L field gets a lookup edit.
    env.fields = ParseMezodefs({QStringLiteral("fajta|Fajta|V|20|Mv Kolo,Alföld 90||"),
                                QStringLiteral("suly|Zsák súly||6||N|"), QStringLiteral("tabla|Tábla|L|20|||")});
    // Two rows belong to the tabla field. The 'masik' row also begins with D and must not be
    // offered to it.
    Exec(QStringLiteral("INSERT INTO TKOD (TABLA, NEV, AKTIV) VALUES ('tabla', 'Dűlő 12', 1)"));
    Exec(QStringLiteral("INSERT INTO TKOD (TABLA, NEV, AKTIV) VALUES ('tabla', 'Major', 1)"));
    Exec(QStringLiteral("INSERT INTO TKOD (TABLA, NEV, AKTIV) VALUES ('masik', 'Dűlő 99', 1)"));
    // The kind's DEF shows fajta and tabla (=1) and hides suly (=0).
    Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, AKTIV, DEF) VALUES ('Be', 'Be', 'B', 1, "
                        "'fajta=1|suly=0|tabla=1|')"));
    Tfmjegy& e = Open();
    ASSERT_EQ(e.definableControls().size(), 3);
    auto* fajta = qobject_cast<QComboBox*>(e.definableControl(QStringLiteral("fajta")));
    auto* suly = qobject_cast<QLineEdit*>(e.definableControl(QStringLiteral("suly")));
    auto* tabla = qobject_cast<QLineEdit*>(e.definableControl(QStringLiteral("tabla")));
    ASSERT_TRUE(fajta && suly && tabla);
    EXPECT_FALSE(fajta->isEditable());
    EXPECT_EQ(e.findChild<QLabel*>(QStringLiteral("lmjfajta"))->text(), QStringLiteral("Fajta:"));
    // Before a movement kind is chosen, every definable field is hidden.
    EXPECT_TRUE(fajta->parentWidget()->isHidden()); // no movement kind yet
    Pick(e.emjmnem, QStringLiteral("be"));
    EXPECT_FALSE(fajta->parentWidget()->isHidden());
    EXPECT_TRUE(suly->parentWidget()->isHidden());
    EXPECT_FALSE(tabla->parentWidget()->isHidden());
    // Index 1 is the second list entry, Alföld 90.
    fajta->setCurrentIndex(1);
    Pick(tabla, QStringLiteral("d"));
    // The lookup offers only the TKOD rows whose TABLA equals the field's name, so D matches just
    // one row.
    EXPECT_EQ(tabla->text(), QStringLiteral("Dűlő 12")); // only the field's own list
    QTest::keyClick(&e, Qt::Key_F2);
    // DEF holds name=value| for every field in definition order, the hidden suly included with an
    // empty value.
    EXPECT_EQ(Value(QStringLiteral("SELECT DEF FROM TMERLEG")).toString(),
              QStringLiteral("fajta=Alföld 90|suly=|tabla=Dűlő 12|"));
    // The template of the automatic weighing carries the same values.
    Tfmjegy& again = Open(e.state().ticket.merlegid);
    EXPECT_EQ(qobject_cast<QComboBox*>(again.definableControl(QStringLiteral("fajta")))->currentText(),
              QStringLiteral("Alföld 90"));
    EXPECT_TRUE(again.ExportTemplate().contains(QStringLiteral("def=fajta=Alföld 90|suly=|tabla=Dűlő 12|")));
}

TEST_F(TicketEditorTest, WeighingAsksBeforeReplacingAWeightAndKeepsSnapshotsAndManualEntry)
{
    bool camera = true;
    // Setting cameraOn and photoList makes each weighing report the photo list through status and
    // store it with the ticket.
    services.cameraOn = [&camera] { return camera; };
    services.snapshotInProgress = [] { return false; };
    services.photoList = [] { return QStringLiteral("b1.jpg,b2.jpg"); };
    QStringList status;
    services.status = [&status](const QString& text) { status << text; };
    Tfmjegy& e = Open();
    weight = 30000;
    // Ctrl+B weighs the gross just as the button does.
    QTest::keyClick(&e, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(e.emjbtto->text(), QStringLiteral("30000"));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(status.size(), 1);
    // The only status line ends with the photo list.
    EXPECT_TRUE(status.last().endsWith(QStringLiteral("b1.jpg,b2.jpg")));

    // Weighed already: the old weight stays unless the first button is chosen.
    weight = 31000;
    // With button 2 the editor does not measure at all: prompts stays at 1 and the old 30000
    // remains.
    answer = 2;
    QTest::mouseClick(e.btnbtto, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.last().caption, QStringLiteral("merlegeles"));
    EXPECT_EQ(questions.last().text, QStringLiteral("marmertelbtto"));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(e.emjbtto->text(), QStringLiteral("30000"));
    // Button 1 replaces it with a new measurement, which is the second prompt.
    answer = 1;
    QTest::mouseClick(e.btnbtto, Qt::LeftButton);
    EXPECT_EQ(e.emjbtto->text(), QStringLiteral("31000"));
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("abruttomeres"), QStringLiteral("abruttomeres")}));

    // A tare typed in by hand: no time, the manual mark instead.
    e.chkmantara->setChecked(true);
    EXPECT_TRUE(e.emjtara->isEnabled());
    // Checking manual tare enables the edit and shows the manual mark in place of a time.
    EXPECT_EQ(e.lmjtaraido->text(), QStringLiteral("keziadatrogzites"));
    Type(e.emjtara, QStringLiteral("12000"));
    // 31000 − 12000 = 19000.
    EXPECT_EQ(e.lmjnettoertek->text(), QStringLiteral("19000"));
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    const std::optional<SqlRow> row = FirstRow(conn, {QStringLiteral("SELECT * FROM TMERLEG"), {}}, {.ownStatement = true});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(QStringLiteral("BTTO")).toInt(), 31000);
    EXPECT_EQ(row->value(QStringLiteral("KEZIBTTO")).toInt(), 0);
    EXPECT_EQ(row->value(QStringLiteral("TARA")).toInt(), 12000);
    // A typed tare is stored with KEZITARA 1 and no TARAIDO, while the measured gross keeps
    // KEZIBTTO 0.
    EXPECT_EQ(row->value(QStringLiteral("KEZITARA")).toInt(), 1);
    EXPECT_TRUE(row->value(QStringLiteral("TARAIDO")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("NETTO")).toInt(), 19000);
    // BIMG holds the photo list that photoList returned.
    EXPECT_EQ(row->value(QStringLiteral("BIMG")).toString(), QStringLiteral("b1.jpg,b2.jpg"));

    // While the last weighing's snapshots are still being taken, nothing is weighed.
    services.snapshotInProgress = [] { return true; };
    status.clear();
    // Open replaces the earlier editor. The gross button here must neither measure nor ask
    // anything.
    Tfmjegy& next = Open();
    QTest::mouseClick(next.btnbtto, Qt::LeftButton);
    EXPECT_EQ(status, QStringList{QStringLiteral("meres.folyamatban")});
    // No third measurement: prompts is still 2.
    EXPECT_EQ(prompts.size(), 2);

    // No indicator: no weigh buttons.
    services.indicatorNone = [] { return true; };
    // An indicatorNone service that returns true hides the weigh buttons.
    EXPECT_TRUE(Open().btnbtto->isHidden());
}

// A gross weight taken from the scale is not lost when the operator leaves the editor:
// he is asked to save it, discard it, or go back.
TEST_F(TicketEditorTest, AWeightTakenFromTheScaleIsNeverDroppedWithoutAQuestion)
{
    // One way of leaving after a gross from the scale: the queued answer and the expected outcome.
    struct Case
    {
        const char* name;
        bool escape; // Esc, else the Kilépés button
        QList<int> answers;
        bool open;  // the editor is still open afterwards
        int tickets; // rows in TMERLEG afterwards
    };
    // Answer 1 saves, 2 discards and 3 goes back to the editor. Answer 0, a closed box, is handled
    // like 1 and saves.
    const Case cases[] = {
        {"Esc, save", true, {1}, false, 1},
        {"Kilépés, save", false, {1}, false, 1},
        {"Esc, discard", true, {2}, false, 0},
        {"Kilépés, discard", false, {2}, false, 0},
        {"Esc, back", true, {3}, true, 0},
        {"box closed: the default saves", false, {0}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty table, so the row count shows that case alone.
        Exec(QStringLiteral("DELETE FROM TMERLEG"));
        questions.clear();
        Tfmjegy& e = Open();
        weight = 23480;
        // Takes 23480 from the scale, which makes leaving ask its question.
        QTest::mouseClick(e.btnbtto, Qt::LeftButton);
        ASSERT_EQ(e.emjbtto->text(), QStringLiteral("23480"));
        answers = c.answers;
        if (c.escape)
            QTest::keyClick(&e, Qt::Key_Escape);
        else
            QTest::mouseClick(e.btnmjexit, Qt::LeftButton);
        // Exactly one question, whether the editor was left with Esc or with the exit button.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions.last().caption, QStringLiteral("Mérlegjegy"));
        // Only the back answer leaves the editor open. The next Open then replaces it.
        EXPECT_EQ(e.isVisible(), c.open);
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), c.tickets);
        if (c.tickets == 1)
            EXPECT_EQ(Value(QStringLiteral("SELECT BTTO FROM TMERLEG")).toInt(), 23480);
    }
    // Without a weight from the scale, leaving asks nothing.
    questions.clear();
    Tfmjegy& e = Open();
    e.emjfrsz->setText(QStringLiteral("ABC-123"));
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(e.isVisible());
}

// A double click in the side grid takes the clicked row once: its second click lands on the
// list of the next field, which must take nothing.
TEST_F(TicketEditorTest, ADoubleClickInTheSideGridPicksOneRow)
{
    Partner(QStringLiteral("Kovács Kft."));
    const int kiss = Partner(QStringLiteral("Kiss Bt."));
    Tfmjegy& e = Open();
    e.emjpartner->setFocus();
    QApplication::processEvents();
    TDataset* ds = e.lookupDataset(e.emjpartner);
    // Loads every row, so the loop below can find the row index of the wanted partner.
    ds->fetchAll();
    int row = -1;
    for (int i = 0; i < ds->fetchedRows(); ++i)
        if (ds->value(i, QStringLiteral("PARTNERID")).toInt() == kiss)
            row = i;
    ASSERT_GE(row, 0);
    // Each click below uses the same point. The carrier list shows the same partners in the same
    // order, so the point lands on the same partner there.
    const QPoint at = e.grgr->visualRect(e.grgr->model()->index(row, 0)).center();
    // A single click takes the row and moves focus on to the carrier field.
    QTest::mouseClick(e.grgr->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(e.state().ticket.partner, kiss);
    // The carrier is next; its list shows the same partners under the same place.
    ASSERT_TRUE(e.emjfuvar->hasFocus());
    ASSERT_EQ(e.grgr->dataset(), e.lookupDataset(e.emjfuvar));
    // The double click and the following click on the carrier's list take nothing. Focus and the
    // empty carrier stay.
    QTest::mouseDClick(e.grgr->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(e.grgr->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.state().ticket.fuvar, 0);
    EXPECT_TRUE(e.emjfuvar->text().isEmpty());
    EXPECT_TRUE(e.emjfuvar->hasFocus());
    // A click after the double-click time takes a row as always.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(e.grgr->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.state().ticket.fuvar, kiss);
}

// Weights typed in by hand: within 0 and the scale's capacity, marked as typed in (no
// weighing time beside them, none stored), and a tare above the gross offered to be swapped.
TEST_F(TicketEditorTest, HandTypedWeightsAreCheckedMarkedAndATareAboveTheGrossIsOfferedForSwap)
{
    // Typed weights are checked against this capacity.
    env.options.scaleCapacityKg = 60000;
    Tfmjegy& e = Open();
    weight = 20000;
    QTest::mouseClick(e.btnbtto, Qt::LeftButton);
    ASSERT_EQ(e.emjbtto->text(), QStringLiteral("20000"));
    e.chkmantara->setChecked(true);
    // Too large, just over the capacity, and negative. Each save is refused with one question
    // whose text names the capacity as 60 000 kg. The editor stays open and no row is written.
    for (const char* typed : {"99999999", "60001", "-5"}) {
        SCOPED_TRACE(typed);
        questions.clear();
        // Type replaces the previous value because it selects all first.
        Type(e.emjtara, QString::fromLatin1(typed));
        QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions.first().caption, QStringLiteral("Kézi súlybevitel"));
        EXPECT_TRUE(questions.first().text.contains(QStringLiteral("60 000 kg"))) << questions.first().text.toStdString();
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 0);
    }
    // 28 000 kg of tare on 20 000 kg of gross: the swap is offered, as closing does.
    questions.clear();
    Type(e.emjtara, QStringLiteral("28000"));
    EXPECT_EQ(e.lmjtaraido->text(), QStringLiteral("keziadatrogzites"));
    // Button 1 accepts the offered swap, and the save then closes the editor.
    answers = {1};
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().caption, QStringLiteral("mjegyzarasa"));
    EXPECT_FALSE(e.isVisible());
    const std::optional<SqlRow> row = FirstRow(conn, {QStringLiteral("SELECT * FROM TMERLEG"), {}}, {.ownStatement = true});
    ASSERT_TRUE(row);
    // After the swap the typed 28000 is the gross, with KEZIBTTO 1 and no time. The measured 20000
    // is the tare and keeps its time. The net is 28000 − 20000 = 8000.
    EXPECT_EQ(row->value(QStringLiteral("BTTO")).toInt(), 28000);
    EXPECT_EQ(row->value(QStringLiteral("KEZIBTTO")).toInt(), 1);
    EXPECT_TRUE(row->value(QStringLiteral("BTTOIDO")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("TARA")).toInt(), 20000);
    EXPECT_EQ(row->value(QStringLiteral("KEZITARA")).toInt(), 0);
    EXPECT_FALSE(row->value(QStringLiteral("TARAIDO")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("NETTO")).toInt(), 8000);

    // A measured tare corrected by hand loses its weighing time: the screen marks it as
    // typed in and the stored time is gone.
    const int id = row->value(QStringLiteral("MERLEGID")).toInt();
    Tfmjegy& again = Open(id);
    // On reopening, the measured tare shows its stored time.
    EXPECT_FALSE(again.lmjtaraido->text().isEmpty());
    again.chkmantara->setChecked(true);
    Type(again.emjtara, QStringLiteral("19500"));
    EXPECT_EQ(again.lmjtaraido->text(), QStringLiteral("keziadatrogzites"));
    QTest::mouseClick(again.btnmjsave, Qt::LeftButton);
    // Saving the typed correction clears TARAIDO and sets KEZITARA.
    EXPECT_TRUE(Value(QStringLiteral("SELECT TARAIDO FROM TMERLEG WHERE MERLEGID = ?"), {id}).isNull());
    EXPECT_EQ(Value(QStringLiteral("SELECT KEZITARA FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), 1);
}

TEST_F(TicketEditorTest, TheSideGridPicksOnClickAndAddsRowsThroughTheMasterEditor)
{
    Partner(QStringLiteral("Kovács Kft."));
    const int kiss = Partner(QStringLiteral("Kiss Bt."));
    // An inactive partner, which the grid hides until the active filter button is toggled.
    Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES ('Régi Partner', 0)"));
    QStringList edits;
    // Logs table, key and defaults, then inserts the new partner as the master editor would and
    // returns its id.
    services.recordEdit = [&](QWidget*, const QString& table, const QVariant& key, const QString& defaults,
                              const QString&, const QString&) -> std::optional<QVariant> {
        edits << table + QLatin1Char('/') + key.toString() + QLatin1Char('/') + defaults;
        return Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES ('Új Partner', 1) "
                                   "RETURNING PARTNERID"));
    };
    Tfmjegy& e = Open();
    e.emjpartner->setFocus();
    QApplication::processEvents();
    TDataset* ds = e.lookupDataset(e.emjpartner);
    ds->fetchAll();
    // Only the two active partners are listed.
    EXPECT_EQ(ds->fetchedRows(), 2); // active rows only
    // The first click also lists the inactive partner, making 3. The second click goes back to
    // active rows only.
    QTest::mouseClick(e.grbtnaktiv, Qt::LeftButton);
    ds->fetchAll();
    EXPECT_EQ(ds->fetchedRows(), 3);
    QTest::mouseClick(e.grbtnaktiv, Qt::LeftButton);

    // The new button opens the master editor for TPARTNER with key 0 and default AKTIV=1. The
    // dataset's current row then moves to the returned partner.
    QTest::mouseClick(e.grbtnnew, Qt::LeftButton);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first(), QStringLiteral("TPARTNER/0/AKTIV=1"));
    EXPECT_EQ(ds->value(QStringLiteral("PARTNERNEV")).toString(), QStringLiteral("Új Partner"));

    // A click on Kiss Bt. takes it and moves on.
    ds->fetchAll();
    int row = -1;
    for (int i = 0; i < ds->fetchedRows(); ++i) {
        if (ds->value(i, QStringLiteral("PARTNERID")).toInt() == kiss)
            row = i;
    }
    ASSERT_GE(row, 0);
    const QRect cell = e.grgr->visualRect(e.grgr->model()->index(row, 0));
    QTest::mouseClick(e.grgr->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(e.state().ticket.partner, kiss);
    EXPECT_EQ(e.emjpartner->text(), QStringLiteral("Kiss Bt."));
    // Taking the row moves focus away from the partner field.
    EXPECT_FALSE(e.emjpartner->hasFocus());
}

TEST_F(TicketEditorTest, TheAutomaticWeighingTemplateFillsTheWindowAndSavesOnRequestOnly)
{
    const int cikk = Article(QStringLiteral("Búza"));
    const int mnem = Kind(QStringLiteral("Bevét"), false);
    // A template is tab separated key=value pairs. def is empty and szemet 0.
    const QString tmpl = QStringLiteral("frsz=ABC-123\tmnem=%1\tcikk=%2\tdb=4\tmegj=éjjel\tdef=\tszemet=0").arg(mnem).arg(cikk);
    editor = std::make_unique<Tfmjegy>(env, services);
    Tfmjegy& e = *editor;
    e.SetMode(1);
    // Set before the template is loaded, so closing this editor never saves by itself.
    e.setNoSaveOnClose(true);
    e.SetMjegy(0, tmpl);
    EXPECT_EQ(e.emjfrsz->text(), QStringLiteral("ABC-123"));
    EXPECT_EQ(e.emjcikk->text(), QStringLiteral("Búza"));
    EXPECT_EQ(e.emjmnem->text(), QStringLiteral("Bevét"));
    EXPECT_EQ(e.emjmegj->currentText(), QStringLiteral("éjjel"));
    const QString exported = e.ExportTemplate();
    EXPECT_TRUE(exported.contains(QStringLiteral("frsz=ABC-123\t")));
    // The export carries the plate and also the article's name as cikknev.
    EXPECT_TRUE(exported.contains(QStringLiteral("cikknev=Búza")));
    // Closing alone writes nothing; the automatic weighing asks for each ticket.
    e.reject();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG")).toInt(), 0);
    // Once a save is requested, Save writes the ticket and returns its id.
    e.setSaveRequested(true);
    const int id = e.Save();
    EXPECT_GT(id, 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT MEGJ FROM TMERLEG WHERE MERLEGID = ?"), {id}).toString(), QStringLiteral("éjjel"));
}

TEST_F(TicketEditorTest, APerUnitTicketOpenedAgainKeepsItsDeduction)
{
    // A kind with DB and KALO set, so units and a per-unit value give the deduction.
    const int mnem = Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, DB, KALO, AKTIV) "
                                         "VALUES ('Zsák', 'Zsákos', 'B', 1, 1, 1) RETURNING MNEMID"));
    Tfmjegy& e = Open();
    Pick(e.emjmnem, QStringLiteral("zs"));
    EXPECT_FALSE(e.emjdb->parentWidget()->isHidden());
    EXPECT_FALSE(e.emjkalo->isHidden());
    // The deduction is computed and cannot be typed into.
    EXPECT_TRUE(e.emjlevonas->isReadOnly());
    e.chkmanbtto->setChecked(true);
    Type(e.emjbtto, QStringLiteral("20000"));
    Type(e.emjdb, QStringLiteral("3"));
    // The comma decimal 12,4 is accepted.
    Type(e.emjkalo, QStringLiteral("12,4"));
    // 3 units × 12.4 = 37.2, shown as 37.
    EXPECT_EQ(e.emjlevonas->text(), QStringLiteral("37"));
    QTest::mouseClick(e.btnmjsave, Qt::LeftButton);
    const int id = e.state().ticket.merlegid;
    EXPECT_EQ(Value(QStringLiteral("SELECT MNEM FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), mnem);

    // Opened again and saved without touching anything: the deduction stays.
    Tfmjegy& again = Open(id);
    EXPECT_EQ(again.emjlevonas->text(), QStringLiteral("37"));
    // Reopened, the per-unit value is worked back from the stored deduction: 37 / 3 = 12.333.
    EXPECT_EQ(again.emjkalo->text(), QStringLiteral("12.333"));
    QTest::mouseClick(again.btnmjsave, Qt::LeftButton);
    EXPECT_EQ(Value(QStringLiteral("SELECT LEVONAS FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), 37);
    // The net is the gross minus the deduction: 20000 − 37 = 19963.
    EXPECT_EQ(Value(QStringLiteral("SELECT NETTO FROM TMERLEG WHERE MERLEGID = ?"), {id}).toInt(), 19963);
}

// Pictures for a person to look at (ZORB_SHOT_DIR).
TEST_F(TicketEditorTest, AnEkaerRecordFillsTheTicketAndIsLinkedToItWhenTheEditorCloses)
{
    {
        // While the ekaer option is off, the button is hidden. No save on close, so the editor is
        // not saved when the next Open replaces it.
        Tfmjegy& off = Open();
        EXPECT_TRUE(off.btnEkaer->isHidden()); // EKAER handling off
        off.setNoSaveOnClose(true);
    }
    env.options.ekaer = true;
    // The field named ekaer is the one the picked number is written into.
    env.fields = ParseMezodefs({QStringLiteral("ekaer|EKÁER szám|| 30|||")});
    const int kind = Kind(QStringLiteral("Be"), false);
    // The kind's DEF shows the ekaer field.
    Exec(QStringLiteral("UPDATE TMNEM SET DEF = 'ekaer=1|' WHERE MNEMID = ?"), {kind});
    const int cikk = Article(QStringLiteral("Búza"));
    const int carrier = Partner(QStringLiteral("Gyors Fuvar"));
    const int buyer = Partner(QStringLiteral("Malom Zrt."));
    const int seller = Partner(QStringLiteral("Termelő Bt."));
    // A ticket saved straight through TicketSave gives the cases an existing ticket to open.
    Tmerlegjegy old;
    TicketClear(old, env);
    old.frsz = QStringLiteral("RÉGI-1");
    const int existing = TicketSave(env, old);

    // Whether the ticket exists already, whether it is saved with F2 or left with Esc, and whether
    // the record must end up linked to it.
    struct Case
    {
        const char* name;
        bool existing;
        bool save; // F2, else Esc
        bool linked;
    } cases[] = {
        {"new ticket saved", false, true, true},
        {"new ticket left with Esc: the record stays free", false, false, false},
        {"existing ticket left with Esc", true, false, true},
        {"existing ticket saved", true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new number and a new record for each case, so every case checks only its own link.
        const QString number = QStringLiteral("E2026-%1").arg(++n);
        // The inserted id becomes what the chooser returns for this case.
        pickEkaer = Exec(QStringLiteral("INSERT INTO TEKAER (EKAER, STAT, FRSZ, POT, CIKK, FUVAROZO, VEVO, ELADO) "
                                        "VALUES (?, 'V', 'ABC-123', 'XYZ-999', ?, ?, ?, ?) RETURNING EKAERID"),
                         {number, cikk, carrier, buyer, seller});
        Tfmjegy& e = Open(c.existing ? existing : 0);
        ASSERT_TRUE(e.btnEkaer->isVisible());
        Pick(e.emjmnem, QStringLiteral("Be"));
        QTest::mouseClick(e.btnEkaer, Qt::LeftButton);
        QApplication::processEvents();
        // The chooser's caption is the button text. Index n − 1 is this case's call.
        EXPECT_EQ(ekaerCaptions.value(n - 1), e.btnEkaer->text());
        // The plate and trailer from the record are joined with a space.
        EXPECT_EQ(e.emjfrsz->text(), QStringLiteral("ABC-123 XYZ-999"));
        EXPECT_EQ(e.emjcikk->text(), QStringLiteral("Búza"));
        EXPECT_EQ(e.emjfuvar->text(), QStringLiteral("Gyors Fuvar"));
        // The buyer, not the seller, becomes the ticket's partner.
        EXPECT_EQ(e.emjpartner->text(), QStringLiteral("Malom Zrt.")); // the buyer
        EXPECT_EQ(qobject_cast<QLineEdit*>(e.definableControl(QStringLiteral("ekaer")))->text(), number);
        // After the pick, focus goes back to the movement kind.
        EXPECT_TRUE(e.emjmnem->hasFocus());
        QTest::keyClick(&e, c.save ? Qt::Key_F2 : Qt::Key_Escape);
        const int id = e.state().ticket.merlegid;
        // There is a ticket id only when the ticket was saved or existed already.
        EXPECT_EQ(id > 0, c.save || c.existing);
        // The record's MERLEG points to the ticket when the editor closes with a ticket. After Esc
        // on a new ticket, it stays NULL.
        const QVariant merleg = Value(QStringLiteral("SELECT MERLEG FROM TEKAER WHERE EKAERID = ?"), {pickEkaer});
        if (c.linked)
            EXPECT_EQ(merleg.toInt(), id);
        else
            EXPECT_TRUE(merleg.isNull());
        if (c.save) {
            const std::optional<SqlRow> t = FirstRow(
                conn, {QStringLiteral("SELECT FRSZ, CIKK, FUVAR, PARTNER, DEF FROM TMERLEG WHERE MERLEGID = ?"), {id}},
                {.ownStatement = true});
            ASSERT_TRUE(t.has_value());
            // FRSZ is compared after trimming.
            EXPECT_EQ(t->value(0).toString().trimmed(), QStringLiteral("ABC-123 XYZ-999"));
            EXPECT_EQ((QList<int>{t->value(1).toInt(), t->value(2).toInt(), t->value(3).toInt()}),
                      (QList<int>{cikk, carrier, buyer}));
            // The number is read from the ekaer entry of the saved DEF.
            EXPECT_EQ(PipedValue(t->value(4).toString(), QStringLiteral("ekaer")), number);
        }
    }
    // Nothing changes when the operator cancels the list.
    pickEkaer = 0;
    // The existing ticket still carries the plate from the last case's save.
    Tfmjegy& e = Open(existing);
    QTest::mouseClick(e.btnEkaer, Qt::LeftButton);
    // A cancelled list leaves the ticket with no record chosen and its fields unchanged.
    EXPECT_EQ(e.state().ticket.ekaerid, 0);
    EXPECT_EQ(e.emjfrsz->text(), QStringLiteral("ABC-123 XYZ-999"));
    // No save on close, so teardown does not save this editor.
    e.setNoSaveOnClose(true);
}

TEST(TicketEditorShots, NewCropTicketAndViewOnly)
{
    const QString out = qEnvironmentVariable("ZORB_SHOT_DIR");
    // Without the directory nothing is drawn, and the test is reported as skipped.
    if (out.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR is not set";
    QDir().mkpath(out);
    fbtest::TempDatabase tmp(fbtest::Target::Embedded);
    SqlConnection conn;
    tmp.create(conn.db());
    testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
    // The language scripts provide the texts that SetLanguage loads for each language below.
    for (const char* texts : {"zorb-lang.sql", "zorb-lang-windows.sql", "zorb-lang-records.sql", "zorb-lang-messages.sql"})
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/") + QString::fromLatin1(texts));
    DemoDataSpec spec;
    spec.tickets = 20;
    spec.to = QDateTime::currentDateTime();
    spec.from = spec.to.addDays(-10);
    // Demo data with 20 tickets over the last ten days, whose rows the editor lists.
    GenerateDemoData(conn, spec);
    // Every drying kind shows the three fields, and tabla gets one lookup row.
    testutil::ExecSql(conn, QStringLiteral("UPDATE TMNEM SET DEF = 'fajta=1|tabla=1|nedv=1|' WHERE SZARIT = 1"));
    testutil::ExecSql(conn, QStringLiteral("INSERT INTO TKOD (TABLA, NEV, AKTIV) VALUES ('tabla', 'Dűlő 12', 1)"));
    // Definitions stored as table values under VX, which LoadMezodefs reads for env.fields.
    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("defcount"), QStringLiteral("3"), true);
    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("def01"), QStringLiteral("tabla|Tábla|L|20|||"), true);
    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("def02"), QStringLiteral("nedv|Mérés|| 8||N|"), true);
    // The first closed drying ticket, opened in view mode for the second picture.
    const int closed = SingleValue(conn, {QStringLiteral("SELECT FIRST 1 M.MERLEGID FROM TMERLEG M JOIN TMNEM K "
                                                         "ON K.MNEMID = M.MNEM WHERE M.FLAG = 'C' AND K.SZARIT = 1 "
                                                         "ORDER BY M.MERLEGID"), {}}).toInt();
    for (const QString& code : {QStringLiteral("hu"), QStringLiteral("en"), QStringLiteral("ro")}) {
        LanguageStore language;
        SetLanguage(language, code, nullptr, &conn);
        // Made current for this loop only, and reset to nullptr before language is destroyed.
        SetCurrentLanguageStore(&language);
        TicketEnv env;
        env.db = &conn;
        env.translate = StoreTranslator(language);
        env.options.cropDrying.defaultMethod = 1;
        env.options.ekaer = true;
        env.fields = LoadMezodefs(conn);
        TicketEditorServices services;
        // Every weighing returns the same fixed weight, so the pictures stay the same from run to
        // run.
        services.measure = [](const QString&) { return 38760; };
        {
            Tfmjegy e(env, services);
            e.SetMode(0);
            e.SetMjegy(0);
            e.show();
            e.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
            // Unlike the fixture's Pick, processes no events in between. The wait before the grab
            // lets the screen catch up.
            const auto pick = [](QLineEdit* edit, const QString& text) {
                edit->setFocus();
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Tab);
            };
            pick(e.emjcikk, QStringLiteral("B"));
            pick(e.emjmnem, QStringLiteral("Bev"));
            pick(e.emjfrsz, QStringLiteral("ABC-1"));
            QTest::mouseClick(e.btnbtto, Qt::LeftButton);
            e.emjszemet->setText(QStringLiteral("2.5"));
            e.emjviz->setText(QStringLiteral("17.2"));
            e.emjpartner->setFocus();
            QTest::keyClicks(e.emjpartner, QStringLiteral("K"));
            // Gives the grid time to show the partners matching K before the grab.
            QTest::qWait(200);
            EXPECT_TRUE(e.grab().save(QDir(out).filePath(QStringLiteral("editor-new-") + code + QStringLiteral(".png"))));
            // No save on close, so reject leaves the demo data unchanged.
            e.setNoSaveOnClose(true);
            e.reject();
        }
        {
            Tfmjegy v(env, services);
            v.SetMode(3);
            v.SetMjegy(closed);
            v.show();
            QTest::qWait(200);
            EXPECT_TRUE(v.grab().save(QDir(out).filePath(QStringLiteral("editor-view-") + code + QStringLiteral(".png"))));
            v.setNoSaveOnClose(true);
            v.reject();
        }
        SetCurrentLanguageStore(nullptr);
    }
    conn.close();
}

} // namespace
