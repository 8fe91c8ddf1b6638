/*
 * Checks the SQL toolkit in two layers: pure statement shaping with no database (list queries,
 * insert and update building, LIKE filters, quoting, number text, named parameters), then the
 * connection-bound helpers on the parameterised ToolkitTest fixture. The fixture supplies conn and
 * tmp, and each TEST_P runs once per target. Database cases cover RETURNING keys, results for
 * missing rows, and verbatim round trips of awkward texts. They also cover commit versus
 * commit-retaining visibility from a second connection, rollback after failures, all-or-none
 * batches, a statement log with SQL but no bound values, and an own statement nested in a row
 * handler.
 */
#include "support/sqlkit_fixture.h"

#include "common/inifile.h"
#include "core/params.h"
#include "core/sqlkit.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zorb;
using sqlkittest::ToolkitTest;

namespace {

// Texts that would change a statement if they were spliced into it.
const QStringList kNastyTexts = {
    QStringLiteral("O'Neil"),
    QStringLiteral("x'; DELETE FROM VX;--"),
    QStringLiteral("' OR '1'='1"),
    QStringLiteral("árvíztűrő tükörfúrógép ŐŰ – ő/ű"),
    QStringLiteral("\"quoted\" :kod ? \\ %_"),
};

// --- shapes (no database) -------------------------------------------------------------------

TEST(SqlShapes, ComposeList)
{
    // One row of the table: the filter and order inputs and the full SQL that ComposeList must
    // produce for them.
    struct Case
    {
        QString filter;
        QString order;
        bool ascending;
        QString expected;
    };
    // The base text appears in both the inputs and the expectations, so each expected string only
    // spells out what is appended: WHERE before ORDER BY, with the direction word taken from
    // ascending.
    const QString base = QStringLiteral("SELECT * FROM TMERLEG M");
    // The first case passes ascending=true with no order column and still expects the bare base:
    // the flag matters only when a column is given. The third case shows a qualified name such as
    // M.CRIDO passes as a column.
    const Case cases[] = {
        {{}, {}, true, base},
        {{}, QStringLiteral("CRIDO"), false, base + QStringLiteral(" ORDER BY CRIDO DESC")},
        {{}, QStringLiteral("M.CRIDO"), true, base + QStringLiteral(" ORDER BY M.CRIDO ASC")},
        {QStringLiteral("MEV=?"), {}, true, base + QStringLiteral(" WHERE MEV=?")},
        {QStringLiteral("MEV=?"), QStringLiteral("MSRSZ"), true,
         base + QStringLiteral(" WHERE MEV=? ORDER BY MSRSZ ASC")},
    };
    for (const Case& c : cases) {
        // A single parameter (2024) is attached exactly when there is a filter, so the size check
        // below shows ComposeList passes the filter's values through, neither dropping nor adding
        // any.
        ListQuery q{base, c.filter, c.filter.isEmpty() ? QVariantList{} : QVariantList{2024},
                    c.order, c.ascending};
        const SqlCommand cmd = ComposeList(q);
        EXPECT_EQ(cmd.sql, c.expected);
        EXPECT_EQ(cmd.params.size(), c.filter.isEmpty() ? 0 : 1);
    }
    // An order column is a name, never a piece of SQL.
    for (const char* bad : {"CRIDO; DELETE FROM TMERLEG", "CRIDO DESC--", "1=1)", "'x'"}) {
        // Filter and parameters are empty here, so only the order-column check can throw.
        ListQuery q{base, {}, {}, QString::fromUtf8(bad), true};
        // Each text is rejected with std::invalid_argument instead of being appended; the streamed
        // text names the case that failed.
        EXPECT_THROW(ComposeList(q), std::invalid_argument) << bad;
    }
}

// The placeholder is searched for as "@LANG@" but written as "@lang@" in the query, so the
// replacement must match without regard to case, and the ORDER BY is appended after it.
TEST(SqlShapes, ComposeListReplacingIgnoresCase)
{
    ListQuery q{QStringLiteral("SELECT P.KOD, L.NEV FROM TPAR P LEFT JOIN TLANG@lang@ L ON L.KOD=P.KOD"),
                {}, {}, QStringLiteral("P.KOD"), true};
    const SqlCommand cmd = ComposeListReplacing(q, {QStringLiteral("@LANG@")}, {QStringLiteral("EN")});
    EXPECT_EQ(cmd.sql, QStringLiteral("SELECT P.KOD, L.NEV FROM TPAR P LEFT JOIN TLANGEN L ON L.KOD=P.KOD "
                                      "ORDER BY P.KOD ASC"));
}

TEST(SqlShapes, BuildStatementAndFilters)
{
    FieldList f;
    f.add(QStringLiteral("USERNEV"), QStringLiteral("X"));
    f.add(QStringLiteral("AKTIV"), 1);
    f.add(QStringLiteral("USERTELJES"), QVariant()); // NULL travels as the empty text
    // One "?" per field, in the order the fields were added; the trailing text follows after a
    // single space.
    SqlCommand ins = BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"), f, QStringLiteral("RETURNING USERID"));
    EXPECT_EQ(ins.sql, QStringLiteral("INSERT INTO TUSER (USERNEV,AKTIV,USERTELJES) VALUES (?,?,?) RETURNING USERID"));
    EXPECT_EQ(ins.params, (QVariantList{QStringLiteral("X"), 1, QString()}));
    // Checked on its own: the third value must be a non-null variant holding an empty string, not
    // a null variant.
    EXPECT_FALSE(ins.params[2].isNull());

    // For an update the extra values ({5}) come after the field values, so the WHERE placeholder
    // is the fourth one and index 3 holds 5.
    SqlCommand upd = BuildStatement(SqlKind::Update, QStringLiteral("TUSER"), f,
                                    QStringLiteral("WHERE USERID=?"), {5});
    EXPECT_EQ(upd.sql, QStringLiteral("UPDATE TUSER SET USERNEV=?, AKTIV=?, USERTELJES=? WHERE USERID=?"));
    EXPECT_EQ(upd.params.size(), 4);
    EXPECT_EQ(upd.params[3], QVariant(5));

    // Field and table names are checked as identifiers; values are never checked, since they
    // always travel as parameters.
    FieldList bad;
    bad.add(QStringLiteral("A) VALUES ('x');--"), 1);
    EXPECT_THROW(BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"), bad), std::invalid_argument);
    EXPECT_THROW(BuildStatement(SqlKind::Insert, QStringLiteral("TUSER; DROP"), f), std::invalid_argument);

    // Both the column and the pattern are wrapped in UPPER for a case-insensitive match; the
    // pattern, quote and % included, is a parameter and never part of the text.
    const SqlCondition like = LikeFilter(QStringLiteral("PARTNERNEV"), QStringLiteral("O'N%"));
    EXPECT_EQ(like.text, QStringLiteral("(UPPER(PARTNERNEV) LIKE UPPER(?))"));
    EXPECT_EQ(like.params, QVariantList{QStringLiteral("O'N%")});
    // joined puts each side in its own parentheses and joins them with AND, so the already
    // parenthesised LIKE ends up doubled; the parameters are concatenated left then right.
    const SqlCondition both = like.joined(SqlCondition{QStringLiteral("AKTIV=?"), {1}});
    EXPECT_EQ(both.text, QStringLiteral("((UPPER(PARTNERNEV) LIKE UPPER(?))) AND (AKTIV=?)"));
    EXPECT_EQ(both.params.size(), 2);
    // Joining with an empty condition returns the other text as is, without an empty "AND ()".
    EXPECT_EQ(like.joined(SqlCondition{}).text, like.text);
}

// QuoteSql builds literal text for display: inner quotes are doubled ("O'Neil" gives 'O''Neil'),
// an empty or null text gives '', and numbers are quoted too.
TEST(SqlShapes, QuotingForDisplayAndNumbers)
{
    EXPECT_EQ(QuoteSql(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    EXPECT_EQ(QuoteSql(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuoteSql(qint64(42)), QStringLiteral("'42'"));
    EXPECT_EQ(QuoteSqlVariant(QVariant()), QStringLiteral("''"));
    // FloatSqlText turns typed number text into SQL decimal text: the comma becomes a dot,
    // ordinary and no-break spaces are removed, and trailing zeros stay (" 1 234,50 " gives
    // "1234.50").
    const std::pair<QString, QString> floats[] = {
        {QStringLiteral("12,5"), QStringLiteral("12.5")},
        {QStringLiteral(" 1 234,50 "), QStringLiteral("1234.50")},
        {QStringLiteral("1\u00a0234,5"), QStringLiteral("1234.5")},
        {QStringLiteral("-0.25"), QStringLiteral("-0.25")},
    };
    for (const auto& [in, out] : floats)
        EXPECT_EQ(FloatSqlText(in), out) << in.toStdString();
    EXPECT_EQ(FloatSqlText(12.5), QStringLiteral("12.5"));
    // A whole double loses its ".0", and a date-time comes out as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(VariantToText(QVariant(3.0)), QStringLiteral("3"));
    EXPECT_EQ(VariantToText(QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))),
              QStringLiteral("2024-01-02 03:04:05"));
}

// --- on a database ---------------------------------------------------------------------------

TEST_P(ToolkitTest, RunStatementReturnsTheReturningKey)
{
    FieldList f;
    f.add(QStringLiteral("USERNEV"), QStringLiteral("ELSO"));
    f.add(QStringLiteral("AKTIV"), QStringLiteral("1")); // a text into SMALLINT, as the program sends it
    const SqlCommand ins = BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"), f, QStringLiteral("RETURNING USERID"));
    // The named column is read from the RETURNING row; 1 because this is the first row in the
    // fixture's TUSER.
    const qint64 first = RunStatement(conn, ins, QStringLiteral("USERID"));
    EXPECT_EQ(first, 1);
    // The key column name is matched without regard to case ("userid" finds USERID).
    EXPECT_EQ(RunStatement(conn, ins, QStringLiteral("userid"), true), 2);
    // A name that is not among the returned columns gives -1, yet the insert still happens: the
    // count of 4 below includes this row.
    EXPECT_EQ(RunStatement(conn, ins, QStringLiteral("NOSUCH")), -1);
    // Without a key name the result is 0, again after inserting the row.
    EXPECT_EQ(RunStatement(conn, ins), 0);

    FieldList u;
    u.add(QStringLiteral("USERNEV"), QStringLiteral("MASODIK"));
    // The WHERE value (first) follows the one field value, matching the placeholder order
    // BuildStatement produces for updates.
    RunStatement(conn, BuildStatement(SqlKind::Update, QStringLiteral("TUSER"), u, QStringLiteral("WHERE USERID=?"), {first}),
                 {}, true);
    // LookupValue binds one named parameter (:id here) and returns the column named by its last
    // argument.
    EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT USERNEV FROM TUSER WHERE USERID=:id"), QStringLiteral("id"),
                          first, QStringLiteral("USERNEV")),
              QVariant(QStringLiteral("MASODIK")));
    // 4 = the four inserts above (keys 1 and 2, the -1 case and the 0 case), all with HIDDEN equal
    // to 0.
    EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT COUNT(*) AS N FROM TUSER WHERE HIDDEN=:h"), QStringLiteral("h"),
                          0, QStringLiteral("N")).toInt(), 4);
}

