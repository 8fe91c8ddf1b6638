// "zorb -P:<folder> -PRINT=<report> -TICKET=<id> -PDF=<file>" on a real station made by
// zorb-install and "zorb -SETUP": the ticket and its delivery note rendered to PDF without
// a window, and the refusals a script gets on standard error.

#include "core/sqlkit.h"
#include "support/sqlsource.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "toolrun.h"

#include "support/pdftext.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

using apptest::ProcessRun;
using apptest::Tool;
// Sets up one station for the whole suite: zorb-install creates the folder, "zorb -SETUP" runs in
// it, then a company name goes into the program database and one closed ticket, with its article,
// partner and weighing kind, goes into the weighing database. The new ticket's id is kept in a
// static. Each test runs the zorb executable headless on that folder with -PRINT and reads the
// resulting PDF back as text. The list test adds rows to the same databases, so the tests share
// the station's state. The refusal test expects a nonzero exit code, a message on standard error
// and no PDF.
constexpr auto Execute = &apptest::ExecuteHeadless;

using testutil::PdfText;

class HeadlessPrint : public ::testing::Test
{
protected:
    // Runs once before the suite's tests; the SQL below runs only after both install and setup
    // have exited with 0.
    static void SetUpTestSuite()
    {
        // Allocated on the heap so the folder outlives this function and is removed only when
        // TearDownTestSuite deletes it.
        station = new QTemporaryDir;
        const ProcessRun install = Execute(Tool("zorb-install"), {station->path()});
        ASSERT_EQ(install.code, 0) << qPrintable(install.err);
        const ProcessRun setup = Execute(In("zorb"), {QStringLiteral("-SETUP"), QStringLiteral("-P:") + station->path()});
        ASSERT_EQ(setup.code, 0) << qPrintable(setup.err);

        SqlConnection program, weighing;
        program.db().attach(In("zorb.fdb"));
        weighing.db().attach(In("merleg.fdb"));
        // Every printout checked later is expected to contain this name.
        testutil::ExecSql(program, QStringLiteral("UPDATE TPAR SET ERTEK = ? WHERE KOD = 'prt.cegnev'"),
                          {QStringLiteral("Kalász Kft.")});
        const qint64 article = testutil::ExecSql(
            weighing, QStringLiteral("INSERT INTO TCIKK (CIKKNEV, MEGYS, AKTIV) VALUES ('Búza', 't', 1) RETURNING CIKKID"));
        const qint64 partner = testutil::ExecSql(
            weighing, QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, CIM_VAROS, AKTIV) VALUES ('Aranykalász', 'Makó', 1) "
                                     "RETURNING PARTNERID"));
        const qint64 kind = testutil::ExecSql(
            weighing, QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, AKTIV) VALUES ('BE', 'Beérkezés', "
                                     "'B', 1) RETURNING MNEMID"));
        // A fixed time for all five time columns. With MEV 2026, MSRSZ 154 and an empty PRE, the
        // printed number is expected to be "26/0154": two-digit year, four-digit serial, no
        // prefix.
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 41));
        // The placeholders bind in order: article, kind, partner for PARTNER, partner again for
        // FUVAR, then at for BTTOIDO, TARAIDO, CRIDO, PRINTIDO and SZALLIDO. FLAG 'C' keeps this
        // ticket off the open list checked later.
        ticket = int(testutil::ExecSql(
            weighing,
            QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, FUVAR, BTTO, "
                           "TARA, NETTO, KEZITARA, BTTOIDO, TARAIDO, CRIDO, PRINTIDO, SZALLIDC, SZALLIDO) VALUES "
                           "('', 2026, 154, 'C', 'ABC-123', ?, ?, 'B', ?, ?, 32000, 12000, 20000, 1, ?, ?, ?, ?, "
                           "'SZ-2026/7', ?) RETURNING MERLEGID"),
            {article, kind, partner, partner, at, at, at, at, at}));
        // Both connections are closed here; each test that writes to a database opens its own.
        program.close();
        weighing.close();
    }

    static void TearDownTestSuite()
    {
        delete station;
        station = nullptr;
    }

    // Resolves a name inside the station folder; usable only while station is set, between suite
    // setup and teardown.
    static QString In(const char* name) { return QDir(station->path()).filePath(QString::fromLatin1(name)); }

    // Passes all four values through unchecked, so a test can send a non-numeric id or an empty
    // -PDF= path.
    static ProcessRun Print(const QString& report, const QString& id, const QString& pdf)
    {
        return Execute(In("zorb"), {QStringLiteral("-P:") + station->path(), QStringLiteral("-PRINT=") + report,
                                    QStringLiteral("-TICKET=") + id, QStringLiteral("-PDF=") + pdf});
    }

    static QTemporaryDir* station;
    static int ticket;
};

QTemporaryDir* HeadlessPrint::station = nullptr;
int HeadlessPrint::ticket = 0;

