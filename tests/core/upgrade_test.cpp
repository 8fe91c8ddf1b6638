// Upgrade scripts: the line encoding, the source splitter of the build tool, and script
// runs on real embedded databases (counters, the size rule, "|" statements, blob
// references, failures, setup.ini).

#include "common/codepage.h"
#include "core/datafile.h"
#include "core/setupini.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "support/fbtestdb.h"
#include "support/testutil.h"
#include "tools/upgradeencoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace zorb;

namespace {

// --- encoding ----------------------------------------------------------------------------

struct DecodeCase
{
    // The encoded script line as typed.
    const char* line;
    // The bytes it must decode to.
    QByteArray bytes;
};

// Digits 0-9 then letters stand for 0..34, so a pair spans 0..1224 (U is 30, W is 32: "1W" gives
// 67, "C") and only the low 8 bits are kept; an empty line gives no bytes.
TEST(UpgradeLine, DecodesBase35PairsToCodePage1250Bytes)
{
    const DecodeCase cases[] = {
        {"", QByteArray()},
        {"1U", QByteArray("A")},                // 1*35 + 30 = 65
        {"1u", QByteArray("A")},                // lower case counts as upper case
        {"1U1", QByteArray("A")},               // a single character left over is ignored
        {"1W1U", QByteArray("CA")},
        {"0000", QByteArray(2, '\0')},
        {"YY", QByteArray(1, char(200))},       // 34*35 + 34 = 1224, low 8 bits 200
        {"74", QByteArray(1, char(0xF9))},      // 249: "ů" in code page 1250
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeScriptLineBytes(QString::fromLatin1(c.line)), c.bytes) << c.line;
    // DecodeScriptLine then reads the decoded bytes as code page 1250 text.
    EXPECT_EQ(DecodeScriptLine(QStringLiteral("74")), QStringLiteral("ů"));
}

// Each byte becomes exactly one pair, so 256 bytes give 512 characters, and decoding, in either
// letter case, gives the bytes back.
TEST(UpgradeLine, EncodingIsTheInverseForEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString line = EncodeScriptLine(all);
    EXPECT_EQ(line.size(), 512);
    EXPECT_EQ(DecodeScriptLineBytes(line), all);
    EXPECT_EQ(DecodeScriptLineBytes(line.toLower()), all);

    const QString text = QStringLiteral("UPDATE T SET N='őű – Ţ' WHERE K='O''Neil'");
    // Accented letters, the dash and the doubled quote all exist in code page 1250, so the text
    // survives the round trip unchanged.
    EXPECT_EQ(DecodeScriptLine(EncodeStatement(text)), text);
}

TEST(UpgradeLine, RefusesWhatCannotTravel)
{
    // The space falls outside the pair alphabet, so decoding refuses the whole line instead of
    // skipping the character.
    EXPECT_THROW(DecodeScriptLineBytes(QStringLiteral("1U Z")), UpgradeError); // space, Z
    // A character that code page 1250 cannot hold is refused when encoding, not replaced.
    EXPECT_THROW(EncodeStatement(QStringLiteral("SELECT '\u4e2d' FROM X")), UpgradeError);
}

TEST(UpgradeLine, BarRule)
{
    // Only a statement that starts with "|" is rewritten, so a bar inside a literal of an ordinary
    // statement stays.
    EXPECT_EQ(ApplyBarRule(QStringLiteral("SELECT 'a|b' FROM X")), QStringLiteral("SELECT 'a|b' FROM X"));
    // The leading bar is dropped and every other bar becomes CRLF, so "||" leaves an empty line.
    EXPECT_EQ(ApplyBarRule(QStringLiteral("|A|B||C")), QStringLiteral("A\r\nB\r\n\r\nC"));
    const QString longer = QLatin1Char('|') + QString(5000, QLatin1Char('x'));
    // The result is cut to 4096 characters: the 5001-character input gives 4096.
    EXPECT_EQ(ApplyBarRule(longer).size(), 4096);
}

TEST(UpgradeLine, BlobReferencesBecomeNamedParameters)
{
    QList<BlobReference> refs;
    // Each ":blobdata;file;section;name;" becomes ":name", and its file, section and name are
    // recorded in order of appearance.
    const QString sql = ReplaceBlobReferences(
        QStringLiteral("UPDATE TFILE SET ERTEK=:blobdata;d/a.dat;s1;logo; WHERE KOD='x' "
                       "OR ERTEK=:blobdata;b.dat;S2;n2;"),
        &refs);
    EXPECT_EQ(sql, QStringLiteral("UPDATE TFILE SET ERTEK=:logo WHERE KOD='x' OR ERTEK=:n2"));
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0].file, QStringLiteral("d/a.dat"));
    EXPECT_EQ(refs[0].section, QStringLiteral("s1"));
    EXPECT_EQ(refs[0].name, QStringLiteral("logo"));
    EXPECT_EQ(refs[1].file, QStringLiteral("b.dat"));
    // A reference without its closing ";" throws UpgradeError, even when no list is passed.
    EXPECT_THROW(ReplaceBlobReferences(QStringLiteral("X=:blobdata;f;s;n"), nullptr), UpgradeError);
}