TEST_P(ToolkitTest, MissingRowsGiveTheDocumentedResults)
{
    // A lookup that finds no row returns an Int variant holding 1, not a null variant.
    const QVariant missing = LookupValue(conn, QStringLiteral("SELECT USERNEV FROM TUSER WHERE USERID=:id"),
                                         QStringLiteral("id"), 999, QStringLiteral("USERNEV"));
    EXPECT_EQ(missing.typeId(), QMetaType::Int);
    EXPECT_EQ(missing.toInt(), 1);
    // For missing keys, the text readers give an empty string and ReadFileBlob an empty optional.
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("VX"), QStringLiteral("nosuch")), QString());
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("nosuch")), QString());
    EXPECT_FALSE(ReadFileBlob(conn, QStringLiteral("nosuch.txt")).has_value());
    // On a missing file ReadFileLines returns false and leaves the list as it was, so the preset
    // "kept" survives.
    QStringList lines{QStringLiteral("kept")};
    EXPECT_FALSE(ReadFileLines(conn, QStringLiteral("nosuch.txt"), lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
}

TEST_P(ToolkitTest, HostileTextsTravelVerbatimThroughEveryHelper)
{
    // One store serves every pass: WriteParam updates it in memory as well as in TPAR, checked
    // separately below.
    ParamStore store;
    for (const QString& text : kNastyTexts) {
        SCOPED_TRACE(text.toStdString());
        // VX, key and value.
        SetTableValue(conn, QStringLiteral("VX"), text, text);
        EXPECT_EQ(GetTableValue(conn, QStringLiteral("VX"), text), text);
        WriteStateValue(conn, QStringLiteral("k"), text);
        EXPECT_EQ(ReadStateValue(conn, QStringLiteral("k")), text);
        // TPAR through WriteParam and LoadTable.
        WriteParam(conn, &store, text.left(50), text, text);
        ParamStore loaded;
        // A fresh store loaded from the table shows the value reached TPAR, not only the in-memory
        // store.
        LoadTable(conn, QStringLiteral("TPAR"), loaded);
        EXPECT_EQ(loaded.readText(text.left(50)), text);
        EXPECT_EQ(store.readText(text.left(50)), text);
        // Insert and update statements, a lookup by the text and a LIKE filter.
        FieldList f;
        f.add(QStringLiteral("USERNEV"), text.left(50));
        const qint64 id = RunStatement(conn, BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"), f,
                                                            QStringLiteral("RETURNING USERID")),
                                       QStringLiteral("USERID"), true);
        // The text itself is the bound lookup key, so a text with quotes or "--" must still find
        // exactly the row inserted above.
        EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT USERID FROM TUSER WHERE USERNEV=:n"), QStringLiteral("n"),
                              text.left(50), QStringLiteral("USERID")).toLongLong(), id);
        // A text blob (a movement kind's definition).
        FieldList m;
        // Only the short name is cut (8 characters); DEF takes the full text as a text blob.
        m.add(QStringLiteral("ROVIDNEV"), text.left(8));
        m.add(QStringLiteral("HOSSZUNEV"), text.left(50));
        m.add(QStringLiteral("DEF"), text);
        const qint64 mnem = RunStatement(conn, BuildStatement(SqlKind::Insert, QStringLiteral("TMNEM"), m,
                                                              QStringLiteral("RETURNING MNEMID")),
                                         QStringLiteral("MNEMID"), true);
        EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT DEF FROM TMNEM WHERE MNEMID=:id"), QStringLiteral("id"),
                              mnem, QStringLiteral("DEF")).toString(), text);
        FieldList u;
        u.add(QStringLiteral("USERTELJES"), text);
        // Keyed by the user name; USERTELJES receives the full text that the LIKE filter searches
        // next.
        RunStatement(conn, BuildStatement(SqlKind::Update, QStringLiteral("TUSER"), u, QStringLiteral("WHERE USERNEV=?"),
                                          {text.left(50)}), {}, true);
        ListQuery q{QStringLiteral("SELECT USERID, USERTELJES FROM TUSER"), {}, {}, QStringLiteral("USERID"), true};
        // The pattern is the text itself; its own % and _ act as wildcards, but they still match
        // the stored text, and ordering by USERID makes the first row this pass's row.
        q.setFilter(LikeFilter(QStringLiteral("USERTELJES"), text));
        const SqlCommand list = ComposeList(q);
        // The composed query is run by hand on the connection's transaction, which checks that
        // bindAll takes ComposeList's parameters in placeholder order.
        fb::Statement st(conn.transaction());
        st.prepare(list.sql);
        st.bindAll(list.params);
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(QStringLiteral("USERID")).toLongLong(), id);
        EXPECT_EQ(st.value(QStringLiteral("USERTELJES")).toString(), text);
        st.close();
        // TFILE.
        RunStatement(conn, SqlCommand{QStringLiteral("UPDATE OR INSERT INTO TFILE (KOD, ERTEK) VALUES (?, ?)"),
                                      {text, text + QStringLiteral("\r\nline2")}}, {}, true);
        QStringList lines;
        EXPECT_TRUE(ReadFileLines(conn, text, lines));
        EXPECT_EQ(lines, (QStringList{text, QStringLiteral("line2")}));
    }
    // Nothing was dropped or emptied on the way.
    EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT COUNT(*) AS N FROM VX WHERE KOD<>:k"), QStringLiteral("k"),
                          QStringLiteral("k"), QStringLiteral("N")).toInt(), kNastyTexts.size());
    // "1=:one" turns the one-parameter LookupValue into a plain count: one TUSER row per text.
    EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT COUNT(*) AS N FROM TUSER WHERE 1=:one"), QStringLiteral("one"),
                          1, QStringLiteral("N")).toInt(), kNastyTexts.size());
}

