// Upgrade scripts: the line encoding, the source splitter of the build tool, and script
// runs on real embedded databases (counters, the size rule, "|" statements, blob
// references, failures, setup.ini).

#include "common/codepage.h"
#include "support/fbtestdb.h"
#include "core/datafile.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "tools/upgradeencoder.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace zorb;

namespace {

// --- encoding ----------------------------------------------------------------------------

struct DecodeCase
{
    const char* line;
    QByteArray bytes;
};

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
    EXPECT_EQ(DecodeScriptLine(QStringLiteral("74")), QStringLiteral("ů"));
}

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
    EXPECT_EQ(DecodeScriptLine(EncodeStatement(text)), text);
}

TEST(UpgradeLine, RefusesWhatCannotTravel)
{
    EXPECT_THROW(DecodeScriptLineBytes(QStringLiteral("1U Z")), UpgradeError); // space, Z
    EXPECT_THROW(EncodeStatement(QStringLiteral("SELECT '\u4e2d' FROM X")), UpgradeError);
}

TEST(UpgradeLine, BarRule)
{
    EXPECT_EQ(ApplyBarRule(QStringLiteral("SELECT 'a|b' FROM X")), QStringLiteral("SELECT 'a|b' FROM X"));
    EXPECT_EQ(ApplyBarRule(QStringLiteral("|A|B||C")), QStringLiteral("A\r\nB\r\n\r\nC"));
    const QString longer = QLatin1Char('|') + QString(5000, QLatin1Char('x'));
    EXPECT_EQ(ApplyBarRule(longer).size(), 4096);
}

TEST(UpgradeLine, BlobReferencesBecomeNamedParameters)
{
    QList<BlobReference> refs;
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
    const QStringList st = SplitSqlSource(src);
    ASSERT_EQ(st.size(), 4);
    EXPECT_EQ(st[0], QStringLiteral("CREATE TABLE A ( N INTEGER )"));
    EXPECT_EQ(st[1], QStringLiteral("INSERT INTO A VALUES (1)"));
    EXPECT_EQ(st[2], QStringLiteral("CREATE TRIGGER A_BI FOR A BEFORE INSERT\nAS\nBEGIN\n"
                                    "  NEW.N = 2;\nEND"));
    EXPECT_EQ(st[3], QStringLiteral("UPDATE A SET N = 3"));

    const QStringList lines = EncodeScript(st, {QStringLiteral(" title")});
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("# title"));
    EXPECT_EQ(DecodeScriptLine(lines[3]), QLatin1Char('|') + QString(st[2]).replace('\n', '|'));

    EXPECT_THROW(SplitSqlSource(QStringLiteral("SELECT 1 FROM X")), UpgradeError);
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
    return Enc(QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(n));
}

void WriteLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toLatin1() + "\r\n";
    ASSERT_TRUE(testutil::writeBytes(path, bytes));
}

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

    void Apply() { ApplyUpgrades(dir, program.conn, weighing.conn); }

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

TEST_F(UpgradeRun, CommentAndEmptyLinesAreCountedButNotRun)
{
    WriteLines(Path("zorb.up"), {QStringLiteral("# made by hand"), QString(), Insert(1),
                                 QStringLiteral("#") + Insert(99), QString(),
                                 Insert(2).toLower()});
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{1, 2}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("6"));
}

TEST_F(UpgradeRun, BarStatementRunsAsOneStatementOfSeveralLines)
{
    WriteLines(Path("zorb.up"),
               {Enc(QStringLiteral("|CREATE TRIGGER T_BI FOR T BEFORE INSERT AS|BEGIN|"
                                   "  -- ten times|  NEW.N = NEW.N * 10;|END")),
                Insert(3)});
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{30}));
}

TEST_F(UpgradeRun, WeighingScriptRunsOnlyWhenItGrew)
{
    // A script of exactly 5000 bytes: one insert and comment lines to fill it.
    QByteArray script = Insert(1).toLatin1() + "\r\n";
    while (script.size() < 5000 - 100)
        script += "#" + QByteArray(60, 'x') + "\r\n";
    script += "#" + QByteArray(5000 - script.size() - 3, 'y') + "\r\n";
    ASSERT_EQ(script.size(), 5000);
    ASSERT_TRUE(testutil::writeBytes(Path("merleg.up"), script));

    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1}));
    EXPECT_EQ(Vx(weighing, "up.s"), QStringLiteral("5000"));
    const QString linesDone = Vx(weighing, "up.n");

    Apply(); // same size: not looked at
    EXPECT_EQ(Numbers(weighing), (QList<int>{1}));
    EXPECT_TRUE(QFileInfo::exists(Path("merleg.up")));

    QByteArray more = Insert(2).toLatin1() + "\r\n";
    more += "#" + QByteArray(300 - more.size() - 3, 'z') + "\r\n";
    ASSERT_EQ(more.size(), 300);
    ASSERT_TRUE(testutil::writeBytes(Path("merleg.up"), script + more));
    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2}));
    EXPECT_EQ(Vx(weighing, "up.s"), QStringLiteral("5300"));
    EXPECT_EQ(Vx(weighing, "up.n").toInt(), linesDone.toInt() + 2);

    // A replacement that is not larger is not looked at, whatever it holds.
    WriteLines(Path("merleg.up"), {Insert(3)});
    Apply();
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 2}));
}