TEST(UpgradeSource, SplitsStatementsAndKeepsPsqlLines)
{
    const QString src = QStringLiteral(
        "-- comment\n"
        "CREATE TABLE A (\n  N INTEGER\n);\n"
        "\n"
        "INSERT INTO A VALUES (1); \n"
        "COMMIT;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER A_BI FOR A BEFORE INSERT\nAS\nBEGIN\n  -- inner comment\n"
        "  NEW.N = 2;\nEND^\n"
        "SET TERM ; ^\n"
        "UPDATE A SET N = 3;\n");
    // Lines starting with "--", COMMIT and both SET TERM lines give no statement. A plain
    // statement's lines are joined with single spaces and lose the ";", while the trigger body
    // keeps its newlines up to "^", minus its inner comment line.
    const QStringList st = SplitSqlSource(src);
    ASSERT_EQ(st.size(), 4);
    EXPECT_EQ(st[0], QStringLiteral("CREATE TABLE A ( N INTEGER )"));
    EXPECT_EQ(st[1], QStringLiteral("INSERT INTO A VALUES (1)"));
    EXPECT_EQ(st[2], QStringLiteral("CREATE TRIGGER A_BI FOR A BEFORE INSERT\nAS\nBEGIN\n"
                                    "  NEW.N = 2;\nEND"));
    EXPECT_EQ(st[3], QStringLiteral("UPDATE A SET N = 3"));

    // Header lines get a "#" in place of the leading space, followed by one line per statement: 1
    // + 4 = 5 lines.
    const QStringList lines = EncodeScript(st, {QStringLiteral(" title")});
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("# title"));
    // A multi-line statement is stored in bar form: a leading bar and a bar for each newline.
    EXPECT_EQ(DecodeScriptLine(lines[3]), QLatin1Char('|') + QString(st[2]).replace('\n', '|'));

    // Source whose last statement has no ";" is refused.
    EXPECT_THROW(SplitSqlSource(QStringLiteral("SELECT 1 FROM X")), UpgradeError);
    // A multi-line statement that holds a bar of its own is refused, because in bar form that bar
    // would turn into a line break.
    EXPECT_THROW(EncodeScript({QStringLiteral("EXECUTE BLOCK AS\nBEGIN\n  x = 'a|b';\nEND")}),
                 UpgradeError);
}

// --- runs on real databases ------------------------------------------------------------------

QString Enc(const QString& sql)
{
    return EncodeStatement(sql);
}

QString Insert(int n)
{
    // Each encoded line inserts its own number into T, so the numbers in T show which script lines
    // ran.
    return Enc(QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(n));
}

void WriteLines(const QString& path, const QStringList& lines)
{
    // Lines are joined with CRLF; the encoded lines are plain ASCII, so toLatin1 keeps them as
    // they are, and the byte count feeds the size rule of the weighing script.
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toLatin1() + "\r\n";
    ASSERT_TRUE(testutil::writeBytes(path, bytes));
}

// Two embedded databases, program and weighing, each with VX for the upgrade counters and T for
// the inserted numbers. zorb.up applies to program and merleg.up to weighing, both read from
// program's temporary folder.
class UpgradeRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* d : {&program, &weighing}) {
            d->tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
            d->tmp->create(d->conn.db());
            d->conn.db().executeImmediate(
                QStringLiteral("CREATE TABLE VX (KOD VARCHAR(80) NOT NULL PRIMARY KEY, "
                               "ERTEK VARCHAR(4000))"));
            d->conn.db().executeImmediate(QStringLiteral("CREATE TABLE T (N INTEGER)"));
        }
        dir = program.tmp->dir();
    }

    struct Db
    {
        std::unique_ptr<fbtest::TempDatabase> tmp;
        SqlConnection conn;
    };

    // Reads T in order on the shared statement, closing it first and committing afterwards, so no
    // read transaction is left open when the next Apply runs.
    QList<int> Numbers(Db& d)
    {
        QList<int> out;
        fb::Statement& st = d.conn.statement();
        st.close();
        st.prepare(QStringLiteral("SELECT N FROM T ORDER BY N"));
        st.execute();
        while (st.next())
            out.append(st.value(0).toInt());
        st.close();
        d.conn.transaction().commit();
        return out;
    }

    QString Vx(Db& d, const char* key)
    {
        return GetTableValue(d.conn, QStringLiteral("VX"), QString::fromLatin1(key), true);
    }

    QString Path(const char* name) const { return QDir(dir).filePath(QString::fromLatin1(name)); }

    // Applies whatever upgrade files lie in dir to both connections.
    void Apply() { ApplyUpgrades(dir, program.conn, weighing.conn); }

    // A database that an earlier release has set up (its first script line done): the
    // scripts of a test then run on it in place, not on a new database (which a counter of
    // 0 on a local file gets).
    void Existing(Db& d)
    {
        SetTableValue(d.conn, QStringLiteral("VX"), QStringLiteral("up.n"), QStringLiteral("1"), true);
    }

    Db program;
    Db weighing;
    QString dir;
};

