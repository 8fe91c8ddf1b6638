// The settlement windows' work on a large weighing database made by the demo data generator:
// the statistics query over one quarter of closed tickets at three levels and its report
// laid out and run, the settlement totals of one partner's wheat deliveries, and a group
// deduction over those deliveries written in one transaction.
//
//   bench_settlement [database [tickets]]
//
// database: the file to use (made and filled when missing; default a temporary one);
// tickets: how many to make (default 200000). QT_QPA_PLATFORM=offscreen without a display.

#include "benchdb.h"
#include "core/sqlkit.h"
#include "reports/reportoutput.h"
#include "settlement/statisticsreport.h"
#include "tickets/groupdeduction.h"
#include "tickets/settlement.h"
#include "tickets/statistics.h"
#include "tickets/ticketlist.h"
#include "tools/demodata.h"
#include "tools/upgradeencoder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace zorb;

using bench::Ms;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir(dir.path()).filePath(QStringLiteral("merleg.fdb"));
    const int tickets = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200000;
    const QDateTime end(QDate(2026, 12, 31), QTime(18, 0));
    const QDateTime start = end.addYears(-2);

    SqlConnection conn;
    DemoDataSpec spec;
    spec.tickets = tickets;
    spec.from = start;
    spec.to = end;
    spec.partners = 300;
    spec.vehicles = 400;
    if (!bench::OpenBenchDatabase(conn, path, &spec))
        return 1;

    TicketFilter filter;
    filter.state = TicketState::Closed;
    filter.from = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
    filter.to = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
    const TicketConditions tc = FilterStr(filter);

    // Statistics: partner - article - movement kind.
    const StatDefinitions defs = LoadStatDefinitions(conn);
    const QList<StatCriterion> levels = StatLevels(defs, {0, 2, 3, 0});
    QElapsedTimer t;
    t.start();
    std::unique_ptr<reports::TableRowSource> rows =
        StatisticsRows(conn, StatisticsQuery(levels, defs, StatValueColumn(0), tc.list));
    const double queryMs = Ms(t);
    StatisticsReportTexts texts;
    texts.levelNames = {QStringLiteral("Partner"), QStringLiteral("Cikk"), QStringLiteral("Mozgásnem")};
    texts.totalCaption = QStringLiteral("Mindösszesen");
    reports::ReportProject project;
    project.openText(StatisticsProjectText());
    t.restart();
    const reports::Snapshot snap = RunStatisticsReport(project, *rows, 3, texts, QStringLiteral("Statisztika"));
    const double reportMs = Ms(t);
    t.restart();
    reports::WritePdf(snap, QDir(dir.path()).filePath(QStringLiteral("stat.pdf")));
    const double pdfMs = Ms(t);
    std::printf("statistics, 3 levels over one quarter: query %.1f ms, layout and run %.1f ms (%d pages), PDF %.1f ms\n",
                queryMs, reportMs, int(snap.pages.size()), pdfMs);

    // One partner's incoming wheat deliveries over the two years.
    const std::optional<SqlRow> most = FirstRow(
        conn, {QStringLiteral("SELECT FIRST 1 a.PARTNER, a.CIKK, COUNT(*) FROM TMERLEG a WHERE a.FLAG = 'C' AND "
                              "a.SZARITALG = 1 GROUP BY 1, 2 ORDER BY 3 DESC"),
               {}});
    if (!most) {
        std::printf("no dried deliveries\n");
        return 0;
    }
    TicketFilter wheat;
    wheat.state = TicketState::Closed;
    wheat.from = start;
    wheat.to = end;
    wheat.movement = MovementFilter::Incoming;
    wheat.partner.key = most->value(0).toInt();
    wheat.article.key = most->value(1).toInt();
    const TicketConditions wc = FilterStr(wheat);
    t.restart();
    const QList<TicketRow> listed = ListedTicketRows(conn, wc.list, {});
    const double rowsMs = Ms(t);
    t.restart();
    TszaritasRec rec = SettlementTotals(conn, listed, QDateTime::currentDateTime());
    RecalculateSettlement(rec, {});
    const double totalsMs = Ms(t);
    std::printf("settlement: %lld tickets read %.1f ms, totals %.2f ms (N %lld kg, %lld characters of numbers)\n",
                static_cast<long long>(listed.size()), rowsMs, totalsMs, static_cast<long long>(rec.n),
                static_cast<long long>(rec.ticketNumbers.size()));
    GroupDeduction g;
    g.setMoisture = g.overwriteMoisture = true;
    g.moisture = 17.5;
    t.restart();
    const int written = ApplyGroupDeduction(conn, listed, g, 0);
    std::printf("group deduction: %d tickets in one transaction %.1f ms\n", written, Ms(t));
    conn.close();
    return 0;
}
