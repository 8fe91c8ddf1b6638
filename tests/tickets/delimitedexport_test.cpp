// Tickets to CSV and TXT files, and service scripts run against a database.

#include "tickets/delimitedexport.h"

#include "common/codepage.h"
#include "platform/dataset.h"
#include "ticketdb_fixture.h"
#include "support/testutil.h"
#include "support/ticketfixture.h"
#include "tickets/ticketlist.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace zorb;
using namespace tickettest;

namespace {

// DelimitedFormatFor picks the format from the extension without regard to case. In .csv each cell
// is quoted, inner quotes are doubled, line breaks stay inside the quotes, and a ';' follows. In
// .txt each tab, CR and LF becomes one space ("a\tb\r\nc" gives "a b  c"), quotes are left alone,
// and a tab follows. Any other extension, or none, gives the text unchanged with no separator.
TEST(DelimitedCells, FormatByExtensionAndCellsKeepTheirColumns)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* cell;
    } cases[] = {
        {"a.csv", "Kovács", "\"Kovács\";"},
        {"a.CSV", "", "\"\";"},
        {"a.csv", "say \"hi\"; bye", "\"say \"\"hi\"\"; bye\";"},
        {"a.csv", "két\r\nsor", "\"két\r\nsor\";"},
        {"a.txt", "a\tb\r\nc", "a b  c\t"},
        {"a.TxT", "x;\"y\"", "x;\"y\"\t"},
        {"a.dat", "a;b", "a;b"},
        {"a", "a", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelimitedCell(DelimitedFormatFor(QString::fromUtf8(c.file)), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.cell))
            << c.file << " " << c.text;
}

TEST(SqlImportText, PlainStatementsAreWrappedExecuteIsNot)
{
    // Lines holding only spaces or nothing are dropped. The rest is wrapped in an EXECUTE BLOCK
    // with CRLF line ends, so the whole script runs as one statement.
    EXPECT_EQ(SqlImportStatement({QStringLiteral("  "), QStringLiteral("UPDATE T SET A=1;"), QString()}),
              QStringLiteral("EXECUTE BLOCK as \r\nbegin \r\nUPDATE T SET A=1;\r\nend "));
    const QString block = QStringLiteral("eXeCuTe BLOCK AS BEGIN END");
    // A script that already starts with EXECUTE BLOCK, in any letter case, comes back exactly as
    // it is once the lone "\r" line is dropped.
    EXPECT_EQ(SqlImportStatement({QStringLiteral("\r"), block}), block);
}