TEST_P(ToolkitTest, FilesReadAsBytesAndIni)
{
    // All 256 byte values go in, so any text conversion on the way would show up as a mismatch.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // Wrapping the bytes in fb::BlobBytes is how raw bytes are bound here, unlike the QString
    // values used for text.
    RunStatement(conn, SqlCommand{QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES (?, ?)"),
                                  {QStringLiteral("logo.bmp"), QVariant::fromValue(fb::BlobBytes{bytes})}}, {}, true);
    EXPECT_EQ(ReadFileBlob(conn, QStringLiteral("logo.bmp")).value_or(QByteArray()), bytes);

    RunStatement(conn, SqlCommand{QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES (?, ?)"),
                                  {QStringLiteral("x.ini"), QStringLiteral("[a]\r\nb=Ő – ű\r\n[c]\r\nd=1\r\n")}}, {}, true);
    // The preset [old] section must be gone afterwards: ReadFileIni replaces the contents rather
    // than merging into them.
    IniFile ini;
    ini.setText(QStringLiteral("[old]\nx=1\n"));
    EXPECT_TRUE(ReadFileIni(conn, QStringLiteral("x.ini"), ini));
    // Section and key names are looked up without regard to case ("A", "B" find [a] b).
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("Ő – ű"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("c"), QStringLiteral("d"), 0), 1);
    EXPECT_FALSE(ini.hasSection(QStringLiteral("old")));
}

