// A user list of ten columns over the closed tickets of a weighing database, to PDF with
// the shipped list design: the rows read with the list's condition, the page laid out, the
// report run into pages and the PDF written, as the list print buttons do it. Prints the
// times of the whole printout and of its PDF part.
//
//   bench_reports [rows] [pdf file]     (default 2000 rows, a temporary file)

#include "benchdb.h"

#include "reportwin/listprinting.h"
#include "reportwin/ticketprinting.h"
#include "reports/reportoutput.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace zorb;

namespace {

// Prepares sql on the connection's transaction, binds values in order to its parameters, runs it
// and commits, so each call is its own committed transaction.
void Run(SqlConnection& conn, const QString& sql, const QVariantList& values = {})
{
    fb::Statement st(conn.transaction());
    st.prepare(sql);
    st.bindAll(values);
    st.execute();
    st.close();
    conn.transaction().commit();
}

// Returns the first column of the first row as an int, or 0 when the statement yields no row, then
// commits the same way as Run.
int Returning(SqlConnection& conn, const QString& sql)
{
    fb::Statement st(conn.transaction());
    st.prepare(sql);
    st.execute();
    const int id = st.next() ? st.value(0).toInt() : 0;
    st.close();
    conn.transaction().commit();
    return id;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("list.pdf"));

    SqlConnection conn;
    // With nullptr no demo data is generated. The path lies in a fresh temporary directory unless
    // it already exists, so the database is normally created here with the schema and no rows.
    if (!bench::OpenBenchDatabase(conn, dir.filePath(QStringLiteral("merleg.fdb")), nullptr))
        return 1;
    const int article = Returning(conn, QStringLiteral("INSERT INTO TCIKK (CIKKNEV, MEGYS, AKTIV) VALUES "
                                                       "('Takarmánybúza', 't', 1) RETURNING CIKKID"));
    const int partner = Returning(conn, QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES "
                                                       "('Aranykalász Szövetkezet', 1) RETURNING PARTNERID"));
    const int kind = Returning(conn, QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, AKTIV) VALUES "
                                                    "('BE', 'Beérkezés', 'B', 1) RETURNING MNEMID"));
    // Inserts count tickets one minute apart, starting after 06:00 on 2026-03-01; for I = 3 this
    // gives FRSZ 'ABC-0003', BTTO 32003, NETTO 20003 and CRIDO 06:03. The bound values follow the
    // parameter order N, C, M, P, and every row uses the one article, movement kind and partner
    // made above.
    Run(conn,
        QStringLiteral("EXECUTE BLOCK (N INTEGER = ?, C INTEGER = ?, M INTEGER = ?, P INTEGER = ?) AS "
                       "DECLARE I INTEGER = 1; DECLARE T TIMESTAMP = '2026-03-01 06:00:00'; "
                       "BEGIN WHILE (I <= N) DO BEGIN "
                       "INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, FUVAR, "
                       "BTTO, TARA, NETTO, TISZTA, CRIDO, PRINTIDO, MEGJ) "
                       "VALUES ('K1', 2026, :I, 'C', 'ABC-' || LPAD(:I, 4, '0'), :C, :M, 'B', :P, :P, "
                       "32000 + :I, 12000, 20000 + :I, 20000 + :I, DATEADD(:I MINUTE TO :T), "
                       "DATEADD(:I MINUTE TO :T), 'megjegyzés'); I = I + 1; END END"),
        {count, article, kind, partner});
    // Ten columns, each a field name with a width text; the ";R" and ";RB" suffixes are passed on
    // exactly as written.
    const QList<UserListColumn> columns = {
        {"mjegyid", "24"}, {"PRINTIDO", "27"}, {"FRSZ", "20"},   {"CIKKNEV", "28"},  {"PARTNERNEV", "44"},
        {"MNEMNEV", "16"}, {"BTTO", "18;R"},   {"TARA", "18;R"}, {"NETTO", "19;RB"}, {"MEGJ", "40"},
    };
    SaveUserList(conn, {{"forgalom", "Forgalom"}, {"napi", "Napi"}}, QStringLiteral("napi"), columns, false);

    TicketEnv env;
    env.db = &conn;
    TicketFilter filter;
    filter.state = TicketState::Closed;
    // The range spans 2026, so every inserted ticket falls inside it as long as count stays under
    // about 440 000 minutes.
    filter.from = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    filter.to = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    const TicketConditions conditions = FilterStr(filter);

    reports::PrintEnv pe;
    pe.reportDir = QStringLiteral(ZORB_SOURCE_DIR "/data/reports");
    QElapsedTimer all, part;
    qsizetype pages = 0;
    double pdfMs = 0;
    // The print run calls this with the finished snapshot. It records the page count and times
    // only the PDF write, so allMs minus pdfMs leaves rows, layout and run. If it is never called,
    // pages and pdfMs stay 0.
    pe.output = [&](reports::PrintRun& run) {
        pages = run.snapshot.pages.size();
        part.start();
        reports::WritePdf(run.snapshot, pdf);
        pdfMs = bench::Ms(part);
        return true;
    };
    // Timing starts after the data is filled and the list saved, so the measured total covers only
    // the totals query and the printout.
    all.start();
    ListPrintContext context;
    context.title = QStringLiteral("Napi - befejezett mérlegjegyek");
    context.condition = conditions.list;
    context.totals = ListTotals(conn, conditions, false);
    QString error;
    // On failure, error carries the text that is printed before exiting with 1.
    if (!PrintUserList(pe, env, QStringLiteral("napi"), context, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double allMs = bench::Ms(all);
    std::printf("%d tickets, %lld pages: in all %.0f ms (rows, layout and run %.0f ms, PDF %.0f ms), %lld bytes\n",
                count, qlonglong(pages), allMs, allMs - pdfMs, pdfMs, qlonglong(QFileInfo(pdf).size()));
    conn.close();
    return 0;
}