TEST_F(HeadlessPrint, TicketAndDeliveryNoteBecomePdfsWithoutAWindow)
{
    // The designs came with the installation.
    EXPECT_TRUE(QFileInfo::exists(In("reports/rvmerlegjegy.zrp")));
    EXPECT_TRUE(QFileInfo::exists(In("reports/rvszallito.zrp")));
    struct Case
    {
        const char* report;
        const char* file;
        const char* own; // a text only this printout has
    };
    // Each case's last text appears only in that report: the ticket's title, or the delivery-note
    // number stored in SZALLIDC.
    for (const Case& c : {Case{"prt.merlegjegy", "jegy.pdf", "Mérlegjegy"}, Case{"prt.szallito", "szallito.pdf", "SZ-2026/7"}}) {
        const QString pdf = In(c.file);
        const ProcessRun r = Print(QString::fromLatin1(c.report), QString::number(ticket), pdf);
        ASSERT_EQ(r.code, 0) << c.report << ": " << qPrintable(r.err);
        const QString text = PdfText(pdf);
        // Weights are expected with a space as the thousands separator plus the unit: BTTO 32000
        // prints as "32 000 kg".
        for (const char* expected : {"26/0154", "ABC-123", "32 000 kg", "12 000 kg", "20 000 kg", "Kalász Kft.", c.own})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.report << ": " << expected << "\n"
                                                                    << text.toStdString();
    }
}

TEST_F(HeadlessPrint, ListsBecomePdfsWithTheListPagesFirstFilter)
{
    for (const char* design : {"reports/rvlista.zrp", "reports/rvlista-portrait.zrp", "reports/rvszaritas.zrp"})
        EXPECT_TRUE(QFileInfo::exists(In(design))) << design;
    {
        // An open ticket of today, and a list of the operator's own on a portrait page.
        SqlConnection weighing;
        weighing.db().attach(In("merleg.fdb"));
        // Copies CIKK, MNEM and PARTNER from an existing ticket so the open ticket points at real
        // rows. FLAG is '' instead of 'C' and CRIDO is now, which makes it today's open ticket.
        testutil::ExecSql(weighing,
                          QStringLiteral("INSERT INTO TMERLEG (PRE, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, BTTO, TARA, "
                                         "NETTO, CRIDO) SELECT FIRST 1 '', '', 'NYITOTT-1', CIKK, MNEM, 'B', PARTNER, "
                                         "31000, 0, 0, ? FROM TMERLEG"),
                          {QDateTime::currentDateTime()});
        // Registers two lists, forgalom and sajat, in one "|"-separated value. The sajat list's
        // columns and its "portrait=1" parameter are stored under the keys sajat and sajat_par.
        testutil::ExecSql(weighing, QStringLiteral("UPDATE TFILE SET ERTEK = ? WHERE KOD = 'deflistak'"),
                          {QStringLiteral("forgalom=Forgalom|sajat=Saját lista|")});
        testutil::ExecSql(weighing, QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES ('sajat', ?)"),
                          {QStringLiteral("FRSZ=30|BTTO=20;R|MEGJ=40|")});
        testutil::ExecSql(weighing, QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES ('sajat_par', ?)"),
                          {QStringLiteral("|portrait=1")});
        weighing.close();
    }
    struct Case
    {
        const char* list;
        const char* title;
    };
    // The printed title is not the registered name: "Saját lista" is expected to appear as "Saját
    // lista - lezáratlan mérlegjegyek".
    for (const Case& c : {Case{"forgalom", "Forgalmi lista (lezáratlan)"},
                          Case{"sajat", "Saját lista - lezáratlan mérlegjegyek"}}) {
        const QString pdf = In(c.list) + QStringLiteral(".pdf");
        // Lists are printed with -PRINT and -PDF only, with no -TICKET.
        const ProcessRun r = Execute(In("zorb"), {QStringLiteral("-P:") + station->path(),
                                                     QStringLiteral("-PRINT=") + QString::fromLatin1(c.list),
                                                     QStringLiteral("-PDF=") + pdf});
        ASSERT_EQ(r.code, 0) << c.list << ": " << qPrintable(r.err);
        const QString text = PdfText(pdf);
        for (const char* expected : {c.title, "NYITOTT-1", "31 000", "Kalász Kft."})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.list << ": " << expected << "\n"
                                                                    << text.toStdString();
        // The page number "1 / 1" (the text extraction may drop the spaces).
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b1\\s*/\\s*1\\b")))) << c.list;
        // The closed ticket is not on the open list.
        EXPECT_FALSE(text.contains(QStringLiteral("ABC-123"))) << c.list;
    }
}

TEST_F(HeadlessPrint, MissingTicketUnknownReportAndMissingFileEndWithAMessage)
{
    struct Case
    {
        const char* report;
        QString id;
        const char* file;
        const char* message;
    };
    // ticket+100 stands for an id with no ticket; "prt.lista" is refused as a -PRINT value; "abc"
    // is not a number; an empty file leaves "-PDF=" with no path. Each message is the substring
    // searched for in standard error.
    for (const Case& c : {Case{"prt.merlegjegy", QString::number(ticket + 100), "x.pdf", "No ticket"},
                          Case{"prt.lista", QString::number(ticket), "x.pdf", "-PRINT"},
                          Case{"prt.merlegjegy", QStringLiteral("abc"), "x.pdf", "-TICKET"},
                          Case{"prt.merlegjegy", QString::number(ticket), "", "-PDF"}}) {
        // An empty file name gives an empty QString, so the argument becomes "-PDF=" alone and the
        // existence check below is skipped.
        const QString pdf = *c.file ? In(c.file) : QString();
        const ProcessRun r = Print(QString::fromLatin1(c.report), c.id, pdf);
        EXPECT_NE(r.code, 0) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << qPrintable(r.err);
        if (!pdf.isEmpty()) {
            // A refused run must leave no file. The first three cases share x.pdf, so a file left
            // by one case would also fail the cases after it.
            EXPECT_FALSE(QFileInfo::exists(pdf)) << c.message;
        }
    }
}

} // namespace