TEST_P(ToolkitTest, CommitFlagsAndVisibilityFromAnotherConnection)
{
    SqlConnection other;
    // A second connection on the same database file, with a transaction of its own.
    tmp->attach(other.db());
    // Commit retaining: the row is visible elsewhere while conn's transaction stays active.
    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("a"), QStringLiteral("1")); // commit retaining
    EXPECT_TRUE(conn.transaction().isActive());
    // With its last argument true, GetTableValue leaves no active transaction on other, as the
    // next check shows.
    EXPECT_EQ(GetTableValue(other, QStringLiteral("VX"), QStringLiteral("a"), true), QStringLiteral("1"));
    EXPECT_FALSE(other.transaction().isActive());
    // A full commit: conn ends with no active transaction.
    WriteStateValue(conn, QStringLiteral("a"), QStringLiteral("2")); // commit
    EXPECT_FALSE(conn.transaction().isActive());
    EXPECT_EQ(ReadStateValue(other, QStringLiteral("a")), QStringLiteral("2"));
}

TEST_P(ToolkitTest, AFailedStatementLeavesTheConnectionUsable)
{
    WriteStateValue(conn, QStringLiteral("a"), QStringLiteral("1"));
    // try/catch instead of EXPECT_THROW so that the error's text can be checked as well.
    try {
        RunStatement(conn, SqlCommand{QStringLiteral("INSERT INTO VX (KOD, ERTEK) VALUES (?, ?)"),
                                      {QStringLiteral("a"), QStringLiteral("dup")}});
        FAIL() << "duplicate key accepted";
    } catch (const fb::FbError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    // The overload that takes only SQL text fails the same way, with fb::FbError.
    EXPECT_THROW(RunStatement(conn, QStringLiteral("SELECT * FROM NOSUCH")), fb::FbError);
    // The value committed before both failures is still there, and the write after them succeeds.
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("a")), QStringLiteral("1"));
    WriteStateValue(conn, QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("b")), QStringLiteral("2"));
}

