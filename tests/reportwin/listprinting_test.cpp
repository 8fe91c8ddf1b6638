// Lists of the listed tickets printed with the shipped designs, from a real weighing database:
// 2 000 closed tickets in an operator's list of ten columns run over as many pages as they
// need, every page numbered "n / N", the totals once, after the last ticket; the traffic list
// of a new site prints the shipped default columns; the drying list adds up what drying made
// of the tickets; a portrait list uses the portrait design; the report parameters. With
// ZORB_REPORT_OUT set, the PDFs (Hungarian and English) are left in that folder to be looked at.

#include "reportwin/listprinting.h"
#include "reportwin/ticketprinting.h"

#include "common/textformat.h"
#include "core/params.h"
#include "support/ticketfixture.h"
#include "tickets/ticketdb_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/pdftext.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The shipped report designs, handed to the print environment as its report folder.
const QString kShipped = QStringLiteral(ZORB_TEST_FIXTURES "/../data/reports");

using testutil::PdfPages;

// An operator's list of ten columns, each a field name and a width text; some width texts have
// letters after a semicolon.
const QList<UserListColumn> kTenColumns = {
    {"mjegyid", "24"}, {"PRINTIDO", "27"},  {"FRSZ", "20"},     {"CIKKNEV", "28"},   {"PARTNERNEV", "44"},
    {"MNEMNEV", "16"}, {"BTTO", "18;R"},    {"TARA", "18;R"},   {"NETTO", "19;RB"},  {"MEGJ", "40"},
};

class ListPrinting : public tickettest::TicketDbTest
{
protected:
    void SetUp() override
    {
        tickettest::TicketDbTest::SetUp();
        // When the base fixture skips the test there is no database, so nothing else is set up.
        if (IsSkipped())
            return;
        // The environment reads options through params. The article, partner and movement ids
        // created below are used by Tickets.
        env.params = &params;
        params.setOption(QStringLiteral("prt.cegnev"), QStringLiteral("Kalász Mezőgazdasági Szolgáltató Kft."));
        params.setOption(QStringLiteral("prt.keszitette"), QStringLiteral("zorb"));
        wheat = Article(QStringLiteral("Takarmánybúza"), 14, 1.2, QStringLiteral("t"));
        farmer = Partner(QStringLiteral("Aranykalász Szövetkezet Hódmezővásárhely"));
        kind = Movement(QStringLiteral("BE"), QStringLiteral("B"));

        pe.reportDir = kShipped;
        // Options are read from the same ParamStore the test fills, and every log line is kept in
        // trace for the tests to check.
        pe.option = [this](const QString& key, const QString& def) { return params.readText(key, def); };
        pe.translate = env.translate;
        pe.log = [this](const QString& line) { trace << line; };
    }

    // count closed incoming tickets a minute apart from 2026-03-01 06:00; net 20 000 + i kg.
    void Tickets(int count)
    {
        Exec(QStringLiteral(
                 "EXECUTE BLOCK (N INTEGER = ?, C INTEGER = ?, M INTEGER = ?, P INTEGER = ?) AS "
                 "DECLARE I INTEGER = 1; DECLARE T TIMESTAMP = '2026-03-01 06:00:00'; "
                 "BEGIN WHILE (I <= N) DO BEGIN "
                 "INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, FUVAR, "
                 "BTTO, TARA, NETTO, ROSTA, VIZELVONAS, TISZTA, SZEMET, VIZ, SZARITALG, CRIDO, PRINTIDO, MEGJ) "
                 "VALUES ('K1', 2026, :I, 'C', 'ABC-' || LPAD(:I, 4, '0'), :C, :M, 'B', :P, :P, "
                 "32000 + :I, 12000, 20000 + :I, 400, 300, 19300 + :I, 2, 15.5, 1, "
                 "DATEADD(:I MINUTE TO :T), DATEADD(:I MINUTE TO :T), 'a pótkocsi ponyvája sérült'); "
                 "I = I + 1; END END"),
             {count, wheat, kind, farmer});
    }

    ListPrintContext Closed(const QString& title)
    {
        TicketFilter filter;
        filter.state = TicketState::Closed;
        filter.from = tickettest::At(2026, 3, 1, 0, 0, 0);
        filter.to = tickettest::At(2026, 3, 31, 0, 0, 0);
        // FilterStr turns the filter into the list's SQL condition and the range end used in the
        // period text. The totals are read with the same conditions, so they match the printed
        // rows.
        const TicketConditions conditions = FilterStr(filter);
        ListPrintContext c;
        c.title = title;
        c.period = PeriodText(filter.from, conditions.to, false);
        c.filterText = QStringLiteral("Szűrés: Cikk Takarmánybúza");
        c.condition = conditions.list;
        c.totals = ListTotals(conn, conditions, false);
        return c;
    }