TEST_F(UpgradeRun, ProgramScriptRunsLinesAfterTheCounterAndIsDeleted)
{
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << Insert(i);
    WriteLines(Path("zorb.up"), lines);
    SetTableValue(program.conn, QStringLiteral("VX"), QStringLiteral("up.n"), QStringLiteral("7"), true);

    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{8, 9, 10}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("10"));
    EXPECT_FALSE(QFileInfo::exists(Path("zorb.up")));

    lines << Insert(11) << Insert(12);
    WriteLines(Path("zorb.up"), lines);
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{8, 9, 10, 11, 12}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("12"));
}

// Six lines in all: the empty and "#" lines raise the counter without running anything, so 99 is
// never inserted, and the lower-case line still decodes.
TEST_F(UpgradeRun, CommentAndEmptyLinesAreCountedButNotRun)
{
    Existing(program); // its line 1 is a comment anyway
    WriteLines(Path("zorb.up"), {QStringLiteral("# made by hand"), QString(), Insert(1),
                                 QStringLiteral("#") + Insert(99), QString(),
                                 Insert(2).toLower()});
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{1, 2}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("6"));
}

TEST_F(UpgradeRun, BarStatementRunsAsOneStatementOfSeveralLines)
{
    Existing(program);
    WriteLines(Path("zorb.up"),
               {QStringLiteral("# release 1"),
                Enc(QStringLiteral("|CREATE TRIGGER T_BI FOR T BEFORE INSERT AS|BEGIN|"
                                   "  -- ten times|  NEW.N = NEW.N * 10;|END")),
                Insert(3)});
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{30}));
}

// For merleg.up the byte size is stored under up.s; a later run reads the file only when it is
// larger than that size.
TEST_F(UpgradeRun, WeighingScriptRunsOnlyWhenItGrew)
{
    // A script of exactly 5000 bytes: a first line done before, one insert and comment
    // lines to fill it.
    Existing(weighing);
    QByteArray script = "# release 1\r\n" + Insert(1).toLatin1() + "\r\n";
    // Each filler line is "#", 60 x's and CRLF, 63 bytes, added until the script is within 100
    // bytes of 5000.
    while (script.size() < 5000 - 100)
        script += "#" + QByteArray(60, 'x') + "\r\n";
    // The "#" and CRLF take 3 bytes, so the y's fill exactly the remainder up to 5000.
    script += "#" + QByteArray(5000 - script.size() - 3, 'y') + "\r\n";
    ASSERT_EQ(script.size(), 5000);
    ASSERT_TRUE(testutil::writeBytes(Path("merleg.up"), script));

    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1}));
    EXPECT_EQ(Vx(weighing, "up.s"), QStringLiteral("5000"));
    // The line counter after the first run, to compare with after the file grows.
    const QString linesDone = Vx(weighing, "up.n");

    Apply(); // same size: not looked at
    EXPECT_EQ(Numbers(weighing), (QList<int>{1}));
    EXPECT_TRUE(QFileInfo::exists(Path("merleg.up")));

    // Built to exactly 300 bytes: one insert line and a comment line padded the same way, so the
    // file grows to 5300.
    QByteArray more = Insert(2).toLatin1() + "\r\n";
    more += "#" + QByteArray(300 - more.size() - 3, 'z') + "\r\n";
    ASSERT_EQ(more.size(), 300);
    ASSERT_TRUE(testutil::writeBytes(Path("merleg.up"), script + more));
    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2}));
    EXPECT_EQ(Vx(weighing, "up.s"), QStringLiteral("5300"));
    // Two more lines counted: the insert and the padding comment.
    EXPECT_EQ(Vx(weighing, "up.n").toInt(), linesDone.toInt() + 2);

    // A replacement that is not larger is not looked at, whatever it holds.
    WriteLines(Path("merleg.up"), {Insert(3)});
    Apply();
    // The new file holds only one line, smaller than 5300, so insert 3 is not run.
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2}));
}

TEST_F(UpgradeRun, BlobReferenceLoadsTheEntryOfAKeyedDataFile)
{
    Existing(program);
    program.conn.db().executeImmediate(
        QStringLiteral("CREATE TABLE TFILE (KOD VARCHAR(80) NOT NULL PRIMARY KEY, ERTEK BLOB)"));
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i % 256));
    const QString dataPath = Path("blobs.dat");
    {
        // The block ends the TDataFile's lifetime before Apply reads the file.
        TDataFile file(dataPath);
        file.WriteEntry(QStringLiteral("pics"), QStringLiteral("logo"), bytes);
    }
    // The reference holds no ":" (no drive letter): a path relative to the current directory.
    const QString relative = QDir::current().relativeFilePath(dataPath);
    ASSERT_FALSE(relative.contains(QLatin1Char(':')));
    // The key 'logo|x' holds a bar that is not at the start of the statement, so the bar rule
    // leaves it alone.
    WriteLines(Path("zorb.up"),
               {QStringLiteral("# release 1"),
                Enc(QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES ('logo|x', "
                                   ":blobdata;%1;pics;logo;)")
                        .arg(relative)),
                Enc(QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES ('none', "
                                   ":blobdata;%1;pics;missing;)")
                        .arg(relative))});
    Apply();
    const auto logo = ReadFileBlob(program.conn, QStringLiteral("logo|x"));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(*logo, bytes);
    const auto none = ReadFileBlob(program.conn, QStringLiteral("none"));
    // A reference to an entry the data file lacks gives either no blob or an empty one; either is
    // accepted.
    EXPECT_TRUE(!none.has_value() || none->isEmpty());
}