TEST_P(ToolkitTest, CommandsRunTogetherTakeEffectAllOrNone)
{
    // A schema change and a row in one commit (an upgrade step and its counter).
    ExecuteTogether(conn, {{QStringLiteral("CREATE TABLE TOGETHER (N INTEGER)"), {}},
                           {QStringLiteral("UPDATE OR INSERT INTO VX (KOD, ERTEK) VALUES (?, ?)"),
                            {QStringLiteral("step"), QStringLiteral("1")}}});
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("step")), QStringLiteral("1"));
    // The last command fails: the first one is gone with it.
    EXPECT_THROW(ExecuteTogether(conn, {{QStringLiteral("INSERT INTO TOGETHER (N) VALUES (?)"), {7}},
                                        {QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"), {}}}),
                 fb::FbError);
    EXPECT_FALSE(conn.transaction().isActive());
    // Zero rows: the insert of 7 was undone together with the failing insert, and no transaction
    // is left open.
    EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM TOGETHER"), {}}).toInt(), 0);
}

TEST_P(ToolkitTest, AReopenedConnectionKeepsWorking)
{
    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("a"), QStringLiteral("kept"));
    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("b"), QStringLiteral("pending"));
    // Run straight on the shared statement, so no helper commits it.
    conn.statement().prepare(QStringLiteral("UPDATE VX SET ERTEK='lost' WHERE KOD='a'"));
    conn.statement().execute(); // not committed when the connection closes
    conn.close();
    EXPECT_FALSE(conn.db().isOpen());
    // The same SqlConnection object is attached again after close.
    tmp->attach(conn.db());
    // "kept", not "lost": the uncommitted update was dropped at close, while both commit-retaining
    // writes survived.
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("a")), QStringLiteral("kept"));
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("b")), QStringLiteral("pending"));
}