    QString OutFile(const QString& name)
    {
        const QString out = qEnvironmentVariable("ZORB_REPORT_OUT");
        // PDFs go to ZORB_REPORT_OUT when it is set, otherwise into the test's temporary folder.
        return QDir(out.isEmpty() ? dir.path() : out).filePath(name);
    }

    void English()
    {
        // Loads the English texts into the database and then switches the language to en; each
        // test calls it once, before its English pass.
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang.sql"), QStringLiteral("TLANGEN"));
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang-messages.sql"), QStringLiteral("TLANGEN"));
        SetLanguage(language, QStringLiteral("en"), nullptr, &conn);
    }

    int wheat = 0, farmer = 0, kind = 0;
    ParamStore params;
    reports::PrintEnv pe;
    QStringList trace;
    QTemporaryDir dir;
};

TEST_P(ListPrinting, TwoThousandTicketsRunOverNumberedPagesWithTheTotalsOnceAtTheEnd)
{
    Tickets(2000);
    // Saves two lists and makes napiosszesito the current one, with the ten columns. The last
    // argument is false here, while the portrait test passes true.
    SaveUserList(conn, {{"forgalom", "Forgalom"}, {"napiosszesito", "Napi összesítő"}}, QStringLiteral("napiosszesito"),
                 kTenColumns, false);
    const QString file = OutFile(QStringLiteral("lista-2000.pdf"));
    pe.output = PdfOutput(file);
    QString error;
    ASSERT_TRUE(PrintUserList(pe, env, QStringLiteral("napiosszesito"),
                              Closed(QStringLiteral("Napi összesítő - befejezett mérlegjegyek")), &error))
        << error.toStdString();

    const QStringList pages = PdfPages(file);
    const int n = int(pages.size());
    ASSERT_GT(n, 20);
    int plates = 0;
    for (int i = 0; i < n; ++i) {
        const QString& page = pages.at(i);
        // The page number must be the last text on its page, with or without spaces around the
        // slash.
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\s*$").arg(i + 1).arg(n))))
            << "page " << i + 1;
        EXPECT_TRUE(page.contains(QStringLiteral("Rendszám"))) << "captions on page " << i + 1;
        EXPECT_EQ(page.contains(QStringLiteral("Összesen:")), i == n - 1) << "page " << i + 1;
        // Every plate is ABC- followed by four digits, so counting them over all pages checks that
        // each of the 2000 tickets printed exactly once.
        plates += int(page.count(QRegularExpression(QStringLiteral("ABC-\\d{4}"))));
    }
    EXPECT_EQ(plates, 2000);
    // The title, period and filter once, on the first page.
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Napi összesítő - befejezett mérlegjegyek")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("2026.03.01. - 2026.03.31.")));
    // The second page must not repeat the period.
    EXPECT_FALSE(pages.at(1).contains(QStringLiteral("2026.03.01. - 2026.03.31.")));
    // Net total: 2000 x 20 000 + (1 + ... + 2000) = 42 001 000.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("42 001 000"))) << pages.last().right(400).toStdString();
    // The tickets in list order: the first page starts with the first one.
    EXPECT_LT(pages.first().indexOf(QStringLiteral("ABC-0001")), pages.first().indexOf(QStringLiteral("ABC-0002")));
    // The log must show that the project was closed after printing.
    EXPECT_TRUE(trace.contains(QStringLiteral("fn.PrintProject/Close ok")));
}

TEST_P(ListPrinting, TheTrafficListOfANewSitePrintsTheShippedDefaultColumns)
{
    Tickets(3);
    // A new site has no saved columns for the traffic list, so the printed columns must come from
    // the shipped defaults.
    EXPECT_TRUE(ReadListColumns(conn, TrafficListId()).isEmpty());
    const QList<UserListColumn> columns = PrintedListColumns(conn, TrafficListId());
    EXPECT_EQ(columns, ReadDefaultListColumns(conn, TrafficListId()));
    ASSERT_EQ(columns.size(), 10);
    // The ten default columns must fit within the landscape width.
    EXPECT_LE(ListTotalWidthMm(columns), kListLandscapeWidthMm);
    EXPECT_EQ(ReadUserLists(conn), (QList<UserListDef>{{"forgalom", "Forgalom"}}));

    for (const bool english : {false, true}) {
        if (english)
            English();
        const QString file = OutFile(english ? QStringLiteral("rvlista-en.pdf") : QStringLiteral("rvlista-hu.pdf"));
        pe.output = PdfOutput(file);
        // The translator is taken again because English() switches the language.
        pe.translate = env.translate;
        QString error;
        ASSERT_TRUE(PrintUserList(pe, env, TrafficListId(),
                                  Closed(FormatText(env.tr(QStringLiteral("ll.cim")), {QStringLiteral("befejezett")})),
                                  &error))
            << error.toStdString();
        const QStringList pages = PdfPages(file);
        ASSERT_EQ(pages.size(), 1);
        // With three tickets, 32 003 is the last ticket's gross and 60 006 is the net total 20 001
        // + 20 002 + 20 003.
        for (const char* text : {english ? "Plate" : "Rendszám", english ? "Total:" : "Összesen:", "ABC-0003",
                                 "32 003", "60 006", "Kalász Mezőgazdasági"})
            EXPECT_TRUE(pages.first().contains(QString::fromUtf8(text))) << text;
        // All three tickets fit on one page, numbered 1 / 1.
        EXPECT_TRUE(pages.first().contains(QRegularExpression(QStringLiteral("\\b1 ?/ ?1\\s*$"))));
    }
}