TEST_F(UpgradeRun, FailureKeepsWhatCommittedAndTheNextRunGoesOnWithTheFailedLine)
{
    // Each statement commits with its line number as the counter: after a failure nothing
    // runs twice, not even an INSERT.
    SetTableValue(program.conn, QStringLiteral("VX"), QStringLiteral("up.n"), QStringLiteral("1"), true);
    QStringList lines{Insert(100), Insert(1), Insert(2),
                      Enc(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")), Insert(3)};
    WriteLines(Path("zorb.up"), lines);
    EXPECT_THROW(Apply(), fb::FbError);
    EXPECT_EQ(Numbers(program), (QList<int>{1, 2}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("3"));
    EXPECT_TRUE(QFileInfo::exists(Path("zorb.up")));

    lines[3] = Insert(4);
    WriteLines(Path("zorb.up"), lines);
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("5"));
    EXPECT_FALSE(QFileInfo::exists(Path("zorb.up")));
}

TEST_F(UpgradeRun, StatementAndItsCounterCommitTogetherAlsoForSchemaChanges)
{
    Existing(weighing);
    // A statement whose commit fails (the unique index cannot be built over the duplicate
    // rows) leaves the counter before it: the next run tries that very line again.
    WriteLines(Path("merleg.up"),
               {QStringLiteral("# release 1"), Insert(7), Insert(7),
                Enc(QStringLiteral("CREATE UNIQUE INDEX UX_T ON T (N)")),
                Enc(QStringLiteral("ALTER TABLE T ADD M INTEGER"))});
    // Both inserts of 7 commit (counter 3), the unique index fails on them, and up.s stays
    // unwritten because the script did not run to its end.
    EXPECT_THROW(Apply(), fb::FbError);
    EXPECT_EQ(Numbers(weighing), (QList<int>{7, 7}));
    EXPECT_EQ(Vx(weighing, "up.n"), QStringLiteral("3"));
    EXPECT_TRUE(Vx(weighing, "up.s").isEmpty());

    Execute(weighing.conn, {QStringLiteral("DELETE FROM T"), {}}, {.commit = true});
    Apply();
    EXPECT_EQ(Numbers(weighing), QList<int>{});
    EXPECT_EQ(Vx(weighing, "up.n"), QStringLiteral("5"));
    EXPECT_EQ(SingleValue(weighing.conn,
                          {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                          "WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'M'"),
                           {}})
                  .toInt(),
              1);
}

TEST_F(UpgradeRun, NewDatabaseWithoutVxStartsFromZero)
{
    Db fresh;
    fresh.tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
    fresh.tmp->create(fresh.conn.db());
    // A database without VX reads its counter as 0 instead of failing.
    EXPECT_EQ(ReadUpgradeCounter(fresh.conn, QStringLiteral("up.n")), 0);
    const QString script = QDir(fresh.tmp->dir()).filePath(QStringLiteral("zorb.up"));
    WriteLines(script, {Enc(QStringLiteral("CREATE TABLE VX (KOD VARCHAR(80) NOT NULL PRIMARY "
                                           "KEY, ERTEK VARCHAR(4000))"))});
    RunUpgradeScript(script, fresh.conn, false, 0);
    EXPECT_EQ(ReadUpgradeCounter(fresh.conn, QStringLiteral("up.n")), 1);
}

// --- a new database is built beside the file ----------------------------------------------

class NewDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp.create(conn.db());
        // The script lies beside zorb.fdb, in the folder where a new database is built.
        script = QDir(tmp.dir()).filePath(QStringLiteral("zorb.up"));
    }

    // User tables of the database conn is attached to.
    QStringList Tables()
    {
        QStringList out;
        // User tables only: a system flag of 0 or NULL; TRIM because relation names are padded.
        ForEachRow(conn,
                   {QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"),
                    {}},
                   [&](const fb::Statement& row) { out << row.value(0).toString(); });
        return out;
    }

    // Hidden files are listed too, so any build or lock file left behind would show.
    QStringList Files() { return QDir(tmp.dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Five lines without a failing statement (a comment, VX, T, insert 1, insert 2), so a complete
    // run leaves counter 5; a failing statement goes just before the last insert.
    QStringList Script(const QString& failing = {})
    {
        QStringList lines{QStringLiteral("# new database"),
                          Enc(QStringLiteral("CREATE TABLE VX (KOD VARCHAR(80) NOT NULL PRIMARY KEY, "
                                             "ERTEK VARCHAR(4000))")),
                          Enc(QStringLiteral("CREATE TABLE T (N INTEGER NOT NULL, CONSTRAINT PK_T "
                                             "PRIMARY KEY (N))")),
                          Insert(1)};
        if (!failing.isEmpty())
            lines << Enc(failing);
        lines << Insert(2);
        return lines;
    }

    fbtest::TempDatabase tmp{fbtest::Target::Embedded, QStringLiteral("zorb.fdb")};
    SqlConnection conn;
    QString script;
};

TEST_F(NewDatabase, IsBuiltBesideAndTakesTheNameOnlyWhenTheScriptRanToItsEnd)
{
    WriteLines(script, Script(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")));
    // The build fails on the failing line, so the open database stays as it was, and nothing but
    // the database and the script is left in the folder.
    EXPECT_THROW(ApplyScript(script, conn, false, 0), fb::FbError);
    // The database is as it was, nothing is left beside it.
    EXPECT_TRUE(conn.db().isOpen());
    EXPECT_EQ(Tables(), QStringList{});
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("zorb.fdb"), QStringLiteral("zorb.up")}));

    WriteLines(script, Script());
    ApplyScript(script, conn, false, 0);
    EXPECT_TRUE(conn.db().isOpen());
    // After the rename the connection is on a database with the original name, holding both
    // tables, counter 5 and rows 1 and 2.
    EXPECT_EQ(conn.db().name(), tmp.name());
    EXPECT_EQ(Tables(), (QStringList{QStringLiteral("T"), QStringLiteral("VX")}));
    EXPECT_EQ(ReadUpgradeCounter(conn, QStringLiteral("up.n")), 5);
    EXPECT_EQ(SingleValue(conn, {QStringLiteral("SELECT LIST(N) FROM T"), {}}).toString(),
              QStringLiteral("1,2"));
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("zorb.fdb"), QStringLiteral("zorb.up")}));
}