TEST_P(ToolkitTest, StatementLogHoldsTheTextButNoValues)
{
    const QString log = tmp->dir() + QStringLiteral("/zorb.log");
    conn.setStatementLog(log);
    RunStatement(conn, SqlCommand{QStringLiteral("INSERT INTO TUSER (USERNEV) VALUES (?)"), {QStringLiteral("secret-pw")}},
                 {}, true);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The statement sits on a CRLF-ended line of its own, right after a line ending in ") "; the
    // bound value is written nowhere.
    EXPECT_TRUE(text.contains(") \r\nINSERT INTO TUSER (USERNEV) VALUES (?)\r\n")) << text.constData();
    EXPECT_FALSE(text.contains("secret-pw"));
}

// --- the query helpers -----------------------------------------------------------------------

TEST(SqlShapes, NamedCommandBindsByName)
{
    // Each :name outside quotes becomes "?". Names match without regard to case, so :n and :N both
    // take "A". A name with no value binds NULL, and ':x' inside a string literal stays as it is.
    const SqlCommand cmd = NamedCommand(QStringLiteral("SELECT * FROM TUSER WHERE USERNEV = :n OR USERTELJES = :N "
                                                       "OR MEGJ = :m OR USERNEV = ':x'"),
                                        {{QStringLiteral("n"), QStringLiteral("A")}});
    EXPECT_EQ(cmd.sql, QStringLiteral("SELECT * FROM TUSER WHERE USERNEV = ? OR USERTELJES = ? OR MEGJ = ? "
                                      "OR USERNEV = ':x'"));
    ASSERT_EQ(cmd.params.size(), 3);
    EXPECT_EQ(cmd.params[0], QVariant(QStringLiteral("A")));
    EXPECT_EQ(cmd.params[1], QVariant(QStringLiteral("A")));
    EXPECT_TRUE(cmd.params[2].isNull()); // no value: NULL
    // Supplying a value ("two") that the SQL never uses throws fb::FbError, even though the unused
    // :one alone would only bind NULL.
    EXPECT_THROW(NamedCommand(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 = :one"),
                              {{QStringLiteral("two"), 2}}),
                 fb::FbError);
}