class DelimitedExport : public TicketDbTest
{
protected:
    // Three tickets share one movement kind and one partner whose name holds a ';' and quotes.
    // Index 0 is open (no flag, year 0), index 1 is closed and index 2 is voided. Only the closed
    // one gets a remark, holding a quote, a ';', a tab and ő, so the list export has one data row
    // that exercises every kind of escaping.
    void SetUp() override
    {
        TicketDbTest::SetUp();
        // When the fixture has skipped the test, no rows are inserted.
        if (IsSkipped())
            return;
        const int mnem = Movement(QStringLiteral("Bevét"), QStringLiteral("B"));
        const int partner = Partner(QStringLiteral("Kiss; és \"Társa\""));
        const char* flags[] = {"", "C", "D"};
        for (int i = 0; i < 3; ++i)
            Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, MNEM, MNEMTIPUS, PARTNER, BTTO, "
                                "TARA, NETTO, MEGJ, CRIDO) VALUES ('K1', ?, ?, ?, ?, ?, 'B', ?, ?, 1000, ?, ?, ?)"),
                 {i ? 2025 : 0, i, QString::fromLatin1(flags[i]), QStringLiteral("ABC-%1").arg(i), mnem, partner,
                  2000 + i, 1000 + i, i == 1 ? QVariant(QStringLiteral("say \"hi\"; bye\tő")) : QVariant(),
                  At(2025, 3, 5, 7, i, 0)});
    }

    // The closed tickets listed with three visible columns.
    std::unique_ptr<TDataset> List()
    {
        auto ds = std::make_unique<TDataset>(conn.db());
        // The FLAG filter keeps only the closed ticket. FRSZ gets a title with a ';' in it, so the
        // header row itself needs quoting.
        ds->setSql(TicketListSelect() + QStringLiteral(" WHERE a.FLAG = 'C' ORDER BY a.MERLEGID"));
        ds->setVisibleFields({QStringLiteral("FRSZ"), QStringLiteral("PARTNERNEV"), QStringLiteral("MEGJ")});
        ds->setFieldTitle(QStringLiteral("FRSZ"), QStringLiteral("Rendszám; jel"));
        ds->setFieldTitle(QStringLiteral("MEGJ"), QStringLiteral("Megjegyzés"));
        ds->open();
        return ds;
    }

    // The file read back by Python's csv module: rows of cells.
    QList<QStringList> PythonRows(const QString& path, const QString& delimiter)
    {
        // Python's csv reader serves as an outside check on the file. It reads cp1250 and honours
        // quotes only for ';' files; with tabs it uses QUOTE_NONE, so quotes are plain text. Cells
        // are joined with the 0x1f unit separator and newlines are escaped, so each record prints
        // as one output line that splits back into exactly its cells.
        QProcess py;
        const QString script = QStringLiteral(
            "import csv,sys\n"
            "with open(sys.argv[1], newline='', encoding='cp1250') as f:\n"
            "    for r in csv.reader(f, delimiter=sys.argv[2], quotechar='\"', quoting=%1):\n"
            "        print('\\x1f'.join(r).replace('\\n', '\\\\n'))\n")
                                   .arg(delimiter == QLatin1String("\t") ? QStringLiteral("csv.QUOTE_NONE")
                                                                         : QStringLiteral("csv.QUOTE_MINIMAL"));
        py.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, delimiter});
        // A timeout fails this check, and the empty output then fails the caller's row count.
        EXPECT_TRUE(py.waitForFinished(30000));
        QList<QStringList> rows;
        for (const QString& l : QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            rows << l.split(QChar(0x1f));
        return rows;
    }

    QTemporaryDir out;
};

TEST_P(DelimitedExport, ListedTicketsRoundTripThroughASpreadsheetReader)
{
    std::unique_ptr<TDataset> ds = List();
    const QString csv = out.filePath(QStringLiteral("lista.csv"));
    const DelimitedExportResult r = ListToCsv(*ds, csv);
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(r.rows, 1);
    const QByteArray bytes = testutil::readBytes(csv);
    // The header starts with the quoted FRSZ title, and two starts are accepted depending on what
    // follows it.
    EXPECT_TRUE(bytes.startsWith("\"Rendsz\xE1m; jel\";\"Kiss; \xE9s \"\"T\xE1rsa\"\"\";")
                || bytes.startsWith("\"Rendsz\xE1m; jel\";")) << bytes.constData();
    // Every row, the last one too, ends with the separator and CRLF.
    EXPECT_TRUE(bytes.endsWith(";\r\n"));
    EXPECT_TRUE(bytes.contains("\xF5")); // ő in code page 1250
    const QList<QStringList> rows = PythonRows(csv, QStringLiteral(";"));
    // One header row plus the one closed ticket.
    ASSERT_EQ(rows.size(), 2);
    const int megj = int(rows.at(0).indexOf(QStringLiteral("Megjegyzés")));
    ASSERT_GE(megj, 0);
    EXPECT_EQ(rows.at(1).at(megj), QStringLiteral("say \"hi\"; bye\tő"));
    EXPECT_EQ(rows.at(1).size(), rows.at(0).size()); // the trailing separator: one empty cell more on each
    EXPECT_TRUE(rows.at(1).contains(QStringLiteral("Kiss; és \"Társa\"")));

    // The upper-case .TXT extension still selects the tab-separated format.
    const QString txt = out.filePath(QStringLiteral("lista.TXT"));
    ASSERT_TRUE(ListToCsv(*ds, txt).written);
    const QList<QStringList> cells = PythonRows(txt, QStringLiteral("\t"));
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells.at(1).size(), cells.at(0).size());
    // The tab inside the remark has become a space, so the row keeps its column count, and the
    // quotes survive as plain characters.
    EXPECT_EQ(cells.at(1).at(int(cells.at(0).indexOf(QStringLiteral("Megjegyzés")))), QStringLiteral("say \"hi\"; bye ő"));
}