TEST_P(ListPrinting, APortraitListUsesThePortraitDesign)
{
    Tickets(2);
    SaveUserList(conn, {{"forgalom", "Forgalom"}, {"rovid", "Rövid"}}, QStringLiteral("rovid"),
                 {{"mjegyid", "25"}, {"FRSZ", "22"}, {"PARTNERNEV", "60"}, {"NETTO", "20;R"}, {"TISZTA", "20;RB"},
                  {"MEGJ", "38"}},
                 true);
    for (const bool english : {false, true}) {
        if (english)
            English();
        pe.translate = env.translate;
        const QString file =
            OutFile(english ? QStringLiteral("rvlista-portrait-en.pdf") : QStringLiteral("rvlista-portrait-hu.pdf"));
        trace.clear();
        // Wraps the PDF output so that, before writing, it checks that the snapshot's first page
        // is taller than it is wide.
        pe.output = [&file](reports::PrintRun& run) {
            EXPECT_LT(run.snapshot.pages.first().size.width(), run.snapshot.pages.first().size.height());
            return PdfOutput(file)(run);
        };
        QString error;
        ASSERT_TRUE(PrintUserList(pe, env, QStringLiteral("rovid"), Closed(QStringLiteral("Rövid")), &error))
            << error.toStdString();
        const QString text = PdfPages(file).join(QString());
        // With two tickets, net is 20 001 + 20 002 = 40 003 and clean is 19 301 + 19 302 = 38 603.
        EXPECT_TRUE(text.contains(QStringLiteral("40 003"))) << "net total";
        EXPECT_TRUE(text.contains(QStringLiteral("38 603"))) << "clean total";
    }
}

TEST_P(ListPrinting, TheDryingListAddsUpWhatDryingMadeOfTheTickets)
{
    Tickets(3);
    for (const bool english : {false, true}) {
        if (english)
            English();
        pe.translate = env.translate;
        const QString file = OutFile(english ? QStringLiteral("rvszaritas-en.pdf") : QStringLiteral("rvszaritas-hu.pdf"));
        pe.output = PdfOutput(file);
        QString error;
        ASSERT_TRUE(PrintDryingList(pe, env, Closed(FormatText(env.tr(QStringLiteral("lsz.cim")), {QStringLiteral("x")})),
                                    &error))
            << error.toStdString();
        // 15,50 and 2,00 are the rows' VIZ 15.5 and SZEMET 2 values, printed with a decimal comma.
        const QString text = PdfPages(file).join(QString());
        // Net 60 006, impurity 3 x 400, given to drying 60 006 - 1 200, moisture 3 x 300, clean 57 906.
        // A caption too wide for its column breaks onto two lines: its words are looked for.
        for (const char* t : {"60 006", "1 200", "58 806", "900", "57 906", "15,50", "2,00",
                              english ? "Given" : "Szárításra", english ? "drying" : "kiadva"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    }
}

// The foot of a printed list says what came in, what went out and their balance, each by
// its name: the balance under the net column alone reads like that column's sum.
TEST_P(ListPrinting, TheFootNamesWhatCameInWhatWentOutAndTheBalance)
{
    Tickets(3); // incoming, net 60 006
    // Adds an outgoing movement and one ticket through it with net 20 000.
    const int out = Movement(QStringLiteral("KI"), QStringLiteral("K"));
    Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, BTTO, TARA, "
                        "NETTO, TISZTA, CRIDO, PRINTIDO) VALUES ('K1', 2026, 99, 'C', 'KI-001', ?, ?, 'K', ?, 32000, "
                        "12000, 20000, 20000, '2026-03-02 08:00:00', '2026-03-02 08:00:00')"),
         {wheat, out, farmer});
    const ListPrintContext c = Closed(QStringLiteral("Forgalmi lista (befejezett)"));
    // The totals are split by movement type: 60 006 in and 20 000 out.
    EXPECT_EQ(c.totals.nettoIn, 60006);
    EXPECT_EQ(c.totals.nettoOut, 20000);
    const QMap<QString, QString> p = ListReportParams(env, c);
    // sumnetto holds the balance 60 006 − 20 000 = 40 006, not the sum of the net column.
    EXPECT_EQ(p.value("sumnetto"), QStringLiteral("40 006"));
    EXPECT_EQ(p.value("sumnettobe"), QStringLiteral("60 006"));
    EXPECT_EQ(p.value("sumnettoki"), QStringLiteral("20 000"));
    const QStringList words = {QStringLiteral("Nettó be: 60 006 kg"), QStringLiteral("Nettó ki: 20 000 kg"),
                               QStringLiteral("Egyenleg (be – ki): 40 006 kg")};
    for (const QString& w : words)
        EXPECT_TRUE(p.value("sumnettobeki").contains(w)) << p.value("sumnettobeki").toStdString();

    for (const bool drying : {false, true}) {
        const QString file = OutFile(drying ? QStringLiteral("rvszaritas-beki.pdf") : QStringLiteral("rvlista-beki.pdf"));
        pe.output = PdfOutput(file);
        QString error;
        ASSERT_TRUE(drying ? PrintDryingList(pe, env, c, &error) : PrintUserList(pe, env, TrafficListId(), c, &error))
            << error.toStdString();
        // simplified() joins text that the layout broke across lines, so each phrase is found
        // whole.
        const QString text = PdfPages(file).join(QString()).simplified();
        for (const QString& w : words)
            EXPECT_TRUE(text.contains(w)) << (drying ? "drying list: " : "traffic list: ") << w.toStdString() << "\n"
                                          << text.right(300).toStdString();
    }
}