TEST_P(ToolkitTest, QueryHelpersGiveRowsValuesAndReturnedKeys)
{
    // Inserted as B, A, C, so B has key 1, A key 2, C key 3; the sorted result below comes from
    // ORDER BY, not from insertion order.
    for (const char* name : {"B", "A", "C"})
        Execute(conn, {QStringLiteral("INSERT INTO TUSER (USERNEV, AKTIV) VALUES (?, 1)"), {QString::fromLatin1(name)}});
    QStringList names;
    ForEachRow(conn, {QStringLiteral("SELECT USERNEV FROM TUSER WHERE AKTIV = ? ORDER BY USERNEV"), {1}},
               [&](const fb::Statement& row) { names << row.value(0).toString(); });
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // FirstRow copies the first row into a SqlRow. Names follow the column aliases, lookup by name
    // ignores case, and an unknown name gives a null value and has() false.
    const std::optional<SqlRow> b =
        FirstRow(conn, {QStringLiteral("SELECT USERID, USERNEV AS NEV FROM TUSER WHERE USERNEV = ?"), {QStringLiteral("B")}});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->count(), 2);
    EXPECT_EQ(b->name(1), QStringLiteral("NEV"));
    EXPECT_EQ(b->value(QStringLiteral("nev")), QVariant(QStringLiteral("B")));
    // Key 1, since B was inserted first.
    EXPECT_EQ(b->value(0).toLongLong(), 1);
    EXPECT_TRUE(b->value(QStringLiteral("NOSUCH")).isNull());
    EXPECT_FALSE(b->has(QStringLiteral("NOSUCH")));
    EXPECT_EQ(b->toMap().value(QStringLiteral("NEV")), QVariant(QStringLiteral("B")));
    EXPECT_FALSE(FirstRow(conn, {QStringLiteral("SELECT * FROM TUSER WHERE USERID = ?"), {999}}).has_value());

    EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM TUSER"), {}}).toInt(), 3);
    // No row gives a null variant, unlike LookupValue above.
    EXPECT_TRUE(SingleValue(conn, {QStringLiteral("SELECT USERNEV FROM TUSER WHERE USERID = ?"), {999}}).isNull());
    // Execute returns the number of changed rows: B and C, so 2; .commit=true ends the
    // transaction.
    EXPECT_EQ(Execute(conn, {QStringLiteral("UPDATE TUSER SET AKTIV = 0 WHERE USERNEV <> ?"), {QStringLiteral("A")}},
                      {.commit = true}),
              2);
    EXPECT_FALSE(conn.transaction().isActive()); // committed
    // ExecuteReturning reads the named RETURNING column without regard to case; 4 because this is
    // the fourth insert.
    const QVariant key = ExecuteReturning(conn,
                                          {QStringLiteral("INSERT INTO TUSER (USERNEV) VALUES (?) RETURNING USERID"),
                                           {QStringLiteral("D")}},
                                          QStringLiteral("userid"));
    EXPECT_EQ(key.toLongLong(), 4);
    EXPECT_TRUE(conn.transaction().isActive()); // committed with retaining
    // The RETURNING row of a change is the one row of ForEachRow and FirstRow.
    int rows = 0;
    ForEachRow(conn, {QStringLiteral("INSERT INTO TUSER (USERNEV) VALUES ('E') RETURNING USERID, USERNEV"), {}},
               [&](const fb::Statement& row) {
                   ++rows;
                   EXPECT_EQ(row.value(1).toString(), QStringLiteral("E"));
               });
    EXPECT_EQ(rows, 1);
    // E received key 5, the fifth insert, and FirstRow returns it from the UPDATE's RETURNING row.
    EXPECT_EQ(FirstRow(conn, {QStringLiteral("UPDATE TUSER SET AKTIV = 1 WHERE USERNEV = 'E' RETURNING USERID"), {}})
                  ->value(0)
                  .toLongLong(),
              5);
}

TEST_P(ToolkitTest, EveryHelperWritesItsStatementToTheLog)
{
    const QString log = tmp->dir() + QStringLiteral("/zorb.log");
    conn.setStatementLog(log);
    ParamStore store;
    Execute(conn, {QStringLiteral("INSERT INTO TUSER (USERNEV) VALUES (?)"), {QStringLiteral("secret-pw")}});
    ForEachRow(conn, {QStringLiteral("SELECT USERNEV FROM TUSER"), {}}, [](const fb::Statement&) {});
    // Asking FirstRow for its own statement still writes the statement to the log.
    FirstRow(conn, {QStringLiteral("SELECT USERID FROM TUSER"), {}}, {.ownStatement = true});
    SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM VX"), {}});
    GetTableValue(conn, QStringLiteral("VX"), QStringLiteral("a"));
    LookupValue(conn, QStringLiteral("SELECT COUNT(*) AS N FROM TPAR WHERE KOD = :k"), QStringLiteral("k"),
                QStringLiteral("x"), QStringLiteral("N"));
    ReadFileBlob(conn, QStringLiteral("x.txt"));
    LoadTable(conn, QStringLiteral("TPAR"), store);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Each expected text must stand between CRLFs as a whole line, including the SQL the helpers
    // build themselves: GetTableValue, LookupValue's :k turned into "?", ReadFileBlob and
    // LoadTable.
    for (const char* sql : {"INSERT INTO TUSER (USERNEV) VALUES (?)", "SELECT USERNEV FROM TUSER", "SELECT USERID FROM TUSER",
                            "SELECT COUNT(*) FROM VX", "SELECT ERTEK FROM VX WHERE KOD=?",
                            "SELECT COUNT(*) AS N FROM TPAR WHERE KOD = ?", "SELECT ERTEK FROM TFILE WHERE KOD=?",
                            "SELECT * FROM TPAR"})
        EXPECT_TRUE(text.contains(QByteArray("\r\n") + sql + "\r\n")) << sql;
    EXPECT_FALSE(text.contains("secret-pw"));
}

