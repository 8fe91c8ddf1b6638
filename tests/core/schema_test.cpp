// The schema as the upgrade scripts build it: every table and column of both databases,
// assigned keys, defaults, and the guards against two stations giving the same ticket or
// delivery-note number (proved on the database server with two connections).

#include "common/version.h"
#include "support/fbtestdb.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "tools/upgradeencoder.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace zorb;

namespace {

// Reads a SQL source from the fixture's core/sql directory as UTF-8.
QString SqlSource(const char* name)
{
    QFile f(QDir(testutil::fixturePath(QStringLiteral("../core/sql")))
                .filePath(QString::fromLatin1(name)));
    // EXPECT rather than ASSERT: on a missing file the test is marked failed, but the function
    // still returns the text read, which is empty.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Builds a database the way an installation does: the SQL encoded into a script, run by the
// upgrade runner.
void BuildFromScript(SqlConnection& conn, const QString& dir, const QStringList& sources,
                     bool weighing)
{
    // The script file name follows the database kind: merleg.up for weighing, zorb.up for the
    // program database.
    const QString path = QDir(dir).filePath(weighing ? QStringLiteral("merleg.up")
                                                     : QStringLiteral("zorb.up"));
    const QByteArray script = BuildUpgradeScript(sources, QStringLiteral("test"),
                                                 VersionText(VersionForm::Short));
    ASSERT_TRUE(testutil::writeBytes(path, script));
    // RunUpgradeScript is given the script's byte size along with the path and the database kind.
    RunUpgradeScript(path, conn, weighing, script.size());
}

// Table -> column names, from the database's system tables.
QMap<QString, QSet<QString>> Columns(SqlConnection& conn)
{
    QMap<QString, QSet<QString>> out;
    fb::Statement& st = conn.statement();
    st.close();
    // Firebird pads relation and field names with blanks, hence the TRIMs. The join keeps user
    // tables only, where RDB$SYSTEM_FLAG is 0 or NULL.
    st.prepare(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    st.execute();
    while (st.next())
        out[st.value(0).toString()].insert(st.value(1).toString());
    st.close();
    // Ends the read transaction after the statement is closed.
    conn.transaction().commit();
    return out;
}

QSet<QString> Indexes(SqlConnection& conn)
{
    QSet<QString> out;
    fb::Statement& st = conn.statement();
    st.close();
    // Lists every index, system ones included; callers only check that named ones are present.
    st.prepare(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES"));
    st.execute();
    while (st.next())
        out.insert(st.value(0).toString());
    st.close();
    conn.transaction().commit();
    return out;
}

QSet<QString> Set(const char* words)
{
    QSet<QString> s;
    // Splits on single spaces and skips empty parts, so the multi-line literals below may leave
    // spaces at the joins.
    for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        s.insert(w);
    return s;
}

// Every table and column the program relies on.
const QMap<QString, QSet<QString>>& ProgramTables()
{
    // Built once on first call; each table maps to the columns the test requires, not to every
    // column it has.
    static const QMap<QString, QSet<QString>> t = {
        {"TPAR", Set("KOD ERTEK DEF")},
        {"TUSER", Set("USERID USERNEV USERTELJES USERPW AKTIV FADMIN FOPCIO HIDDEN")},
        {"TLANGHU", Set("KOD NEV")},
        {"TLANGEN", Set("KOD NEV")},
        {"TLANGRO", Set("KOD NEV")},
        {"VX", Set("KOD ERTEK")},
    };
    return t;
}

const QMap<QString, QSet<QString>>& WeighingTables()
{
    // Each long column list is several adjacent literals; every piece ends with a space so the
    // names do not run together.
    static const QMap<QString, QSet<QString>> t = {
        {"TMERLEG", Set("MERLEGID PRE MEV MSRSZ FLAG FRSZ CIKK MNEM MNEMTIPUS PARTNER FUVAR DB "
                        "BTTO TARA NETTO LEVOK LEVONAS KEZIBTTO KEZITARA BTTOIDO TARAIDO "
                        "SZARITALG SZEMET VIZ ELOROSTA ROSTA VIZELVONAS TISZTA CRIDO PRINTIDO "
                        "MEGJ SZALLIDC SZALLIDO DEF BIMG TIMG SZINKRON")},
        {"TPARTNER", Set("PARTNERID PARTNERNEV ADOSZAM CIM_ORSZAG CIM_IRSZAM CIM_VAROS CIM_UTCA "
                         "TEL EMAIL MEGJ AKTIV")},
        {"TCIKK", Set("CIKKID CIKKNEV MEGJ VIZ VIZFAKTOR TARVESZT MEGYS VTSZ AKTIV")},
        {"TMNEM", Set("MNEMID ROVIDNEV HOSSZUNEV TIPUS SZARIT DB KONTENER KALO AKTIV DEF "
                      "SZALLMINTA")},
        {"TGK", Set("GKID FRSZ ORSZAG FUVAR PARTNER DTARA DTARAIDO JELLEG MEGJ AKTIV")},
        {"TKOD", Set("KODID TABLA NEV MEGJ AKTIV")},
        {"TORSZAG", Set("KOD NEV AKTIV")},
        {"TGKORSZAG", Set("KOD NEV AKTIV")},
        {"TEKAER", Set("EKAERID EKAER STAT TIPUS REASON FRSZ FRSZC POT POTC CIKK ECIKK ELADO "
                       "VEVO FUVAROZO FELRAKO LERAKO SULY ERTEK FELIDO LEIDO DOCR DOBEJ DOFIN "
                       "DODEL EDELPLAN MERLEG MEGJ")},
        {"TTELEP", Set("TELEPID TELEPNEV")},
        {"TFILE", Set("KOD ERTEK")},
        {"VX", Set("KOD ERTEK")},
        {"TLANGHU", Set("KOD NEV")},
        {"TLANGEN", Set("KOD NEV")},
        {"TLANGRO", Set("KOD NEV")},
    };
    return t;
}

void ExpectTables(SqlConnection& conn, const QMap<QString, QSet<QString>>& expected)
{
    // Only the expected tables and columns are required; extra tables or columns in the database
    // do not fail the check.
    const auto actual = Columns(conn);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // A missing table stops this helper, since ASSERT returns from the void function, so its
        // columns are not checked one by one.
        ASSERT_TRUE(actual.contains(it.key())) << qPrintable(it.key());
        for (const QString& col : it.value())
            EXPECT_TRUE(actual[it.key()].contains(col)) << qPrintable(it.key() + "." + col);
    }
}

class Schema : public ::testing::TestWithParam<fbtest::Target>
{
protected:
    // Each test gets two fresh databases built by the upgrade scripts, as an installation would
    // build them.
    void SetUp() override
    {
        // Skips the test when the target needs a server that is not available.
        FBTEST_SKIP_WITHOUT_SERVER(GetParam());
        program = std::make_unique<fbtest::TempDatabase>(GetParam(), QStringLiteral("zorb.fdb"));
        weighing = std::make_unique<fbtest::TempDatabase>(GetParam(), QStringLiteral("merleg.fdb"));
        // The database files are created empty first; the scripts then build the whole schema.
        program->create(programDb.db());
        weighing->create(weighingDb.db());
        BuildFromScript(programDb, program->dir(), {SqlSource("zorb.sql")}, false);
        BuildFromScript(weighingDb, weighing->dir(), {SqlSource("merleg.sql")}, true);
    }

    // A second connection to the weighing database, as another station has it.
    void AttachSecond(SqlConnection& other) { weighing->attach(other.db()); }

    // Declared before the connections, so the connections are destroyed first, in reverse order of
    // declaration.
    std::unique_ptr<fbtest::TempDatabase> program, weighing;
    SqlConnection programDb, weighingDb;
};

TEST_P(Schema, HoldsEveryTableColumnAndNamedIndex)
{
    ExpectTables(programDb, ProgramTables());
    ExpectTables(weighingDb, WeighingTables());
    // Besides the columns, a few indexes must exist under their exact names.
    EXPECT_TRUE(Indexes(programDb).contains(QStringLiteral("IDX_TUSER1")));
    const QSet<QString> idx = Indexes(weighingDb);
    for (const char* name : {"IDX_TPARTNERNEV", "IDXCIKKNEV"})
        EXPECT_TRUE(idx.contains(QString::fromLatin1(name))) << name;
    // The upgrade runner records the short program version under "dbver" in the weighing database.
    EXPECT_EQ(ReadStateValue(weighingDb, QStringLiteral("dbver")), VersionText(VersionForm::Short));
}

TEST_P(Schema, AssignedKeysAndDefaults)
{
    FieldList user;
    user.add(QStringLiteral("USERNEV"), QStringLiteral("ANNA"));
    user.add(QStringLiteral("AKTIV"), 1);
    // Inserting the same fields twice must still yield two different generated USERIDs.
    const qint64 id1 = RunStatement(programDb, BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"),
                                                              user, QStringLiteral("RETURNING USERID")),
                                    QStringLiteral("USERID"), true);
    const qint64 id2 = RunStatement(programDb, BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"),
                                                              user, QStringLiteral("RETURNING USERID")),
                                    QStringLiteral("USERID"), true);
    EXPECT_GT(id1, 0);
    EXPECT_NE(id1, id2);
    // HIDDEN was not supplied, so 0 comes from the column default.
    EXPECT_EQ(LookupValue(programDb, QStringLiteral("SELECT HIDDEN FROM TUSER WHERE USERID=:id"),
                          QStringLiteral("id"), id1, QStringLiteral("HIDDEN"))
                  .toInt(),
              0);

    const struct
    {
        const char* table;
        const char* key;
        const char* columns;
    } tables[] = {
        {"TMERLEG", "MERLEGID", "(FRSZ, CRIDO) VALUES ('ABC-123', CURRENT_TIMESTAMP)"},
        {"TPARTNER", "PARTNERID", "(PARTNERNEV) VALUES ('Kovács és Társa Kft.')"},
        {"TCIKK", "CIKKID", "(CIKKNEV) VALUES ('búza')"},
        {"TMNEM", "MNEMID", "(ROVIDNEV, HOSSZUNEV) VALUES ('BE', 'bevétel')"},
        {"TGK", "GKID", "(FRSZ) VALUES ('ABC-123')"},
        {"TKOD", "KODID", "(TABLA, NEV) VALUES ('szin', 'piros')"},
        {"TTELEP", "TELEPID", "(TELEPNEV) VALUES ('Szeged')"},
        {"TEKAER", "EKAERID", "(EKAER) VALUES ('E123')"},
    };
    // Each weighing table gets one row with only the given columns; the RETURNING key must come
    // back positive, showing the key is generated.
    for (const auto& t : tables) {
        const qint64 id = RunStatement(
            weighingDb,
            QStringLiteral("INSERT INTO %1 %2 RETURNING %3")
                .arg(QLatin1String(t.table), QString::fromUtf8(t.columns), QLatin1String(t.key)),
            QString::fromLatin1(t.key), true);
        EXPECT_GT(id, 0) << t.table;
    }
    // A new ticket is open: FLAG is the empty text (not NULL), number 0/0.
    EXPECT_EQ(LookupValue(weighingDb,
                          QStringLiteral("SELECT COUNT(*) AS N FROM TMERLEG WHERE FLAG = :f AND "
                                         "MEV = 0 AND MSRSZ = 0"),
                          QStringLiteral("f"), QString(), QStringLiteral("N"))
                  .toInt(),
              1);
    // A three-letter country code does not fit a partner's address.
    EXPECT_THROW(RunStatement(weighingDb,
                              QStringLiteral("UPDATE TPARTNER SET CIM_ORSZAG = 'HUN'"), {}, true),
                 fb::FbError);
}

// A first run that broke off is repeated from the start: every statement survives that.
TEST_P(Schema, ScriptsRunAgainAfterAnInterruptedFirstRun)
{
    // Existing data: the rerun must leave this ticket in place and keep working on it.
    RunStatement(weighingDb, QStringLiteral("INSERT INTO TMERLEG (FRSZ) VALUES ('A')"), {}, true);
    // Each tuple is copied into the structured bindings. Program and weighing databases get the
    // same treatment, each with its own script and file name.
    for (auto [conn, dir, source, weighing] :
         {std::tuple{&programDb, program->dir(), "zorb.sql", false},
          std::tuple{&weighingDb, weighing->dir(), "merleg.sql", true}}) {
        // Both VX rows are set to "0" before the script runs a second time, as after a first run
        // that broke off.
        SetTableValue(*conn, QStringLiteral("VX"), QStringLiteral("up.n"), QStringLiteral("0"), true);
        SetTableValue(*conn, QStringLiteral("VX"), QStringLiteral("up.s"), QStringLiteral("0"), true);
        // The whole script runs again on a database that already holds its tables, rows and keys.
        BuildFromScript(*conn, dir, {SqlSource(source)}, weighing);
    }
    // After the rerun: all columns are still there, keys are still generated, and THISTORYHEAD has
    // exactly one row. The expected "1/0/" is a count of 1, a highest HISTID of 0 and an empty
    // HASH text; a NULL HASH would turn the whole concatenation into NULL.
    ExpectTables(programDb, ProgramTables());
    ExpectTables(weighingDb, WeighingTables());
    EXPECT_GT(RunStatement(weighingDb, QStringLiteral("INSERT INTO TMERLEG (FRSZ) VALUES ('B') RETURNING MERLEGID"),
                           QStringLiteral("MERLEGID"), true),
              0);
    // The ticket history's head is one row, at the chain's start, however often the script ran.
    EXPECT_EQ(SingleValue(weighingDb, {QStringLiteral("SELECT COUNT(*) || '/' || MAX(HISTID) || '/' || MAX(HASH) "
                                                      "FROM THISTORYHEAD"), {}})
                  .toString(),
              QStringLiteral("1/0/"));
}

// Two stations close tickets at the same moment: both read the highest number of the year,
// both try to give the next one. The database takes the first and refuses the second.
TEST_P(Schema, TwoStationsCannotGiveTheSameTicketOrDeliveryNoteNumber)
{
    // A second connection to the same weighing database stands for another station.
    SqlConnection second;
    AttachSecond(second);
    // A short lock timeout, so waiting on the first station's uncommitted change ends in an error
    // instead of blocking the test.
    second.db().setLockTimeout(1);

    auto newTicket = [](SqlConnection& c) {
        return RunStatement(c, QStringLiteral("INSERT INTO TMERLEG (FRSZ) VALUES ('X') RETURNING MERLEGID"),
                            QStringLiteral("MERLEGID"), true);
    };
    // Four open tickets, two made from each connection; a and c are closed from the first station,
    // b and d from the second.
    const qint64 a = newTicket(weighingDb);
    const qint64 b = newTicket(second);
    const qint64 c = newTicket(weighingDb);
    const qint64 d = newTicket(second);

    // The next number is the year's highest MSRSZ plus one; the year is fixed at 2026, so the
    // result is independent of today's date.
    auto nextNumber = [](SqlConnection& conn) {
        return LookupValue(conn, QStringLiteral("SELECT COALESCE(MAX(MSRSZ), 0) + 1 AS N FROM TMERLEG WHERE MEV = :y"),
                           QStringLiteral("y"), 2026, QStringLiteral("N"))
            .toLongLong();
    };
    // Passes false to RunStatement, unlike the other helpers, and the test commits or rolls back
    // explicitly afterwards.
    auto close = [](SqlConnection& conn, qint64 id, qint64 number) {
        SqlCommand cmd{QStringLiteral("UPDATE TMERLEG SET MEV = 2026, MSRSZ = ?, FLAG = 'C', "
                                      "PRINTIDO = CURRENT_TIMESTAMP WHERE MERLEGID = ?"),
                       {number, id}};
        RunStatement(conn, cmd, {}, false);
    };

    // Both read before either writes.
    const qint64 n1 = nextNumber(weighingDb);
    // The database is fresh, so both stations compute 1 here.
    const qint64 n2 = nextNumber(second);
    ASSERT_EQ(n1, n2);
    close(weighingDb, a, n1);
    // The first station's number 1 is committed before the second tries to use it.
    weighingDb.transaction().commit();
    // Ticket b asks for the same year and number 1 and is refused by the database.
    EXPECT_THROW(close(second, b, n2), fb::FbError);
    // Rolls back the failed work so the second connection can go on.
    second.transaction().rollback();

    // The same while the first station's closing is not yet committed: the second waits
    // for it (up to its lock timeout) and is refused.
    const qint64 n3 = nextNumber(weighingDb);
    {
        // Runs in the first connection's transaction and leaves it open; the statement object ends
        // at the closing brace, but the change stays uncommitted.
        fb::Statement pending(weighingDb.transaction());
        pending.prepare(QStringLiteral("UPDATE TMERLEG SET MEV = 2026, MSRSZ = ?, FLAG = 'C' "
                                       "WHERE MERLEGID = ?"));
        pending.bindAll({n3, c});
        pending.execute();
    }
    // Ticket d asks for number 2, which c holds in the still-open transaction. The second station
    // waits up to its lock timeout and is refused.
    EXPECT_THROW(close(second, d, n3), fb::FbError);
    second.transaction().rollback();
    // Only now is c's number 2 committed.
    weighingDb.transaction().commit();

    // Trace: a got 1, b was refused, c got 2, d was refused, so exactly two tickets carry FLAG
    // 'C'.
    EXPECT_EQ(LookupValue(weighingDb,
                          QStringLiteral("SELECT COUNT(*) AS N FROM TMERLEG WHERE FLAG = :f"),
                          QStringLiteral("f"), QStringLiteral("C"), QStringLiteral("N"))
                  .toInt(),
              2);

    // Delivery notes: the second station's copy of the same number is refused.
    auto note = [](SqlConnection& conn, qint64 id, const char* number) {
        SqlCommand cmd{QStringLiteral("UPDATE TMERLEG SET SZALLIDC = ?, SZALLIDO = CURRENT_TIMESTAMP "
                                      "WHERE MERLEGID = ?"),
                       {QString::fromLatin1(number), id}};
        // Unlike close, this helper passes true to RunStatement.
        RunStatement(conn, cmd, {}, true);
    };
    note(weighingDb, a, "SZ-0042/A");
    // The same delivery-note text on another ticket is refused, even though it comes from the
    // other station.
    EXPECT_THROW(note(second, c, "SZ-0042/A"), fb::FbError);
    second.transaction().rollback();
    // A different text succeeds after the rollback.
    note(second, c, "SZ-0043/A");
    // Voiding keeps the number; restoring it again is no second number.
    RunStatement(weighingDb, SqlCommand{QStringLiteral("UPDATE TMERLEG SET FLAG = 'D' WHERE MERLEGID = ?"), {a}}, {}, true);
    RunStatement(weighingDb, SqlCommand{QStringLiteral("UPDATE TMERLEG SET FLAG = 'C' WHERE MERLEGID = ?"), {a}}, {}, true);
    // Open tickets share 0/0 and an empty delivery note.
    EXPECT_NO_THROW(newTicket(second));
    // Giving every open ticket the same empty delivery note must not conflict.
    EXPECT_NO_THROW(RunStatement(second, QStringLiteral("UPDATE TMERLEG SET SZALLIDC = '' WHERE FLAG = ''"), {}, true));
}

// The lambda names each instantiation after its target, so failures show which engine ran.
INSTANTIATE_TEST_SUITE_P(Targets, Schema,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         [](const auto& info) { return std::string(fbtest::TargetName(info.param)); });

} // namespace