TEST_F(UpgradeRun, BlobReferenceLoadsTheEntryOfAKeyedDataFile)
{
    program.conn.db().executeImmediate(
        QStringLiteral("CREATE TABLE TFILE (KOD VARCHAR(80) NOT NULL PRIMARY KEY, ERTEK BLOB)"));
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i % 256));
    const QString dataPath = Path("blobs.dat");
    {
        TDataFile file(dataPath);
        file.WriteEntry(QStringLiteral("pics"), QStringLiteral("logo"), bytes);
    }
    // The reference holds no ":" (no drive letter): a path relative to the current directory.
    const QString relative = QDir::current().relativeFilePath(dataPath);
    ASSERT_FALSE(relative.contains(QLatin1Char(':')));
    WriteLines(Path("zorb.up"),
               {Enc(QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES ('logo|x', "
                                   ":blobdata;%1;pics;logo;)").arg(relative)),
                Enc(QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES ('none', "
                                   ":blobdata;%1;pics;missing;)").arg(relative))});
    Apply();
    const auto logo = ReadFileBlob(program.conn, QStringLiteral("logo|x"));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(*logo, bytes);
    const auto none = ReadFileBlob(program.conn, QStringLiteral("none"));
    EXPECT_TRUE(!none.has_value() || none->isEmpty());
}

TEST_F(UpgradeRun, FailureKeepsTheCounterAndTheNextRunStartsFromTheOldCount)
{
    SetTableValue(program.conn, QStringLiteral("VX"), QStringLiteral("up.n"), QStringLiteral("1"), true);
    QStringList lines{Insert(100), Insert(1), Insert(2),
                      Enc(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")), Insert(3)};
    WriteLines(Path("zorb.up"), lines);
    EXPECT_THROW(Apply(), fb::FbError);
    EXPECT_EQ(Numbers(program), (QList<int>{1, 2}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(Path("zorb.up")));

    lines[3] = Insert(4);
    WriteLines(Path("zorb.up"), lines);
    Apply();
    EXPECT_EQ(Numbers(program), (QList<int>{1, 1, 2, 2, 3, 4}));
    EXPECT_EQ(Vx(program, "up.n"), QStringLiteral("5"));
    EXPECT_FALSE(QFileInfo::exists(Path("zorb.up")));
}

TEST_F(UpgradeRun, NewDatabaseWithoutVxStartsFromZero)
{
    Db fresh;
    fresh.tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
    fresh.tmp->create(fresh.conn.db());
    EXPECT_EQ(ReadUpgradeCounter(fresh.conn, QStringLiteral("up.n")), 0);
    const QString script = QDir(fresh.tmp->dir()).filePath(QStringLiteral("zorb.up"));
    WriteLines(script, {Enc(QStringLiteral("CREATE TABLE VX (KOD VARCHAR(80) NOT NULL PRIMARY "
                                           "KEY, ERTEK VARCHAR(4000))"))});
    RunUpgradeScript(script, fresh.conn, false, 0);
    EXPECT_EQ(ReadUpgradeCounter(fresh.conn, QStringLiteral("up.n")), 1);
}

// --- setup.ini ---------------------------------------------------------------------------------

class SetupIniRun : public UpgradeRun
{
protected:
    void SetUp() override
    {
        UpgradeRun::SetUp();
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

    QString Text(Db& d, const QString& sql)
    {
        return LookupValue(d.conn, sql, QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("V"))
            .toString();
    }
};

TEST_F(SetupIniRun, EveryKindOfSectionAndTheFileIsDeleted)
{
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
    EXPECT_EQ(Numbers(weighing), (QList<int>{1, 12}));
    EXPECT_EQ(Text(weighing, QStringLiteral("SELECT NEV AS V FROM TLANGHU WHERE KOD=:k")),
              QStringLiteral("Szöveg ő és ű"));
    EXPECT_EQ(Text(program, QStringLiteral("SELECT NEV AS V FROM TLANGEN WHERE KOD=:k")),
              QStringLiteral("O'Neil's text"));
    EXPECT_EQ(Text(program, QStringLiteral("SELECT COUNT(*) AS V FROM TLANGHU WHERE KOD=:k")),
              QStringLiteral("0"));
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
    EXPECT_THROW(Apply(), UpgradeError);
    EXPECT_TRUE(QFileInfo::exists(Path("setup.ini")));
}

} // namespace