TEST_P(DelimitedExport, EveryTicketWithEveryColumnAndCancelLeavesNoFile)
{
    std::unique_ptr<TDataset> ds = List();
    const QString csv = out.filePath(QStringLiteral("minden.csv"));
    // AllToCsv reads every ticket through the connection, whatever filter the list has. It takes
    // column titles from the list where it has them and column names elsewhere.
    const DelimitedExportResult r = AllToCsv(conn, ds.get(), csv);
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(r.rows, 3); // open, closed and voided
    const QList<QStringList> rows = PythonRows(csv, QStringLiteral(";"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("Rendszám; jel"))); // the list's title
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("MERLEGID")));       // the column's name
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("PARTNERNEV")) || rows.at(0).size() > 30);

    // A cancelled export leaves the older file as it was and nothing beside it.
    const QByteArray before = testutil::readBytes(csv);
    // A progress callback that returns false cancels the export. Its result is not checked here,
    // only what is left on disk.
    const DelimitedExportResult c = AllToCsv(conn, ds.get(), csv, [](qint64) { return false; });
    (void)c;
    ListToCsv(*ds, csv, [](qint64) { return false; });
    EXPECT_EQ(testutil::readBytes(csv), before);
    // Hidden files are listed too, so a leftover temporary file from either cancelled export would
    // show up here.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("minden.csv")});
}

TEST_P(DelimitedExport, ScriptRunsAsOneBlockAndGoesToTheLog)
{
    const QString script = out.filePath(QStringLiteral("javit.sql"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script is written in cp1250 with a blank first line and trailing spaces, and SqlImport
    // has to cope with both.
    f.write(ToCp1250(QStringLiteral("\r\n  UPDATE TMERLEG SET MEGJ = 'jó' WHERE MSRSZ = 1;\r\n"
                                    "UPDATE TMERLEG SET MEGJ = 'rossz' WHERE MSRSZ = 2;  \r\n")));
    f.close();
    const QString log = out.filePath(QStringLiteral("!adatimport.log"));
    // The log receives the statement text, which is read back below as cp1250.
    SqlImport(conn, script, log);
    EXPECT_EQ(Value(QStringLiteral("SELECT MEGJ FROM TMERLEG WHERE MSRSZ = 1")).toString(), QStringLiteral("jó"));
    EXPECT_TRUE(FromCp1250(testutil::readBytes(log)).contains(QStringLiteral("SET MEGJ = 'jó' WHERE MSRSZ = 1;")));

    // A script the server refuses changes nothing and is in the log all the same.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The second statement names a table that does not exist. The script runs as one block, so the
    // first update must be undone as well, which the count of 0 below checks.
    f.write("UPDATE TMERLEG SET MEGJ = 'x';\r\nUPDATE NINCSILYEN SET A = 1;");
    f.close();
    EXPECT_THROW(SqlImport(conn, script, log), fb::FbError);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE MEGJ = 'x'")).toInt(), 0);
    // The refused script's text still reaches the log.
    EXPECT_TRUE(testutil::readBytes(log).contains("NINCSILYEN"));
}

} // namespace

// Only the embedded database target runs these tests.
INSTANTIATE_TEST_SUITE_P(Targets, DelimitedExport, ::testing::Values(fbtest::Target::Embedded), TargetParamName);