TEST_F(NewDatabase, TheUnfinishedBuildOfAKilledRunIsRemoved)
{
    // The build file's name is the database path plus ".building".
    const QString building = NewDatabaseBuildName(tmp.path());
    EXPECT_EQ(building, tmp.path() + QStringLiteral(".building"));
    ASSERT_TRUE(testutil::writeBytes(building, QByteArray(5000, 'x')));
    // The lock of a process that is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // Lock contents in QLockFile's three-line form (pid, application name, host name), as if that
    // finished process had left the lock.
    const QString lock = QString::number(pid) + QLatin1Char('\n') + QCoreApplication::applicationName() +
        QLatin1Char('\n') + QSysInfo::machineHostName() + QLatin1Char('\n');
    ASSERT_TRUE(testutil::writeBytes(building + QStringLiteral(".lock"), lock.toUtf8()));
    WriteLines(script, Script());
    // The stale build file is removed and the build runs to its end.
    ApplyScript(script, conn, false, 0);
    EXPECT_EQ(Tables(), (QStringList{QStringLiteral("T"), QStringLiteral("VX")}));
    EXPECT_FALSE(QFileInfo::exists(building));
}

TEST_F(NewDatabase, WhatABuildKilledAfterItsRenameLeftIsRemovedAtTheNextStart)
{
    WriteLines(script, Script());
    ApplyScript(script, conn, false, 0);
    // Killed after the rename, before its lock went; and a build of a killed run while the
    // database had got its counter meanwhile.
    const QString building = NewDatabaseBuildName(tmp.path());
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    ASSERT_TRUE(
        testutil::writeBytes(building + QStringLiteral(".lock"),
                             (QString::number(pid) + QLatin1Char('\n') + QCoreApplication::applicationName() +
                              QLatin1Char('\n') + QSysInfo::machineHostName() + QLatin1Char('\n'))
                                 .toUtf8()));
    ASSERT_TRUE(testutil::writeBytes(building, QByteArray(100, 'x')));
    // Both the stale lock and the stale build file go, leaving only the database and the script.
    ClearUnfinishedBuild(conn);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("zorb.fdb"), QStringLiteral("zorb.up")}));

    // A build that is running holds its lock: nothing of it is touched.
    QLockFile running(building + QStringLiteral(".lock"));
    // The stale lock file is gone, so this QLockFile takes the name at once; while it is held, the
    // build file next to it must survive.
    ASSERT_TRUE(running.tryLock(0));
    ASSERT_TRUE(testutil::writeBytes(building, QByteArray(100, 'x')));
    ClearUnfinishedBuild(conn);
    EXPECT_TRUE(QFileInfo::exists(building));
    running.unlock();
    // Removed by hand after the lock is released, so the folder is left as it was.
    QFile::remove(building);
}