TEST_P(ToolkitTest, AFailureRollsBackAndIsRethrownOnEitherStatement)
{
    // Each pass runs the same steps once on the shared statement and once on an own statement.
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own statement" : "shared statement");
        // Resets 'a' to a committed 1 so that both passes start from the same state.
        WriteStateValue(conn, QStringLiteral("a"), QStringLiteral("1"));
        // The refused statement takes nothing with it and leaves no transaction open.
        EXPECT_THROW(Execute(conn, {QStringLiteral("INSERT INTO VX (KOD, ERTEK) VALUES (?, ?)"),
                                    {QStringLiteral("a"), QStringLiteral("dup")}},
                             {.ownStatement = own}),
                     fb::FbError);
        // The refused insert was rolled back, and no transaction stays open.
        EXPECT_FALSE(conn.transaction().isActive());
        // A row handler that throws: the error comes through, the work since the last commit goes.
        Execute(conn, {QStringLiteral("UPDATE VX SET ERTEK = ? WHERE KOD = ?"), {QStringLiteral("2"), QStringLiteral("a")}});
        conn.statement().prepare(QStringLiteral("UPDATE VX SET ERTEK = 'pending' WHERE KOD = 'a'"));
        conn.statement().execute(); // not committed
        // The handler's std::runtime_error reaches the caller with the same type, after the
        // rollback.
        EXPECT_THROW(ForEachRow(conn, {QStringLiteral("SELECT KOD FROM VX"), {}},
                                [](const fb::Statement&) { throw std::runtime_error("handler"); }, {.ownStatement = own}),
                     std::runtime_error);
        EXPECT_FALSE(conn.transaction().isActive());
        EXPECT_EQ(ReadStateValue(conn, QStringLiteral("a")), QStringLiteral("2"));
        // VX still holds a single row: the refused duplicate added nothing.
        EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM VX"), {}}, {.ownStatement = own}).toInt(), 1);
        WriteStateValue(conn, QStringLiteral("a"), QStringLiteral("1"));
    }
}

TEST_P(ToolkitTest, AnOwnStatementRunsInsideARowHandlerOfTheSharedOne)
{
    for (const char* name : {"A", "B", "C"}) {
        Execute(conn, {QStringLiteral("INSERT INTO TUSER (USERNEV) VALUES (?)"), {QString::fromLatin1(name)}});
        // Each user name is also a VX key whose value is the name in lower case.
        SetTableValue(conn, QStringLiteral("VX"), QString::fromLatin1(name), QString::fromLatin1(name).toLower());
    }
    QStringList seen;
    // The inner query asks for its own statement, so the shared statement, still stepping through
    // TUSER, is not reused inside the handler; the values come back in USERID order.
    ForEachRow(conn, {QStringLiteral("SELECT USERNEV FROM TUSER ORDER BY USERID"), {}}, [&](const fb::Statement& row) {
        seen << SingleValue(conn, {QStringLiteral("SELECT ERTEK FROM VX WHERE KOD = ?"), {row.value(0)}},
                            {.ownStatement = true})
                    .toString();
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// Every TEST_P above runs twice, once on the embedded engine and once on a server, named by
// TargetParamName.
INSTANTIATE_TEST_SUITE_P(Targets, ToolkitTest,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         sqlkittest::TargetParamName);

} // namespace