TEST_P(ListPrinting, ReportParametersHoldTheTextsCaptionsAndTotals)
{
    ListPrintContext c;
    c.title = QStringLiteral("Forgalmi lista (befejezett)");
    c.period = QStringLiteral("2026.03.01. - 2026.03.31.");
    c.filterText = QStringLiteral("Szűrés: Rendszám ABC");
    c.totals.netto = 1234567;
    c.totals.tiszta = -2500;
    c.totals.db = 42;
    c.totals.unit = QStringLiteral("t");
    // The caption callback names only FRSZ. Every other column falls back to its built-in caption,
    // and an unknown column such as xdef falls back to its own name.
    c.caption = [](const QString& field) { return field == QLatin1String("FRSZ") ? QStringLiteral("Gépjármű") : QString(); };
    QMap<QString, QString> p = ListReportParams(env, c, {{"FRSZ", "20"}, {"xdef", "10"}});
    EXPECT_EQ(p.value("listacim"), c.title);
    EXPECT_EQ(p.value("listadatum"), c.period);
    EXPECT_EQ(p.value("listaszures"), c.filterText);
    EXPECT_EQ(p.value("osszesen"), QStringLiteral("Összesen:"));
    EXPECT_EQ(p.value("szarkiad"), QStringLiteral("Szárításra kiadva"));
    EXPECT_EQ(p.value("frsz"), QStringLiteral("Gépjármű"));
    EXPECT_EQ(p.value("netto"), QStringLiteral("Nettó súly"));
    EXPECT_EQ(p.value("xdef"), QStringLiteral("xdef"));
    EXPECT_EQ(p.value("sumnetto"), QStringLiteral("1 234 567"));
    EXPECT_EQ(p.value("sumnettopm"), QStringLiteral("1 234 567"));
    // A negative total keeps its minus sign in both the plain form and the pm form.
    EXPECT_EQ(p.value("sumtiszta"), QStringLiteral("-2 500"));
    EXPECT_EQ(p.value("sumtisztapm"), QStringLiteral("-2 500"));
    // sumdbmegys joins the count and the unit.
    EXPECT_EQ(p.value("sumdbmegys"), QStringLiteral("42 t"));
    for (const char* column : {"mjegyid", "printido", "frsz", "cikknev", "partnernev", "fuvarnev", "mnemnev", "btto",
                               "tara", "netto", "megj", "szemet", "elorosta", "rosta", "viz", "vizelvonas", "tiszta"})
        EXPECT_FALSE(p.value(QString::fromLatin1(column)).isEmpty()) << column;

    // A mixed unit, like no unit at all, leaves sumdbmegys empty.
    c.totals.unit = QString(TicketTotals::MixedUnit());
    EXPECT_EQ(ListReportParams(env, c).value("sumdbmegys"), QString());
    c.totals.unit.clear();
    EXPECT_EQ(ListReportParams(env, c).value("sumdbmegys"), QString());
}

// Runs the suite against the embedded database target only.
INSTANTIATE_TEST_SUITE_P(Embedded, ListPrinting, ::testing::Values(fbtest::Target::Embedded),
                         tickettest::TargetParamName);

} // namespace