TEST_F(NewDatabase, WhatAnEarlierInterruptedSetupLeftIsKeptInACopy)
{
    // Remains of a set-up by an earlier version that stopped half-way: tables, no counter.
    conn.db().executeImmediate(
        QStringLiteral("CREATE TABLE VX (KOD VARCHAR(80) NOT NULL PRIMARY KEY, ERTEK VARCHAR(4000))"));
    conn.db().executeImmediate(QStringLiteral("CREATE TABLE HALF (N INTEGER)"));
    WriteLines(script, Script());
    // Tables with no counter mark an interrupted setup: the file is copied to ".before-setup" and
    // the new database holds only the script's tables.
    ApplyScript(script, conn, false, 0);
    EXPECT_EQ(Tables(), (QStringList{QStringLiteral("T"), QStringLiteral("VX")}));
    EXPECT_EQ(Files(),
              (QStringList{QStringLiteral("zorb.fdb"), QStringLiteral("zorb.fdb.before-setup"),
                           QStringLiteral("zorb.up")}));
    SqlConnection old;
    // Attaching to the copy shows HALF still in it.
    old.db().attach(tmp.path() + QStringLiteral(".before-setup"));
    EXPECT_EQ(
        SingleValue(
            old, {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HALF'"), {}})
            .toInt(),
        1);
}

TEST_F(NewDatabase, IsNotReplacedWhileAnotherProgramUsesIt)
{
    SqlConnection other;
    tmp.attach(other.db());
    WriteLines(script, Script());
    // Another connection on the file makes the replacement fail with UpgradeError before anything
    // is built: no tables and no build file.
    EXPECT_THROW(ApplyScript(script, conn, false, 0), UpgradeError);
    EXPECT_EQ(Tables(), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(NewDatabaseBuildName(tmp.path())));
    other.close();
}

TEST_F(NewDatabase, OnAServerItIsBuiltInPlace)
{
    // Skips when no server is reachable.
    FBTEST_SKIP_WITHOUT_SERVER(fbtest::Target::Server);
    fbtest::TempDatabase server(fbtest::Target::Server);
    SqlConnection sconn;
    server.create(sconn.db());
    WriteLines(script, Script());
    ApplyScript(script, sconn, false, 0);
    // On a server the script runs in place (counter 5) and no build file appears beside the server
    // path.
    EXPECT_EQ(ReadUpgradeCounter(sconn, QStringLiteral("up.n")), 5);
    EXPECT_FALSE(QFileInfo::exists(NewDatabaseBuildName(server.path())));
    sconn.close();
}

// --- remains of a table whose creation was cut short -----------------------------------------

// isql of the Firebird tools, or empty.
QString Isql()
{
    // Tries "isql-fb" and then "isql" on the PATH, returning the first one found.
    for (const char* name : {"isql-fb", "isql"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

qint64 UnfinishedIds(SqlConnection& conn)
{
    // Counts relation ids that own pages but have no RDB$RELATIONS row, at or above the
    // RDB$RELATION_ID stored in RDB$DATABASE.
    return SingleValue(
               conn,
               {QStringLiteral("SELECT COUNT(DISTINCT P.RDB$RELATION_ID) FROM RDB$PAGES P, RDB$DATABASE D "
                               "WHERE P.RDB$RELATION_ID >= D.RDB$RELATION_ID AND NOT EXISTS "
                               "(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)"),
                {}})
        .toLongLong();
}

TEST(UnfinishedTables, AreClearedSoThatTheNextTableCanBeCreated)
{
    // The engine killed while it creates tables (here: isql on the embedded engine): about
    // one kill in three leaves the pages of a table that was never committed.
    const QString isql = Isql();
    if (isql.isEmpty())
        GTEST_SKIP() << "no isql";
    fbtest::TempDatabase tmp(fbtest::Target::Embedded);
    QString sql;
    // 400 table creations, long enough for a kill to land inside one of them.
    for (int i = 1; i <= 400; ++i)
        sql += QStringLiteral("CREATE TABLE X%1 (K INTEGER NOT NULL, CONSTRAINT PK_X%1 PRIMARY KEY (K));\n")
                   .arg(i);
    const QString input = QDir(tmp.dir()).filePath(QStringLiteral("tables.sql"));
    ASSERT_TRUE(testutil::writeBytes(input, sql.toLatin1()));

    SqlConnection conn;
    bool broken = false;
    // Up to 40 attempts, each on a newly created file and with a different delay before the kill:
    // attempt 0 waits 150 ms, attempt 1 waits 187, attempt 11 wraps to 157.
    for (int attempt = 0; attempt < 40 && !broken; ++attempt) {
        QFile::remove(tmp.path());
        tmp.create(conn.db());
        // Closed so that isql is the one process using the file while it is killed.
        conn.close();
        // A lock folder of its own: a killed engine can leave its shared mutexes locked,
        // which in the machine's common folder would stop every later Firebird process.
        QProcess p;
        const QTemporaryDir lockDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir.path());
        p.setProcessEnvironment(env);
        p.start(isql, {QStringLiteral("-q"), tmp.path(), QStringLiteral("-i"), input});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(150 + (attempt * 37) % 400);
        p.kill();
        p.waitForFinished();
        tmp.attach(conn.db());
        // Any orphaned page owner counts as broken; otherwise the connection is closed and the
        // next attempt starts on a new file.
        broken = UnfinishedIds(conn) > 0;
        if (!broken)
            conn.close();
    }
    if (!broken)
        GTEST_SKIP() << "no kill hit a table's creation";

    // In this state creating another table fails.
    EXPECT_THROW(conn.db().executeImmediate(
                     QStringLiteral("CREATE TABLE AFTER_KILL (K INTEGER NOT NULL PRIMARY KEY)")),
                 fb::FbError);
    // One unfinished table reported as repaired, and none left afterwards, so new tables can be
    // created and filled.
    EXPECT_EQ(RepairUnfinishedTables(conn), 1);
    EXPECT_EQ(UnfinishedIds(conn), 0);
    conn.db().executeImmediate(QStringLiteral("CREATE TABLE AFTER_REPAIR (K INTEGER NOT NULL PRIMARY KEY)"));
    conn.db().executeImmediate(QStringLiteral("INSERT INTO AFTER_REPAIR VALUES (1)"));
    // The repair leaves no table named with the ZORB$ prefix behind.
    EXPECT_EQ(
        SingleValue(conn,
                    {QStringLiteral(
                         "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'ZORB$'"),
                     {}})
            .toInt(),
        0);
    // A second repair finds nothing and reports 0.
    EXPECT_EQ(RepairUnfinishedTables(conn), 0);
    conn.close();
}

// --- setup.ini ---------------------------------------------------------------------------------

class SetupIniRun : public UpgradeRun
{
protected:
    void SetUp() override
    {
        UpgradeRun::SetUp();
        // Both databases get TLANGHU and TLANGEN, so a row reaching the wrong one would show; only
        // program gets TPAR.
        for (auto* d : {&program, &weighing}) {
            d->conn.db().executeImmediate(
                QStringLiteral("CREATE TABLE TLANGHU (KOD VARCHAR(80) NOT NULL PRIMARY KEY, NEV VARCHAR(255))"));
            d->conn.db().executeImmediate(
                QStringLiteral("CREATE TABLE TLANGEN (KOD VARCHAR(80) NOT NULL PRIMARY KEY, NEV VARCHAR(255))"));
        }
        program.conn.db().executeImmediate(
            QStringLiteral("CREATE TABLE TPAR (KOD VARCHAR(50) NOT NULL PRIMARY KEY, "
                           "ERTEK VARCHAR(100), DEF VARCHAR(100))"));
    }

    // Runs a lookup whose :k is bound to the key "k" and reads the column aliased V.
    QString Text(Db& d, const QString& sql)
    {
        return LookupValue(d.conn, sql, QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("V"))
            .toString();
    }
};

TEST_F(SetupIniRun, EveryKindOfSectionAndTheFileIsDeleted)
{
    // The section name matches without regard to case. A "merleg" first part sends a language row
    // to weighing and any other first part to program, while only [SQL.MERLEG] gives statements.
    ASSERT_TRUE(WriteTextFile1250(
        Path("setup.ini"),
        {QStringLiteral("[SQL.MERLEG]"),
         QStringLiteral("a=INSERT INTO T VALUES (1)|INSERT INTO T VALUES (2)||INSERT INTO T VALUES (3)"),
         QStringLiteral("b=UPDATE T SET N = N + 10 WHERE N = 2"),
         QStringLiteral("[sql.Other]"),
         QStringLiteral("x=DROP TABLE T"),
         QStringLiteral("[merleg.TLANGHU.lang]"),
         QStringLiteral("k=Szöveg ő és ű"),
         QStringLiteral("[X.TLANGEN.LANG]"),
         QStringLiteral("k=O'Neil's text"),
         QStringLiteral("[PAR]"),
         QStringLiteral("; a comment"),
         QStringLiteral("prg.meret=p1024=0"),
         QStringLiteral("\"a=b\"=only")}));
    Apply();
    // 'a' gives 1 and 2, and everything after its "||" is left out, so 3 is never inserted. 'b'
    // then turns 2 into 12, and the [sql.Other] DROP gives no step.
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 12}));
    EXPECT_EQ(Text(weighing, QStringLiteral("SELECT NEV AS V FROM TLANGHU WHERE KOD=:k")),
              QStringLiteral("Szöveg ő és ű"));
    EXPECT_EQ(Text(program, QStringLiteral("SELECT NEV AS V FROM TLANGEN WHERE KOD=:k")),
              QStringLiteral("O'Neil's text"));
    // The merleg language row went to weighing only: program's TLANGHU has no row with key k.
    EXPECT_EQ(Text(program, QStringLiteral("SELECT COUNT(*) AS V FROM TLANGHU WHERE KOD=:k")),
              QStringLiteral("0"));
    // A [PAR] line reads key=value=default, the ";" line is a comment, and a quoted key may hold
    // "=".
    EXPECT_EQ(GetTableValue(program.conn, QStringLiteral("TPAR"), QStringLiteral("prg.meret"), true),
              QStringLiteral("p1024"));
    EXPECT_EQ(LookupValue(program.conn, QStringLiteral("SELECT DEF FROM TPAR WHERE KOD=:k"),
                          QStringLiteral("k"), QStringLiteral("prg.meret"), QStringLiteral("DEF")),
              QVariant(QStringLiteral("0")));
    EXPECT_EQ(GetTableValue(program.conn, QStringLiteral("TPAR"), QStringLiteral("a=b"), true),
              QStringLiteral("only"));
    EXPECT_FALSE(QFileInfo::exists(Path("setup.ini")));
}

TEST_F(SetupIniRun, TableNameThatIsNoIdentifierIsRefusedAndTheFileKept)
{
    ASSERT_TRUE(WriteTextFile1250(Path("setup.ini"),
                                  {QStringLiteral("[X.TLANGHU (KOD) VALUES ('a','b');--.LANG]"),
                                   QStringLiteral("k=v")}));
    // A table name that is no identifier is refused with UpgradeError, and the file stays for
    // another run.
    EXPECT_THROW(Apply(), UpgradeError);
    EXPECT_TRUE(QFileInfo::exists(Path("setup.ini")));
}

TEST_F(SetupIniRun, FailingHalfWayGoesOnWhereItStoppedOnceTheLineIsCorrected)
{
    const QStringList before{QStringLiteral("[PAR]"), QStringLiteral("prg.meret=1=0"),
                             QStringLiteral("[SQL.MERLEG]"),
                             QStringLiteral("a=INSERT INTO T VALUES (1)|INSERT INTO T VALUES (2)")};
    const QStringList after{QStringLiteral("[merleg.TLANGHU.lang]"), QStringLiteral("k=kész"),
                            QStringLiteral("[PAR]"), QStringLiteral("prg.ekaer=1=0")};
    ASSERT_TRUE(WriteTextFile1250(
        Path("setup.ini"),
        before + QStringList{QStringLiteral("b=INSERT INTO NO_SUCH_TABLE VALUES (3)")} + after));
    // The [PAR] step and inserts 1 and 2 are committed before step b fails, and the file stays.
    EXPECT_THROW(Apply(), fb::FbError);
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2}));
    EXPECT_TRUE(QFileInfo::exists(Path("setup.ini")));

    // The same file again fails at the same statement, without inserting 1 and 2 again.
    EXPECT_THROW(Apply(), fb::FbError);
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2}));

    // Corrected at the failing line: the run goes on from there.
    ASSERT_TRUE(WriteTextFile1250(
        Path("setup.ini"), before + QStringList{QStringLiteral("b=INSERT INTO T VALUES (3)")} + after));
    // Every step before the corrected line matches what was recorded, so the run starts at b: 3,
    // the language row and prg.ekaer.
    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Text(weighing, QStringLiteral("SELECT NEV AS V FROM TLANGHU WHERE KOD=:k")),
              QStringLiteral("kész"));
    EXPECT_EQ(GetTableValue(program.conn, QStringLiteral("TPAR"), QStringLiteral("prg.ekaer"), true),
              QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(Path("setup.ini")));
    // The progress records go with the file: the same file later is applied again.
    EXPECT_TRUE(Vx(program, "setup.ini").isEmpty());
    EXPECT_TRUE(Vx(weighing, "setup.ini").isEmpty());
    ASSERT_TRUE(WriteTextFile1250(
        Path("setup.ini"), {QStringLiteral("[SQL.MERLEG]"), QStringLiteral("a=INSERT INTO T VALUES (4)")}));
    Apply();
    // The file was deleted by the first Apply, so 4 is inserted only once.
    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2, 3, 4}));
}

TEST_F(SetupIniRun, AnotherFileAfterAHalfAppliedOneStartsFromItsFirstStep)
{
    ASSERT_TRUE(WriteTextFile1250(
        Path("setup.ini"),
        {QStringLiteral("[SQL.MERLEG]"),
         QStringLiteral("a=INSERT INTO T VALUES (1)|INSERT INTO NO_SUCH_TABLE VALUES (0)")}));
    // Insert 1 commits before the failure, so it stays in T.
    EXPECT_THROW(Apply(), fb::FbError);
    ASSERT_TRUE(WriteTextFile1250(Path("setup.ini"),
                                  {QStringLiteral("[SQL.MERLEG]"),
                                   QStringLiteral("a=INSERT INTO T VALUES (10)|INSERT INTO T VALUES (20)")}));
    // The new file's first step differs from the recorded one, so it runs from its own start: 10
    // and 20 after the 1 left behind.
    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 10, 20}));
}

TEST(SetupIniSteps, OneStepPerStatementTranslationAndOptionWithChainedFingerprints)
{
    const QList<SetupStep> steps = SetupSteps({QStringLiteral("[SQL.MERLEG]"), QStringLiteral("a=A|B||C"),
                                               QStringLiteral("[SQL.X]"), QStringLiteral("x=D"),
                                               QStringLiteral("[MERLEG.TLANGEN.LANG]"), QStringLiteral("k=v"),
                                               QStringLiteral("[P.TLANGHU.LANG]"), QStringLiteral("k=w"),
                                               QStringLiteral("[PAR]"), QStringLiteral("o=1")});
    // Five steps: A and B (everything after "||" is left out), the two language rows and the
    // option; [SQL.X] gives none.
    ASSERT_EQ(steps.size(), 5);
    EXPECT_EQ(steps[0].command.sql, QStringLiteral("A"));
    EXPECT_EQ(steps[1].command.sql, QStringLiteral("B"));
    EXPECT_EQ(steps[2].target, SetupTarget::Weighing);
    EXPECT_TRUE(steps[2].command.sql.contains(QStringLiteral("TLANGEN")));
    EXPECT_EQ(steps[3].target, SetupTarget::Program);
    // An option step binds key, value and an empty default when the line has no third part.
    EXPECT_EQ(steps[4].command.params, (QVariantList{QStringLiteral("o"), QStringLiteral("1"), QString()}));

    QList<SetupStep> changed = steps;
    changed[3].command.params[1] = QStringLiteral("other");
    const QStringList a = SetupFingerprints(steps);
    const QStringList b = SetupFingerprints(changed);
    // Each fingerprint depends on the ones before it: changing step 3 changes its own fingerprint
    // and every later one, while steps 0 to 2 keep theirs, so a corrected line resumes right
    // there.
    EXPECT_EQ(a.mid(0, 3), b.mid(0, 3));
    EXPECT_NE(a[3], b[3]);
    EXPECT_NE(a[4], b[4]);
}

} // namespace
